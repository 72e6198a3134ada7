/*
 * Implements the page cache declared in the header and the fixed-pool hash that indexes it. Read,
 * Write, the by-reference pair and Install all go through Acquire, which looks the page up in
 * FHash and, on a miss, takes a slot from TakePage and fills it through the read procedure. Slots
 * share three structures that must agree: the hash from page address to slot index, the recency
 * list in FOlder/FNewer, and FDirty together with each page's Dirty flag. Discard takes one page
 * out of all three, and the write failure paths call it before rethrowing, so no slot keeps bytes
 * the file refused.
 */
#include "udb/storage/udbCache.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"

// Unit name given to UdbAssertFailed here; the tests check that assertion errors carry it.
#define UDB_UNIT "udbCache"

namespace udb {

// ---------------------------------------------------------------------------
// TUdbBaseHash

TUdbBaseHash::TUdbBaseHash(int bucketCount, int entryCount)
    : FBuckets(static_cast<std::size_t>(bucketCount), -1),
      FPool(static_cast<std::size_t>(entryCount)) {
  // Puts every pool entry on the free list and empties all buckets, so a new hash has the whole
  // pool available.
  Clear();
}

std::uint32_t TUdbBaseHash::HashKey(const TKey& key) {
  std::uint32_t h = 0;
  // For the key of page 4096 (bytes 00 00 00 00 00 10 00 00), h stays 0 through the fifth byte,
  // becomes 0x10 at the sixth, and two more rotations by two give 0x100.
  for (std::uint8_t b : key) h = ((h << 2) | (h >> 30)) ^ b;
  return h;
}

void TUdbBaseHash::Clear() {
  for (int& b : FBuckets) b = -1;
  for (std::size_t i = 0; i < FPool.size(); ++i) {
    FPool[i].ItemId = -1;
    // Entry i links to i + 1 and the last entry links to -1, so the free list runs through the
    // pool in index order.
    FPool[i].Next = i + 1 < FPool.size() ? static_cast<int>(i + 1) : -1;
  }
  // An empty pool has no free entry, so the first Add fails its assertion.
  FFreeHead = FPool.empty() ? -1 : 0;
  FCount = 0;
}

void TUdbBaseHash::Add(const TKey& key, int itemId) {
  UDB_ASSERT(FFreeHead >= 0, "Hash entry pool exhausted");
  int e = FFreeHead;
  // Pops the free head and pushes the entry onto the front of its bucket's chain, so adding needs
  // no chain walk.
  FFreeHead = FPool[e].Next;
  std::size_t bucket = HashKey(key) % FBuckets.size();
  FPool[e].Key = key;
  FPool[e].ItemId = itemId;
  FPool[e].Next = FBuckets[bucket];
  FBuckets[bucket] = e;
  ++FCount;
}

int TUdbBaseHash::Find(const TKey& key) const {
  std::size_t bucket = HashKey(key) % FBuckets.size();
  // Keys are compared in full, so colliding hashes only lengthen the walk.
  for (int e = FBuckets[bucket]; e >= 0; e = FPool[e].Next)
    if (FPool[e].Key == key) return FPool[e].ItemId;
  return -1;
}

bool TUdbBaseHash::Remove(const TKey& key) {
  std::size_t bucket = HashKey(key) % FBuckets.size();
  // link points at whichever int refers to the current entry: first the bucket head, then a
  // predecessor's Next. Unlinking the head therefore needs no separate case.
  int* link = &FBuckets[bucket];
  while (*link >= 0) {
    int e = *link;
    if (FPool[e].Key == key) {
      *link = FPool[e].Next;
      FPool[e].ItemId = -1;
      // The freed entry goes to the front of the free list and is the next one Add reuses.
      FPool[e].Next = FFreeHead;
      FFreeHead = e;
      --FCount;
      return true;
    }
    link = &FPool[e].Next;
  }
  return false;
}

TUdbBaseHash::TKey THashCollection::KeyOf(TUdbAddress pageAddress) {
  TKey key{};
  PutLE32(key.data(), 0);
  // The address is narrowed to 32 bits; the first four key bytes stay zero.
  PutLE32(key.data() + 4, static_cast<std::uint32_t>(pageAddress));
  return key;
}

// ---------------------------------------------------------------------------
// TCacheMgr

namespace {
// Only the transform bits tell whether cached bytes can serve a request.
constexpr std::uint32_t kTransformMask = tfXor | tfBlowfish;
}  // namespace

void TCacheMgr::Open(int pageCount, std::uint32_t pageSize) {
  // Both procedures are checked, ReadIO first, before any state changes.
  if (!FReadIO) UdbRaise(UdbErr::InvalidProcedureName, "TCacheMgr.Open", "ReadIO");
  if (!FWriteIO) UdbRaise(UdbErr::InvalidProcedureName, "TCacheMgr.Open", "WriteIO");
  UDB_ASSERT(pageCount >= 1 && pageCount <= MaxPages, "Cache page count out of range");
  UDB_ASSERT(pageSize != 0 && (pageSize & (pageSize - 1)) == 0, "Cache page size invalid");
  // Close writes out and frees the pages of any previous opening before the page size changes.
  Close();
  FPageSize = pageSize;
  // With 4096-byte pages the mask clears the low 12 bits: 8190 & mask = 4096, the page holding it.
  FPageMask = static_cast<TUdbAddress>(~(pageSize - 1));
  // Page buffers are allocated when a page is first taken: opening a file
  // with a large cache costs nothing until its pages are used.
  FPages.resize(static_cast<std::size_t>(pageCount));
  FOlder.assign(FPages.size(), -1);
  FNewer.assign(FPages.size(), -1);
  FOldest = FNewest = -1;
  FEmptyCount = pageCount;
}

void TCacheMgr::Close() {
  try {
    FlushAll();
  } catch (...) {
    // Closing never fails; a page the file refused is lost as with a failed write-through.
  }
  FDirty.clear();
  // Write-back brackets do not survive closing; a reopened cache writes every table through.
  FWriteBack.clear();
  FPages.clear();
  FHash.Clear();
  FAccessCounter = 0;
  FOlder.clear();
  FNewer.clear();
  FOldest = FNewest = -1;
  FEmptyCount = 0;
}

void TCacheMgr::Clear() {
  std::exception_ptr failure;
  try {
    FlushAll();
  } catch (...) {
    // The flush error is held until every slot is emptied, so the caller sees a failure only on an
    // already cleared cache.
    failure = std::current_exception();
  }
  // Buffers and the page count are kept, so the cache stays open.
  for (TCachePage& p : FPages) {
    p.State = cpsEmpty;
    p.Dirty = false;
  }
  FDirty.clear();
  FHash.Clear();
  std::fill(FOlder.begin(), FOlder.end(), -1);
  std::fill(FNewer.begin(), FNewer.end(), -1);
  FOldest = FNewest = -1;
  FEmptyCount = static_cast<int>(FPages.size());
  if (failure) std::rethrow_exception(failure);
}

void TCacheMgr::Unlink(int index) {
  const int older = FOlder[index], newer = FNewer[index];
  // A page not on the list has both neighbours -1 and is neither end, so unlinking it changes
  // nothing.
  if (older >= 0) FNewer[older] = newer;
  else if (FOldest == index) FOldest = newer;
  if (newer >= 0) FOlder[newer] = older;
  else if (FNewest == index) FNewest = older;
  FOlder[index] = FNewer[index] = -1;
}

void TCacheMgr::Stamp(TCachePage& p) {
  p.AccessStamp = ++FAccessCounter;
  const int index = static_cast<int>(&p - FPages.data());
  // The newest page needs no move.
  if (FNewest == index) return;
  Unlink(index);
  // Appends at the recent end; on an empty list the page also becomes the oldest, the next victim.
  FOlder[index] = FNewest;
  if (FNewest >= 0) FNewer[FNewest] = index;
  FNewest = index;
  if (FOldest < 0) FOldest = index;
}

int TCacheMgr::Lookup(TUdbAddress page) const {
  THashCollection::TKey key = THashCollection::KeyOf(page);
  int index = FHash.Find(key);
  if (index < 0) return -1;
  // The hash must name a slot holding this very address; otherwise an assertion reports both
  // addresses.
  if (index >= static_cast<int>(FPages.size()) || FPages[index].Address != page)
    UdbAssertFailed(UdbFormat("Cache hash incorrect %d %d", page,
                              index < static_cast<int>(FPages.size()) ? FPages[index].Address : -1),
                    UDB_UNIT, __LINE__);
  return index;
}

const TCachePage* TCacheMgr::FindPage(TUdbAddress address) const {
  if (FPages.empty()) return nullptr;
  // Masking lets any byte of a page find it.
  int index = Lookup(address & FPageMask);
  return index >= 0 && FPages[index].State == cpsHolding ? &FPages[index] : nullptr;
}

void TCacheMgr::Forget(int index) {
  if (FPages[index].Dirty) {
    try {
      // Even when the write fails the page is discarded before rethrowing, so the slot does not
      // keep a dirty copy.
      WritePageNow(index);
    } catch (...) {
      Discard(index);
      throw;
    }
  }
  Discard(index);
}

void TCacheMgr::Discard(int index) {
  // MarkClean first removes the index from FDirty, so no flush writes a forgotten slot.
  MarkClean(index);
  TCachePage& p = FPages[index];
  // A slot that is not holding still removes the key if the hash maps its address here, so no key
  // names an empty slot.
  if (p.State == cpsHolding || FHash.Find(THashCollection::KeyOf(p.Address)) == index)
    FHash.Remove(THashCollection::KeyOf(p.Address));
  // Only a holding page adds to the empty count, so an already empty slot is not counted twice.
  if (p.State == cpsHolding) ++FEmptyCount;
  Unlink(index);
  p.State = cpsEmpty;
}

int TCacheMgr::TakePage() {
  // The first empty page in collection order; else the least recently used
  // one, the oldest of the stamp-ordered list (the page with the smallest
  // access stamp).
  int victim = -1;
  // Empty slots are reused before any page is replaced; the scan runs only while one exists.
  if (FEmptyCount > 0) {
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i)
      if (FPages[i].State == cpsEmpty) {
        victim = i;
        break;
      }
  } else {
    // With no empty slot, the oldest end of the recency list is the least recently used holding
    // page.
    victim = FOldest;
  }
  UDB_ASSERT(victim >= 0, "Cache not open");
  // A dirty victim is written first; if that write fails, the slot is left empty and the error
  // reaches Acquire's caller.
  if (FPages[victim].State == cpsHolding) Forget(victim);
  return victim;
}

