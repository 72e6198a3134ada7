/*
 * Creates database files and adds tables to them. UdbCreateDatabase writes an empty file, reopens
 * it exclusively and creates its two catalogue tables. When the file has a system catalogue, it
 * also adds the object-id and generator tables and, from security level 2, the security tables
 * through UdbCreateSecurityTables. Every table after the catalogues goes through UdbAddTable.
 * UdbAddTable checks the definition, fills in its derived fields and writes it through the
 * definition manager. It then records the definition text in the matching catalogue.
 */
#include "udb/database/udbCreateDatabase.h"

#include <filesystem>

#include "base/DateTime.h"
#include "udb/common/udbCommon.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/database/udbSecurity.h"
#include "udb/table/udbTableDefText.h"
#include "udb/table/udbTableSession.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

void UdbCreateDatabase(const std::string& path, const TCreateDatabaseOptions& options) {
  CreateEmptyDatabase(path, options);
  try {
    TUdbStorage storage;
    TUdbStorage::TOpenOptions open;
    open.MasterKey = options.MasterKey;
    open.Exclusive = true;
    storage.Open(path, open);
    // The security level decides the shape of each catalogue definition and whether the security
    // tables are created at the end.
    const int level = static_cast<int>(options.SecurityLevel);
    // The order matters: the user catalogue must be created before the system catalogue so that
    // each receives the identifier its built-in definition expects.
    for (std::string_view name : {MasterTableUserName, MasterTableSystemName}) {
      TTableDef def;
      UdbBuildCatalogueDef(def, name, level);
      const TTableId expected = def.TableID;
      // Zeroed so CreateTableDef assigns the identifier; the assert then checks the assigned value
      // against the built-in one.
      def.TableID = 0;
      def.OwnerFlag = 0;
      storage.SystemDefs().CreateTableDef(name, def);
      UDB_ASSERT(def.TableID == expected, "Catalogue table identifier out of order");
    }
    if (storage.HasSystemCatalogue()) {
      TTableDef objectIds;
      UdbDefineObjectIdRef(objectIds);
      objectIds.SortOrder = options.DefaultSortOrder;
      UdbAddTable(storage, objectIds);
      TTableDef generators;
      UdbDefineIntGenerator(generators);
      generators.SortOrder = options.DefaultSortOrder;
      UdbAddTable(storage, generators);
      if (level >= 2) UdbCreateSecurityTables(storage);
    }
  } catch (...) {
    // The error_code overload keeps a failed removal from replacing the exception being rethrown.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
}

void UdbAddTable(TUdbStorage& storage, TTableDef& def) {
  static const char* kContext = "TUdbDataBase.CreateTable";
  const std::string name = def.TableName;
  // Valid names are 1 to UdbMaxTableNameBytes bytes long. The checks run before anything is
  // written, so a rejected definition leaves the file untouched.
  if (name.empty() || name.size() > static_cast<std::size_t>(UdbMaxTableNameBytes))
    UdbRaiseFmt(UdbErr::NameOutOfRange, kContext, "%s is not a valid value (min. length %d, max. length %d)",
                "TableName", 1, UdbMaxTableNameBytes);
  if (def.InternalFields.Count() == 0) UdbRaise(UdbErr::BadFieldCount, kContext, name);
  if (def.InternalIndexDefs.empty()) UdbRaise(UdbErr::BadTableCreate, kContext, "A table needs at least one index");
  if (storage.Disk().ReadOnly()) UdbRaise(UdbErr::DatabaseReadOnly, kContext);
  {
    TTableDefProperties existing;
    // An existing catalogue entry with this name is rejected.
    if (UdbReadTableDef(storage, name, existing)) UdbRaise(UdbErr::TableExists, kContext, name);
  }
  // In a database with users the table is known to the privilege rows by
  // its ObjectID; registered first so a failure leaves no unregistered table.
  if (!UdbIsSystemTableName(name)) UdbRegisterDataObject(storage, name);

  const bool system = UdbIsSystemTableName(name);
  const int level = static_cast<int>(storage.Header().SecurityLevel);
  def.InternalTable = system;
  def.Memory = false;
  def.Version = UdbFormatVersion;
  def.OS = CreatorOSText();
  def.CreatedBy = CreatorUserName();
  def.CreationDate = def.LastModDate = base::Now();
  // In an encrypted database, system tables are always given strong encryption, whatever the
  // caller asked for.
  if (system && level > 0) def.EncryptionLevel = encStrong;
  def.Encrypted = def.EncryptionLevel != encNone;
  if (def.Encrypted) {
    // A user table asking for strong encryption in an unencrypted database (level 0) is refused.
    if (def.EncryptionLevel == encStrong && level == 0)
      UdbRaise(UdbErr::InternalError, kContext, "Strong encryption needs an encrypted database (a master key)");
    def.AltName = ScrambleTableName(name);
  }
  // Cleared so the layout is always recomputed here, unlike CreateMemoryTable, which keeps a
  // nonzero RecordSize.
  def.RecordSize = 0;
  def.ComputeLayout();
  def.UsesBlobs = def.InternalFields.HasBlobs();
  // A block size of 8 or less, such as an unset 0, becomes DefaultBlobBlockSize.
  if (def.DefaultBlobSize <= 8) def.DefaultBlobSize = DefaultBlobBlockSize;
  def.FitKeyFieldsToIndexes();
  def.UpdateKeyFieldLayout();
  def.ComputeIndexKeySizes(kContext);
  // Zeroed so the manager assigns the identifier and owner flag.
  def.TableID = 0;
  def.OwnerFlag = 0;

  // Names starting with "$" go to the system manager and catalogue; all other names go to the user
  // manager and catalogue.
  TDiskTableDefMgr& mgr = storage.DefsFor(name);
  mgr.CreateTableDef(name, def);
  try {
    TCatalogueAccess catalogue(storage, system);
    TTableSession& session = catalogue.Session();
    std::vector<std::uint8_t> record(static_cast<std::size_t>(session.BufferSize()), 0);
    TRecordBuffer rec(record.data(), session.RecordSize());
    rec.SetString(catalogue.Field("Name"), name);
    const std::string text = TableDefToText(def);
    // The definition text is staged as the pending blob value and is written by InsertRecord in
    // the same call.
    session.Blobs().SetPendingValue(catalogue.Field("TableDef").FieldIndex,
                                    std::vector<std::uint8_t>(text.begin(), text.end()));
    session.InsertRecord(record.data());
  } catch (...) {
    try {
      TTableDef doomed;
      doomed.AssignProperties(def);
      mgr.DeleteTableDef(doomed);
    } catch (...) {
    }
    throw;
  }
}

void UdbCreateSecurityTables(TUdbStorage& storage) {
  UDB_ASSERT(storage.HasSystemCatalogue(), "Security tables need the system catalogue");
  for (std::string_view name :
       {SecGroupsTableName, SecUsersTableName, SecObjPrivTableName, SecSysPrivTableName}) {
    TTableDef def;
    UdbDefineSecurityTable(name, def);
    // Security tables take the sort order stored in the file header, not a caller option.
    def.SortOrder = storage.Header().DefaultSortOrder;
    UdbAddTable(storage, def);
  }
  // Runs after all four tables exist, so the registration covers every table created so far.
  UdbRegisterAllObjects(storage);
}

}  // namespace udb
