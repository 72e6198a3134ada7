/*
 * Manages an open database file: its lock hooks, the global header, the map of page owners, block
 * reads and writes, and page allocation. TGlobalHdr holds the header in memory; LockHeader reads
 * it from disk at the outermost lock, and UnlockHeader writes it back if dirty. TMapPageMgr walks
 * a chain of map pages, each with one 16-bit owner entry per file page and a free list threaded
 * through the free entries; the header keeps the chain head, count and a hint to a map page with
 * free room. Allocation, release and ownership checks all take the header lock, consult or change
 * the map, and keep the page cache and the FKnownOwners memory in step.
 */
#include "udb/storage/udbDisk.h"
#include "udb/lock/udbLockHooksImpl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbIOInterface.h"
#include "udb/common/udbEndian.h"

#define UDB_UNIT "udbDisk"

namespace udb {

namespace {
// Pages CheckOwnedBlock remembers at most (one entry per page).
constexpr std::size_t kMaxKnownOwners = 65536;
}  // namespace

// ---------------------------------------------------------------------------
// TGlobalHdr

void TGlobalHdr::Initialize(std::uint32_t size) {
  // Size 0 is refused. Both flags are cleared, so a fresh buffer is neither written back nor
  // treated as read under a lock.
  if (size == 0) UdbRaise(UdbErr::InternalError, "TGlobalHdr.Initialize", "Unable to initialize header - size not set");
  FBuffer.assign(size, 0);
  FDirty = false;
  FReadUnderLock = false;
}

// With a 256-byte header, offset 252 is the last one accepted (252 + 4 = 256), and 253 is refused.
void TGlobalHdr::CheckOffset(int offset, const char* context) const {
  // Offset 0 is never an item; an item must lie wholly inside the header.
  if (offset < 1 || static_cast<std::size_t>(offset) + 4 > FBuffer.size())
    UdbRaise(UdbErr::InternalError, context, "DB Header. Item offset is out of range");
}

// Items are 32-bit little-endian values at any in-range byte offset; alignment is not required.
std::uint32_t TGlobalHdr::GetItem(int offset) const {
  CheckOffset(offset, "TGlobalHdr.GlobalInterfaceGetHdrItem");
  return GetLE32(FBuffer.data() + offset);
}

void TGlobalHdr::SetItem(int offset, std::uint32_t value) {
  CheckOffset(offset, "TGlobalHdr.GlobalInterfaceSetHdrItem");
  // Writing an unchanged value leaves the header clean, so UnlockHeader and Close skip rewriting
  // it.
  if (GetLE32(FBuffer.data() + offset) == value) return;
  PutLE32(FBuffer.data() + offset, value);
  FDirty = true;
}

// ---------------------------------------------------------------------------
// TMapPageMgr

TMapPageMgr::TMapPageMgr(TUdbFile& file, TGlobalHdr& header) : FFile(file), FHeader(header) {}

// The entry is read little-endian at EntryOffset(index); this does not depend on any member state,
// so it is called through the class name.
std::uint16_t TMapPageMgr::Entry(const std::uint8_t* page, int index) {
  return GetLE16(page + EntryOffset(index));
}

void TMapPageMgr::SetEntry(std::uint8_t* page, int index, std::uint16_t value) {
  PutLE16(page + EntryOffset(index), value);
}

// The address must be positive, page-aligned, past the fixed area, and have its whole page inside
// the file. While pages are held (under a header lock), a page already read or written at that
// address comes from FHeld instead of disk.
void TMapPageMgr::ReadMapPage(TUdbAddress address, int expectedSeq, std::uint8_t* page) {
  const std::uint32_t ps = PageSize();
  if (address <= 0 || address % static_cast<TUdbAddress>(ps) != 0 ||
      address < static_cast<TUdbAddress>(UdbFixedAreaPages * ps) ||
      !FFile.Reaches(static_cast<std::int64_t>(address) + ps))
    UdbRaiseFmt(UdbErr::InternalError, "TMapPageMgr.ReadMapPage", "Map Page address invalid (%d)", address);
  const auto held = FHold ? FHeld.find(address) : FHeld.end();
  if (held != FHeld.end()) {
    std::memcpy(page, held->second.data(), ps);
  } else {
    FFile.InternalRead(address, ps, page);
    // Remembered so that later reads under the same header lock reuse this copy.
    if (FHold) FHeld[address].assign(page, page + ps);
  }
  std::uint32_t seq = GetLE32(page + SeqOffset);
  std::uint32_t count = FHeader.GetItem(ghMapPageCount);
  // An expectedSeq below 0 skips the exact match, but the sequence must still be below the map
  // page count.
  if ((expectedSeq >= 0 && seq != static_cast<std::uint32_t>(expectedSeq)) || seq >= count)
    UdbRaiseFmt(UdbErr::InternalError, "TMapPageMgr.ReadMapPage",
                "Map Page sequence invalid (%u at address %d, expected %d of %u)", seq, address,
                expectedSeq, count);
}

// Any cached copy of the page is dropped first. If the write fails, the held copy is erased,
// because the disk content is then unknown; on success it is replaced by the new bytes.
void TMapPageMgr::WriteMapPage(TUdbAddress address, const std::uint8_t* page) {
  FFile.Cache().DropPage(address);
  try {
    FFile.InternalWrite(address, PageSize(), page);
  } catch (...) {
    FHeld.erase(address);
    throw;
  }
  if (FHold) FHeld[address].assign(page, page + PageSize());
}

// FChain[i] is the address of map page i, grown as links are read. For example, with three known
// addresses and k = 5, the loop reads pages 2, 3 and 4 and appends their next links, giving
// FChain[5]. The chain is restarted whenever the header's first map page differs from the front.
TUdbAddress TMapPageMgr::SearchMapsForMapPage(int k) {
  std::uint32_t count = FHeader.GetItem(ghMapPageCount);
  if (k < 0 || static_cast<std::uint32_t>(k) >= count)
    UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForMapPage", "Map Page pageno invalid");
  TUdbAddress address = static_cast<TUdbAddress>(FHeader.GetItem(ghFirstMapPage));
  // The chain only grows (map pages are never released or moved): the
  // addresses walked once are known from then on, and the walk goes on from
  // the last one known.
  if (FChain.empty() || FChain.front() != address) FChain.assign(1, address);
  FWork.resize(PageSize());
  for (int i = static_cast<int>(FChain.size()) - 1; i < k; ++i) {
    if (FChain[static_cast<std::size_t>(i)] == 0)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForMapPage", "Map Page address invalid");
    ReadMapPage(FChain[static_cast<std::size_t>(i)], i, FWork.data());
    FChain.push_back(static_cast<TUdbAddress>(GetLE32(FWork.data() + NextOffset)));
  }
  // A zero link means the chain ends before page k. The chain is cleared so the next call walks it
  // again from the header.
  address = FChain[static_cast<std::size_t>(k)];
  if (address == 0) {
    FChain.clear();
    UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForMapPage", "Map Page address invalid");
  }
  return address;
}

// Walks the free list from FreeHeadOffset and returns the entry index where a run of count free
// entries with consecutive offsets starts, or -1. For example, with free offsets E, E+2, E+6, E+8
// (E being EntriesOffset) and count 2, the run E, E+2 completes and index 0 is returned. Runs
// never cross map pages, so a count above EntriesPerMap can never be met.
int TMapPageMgr::FindEmptyPagesInMap(const std::uint8_t* page, int count, std::uint32_t pageSize) {
  if (count <= 0 || count > EntriesPerMap) return -1;
  int offset = GetLE16(page + FreeHeadOffset);
  int previous = 0;
  int runStart = 0;
  int runLength = 0;
  while (offset != 0) {
    // Offsets name entries (even, past the page header), ascend strictly, and
    // name entries marked free; anything else is a damaged list.
    if (offset < 8 || offset >= static_cast<int>(pageSize) || offset < EntriesOffset ||
        (offset - EntriesOffset) % 2 != 0 || offset + 2 > static_cast<int>(pageSize) ||
        offset <= previous || !IsFreeEntry(GetLE16(page + offset)))
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.FindEmptyPagesInMap", "Empty segment found is invalid");
    // Consecutive entries are two bytes apart; any gap starts a new run at this offset.
    if (runLength > 0 && offset == previous + 2) {
      ++runLength;
    } else {
      runStart = offset;
      runLength = 1;
    }
    // For example, a run starting at EntriesOffset + 6 gives index 3.
    if (runLength == count) return (runStart - EntriesOffset) / 2;
    previous = offset;
    offset = NextFreeOffset(GetLE16(page + offset));
  }
  return -1;
}

// Returns the file address of the first page of a free run, or 0 when no map page has one;
// AllocatePages then appends instead. The hint page is tried first, then every map page in chain
// order.
TUdbAddress TMapPageMgr::SearchMapsForEmptyPages(int count) {
  const std::uint32_t ps = PageSize();
  FWork.resize(ps);
  auto pageAddress = [&](int seq, int index) -> TUdbAddress {
    // The page number is seq * EntriesPerMap + index. For example, seq 1 and index 3 give page
    // EntriesPerMap + 3, multiplied by the page size to get the address.
    std::int64_t a = (static_cast<std::int64_t>(seq) * EntriesPerMap + index) * ps;
    if (a >= TUdbFile::MaxFileSize)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForEmptyPages", "Illegal map page address");
    return static_cast<TUdbAddress>(a);
  };
  TUdbAddress hint = static_cast<TUdbAddress>(FHeader.GetItem(ghFreeMapHint));
  // Every change of the map keeps the hint on a map page with a free entry
  // whenever one has any (MarkPart, ReleaseOwnerEntries): without a hint
  // there is nothing to find, and a file of many map pages is not read
  // through for each page appended.
  if (hint == 0) return 0;
  {
    // The hint's sequence is not known in advance, so -1 is passed and the sequence is taken from
    // the page itself.
    ReadMapPage(hint, -1, FWork.data());
    int index = FindEmptyPagesInMap(FWork.data(), count, ps);
    if (index >= 0) return pageAddress(static_cast<int>(GetLE32(FWork.data() + SeqOffset)), index);
  }
  std::uint32_t mapCount = FHeader.GetItem(ghMapPageCount);
  TUdbAddress address = static_cast<TUdbAddress>(FHeader.GetItem(ghFirstMapPage));
  for (std::uint32_t tried = 0; tried < mapCount; ++tried) {
    if (address == 0)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForEmptyPages", "Illegal map page address");
    ReadMapPage(address, static_cast<int>(tried), FWork.data());
    int index = FindEmptyPagesInMap(FWork.data(), count, ps);
    if (index >= 0) return pageAddress(static_cast<int>(tried), index);
    address = static_cast<TUdbAddress>(GetLE32(FWork.data() + NextOffset));
  }
  return 0;
}

// Returns the first map page in chain order that has any free entry, or 0; this is what the
// free-map hint is reset to.
TUdbAddress TMapPageMgr::SearchMapsForFirstEmptyMapPage() {
  FWork.resize(PageSize());
  std::uint32_t mapCount = FHeader.GetItem(ghMapPageCount);
  TUdbAddress address = static_cast<TUdbAddress>(FHeader.GetItem(ghFirstMapPage));
  for (std::uint32_t i = 0; i < mapCount; ++i) {
    if (address == 0)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForFirstEmptyMapPage", "Illegal map page address");
    ReadMapPage(address, static_cast<int>(i), FWork.data());
    if (HasFreeEntry(FWork.data())) return address;
    address = static_cast<TUdbAddress>(GetLE32(FWork.data() + NextOffset));
  }
  return 0;
}

// Rewrites the list in ascending entry order. The head holds the first free entry's offset. Each
// free entry holds FreeBit plus the next free offset, and the last holds FreeBit alone. With no
// free entry, the head is 0.
void TMapPageMgr::RebuildFreeList(std::uint8_t* page) {
  int link = FreeHeadOffset;  // where the next free entry's offset goes
  for (int i = 0; i < EntriesPerMap; ++i) {
    const int offset = EntryOffset(i);
    if (!IsFreeEntry(Entry(page, i))) continue;
    if (link == FreeHeadOffset)
      PutLE16(page + link, static_cast<std::uint16_t>(offset));
    else
      PutLE16(page + link, static_cast<std::uint16_t>(FreeBit | offset));
    link = offset;
  }
  if (link == FreeHeadOffset)
    PutLE16(page + FreeHeadOffset, 0);
  else
    PutLE16(page + link, FreeBit);
}

// Splits the run at map page boundaries. For example, starting at page EntriesPerMap - 2 with
// count 5, the first part is seq 0, index EntriesPerMap - 2, 2 entries; the second is seq 1, index
// 0, 3 entries.
void TMapPageMgr::SetMapEntryFlags(std::uint16_t ownerCode, TUdbAddress first, int count,
                                   bool free) {
  const std::uint32_t ps = PageSize();
  UDB_ASSERT(first >= 0 && first % static_cast<TUdbAddress>(ps) == 0 && count >= 0,
             "Map entry address not page aligned");
  std::int64_t pageNo = first / static_cast<TUdbAddress>(ps);
  while (count > 0) {
    int seq = static_cast<int>(pageNo / EntriesPerMap);
    int index = static_cast<int>(pageNo % EntriesPerMap);
    int n = std::min(count, EntriesPerMap - index);
    MarkPart(ownerCode, seq, index, n, free);
    pageNo += n;
    count -= n;
  }
}

// d is the map page sequence. Owning may name the page just past the chain (d equal to the count),
// which then gets chained. Freeing must name an existing map page.
void TMapPageMgr::MarkPart(std::uint16_t ownerCode, int d, int firstIndex, int count, bool free) {
  const std::uint32_t ps = PageSize();
  int e = static_cast<int>(FHeader.GetItem(ghMapPageCount));
  if ((!free && d > e) || (free && d >= e))
    UdbRaise(UdbErr::InternalError, "TMapPageMgr.SetMapEntryFlags", "Error in setting map flags - mapping corrupted");

  std::vector<std::uint8_t> page(ps, 0);
  TUdbAddress mapAddress;
  TUdbAddress newMapPage = 0;
  // The new map page is zero apart from its sequence. It becomes the first map page or is linked
  // from page e - 1, and the count is raised only after that link is written.
  if (d == e) {
    // The run lies just past the last map page's range: chain a new map page.
    PutLE32(page.data() + SeqOffset, static_cast<std::uint32_t>(e));
    newMapPage = FFile.SeekAndAppend(page.data(), ps);
    if (e == 0) {
      FHeader.SetItem(ghFirstMapPage, static_cast<std::uint32_t>(newMapPage));
    } else {
      TUdbAddress previous = SearchMapsForMapPage(e - 1);
      std::vector<std::uint8_t> prev(ps);
      ReadMapPage(previous, e - 1, prev.data());
      PutLE32(prev.data() + NextOffset, static_cast<std::uint32_t>(newMapPage));
      WriteMapPage(previous, prev.data());
    }
    FHeader.SetItem(ghMapPageCount, static_cast<std::uint32_t>(e + 1));
    mapAddress = newMapPage;
  } else {
    mapAddress = SearchMapsForMapPage(d);
    ReadMapPage(mapAddress, d, page.data());
  }

  // Owning takes the run out of the free list, freeing adds it; either way the
  // list is then rebuilt in ascending order from the entries' free bits.
  for (int i = firstIndex; i < firstIndex + count; ++i)
    SetEntry(page.data(), i, free ? FreeBit : ownerCode);
  RebuildFreeList(page.data());
  WriteMapPage(mapAddress, page.data());

  // The hint is kept on a map page with a free entry whenever one exists.
  if (!HasFreeEntry(page.data())) {
    // Without a hint before, no map page had a free entry, and owning
    // entries made none: the chain need not be searched for one.
    if (free || FHeader.GetItem(ghFreeMapHint) != 0)
      FHeader.SetItem(ghFreeMapHint, static_cast<std::uint32_t>(SearchMapsForFirstEmptyMapPage()));
  } else if (FHeader.GetItem(ghFreeMapHint) == 0) {
    FHeader.SetItem(ghFreeMapHint, static_cast<std::uint32_t>(mapAddress));
  }

  // The new map page's own entry is marked with MapPageOwnerCode. This runs after the count and
  // chain include it, so the recursive call can look it up.
  if (newMapPage != 0) SetMapEntryFlags(MapPageOwnerCode, newMapPage, 1, false);
}

// Frees every entry owned with exactly this table and usage, or with allUsages any usage of the
// table. It returns the freed page addresses so the caller can zero them. Only changed map pages
// are rewritten, and the hint is then recomputed from the whole chain.
std::vector<TUdbAddress> TMapPageMgr::ReleaseOwnerEntries(TTableId table, TPageUsage usage,
                                                          bool allUsages) {
  const std::uint32_t ps = PageSize();
  const std::uint16_t code = UdbOwnerCode(table, usage);
  std::vector<TUdbAddress> freed;
  std::vector<std::uint8_t> page(ps);
  std::uint32_t mapCount = FHeader.GetItem(ghMapPageCount);
  TUdbAddress address = static_cast<TUdbAddress>(FHeader.GetItem(ghFirstMapPage));
  for (std::uint32_t k = 0; k < mapCount; ++k) {
    if (address == 0)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.ReleaseOwnerPages", "Illegal map page address");
    ReadMapPage(address, static_cast<int>(k), page.data());
    bool changed = false;
    for (int i = 0; i < EntriesPerMap; ++i) {
      std::uint16_t v = Entry(page.data(), i);
      if (v == 0 || IsFreeEntry(v)) continue;
      std::int64_t pageNo = static_cast<std::int64_t>(k) * EntriesPerMap + i;
      // The fixed area and the map pages themselves are never released.
      if (pageNo < UdbFixedAreaPages || v == MapPageOwnerCode) continue;
      bool match = allUsages ? EntryTable(v) == table : v == code;
      if (!match) continue;
      SetEntry(page.data(), i, FreeBit);
      freed.push_back(static_cast<TUdbAddress>(pageNo * ps));
      changed = true;
    }
    // The next link is taken before the page is rewritten; rebuilding the free list does not touch
    // it.
    TUdbAddress next = static_cast<TUdbAddress>(GetLE32(page.data() + NextOffset));
    if (changed) {
      RebuildFreeList(page.data());
      WriteMapPage(address, page.data());
    }
    address = next;
  }
  FHeader.SetItem(ghFreeMapHint, static_cast<std::uint32_t>(SearchMapsForFirstEmptyMapPage()));
  return freed;
}

// ---------------------------------------------------------------------------
// TDiskMgr

TDiskMgr::TDiskMgr(TUdbLockHooks* hooks) : FMap(FFile, FHeader), FExternalHooks(hooks) {}

// Close runs first because it may still write the header; then the master key's bytes are wiped.
TDiskMgr::~TDiskMgr() {
  Close();
  UdbWipe(FMasterKey);
}

// While open, the hooks chosen by Open are used. When closed, the external hooks are used, or else
// the shared no-lock instance.
TUdbLockHooks& TDiskMgr::LockHooks() {
  if (FActiveHooks != nullptr) return *FActiveHooks;
  if (FExternalHooks != nullptr) return *FExternalHooks;
  return TUdbNoLockHooks::Instance();
}

// The key is handed to the file only in Open, so changing it on an open file is refused. The old
// key is wiped before it is replaced.
void TDiskMgr::SetMasterKey(std::string key) {
  if (IsOpen()) UdbRaise(UdbErr::InternalError, "TUdbFile.SetBlowKeyBuf", "Cannot set Crypt key on an opened file");
  UdbWipe(FMasterKey);
  FMasterKey = std::move(key);
}

void TDiskMgr::Open(const std::string& fileName) {
  FFileName = fileName;
  Open();
}

// Close runs first, so reopening resets all per-file state. File settings must be applied before
// FFile.Open, and lock hooks must exist before the first header lock. Any failure after the file
// opens closes it again before the error is passed on.
void TDiskMgr::Open() {
  Close();
  if (FPageSize == 0) UdbRaise(UdbErr::InternalError, "TDiskMgr.Open", "PageSize is 0");
  struct stat st {};
  if (FFileName.empty() || ::stat(FFileName.c_str(), &st) != 0) UdbRaise(UdbErr::NoSuchFileOrDirectory, "TDiskMgr.Open", FFileName);

  // A file without any write permission bit counts as read-only: it is
  // never locked (and opening it writable fails in the operating system).
  FLockable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;

  // An empty XOR key falls back to the default one.
  std::string xorKey = FXorKey.empty() ? UdbDefaultXorKey() : FXorKey;
  FFile.SetPageSize(FPageSize);
  FFile.SetReadOnly(FReadOnly);
  FFile.SetExclusive(FExclusive);
  FFile.SetXorKey(xorKey.data(), xorKey.size());
  if (!FMasterKey.empty()) FFile.SetBlowfishKey(FMasterKey.data(), FMasterKey.size());
  FFile.Open(FFileName);

  try {
    // The user monitor signs in here, and the lock managers are created,
    // once they exist: both come through the hooks factory.
    if (FLockable && FHooksFactory) {
      FOwnedHooks = FHooksFactory(*this);
      FActiveHooks = FOwnedHooks.get();
    } else if (FLockable && FExternalHooks) {
      FActiveHooks = FExternalHooks;
    } else if (FLockable) {
      // Default: byte-range locks on this file and the user monitor's lock file.
      FOwnedHooks = UdbFileLockHooksFactory()(*this);
      FActiveHooks = FOwnedHooks.get();
    } else {
      FActiveHooks = &TUdbNoLockHooks::Instance();
    }

    FHeader.Initialize(TGlobalHdr::DefaultSize);
    FPageBuf.assign(FPageSize, 0);
    {
      // Taking and releasing a header read lock reads the global header from disk once, so an
      // unreadable header fails Open.
      THeaderLock lock(*this, false);
      lock.Release();
    }
    // Marks the file as in use by this process; the result is deliberately
    // not checked (several processes may share the file).
    (void)FFile.LockBytes(MarkerLockOffset, MarkerLockSize, true);
  } catch (...) {
    Close();
    throw;
  }
}

// If nothing is open, only the hooks are dropped. Otherwise the order is: flush cached pages,
// release the marker lock, write a dirty header unless read-only, release every lock, reset state,
// and close the file. Each step's errors are swallowed.
void TDiskMgr::Close() {
  if (!FFile.IsOpen()) {
    FOwnedHooks.reset();
    FActiveHooks = nullptr;
    return;
  }
  try {
    // Pages still waiting in the cache go out while the locks are held.
    FFile.Cache().FlushAll();
  } catch (...) {
  }
  try {
    FFile.UnlockBytes(MarkerLockOffset, MarkerLockSize);
    if (FHeader.Dirty() && !FReadOnly) WriteHeader();
  } catch (...) {
    // Closing never fails.
  }
  try {
    LockHooks().UnlockAll();
  } catch (...) {
  }
  FOwnedHooks.reset();
  FActiveHooks = nullptr;
  // Resetting the depth means a later Open starts with no header lock counted.
  FHeaderLockDepth = 0;
  FHeaderWriteLocked = false;
  FMap.HoldPages(false);
  FMap.ForgetChain();
  FHeader.SetDirty(false);
  FHeader.SetReadUnderLock(false);
  FKnownOwners.clear();
  FCacheCounters.clear();
  FFile.Close();
}

// Reentrant: a nested call only counts depth, except that a write request inside a read lock
// upgrades to the write lock without rereading the header. The outermost call locks table 0, reads
// the header, and holds map pages and, for writing, the file size.
void TDiskMgr::LockHeader(bool write) {
  if (FHeaderLockDepth > 0) {
    if (write && !FHeaderWriteLocked) {
      LockHooks().LockTable(0, true);
      FHeaderWriteLocked = true;
      FFile.HoldSize(true);
    }
    ++FHeaderLockDepth;
    return;
  }
  LockHooks().LockTable(0, write);
  FHeaderLockDepth = 1;
  FHeaderWriteLocked = write;
  try {
    ReadHeader();
    FMap.HoldPages(true);
    // Appends happen only under the header write lock: until it is released
    // the file's size changes only through this connection.
    if (write) FFile.HoldSize(true);
  } catch (...) {
    // A failed read undoes the depth and the table-0 lock, so no half-taken lock remains.
    FHeaderLockDepth = 0;
    FHeaderWriteLocked = false;
    try {
      LockHooks().UnlockTable(0, write);
    } catch (...) {
    }
    throw;
  }
}

// Only the outermost release acts. It drops the holds, then writes a dirty header before releasing
// the table-0 lock, so other connections see the change. If the write fails, the lock is still
// released before the error propagates.
void TDiskMgr::UnlockHeader() {
  UDB_ASSERT(FHeaderLockDepth > 0, "Header unlock without lock");
  if (--FHeaderLockDepth > 0) return;
  bool write = FHeaderWriteLocked;
  FHeaderWriteLocked = false;
  FHeader.SetReadUnderLock(false);
  FFile.HoldSize(false);
  FMap.HoldPages(false);
  try {
    if (FHeader.Dirty()) WriteHeader();
  } catch (...) {
    LockHooks().UnlockTable(0, write);
    throw;
  }
  LockHooks().UnlockTable(0, write);
}

// Reads need a prior header lock. The whole buffer is reloaded, which discards any unsaved change,
// and is marked clean.
void TDiskMgr::ReadHeader() {
  if (FHeaderLockDepth == 0) UdbRaise(UdbErr::NeedsPriorLock, "TDiskMgr.ReadHeader");
  std::vector<std::uint8_t>& b = FHeader.Buffer();
  FFile.InternalRead(UdbGlobalHeaderOffset, static_cast<std::uint32_t>(b.size()), b.data());
  FHeader.SetDirty(false);
  FHeader.SetReadUnderLock(true);
}

// Writes the whole buffer back at UdbGlobalHeaderOffset and marks it clean; there is no lock check
// here.
void TDiskMgr::WriteHeader() {
  std::vector<std::uint8_t>& b = FHeader.Buffer();
  FFile.InternalWrite(UdbGlobalHeaderOffset, static_cast<std::uint32_t>(b.size()), b.data());
  FHeader.SetDirty(false);
}

// Unlocks only if Release has not run, and swallows errors because it runs during unwinding.
THeaderLock::~THeaderLock() {
  if (FDisk == nullptr) return;
  try {
    FDisk->UnlockHeader();
  } catch (...) {
  }
}

// FDisk is cleared before unlocking, so the destructor cannot unlock a second time if UnlockHeader
// throws.
void THeaderLock::Release() {
  TDiskMgr* disk = FDisk;
  FDisk = nullptr;
  if (disk != nullptr) disk->UnlockHeader();
}

// --- blocks ---

void TDiskMgr::ReadBlock(TUdbAddress address, std::uint32_t length, std::uint32_t flags,
                         TTableId table, void* buffer) {
  // A zero length does nothing, even at a negative address.
  if (length == 0) return;
  if (address < 0) UdbRaise(UdbErr::SystemFileIoError, "TDiskMgr.ReadBlock", "Unable to seek for file read operation");
  if (flags & tfCached) {
    FFile.Cache().Read(buffer, table, length, address, flags);
    return;
  }
  // A straight read must not miss bytes still waiting in the cache.
  if (FFile.Cache().DirtyCount() > 0)
    for (std::int64_t page = address - address % FPageSize; page < std::int64_t{address} + length; page += FPageSize)
      FFile.Cache().FlushPage(static_cast<TUdbAddress>(page));
  if ((flags & (tfXor | tfBlowfish)) == 0) {
    FFile.InternalRead(address, length, buffer);
    return;
  }
  // Straight but transformed: whole pages through the scratch buffer.
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Transformed pages are decoded whole. With 4096-byte pages, address 5000 and length 4000 copy
  // 3192 bytes from offset 904 of page 4096, then 808 bytes from page 8192.
  std::int64_t pos = address;
  while (length > 0) {
    TUdbAddress page = static_cast<TUdbAddress>(pos - pos % FPageSize);
    std::uint32_t inPage = static_cast<std::uint32_t>(pos - page);
    std::uint32_t n = std::min(length, FPageSize - inPage);
    FFile.InternalReadPage(FPageBuf.data(), table, page, flags);
    std::memcpy(out, FPageBuf.data() + inPage, n);
    out += n;
    pos += n;
    length -= n;
  }
}

// True only for a cached request whose cached page belongs to the same table with the same XOR and
// Blowfish flags.
bool TDiskMgr::PageCached(TUdbAddress page, std::uint32_t flags, TTableId table) const {
  if ((flags & tfCached) == 0) return false;
  const TCachePage* cached = FFile.Cache().FindPage(page);
  return cached && cached->TableId == table && (cached->Flags & (tfXor | tfBlowfish)) == (flags & (tfXor | tfBlowfish));
}

// The first page must be page-aligned. The pages are flushed, then read in one call with only the
// transform flags, and the number of pages that call reports is returned. For a cached request,
// pages the cache holds for the same table and transform, with a full-page buffer, are then copied
// over the read bytes.
int TDiskMgr::ReadPagesPastCache(TUdbAddress firstPage, int count, std::uint32_t flags, TTableId table,
                                 std::uint8_t* buffer) {
  if (firstPage < 0 || firstPage % static_cast<TUdbAddress>(FPageSize) != 0)
    UdbRaise(UdbErr::SystemFileIoError, "TDiskMgr.ReadPagesPastCache", "Unable to seek for file read operation");
  const std::uint32_t transform = flags & (tfXor | tfBlowfish);
  // A page written in an open write bracket may still wait in the cache
  // (for this or another table): the file must hold it before it is read past
  // the cache.
  for (int i = 0; i < count; ++i)
    FFile.Cache().FlushPage(firstPage + static_cast<TUdbAddress>(i) * static_cast<TUdbAddress>(FPageSize));
  const int pages = FFile.InternalReadPages(buffer, table, firstPage, count, transform);
  if (flags & tfCached) {
    const TCacheMgr& cache = FFile.Cache();
    for (int i = 0; i < pages; ++i) {
      const TUdbAddress page = firstPage + static_cast<TUdbAddress>(i) * static_cast<TUdbAddress>(FPageSize);
      if (!PageCached(page, flags, table)) continue;
      const TCachePage* cached = cache.FindPage(page);
      if (cached->Buffer.size() == FPageSize)
        std::memcpy(buffer + static_cast<std::size_t>(i) * FPageSize, cached->Buffer.data(), FPageSize);
    }
  }
  return pages;
}

// Cached writes go through the cache. Straight writes go page by page and drop each cached copy. A
// transformed partial page is read and decoded first, patched, and written back whole; a full page
// skips the read.
void TDiskMgr::WriteBlock(TUdbAddress address, std::uint32_t length, std::uint32_t flags,
                          TTableId table, const void* data) {
  if (length == 0) return;
  if (address < 0) UdbRaise(UdbErr::SystemFileIoError, "TDiskMgr.WriteBlock", "Unable to seek for file write operation");
  if (flags & tfCached) {
    FFile.Cache().Write(data, table, length, address, flags);
    return;
  }
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::int64_t pos = address;
  while (length > 0) {
    TUdbAddress page = static_cast<TUdbAddress>(pos - pos % FPageSize);
    std::uint32_t inPage = static_cast<std::uint32_t>(pos - page);
    std::uint32_t n = std::min(length, FPageSize - inPage);
    // A straight write makes any cached copy of the page stale.
    FFile.Cache().DropPage(page);
    if ((flags & (tfXor | tfBlowfish)) == 0) {
      FFile.InternalWrite(static_cast<TUdbAddress>(pos), n, in);
    } else {
      if (n != FPageSize) FFile.InternalReadPage(FPageBuf.data(), table, page, flags);
      std::memcpy(FPageBuf.data() + inPage, in, n);
      FFile.InternalWritePage(FPageBuf.data(), table, page, flags);
    }
    in += n;
    pos += n;
    length -= n;
  }
}

// By-reference access hands out the cache's own buffer, so it needs tfCached.
std::uint8_t* TDiskMgr::ReadBlockByRef(TUdbAddress address, std::uint32_t length,
                                       std::uint32_t flags, TTableId table) {
  if ((flags & tfCached) == 0)
    UdbRaise(UdbErr::InternalError, "TDiskMgr.ReadBlockByRef", "Reading by reference needs the page cache");
  return FFile.Cache().ReadByRef(table, length, address, flags);
}

void TDiskMgr::WriteBlockByRef(TUdbAddress address, std::uint32_t length, std::uint32_t flags,
                               TTableId table) {
  if ((flags & tfCached) == 0)
    UdbRaise(UdbErr::InternalError, "TDiskMgr.WriteBlockByRef", "Writing by reference needs the page cache");
  FFile.Cache().WriteByRef(table, length, address, flags);
}

// Returns false, and starts nothing, when write-back is off or no file is open.
bool TDiskMgr::BeginWriteBack(TTableId table) {
  if (!FWriteBack || !FFile.IsOpen()) return false;
  FFile.Cache().BeginWriteBack(table);
  return true;
}

void TDiskMgr::EndWriteBack(TTableId table) {
  if (FFile.IsOpen()) FFile.Cache().EndWriteBack(table);
}

void TDiskMgr::FlushTable(TTableId table) {
  if (FFile.IsOpen()) FFile.Cache().Flush(table);
}

// The change counter and known owners go too, so the next ValidateTableCache call drops the table
// again and records its counter.
void TDiskMgr::DropTableFromCache(TTableId table) {
  FFile.Cache().DropTable(table);
  FCacheCounters.erase(table);
  ForgetOwners(table);
}

// An unchanged counter keeps the cache and returns false. For example, with 7 recorded and 8
// passed, the table's cached pages and owner memory are dropped, 8 is recorded, and true is
// returned.
bool TDiskMgr::ValidateTableCache(TTableId table, std::uint32_t changeCounter) {
  auto it = FCacheCounters.find(table);
  if (it != FCacheCounters.end() && it->second == changeCounter) return false;
  DropTableFromCache(table);
  FCacheCounters[table] = changeCounter;
  return true;
}

void TDiskMgr::NoteTableChangeCounter(TTableId table, std::uint32_t changeCounter) {
  FCacheCounters[table] = changeCounter;
}

// An owner code carries the table in its upper bits (code >> 4), as the CheckOwnedBlock message
// also splits it.
void TDiskMgr::ForgetOwners(TTableId table) {
  std::erase_if(FKnownOwners, [table](const auto& entry) { return (entry.second >> 4) == table; });
}

// --- pages ---

TUdbAddress TDiskMgr::AllocatePages(int count, TTableId owner, TPageUsage usage,
                                    std::uint32_t flags, const void* content) {
  // A count of 0 or less gives zero bytes; the overload asserts on it. Null content leaves the
  // zeroed pages as they are.
  const std::size_t bytes = static_cast<std::size_t>(count > 0 ? count : 0) * FPageSize;
  return AllocatePages(count, owner, usage, flags, [content, bytes](TUdbAddress, std::uint8_t* pages) {
    if (content != nullptr) std::memcpy(pages, content, bytes);
  });
}

TUdbAddress TDiskMgr::AllocatePages(int count, TTableId owner, TPageUsage usage,
                                    std::uint32_t flags, const TPageFill& fill) {
  UDB_ASSERT(count > 0, "Page request count is 0");
  // A table id above 2048 is only logged; allocation goes on.
  if (owner > 2048) TDBLogger::Instance().Log("UdbFile", "Invalid table id");
  const std::uint32_t bytes = static_cast<std::uint32_t>(count) * FPageSize;
  std::vector<std::uint8_t> content(bytes, 0);
  THeaderLock lock(*this, true);
  // Under the header write lock, a free run found in the map is reused; otherwise the pages are
  // appended at the file end. The file size is held, so the append address cannot move before
  // SeekAndAppend.
  TUdbAddress address = FMap.SearchMapsForEmptyPages(count);
  const bool append = address == 0;
  if (append) address = FFile.AppendAddress();
  std::vector<std::uint8_t> lastPage;  // an appended run's last page, as a read would give it
  // fill sees the final address and a zeroed buffer before anything is written.
  fill(address, content.data());
  if (!append) {
    WriteBlock(address, bytes, flags, owner, content.data());
  } else {
    if (flags & tfCached) {
      const std::uint8_t* last = content.data() + static_cast<std::size_t>(count - 1) * FPageSize;
      lastPage.assign(last, last + FPageSize);
    }
    // Appended pages of an encrypted table are stored transformed like every
    // later write of them.
    if (flags & (tfXor | tfBlowfish))
      for (int i = 0; i < count; ++i)
        FFile.EncryptPage(content.data() + static_cast<std::size_t>(i) * FPageSize, FPageSize,
                          owner, flags);
    // Cached copies at the appended addresses are dropped, so no stale page is served for them.
    for (int i = 0; i < count; ++i) FFile.Cache().DropPage(address + i * static_cast<TUdbAddress>(FPageSize));
    const TUdbAddress appended = FFile.SeekAndAppend(content.data(), bytes);
    UDB_ASSERT(appended == address, "Appended pages landed elsewhere");
  }
  if (!append)
    for (int i = 0; i < count; ++i) FFile.Cache().DropPage(address + i * static_cast<TUdbAddress>(FPageSize));
  // Map entries are marked only after the content is in place, and the owners are then remembered,
  // so CheckOwnedBlock skips the map for these pages.
  FMap.SetMapEntryFlags(UdbOwnerCode(owner, usage), address, count, false);
  for (int i = 0; i < count; ++i)
    FKnownOwners[address / static_cast<TUdbAddress>(FPageSize) + i] = UdbOwnerCode(owner, usage);
  // The last appended page is cached as written: the write that fills it
  // next (the rest of a record, blob or node page) need not read it back.
  if (!lastPage.empty())
    FFile.Cache().Install(lastPage.data(), owner,
                          address + static_cast<TUdbAddress>(count - 1) * static_cast<TUdbAddress>(FPageSize), flags);
  lock.Release();
  return address;
}

// Appends without a header lock or a map entry; null content appends zero pages.
TUdbAddress TDiskMgr::AppendPages(const void* content, int count) {
  UDB_ASSERT(count > 0, "Page request count is 0");
  const std::uint32_t bytes = static_cast<std::uint32_t>(count) * FPageSize;
  std::vector<std::uint8_t> zeros;
  if (content == nullptr) {
    zeros.assign(bytes, 0);
    content = zeros.data();
  }
  return FFile.SeekAndAppend(content, bytes);
}

// The zeros bypass the cache and any transform; the cached copy is dropped so it cannot be written
// over them.
void TDiskMgr::ZeroFillPage(TUdbAddress address) {
  FFile.Cache().DropPage(address);
  std::fill(FPageBuf.begin(), FPageBuf.end(), 0);
  FFile.InternalWrite(address, FPageSize, FPageBuf.data());
}

// The address must be page-aligned and past the fixed area. Map entries are freed first, then the
// owner memory is forgotten and each page is zeroed, all under the header write lock.
void TDiskMgr::ReleasePages(TUdbAddress address, int count) {
  if (count <= 0) return;
  if (address % static_cast<TUdbAddress>(FPageSize) != 0 ||
      address < static_cast<TUdbAddress>(UdbFixedAreaPages * FPageSize))
    UdbRaiseFmt(UdbErr::InternalError, "TDiskMgr.ReleasePages", "Page address %d is invalid", address);
  THeaderLock lock(*this, true);
  FMap.SetMapEntryFlags(0, address, count, true);
  for (int i = 0; i < count; ++i) {
    FKnownOwners.erase(address / static_cast<TUdbAddress>(FPageSize) + i);
    ZeroFillPage(address + i * static_cast<TUdbAddress>(FPageSize));
  }
  lock.Release();
}

// The table's cached pages are dropped before its map entries are freed, so none are served or
// kept after release.
void TDiskMgr::ReleaseOwnerPages(TTableId table, TPageUsage usage, bool allUsages) {
  THeaderLock lock(*this, true);
  DropTableFromCache(table);
  std::vector<TUdbAddress> freed = FMap.ReleaseOwnerEntries(table, usage, allUsages);
  for (TUdbAddress a : freed) ZeroFillPage(a);
  lock.Release();
}

// Returns the multiple of the page size, from the block rounded up to pages to below ten times
// that, whose remainder modulo request is smallest (the first such one). For example, with page
// 4096 and request 4000, the remainder 96 is at most 1024, so 4096 is returned. With request 3000,
// 4096 leaves 1096, and the search finds 12288 with remainder 288.
std::uint32_t TDiskMgr::GetBestPageRequestSize(std::uint32_t request, std::uint32_t pageSize) {
  if (request == 0 || pageSize == 0) return pageSize;
  // Blocks are at most MaxBlockSize, so the best request (at most ten times
  // the block rounded up to pages) fits 32 bits; anything larger is refused
  // before it can wrap around.
  if (request > MaxBlockSize)
    UdbRaiseFmt(UdbErr::InternalError, "TDiskMgr.GetBestPageRequestSize", "Block size %u is out of range", request);
  const std::uint64_t page = pageSize;
  const std::uint64_t c = page * ((std::uint64_t{request} + page - 1) / page);
  if (page >= request && c % request <= page / 4) return static_cast<std::uint32_t>(c);
  std::uint64_t best = c;
  std::uint64_t bestRemainder = c % request;
  for (std::uint64_t m = c; m < 10 * c; m += page) {
    if (m % request < bestRemainder) {
      best = m;
      bestRemainder = m % request;
    }
  }
  return static_cast<std::uint32_t>(best);
}

// --- fixed headers ---

TDatabaseHeader TDiskMgr::ReadDatabaseHeader() {
  return ReadAndCheckDatabaseHeader(FFile, "TDiskMgr.ReadDatabaseHeader");
}

TSecurityHeader TDiskMgr::ReadSecurityHeader() {
  return ReadAndCheckSecurityHeader(FFile, "TDiskMgr.ReadSecurityHeader");
}

// Any failure, whether an unreadable header or a digest mismatch, wipes the stored key, so it is
// not used again.
void TDiskMgr::CheckMasterKey() {
  TSecurityHeader header;
  try {
    header = ReadSecurityHeader();
  } catch (...) {
    UdbWipe(FMasterKey);
    throw;
  }
  if (header.MasterKeyDigest != MasterKeyDigest(FMasterKey)) {
    UdbWipe(FMasterKey);
    UdbRaise(UdbErr::DataCorruption, "TDiskMgr.ReadSecurityHeader", "The MasterKey is incorrect");
  }
}

// --- ownership ---

void TDiskMgr::CheckOwnedBlock(TUdbAddress address, std::uint32_t length, std::uint16_t ownerCode,
                               const char* context) {
  const std::int64_t first = address;
  // A zero length is checked as one byte. For example, with 4096-byte pages, address 8200 and
  // length 5000 cover pages 2 and 3.
  const std::int64_t end = first + std::max<std::uint32_t>(length, 1);
  const std::int64_t fixedEnd = std::int64_t{UdbFixedAreaPages} * FPageSize;
  auto refuse = [&](std::int64_t pageNo, const char* what, unsigned found) {
    UdbRaiseFmt(UdbErr::InternalError, context, "Address %d lies outside the pages of table %u (usage %u): page %lld %s %u",
                address, static_cast<unsigned>(ownerCode >> 4), static_cast<unsigned>(ownerCode & 15),
                static_cast<long long>(pageNo), what, found);
  };
  if (first < fixedEnd) refuse(first / FPageSize, "is in the fixed area at", static_cast<unsigned>(first));
  if (!FFile.Reaches(end)) refuse(first / FPageSize, "runs past the end of the file of", static_cast<unsigned>(FFile.FileSize()));
  const std::int64_t lastPage = (end - 1) / FPageSize;
  std::int64_t pageNo = first / FPageSize;
  // Pages already known with this owner code are skipped without locking. At the first unknown
  // page, the rest are checked from the map under one read lock, each map page being read once.
  while (pageNo <= lastPage) {
    auto known = FKnownOwners.find(pageNo);
    if (known != FKnownOwners.end() && known->second == ownerCode) {
      ++pageNo;
      continue;
    }
    // The rest of the block's pages from the map, under one header read lock.
    THeaderLock lock(*this, false);
    const std::uint32_t mapCount = FHeader.GetItem(ghMapPageCount);
    std::vector<std::uint8_t> page(FPageSize);
    std::int64_t loaded = -1;
    for (; pageNo <= lastPage; ++pageNo) {
      const std::int64_t k = pageNo / TMapPageMgr::EntriesPerMap;
      if (k >= mapCount) refuse(pageNo, "has no map entry; map pages:", mapCount);
      if (k != loaded) {
        FMap.ReadMapPage(FMap.SearchMapsForMapPage(static_cast<int>(k)), static_cast<int>(k), page.data());
        loaded = k;
      }
      const std::uint16_t entry = TMapPageMgr::Entry(page.data(), static_cast<int>(pageNo % TMapPageMgr::EntriesPerMap));
      if (entry != ownerCode) refuse(pageNo, "has the map entry", entry);
      // The memory is cleared whole at kMaxKnownOwners entries rather than trimmed.
      if (FKnownOwners.size() >= kMaxKnownOwners) FKnownOwners.clear();
      FKnownOwners[pageNo] = ownerCode;
    }
    lock.Release();
  }
}

// --- inspection ---

std::uint16_t TDiskMgr::GetMapEntry(TUdbAddress address) {
  // A negative address, or a page past every map page, reports entry 0.
  if (address < 0) return 0;
  THeaderLock lock(*this, false);
  std::int64_t pageNo = address / static_cast<TUdbAddress>(FPageSize);
  std::int64_t k = pageNo / TMapPageMgr::EntriesPerMap;
  if (k >= static_cast<std::int64_t>(FHeader.GetItem(ghMapPageCount))) return 0;
  TUdbAddress mapAddress = FMap.SearchMapsForMapPage(static_cast<int>(k));
  std::vector<std::uint8_t> page(FPageSize);
  FMap.ReadMapPage(mapAddress, static_cast<int>(k), page.data());
  std::uint16_t entry =
      TMapPageMgr::Entry(page.data(), static_cast<int>(pageNo % TMapPageMgr::EntriesPerMap));
  lock.Release();
  return entry;
}

void TDiskMgr::ForEachMapPage(const std::function<void(const TMapPageView&)>& visit) {
  THeaderLock lock(*this, false);
  // The chain may hold at most filePages / EntriesPerMap + 1 map pages. A count of 0 is refused as
  // well, since a valid file always has at least one.
  const std::int64_t filePages = FFile.FileSize() / FPageSize;
  const std::uint32_t count = FHeader.GetItem(ghMapPageCount);
  // Map page m describes pages from m * 2038, and every map page is itself a
  // page of the file: a chain longer than that cannot be genuine.
  if (count == 0 || count > static_cast<std::uint32_t>(filePages / TMapPageMgr::EntriesPerMap + 1))
    UdbRaiseFmt(UdbErr::InternalError, "TDiskMgr.ForEachMapPage",
                "Map page count %u does not fit a file of %lld pages", count,
                static_cast<long long>(filePages));
  std::vector<std::uint8_t> page(FPageSize);
  TUdbAddress address = static_cast<TUdbAddress>(FHeader.GetItem(ghFirstMapPage));
  for (std::uint32_t k = 0; k < count; ++k) {
    if (address == 0)
      UdbRaise(UdbErr::InternalError, "TMapPageMgr.SearchMapsForMapPage", "Map Page address invalid");
    FMap.ReadMapPage(address, static_cast<int>(k), page.data());
    visit(TMapPageView{static_cast<int>(k), address, page.data()});
    address = static_cast<TUdbAddress>(GetLE32(page.data() + TMapPageMgr::NextOffset));
  }
  // After count pages, the last next link must be 0.
  if (address != 0)
    UdbRaise(UdbErr::InternalError, "TDiskMgr.ForEachMapPage", "The map chain is longer than MapPageCount");
  lock.Release();
}

}  // namespace udb

namespace udb {

void TDiskMgr::SetLockRetryMaximum(int n) {
  // When open, both retry settings go to the active hooks at once. Otherwise they are only stored,
  // and the default factory reads them at the next Open.
  FLockRetryMaximum = n;
  if (FActiveHooks) FActiveHooks->SetLockRetry(FLockRetryMaximum, FLockRetryInterval);
}

void TDiskMgr::SetLockRetryInterval(int ms) {
  FLockRetryInterval = ms;
  if (FActiveHooks) FActiveHooks->SetLockRetry(FLockRetryMaximum, FLockRetryInterval);
}

// Builds file-lock hooks from the open file's handle and name and the current retry settings; Open
// uses it when no factory or external hooks are set.
std::function<std::unique_ptr<TUdbLockHooks>(TDiskMgr&)> UdbFileLockHooksFactory() {
  return [](TDiskMgr& disk) -> std::unique_ptr<TUdbLockHooks> {
    return std::make_unique<TUdbFileLockHooks>(disk.File().Handle(), disk.FileName(),
                                               disk.LockRetryMaximum(),
                                               disk.LockRetryInterval());
  };
}

}  // namespace udb
