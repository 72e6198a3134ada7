/*
 * Implements field definitions, the typed field classes and a dataset's field list. Every typed
 * setter turns its value into the native byte form and passes it to SetData. SetData checks that
 * the field is writable, runs OnValidate with the pending bytes visible to reads, then hands the
 * bytes to the dataset's WriteFieldData. Reads go through GetData to the dataset's ReadFieldData.
 * The base TField accessors raise an access error, so each subclass overrides only the conversions
 * it supports. Blob fields read and write their values through the dataset's blob streams instead
 * of GetData/SetData. TFields owns the field objects and refuses list changes while the dataset is
 * open.
 */
#include "udb/dataset/dbFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/FormatSettings.h"
#include "base/ScopeGuard.h"
#include "base/StringUtils.h"
#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbErrors.h"

namespace udb {

namespace {

// Maps a field type to the accessor family named in the access error that SetVarValue raises; any
// type outside the listed groups, blobs included, reports as Bytes.
const char* TypeNameForAccess(TFieldType type) {
  switch (type) {
    case ftString: return "String";
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return "Integer";
    case ftBoolean: return "Boolean";
    case ftFloat:
    case ftCurrency:
    case ftBCD: return "Float";
    case ftDate:
    case ftTime:
    case ftDateTime: return "DateTime";
    default: return "Bytes";
  }
}

// Text of a float with 15 significant digits and the locale's decimal separator.
std::string LocaleFloatText(double value, int fixedDecimals) {
  char buf[64];
  // A negative fixedDecimals selects %.15g, so 0.1 + 0.2 prints as 0.3; fixed 2 on 1234.5 prints
  // 1234.50.
  if (fixedDecimals >= 0)
    std::snprintf(buf, sizeof buf, "%.*f", fixedDecimals, value);
  else
    std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string text = buf;
  const char sep = base::FormatSettings().DecimalSeparator;
  // Every point in the text is replaced by the format settings' separator; with a comma, 1234.50
  // becomes 1234,50.
  if (sep != '.') std::replace(text.begin(), text.end(), '.', sep);
  return text;
}

// Reads a float written with a point or with the locale's decimal separator.
bool ParseLocaleFloat(const std::string& text, double& value) {
  // The plain form is tried first. Only when it fails and the separator is not a point is a copy
  // with the separator turned into a point tried, so "1,5" parses as 1.5 under a comma separator.
  if (base::TryStrToFloat(text, value)) return true;
  const char sep = base::FormatSettings().DecimalSeparator;
  if (sep == '.') return false;
  std::string copy = text;
  std::replace(copy.begin(), copy.end(), sep, '.');
  return base::TryStrToFloat(copy, value);
}

}  // namespace

// ---------------------------------------------------------------- TFieldDefs

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt(msg::DuplicateFieldName, {name});
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  // FieldNo follows the current count and is 1-based, so after Clear the numbering starts again at
  // 1.
  def.FieldNo = Count() + 1;
  FItems.push_back(def);
  return FItems.back();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (base::SameText(FItems[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &FItems[i];
}

// -------------------------------------------------------------------- TField

TField::TField(TFieldType dataType) : FDataType(dataType) {}
TField::~TField() = default;

// This is a linear search of the owning dataset's list, and the result shifts when fields are
// inserted or removed ahead of this one.
int TField::Index() const { return FDataSet ? FDataSet->Fields().IndexOf(this) : -1; }

TDataSet& TField::CheckDataSet() const {
  if (!FDataSet) DatabaseErrorFmt("Field '%s' has no dataset", {DisplayName()});
  return *FDataSet;
}

bool TField::GetData(TFieldData& data) const {
  // While OnValidate runs, reads see the pending value instead of the stored one. A pending null,
  // as from Clear, reads as null.
  if (FValidating) {
    if (!FValidateData) return false;
    data = *FValidateData;
    return true;
  }
  // The buffer is emptied first, so the caller gets no stale bytes from an earlier read.
  data.clear();
  return CheckDataSet().ReadFieldData(const_cast<TField&>(*this), data);
}

void TField::SetData(const TFieldData* data) {
  TDataSet& ds = CheckDataSet();
  // The writability check comes before OnValidate, so the handler never sees a write that the
  // dataset state or the read-only flag would refuse.
  ds.CheckFieldWritable(*this);
  if (OnValidate) {
    FValidating = true;
    FValidateData = data;
    // The guard resets the validating state even when OnValidate throws to refuse the value, so
    // later reads see the stored data again.
    base::TScopeExit validated([this] {
      FValidating = false;
      FValidateData = nullptr;
    });
    OnValidate(*this);
  }
  // The write is reached only when OnValidate returned normally or is not assigned.
  ds.WriteFieldData(*this, data);
}

bool TField::IsNull() const {
  TFieldData data;
  // A field is null exactly when GetData returns false; the bytes read are thrown away.
  return !GetData(data);
}

void TField::Clear() { SetData(nullptr); }

bool TField::GetFixed(void* value, size_t size) const {
  TFieldData data;
  if (!GetData(data)) {
    // A null value still zeroes the target. This is why getters that ignore the result read 0,
    // false or day 0 for null.
    std::memset(value, 0, size);
    return false;
  }
  // Zero-filling before the copy pads a shorter stored value and cuts a longer one to size. For
  // example, 2 stored bytes read into an int32_t leave the last two bytes zero.
  std::memset(value, 0, size);
  std::memcpy(value, data.data(), std::min(size, data.size()));
  return true;
}

void TField::SetFixed(const void* value, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(value);
  TFieldData data(p, p + size);
  SetData(&data);
}

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(msg::FieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const std::string& value, const std::string& min,
                        const std::string& max) const {
  DatabaseErrorFmt(msg::FieldRangeError, {value, DisplayName(), min, max});
}

// AccessError is [[noreturn]], so these throwing bodies need no return statement.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
base::TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(base::TDateTime) { AccessError("DateTime"); }
base::TBytes TField::AsBytes() const { AccessError("Bytes"); }
void TField::SetAsBytes(const base::TBytes&) { AccessError("Bytes"); }
base::TVariant TField::AsVariant() const { AccessError("Variant"); }

// A null variant goes through the virtual Clear, so blob fields empty their stream. Other values
// go to the subclass's SetVarValue.
void TField::SetAsVariant(const base::TVariant& value) {
  if (value.IsNull())
    Clear();
  else
    SetVarValue(value);
}

void TField::SetVarValue(const base::TVariant&) { AccessError(TypeNameForAccess(FDataType)); }

std::string TField::TextOf(bool displayText) const {
  std::string text;
  // GetText runs only for non-null values. OnGetText still runs for null, starting from an empty
  // text.
  if (!IsNull()) text = GetText(displayText);
  if (OnGetText) OnGetText(const_cast<TField&>(*this), text, displayText);
  return text;
}

void TField::SetText(const std::string& text) {
  // An assigned OnSetText replaces the conversion entirely, and SetAsString is then not called.
  if (OnSetText)
    OnSetText(*this, text);
  else
    SetAsString(text);
}

// --------------------------------------------------------------- TStringField

std::string TStringField::AsString() const {
  TFieldData data;
  // Null reads as "", which this accessor cannot tell apart from a stored empty string.
  if (!GetData(data)) return {};
  return std::string(data.begin(), data.end());
}

void TStringField::SetAsString(const std::string& value) {
  TFieldData data(value.begin(), value.end());
  SetData(&data);
}

int TStringField::AsInteger() const {
  const std::string s = AsString();
  // Empty text, which includes null, reads as 0 instead of raising.
  if (s.empty()) return 0;
  int v;
  if (!base::TryStrToInt(s, v)) DatabaseErrorFmt(msg::InvalidIntegerValue, {s, DisplayName()});
  return v;
}

void TStringField::SetAsInteger(int value) { SetAsString(base::IntToStr(value)); }

double TStringField::AsFloat() const {
  const std::string s = AsString();
  if (s.empty()) return 0;
  double v;
  if (!ParseLocaleFloat(s, v)) DatabaseErrorFmt(msg::InvalidFloatValue, {s, DisplayName()});
  return v;
}

void TStringField::SetAsFloat(double value) { SetAsString(base::FloatToStr(value)); }

bool TStringField::AsBoolean() const {
  const std::string s = AsString();
  // Only the first character decides: "Yes" and "1x" read as true, while "No", "False" and "" read
  // as false.
  return !s.empty() && std::strchr("TtYy1", s[0]) != nullptr;
}

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "True" : "False"); }

base::TDateTime TStringField::AsDateTime() const {
  const std::string s = AsString();
  if (s.empty()) return 0;
  base::TDateTime v;
  // This raises base::EConvertError, not EDatabaseError, the same as TDateTimeField's parsing.
  if (!base::TryStrToDateTime(s, v)) throw base::EConvertError(FormatMessage(msg::InvalidDateTime, {s}));
  return v;
}

void TStringField::SetAsDateTime(base::TDateTime value) { SetAsString(base::DateTimeToStr(value)); }

base::TVariant TStringField::AsVariant() const {
  if (IsNull()) return {};
  return base::TVariant(AsString());
}

void TStringField::SetVarValue(const base::TVariant& value) { SetAsString(value.AsString()); }

// -------------------------------------------------------------- TIntegerField

namespace {
// Smallint takes -32768..32767 and Word takes 0..65535. Every other type, ftAutoInc included,
// takes the int32 range.
void TypeRange(TFieldType type, int64_t& lo, int64_t& hi) {
  switch (type) {
    case ftSmallint: lo = std::numeric_limits<int16_t>::min(); hi = std::numeric_limits<int16_t>::max(); break;
    case ftWord: lo = 0; hi = std::numeric_limits<uint16_t>::max(); break;
    default: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
  }
}
}  // namespace

TIntegerField::TIntegerField(TFieldType type) : TField(type) {}

// Reads the width that matches the type and widens it to int64_t, so a stored ftWord 65535 stays
// 65535 rather than becoming -1.
bool TIntegerField::GetInt64(int64_t& value) const {
  switch (DataType()) {
    case ftSmallint: {
      int16_t v;
      const bool ok = GetFixed(&v, sizeof v);
      value = v;
      return ok;
    }
    case ftWord: {
      uint16_t v;
      const bool ok = GetFixed(&v, sizeof v);
      value = v;
      return ok;
    }
    default: {
      int32_t v;
      const bool ok = GetFixed(&v, sizeof v);
      value = v;
      return ok;
    }
  }
}

void TIntegerField::EffectiveRange(int64_t& lo, int64_t& hi) const {
  TypeRange(DataType(), lo, hi);
  // The pair 0..0 means no custom range. Otherwise the custom range is intersected with the type's
  // own, so a Smallint with SetRange(-100, 50000) accepts -100..32767.
  if (FMinValue != 0 || FMaxValue != 0) {
    lo = std::max(lo, FMinValue);
    hi = std::min(hi, FMaxValue);
  }
}

void TIntegerField::SetInt64(int64_t value) {
  int64_t lo, hi;
  EffectiveRange(lo, hi);
  // The range check runs before the narrowing casts below, so those casts never wrap.
  if (value < lo || value > hi)
    RangeError(base::IntToStr(value), base::IntToStr(lo), base::IntToStr(hi));
  switch (DataType()) {
    case ftSmallint: {
      const int16_t v = static_cast<int16_t>(value);
      SetFixed(&v, sizeof v);
      break;
    }
    case ftWord: {
      const uint16_t v = static_cast<uint16_t>(value);
      SetFixed(&v, sizeof v);
      break;
    }
    default: {
      const int32_t v = static_cast<int32_t>(value);
      SetFixed(&v, sizeof v);
      break;
    }
  }
}

std::string TIntegerField::AsString() const {
  int64_t v;
  return GetInt64(v) ? base::IntToStr(v) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  // Whitespace-only text clears the field. Other text is passed to the parser untrimmed.
  if (base::Trim(value).empty()) {
    Clear();
    return;
  }
  int64_t v;
  // Parsing into int64_t lets a number above the int32 range reach SetInt64, which then raises a
  // range error instead of an invalid-integer error.
  if (!base::TryStrToInt(value, v)) DatabaseErrorFmt(msg::InvalidIntegerValue, {value, DisplayName()});
  SetInt64(v);
}

int TIntegerField::AsInteger() const {
  int64_t v;
  // The result is ignored because GetFixed zeroed v for null, so null reads as 0.
  GetInt64(v);
  return static_cast<int>(v);  // every stored width fits an int
}

void TIntegerField::SetAsInteger(int value) { SetInt64(value); }

double TIntegerField::AsFloat() const { return AsInteger(); }

void TIntegerField::SetAsFloat(double value) {
  int64_t lo, hi;
  EffectiveRange(lo, hi);
  // Rounding uses the current rounding mode, which defaults to ties-to-even: 2.5 stores 2 and 3.5
  // stores 4. NaN and infinities fail isfinite and raise a range error.
  const double r = std::nearbyint(value);
  if (!std::isfinite(r) || r < static_cast<double>(lo) || r > static_cast<double>(hi))
    RangeError(LocaleFloatText(value, -1), base::IntToStr(lo), base::IntToStr(hi));
  SetInt64(static_cast<int64_t>(r));
}

base::TVariant TIntegerField::AsVariant() const {
  int64_t v;
  if (!GetInt64(v)) return {};
  return base::TVariant(v);
}

void TIntegerField::SetVarValue(const base::TVariant& value) { SetInt64(value.AsInteger()); }

// -------------------------------------------------------------- TBooleanField

std::string TBooleanField::AsString() const {
  uint8_t v;
  if (!GetFixed(&v, 1)) return {};
  // Any non-zero stored byte reads as the true text.
  return v ? FTrueText : FFalseText;
}

void TBooleanField::SetAsString(const std::string& value) {
  const std::string text = base::Trim(value);
  if (text.empty()) {
    Clear();
    return;
  }
  // The false text is tested before the true text, so input that passes both tests is taken as
  // false. The error message quotes the untrimmed input.
  if (base::StartsText(text, FFalseText))
    SetAsBoolean(false);
  else if (base::StartsText(text, FTrueText))
    SetAsBoolean(true);
  else
    DatabaseErrorFmt(msg::InvalidBoolValue, {value, DisplayName()});
}

bool TBooleanField::AsBoolean() const {
  uint8_t v;
  // Null reads as false because GetFixed zeroed v.
  GetFixed(&v, 1);
  return v != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  const uint8_t v = value ? 1 : 0;
  SetFixed(&v, 1);
}

base::TVariant TBooleanField::AsVariant() const {
  if (IsNull()) return {};
  return base::TVariant(AsBoolean());
}

void TBooleanField::SetDisplayValues(const std::string& values) {
  // Text before the first ';' becomes the true text and everything after it the false text.
  // "Yes;No;Maybe" gives "Yes" and "No;Maybe", and a value without ';' leaves the false text
  // empty.
  const size_t sep = values.find(';');
  FTrueText = values.substr(0, sep);
  FFalseText = sep == std::string::npos ? std::string() : values.substr(sep + 1);
}

void TBooleanField::SetVarValue(const base::TVariant& value) { SetAsBoolean(value.AsBoolean()); }

// ---------------------------------------------------------------- TFloatField

std::string TFloatField::AsString() const {
  double v;
  // AsString uses FloatToStr, while GetText uses LocaleFloatText, so the two can differ in
  // separator and digits.
  return GetFixed(&v, sizeof v) ? base::FloatToStr(v) : std::string();
}

void TFloatField::SetAsString(const std::string& value) {
  if (base::Trim(value).empty()) {
    Clear();
    return;
  }
  double v;
  if (!ParseLocaleFloat(value, v)) DatabaseErrorFmt(msg::InvalidFloatValue, {value, DisplayName()});
  SetAsFloat(v);
}

int TFloatField::AsInteger() const {
  // Rounding happens before the range check, so 2147483647.4 passes and 2147483648.0 raises.
  const double v = std::nearbyint(AsFloat());
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    RangeError(LocaleFloatText(v, -1), base::IntToStr(std::numeric_limits<int>::min()),
               base::IntToStr(std::numeric_limits<int>::max()));
  return static_cast<int>(v);
}

void TFloatField::SetAsInteger(int value) { SetAsFloat(value); }

double TFloatField::AsFloat() const {
  double v;
  GetFixed(&v, sizeof v);
  // Null reads as 0.0 because GetFixed zeroes v.
  return v;
}

void TFloatField::SetAsFloat(double value) {
  // NaN and infinities are refused before anything is stored.
  if (!std::isfinite(value))
    DatabaseErrorFmt(msg::InvalidFloatValue, {base::FloatToStr(value), DisplayName()});
  SetFixed(&value, sizeof value);
}

base::TVariant TFloatField::AsVariant() const {
  double v;
  if (!GetFixed(&v, sizeof v)) return {};
  return base::TVariant(v);
}

std::string TFloatField::GetText(bool) const { return LocaleFloatText(AsFloat(), -1); }

void TFloatField::SetVarValue(const base::TVariant& value) { SetAsFloat(value.AsFloat()); }

std::string TCurrencyField::GetText(bool displayText) const {
  // Only the display text gets two fixed decimals. The edit text keeps the %.15g form, so 3.1
  // displays as 3.10 and edits as 3.1.
  return displayText ? LocaleFloatText(AsFloat(), 2) : TFloatField::GetText(false);
}

// ------------------------------------------------------------- TDateTimeField

std::string TDateTimeField::FormatValue(base::TDateTime value, bool useDisplayFormat) const {
  // DisplayFormat applies only to display text, and only when it is not empty. AsString and the
  // edit text always use the type's default formatting.
  if (useDisplayFormat && !FDisplayFormat.empty()) return base::FormatDateTime(FDisplayFormat, value);
  switch (DataType()) {
    case ftDate: return base::DateToStr(value);
    case ftTime: return base::TimeToStr(value);
    default: return base::DateTimeToStr(value);
  }
}

std::string TDateTimeField::AsString() const {
  double v;
  return GetFixed(&v, sizeof v) ? FormatValue(v, false) : std::string();
}

std::string TDateTimeField::GetText(bool displayText) const {
  // No null check is needed here, because TextOf calls GetText only for non-null values.
  return FormatValue(AsDateTime(), displayText);
}

void TDateTimeField::SetAsString(const std::string& value) {
  if (base::Trim(value).empty()) {
    Clear();
    return;
  }
  base::TDateTime v;
  // The parser is chosen by the type, and each failure raises EConvertError with the message for
  // that type.
  switch (DataType()) {
    case ftDate:
      if (!base::TryStrToDate(value, v)) throw base::EConvertError(FormatMessage(msg::InvalidDate, {value}));
      break;
    case ftTime:
      if (!base::TryStrToTime(value, v)) throw base::EConvertError(FormatMessage(msg::InvalidTime, {value}));
      break;
    default:
      if (!base::TryStrToDateTime(value, v))
        throw base::EConvertError(FormatMessage(msg::InvalidDateTime, {value}));
      break;
  }
  SetAsDateTime(v);
}

double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

base::TDateTime TDateTimeField::AsDateTime() const {
  double v;
  GetFixed(&v, sizeof v);
  return v;
}

void TDateTimeField::SetAsDateTime(base::TDateTime value) {
  if (!std::isfinite(value))
    throw base::EConvertError(FormatMessage(msg::InvalidDateTime, {base::FloatToStr(value)}));
  double v = value;
  // Date fields drop the time of day and time fields drop the date before storing. A value of
  // 45000.75 reads back as 45000 from a TDateField and as 0.75 from a TTimeField.
  if (DataType() == ftDate) v = base::DateOf(value);
  if (DataType() == ftTime) v = base::TimeOf(value);
  SetFixed(&v, sizeof v);
}

base::TVariant TDateTimeField::AsVariant() const {
  double v;
  if (!GetFixed(&v, sizeof v)) return {};
  return base::TVariant::FromDateTime(v);
}

void TDateTimeField::SetVarValue(const base::TVariant& value) { SetAsDateTime(value.AsDateTime()); }

// ---------------------------------------------------------------- TBytesField

std::string TBytesField::AsString() const {
  TFieldData data;
  // The result is ignored because data starts empty, so null reads as an empty string.
  GetData(data);
  return std::string(data.begin(), data.end());
}

void TBytesField::SetAsString(const std::string& value) {
  TFieldData data(value.begin(), value.end());
  SetData(&data);
}

base::TBytes TBytesField::AsBytes() const {
  TFieldData data;
  GetData(data);
  return data;
}

void TBytesField::SetAsBytes(const base::TBytes& value) { SetData(&value); }

base::TVariant TBytesField::AsVariant() const {
  TFieldData data;
  if (!GetData(data)) return {};
  return base::TVariant(data);
}

void TBytesField::SetVarValue(const base::TVariant& value) { SetAsBytes(value.AsBytes()); }

// ----------------------------------------------------------------- TBlobField

void TBlobField::Clear() {
  // Clearing writes an empty stream and commits it, because for blobs an empty value is null;
  // SetData is not involved.
  auto stream = CheckDataSet().CreateBlobStream(*this, bmWrite);
  stream->Clear();
  stream->Commit();
}

base::TBytes TBlobField::AsBytes() const {
  TDataSet& ds = CheckDataSet();
  // For a null blob, no read stream is opened.
  if (IsNull()) return {};
  auto stream = ds.CreateBlobStream(const_cast<TBlobField&>(*this), bmRead);
  return stream->TakeBytes();  // the stream is dropped here: no copy
}

void TBlobField::SetAsBytes(const base::TBytes& value) {
  auto stream = CheckDataSet().CreateBlobStream(*this, bmWrite);
  stream->Clear();
  stream->WriteBytes(value);
  stream->Commit();
}

std::string TBlobField::AsString() const {
  const base::TBytes bytes = AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void TBlobField::SetAsString(const std::string& value) {
  SetAsBytes(base::TBytes(value.begin(), value.end()));
}

base::TVariant TBlobField::AsVariant() const {
  if (IsNull()) return {};
  return base::TVariant(AsBytes());
}

void TBlobField::LoadFromStream(TStream& source) { SetAsBytes(source.ReadBytes()); }

void TBlobField::SaveToStream(TStream& target) const { target.WriteBytes(AsBytes()); }

// The size is found by reading the whole value, so it costs a full blob read.
int64_t TBlobField::BlobSize() const { return static_cast<int64_t>(AsBytes().size()); }

std::string TBlobField::GetText(bool) const {
  // Memo fields override this to show their text. Other blob types show only this placeholder.
  return DataType() == ftGraphic ? "(GRAPHIC)" : "(BLOB)";
}

void TBlobField::SetVarValue(const base::TVariant& value) { SetAsBytes(value.AsBytes()); }

base::TVariant TMemoField::AsVariant() const {
  if (IsNull()) return {};
  return base::TVariant(AsString());
}

void TMemoField::SetVarValue(const base::TVariant& value) { SetAsString(value.AsString()); }

// -------------------------------------------------------------------- factory

std::unique_ptr<TField> CreateFieldForType(TFieldType type) {
  switch (type) {
    case ftString: return std::make_unique<TStringField>();
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBCD: return std::make_unique<TBCDField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftBytes: return std::make_unique<TBytesField>();
    case ftVarBytes: return std::make_unique<TVarBytesField>();
    case ftBlob: return std::make_unique<TBlobField>();
    case ftMemo: return std::make_unique<TMemoField>();
    case ftFmtMemo: return std::make_unique<TMemoField>(ftFmtMemo);
    case ftGraphic: return std::make_unique<TGraphicField>();
    default: return nullptr;
  }
}

// -------------------------------------------------------------------- TFields

TField* TFields::Add(std::unique_ptr<TField> field) { return Insert(Count(), std::move(field)); }

TField* TFields::Insert(int index, std::unique_ptr<TField> field) {
  // Every list change needs a closed dataset, and CheckInactive raises otherwise.
  FDataSet.CheckInactive();
  // The duplicate check goes through FindField, so names differing only in ASCII case collide.
  if (FindField(field->FieldName())) DatabaseErrorFmt(msg::DuplicateFieldName, {field->FieldName()});
  // Out-of-range indexes are clamped, not refused: -5 inserts first and Count() + 3 appends.
  index = std::clamp(index, 0, Count());
  // The field is bound to this dataset before ownership moves into the list. The returned raw
  // pointer stays valid until the field is removed or the list is cleared.
  field->FDataSet = &FDataSet;
  TField* raw = field.get();
  FItems.insert(FItems.begin() + index, std::move(field));
  return raw;
}

void TFields::Remove(TField* field) {
  FDataSet.CheckInactive();
  // A matching field is destroyed through its unique_ptr. A pointer that is not in the list
  // removes nothing.
  RemoveIf([field](const TField& f) { return &f == field; });
}

void TFields::Clear() {
  FDataSet.CheckInactive();
  FItems.clear();
}

// Unlike Remove and Clear, this has no closed-dataset check; only TDataSet, a friend, can call it.
void TFields::RemoveIf(const std::function<bool(const TField&)>& predicate) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const std::unique_ptr<TField>& f) { return predicate(*f); }),
               FItems.end());
}

int TFields::IndexOf(const TField* field) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == field) return static_cast<int>(i);
  return -1;
}

TField* TFields::FindField(const std::string& name) const {
  for (const auto& f : FItems)
    if (base::SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseErrorFmt(msg::FieldNotFound, {name});
  return f;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  // Calculated and unbound fields have FieldNo 0, so a lookup of 0 returns the first of those.
  for (const auto& f : FItems)
    if (f->FieldNo() == fieldNo) return f.get();
  return nullptr;
}

}  // namespace udb
