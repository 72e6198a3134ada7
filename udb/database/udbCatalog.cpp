/*
 * TUdbStorage opens one database file as a TDiskMgr, two header stores for the system and user
 * table headers, and two definition managers wired to them. Open checks the file, key length,
 * format version and master key, and on any failure Close undoes the partial open.
 * TCatalogueAccess opens either catalogue table on the system definition manager, with a
 * TTableSession, for one operation. The catalogue functions use it to find a name through the
 * first index and read its TableDef blob, or to walk that index for all names. The Define
 * functions fill in the layouts of the two $SYSTBL_* tables.
 */
#include "udb/database/udbCatalog.h"

#include <filesystem>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableDefText.h"
#include "udb/table/udbTableSession.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

// ---------------------------------------------------------------------------
// TUdbStorage

TUdbStorage::~TUdbStorage() { Close(); }

// The two stores differ only in the global-header item that holds their first free block;
// everything else is identical.
void UdbSetupHeaderStore(TDiskIOInterface& store, TDiskMgr& disk, bool system) {
  store.SetDiskMgr(&disk);
  store.SetBlockSize(TTableHeader::DefaultSize);
  store.SetOwnerTable(0);
  store.SetUsage(puTableHeader);
  store.SetTransferFlags(0);
  store.SetGlobalHeaderItem(system ? ghSystemHeaderFirstFree : ghUserHeaderFirstFree);
}

void TUdbStorage::Open(const std::string& path, const TOpenOptions& options) {
  static const char* kContext = "TUdbDataBase.DoConnect";
  // Closing first lets an open storage be reopened on another file without keeping the old one.
  Close();
  std::error_code ec;
  // Errors go to `ec`, so a path that cannot be examined, like a directory, raises FileNotFound.
  if (!std::filesystem::is_regular_file(path, ec)) UdbRaise(UdbErr::FileNotFound, kContext, path);
  if (options.MasterKey.size() > UdbMaxMasterKeyLength)
    UdbRaiseFmt(UdbErr::InternalError, kContext, "The master key is longer than %d characters",
                static_cast<int>(UdbMaxMasterKeyLength));

  FDisk = std::make_unique<TDiskMgr>();
  try {
    FDisk->SetFileName(path);
    FDisk->SetReadOnly(options.ReadOnly);
    FDisk->SetExclusive(options.Exclusive);
    FDisk->SetLockRetryMaximum(options.LockRetryMaximum);
    FDisk->SetLockRetryInterval(options.LockRetryInterval);
    if (!options.MasterKey.empty()) FDisk->SetMasterKey(options.MasterKey);
    FDisk->Open();
    FHeader = FDisk->ReadDatabaseHeader();
    int major = 0, minor = 0, diskFormat = 0;
    // Major, minor and disk format are parsed from the header text. A disk format above 2 is
    // refused, and the minor number is kept for HasSystemCatalogue.
    if (!ParseFormatVersion(FHeader.FormatVersion, major, minor, diskFormat))
      UdbRaise(UdbErr::CorruptHeader, "TUdbTable.DoConnect", "Format version is not readable");
    if (diskFormat > 2)
      UdbRaiseFmt(UdbErr::HigherDatabaseLevelRequired, kContext, "Current database disk format is %s", FHeader.FormatVersion.c_str());
    FFormatMinor = minor;
    if (FHeader.SecurityLevel > 0) {
      // An encrypted header without a key raises before CheckMasterKey. A wrong key is rejected
      // inside CheckMasterKey.
      if (options.MasterKey.empty())
        UdbRaise(UdbErr::InvalidPasswordOrUserName, kContext, "The database is encrypted: a master key is required");
      FDisk->CheckMasterKey();
    }
    // The header stores open before the definition managers that read through them. Each manager
    // gets its own store and the system-tables flag.
    UdbSetupHeaderStore(FSystemHeaderStore, *FDisk, true);
    UdbSetupHeaderStore(FUserHeaderStore, *FDisk, false);
    FSystemHeaderStore.Open();
    FUserHeaderStore.Open();
    FSystemDefs.SetDiskMgr(FDisk.get());
    FSystemDefs.SetHeaderStore(&FSystemHeaderStore);
    FSystemDefs.SetSystemTables(true);
    FSystemDefs.Open();
    FUserDefs.SetDiskMgr(FDisk.get());
    FUserDefs.SetHeaderStore(&FUserHeaderStore);
    FUserDefs.SetSystemTables(false);
    FUserDefs.Open();
    // The path is set last, so it stays empty unless every step succeeded.
    FPath = path;
  } catch (...) {
    // FDisk already exists here, so Close tears down whatever part was opened, and the original
    // error is rethrown unchanged.
    Close();
    throw;
  }
}

