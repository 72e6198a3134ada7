/*
 * Maps the sort-order, encryption-level and index-key-type enums to and from their text names by
 * position in small name arrays, and carries out the layout and validation steps of a table
 * definition. Layout runs in a fixed order. ComputeLayout gives the fields their offsets and the
 * record size, then copies each key field's layout from its field. ComputeIndexKeySizes then
 * attaches key fields whose index name matches nothing, and derives each index's key offset and
 * maximum size from the layouts already copied. SetMasterTableDef runs this same sequence to build
 * a catalogue table, and ScrambleTableName produces the AltName that CheckAltName later verifies.
 */
#include "udb/table/udbTableDef.h"

#include <array>

#include "base/StringUtils.h"
#include "udb/index/udbBTree.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"
#include "udb/storage/udbFile.h"
#include "udb/table/udbTableHeader.h"

#define UDB_UNIT "udbTableMgrUnit"

namespace udb {

namespace {
// Array position is the enum's numeric value, since both helpers convert by index, so each list
// must stay in the enum's declaration order.
constexpr std::array<std::string_view, 2> kSortOrderNames = {"soANSI", "soASCII"};
constexpr std::array<std::string_view, 3> kEncryptionNames = {"encNone", "encWeak", "encStrong"};
constexpr std::array<std::string_view, 2> kKeyTypeNames = {"ikFixed", "ikMinStringLen"};

template <typename E, std::size_t N>
std::string_view EnumName(const std::array<std::string_view, N>& names, E value) {
  auto i = static_cast<std::size_t>(value);
  // A value outside the array, such as 5 cast into a two-entry enum, yields an empty view instead
  // of reading past the end.
  return i < N ? names[i] : std::string_view{};
}

template <typename E, std::size_t N>
bool EnumFromName(const std::array<std::string_view, N>& names, std::string_view name, E& value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) {
      value = static_cast<E>(i);
      return true;
    }
  }
  return false;
}
}  // namespace

std::string_view SortOrderName(TSortOrder order) { return EnumName(kSortOrderNames, order); }
bool SortOrderFromName(std::string_view name, TSortOrder& order) {
  return EnumFromName(kSortOrderNames, name, order);
}
std::string_view EncryptionLevelName(TEncryptionLevel level) {
  return EnumName(kEncryptionNames, level);
}
bool EncryptionLevelFromName(std::string_view name, TEncryptionLevel& level) {
  return EnumFromName(kEncryptionNames, name, level);
}
std::string_view IndexKeyTypeName(TIndexKeyType type) { return EnumName(kKeyTypeNames, type); }
bool IndexKeyTypeFromName(std::string_view name, TIndexKeyType& type) {
  return EnumFromName(kKeyTypeNames, name, type);
}

// ---------------------------------------------------------------------------

TTableDef::TTableDef() = default;
TTableDef::~TTableDef() = default;

void TTableDef::Clear() {
  // The shared copy owns the stores and header that bound datasets' definitions point at, so
  // resetting it here is refused.
  if (FOwnedByManager) UdbRaise(UdbErr::InvalidOperation, "TTableDef.Clear");
  // A default-constructed property set returns every stored property to its member initializer.
  AssignProperties(TTableDefProperties{});
  FTableHeader = nullptr;
  // A dataset's definition only borrows these pointers, so clearing it leaves the shared copy's
  // stores untouched; only a definition that owns them frees them in the resets below.
  FIndexStore = FBlobStore = FRecordStore = nullptr;
  FOwnedIndexStore.reset();
  FOwnedBlobStore.reset();
  FOwnedRecordStore.reset();
  FOwnedTableHeader.reset();
  FUseCount = 0;
  FStoresOpen = false;
  FPrivileges = 0;
  FFieldPrivileges.clear();
  FManager = nullptr;
}

void TTableDef::ComputeLayout() {
  InternalFields.SetDefaultOffsets();
  // RecordSize is read after SetDefaultOffsets, and the key layout is computed after both, because
  // UpdateKeyFieldLayout copies the offsets just computed.
  RecordSize = InternalFields.RecordSize();
  UpdateKeyFieldLayout();
}

void TTableDef::UpdateKeyFieldLayout() {
  for (TKeyFieldItem& key : KeyFields) {
    const TInternalFieldItem* field = InternalFields.FindField(key.FieldName);
    if (field == nullptr) UdbRaise(UdbErr::NoSuchField, "TTableDef.UpdateKeyFieldLayout", key.FieldName);
    key.DataType = field->DataType();
    key.FieldSize = field->FieldSize;
    key.IsVariable = field->IsVariable;
    key.RecBufOffset = field->DataOffset;
    key.NullFlagOffset = field->NullFlagOffset;
    key.SizeMarkerOffset = field->SizeMarkerOffset;
    key.PhysicalFieldNo = field->FieldNo;
  }
}

void TTableDef::FitKeyFieldsToIndexes() {
  // Checked against the current KeyFields, so an index that was handed a key field earlier in the
  // loop no longer counts as free.
  auto indexHasKeyField = [this](const TInternalIndexDef& index) {
    for (const TKeyFieldItem& key : KeyFields)
      if (base::SameText(key.IndexName, index.IndexName)) return true;
    return false;
  };
  // Example: indexes A and B, and key fields naming A, X and Y. X matches nothing and goes to B,
  // the first index without a key field. Y then finds both indexes taken, keeps its unmatched name
  // and is collected for no index.
  for (TKeyFieldItem& key : KeyFields) {
    bool matches = false;
    for (const TInternalIndexDef& index : InternalIndexDefs)
      if (base::SameText(key.IndexName, index.IndexName)) matches = true;
    if (matches) continue;
    for (const TInternalIndexDef& index : InternalIndexDefs) {
      if (!indexHasKeyField(index)) {
        key.IndexName = index.IndexName;
        break;
      }
    }
  }
}

