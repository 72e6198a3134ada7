// Table-definition managers: one opened (shared) definition per table, with
// its table header and its three block stores, handed to every dataset on
// that table.
//
// Stores of a table (owner = table identifier):
//   store    usage  block size                          first-free address
//   index    8      IndexPageSize of the first index    global-header item 36
//                   (4096 without indexes)
//   blob     10     DefaultBlobSize                     table-header item 24
//   record   9      record size                         table-header item 12
// Transfer flags: 5 (cached, Blowfish) for encStrong, 3 (cached, XOR) for
// encWeak, 1 (cached) otherwise. In-memory tables use heap stores instead.
//
// Index roots: every index of a new table gets a 4096-byte root node whose
// first 32-bit word is 1 (an empty leaf); its address and depth 1 go into the
// table header, entry i for the i-th index definition.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "udb/storage/udbMemoryIOInterface.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableHeader.h"

namespace udb {

class TDiskMgr;

// What a restructure keeps of the old table header.
// The new index count is that of the definition passed with the changes.
struct TRestructureChanges {
  bool KeepAutoIncCounter = true;   // else item 16 becomes AutoIncCounter
  std::uint32_t AutoIncCounter = 0;
  bool KeepSpareCounters = true;    // else items 28 and 32 become Spare1 and Spare2
  std::uint32_t Spare1 = 0;
  std::uint32_t Spare2 = 0;
  // The indexes must be built anew: the index store is emptied and every
  // index gets a new empty root. Also done when the index count changes.
  bool RebuildIndexes = false;
};

// Transfer flags of a table's stores for its encryption level.
std::uint32_t TableTransferFlags(TEncryptionLevel level);

class TBaseTableDefMgr {
public:
  virtual ~TBaseTableDefMgr();
  TBaseTableDefMgr(const TBaseTableDefMgr&) = delete;
  TBaseTableDefMgr& operator=(const TBaseTableDefMgr&) = delete;

  // 1. Gives every index of `def` a fresh empty root in `indexStore` and
  //    enters it (depth 1) in `header`, which is then written.
  //    REQUIRES: header.IndexCount() == def.InternalIndexDefs.size().
  static void InitialiseIndexes(const TTableDefProperties& def, TTableHeader& header,
                                TBaseIOInterface& indexStore);
  // 2. Creates the table of definition `def` (named `name`): sets def.TableID
  //    and def.OwnerFlag. The catalogue record is the caller's to write.
  virtual void CreateTableDef(std::string_view name, TTableDef& def) = 0;
  // 3. Use count -1 of the opened definition with this identifier.
  virtual void CloseTableDefConnection(TTableId id) = 0;
  // 4. Binds `def` (a dataset's definition) to the shared definition of
  //    table `name`, opening it when needed; use count +1.
  virtual void OpenTableDefConnection(std::string_view name, TTableDef& def) = 0;
  // 5.
  virtual void DeleteTableDef(TTableDef& def) = 0;
  // 6.
  virtual void RestructureTableDef(TTableDef& def, const TRestructureChanges& changes) = 0;
  // 7.
  virtual void Open() = 0;
  // 8. Drops every opened definition (writing changed headers).
  virtual void CloseAll() = 0;

  // CloseTableDefConnection(def.TableID) for a definition bound to this
  // manager, then unbinds `def` (its header and store pointers become null).
  void CloseConnection(TTableDef& def);

  // Opened definitions: by name ignoring case, by identifier exactly.
  TTableDef* FindByName(std::string_view name) const;
  TTableDef* FindById(TTableId id) const;
  int OpenedCount() const { return static_cast<int>(FOpened.size()); }

protected:
  TBaseTableDefMgr() = default;
  // Makes the manager-owned shared copy of `source`.
  std::unique_ptr<TTableDef> NewSharedCopy(const TTableDefProperties& source);
  // Points `def` at the shared definition's header and stores.
  void Bind(TTableDef& def, TTableDef& shared);
  static void Unbind(TTableDef& def);
  void Remove(TTableDef* shared);

