// Table definitions: fields, indexes and storage settings of one table, as
// stored in the catalogue (component text form, udbTableDefText.h), plus the
// runtime state an opened definition carries (table header, block stores,
// use count, privileges).
//
// Catalogue tables: $MSTRTBLUSER (identifier 1024) holds the definitions of
// user tables, $MSTRTBLSYSTEM (1025) those of system tables (names beginning
// with "$"). A catalogue record is AutoID (ftAutoInc), Name (ftString, field
// size 40: the table name, at most 39 bytes) and TableDef (ftBlob: the text form).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "udb/table/udbFields.h"
#include "udb/storage/udbIOInterface.h"
#include "udb/index/udbIndexDefs.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TTableHeader;
class TBaseTableDefMgr;

constexpr std::string_view MasterTableUserName = "$MSTRTBLUSER";
constexpr std::string_view MasterTableSystemName = "$MSTRTBLSYSTEM";
constexpr TTableId MasterTableUserId = 1024;
constexpr TTableId MasterTableSystemId = 1025;
constexpr int DefaultBlobBlockSize = 512;
constexpr int MaxKeySizeLimit = 500;  // largest MaximumKeySize a definition may have
constexpr int CatalogueNameSize = 40; // field size of the catalogue's Name field

std::string_view SortOrderName(TSortOrder order);
bool SortOrderFromName(std::string_view name, TSortOrder& order);
std::string_view EncryptionLevelName(TEncryptionLevel level);
bool EncryptionLevelFromName(std::string_view name, TEncryptionLevel& level);
std::string_view IndexKeyTypeName(TIndexKeyType type);
bool IndexKeyTypeFromName(std::string_view name, TIndexKeyType& type);

// The stored properties of a definition, with the values a new definition
// starts with.
struct TTableDefProperties {
  TTableId TableID = 0;
  std::uint32_t OwnerFlag = 0;  // TableID * 16
  std::string TableName;        // compared without regard to case
  std::string AltName;          // encrypted tables: the name scrambled (ScrambleTableName)
  std::string Version;          // engine version that wrote the definition
  std::string OS;               // operating-system text of the creator
  base::TDateTime CreationDate = 0;
  base::TDateTime LastModDate = 0;
  std::string CreatedBy;
  std::string Password;         // kept, not checked
  bool Encrypted = false;
  int SecurityLevel = 0;        // kept
  bool Memory = false;          // in-memory table
  int RecordSize = 0;
  int DefaultBlobSize = DefaultBlobBlockSize;  // block size of the blob store
  bool UsesBlobs = false;
  TSortOrder SortOrder = soANSI;
  bool InternalTable = false;   // system table (name begins with "$")
  TEncryptionLevel EncryptionLevel = encNone;
  TKeyFields KeyFields;          // key fields of every index, each naming its index
  TInternalFields InternalFields;
  TInternalIndexDefs InternalIndexDefs;  // in table-header order
  bool BlobCompression = false;  // kept; blobs are stored uncompressed
};

// Privilege bits granted on an opened definition by the security layer.
using TTablePrivileges = std::uint32_t;
constexpr TTablePrivileges AllTablePrivileges = 0xFFFFFFFFu;

class TTableDef : public TTableDefProperties {
public:
  TTableDef();
  ~TTableDef();
  TTableDef(const TTableDef&) = delete;
  TTableDef& operator=(const TTableDef&) = delete;

  // Copies the stored properties (not the runtime state).
  void AssignProperties(const TTableDefProperties& source) {
    static_cast<TTableDefProperties&>(*this) = source;
  }
  // Resets the stored properties to those of a new definition and drops the
  // runtime references. Clearing the shared copy a manager owns raises 0x2181
  // ("TTableDef.Clear").
  void Clear();