int TCacheMgr::Acquire(TTableId table, TUdbAddress page, std::uint32_t flags, bool readOnMiss) {
  UDB_ASSERT(!FPages.empty(), "Cache not open");
  int index = Lookup(page);
  if (index >= 0) {
    TCachePage& p = FPages[index];
    // The table must match exactly, but only the transform bits of the flags are compared.
    if (p.State == cpsHolding && p.TableId == table &&
        (p.Flags & kTransformMask) == (flags & kTransformMask)) {
      // A hit is not stamped here; each caller stamps the page after its copy.
      ++FHits;
      return index;
    }
    // Cached for another table or transform: those bytes cannot serve.
    Forget(index);
  }
  ++FMisses;
  index = TakePage();
  TCachePage& p = FPages[index];
  if (p.Buffer.size() != FPageSize) p.Buffer.assign(FPageSize, 0);
  // readOnMiss is false when the whole page is about to be overwritten, so the file is not read.
  if (readOnMiss) {
    try {
      FReadIO(p.Buffer.data(), table, page, flags);
    } catch (...) {
      // FEmptyCount was not decremented and nothing was hashed yet, so a failed read leaves the
      // counts consistent.
      p.State = cpsEmpty;
      throw;
    }
  }
  p.Address = page;
  p.TableId = table;
  p.Flags = flags;
  p.State = cpsHolding;
  --FEmptyCount;
  Stamp(p);
  FHash.Add(THashCollection::KeyOf(page), index);
  return index;
}

