// TUdbDataBase: the connection component that stands for one database file
// (or, with DataBaseName "MEMORY", an in-memory database without a file).
//
// Connecting a file database:
//   1. the file must exist in Directory + DataBaseName (0x2704 with that
//      path); it is opened with the Exclusive / ReadOnly / lock settings;
//   2. the database header is read and its CRC checked ("Corrupt Header",
//      0x2301) before anything is asked; a disk format above 2 raises 0x2F09;
//   3. credentials are asked when the file needs them (encrypted without a
//      master key given beforehand: the master key; with users: user name and
//      password too) through BeforeLogin, else through the login prompt;
//      without either, or when the prompt is cancelled, 0x271F;
//   4. the master key is given to the file and checked against the security
//      header of an encrypted file ("The MasterKey is incorrect", key forgotten);
//   5. the catalogues are opened, and for files with users the security seam
//      runs (InternalOpenSecurityTables, InternalLogon).
// Any failure after the file was opened disconnects before it propagates.
//
// Settings that shape the connection (Exclusive, ReadOnly, DataBaseName,
// Directory, DefaultSortOrder) may only change while disconnected (0x2788,
// "TUdbDataBase.CheckNotConnected"); the two lock settings take effect at once.
//
// Table definitions reach datasets through InternalGetTableDef /
// ReleaseTableDef. In-memory tables (of any database, and every table of a
// "MEMORY" database) are defined with CreateMemoryTable and live until the
// database disconnects.
//
// Security is a seam here: without users every privilege bit is granted;
// the security layer overrides the protected virtuals below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "udb/dataset/dbConnection.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/database/udbLoginPrompt.h"
#include "udb/database/udbSecurity.h"
#include "udb/table/udbTableDef.h"
#include "udb/common/udbTypes.h"

namespace udb {

class TDiskMgr;
class TDiskIOInterface;
class TDiskTableDefMgr;
class TMemoryTableDefMgr;
class TTableSession;
class TUdbDataBase;

// Privilege bits checked by datasets (granted on a definition by the security layer).
constexpr TTablePrivileges UdbPrivOpen = 8;
constexpr TTablePrivileges UdbPrivInsert = 256;
constexpr TTablePrivileges UdbPrivDelete = 1024;
constexpr TTablePrivileges UdbPrivUpdate = 4096;

// BeforeLogin(Sender, var Username, var Password, var MasterKey).
using TUdbLoginEvent = std::function<void(TUdbDataBase& sender, std::string& userName,
                                          std::string& password, std::string& masterKey)>;
// OnUpdateProgress(PercentDone, var Cancel); no operation of the engine raises it.
using TUdbUpdateProgressEvent = std::function<void(int percentDone, bool& cancel)>;

class TUdbDataBase : public TCustomConnection {
public:
  static constexpr const char* MemoryName = "MEMORY";

  TUdbDataBase();
  ~TUdbDataBase() override;

  // ---- published settings
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // Kept with a trailing "/" when not empty.
  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& value);
  // A path is split: its file-name part becomes DataBaseName, a non-empty
  // folder part Directory. "memory" in any case is stored as "MEMORY".
  const std::string& DataBaseName() const { return FDataBaseName; }
  void SetDataBaseName(const std::string& value);
  TSortOrder DefaultSortOrder() const { return FDefaultSortOrder; }
  void SetDefaultSortOrder(TSortOrder value);
  // Always "1.43.02"; writing has no effect.
  std::string Version() const { return UdbFormatVersion; }
  void SetVersion(const std::string&) {}
  int LockRetryMaximum() const { return FLockRetryMaximum; }
  void SetLockRetryMaximum(int value);
  int LockRetryInterval() const { return FLockRetryInterval; }
  void SetLockRetryInterval(int value);

