/*
 * Implements the TUdbDataBase connection for an in-memory database or a database file. ConnectFile
 * opens the file with a provisional key, reads and checks the header, then asks for credentials.
 * It reopens the file if the key changed, builds the header stores and definition managers, and
 * opens the catalogues. For files with users it also opens the security tables, logs on and loads
 * privileges. CloseFileStructures tears these down in reverse order, and a failed connect or a
 * disconnect both rely on it. Table definitions are looked up by name in the matching catalogue
 * and bound to their manager. The security tables reach the security manager through a small
 * adapter over that same lookup.
 */
#include "udb/database/udbDatabase.h"

#include <filesystem>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "udb/database/udbCatalog.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"
#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/database/udbSecuritySettings.h"
#include "udb/table/udbTableDefMgr.h"
#include "udb/table/udbTableDefText.h"
#include "udb/table/udbTableSession.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

namespace {

constexpr const char* kConnectContext = "TUdbDataBase.DoConnect";

}  // namespace

// A system table (a catalogue, an object or generator table) held open for
// the connection: its definition bound to the system manager and a session.
struct TUdbDataBase::TSystemTable {
  TTableDef Def;
  TTableSession Session;
  // Stays null until a definition is bound; the destructor only unbinds when it is set.
  TBaseTableDefMgr* Mgr = nullptr;

  ~TSystemTable() {
    // The session is closed before the definition is unbound, and unbinding errors are dropped
    // because a destructor must not throw.
    Session.Close();
    if (Mgr) {
      try {
        Mgr->CloseConnection(Def);
      } catch (...) {
      }
    }
  }
  const TInternalFieldItem& Field(std::string_view name) const {
    const TInternalFieldItem* f = Def.InternalFields.FindField(name);
    // Catalogue definitions always carry the fields asked for here; a missing one is an internal
    // inconsistency.
    UDB_ASSERT(f != nullptr, "Catalogue field missing");
    return *f;
  }
};

TUdbDataBase::TUdbDataBase() { ResetHeader(); }

TUdbDataBase::~TUdbDataBase() {
  // Close may throw, but a destructor must not, so any error is dropped.
  try {
    Close();
  } catch (...) {
  }
  // A failed Close leaves the structures to be dropped here.
  CloseFileStructures();
}

// ----------------------------------------------------------------- settings

void TUdbDataBase::CheckConnected(bool allowMemory) const {
  if (!FConnected) UdbRaise(UdbErr::DatabaseNotConnected, "TUdbDataBase.CheckConnected");
  // Memory databases are refused only when the caller passes allowMemory false, as TableNames
  // does.
  if (!allowMemory && IsMemoryDatabase()) UdbRaise(UdbErr::NotForMemoryDatabase, "TUdbDataBase.CheckConnected");
}

void TUdbDataBase::CheckNotConnected() const {
  if (FConnected) UdbRaise(UdbErr::DatabaseConnected, "TUdbDataBase.CheckNotConnected");
}

void TUdbDataBase::SetExclusive(bool value) {
  // Setting the current value is allowed even while connected; only a real change requires a
  // disconnected database.
  if (value == FExclusive) return;
  CheckNotConnected();
  FExclusive = value;
}

void TUdbDataBase::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  CheckNotConnected();
  FReadOnly = value;
}

void TUdbDataBase::SetDirectory(const std::string& value) {
  std::string dir = value;
  // Normalised before the comparison, so setting "data" when Directory is "data/" counts as no
  // change.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (dir == FDirectory) return;
  CheckNotConnected();
  FDirectory = dir;
}

void TUdbDataBase::SetDataBaseName(const std::string& value) {
  std::string name = value;
  std::string dir;
  // "dir/x.udb" splits into Directory "dir/" and DataBaseName "x.udb"; a value without "/" leaves
  // Directory as it is.
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    dir = name.substr(0, slash + 1);
    name = name.substr(slash + 1);
  }
  if (base::SameText(name, MemoryName)) name = MemoryName;
  // A path whose folder equals the current Directory counts as unchanged.
  if (name == FDataBaseName && (dir.empty() || dir == FDirectory)) return;
  CheckNotConnected();
  FDataBaseName = name;
  if (!dir.empty()) FDirectory = dir;
}

