// Page cache of one open database file.
//
// The cache keeps decrypted copies of recently used pages. It writes through
// (every write goes to the file at once) except for the tables in write-back
// (BeginWriteBack: a table write bracket is open): their written pages stay
// dirty in memory until Flush writes each once, in address order, adjacent
// pages in one transfer, encrypted once. A dirty page that leaves the cache
// early (replaced, dropped, cached again for another table or transform) is
// written out first. Pages are found through a hash keyed by page address
// and replaced least-recently-used (smallest access stamp) once no empty page
// is left.
//
// A cached page remembers the table it was read for and the transfer flags it
// was read with. A lookup is a hit only when both match: a page later handed
// to another table (or read with another transform) is read from the file
// again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "udb/common/udbTypes.h"

namespace udb {

// Fixed-size chained hash from an 8-byte key to an item identifier.
// The bucket of a key is h mod bucket count, h starting at 0 and becoming
// rotl(h, 2) XOR byte for each key byte. Entries come from a pool of fixed
// size; adding beyond it is an internal error.
class TUdbBaseHash {
public:
  static constexpr int KeySize = 8;
  using TKey = std::array<std::uint8_t, KeySize>;

  TUdbBaseHash(int bucketCount, int entryCount);

  static std::uint32_t HashKey(const TKey& key);
  // REQUIRES: the key is not present.
  void Add(const TKey& key, int itemId);
  // Item identifier, or -1 when the key is absent.
  int Find(const TKey& key) const;
  // Removes the key if present; true when it was.
  bool Remove(const TKey& key);
  void Clear();
  int Count() const { return FCount; }

private:
  struct TEntry {
    TKey Key{};
    int ItemId = -1;
    int Next = -1;  // next entry of the bucket, or of the free pool
  };
  std::vector<int> FBuckets;  // first entry index, -1 = empty
  std::vector<TEntry> FPool;
  int FFreeHead = -1;
  int FCount = 0;
};

// The hash of the page cache: 1000 buckets, 1000 entries, 8-byte keys
// (a 32-bit zero followed by the 32-bit page address, little-endian).
class THashCollection : public TUdbBaseHash {
public:
  THashCollection() : TUdbBaseHash(1000, 1000) {}
  static TKey KeyOf(TUdbAddress pageAddress);
};

enum TCachePageState : int { cpsEmpty = 0, cpsHolding = 1 };

struct TCachePage {
  std::vector<std::uint8_t> Buffer;  // page-sized once the page was first taken; decrypted content
  TUdbAddress Address = 0;
  TTableId TableId = 0;
  std::uint32_t Flags = 0;  // transfer flags the page was read with
  TCachePageState State = cpsEmpty;
  bool Dirty = false;  // written in the cache only; the file still has the older bytes
  std::uint64_t AccessStamp = 0;
};

class TCacheMgr {
public:
  // (buffer, table identifier, page address, flags): the file's internal
  // read page / write page, which decrypt after reading and encrypt before writing.
  using TPageReadProc = std::function<void(void*, TTableId, TUdbAddress, std::uint32_t)>;
  using TPageWriteProc = std::function<void(const void*, TTableId, TUdbAddress, std::uint32_t)>;
  // (pages, count, table, first page's address, flags): writes `count`
  // adjacent pages in one transfer, encrypting copies as the flags say.
  using TPageRunWriteProc =
      std::function<void(const std::uint8_t* const*, int, TTableId, TUdbAddress, std::uint32_t)>;

  // Largest page count the hash can index.
  static constexpr int MaxPages = 1000;

  void SetReadIO(TPageReadProc proc) { FReadIO = std::move(proc); }
  void SetWriteIO(TPageWriteProc proc) { FWriteIO = std::move(proc); }
  // Optional: without it a flush writes page by page.
  void SetRunWriteIO(TPageRunWriteProc proc) { FRunWriteIO = std::move(proc); }

  // REQUIRES: both procedures set (else 0x2751 "TCacheMgr.Open", "ReadIO"/"WriteIO"),
  // 1 <= pageCount <= MaxPages, pageSize a power of two.
  void Open(int pageCount, std::uint32_t pageSize);
  // Writes the dirty pages out (errors are swallowed: closing never fails), then empties.
  void Close();
  bool IsOpen() const { return !FPages.empty(); }

