// TUdbBaseTable and TUdbTable: binding to the database, index selection,
// locate and lookup, and master-detail linking.
#include "base/ScopeGuard.h"
#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/tables/udbDataSet.h"
#include "udb/database/udbDatabase.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

// ------------------------------------------------------------ TUdbBaseTable

TUdbBaseTable::~TUdbBaseTable() { CloseForDestroy(); }

// A setter given the current value returns before CheckInactive, so it never raises on an open
// table. Any real change requires the table to be inactive; the next three setters follow the same
// rule.
void TUdbBaseTable::SetDataBase(TUdbDataBase* dataBase) {
  if (dataBase == FDataBase) return;
  CheckInactive();
  FDataBase = dataBase;
}

void TUdbBaseTable::SetTableName(const std::string& name) {
  if (name == FTableName) return;
  CheckInactive();
  FTableName = name;
}

void TUdbBaseTable::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  CheckInactive();
  FReadOnly = value;
}

void TUdbBaseTable::SetMemory(bool value) {
  if (value == FMemory) return;
  CheckInactive();
  FMemory = value;
}

// The steps run in order: a database is required and is connected if it is not yet, then a table
// name is required. After that the definition is cleared and filled by the database.
void TUdbBaseTable::InternalOpen() {
  if (!FDataBase) UdbRaise(UdbErr::NoEngineConnection, "TUdbBaseTable.InternalOpen");
  if (!FDataBase->Connected()) FDataBase->Open();
  if (FTableName.empty()) UdbRaise(UdbErr::NoSuchTable, "TUdbDataSet.DataSetOpen");
  FDef.Clear();
  FDataBase->InternalGetTableDef(FTableName, FDef, FMemory);
  // Set as soon as the definition is obtained, so InternalClose releases it only when it was
  // actually bound.
  FDefBound = true;
  FDataBase->RegisterClient(this);
  FDef.CheckAltName();
  // A memory table ignores the database's read-only setting, and it opens without a disk manager.
  const bool readOnly = FReadOnly || (FDataBase->ReadOnly() && !FDef.Memory);
  InternalOpenDataSet(FDef.Memory ? nullptr : FDataBase->DiskMgr(), readOnly);
}

// The data set closes before the definition is released. Resetting FDefBound keeps a later close
// from releasing the definition a second time.
void TUdbBaseTable::InternalClose() {
  InternalCloseDataSet();
  if (FDataBase) {
    if (FDefBound) FDataBase->ReleaseTableDef(FDef);
    FDataBase->UnRegisterClient(this);
  }
  FDefBound = false;
}

// Precedence: a table whose only index is the logical-record-number index always uses it.
// Otherwise IndexFieldNames is tried, then IndexName (which must exist and be visible, or
// IndexNotFound is raised), then a visible unnamed index, and finally the base data set's choice.
void TUdbBaseTable::ChooseIndex() {
  TIndexManager& indexes = Engine().Indexes();
  if (indexes.Count() == 1 && indexes.Item(0).IndexName() == TUdbTable::LogicalRecNoIndex) {
    SetCurrentIndexItem(0);
    return;
  }
  if (!FIndexFieldNames.empty()) {
    SetCurrentIndexItem(FindIndexForFields(FIndexFieldNames));
    return;
  }
  if (!FIndexName.empty()) {
    const int i = indexes.IndexOf(FIndexName);
    if (i < 0 || indexes.Item(i).Hidden()) UdbRaiseFmt(UdbErr::IndexNotFound, "TUdbTable.InternalOpen", "Index %s", FIndexName.c_str());
    SetCurrentIndexItem(i);
    return;
  }
  const int unnamed = indexes.IndexOf("");
  if (unnamed >= 0 && !indexes.Item(unnamed).Hidden())
    SetCurrentIndexItem(unnamed);
  else
    TUdbDataSet::ChooseIndex();
}