TKeyFields TTableDef::KeyFieldsOf(std::string_view indexName) const {
  TKeyFields fields;
  for (const TKeyFieldItem& key : KeyFields)
    if (base::SameText(key.IndexName, indexName)) fields.push_back(key);
  return fields;
}

void TTableDef::ComputeIndexKeySizes(std::string_view context) {
  // Runs first so that key fields with unmatched index names are attached before they are counted
  // per index.
  FitKeyFieldsToIndexes();
  for (TInternalIndexDef& index : InternalIndexDefs) {
    const TKeyFields keys = KeyFieldsOf(index.IndexName);
    if (keys.size() > static_cast<std::size_t>(MaxIndexKeyFields))
      UdbRaiseFmt(UdbErr::TooManyIndexFields, context, "Index %s has %d key fields; at most %d",
                  index.IndexName.c_str(), static_cast<int>(keys.size()), MaxIndexKeyFields);
    for (const TKeyFieldItem& key : keys)
      if (!IsKeyFieldType(key.DataType)) UdbRaise(UdbErr::FieldNotIndexable, context, key.FieldName);
    // Both values are stored into the index only after the size check passes, so an index that
    // raises keeps its previous values.
    int keyDataOffset = 0;
    int maximumKeySize = 0;
    ComputeKeySizes(keys, keyDataOffset, maximumKeySize);
    if (maximumKeySize > MaxKeySizeLimit)
      UdbRaiseFmt(UdbErr::KeyTooLarge, context, "%s has not been set or is out of range",
                  index.IndexName.c_str());
    index.KeyDataOffset = keyDataOffset;
    index.MaximumKeySize = maximumKeySize;
  }
}

void TTableDef::CheckAltName() const {
  if (!Encrypted) return;
  // The comparison is exact, so a case difference between the scrambled AltName and TableName
  // fails here even though names are otherwise matched ignoring case.
  if (ScrambleTableName(AltName) != TableName)
    UdbRaise(UdbErr::CorruptHeader, "TUdbDataSet.DataSetOpen", "The encrpytion key is not valid or corrupted");
}

// ---------------------------------------------------------------------------

std::string ScrambleTableName(std::string_view text) {
  std::string out(text);
  // An empty name is returned as is, without fetching the key.
  if (out.empty()) return out;
  const std::string key = UdbDefaultXorKey();
  XorTransform(reinterpret_cast<std::uint8_t*>(out.data()), out.size(),
               reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), 0);
  return out;
}

void SetMasterTableDef(TTableDef& def, std::string_view name, int databaseSecurityLevel) {
  TTableId id = 0;
  // Only the two catalogue names are accepted. The match is exact, so a lowercase form raises.
  if (name == MasterTableUserName)
    id = MasterTableUserId;
  else if (name == MasterTableSystemName)
    id = MasterTableSystemId;
  else
    UdbRaise(UdbErr::NoSuchTable, "TUdbDataBase.SetMasterTableDef", name);

  // Clear raises if `def` is a manager's shared copy, and it resets every property so nothing from
  // an earlier definition survives into the catalogue layout.
  def.Clear();
  def.TableName = std::string(name);
  def.TableID = id;
  // Example: $MSTRTBLUSER (1024) gets 16384, and $MSTRTBLSYSTEM (1025) gets 16400.
  def.OwnerFlag = static_cast<std::uint32_t>(id) * 16u;
  def.Memory = false;
  def.InternalTable = true;
  def.DefaultBlobSize = 1024;
  def.UsesBlobs = true;

  def.InternalFields.Add("AutoID", ftAutoInc);
  def.InternalFields.Add("Name", ftString, CatalogueNameSize);
  def.InternalFields.Add("TableDef", ftBlob);

  // The primary index is unnamed, and the key field below names it with the same empty string, so
  // FitKeyFieldsToIndexes finds a match and KeyFieldsOf collects it.
  TInternalIndexDef index;
  index.IndexSequence = 0;
  index.IndexName = "";
  index.Primary = true;
  index.Unique = true;
  index.Maintained = true;
  index.Memory = false;
  index.IndexPageSize = DefaultIndexPageSize;
  def.InternalIndexDefs.push_back(index);

  TKeyFieldItem key;
  key.FieldName = "Name";
  key.CaseInsensitive = true;
  key.Descending = false;
  key.IndexName = "";
  key.KeyIndex = 0;
  def.KeyFields.push_back(key);

  // The layout must come before the key sizes, which read the key fields' copied sizes and
  // offsets.
  def.ComputeLayout();
  def.ComputeIndexKeySizes("TUdbDataBase.SetMasterTableDef");

  // Any positive level gives encStrong. Zero or a negative level keeps the defaults Clear set:
  // encNone and not encrypted.
  if (databaseSecurityLevel > 0) {
    def.EncryptionLevel = encStrong;
    def.Encrypted = true;
    def.AltName = ScrambleTableName(name);  // passes CheckAltName like any encrypted table
  }
}

}  // namespace udb