void TUdbDataBase::SetDefaultSortOrder(TSortOrder value) {
  if (value == FDefaultSortOrder) return;
  CheckNotConnected();
  FDefaultSortOrder = value;
}

void TUdbDataBase::SetLockRetryMaximum(int value) {
  // There is no connection check; an open file takes the new value at once.
  FLockRetryMaximum = value;
  if (FDisk) FDisk->SetLockRetryMaximum(value);
}

void TUdbDataBase::SetLockRetryInterval(int value) {
  FLockRetryInterval = value;
  if (FDisk) FDisk->SetLockRetryInterval(value);
}

// A memory database never has FDisk, so this is always null for one.
TDiskMgr* TUdbDataBase::DiskMgr() const { return FConnected && FDisk && FDisk->IsOpen() ? FDisk.get() : nullptr; }

void TUdbDataBase::ResetHeader() {
  FHeader = TDatabaseHeader{};
  // SecurityLevel 0 makes Encrypted and HasUsers false until a real header is read.
  FHeader.HeaderKind = 1;
  FHeader.DatabaseName = FDataBaseName;
  FHeader.CreatorOS = CreatorOSText();
  FHeader.CreationDate = base::Now();
  FHeader.CreatorUser = CreatorUserName();
  FHeader.FormatVersion = UdbFormatVersion;
  FHeader.SecurityLevel = 0;
  ParseFormatVersion(FHeader.FormatVersion, FFormatMajor, FFormatMinor, FFormatDisk);
}

// --------------------------------------------------------------- connecting

void TUdbDataBase::DoConnect() {
  // Connecting twice is a no-op.
  if (FConnected) return;
  if (IsMemoryDatabase())
    ConnectMemory();
  else
    ConnectFile();
}

void TUdbDataBase::ConnectMemory() {
  if (!FMemoryDefs) FMemoryDefs = std::make_unique<TMemoryTableDefMgr>();
  // Tables left from an earlier connection are dropped before the manager is reopened.
  FMemoryDefs->CloseAll();
  FMemoryDefs->Open();
  ResetHeader();
  FPrivileges = AllTablePrivileges;
  FConnected = true;
}

void TUdbDataBase::OpenDisk(const std::string& masterKey) {
  // The key length is checked before the old file handle is closed.
  UdbCheckMasterKeyLength(masterKey, kConnectContext);
  CloseDisk();
  FDisk = std::make_unique<TDiskMgr>();
  FDisk->SetFileName(FileName());
  FDisk->SetPageSize(UdbPageSize);
  FDisk->SetReadOnly(FReadOnly);
  FDisk->SetExclusive(FExclusive);
  FDisk->SetLockRetryMaximum(FLockRetryMaximum);
  FDisk->SetLockRetryInterval(FLockRetryInterval);
  FDisk->SetMasterKey(masterKey);
  FDisk->Open();
  // Remembered so ConnectFile can tell whether the file must be reopened with a different key.
  FOpenedWithKey = masterKey;
}

void TUdbDataBase::CloseDisk() noexcept {
  if (FDisk) FDisk->Close();
  FDisk.reset();
  // Overwrites the remembered key, not just its length.
  UdbWipe(FOpenedWithKey);
}