// "Owner; Id;" becomes ["Owner", "Id"] after splitting on ';', trimming and dropping empty parts.
// The first visible index whose visible key fields match in count, order and case-insensitive name
// wins. An empty list skips the loop and raises IndexNotFound.
int TUdbBaseTable::FindIndexForFields(const std::string& fieldNames) {
  std::vector<std::string> wanted;
  for (const std::string& part : base::Split(fieldNames, ';')) {
    const std::string name = base::Trim(part);
    if (!name.empty()) wanted.push_back(name);
  }
  TIndexManager& indexes = Engine().Indexes();
  for (int i = 0; i < indexes.Count() && !wanted.empty(); ++i) {
    TIndexItem& item = indexes.Item(i);
    if (item.Hidden()) continue;
    std::vector<std::string> keys;
    for (const TKeyFieldItem& k : item.KeyFields())
      if (!k.Hidden) keys.push_back(k.FieldName);
    if (keys.size() != wanted.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < keys.size() && same; ++j) same = base::SameText(keys[j], wanted[j]);
    if (same) return i;
  }
  UdbRaise(UdbErr::IndexNotFound, "TUdbDataSet.FindIndexForFields", fieldNames);
}

// The number of fields must equal the number of values. Calculated and other non-data fields are
// refused because they have no place in the record image.
std::vector<TField*> TUdbBaseTable::SearchFields(const std::string& keyFields, std::size_t valueCount) {
  std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.size() != valueCount) DatabaseError(msg::KeyValueCount);
  for (TField* f : fields)
    if (f->FieldKind() != fkData) DatabaseErrorFmt(msg::FieldNotFound, {f->FieldName()});
  return fields;
}

bool TUdbBaseTable::Locate(const std::string& keyFields, const std::vector<base::TVariant>& values,
                           TLocateOptions options) {
  CheckBrowseMode();
  const std::vector<TField*> fields = SearchFields(keyFields, values.size());
  for (TField* f : fields)
    if (InternalField(*f).IsBlob()) UdbRaise(UdbErr::InvalidFieldType, "TUdbBaseTable.LocateRecord", f->FieldName());
  // Prefix matching of strings is not an index search: scan.
  if (options & loPartialKey) return TDataSet::Locate(keyFields, values, options);
  std::vector<std::uint8_t> image;
  TUdbAddress address = 0;
  TIndexKey key;
  int position = 0;
  // LocateRecord fills the record image and address. It also fills the index key and logical
  // position when it knows them; a position of 0 means only the address and image are known.
  if (!LocateRecord(fields, values, options, image, address, &key, &position)) return false;
  DoBeforeScroll();
  if (position > 0)
    SetCursorToLocated(address, image, std::move(key), position);
  else
    SetCursorToRecord(address, image.data());
  {
    // ForgetLocated runs when the block ends, even if Resync throws, so the located record is
    // dropped after this single resync.
    base::TScopeExit forget([this] { ForgetLocated(); });
    Resync(rmExact | rmCenter);
  }
  DoAfterScroll();
  return true;
}

// The cursor does not move. Values come from the located record's image, non-data result fields
// yield empty variants, and no match returns an empty vector.
std::vector<base::TVariant> TUdbBaseTable::Lookup(const std::string& keyFields,
                                                  const std::vector<base::TVariant>& values,
                                                  const std::string& resultFields) {
  CheckBrowseMode();
  const std::vector<TField*> fields = SearchFields(keyFields, values.size());
  const std::vector<TField*> results = GetFieldList(resultFields);
  std::vector<std::uint8_t> image;
  TUdbAddress address = 0;
  std::vector<base::TVariant> out;
  if (!LocateRecord(fields, values, 0, image, address)) return out;
  for (TField* f : results)
    out.push_back(f->FieldKind() == fkData ? ImageValue(InternalField(*f), image.data()) : base::TVariant());
  return out;
}

// ---------------------------------------------------------------- TUdbTable

TUdbTable::~TUdbTable() { CloseForDestroy(); }

// While active, the name of the current index is reported, with the logical-record-number index
// shown as an empty name.
std::string TUdbTable::IndexName() const {
  if (!Active()) return FIndexName;
  const std::string name = CurrentIndexName();
  return name == LogicalRecNoIndex ? std::string() : name;
}

