// The catalogue: creating databases with their catalogue tables, adding user
// tables, and reading table definitions back.
//
// Layout of a new database (after the fixed area and the first map page):
//   system directory: $MSTRTBLUSER (1024), $MSTRTBLSYSTEM (1025),
//                     $SYSTBL_OBJECTIDREF, $SYSTBL_INTGENERATOR (1026, 1027)
//   $MSTRTBLSYSTEM holds the definitions of the $SYSTBL_* tables;
//   $MSTRTBLUSER holds one record per user table:
//     AutoID (auto-increment), Name (the table name, at most 39 characters),
//     TableDef (blob: the definition in its component text form).
// The two catalogue tables' own definitions are built into the engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "udb/storage/udbCreate.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableDefMgr.h"

namespace udb {

constexpr std::string_view ObjectIdRefTableName = "$SYSTBL_OBJECTIDREF";
constexpr std::string_view IntGeneratorTableName = "$SYSTBL_INTGENERATOR";

// One open database file with its header stores and definition managers:
// what the catalogue functions and the tools work on.
class TUdbStorage {
public:
  struct TOpenOptions {
    bool ReadOnly = false;
    bool Exclusive = false;
    int LockRetryMaximum = 10;
    int LockRetryInterval = 200;
    std::string MasterKey;  // required (1..56 bytes) for encrypted files
  };

  TUdbStorage() = default;
  ~TUdbStorage();
  TUdbStorage(const TUdbStorage&) = delete;
  TUdbStorage& operator=(const TUdbStorage&) = delete;

  // Opens an existing database: 0x2704 for a missing file; 0x2301 "Corrupt
  // Header" for a bad header CRC; 0x2F09 for a newer disk format; for
  // encrypted files the master key is checked ("The MasterKey is incorrect").
  void Open(const std::string& path, const TOpenOptions& options);
  void Close() noexcept;
  bool IsOpen() const { return FDisk != nullptr; }

  TDiskMgr& Disk() { return *FDisk; }
  TDiskTableDefMgr& SystemDefs() { return FSystemDefs; }
  TDiskTableDefMgr& UserDefs() { return FUserDefs; }
  const TDatabaseHeader& Header() const { return FHeader; }
  const std::string& Path() const { return FPath; }
  // Format minor number above 1: the file holds $MSTRTBLSYSTEM and the $SYSTBL_* tables.
  bool HasSystemCatalogue() const { return FFormatMinor > 1; }

  // Wires external managers (the database component owns its own). The
  // catalogue functions below only need these three plus the header.
  TDiskTableDefMgr& DefsFor(std::string_view tableName);

private:
  std::unique_ptr<TDiskMgr> FDisk;
  TDiskIOInterface FSystemHeaderStore;
  TDiskIOInterface FUserHeaderStore;
  TDiskTableDefMgr FSystemDefs;
  TDiskTableDefMgr FUserDefs;
  TDatabaseHeader FHeader;
  int FFormatMinor = 0;
  std::string FPath;
};

// Sets up the two header stores of a database (block size 256, table 0,
// usage 1, untransformed; first-free in global-header item 32 / 28).
void UdbSetupHeaderStore(TDiskIOInterface& store, TDiskMgr& disk, bool system);

// Reads the definition of `name` from its catalogue (case-insensitive).
// False when the catalogue has no such table.
bool UdbReadTableDef(TUdbStorage& storage, std::string_view name, TTableDefProperties& out);

// Names of the tables in the user catalogue (system = false) or the system
// catalogue, in catalogue key order.
std::vector<std::string> UdbTableNames(TUdbStorage& storage, bool system = false);

// The catalogue definition of a catalogue table, opened on its manager.
// Helper for components that read catalogues themselves.
void UdbBuildCatalogueDef(TTableDef& def, std::string_view catalogueName, int securityLevel);

// Table names are at most 39 bytes (the catalogue's Name field less its end byte).
inline constexpr int UdbMaxTableNameBytes = CatalogueNameSize - 1;

// "$" names are system tables, kept in $MSTRTBLSYSTEM.
inline bool UdbIsSystemTableName(std::string_view name) { return !name.empty() && name.front() == '$'; }

// The layouts of $SYSTBL_OBJECTIDREF and $SYSTBL_INTGENERATOR.
void UdbDefineObjectIdRef(TTableDef& def);
void UdbDefineIntGenerator(TTableDef& def);

// A catalogue table opened for one operation (definition + session), closed
// on scope exit.
class TTableSession;

class TCatalogueAccess {
public:
  TCatalogueAccess(TUdbStorage& storage, bool system);
  ~TCatalogueAccess();
  TCatalogueAccess(const TCatalogueAccess&) = delete;
  TCatalogueAccess& operator=(const TCatalogueAccess&) = delete;

  TTableSession& Session() { return *FSession; }
  const TInternalFieldItem& Field(std::string_view name) { return *FDef.InternalFields.FindField(name); }

  // Positions the catalogue index on `name`; returns the record address or 0.
  TUdbAddress Find(std::string_view name, std::vector<std::uint8_t>& record);

private:
  TDiskTableDefMgr& FMgr;
  TTableDef FDef;
  std::unique_ptr<TTableSession> FSession;  // a unique_ptr keeps the session's header out of ours
};

}  // namespace udb