void TUdbDataBase::ConnectFile() {
  if (FDataBaseName.empty()) UdbRaise(UdbErr::InvalidDatabaseName, kConnectContext, FileName());
  // Step 1: the file and its managers.
  if (!FMemoryDefs) FMemoryDefs = std::make_unique<TMemoryTableDefMgr>();
  FMemoryDefs->CloseAll();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName(), ec)) UdbRaise(UdbErr::FileNotFound, kConnectContext, FileName());
  // The header must be read before credentials can be asked, so the file is first opened with the
  // default Blowfish key unless a master key was given beforehand.
  OpenDisk(FMasterKey.empty() ? UdbDefaultBlowfishKey() : FMasterKey);
  try {
    // Step 2-3: the header, checked before anything is asked.
    FConnected = true;
    FHeader = FDisk->ReadDatabaseHeader();
    FDefaultSortOrder = FHeader.DefaultSortOrder;
    if (!ParseFormatVersion(FHeader.FormatVersion, FFormatMajor, FFormatMinor, FFormatDisk))
      UdbRaise(UdbErr::CorruptHeader, "TUdbTable.DoConnect", "Format version is not readable");
    // Disk formats above 2 are refused before any credential is asked.
    if (FFormatDisk > 2)
      UdbRaiseFmt(UdbErr::HigherDatabaseLevelRequired, kConnectContext, "Current database disk format is %s", FHeader.FormatVersion.c_str());

    // Step 4-5: credentials and the master key.
    AskCredentials();
    const std::string key = FMasterKey.empty() ? UdbDefaultBlowfishKey() : FMasterKey;
    // Reopening is needed when the prompt supplied a key different from the one used at step 1.
    if (key != FOpenedWithKey) OpenDisk(key);  // the page cipher takes its key at open
    if (Encrypted()) {
      try {
        FDisk->CheckMasterKey();
      } catch (...) {
        // A rejected key is wiped so it is not reused on the next attempt.
        UdbWipe(FMasterKey);
        throw;
      }
    }

    // Step 6: header stores, definition managers, catalogues.
    FSystemHeaderStore = std::make_unique<TDiskIOInterface>();
    FUserHeaderStore = std::make_unique<TDiskIOInterface>();
    // The true/false flag separates the header store for system tables from the one for user
    // tables; each store gets its own definition manager below.
    UdbSetupHeaderStore(*FSystemHeaderStore, *FDisk, true);
    UdbSetupHeaderStore(*FUserHeaderStore, *FDisk, false);
    FSystemHeaderStore->Open();
    FUserHeaderStore->Open();
    FSystemDefs = std::make_unique<TDiskTableDefMgr>();
    FSystemDefs->SetDiskMgr(FDisk.get());
    FSystemDefs->SetHeaderStore(FSystemHeaderStore.get());
    FSystemDefs->SetSystemTables(true);
    FSystemDefs->Open();
    FUserDefs = std::make_unique<TDiskTableDefMgr>();
    FUserDefs->SetDiskMgr(FDisk.get());
    FUserDefs->SetHeaderStore(FUserHeaderStore.get());
    FUserDefs->SetSystemTables(false);
    FUserDefs->Open();
    // The catalogues must be open first, because the security tables are read through
    // InternalGetTableDef, which looks them up there.
    OpenCatalogues();
    if (HasUsers()) InternalOpenSecurityTables();

    // Step 7: log on.
    if (HasUsers()) LogOn();
    FPrivileges = HasUsers() ? InternalLoadPrivileges() : AllTablePrivileges;
  } catch (...) {
    // The connection is undone, and the header and privileges are reset so the object looks as if
    // it had never connected.
    FConnected = false;
    CloseFileStructures();
    ResetHeader();
    FPrivileges = 0;
    throw;
  }
}