  std::vector<std::unique_ptr<TTableDef>> FOpened;
};

// Definitions of file tables: the system manager (identifier base 1024,
// directory at 4096, header store with first-free in global-header item 32)
// or the user manager (base 1, directory at 12288, item 28).
class TDiskTableDefMgr : public TBaseTableDefMgr {
public:
  TDiskTableDefMgr() = default;
  ~TDiskTableDefMgr() override;

  // --- configuration (before Open); nothing here is owned ---
  void SetDiskMgr(TDiskMgr* disk) { FDisk = disk; }
  TDiskMgr* DiskMgr() const { return FDisk; }
  void SetHeaderStore(TBaseIOInterface* store) { FHeaderStore = store; }
  // True: system tables (base 1024, directory 4096); false: user tables.
  void SetSystemTables(bool system);
  bool SystemTables() const { return FSystemTables; }
  // For tests and tools: the directory's raw I/O instead of the disk manager's.
  void SetRawIO(TRawBlockIO* io) { FRawIOOverride = io; }

  // Creates and opens the table-header manager over the header store.
  // Without a disk manager or header store raises 0x2180 ("TDiskTableDefMgr.Open").
  void Open() override;
  bool IsOpen() const { return FHeaderMgr != nullptr; }
  TTableHeaderMgr* HeaderMgr() const { return FHeaderMgr.get(); }

  // A definition already bound to a manager raises 0x2181, a name already
  // opened 0x2184 (context "TDiskTableDefMgr.CreateTableDef").
  void CreateTableDef(std::string_view name, TTableDef& def) override;
  // Unknown identifier: 0x2183 ("TDiskTableDefMgr.CloseTableDefConnection").
  void CloseTableDefConnection(TTableId id) override;
  void OpenTableDefConnection(std::string_view name, TTableDef& def) override;
  // Still used by others: 0x2182 ("TDiskTableDefMgr.DeleteTableDef"). Releases
  // every page the table owns, removes it from the directory and clears
  // def.TableID.
  void DeleteTableDef(TTableDef& def) override;
  // An open table raises 0x2181 ("TDiskTableDefMgr.RestructureTableDef").
  void RestructureTableDef(TTableDef& def, const TRestructureChanges& changes) override;
  void CloseAll() override;

private:
  void CheckOpen(const char* context) const;
  // The stores of table `def` (TableDef.InternalOpen): created, configured, opened.
  void OpenStores(TTableDef& shared);
  static void CloseStores(TTableDef& shared);
  std::unique_ptr<TBaseIOInterface> NewIndexStore(const TTableDefProperties& def) const;

  TDiskMgr* FDisk = nullptr;
  TBaseIOInterface* FHeaderStore = nullptr;
  bool FSystemTables = false;
  TRawBlockIO* FRawIOOverride = nullptr;
  std::unique_ptr<TRawBlockIO> FRawIO;
  std::unique_ptr<TTableHeaderMgr> FHeaderMgr;
};

// In-memory tables: defined by CreateTableDef, kept (data included) until
// deleted or CloseAll, whatever their use count.
class TMemoryTableDefMgr : public TBaseTableDefMgr {
public:
  TMemoryTableDefMgr() = default;
  ~TMemoryTableDefMgr() override;

  void Open() override;
  // A name already defined raises 0x2184 ("TMemoryTableDefMgr.CreateTableDef").
  void CreateTableDef(std::string_view name, TTableDef& def) override;
  // Unknown identifier: 0x2183 ("TMemoryTableDefMgr.CloseTableDefConnection").
  void CloseTableDefConnection(TTableId id) override;
  // Fills `def` from the defined table. An undefined name raises 0x2183
  // ("TMemoryTableDefMgr.OpenTableDefConnection", the name).
  void OpenTableDefConnection(std::string_view name, TTableDef& def) override;
  // In use: 0x2182 ("TMemoryTableDefMgr.DeleteTableDef").
  void DeleteTableDef(TTableDef& def) override;
  // Always 0x2A0E ("TMemoryTableDefMgr.RestructureTableDef").
  void RestructureTableDef(TTableDef& def, const TRestructureChanges& changes) override;
  void CloseAll() override;

private:
  TMemoryIOInterface FHeaderStore;
  bool FOpen = false;
  TTableId FNextId = 1;
};

}  // namespace udb
