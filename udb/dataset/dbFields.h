// Field definitions and field objects of the data-access framework.
//
// A dataset describes its columns as TFieldDefs (built by the descendant when
// it opens) and exposes them as TField objects, created from the definitions
// (default fields) or added before opening (persistent fields, e.g.
// calculated ones).
//
// Field data crosses the dataset's GetFieldData/SetFieldData hooks as raw
// bytes in one native form per type (host byte order; the engine converts to
// and from its stored layout):
//
//   TYPE                              BYTES  FORM
//   ftString                          n      UTF-8 text, no terminator
//   ftSmallint                        2      int16_t
//   ftInteger, ftAutoInc              4      int32_t
//   ftWord                            2      uint16_t
//   ftBoolean                         1      0 or 1
//   ftFloat, ftCurrency, ftBCD        8      double
//   ftDate                            8      double day count, no fraction
//   ftTime                            8      double fraction of a day (day 0)
//   ftDateTime                        8      double day count with fraction
//   ftBytes, ftVarBytes               n      the bytes
//   ftBlob, ftMemo, ftGraphic,
//   ftFmtMemo                         -      read and written through the
//                                            dataset's CreateBlobStream; the
//                                            GetFieldData hook only reports
//                                            null (memo text is UTF-8)
//
// Dates and times are the engine's own day counts (base::TDateTime), not
// day numbers or milliseconds. The framework does not cut strings to Size:
// the dataset decides what its storage accepts.
//
// Null: GetFieldData returns false; SetFieldData receives nullptr. A null
// field reads as "" / 0 / false / day 0 through the typed accessors and as a
// Null variant through AsVariant.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Variant.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TDataSet;
class TField;
class TStream;

using TFieldData = std::vector<uint8_t>;

enum TFieldKind { fkData, fkCalculated };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

using TFieldNotifyEvent = std::function<void(TField& sender)>;
// Replaces the text a field shows (displayText) or offers for editing.
using TFieldGetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField& sender, const std::string& text)>;

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;        // characters for strings, bytes for ftBytes/ftVarBytes, else 0
  bool Required = false;
  int FieldNo = 0;     // 1-based position in the definitions
};

class TFieldDefs {
public:
  // Appends a definition with FieldNo = Count() + 1. A name already present
  // (compared ignoring ASCII case) raises "Duplicate field name '%s'". The
  // reference is valid until the next Add or Clear.
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TFieldDef& operator[](int index) const { return FItems.at(index); }
  int IndexOf(const std::string& name) const;  // -1 when absent
  const TFieldDef* Find(const std::string& name) const;

private:
  std::vector<TFieldDef> FItems;
};