void TUdbDataBase::AskCredentials() {
  const bool keyGiven = !FMasterKey.empty();
  // With users, the user name and password are asked, plus the master key when none was given.
  // Encrypted files without users ask only the key. Any other file asks nothing.
  int mode = 0;
  if (HasUsers())
    mode = UdbLoginAskUser | (keyGiven ? 0 : UdbLoginAskMasterKey);
  else if (Encrypted() && !keyGiven)
    mode = UdbLoginAskMasterKey;
  if (mode == 0) return;
  if (BeforeLogin) {
    // BeforeLogin edits the fields in place and has no cancel path.
    BeforeLogin(*this, FUserName, FPassword, FMasterKey);
    return;
  }
  // Copies are used so a cancelled prompt leaves the stored credentials untouched.
  std::string key = FMasterKey, user = FUserName, password = FPassword;
  if (!FLoginPrompt || !FLoginPrompt->Execute(FDataBaseName, mode, key, user, password))
    UdbRaise(UdbErr::InvalidPasswordOrUserName, kConnectContext);
  // Only the values the mode asked for are taken back.
  if (mode & UdbLoginAskMasterKey) FMasterKey = key;
  if (mode & UdbLoginAskUser) {
    FUserName = user;
    FPassword = password;
  }
}

void TUdbDataBase::LogOn() {
  // Repeats until logon succeeds or the prompt is cancelled; each retry asks only the user name
  // and password and keeps the master key.
  for (;;) {
    try {
      InternalLogon(FUserName, FPassword);
      return;
    } catch (const EUdbDatabaseError& e) {
      // With BeforeLogin the failure propagates (and disconnects).
      if (BeforeLogin) throw;
      if (FLoginPrompt) FLoginPrompt->ShowError(e.what());
      std::string key = FMasterKey, user = FUserName, password = FPassword;
      if (!FLoginPrompt || !FLoginPrompt->Execute(FDataBaseName, UdbLoginAskUser, key, user, password))
        UdbRaise(UdbErr::InvalidPasswordOrUserName, kConnectContext);
      FUserName = user;
      FPassword = password;
    }
  }
}

void TUdbDataBase::OpenSystemTable(std::unique_ptr<TSystemTable>& table, std::string_view name,
                                   bool catalogue) {
  table = std::make_unique<TSystemTable>();
  if (catalogue) {
    // A catalogue cannot be looked up in itself, so its definition is built from the security
    // level and bound directly to the system manager.
    UdbBuildCatalogueDef(table->Def, name, static_cast<int>(FHeader.SecurityLevel));
    FSystemDefs->OpenTableDefConnection(name, table->Def);
    table->Mgr = FSystemDefs.get();
  } else {
    // The other system tables are read from the system catalogue like any table.
    InternalGetTableDef(std::string(name), table->Def, false);
    table->Mgr = table->Def.Manager();
  }
  table->Session.Open(table->Def, FDisk.get(), FReadOnly);
}

void TUdbDataBase::OpenCatalogues() {
  OpenSystemTable(FUserCatalogue, MasterTableUserName, true);
  // Files with a format minor of 1 or less have only the user catalogue, so FSystemCatalogue stays
  // null and "$" names then fail with NoSuchTable in InternalGetTableDef.
  if (FFormatMinor > 1) {
    OpenSystemTable(FSystemCatalogue, MasterTableSystemName, true);
    OpenSystemTable(FObjectIdRef, ObjectIdRefTableName, false);
    OpenSystemTable(FIntGenerator, IntGeneratorTableName, false);
  }
}

// ------------------------------------------------------------ disconnecting

void TUdbDataBase::DoDisconnect() {
  if (!FConnected) return;
  // The framework has closed the datasets of this connection already.
  CloseFileStructures();
  // In-memory tables live only as long as the connection.
  if (FMemoryDefs) FMemoryDefs->CloseAll();
  FPrivileges = 0;
  // The credentials go with the connection: overwritten, not just dropped.
  UdbWipe(FMasterKey);
  UdbWipe(FPassword);
  ResetHeader();
  FConnected = false;
}