  // Computes the record layout (TInternalFields::SetDefaultOffsets) and
  // RecordSize, then the key fields' layout (UpdateKeyFieldLayout).
  void ComputeLayout();
  // Copies type, size, offsets and field number of each key field's field
  // (found by name, ignoring case). A key field naming no field raises 0x2784
  // ("TTableDef.UpdateKeyFieldLayout", the name).
  void UpdateKeyFieldLayout();
  // Each key field whose IndexName matches no index is given to the first
  // index, in definition order, that has no key field.
  void FitKeyFieldsToIndexes();
  // The key fields naming index `indexName` (ignoring case), in collection order.
  TKeyFields KeyFieldsOf(std::string_view indexName) const;
  // Sets KeyDataOffset and MaximumKeySize of every index from its key
  // fields (whose layout UpdateKeyFieldLayout has set). A maximum key size
  // above 500 raises 0x2582 with `context` and "<index name> has not been set
  // or is out of range"; more than 32 key fields in one index 0x2583; a key
  // field of a type that cannot be indexed 0x2785 with its name.
  void ComputeIndexKeySizes(std::string_view context);

  // AltName check of an encrypted table: ScrambleTableName(AltName) must give
  // TableName, else 0x2301 ("TUdbDataSet.DataSetOpen", "The encrpytion key is
  // not valid or corrupted"). Tables that are not encrypted pass.
  void CheckAltName() const;

  // --- runtime state (set by the table-definition managers) ---
  TTableHeader* TableHeader() const { return FTableHeader; }
  TBaseIOInterface* IndexStore() const { return FIndexStore; }
  TBaseIOInterface* BlobStore() const { return FBlobStore; }
  TBaseIOInterface* RecordStore() const { return FRecordStore; }
  int UseCount() const { return FUseCount; }
  bool StoresOpen() const { return FStoresOpen; }
  TTablePrivileges Privileges() const { return FPrivileges; }
  // The table's bits and, when the grants name fields, each field's bits by
  // FieldIndex (empty: every field has the table's bits).
  void SetPrivileges(TTablePrivileges table, std::vector<TTablePrivileges> fields = {}) {
    FPrivileges = table;
    FFieldPrivileges = std::move(fields);
  }
  // The bits granted on field `fieldIndex` (0 for an index the grants do not know).
  TTablePrivileges FieldPrivileges(int fieldIndex) const {
    if (FFieldPrivileges.empty()) return FPrivileges;
    if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FFieldPrivileges.size()) return 0;
    return FFieldPrivileges[static_cast<std::size_t>(fieldIndex)];
  }
  // The manager this definition is bound to (a dataset's definition after
  // opening its connection, or the manager's shared copy); nullptr when free.
  TBaseTableDefMgr* Manager() const { return FManager; }
  bool OwnedByManager() const { return FOwnedByManager; }

private:
  friend class TBaseTableDefMgr;
  friend class TDiskTableDefMgr;
  friend class TMemoryTableDefMgr;

  TTableHeader* FTableHeader = nullptr;
  // Owned by the shared copy; the datasets' definitions point at them.
  std::unique_ptr<TBaseIOInterface> FOwnedIndexStore, FOwnedBlobStore, FOwnedRecordStore;
  std::unique_ptr<TTableHeader> FOwnedTableHeader;  // in-memory tables
  TBaseIOInterface* FIndexStore = nullptr;
  TBaseIOInterface* FBlobStore = nullptr;
  TBaseIOInterface* FRecordStore = nullptr;
  int FUseCount = 0;
  bool FStoresOpen = false;
  TTablePrivileges FPrivileges = 0;
  std::vector<TTablePrivileges> FFieldPrivileges;
  TBaseTableDefMgr* FManager = nullptr;
  bool FOwnedByManager = false;
};

// Builds the fixed definition of a catalogue table ($MSTRTBLUSER or
// $MSTRTBLSYSTEM): fields AutoID, Name, TableDef; one unnamed primary index on
// Name (case-insensitive, ascending); DefaultBlobSize 1024; encStrong and
// Encrypted when `databaseSecurityLevel` > 0. Another name raises 0x2728.
void SetMasterTableDef(TTableDef& def, std::string_view name, int databaseSecurityLevel);

// The XOR transform of the engine's fixed key with step 1 (table identifier
// 0) applied to `text`: scrambles a table name into its AltName and back.
std::string ScrambleTableName(std::string_view text);

}  // namespace udb