void TUdbStorage::Close() noexcept {
  // Without a disk manager there is nothing to close, so repeated Close calls are no-ops.
  if (!FDisk) return;
  // Each stage has its own try, so a failure in one still lets the later stages close under
  // noexcept.
  try {
    FUserDefs.CloseAll();
  } catch (...) {
  }
  try {
    FSystemDefs.CloseAll();
  } catch (...) {
  }
  try {
    FSystemHeaderStore.Close();
    FUserHeaderStore.Close();
  } catch (...) {
  }
  FDisk->Close();
  FDisk.reset();
  FPath.clear();
}

TDiskTableDefMgr& TUdbStorage::DefsFor(std::string_view tableName) {
  // Routes by the leading '$' of the name.
  return UdbIsSystemTableName(tableName) ? FSystemDefs : FUserDefs;
}

// ---------------------------------------------------------------------------
// Catalogue access

TCatalogueAccess::TCatalogueAccess(TUdbStorage& storage, bool system)
    : FMgr(storage.SystemDefs()), FSession(std::make_unique<TTableSession>()) {
  // Both catalogue tables are connected on the system definitions manager, whichever catalogue is
  // opened; only the table name depends on `system`.
  UdbBuildCatalogueDef(FDef, system ? MasterTableSystemName : MasterTableUserName,
                       static_cast<int>(storage.Header().SecurityLevel));
  FMgr.OpenTableDefConnection(FDef.TableName, FDef);
  try {
    // The destructor does not run for an object whose constructor throws, so a failed session open
    // closes the connection here before rethrowing.
    FSession->Open(FDef, &storage.Disk(), false);
  } catch (...) {
    FMgr.CloseConnection(FDef);
    throw;
  }
}

TCatalogueAccess::~TCatalogueAccess() {
  // The session is closed before the connection to its definition. A failure closing the
  // connection is swallowed because this is a destructor.
  FSession->Close();
  try {
    FMgr.CloseConnection(FDef);
  } catch (...) {
  }
}

TUdbAddress TCatalogueAccess::Find(std::string_view name, std::vector<std::uint8_t>& record) {
  // The buffer is zero-filled to the session's size, so fields not set below are zero when the key
  // is built.
  record.assign(static_cast<std::size_t>(FSession->BufferSize()), 0);
  TRecordBuffer rec(record.data(), FSession->RecordSize());
  // The name is cut to at most 39 bytes on a UTF-8 boundary, the most the catalogue's Name field
  // holds.
  rec.SetString(Field("Name"), base::Utf8Prefix(name, UdbMaxTableNameBytes));
  // Index 0 is the catalogue's name index, searched for an equal key.
  TIndexItem& index = FSession->Indexes().Item(0);
  TIndexKey key;
  FSession->BuildKey(index, record.data(), key);
  // Address 0 means no record, so it doubles as "not found"; it is also returned when the found
  // record cannot be read.
  if (index.Tree().Search(key, stEqual) != SearchFound) return 0;
  const TUdbAddress address = index.Tree().CurrentRecordAddress();
  if (!FSession->Records().ReadRecord(address, record.data(), false)) return 0;
  return address;
}

// ---------------------------------------------------------------------------
// Catalogue

void UdbBuildCatalogueDef(TTableDef& def, std::string_view catalogueName, int securityLevel) {
  SetMasterTableDef(def, catalogueName, securityLevel);
  // Key sizes are computed from the key field layout, so the layout must be updated first.
  def.UpdateKeyFieldLayout();
  def.ComputeIndexKeySizes("TUdbDataBase.SetMasterTableDef");
}

