/*
 * Keeps one shared definition per opened table and lets many dataset definitions borrow its table
 * header and block stores. OpenTableDefConnection finds or creates the shared copy, held in
 * FOpened, opens its stores if needed, copies their pointers with Bind and counts the use;
 * CloseConnection reverses this through CloseTableDefConnection and Unbind. The disk manager finds
 * tables through a table-header directory over a raw block layer and opens disk stores whose
 * transfer flags follow the encryption level. The memory manager builds stores and headers at
 * creation and keeps them until deletion or CloseAll. The disk manager must be opened first, while
 * the memory manager opens itself on creation.
 */
#include "udb/table/udbTableDefMgr.h"

#include <algorithm>

#include "base/StringUtils.h"
#include "udb/index/udbBTree.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbDisk.h"
#include "udb/storage/udbDiskIOInterface.h"

#define UDB_UNIT "udbTableMgrUnit"

namespace udb {

// Every level includes tfCached. Any value other than the two encrypted levels, encNone included,
// gets tfCached alone.
std::uint32_t TableTransferFlags(TEncryptionLevel level) {
  switch (level) {
    case encStrong:
      return tfCached | tfBlowfish;  // 5
    case encWeak:
      return tfCached | tfXor;  // 3
    default:
      return tfCached;  // 1
  }
}

// --- TBaseTableDefMgr ------------------------------------------------------

TBaseTableDefMgr::~TBaseTableDefMgr() = default;

// Gives each index a fresh B-tree root of the default page size at depth 1, then writes the header
// once. Roots are stored by position, so the header must already hold the definition's index
// count.
void TBaseTableDefMgr::InitialiseIndexes(const TTableDefProperties& def, TTableHeader& header,
                                         TBaseIOInterface& indexStore) {
  const int count = static_cast<int>(def.InternalIndexDefs.size());
  UDB_ASSERT(header.IndexCount() == count, "Table header index count differs from definition");
  for (int i = 0; i < count; ++i) {
    header.SetIndexRoot(i, TBTree::CreateRoot(indexStore, DefaultIndexPageSize));
    header.SetIndexDepth(i, 1);
  }
  header.WriteHeader();
}

// Linear scans of the opened shared copies: by name ignoring case here, by exact identifier below.
// The pointers returned stay valid until Remove or CloseAll.
TTableDef* TBaseTableDefMgr::FindByName(std::string_view name) const {
  for (const auto& def : FOpened)
    if (base::SameText(def->TableName, name)) return def.get();
  return nullptr;
}

TTableDef* TBaseTableDefMgr::FindById(TTableId id) const {
  for (const auto& def : FOpened)
    if (def->TableID == id) return def.get();
  return nullptr;
}

void TBaseTableDefMgr::CloseConnection(TTableDef& def) {
  // Only a dataset's definition bound here may be closed; the shared copy itself is rejected.
  UDB_ASSERT(def.FManager == this && !def.FOwnedByManager, "Definition not bound to this manager");
  CloseTableDefConnection(def.TableID);
  Unbind(def);
}

// The copy carries only stored properties; callers attach the header and stores. FOwnedByManager
// makes Clear on it raise.
std::unique_ptr<TTableDef> TBaseTableDefMgr::NewSharedCopy(const TTableDefProperties& source) {
  auto shared = std::make_unique<TTableDef>();
  shared->AssignProperties(source);
  shared->FManager = this;
  shared->FOwnedByManager = true;
  return shared;
}

// Copies pointers, not ownership, so the shared copy's stores and header must outlive every bound
// definition. Properties and the use count are left to the caller.
void TBaseTableDefMgr::Bind(TTableDef& def, TTableDef& shared) {
  def.FTableHeader = shared.FTableHeader;
  def.FIndexStore = shared.FIndexStore;
  def.FBlobStore = shared.FBlobStore;
  def.FRecordStore = shared.FRecordStore;
  def.FStoresOpen = shared.FStoresOpen;
  def.FManager = this;
}

// Clears only what Bind set. Properties and TableID stay, so DeleteTableDef can still find the
// table by identifier.
void TBaseTableDefMgr::Unbind(TTableDef& def) {
  def.FTableHeader = nullptr;
  def.FIndexStore = def.FBlobStore = def.FRecordStore = nullptr;
  def.FStoresOpen = false;
  def.FManager = nullptr;
}

// Erasing destroys the shared copy together with any stores and header it owns. A pointer that is
// not in the list is ignored.
void TBaseTableDefMgr::Remove(TTableDef* shared) {
  auto it = std::find_if(FOpened.begin(), FOpened.end(),
                         [shared](const auto& d) { return d.get() == shared; });
  if (it != FOpened.end()) FOpened.erase(it);
}

// --- TDiskTableDefMgr ------------------------------------------------------

TDiskTableDefMgr::~TDiskTableDefMgr() {
  // CloseAll can raise while closing stores or headers, and the exception must not leave a
  // destructor.
  try {
    CloseAll();
  } catch (...) {
    // Closing in a destructor: the error has been logged by the raise.
  }
}

// Read only by Open, so it takes effect only when set before Open.
void TDiskTableDefMgr::SetSystemTables(bool system) { FSystemTables = system; }

void TDiskTableDefMgr::CheckOpen(const char* context) const {
  // FHeaderMgr is set only at the end of a successful Open, so its presence means the manager is
  // open.
  if (!FHeaderMgr) UdbRaise(UdbErr::NotInitialized, context);
}

void TDiskTableDefMgr::Open() {
  // A raw I/O override lets the manager run without a disk manager; otherwise a disk-backed raw
  // layer is created and owned here.
  if (FHeaderStore == nullptr || (FDisk == nullptr && FRawIOOverride == nullptr))
    UdbRaise(UdbErr::NotInitialized, "TDiskTableDefMgr.Open");
  TRawBlockIO* raw = FRawIOOverride;
  if (raw == nullptr) {
    FRawIO = std::make_unique<TDiskRawBlockIO>(*FDisk);
    raw = FRawIO.get();
  }
  auto headers = std::make_unique<TTableHeaderMgr>();
  headers->SetRawIO(raw);
  headers->SetDirectoryAddress(FSystemTables ? TTableHeaderMgr::SystemDirectoryAddress
                                             : TTableHeaderMgr::UserDirectoryAddress);
  headers->SetIdentifierBase(FSystemTables ? TTableHeaderMgr::SystemIdentifierBase
                                           : TTableHeaderMgr::UserIdentifierBase);
  headers->Open(FHeaderStore);
  // Moved in only after headers->Open succeeds, so a failed Open leaves the manager unopened and
  // CheckOpen keeps raising.
  FHeaderMgr = std::move(headers);
}

std::unique_ptr<TBaseIOInterface> TDiskTableDefMgr::NewIndexStore(
    const TTableDefProperties& def) const {
  auto store = std::make_unique<TDiskIOInterface>();
  store->SetDiskMgr(FDisk);
  // The block size follows the first index's page size. A definition without indexes falls back to
  // the default.
  store->SetBlockSize(def.InternalIndexDefs.empty()
                          ? DefaultIndexPageSize
                          : static_cast<std::uint32_t>(def.InternalIndexDefs[0].IndexPageSize));
  // Only the low 16 bits of TableID are kept: 1024 stays 1024, while 65537 would become 1.
  store->SetOwnerTable(static_cast<std::uint16_t>(def.TableID));
  store->SetUsage(puIndex);
  store->SetGlobalHeaderItem(ghIndexFirstFree);
  store->SetTransferFlags(TableTransferFlags(def.EncryptionLevel));
  return store;
}

void TDiskTableDefMgr::OpenStores(TTableDef& shared) {
  TTableHeader* header = shared.FTableHeader;
  if (header == nullptr) UdbRaise(UdbErr::NotInitialized, "TableDef.InternalOpen", shared.TableName);
  // A definition with no computed layout has RecordSize 0, which would become the record store's
  // block size.
  if (shared.RecordSize == 0) shared.ComputeLayout();
  const std::uint32_t flags = TableTransferFlags(shared.EncryptionLevel);
  const auto owner = static_cast<std::uint16_t>(shared.TableID);

  std::unique_ptr<TBaseIOInterface> index = NewIndexStore(shared);

  auto blob = std::make_unique<TDiskIOInterface>();
  blob->SetDiskMgr(FDisk);
  blob->SetBlockSize(static_cast<std::uint32_t>(shared.DefaultBlobSize));
  blob->SetOwnerTable(owner);
  blob->SetUsage(puBlob);
  // The free-list heads come from the stored table header, so the stores resume the free lists
  // recorded there.
  blob->SetFirstFree(static_cast<TUdbAddress>(header->GetItemDWord(TTableHeader::hiBlobFirstFree)));
  blob->SetTransferFlags(flags);

  auto record = std::make_unique<TDiskIOInterface>();
  record->SetDiskMgr(FDisk);
  record->SetBlockSize(static_cast<std::uint32_t>(shared.RecordSize));
  record->SetOwnerTable(owner);
  record->SetUsage(puRecord);
  record->SetFirstFree(
      static_cast<TUdbAddress>(header->GetItemDWord(TTableHeader::hiRecordFirstFree)));
  record->SetTransferFlags(flags);

  // The stores are opened before ownership moves into `shared`. If an Open raises, the locals are
  // destroyed and `shared` is left as it was for the caller's cleanup.
  index->Open();
  record->Open();
  // The blob store is created and kept even when UsesBlobs is false, but it is opened only when
  // UsesBlobs is true.
  if (shared.UsesBlobs) blob->Open();

  shared.FOwnedIndexStore = std::move(index);
  shared.FOwnedBlobStore = std::move(blob);
  shared.FOwnedRecordStore = std::move(record);
  shared.FIndexStore = shared.FOwnedIndexStore.get();
  shared.FBlobStore = shared.FOwnedBlobStore.get();
  shared.FRecordStore = shared.FOwnedRecordStore.get();
  shared.FStoresOpen = true;
}

void TDiskTableDefMgr::CloseStores(TTableDef& shared) {
  // Closes whichever stores exist, so it also serves after a partial OpenStores.
  for (auto* store : {&shared.FOwnedIndexStore, &shared.FOwnedBlobStore, &shared.FOwnedRecordStore})
    if (*store) (*store)->Close();
  shared.FOwnedIndexStore.reset();
  shared.FOwnedBlobStore.reset();
  shared.FOwnedRecordStore.reset();
  shared.FIndexStore = shared.FBlobStore = shared.FRecordStore = nullptr;
  shared.FStoresOpen = false;
}

void TDiskTableDefMgr::CreateTableDef(std::string_view name, TTableDef& def) {
  CheckOpen("TDiskTableDefMgr.CreateTableDef");
  if (def.Manager() != nullptr) UdbRaise(UdbErr::InvalidOperation, "TDiskTableDefMgr.CreateTableDef");
  if (FindByName(name) != nullptr) UdbRaise(UdbErr::ObjectExists, "TDiskTableDefMgr.CreateTableDef", name);
  TTableHeader::HeaderSizeFor(static_cast<int>(def.InternalIndexDefs.size()));

  const TTableId id = FHeaderMgr->AddTable(static_cast<int>(def.InternalIndexDefs.size()));
  // Work is done on a copy, so `def` is untouched until every step has succeeded.
  TTableDefProperties created = def;
  created.TableID = id;
  created.OwnerFlag = static_cast<std::uint32_t>(id) * 16u;
  try {
    // The inner handler closes the header before the outer one deletes the table, so the table is
    // never deleted while its header is open.
    TTableHeader* header = FHeaderMgr->OpenTable(id);
    try {
      std::unique_ptr<TBaseIOInterface> index = NewIndexStore(created);
      index->Open();
      InitialiseIndexes(created, *header, *index);
      index->Close();
    } catch (...) {
      FHeaderMgr->CloseTable(header);
      throw;
    }
    FHeaderMgr->CloseTable(header);
  } catch (...) {
    // Leave no half-made table behind.
    try {
      // Errors during cleanup are swallowed so that the original exception is the one rethrown.
      if (FDisk) FDisk->ReleaseOwnerPages(id, puIndex, true);
      FHeaderMgr->DeleteTable(id);
    } catch (...) {
    }
    throw;
  }
  // Only the identifier and owner flag flow back. No shared copy is made, so the table is not yet
  // open.
  def.TableID = created.TableID;
  def.OwnerFlag = created.OwnerFlag;
  if (def.TableName.empty()) def.TableName = std::string(name);
}

void TDiskTableDefMgr::OpenTableDefConnection(std::string_view name, TTableDef& def) {
  CheckOpen("TDiskTableDefMgr.OpenTableDefConnection");
  // Example: two datasets open table T. The first finds nothing, opens the header and adds a
  // shared copy with use count 1; the second finds that copy, binds to it and raises the count to
  // 2.
  TTableDef* shared = FindByName(name);
  bool added = false;
  if (shared == nullptr) {
    // Without a shared copy, the identifier in `def` is the only way to reach the header, so 0
    // means the table cannot be found.
    if (def.TableID == 0) UdbRaise(UdbErr::ObjectNotFound, "TDiskTableDefMgr.OpenTableDefConnection", name);
    TTableHeader* header = FHeaderMgr->OpenTable(def.TableID);
    std::unique_ptr<TTableDef> copy = NewSharedCopy(def);
    // The requested name replaces the TableName `def` carried, so later FindByName calls match the
    // name used here.
    copy->TableName = std::string(name);
    copy->FTableHeader = header;
    shared = copy.get();
    FOpened.push_back(std::move(copy));
    added = true;
  }
  if (!shared->FStoresOpen) {
    try {
      OpenStores(*shared);
    } catch (...) {
      CloseStores(*shared);
      // Only a copy created in this call is undone; an existing copy stays for its other users.
      if (added) {
        FHeaderMgr->CloseTable(shared->FTableHeader);
        Remove(shared);
      }
      throw;
    }
  }
  Bind(def, *shared);
  // Counted after Bind, so a failure above never records a use.
  ++shared->FUseCount;
}

void TDiskTableDefMgr::CloseTableDefConnection(TTableId id) {
  TTableDef* shared = FindById(id);
  if (shared == nullptr) UdbRaise(UdbErr::ObjectNotFound, "TDiskTableDefMgr.CloseTableDefConnection");
  // While other users remain, the stores and header stay open. At zero, the stores close and the
  // copy is removed before its header is closed.
  if (--shared->FUseCount > 0) return;
  CloseStores(*shared);
  TTableHeader* header = shared->FTableHeader;
  shared->FTableHeader = nullptr;
  Remove(shared);
  if (header) FHeaderMgr->CloseTable(header);
}

void TDiskTableDefMgr::DeleteTableDef(TTableDef& def) {
  CheckOpen("TDiskTableDefMgr.DeleteTableDef");
  const TTableId id = def.TableID;
  if (TTableDef* shared = FindById(id)) {
    // A definition bound here holds one of the uses itself, so that use is not counted. Example:
    // with use count 1 and `def` bound here, no other user is left and deletion proceeds; with use
    // count 2 it raises.
    const bool boundHere = def.FManager == this && !def.FOwnedByManager;
    if (shared->FUseCount - (boundHere ? 1 : 0) > 0)
      UdbRaise(UdbErr::ObjectInUse, "TDiskTableDefMgr.DeleteTableDef", def.TableName);
    if (boundHere)
      CloseConnection(def);
    else
      CloseTableDefConnection(id);
  }
  FHeaderMgr->DeleteTable(id);
  // The table's pages would otherwise stay owned by an identifier that the
  // next new table may receive.
  if (FDisk) FDisk->ReleaseOwnerPages(id, puIndex, true);
  // Zeroed so the old identifier cannot reach a table that later receives it.
  def.TableID = 0;
  def.OwnerFlag = 0;
}

void TDiskTableDefMgr::RestructureTableDef(TTableDef& def, const TRestructureChanges& changes) {
  CheckOpen("TDiskTableDefMgr.RestructureTableDef");
  // The header and index roots are rewritten, so the table must have no open shared copy.
  if (FindById(def.TableID) != nullptr) UdbRaise(UdbErr::InvalidOperation, "TDiskTableDefMgr.RestructureTableDef");
  const int newCount = static_cast<int>(def.InternalIndexDefs.size());
  const int newSize = TTableHeader::HeaderSizeFor(newCount);

  TTableHeader* header = FHeaderMgr->OpenTable(def.TableID);
  try {
    const int oldCount = header->IndexCount();
    header->Resize(newSize, true);
    // The new count is stored before InitialiseIndexes, whose assertion compares it with the
    // definition.
    header->SetIndexCount(newCount);
    // A keep flag leaves the stored counters as they are; otherwise the values in `changes`
    // overwrite them.
    if (!changes.KeepAutoIncCounter)
      header->SetItemDWord(TTableHeader::hiLastAutoInc, changes.AutoIncCounter);
    if (!changes.KeepSpareCounters) {
      header->SetItemDWord(TTableHeader::hiSpare1, changes.Spare1);
      header->SetItemDWord(TTableHeader::hiSpare2, changes.Spare2);
    }
    // A change in the index count forces a rebuild, since the old roots are stored per position.
    // The index store is emptied before the new roots are made.
    if (changes.RebuildIndexes || oldCount != newCount) {
      std::unique_ptr<TBaseIOInterface> index = NewIndexStore(def);
      index->Open();
      index->Empty(false);
      InitialiseIndexes(def, *header, *index);  // writes the header
      index->Close();
    } else {
      // Without a rebuild the header is written here, because InitialiseIndexes would otherwise
      // have written it.
      header->WriteHeader();
    }
  } catch (...) {
    FHeaderMgr->CloseTable(header);
    throw;
  }
  FHeaderMgr->CloseTable(header);
}

void TDiskTableDefMgr::CloseAll() {
  for (auto& shared : FOpened) {
    CloseStores(*shared);
    // The header pointers are only dropped here; the header manager's CloseAll closes the headers
    // afterwards.
    shared->FTableHeader = nullptr;
  }
  FOpened.clear();
  if (FHeaderMgr) FHeaderMgr->CloseAll();
}

// --- TMemoryTableDefMgr ----------------------------------------------------

TMemoryTableDefMgr::~TMemoryTableDefMgr() = default;

void TMemoryTableDefMgr::Open() {
  // Returns at once after the first call, since CreateTableDef calls it every time.
  if (FOpen) return;
  // A single header store with owner 0 holds the headers of all memory tables.
  FHeaderStore.SetBlockSize(TTableHeader::DefaultSize);
  FHeaderStore.SetOwnerTable(0);
  FHeaderStore.SetUsage(puTableHeader);
  FHeaderStore.Open();
  FOpen = true;
}

void TMemoryTableDefMgr::CreateTableDef(std::string_view name, TTableDef& def) {
  Open();
  if (def.Manager() != nullptr) UdbRaise(UdbErr::InvalidOperation, "TMemoryTableDefMgr.CreateTableDef");
  if (FindByName(name) != nullptr) UdbRaise(UdbErr::ObjectExists, "TMemoryTableDefMgr.CreateTableDef", name);
  const int indexCount = static_cast<int>(def.InternalIndexDefs.size());
  const int headerSize = TTableHeader::HeaderSizeFor(indexCount);

  std::unique_ptr<TTableDef> shared = NewSharedCopy(def);
  shared->TableName = std::string(name);
  // FNextId advances only after creation succeeds, so a failed creation uses up no identifier.
  shared->TableID = FNextId;
  shared->OwnerFlag = static_cast<std::uint32_t>(FNextId) * 16u;
  shared->Memory = true;
  if (shared->RecordSize == 0) shared->ComputeLayout();
  const auto owner = static_cast<std::uint16_t>(shared->TableID);

  auto makeStore = [owner](std::uint32_t blockSize, TPageUsage usage) {
    auto store = std::make_unique<TMemoryIOInterface>();
    store->SetBlockSize(blockSize);
    store->SetOwnerTable(owner);
    store->SetUsage(usage);
    store->Open();
    return store;
  };
  shared->FOwnedIndexStore = makeStore(DefaultIndexPageSize, puIndex);
  shared->FOwnedBlobStore =
      makeStore(static_cast<std::uint32_t>(shared->DefaultBlobSize), puBlob);
  shared->FOwnedRecordStore =
      makeStore(static_cast<std::uint32_t>(shared->RecordSize), puRecord);
  shared->FIndexStore = shared->FOwnedIndexStore.get();
  shared->FBlobStore = shared->FOwnedBlobStore.get();
  shared->FRecordStore = shared->FOwnedRecordStore.get();

  std::vector<std::uint8_t> zero(static_cast<std::size_t>(headerSize), 0);
  TUdbAddress address =
      FHeaderStore.AllocateNewAddress(static_cast<std::uint32_t>(headerSize), zero.data());
  auto header = std::make_unique<TTableHeader>(&FHeaderStore, address, headerSize);
  header->SetItemDWord(TTableHeader::hiTableID, static_cast<std::uint32_t>(shared->TableID));
  header->SetItemDWord(TTableHeader::hiHeaderSize, static_cast<std::uint32_t>(headerSize));
  header->SetIndexCount(indexCount);
  try {
    // On failure only the header block is released. The stores owned by the local `shared` are
    // destroyed when the exception leaves this scope.
    InitialiseIndexes(*shared, *header, *shared->FIndexStore);
  } catch (...) {
    FHeaderStore.ReleaseBlock(address, static_cast<std::uint32_t>(headerSize));
    throw;
  }
  shared->FOwnedTableHeader = std::move(header);
  shared->FTableHeader = shared->FOwnedTableHeader.get();
  shared->FStoresOpen = true;

  ++FNextId;
  // Unlike the disk manager, the table is already open here, with use count 0.
  def.TableID = shared->TableID;
  def.OwnerFlag = shared->OwnerFlag;
  def.RecordSize = shared->RecordSize;
  if (def.TableName.empty()) def.TableName = std::string(name);
  FOpened.push_back(std::move(shared));
}

void TMemoryTableDefMgr::OpenTableDefConnection(std::string_view name, TTableDef& def) {
  TTableDef* shared = FindByName(name);
  if (shared == nullptr) UdbRaise(UdbErr::ObjectNotFound, "TMemoryTableDefMgr.OpenTableDefConnection", name);
  // Memory tables have no catalogue, so the dataset's definition takes its properties from the
  // shared copy.
  def.AssignProperties(*shared);
  Bind(def, *shared);
  ++shared->FUseCount;
}

void TMemoryTableDefMgr::CloseTableDefConnection(TTableId id) {
  TTableDef* shared = FindById(id);
  if (shared == nullptr) UdbRaise(UdbErr::ObjectNotFound, "TMemoryTableDefMgr.CloseTableDefConnection");
  // The count stops at 0 and the copy stays, since a memory table lasts until it is deleted or
  // CloseAll runs.
  if (shared->FUseCount > 0) --shared->FUseCount;
}

void TMemoryTableDefMgr::DeleteTableDef(TTableDef& def) {
  TTableDef* shared = FindById(def.TableID);
  if (shared == nullptr) shared = FindByName(def.TableName);
  if (shared == nullptr) UdbRaise(UdbErr::ObjectNotFound, "TMemoryTableDefMgr.DeleteTableDef", def.TableName);
  const bool boundHere = def.FManager == this && !def.FOwnedByManager;
  if (shared->FUseCount - (boundHere ? 1 : 0) > 0)
    UdbRaise(UdbErr::ObjectInUse, "TMemoryTableDefMgr.DeleteTableDef", def.TableName);
  if (boundHere) Unbind(def);
  if (shared->FTableHeader) FHeaderStore.ReleaseBlock(shared->FTableHeader->Address(), 0);
  // Removing the shared copy destroys its stores and header, and with them the table's data.
  Remove(shared);
  def.TableID = 0;
  def.OwnerFlag = 0;
}

void TMemoryTableDefMgr::RestructureTableDef(TTableDef&, const TRestructureChanges&) {
  UdbRaise(UdbErr::NotForThisTableType, "TMemoryTableDefMgr.RestructureTableDef");
}

void TMemoryTableDefMgr::CloseAll() {
  // Destroying the shared copies frees all their stores and headers, after which the header store
  // itself is emptied.
  FOpened.clear();
  FHeaderStore.Empty(true);
}

}  // namespace udb