void TCacheMgr::Read(void* buffer, TTableId table, std::uint32_t length, TUdbAddress address,
                     std::uint32_t flags) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t pos = address;
  std::uint32_t left = length;
  // Each pass copies from one page. At address 8182 with length 20 and 4096-byte pages, 10 bytes
  // come from offset 4086 of page 4096, then 10 from offset 0 of page 8192.
  while (left > 0) {
    TUdbAddress page = static_cast<TUdbAddress>(pos) & FPageMask;
    std::uint32_t inPage = static_cast<std::uint32_t>(pos - page);
    std::uint32_t n = std::min(left, FPageSize - inPage);
    TCachePage& p = FPages[Acquire(table, page, flags, true)];
    std::memcpy(out, p.Buffer.data() + inPage, n);
    Stamp(p);
    out += n;
    pos += n;
    left -= n;
  }
}

void TCacheMgr::Write(const void* buffer, TTableId table, std::uint32_t length,
                      TUdbAddress address, std::uint32_t flags) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  const bool writeBack = WritesBack(table);
  std::int64_t pos = address;
  std::uint32_t left = length;
  while (left > 0) {
    TUdbAddress page = static_cast<TUdbAddress>(pos) & FPageMask;
    std::uint32_t inPage = static_cast<std::uint32_t>(pos - page);
    std::uint32_t n = std::min(left, FPageSize - inPage);
    // A partial write reads the page first so the bytes it does not cover keep the file's content.
    bool wholePage = inPage == 0 && n == FPageSize;
    int index = Acquire(table, page, flags, !wholePage);
    TCachePage& p = FPages[index];
    std::memcpy(p.Buffer.data() + inPage, in, n);
    // The write's flags replace the read flags; StoreChanged and a later flush transform with
    // them.
    p.Flags = flags;
    // A failed write-through throws after discarding this page; pages earlier in this call are
    // already written.
    StoreChanged(index, table, page, flags, writeBack);
    Stamp(p);
    in += n;
    pos += n;
    left -= n;
  }
}

