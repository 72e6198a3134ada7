// Field mappers: which dataset holds one kind of calendar object, and which
// field of it holds which property of the object.
//
// A TqkFieldMapper names its dataset (an engine table component handed to
// it; the mapper does not own it), the class kind it maps and a list of
// TqkMappedField items (property -> field). Its mapping list is the list of
// "property=field" pairs of the items that name a field; looking a property
// up gives its field name, or nothing (the property is not stored).
//
// Property names are matched ignoring ASCII case (the stored "ReadOnly" and
// the event's "Readonly" are one property); field names are passed to the
// dataset as written.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {
class TDataSet;
}

namespace cal {

// What a mapper maps, in this order.
enum TqkClassKind { jckEvent, jckRecurrence, jckResource, jckTimeBlock, jckContact, jckEventItems, jckCustom };

// One item of a mapper: the dataset field that holds property PropName. An
// empty FieldName maps nothing.
struct TqkMappedField {
  QString FieldName;
  QString PropName;
  udb::TFieldType PropFieldType = udb::ftUnknown;  // the field type expected
};

class TqkFieldMapper {
public:
  TqkFieldMapper() = default;
  TqkFieldMapper(const TqkFieldMapper&) = delete;
  TqkFieldMapper& operator=(const TqkFieldMapper&) = delete;

  // Published settings, in order.
  QString MatchFields;
  // A file the mapping can be saved to (SaveToFile).
  QString MapperFile;
  udb::TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(udb::TDataSet* value) { FDataSet = value; }
  TqkClassKind ClassKind() const { return FClassKind; }
  void SetClassKind(TqkClassKind value) { FClassKind = value; }
  const std::vector<TqkMappedField>& MappedFields() const { return FMappedFields; }

  // Appends an item; `fieldName` empty lists the property without storing it.
  void AddField(const QString& propName, const QString& fieldName,
                udb::TFieldType type = udb::ftUnknown);
  // Appends one item per property, each stored in the field of the same name.
  void AddFields(const QStringList& propNames);
  void ClearFields() { FMappedFields.clear(); }

  // "Property=Field" for every item that names a field, in item order.
  QStringList MappingList() const;
  // The field that holds `propName`; empty when it is not stored.
  QString FieldFor(const QString& propName) const;
  bool Maps(const QString& propName) const { return !FieldFor(propName).isEmpty(); }

  // Writes the mapping list to `path` (MapperFile when empty), one pair a
  // line; false when the file cannot be written.
  bool SaveToFile(const QString& path = QString()) const;
  // Replaces the items by the pairs of `path` (MapperFile when empty); lines
  // without "=" are skipped. False when the file cannot be read.
  bool LoadFromFile(const QString& path = QString());

private:
  udb::TDataSet* FDataSet = nullptr;
  TqkClassKind FClassKind = jckEvent;
  std::vector<TqkMappedField> FMappedFields;
};

// The link of a mapper to a data action (an item of its DBDataActionLinks).
// A link whose mapper is gone (nullptr) is skipped.
struct TqkDBDataActionLink {
  TqkFieldMapper* Mapper = nullptr;
};

// The journal file's three mappings (the "events", "event_items" and
// "recur_defs" tables), filled into the given mappers. Every listed property
// is stored in the field of its own name, except "Readonly" -> "ReadOnly";
// the recurrence's "MasterType" and "Description" are listed without a
// field.
void FillJournalEventMapping(TqkFieldMapper& mapper);
void FillJournalEventItemMapping(TqkFieldMapper& mapper);
void FillJournalRecurrenceMapping(TqkFieldMapper& mapper);

}  // namespace cal