void TUdbDataBase::CloseFileStructures() noexcept {
  // Holders of sessions go first, then security, managers and header stores, and the disk last,
  // since all of them use it; each step swallows its own errors.
  FIntGenerator.reset();
  FObjectIdRef.reset();
  InternalCloseSecurityTables();
  FSystemCatalogue.reset();
  FUserCatalogue.reset();
  for (TDiskTableDefMgr* mgr : {FUserDefs.get(), FSystemDefs.get()}) {
    if (!mgr) continue;
    try {
      mgr->CloseAll();
    } catch (...) {
    }
  }
  FUserDefs.reset();
  FSystemDefs.reset();
  for (TDiskIOInterface* store : {FUserHeaderStore.get(), FSystemHeaderStore.get()}) {
    if (!store) continue;
    try {
      store->Close();
    } catch (...) {
    }
  }
  FUserHeaderStore.reset();
  FSystemHeaderStore.reset();
  CloseDisk();
}

// -------------------------------------------------------- table definitions

TUdbDataBase::TSystemTable* TUdbDataBase::CatalogueFor(std::string_view name) {
  return UdbIsSystemTableName(name) ? FSystemCatalogue.get() : FUserCatalogue.get();
}

TDiskTableDefMgr& TUdbDataBase::DefsFor(std::string_view name) {
  return UdbIsSystemTableName(name) ? *FSystemDefs : *FUserDefs;
}

void TUdbDataBase::InternalGetTableDef(const std::string& name, TTableDef& def, bool memory) {
  static const char* kContext = "TUdbDataBase.InternalGetTableDef";
  CheckConnected(true);
  // Memory definitions bypass the catalogues and privilege checks.
  if (memory || IsMemoryDatabase()) {
    FMemoryDefs->OpenTableDefConnection(name, def);
    def.SetPrivileges(AllTablePrivileges);
    return;
  }
  TSystemTable* catalogue = CatalogueFor(name);
  if (!catalogue) UdbRaise(UdbErr::NoSuchTable, kContext, name);

  std::vector<std::uint8_t> text;
  {
    TTableSession& session = catalogue->Session;
    // The bracket spans the key search, record read and blob read, and is ended explicitly once
    // the definition text is in hand.
    TTableSession::TBracket bracket(session, false);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(session.BufferSize()), 0);
    TRecordBuffer rec(record.data(), session.RecordSize());
    // The key is built from at most CatalogueNameSize bytes of the name.
    rec.SetString(catalogue->Field("Name"), base::Utf8Prefix(name, CatalogueNameSize));
    // Index 0 is the name index; an exact match is required.
    TIndexItem& index = session.Indexes().Item(0);
    TIndexKey key;
    session.BuildKey(index, record.data(), key);
    if (index.Tree().Search(key, stEqual) != SearchFound) UdbRaise(UdbErr::NoSuchTable, kContext, name);
    if (!session.Records().ReadRecord(index.Tree().CurrentRecordAddress(), record.data(), false))
      UdbRaise(UdbErr::NoSuchTable, kContext, name);
    text = session.Blobs().ReadBlob(catalogue->Field("TableDef"), rec);
    bracket.End();
  }
  if (text.empty()) UdbRaise(UdbErr::InternalError, kContext, TableDefReadErrorText);
  ReadStoredTableDef(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), def, name);

  const bool internal = UdbIsSystemTableName(name);
  // The open privilege is checked before binding, so a refused table is never bound to a manager.
  if (!internal && HasUsers()) InternalCheckCanOpenDataObject(name);
  DefsFor(name).OpenTableDefConnection(name, def);
  if (internal || !HasUsers())
    def.SetPrivileges(AllTablePrivileges);
  else
    InternalSetTablePrivileges(def);
}

void TUdbDataBase::ReleaseTableDef(TTableDef& def) noexcept {
  // Definitions never bound have no manager and are ignored.
  if (TBaseTableDefMgr* mgr = def.Manager()) {
    try {
      mgr->CloseConnection(def);
    } catch (...) {
    }
  }
}