std::uint8_t* TCacheMgr::ReadByRef(TTableId table, std::uint32_t length, TUdbAddress address,
                                   std::uint32_t flags) {
  TUdbAddress page = address & FPageMask;
  // The range must fit in one page: 8182 with length 20 gives 4086 + 20 = 4106 > 4096 and fails.
  if (static_cast<std::int64_t>(address - page) + length > FPageSize)
    UdbAssertFailed("ReadCacheByRef failed", UDB_UNIT, __LINE__);
  TCachePage& p = FPages[Acquire(table, page, flags, true)];
  Stamp(p);
  return p.Buffer.data() + (address - page);
}

void TCacheMgr::WriteByRef(TTableId table, std::uint32_t length, TUdbAddress address,
                           std::uint32_t flags) {
  if (length != FPageSize)
    UdbAssertFailed("WriteCacheByRef - error in write size", UDB_UNIT, __LINE__);
  TUdbAddress page = address & FPageMask;
  int index = Lookup(page);
  // WriteByRef never reads: the page must still be held for this table from ReadByRef.
  if (index < 0 || FPages[index].State != cpsHolding || FPages[index].TableId != table)
    UdbAssertFailed("WriteCacheByRef - page not found", UDB_UNIT, __LINE__);
  TCachePage& p = FPages[index];
  const bool writeBack = WritesBack(table);
  // Written through, the flags only go to the write procedure; under write-back they are kept for
  // the flush.
  if (writeBack) p.Flags = flags;
  StoreChanged(index, table, page, flags, writeBack);
  Stamp(p);
}

void TCacheMgr::StoreChanged(int index, TTableId table, TUdbAddress page, std::uint32_t flags, bool writeBack) {
  if (writeBack) {
    MarkDirty(index);
    return;
  }
  try {
    FWriteIO(FPages[index].Buffer.data(), table, page, flags);
  } catch (...) {
    // The refused page is dropped, so the next read fetches what the file really holds.
    Discard(index);
    throw;
  }
}

void TCacheMgr::Install(const void* data, TTableId table, TUdbAddress address, std::uint32_t flags) {
  const TUdbAddress page = address & FPageMask;
  TCachePage& p = FPages[Acquire(table, page, flags, false)];
  std::memcpy(p.Buffer.data(), data, FPageSize);
  p.Flags = flags;
  // A dirty copy found as a hit loses its dirty mark without being written, replaced by the
  // installed bytes.
  MarkClean(static_cast<int>(&p - FPages.data()));
  Stamp(p);
}

void TCacheMgr::DropPage(TUdbAddress address) {
  if (FPages.empty()) return;
  int index = Lookup(address & FPageMask);
  // Lookup ignores the table, so any page at this address is forgotten.
  if (index >= 0) Forget(index);
}