class TField {
public:
  explicit TField(TFieldType dataType);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // --- identity and settings (change them while the dataset is closed)
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& name) { FFieldName = name; }
  // DisplayLabel when set, else FieldName; used in error messages.
  std::string DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& label) { FDisplayLabel = label; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int size) { FSize = size; }
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind kind) { FFieldKind = kind; }
  // 1-based number of the bound definition; 0 for calculated or unbound fields.
  int FieldNo() const { return FFieldNo; }
  TDataSet* DataSet() const { return FDataSet; }
  // Position in the dataset's field list, -1 without a dataset.
  int Index() const;
  virtual bool IsBlob() const { return false; }

  // --- value
  bool IsNull() const;
  // Sets null (for blob fields: writes an empty value, which is null).
  virtual void Clear();

  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual int AsInteger() const;
  virtual void SetAsInteger(int value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual base::TDateTime AsDateTime() const;
  virtual void SetAsDateTime(base::TDateTime value);
  virtual base::TBytes AsBytes() const;
  virtual void SetAsBytes(const base::TBytes& value);
  // Null for a null field; otherwise the field's natural variant type.
  virtual base::TVariant AsVariant() const;
  // A Null variant clears the field; others are converted to the field's
  // type (base::EVariantError when they cannot be).
  void SetAsVariant(const base::TVariant& value);
  base::TVariant Value() const { return AsVariant(); }
  void SetValue(const base::TVariant& value) { SetAsVariant(value); }

  // Text shown in controls (DisplayText) and offered for editing (Text);
  // both "" for null; OnGetText may replace them. SetText goes through
  // OnSetText when assigned, else SetAsString ("" clears the field).
  std::string DisplayText() const { return TextOf(true); }
  std::string Text() const { return TextOf(false); }
  void SetText(const std::string& text);

  // Raw access in the native form above. GetData returns false for null.
  // SetData (nullptr = null) requires an open dataset in edit or insert
  // state (set-key state for key buffers; calculated fields also in the
  // calculated-field state), refuses a read-only field, runs OnValidate
  // (which may throw to refuse; during it the field reads as the new value),
  // stores the value, notifies the data links and runs OnChange.
  bool GetData(TFieldData& data) const;
  void SetData(const TFieldData* data);

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

protected:
  // Text for a non-null value; the default is AsString.
  virtual std::string GetText(bool displayText) const { return AsString(); }
  // Called by SetAsVariant for a non-null variant.
  virtual void SetVarValue(const base::TVariant& value);
  [[noreturn]] void AccessError(const char* typeName) const;
  [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                               const std::string& max) const;
  // Fixed-size values: false for null; a shorter stored value is zero-padded.
  bool GetFixed(void* value, size_t size) const;
  void SetFixed(const void* value, size_t size);
  TDataSet& CheckDataSet() const;

private:
  friend class TDataSet;
  friend class TFields;
  std::string TextOf(bool displayText) const;

  std::string FFieldName;
  std::string FDisplayLabel;
  TFieldType FDataType;
  int FSize = 0;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  TDataSet* FDataSet = nullptr;
  bool FCreatedByDefault = false;  // made by TDataSet::CreateFields, freed on close
  bool FValidating = false;        // inside OnValidate: reads see FValidateData
  const TFieldData* FValidateData = nullptr;
};

class TStringField : public TField {
public:
  explicit TStringField(TFieldType type = ftString) : TField(type) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  bool AsBoolean() const override;  // true when the text starts with T, t, Y, y or 1
  void SetAsBoolean(bool value) override;  // "True" / "False"
  base::TDateTime AsDateTime() const override;
  void SetAsDateTime(base::TDateTime value) override;
  base::TVariant AsVariant() const override;

protected:
  void SetVarValue(const base::TVariant& value) override;
};

// Integer fields: ftInteger (int32), ftSmallint (int16), ftWord (uint16),
// ftAutoInc (int32). Values outside the type's range (or outside
// MinValue..MaxValue when set) raise FieldRangeError; nothing is cut.
class TIntegerField : public TField {
public:
  explicit TIntegerField(TFieldType type = ftInteger);
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;  // rounded to the nearest integer
  base::TVariant AsVariant() const override;
  // 0..0 means the type's own range.
  void SetRange(int64_t minValue, int64_t maxValue) { FMinValue = minValue; FMaxValue = maxValue; }

protected:
  void SetVarValue(const base::TVariant& value) override;

private:
  void EffectiveRange(int64_t& lo, int64_t& hi) const;
  void SetInt64(int64_t value);
  bool GetInt64(int64_t& value) const;
  int64_t FMinValue = 0;
  int64_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
public:
  TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
  TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
  TAutoIncField() : TIntegerField(ftAutoInc) {}
};

class TBooleanField : public TField {
public:
  TBooleanField() : TField(ftBoolean) {}
  std::string AsString() const override;            // the true or false text
  void SetAsString(const std::string& value) override;  // either text or a prefix of it
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  base::TVariant AsVariant() const override;
  // "TrueText;FalseText", default "True;False".
  void SetDisplayValues(const std::string& values);

protected:
  void SetVarValue(const base::TVariant& value) override;

private:
  std::string FTrueText = "True";
  std::string FFalseText = "False";
};

// ftFloat, ftCurrency and ftBCD, all held as double. AsString is the
// shortest round-trip form with a point; the display and edit texts use 15
// significant digits and the format settings' decimal separator (currency:
// two decimals). Non-finite values are refused.
class TFloatField : public TField {
public:
  explicit TFloatField(TFieldType type = ftFloat) : TField(type) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;  // point or the locale separator
  int AsInteger() const override;                       // rounded; out of range raises
  void SetAsInteger(int value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  base::TVariant AsVariant() const override;

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const base::TVariant& value) override;
};