// IndexName and IndexFieldNames exclude each other: setting one clears the other. When active, the
// name is checked before anything is stored, so a missing index leaves both unchanged.
void TUdbTable::SetIndexName(const std::string& name) {
  if (!Active()) {
    FIndexName = name;
    FIndexFieldNames.clear();
    return;
  }
  CheckBrowseMode();
  TIndexManager& indexes = Engine().Indexes();
  const int i = indexes.IndexOf(name);
  if (i < 0 || indexes.Item(i).Hidden()) UdbRaiseFmt(UdbErr::IndexNotFound, "TUdbTable.SetIndexName", "Index %s", name.c_str());
  FIndexName = name;
  FIndexFieldNames.clear();
  SetCurrentIndexItem(i);
  IndexChanged();
}

void TUdbTable::SetIndexFieldNames(const std::string& names) {
  if (!Active()) {
    FIndexFieldNames = names;
    FIndexName.clear();
    return;
  }
  CheckBrowseMode();
  // The lookup runs before any name is changed, so a failure leaves the stored names as they were.
  // An empty list falls back to ChooseIndex with both names cleared.
  const int i = names.empty() ? -1 : FindIndexForFields(names);
  FIndexFieldNames = names;
  FIndexName.clear();
  if (i >= 0)
    SetCurrentIndexItem(i);
  else
    ChooseIndex();
  IndexChanged();
}

void TUdbTable::ChooseIndex() { TUdbBaseTable::ChooseIndex(); }

// The master range is rebuilt because its keys are built for the current index's tree. The cursor
// then goes to the first record.
void TUdbTable::IndexChanged() {
  if (MasterSource() && MasterLink().Active() && !MasterLink().Fields().empty()) ApplyMasterRange(MasterLink());
  First();
}

void TUdbTable::InternalOpen() {
  TUdbBaseTable::InternalOpen();
  if (MasterSource() && MasterLink().Active() && !MasterLink().Fields().empty()) ApplyMasterRange(MasterLink());
}

// Master fields map onto the leading key fields of the current index. For an index on (Owner, Id)
// and one master value of 5, start is [5, lowest] and end is [5, highest], so the range spans
// every Id under Owner 5. More master fields than key fields raise an error naming the first extra
// field.
void TUdbTable::ApplyMasterRange(TMasterDataLink& link) {
  const std::vector<TField*>& masterFields = link.Fields();
  if (masterFields.empty()) {
    SetKeyRange(false, TIndexKey{}, TIndexKey{});
    return;
  }
  TBTree& tree = CheckIndexesPresent().Tree();
  const TKeyFields& keys = tree.KeyFields();
  if (masterFields.size() > keys.size())
    DatabaseError("Master-detail error" + masterFields[keys.size()]->FieldName() +
                  " is not a valid index field for this index");
  std::vector<base::TVariant> values;
  for (TField* f : masterFields) values.push_back(f->AsVariant());
  TIndexKey start, end;
  tree.ConstructKeyBufFromVariants(values, start);
  end = start;
  for (std::size_t j = masterFields.size(); j < keys.size(); ++j) {
    start.Marks[j] = kmLowest;
    end.Marks[j] = kmHighest;
  }
  SetKeyRange(true, start, end);
}

void TUdbTable::MasterChanged(TMasterDataLink& link) {
  CheckBrowseMode();
  ApplyMasterRange(link);
  First();
}

// Removing the master range shows all records of the current index again, starting from the first.
void TUdbTable::MasterDisabled(TMasterDataLink&) {
  CheckBrowseMode();
  SetKeyRange(false, TIndexKey{}, TIndexKey{});
  First();
}

// Values are copied position by position into the leading fields of the current index's key before
// the base handler runs. More master fields than key fields raise an error naming the first extra
// field.
void TUdbTable::DoOnNewRecord() {
  // A new detail record takes the master's values in its leading key fields.
  if (MasterSource() && MasterLink().Active()) {
    const std::vector<TField*>& masterFields = MasterLink().Fields();
    const std::vector<TField*> keys = GetKeyFields();
    if (masterFields.size() > keys.size() && !masterFields.empty())
      DatabaseError("Master-detail error" + masterFields[keys.size()]->FieldName() +
                    " is not a valid index field for this index");
    for (std::size_t i = 0; i < masterFields.size(); ++i) keys[i]->SetAsVariant(masterFields[i]->AsVariant());
  }
  TUdbBaseTable::DoOnNewRecord();
}

}  // namespace udb