void TUdbDataBase::CreateMemoryTable(TTableDef& def) {
  CheckConnected(true);
  def.Memory = true;
  // A nonzero RecordSize supplied by the caller is kept.
  if (def.RecordSize == 0) def.ComputeLayout();
  def.UsesBlobs = def.InternalFields.HasBlobs();
  if (def.DefaultBlobSize <= 8) def.DefaultBlobSize = DefaultBlobBlockSize;
  def.FitKeyFieldsToIndexes();
  def.UpdateKeyFieldLayout();
  def.ComputeIndexKeySizes("TUdbDataBase.CreateTable");
  FMemoryDefs->CreateTableDef(def.TableName, def);
}

void TUdbDataBase::DeleteMemoryTable(const std::string& name) {
  CheckConnected(true);
  TTableDef* shared = FMemoryDefs->FindByName(name);
  if (!shared) UdbRaise(UdbErr::ObjectNotFound, "TMemoryTableDefMgr.DeleteTableDef", name);
  // The delete receives a copy of the shared definition's properties, not the shared entry itself.
  TTableDef doomed;
  doomed.AssignProperties(*shared);
  FMemoryDefs->DeleteTableDef(doomed);
}

std::vector<std::string> TUdbDataBase::TableNames(bool system) {
  CheckConnected(false);
  std::vector<std::string> names;
  TSystemTable* catalogue = system ? FSystemCatalogue.get() : FUserCatalogue.get();
  // An older file without a system catalogue yields an empty list.
  if (!catalogue) return names;
  TTableSession& session = catalogue->Session;
  TTableSession::TBracket bracket(session, false);
  TBTree& tree = session.Indexes().Item(0).Tree();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(session.BufferSize()), 0);
  TRecordBuffer rec(record.data(), session.RecordSize());
  // Walks index 0 from first to last; unreadable records and records with no name value are
  // skipped.
  for (bool ok = tree.First(); ok; ok = tree.Next()) {
    if (!session.Records().ReadRecord(tree.CurrentRecordAddress(), record.data(), false)) continue;
    if (auto value = rec.GetString(catalogue->Field("Name"))) names.push_back(*value);
  }
  bracket.End();
  return names;
}

}  // namespace udb

namespace udb {

namespace {
// The security tables of a connected database, opened through its catalogue.
class TDataBaseSecurityTables final : public TSecurityTableSource {
public:
  // Routes the security manager's table access through InternalGetTableDef and ReleaseTableDef of
  // the owning database.
  explicit TDataBaseSecurityTables(TUdbDataBase& db) : FDb(db) {}
  void OpenTableDef(const std::string& name, TTableDef& def) override { FDb.InternalGetTableDef(name, def, false); }
  void ReleaseTableDef(TTableDef& def) noexcept override { FDb.ReleaseTableDef(def); }
  TDiskMgr* DiskMgr() override { return FDb.DiskMgr(); }
  bool ReadOnly() const override { return FDb.ReadOnly(); }

private:
  TUdbDataBase& FDb;
};
}  // namespace

void TUdbDataBase::InternalOpenSecurityTables() {
  FSecuritySource = std::make_unique<TDataBaseSecurityTables>(*this);
  // The source must outlive the open security manager; both are released in
  // InternalCloseSecurityTables.
  FSecurity->Open(*FSecuritySource);
}

void TUdbDataBase::InternalCloseSecurityTables() noexcept {
  try {
    // Close errors are dropped because this runs from the noexcept CloseFileStructures.
    FSecurity->Close();
  } catch (...) {
  }
  FSecuritySource.reset();
}

void TUdbDataBase::InternalLogon(const std::string& userName, const std::string& password) {
  FSecurity->Logon(userName, password, DataBaseName());
}

TTablePrivileges TUdbDataBase::InternalLoadPrivileges() {
  FSecurity->LoadPrivileges();
  // LoadPrivileges must run before the database-wide bits are read.
  return FSecurity->DatabasePrivileges();
}

void TUdbDataBase::InternalCheckCanOpenDataObject(const std::string& name) { FSecurity->CheckCanOpenTable(name); }

void TUdbDataBase::InternalSetTablePrivileges(TTableDef& def) { FSecurity->ApplyToDefinition(def); }

}  // namespace udb