void TCacheMgr::DropTable(TTableId table) {
  // The table's dirty pages go out first, in address order.
  std::exception_ptr failure;
  try {
    // Even when Flush fails, WriteRuns has left none of the table's pages dirty, so the discards
    // below give no bytes up.
    Flush(table);
  } catch (...) {
    failure = std::current_exception();
  }
  for (int i = 0; i < static_cast<int>(FPages.size()); ++i)
    if (FPages[i].State == cpsHolding && FPages[i].TableId == table) Discard(i);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------
// Write-back

void TCacheMgr::BeginWriteBack(TTableId table) {
  // A table already in write-back only has its count raised, so nested brackets need matching
  // ends.
  for (auto& entry : FWriteBack)
    if (entry.first == table) {
      ++entry.second;
      return;
    }
  FWriteBack.emplace_back(table, 1);
}

void TCacheMgr::EndWriteBack(TTableId table) {
  for (std::size_t i = 0; i < FWriteBack.size(); ++i)
    if (FWriteBack[i].first == table) {
      // Ending a table that never began does nothing; dirty pages stay dirty until a flush.
      if (--FWriteBack[i].second == 0) FWriteBack.erase(FWriteBack.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

bool TCacheMgr::WritesBack(TTableId table) const {
  for (const auto& entry : FWriteBack)
    if (entry.first == table) return true;
  return false;
}

void TCacheMgr::MarkDirty(int index) {
  TCachePage& p = FPages[index];
  // FDirty holds each index at most once, so a page written twice in a bracket is flushed once.
  if (p.Dirty) return;
  p.Dirty = true;
  FDirty.push_back(index);
}

void TCacheMgr::MarkClean(int index) {
  TCachePage& p = FPages[index];
  if (!p.Dirty) return;
  p.Dirty = false;
  std::erase(FDirty, index);
}

void TCacheMgr::WritePageNow(int index) {
  TCachePage& p = FPages[index];
  // MarkClean runs only after a successful write; a page whose write throws stays dirty for its
  // caller to discard.
  FWriteIO(p.Buffer.data(), p.TableId, p.Address, p.Flags);
  MarkClean(index);
}

// Writes `pages` (dirty page indexes) in ascending address order; adjacent
// pages of one table and transform form one transfer. A failed transfer
// drops its pages and every later one, and propagates.
void TCacheMgr::WriteRuns(std::vector<int>& pages) {
  // Sorting by address puts adjacent pages next to each other, so one pass finds each run.
  std::sort(pages.begin(), pages.end(),
            [this](int x, int y) { return FPages[x].Address < FPages[y].Address; });
  std::vector<const std::uint8_t*> run;
  std::size_t i = 0;
  try {
    while (i < pages.size()) {
      const TCachePage& first = FPages[pages[i]];
      std::size_t end = i + 1;
      while (end < pages.size()) {
        const TCachePage& prev = FPages[pages[end - 1]];
        const TCachePage& next = FPages[pages[end]];
        // A run needs consecutive addresses, one table and identical flags. Dirty pages 2, 3, 5,
        // 6, 7 and 9 give runs 2-3 and 5-7, and page 9 alone.
        if (next.Address != prev.Address + static_cast<TUdbAddress>(FPageSize) ||
            next.TableId != first.TableId || next.Flags != first.Flags)
          break;
        ++end;
      }
      // i advances page by page here, so a failure leaves i at the page that failed.
      if (end - i == 1 || !FRunWriteIO) {
        for (std::size_t k = i; k < end; ++k) {
          const TCachePage& p = FPages[pages[k]];
          FWriteIO(p.Buffer.data(), p.TableId, p.Address, p.Flags);
          MarkClean(pages[k]);
          ++i;
        }
      } else {
        run.clear();
        for (std::size_t k = i; k < end; ++k) run.push_back(FPages[pages[k]].Buffer.data());
        // i moves past the run only after every page is marked clean, so a failed run leaves all
        // its pages to the handler.
        FRunWriteIO(run.data(), static_cast<int>(run.size()), first.TableId, first.Address, first.Flags);
        for (std::size_t k = i; k < end; ++k) MarkClean(pages[k]);
        i = end;
      }
    }
  } catch (...) {
    // Pages from i on that are still dirty are given up, and later reads fetch the file's older
    // bytes; pages before i were written and stay cached.
    for (; i < pages.size(); ++i)
      if (FPages[pages[i]].Dirty) Discard(pages[i]);
    throw;
  }
}

void TCacheMgr::Flush(TTableId table) {
  if (FDirty.empty()) return;
  std::vector<int> pages;
  for (int index : FDirty)
    if (FPages[index].TableId == table) pages.push_back(index);
  if (!pages.empty()) WriteRuns(pages);
}

void TCacheMgr::FlushAll() {
  if (FDirty.empty()) return;
  // The copy is what gets sorted and walked, because MarkClean and Discard erase from FDirty
  // during the writes.
  std::vector<int> pages = FDirty;
  WriteRuns(pages);
}

void TCacheMgr::FlushPage(TUdbAddress address) {
  if (FDirty.empty() || FPages.empty()) return;
  const int index = Lookup(address & FPageMask);
  // A clean or uncached page needs nothing written.
  if (index < 0 || !FPages[index].Dirty) return;
  try {
    WritePageNow(index);
  } catch (...) {
    Discard(index);
    throw;
  }
}

}  // namespace udb