  // Write-back for `table`: counted, so that brackets of several sessions on
  // one table nest. While it is on, Write and WriteByRef of the table's pages
  // only mark them dirty. Ending it does not write: Flush does.
  void BeginWriteBack(TTableId table);
  void EndWriteBack(TTableId table);
  bool WritesBack(TTableId table) const;
  // Writes the table's dirty pages in ascending address order, each run of
  // adjacent pages with the same transform in one transfer. On a write
  // failure the pages not yet written are dropped (the file keeps their
  // older bytes, as when a write-through fails) and the error propagates.
  void Flush(TTableId table);
  // Every table's dirty pages.
  void FlushAll();
  // Writes the page holding `address` out now if it is dirty (before the file
  // is read or written around the cache there).
  void FlushPage(TUdbAddress address);
  int DirtyCount() const { return static_cast<int>(FDirty.size()); }

  // Copies `length` bytes at `address` out of (into) the cache, reading pages
  // for `table` with `flags` on a miss. Writes go to the file at once.
  void Read(void* buffer, TTableId table, std::uint32_t length, TUdbAddress address,
            std::uint32_t flags);
  void Write(const void* buffer, TTableId table, std::uint32_t length, TUdbAddress address,
             std::uint32_t flags);
  // Pointer to the cached bytes at `address`, valid until the next cache call.
  // REQUIRES: [address, address + length) lies in one page.
  std::uint8_t* ReadByRef(TTableId table, std::uint32_t length, TUdbAddress address,
                          std::uint32_t flags);
  // Writes out the page that was changed in place through ReadByRef.
  // REQUIRES: length == page size and the page cached for `table`.
  void WriteByRef(TTableId table, std::uint32_t length, TUdbAddress address, std::uint32_t flags);

  // Caches `data` (one page) as the clean content of `address` for (table,
  // flags): the bytes the file has just been given there.
  void Install(const void* data, TTableId table, TUdbAddress address, std::uint32_t flags);
  // Dropping a dirty page writes it out first.
  void DropPage(TUdbAddress address);
  void DropTable(TTableId table);
  // Writes the dirty pages out, then empties the cache.
  void Clear();

  int PageCount() const { return static_cast<int>(FPages.size()); }
  std::uint32_t PageSize() const { return FPageSize; }
  std::uint64_t Hits() const { return FHits; }
  std::uint64_t Misses() const { return FMisses; }
  // Cached page holding `address` for any table, or nullptr (for tests and tools).
  const TCachePage* FindPage(TUdbAddress address) const;

private:
  int Lookup(TUdbAddress page) const;
  // Index of a page holding `page` for (table, flags), reading it on a miss.
  int Acquire(TTableId table, TUdbAddress page, std::uint32_t flags, bool readOnMiss);
  int TakePage();
  // A dirty page is written out before it is forgotten.
  void Forget(int index);
  // Forgets without writing (a dirty page's bytes are given up).
  void Discard(int index);
  void MarkDirty(int index);
  // The page's new bytes: left dirty for the end of the write bracket, or
  // written at once (a page the file did not take is dropped, not kept as if
  // it had).
  void StoreChanged(int index, TTableId table, TUdbAddress page, std::uint32_t flags, bool writeBack);
  void MarkClean(int index);
  void WritePageNow(int index);
  void WriteRuns(std::vector<int>& pages);
  // Gives `p` the next access stamp and moves it to the recent end of the
  // replacement order.
  void Stamp(TCachePage& p);
  void Unlink(int index);

  std::uint32_t FPageSize = 0;
  TUdbAddress FPageMask = 0;  // address & mask = address of the page holding it
  std::vector<TCachePage> FPages;
  THashCollection FHash;
  std::uint64_t FAccessCounter = 0;
  // The holding pages in ascending access-stamp order (a doubly linked list
  // through page indexes, -1 ends it), so that the least recently used page
  // is found without a scan; and how many pages are empty.
  std::vector<int> FOlder, FNewer;
  int FOldest = -1, FNewest = -1;
  int FEmptyCount = 0;
  std::uint64_t FHits = 0;
  std::uint64_t FMisses = 0;
  TPageReadProc FReadIO;
  TPageWriteProc FWriteIO;
  TPageRunWriteProc FRunWriteIO;
  std::vector<int> FDirty;  // indexes of the dirty pages, in no order
  std::vector<std::pair<TTableId, int>> FWriteBack;  // table, nesting count
};

}  // namespace udb