class TCurrencyField : public TFloatField {
public:
  TCurrencyField() : TFloatField(ftCurrency) {}

protected:
  std::string GetText(bool displayText) const override;
};

class TBCDField : public TFloatField {
public:
  TBCDField() : TFloatField(ftBCD) {}
};

// ftDateTime; TDateField keeps only the day, TTimeField only the time of
// day. Texts use DisplayFormat when set, else the short date (date), the long
// time (time) or both (date-time) of the current base format settings.
class TDateTimeField : public TField {
public:
  explicit TDateTimeField(TFieldType type = ftDateTime) : TField(type) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;  // "" clears; bad text: EConvertError
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  base::TDateTime AsDateTime() const override;
  void SetAsDateTime(base::TDateTime value) override;
  base::TVariant AsVariant() const override;
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& format) { FDisplayFormat = format; }

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const base::TVariant& value) override;

private:
  std::string FormatValue(base::TDateTime value, bool useDisplayFormat) const;
  std::string FDisplayFormat;
};

class TDateField : public TDateTimeField {
public:
  TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
  TTimeField() : TDateTimeField(ftTime) {}
};

// ftBytes (fixed size) and ftVarBytes. AsString gives the bytes as they are.
class TBytesField : public TField {
public:
  explicit TBytesField(TFieldType type = ftBytes) : TField(type) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  base::TBytes AsBytes() const override;
  void SetAsBytes(const base::TBytes& value) override;
  base::TVariant AsVariant() const override;

protected:
  void SetVarValue(const base::TVariant& value) override;
};

class TVarBytesField : public TBytesField {
public:
  TVarBytesField() : TBytesField(ftVarBytes) {}
};

// Blob fields read and write their value through the dataset's
// CreateBlobStream. An empty value is null.
class TBlobField : public TField {
public:
  explicit TBlobField(TFieldType type = ftBlob) : TField(type) {}
  bool IsBlob() const override { return true; }
  void Clear() override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  base::TBytes AsBytes() const override;
  void SetAsBytes(const base::TBytes& value) override;
  base::TVariant AsVariant() const override;  // Bytes (memo: String)
  void LoadFromStream(TStream& source);       // from its position to its end
  void SaveToStream(TStream& target) const;
  int64_t BlobSize() const;

protected:
  std::string GetText(bool displayText) const override;  // "(BLOB)" style
  void SetVarValue(const base::TVariant& value) override;
};

// ftMemo and ftFmtMemo: UTF-8 text; the display text is the text itself.
class TMemoField : public TBlobField {
public:
  explicit TMemoField(TFieldType type = ftMemo) : TBlobField(type) {}
  base::TVariant AsVariant() const override;

protected:
  std::string GetText(bool displayText) const override { return AsString(); }
  void SetVarValue(const base::TVariant& value) override;
};

class TGraphicField : public TBlobField {
public:
  TGraphicField() : TBlobField(ftGraphic) {}
};

// The field class for a definition's type (TStringField for ftString ...);
// nullptr for ftUnknown.
std::unique_ptr<TField> CreateFieldForType(TFieldType type);

// The fields of one dataset, in order; owns them.
class TFields {
public:
  explicit TFields(TDataSet& dataSet) : FDataSet(dataSet) {}
  // Adds `field` to the dataset (which must be closed: "Cannot perform this
  // operation on an open dataset"); a name already present raises
  // "Duplicate field name '%s'". Returns the field.
  TField* Add(std::unique_ptr<TField> field);
  // Inserts at `index` (0..Count()); same rules as Add.
  TField* Insert(int index, std::unique_ptr<TField> field);
  // Removes and frees `field` (the dataset must be closed).
  void Remove(TField* field);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TField* operator[](int index) const { return FItems.at(index).get(); }
  int IndexOf(const TField* field) const;
  TField* FindField(const std::string& name) const;  // ignoring ASCII case; nullptr when absent
  TField* FieldByName(const std::string& name) const;  // "Field '%s' not found"
  TField* FieldByNumber(int fieldNo) const;

private:
  friend class TDataSet;
  void RemoveIf(const std::function<bool(const TField&)>& predicate);
  TDataSet& FDataSet;
  std::vector<std::unique_ptr<TField>> FItems;
};

}  // namespace udb