void UdbDefineObjectIdRef(TTableDef& def) {
  def.Clear();
  def.TableName = std::string(ObjectIdRefTableName);
  def.InternalFields.Add("ObjectID", ftAutoInc);
  def.InternalFields.Add("ObjectName", ftString, 129);
  // Two unique, maintained indexes: ixObjectName compares case-insensitively and ixObjectID
  // exactly. IndexSequence follows push order, giving 0 and 1.
  for (auto [index, field, ci] : {std::tuple{"ixObjectName", "ObjectName", true},
                                  std::tuple{"ixObjectID", "ObjectID", false}}) {
    TInternalIndexDef ix;
    ix.IndexName = index;
    ix.IndexSequence = static_cast<int>(def.InternalIndexDefs.size());
    ix.Unique = true;
    ix.Maintained = true;
    def.InternalIndexDefs.push_back(ix);
    TKeyFieldItem key;
    key.FieldName = field;
    key.IndexName = index;
    key.CaseInsensitive = ci;
    def.KeyFields.push_back(key);
  }
}

void UdbDefineIntGenerator(TTableDef& def) {
  def.Clear();
  def.TableName = std::string(IntGeneratorTableName);
  def.InternalFields.Add("GeneratorName", ftString, 41);
  def.InternalFields.Add("GeneratorValue", ftInteger);
  // One unique, maintained, case-insensitive index on the generator name; IndexSequence keeps its
  // default.
  TInternalIndexDef ix;
  ix.IndexName = "ixGeneratorName";
  ix.Unique = true;
  ix.Maintained = true;
  def.InternalIndexDefs.push_back(ix);
  TKeyFieldItem key;
  key.FieldName = "GeneratorName";
  key.IndexName = ix.IndexName;
  key.CaseInsensitive = true;
  def.KeyFields.push_back(key);
}

bool UdbReadTableDef(TUdbStorage& storage, std::string_view name, TTableDefProperties& out) {
  const bool system = UdbIsSystemTableName(name);
  // Files with format minor 1 or lower have no system catalogue, so a '$' name is simply not
  // found.
  if (system && !storage.HasSystemCatalogue()) return false;
  TCatalogueAccess catalogue(storage, system);
  TTableSession& session = catalogue.Session();
  // The bracket covers the lookup and the blob read and is ended explicitly before parsing, so the
  // text is parsed outside it.
  TTableSession::TBracket bracket(session, false);
  std::vector<std::uint8_t> record;
  if (catalogue.Find(name, record) == 0) return false;
  TRecordBuffer rec(record.data(), session.RecordSize());
  std::vector<std::uint8_t> text = session.Blobs().ReadBlob(catalogue.Field("TableDef"), rec);
  // A catalogue record whose definition blob is empty is an internal error, not a missing table.
  if (text.empty()) UdbRaise(UdbErr::InternalError, "TUdbDataBase.InternalGetTableDef", "Internal error - the table definition could not be read");
  bracket.End();
  ReadStoredTableDef(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), out, name);
  return true;
}

std::vector<std::string> UdbTableNames(TUdbStorage& storage, bool system) {
  std::vector<std::string> names;
  if (system && !storage.HasSystemCatalogue()) return names;
  TCatalogueAccess catalogue(storage, system);
  TTableSession& session = catalogue.Session();
  TTableSession::TBracket bracket(session, false);
  TBTree& tree = session.Indexes().Item(0).Tree();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(session.BufferSize()), 0);
  TRecordBuffer rec(record.data(), session.RecordSize());
  // Walking index 0 from first to last returns names in key order. Records that cannot be read,
  // and null names, are skipped.
  for (bool ok = tree.First(); ok; ok = tree.Next()) {
    if (!session.Records().ReadRecord(tree.CurrentRecordAddress(), record.data(), false)) continue;
    if (auto value = rec.GetString(catalogue.Field("Name"))) names.push_back(*value);
  }
  bracket.End();
  return names;
}

}  // namespace udb