  // Credentials. A master key set before connecting is "given beforehand"
  // and not asked for; the key and the password are wiped (overwritten) at
  // disconnection and must be given again for the next connection.
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& value) { FUserName = value; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& value) { FPassword = value; }
  const std::string& MasterKey() const { return FMasterKey; }
  void SetMasterKey(const std::string& value) { FMasterKey = value; }

  TUdbLoginEvent BeforeLogin;
  TUdbUpdateProgressEvent OnUpdateProgress;
  // The dialog used when BeforeLogin is not assigned (not owned; nullptr:
  // asking is the same as cancelling).
  void SetLoginPrompt(TUdbLoginPrompt* prompt) { FLoginPrompt = prompt; }

  // ---- state
  bool IsMemoryDatabase() const { return FDataBaseName == MemoryName; }
  std::string FileName() const { return FDirectory + FDataBaseName; }
  // Not connected: 0x2781; connected to an in-memory database when not
  // allowed: 0x2A80 (context "TUdbDataBase.CheckConnected").
  void CheckConnected(bool allowMemory = true) const;
  // Connected: 0x2788 ("TUdbDataBase.CheckNotConnected").
  void CheckNotConnected() const;
  // The header read from the file (defaults while disconnected or in memory).
  const TDatabaseHeader& Header() const { return FHeader; }
  int FormatMajor() const { return FFormatMajor; }
  int FormatMinor() const { return FFormatMinor; }
  int FormatDisk() const { return FFormatDisk; }
  bool Encrypted() const { return FHeader.SecurityLevel > 0; }
  bool HasUsers() const { return FHeader.SecurityLevel > 1; }
  // The file manager while a file database is connected, else nullptr.
  TDiskMgr* DiskMgr() const;
  // Database-wide privilege bits of the logged-on user (all without users).
  TTablePrivileges DatabasePrivileges() const { return FPrivileges; }

  // ---- table definitions
  // Fills `def` with the definition of table `name` and binds it to the
  // shared stores (memory: the in-memory manager). File tables are looked up
  // in $MSTRTBLUSER, "$" tables in $MSTRTBLSYSTEM; an unknown name raises
  // 0x2728 with the name. Privileges are applied to `def`.
  // REQUIRES: connected (file tables: a file database).
  void InternalGetTableDef(const std::string& name, TTableDef& def, bool memory);
  // Unbinds a definition obtained from InternalGetTableDef. Never throws.
  void ReleaseTableDef(TTableDef& def) noexcept;
  // Defines an in-memory table (name = def.TableName); 0x2184 when it exists.
  void CreateMemoryTable(TTableDef& def);
  // Removes an in-memory table; 0x2182 while a dataset uses it.
  void DeleteMemoryTable(const std::string& name);
  // Names in the user catalogue (or the system catalogue), in key order.
  std::vector<std::string> TableNames(bool system = false);

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() const override { return FConnected; }

  // ---- users and privileges (files with users; backed by TSecurityManager)
  // Opens the four security tables of a file with users.
  virtual void InternalOpenSecurityTables();
  virtual void InternalCloseSecurityTables() noexcept;
  // Logs the user on; throws EUdbDatabaseError on failure.
  virtual void InternalLogon(const std::string& userName, const std::string& password);
  // Loads the user's privileges; returns the database-wide bits.
  virtual TTablePrivileges InternalLoadPrivileges();
  // Checks that the user may open user table `name` (files with users only).
  virtual void InternalCheckCanOpenDataObject(const std::string& name);
  // Grants the user's privileges on `def` (table bits).
  virtual void InternalSetTablePrivileges(TTableDef& def);

public:
  // The security manager of a file with users (bound while connected).
  TSecurityManager& Security() { return *FSecurity; }

private:
  struct TSystemTable;
  std::unique_ptr<TSecurityTableSource> FSecuritySource;
  std::unique_ptr<TSecurityManager> FSecurity = std::make_unique<TSecurityManager>();

  void ConnectFile();
  void ConnectMemory();
  void OpenDisk(const std::string& masterKey);
  void CloseDisk() noexcept;
  void AskCredentials();
  void LogOn();
  void OpenCatalogues();
  void CloseFileStructures() noexcept;
  void ResetHeader();
  // The opened catalogue holding `name` (system catalogue for "$" names).
  TSystemTable* CatalogueFor(std::string_view name);
  TDiskTableDefMgr& DefsFor(std::string_view name);
  void OpenSystemTable(std::unique_ptr<TSystemTable>& table, std::string_view name, bool catalogue);

  bool FConnected = false;
  bool FExclusive = false;
  bool FReadOnly = false;
  std::string FDirectory;
  std::string FDataBaseName;
  TSortOrder FDefaultSortOrder = soANSI;
  int FLockRetryMaximum = 10;
  int FLockRetryInterval = 200;
  std::string FUserName, FPassword, FMasterKey;
  TUdbLoginPrompt* FLoginPrompt = nullptr;

  TDatabaseHeader FHeader;
  int FFormatMajor = 0, FFormatMinor = 0, FFormatDisk = 0;
  TTablePrivileges FPrivileges = 0;
  std::string FOpenedWithKey;  // the Blowfish key the file was opened with

  std::unique_ptr<TDiskMgr> FDisk;
  std::unique_ptr<TDiskIOInterface> FSystemHeaderStore, FUserHeaderStore;
  std::unique_ptr<TDiskTableDefMgr> FSystemDefs, FUserDefs;
  std::unique_ptr<TMemoryTableDefMgr> FMemoryDefs;
  std::unique_ptr<TSystemTable> FUserCatalogue, FSystemCatalogue, FObjectIdRef, FIntGenerator;
};

}  // namespace udb
