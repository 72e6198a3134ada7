// The database file as a whole: global header, map pages, page allocation.
//
// File layout (byte offsets; pages are 4096 bytes, page n at n * 4096):
//   0     - 253    database header (udbDbHeader.h)
//   768   - 807    security header (udbDbHeader.h)
//   1024  - 1151   global header (TGlobalHdr below)
//   4096  - 12287  pages 1-2: table-header directory of the system tables
//   12288 - 20479  pages 3-4: table-header directory of the user tables
//   20480 -        map pages and owned pages, in any order
//
// Global header (128 bytes at 1024), 32-bit little-endian items by byte offset:
//   OFFSET NAME                   MEANING
//   0-15   reserved
//   16     FreeMapHint            address of a map page with a free entry, 0 if none known
//   20     FirstMapPage           address of the first map page
//   24     MapPageCount           number of map pages in the chain
//   28     UserHeaderFirstFree    free-block list head of the user table-header store
//   32     SystemHeaderFirstFree  free-block list head of the system table-header store
//   36     IndexFirstFree         free-block list head shared by the index-node stores
//   40-127 reserved
//
// Map page (one page):
//   OFFSET SIZE     MEANING
//   0      4        sequence number of this map page in the chain, from 0
//   4      4        address of the next map page, 0 for the last
//   8      2        byte offset in this page of the first free entry, 0 if none
//   10     10       reserved
//   20     2 x 2038 one 16-bit entry per page
// Map page m describes pages m*2038 .. m*2038+2037; page n's entry is at byte
// 20 + 2*(n mod 2038) of map page n div 2038. An entry is
//   0            never handed out (beyond the end of the file, or unused);
//   bit 15 set   free; bits 0-14 = offset of the next free entry of this map
//                page, 0 at the end. The free list is in ascending offset order;
//   otherwise    owned: owner code = table id << 4 | usage (udbTypes.h TPageUsage).
// The entries of pages 0-4 (fixed area) are owned by code 1 so that they are
// never handed out, and every map page is entered in the map with code 2.
//
// Invariants kept by every operation here:
//  1. Every change of the map or global header happens under the header
//     write lock (the table-0 lock of the lock hooks).
//  2. The global header is re-read from the file by the outermost header
//     lock and written back, when dirty, by the matching unlock.
//  3. Map pages and headers are read and written directly, never through
//     the page cache or transformed (map pages read under the header lock
//     are kept until it is released: nobody else can change them meanwhile).
//  4. Freed pages are zero-filled on disk and dropped from the cache.
//  5. FreeMapHint is 0 only when no map page has a free entry (the
//     integrity check holds files to it): allocation then appends at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "udb/storage/udbFile.h"
#include "udb/lock/udbLockHooks.h"
#include "udb/common/udbTypes.h"

namespace udb {

struct TDatabaseHeader;
struct TSecurityHeader;

// Global-header item offsets.
enum TGlobalHdrItem : int {
  ghFreeMapHint = 16,
  ghFirstMapPage = 20,
  ghMapPageCount = 24,
  ghUserHeaderFirstFree = 28,
  ghSystemHeaderFirstFree = 32,
  ghIndexFirstFree = 36,
};

// Byte offsets of the fixed structures.
constexpr TUdbAddress UdbSecurityHeaderOffset = 768;
constexpr TUdbAddress UdbGlobalHeaderOffset = 1024;
constexpr TUdbAddress UdbSystemDirectoryOffset = 4096;
constexpr TUdbAddress UdbUserDirectoryOffset = 12288;
constexpr std::uint32_t UdbDirectorySize = 8192;
// Pages 0-4 hold the fixed area and the two directories.
constexpr int UdbFixedAreaPages = 5;
// Owner code of a page: table << 4 | usage.
constexpr std::uint16_t UdbOwnerCode(TTableId table, TPageUsage usage) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(table) << 4) | usage);
}

class TGlobalHdr {
public:
  static constexpr std::uint32_t DefaultSize = 128;

  // REQUIRES size > 0, else 0x2185 "TGlobalHdr.Initialize".
  void Initialize(std::uint32_t size = DefaultSize);
  // 32-bit item at byte `offset`. REQUIRES 1 <= offset and offset + 4 <= size,
  // else 0x2185 "TGlobalHdr.GlobalInterfaceGetHdrItem", "DB Header. Item offset is out of range".
  std::uint32_t GetItem(int offset) const;
  // Marks the header dirty when the value changes.
  void SetItem(int offset, std::uint32_t value);
  bool Dirty() const { return FDirty; }
  void SetDirty(bool dirty) { FDirty = dirty; }
  bool ReadUnderLock() const { return FReadUnderLock; }
  void SetReadUnderLock(bool v) { FReadUnderLock = v; }
  std::vector<std::uint8_t>& Buffer() { return FBuffer; }
  const std::vector<std::uint8_t>& Buffer() const { return FBuffer; }

private:
  void CheckOffset(int offset, const char* context) const;
  std::vector<std::uint8_t> FBuffer;
  bool FDirty = false;
  bool FReadUnderLock = false;
};

class TMapPageMgr {
public:
  static constexpr int EntriesOffset = 20;
  static constexpr int EntriesPerMap = (UdbPageSize - EntriesOffset) / 2;  // 2038
  static constexpr int SeqOffset = 0;
  static constexpr int NextOffset = 4;
  static constexpr int FreeHeadOffset = 8;
  static constexpr std::uint16_t FreeBit = 0x8000;
  static constexpr std::uint16_t MapPageOwnerCode = puMapPage;  // table 0

  // Decoding an entry (the layout above): free or owned; a free entry links
  // to the next free one, an owned one names its table and usage.
  static constexpr bool IsFreeEntry(std::uint16_t e) { return (e & FreeBit) != 0; }
  static constexpr int NextFreeOffset(std::uint16_t e) { return e & 0x7FFF; }
  static constexpr TTableId EntryTable(std::uint16_t e) { return e >> 4; }
  static constexpr TPageUsage EntryUsage(std::uint16_t e) {
    return static_cast<TPageUsage>(e & 15);
  }
  // Byte offset of entry `index` in its map page.
  static constexpr int EntryOffset(int index) { return EntriesOffset + 2 * index; }

  TMapPageMgr(TUdbFile& file, TGlobalHdr& header);

  // Address of map page k, walking the chain from FirstMapPage.
  // k >= MapPageCount: 0x2185 "TMapPageMgr.SearchMapsForMapPage", "Map Page pageno invalid";
  // a zero address on the way: "Map Page address invalid".
  TUdbAddress SearchMapsForMapPage(int k);
  // Reads the map page at `address` into `page` (page size) and checks it:
  // page-aligned, past the fixed area, inside the file, and (expectedSeq >= 0)
  // carrying that sequence number.
  void ReadMapPage(TUdbAddress address, int expectedSeq, std::uint8_t* page);
  void WriteMapPage(TUdbAddress address, const std::uint8_t* page);
  // While the header lock is held nobody else changes the map: the map pages
  // read or written meanwhile are kept and read again from memory. Turning
  // it on or off forgets them.
  void HoldPages(bool on) {
    FHold = on;
    FHeld.clear();
  }
  // Forgets the map pages' addresses learned by SearchMapsForMapPage.
  void ForgetChain() { FChain.clear(); }
  // Entry index of the first run of `count` consecutive free entries in free-list
  // order, or -1. Changes nothing. A corrupt free list raises 0x2185
  // ("TMapPageMgr.FindEmptyPagesInMap", "Empty segment found is invalid").
  static int FindEmptyPagesInMap(const std::uint8_t* page, int count,
                                 std::uint32_t pageSize = UdbPageSize);
  // Address of the first page of `count` free consecutive pages known to the
  // map (hinted map page first, then the chain), or 0.
  TUdbAddress SearchMapsForEmptyPages(int count);
  // Marks `count` entries from page address `first` as owned by `ownerCode`
  // (free == false) or as free, creating the next map page when the run lies
  // just past the last one, and updates FreeMapHint.
  void SetMapEntryFlags(std::uint16_t ownerCode, TUdbAddress first, int count, bool free);
  // First map page in chain order with a free entry, or 0.
  TUdbAddress SearchMapsForFirstEmptyMapPage();
  // Frees every entry of (table, usage), or of the table with any usage; never
  // the fixed area's entries or map pages. Returns the freed page addresses.
  std::vector<TUdbAddress> ReleaseOwnerEntries(TTableId table, TPageUsage usage, bool allUsages);
  // Rebuilds a map page's free list from the entries' bit 15, in ascending order.
  static void RebuildFreeList(std::uint8_t* page);
  static bool HasFreeEntry(const std::uint8_t* page) {
    return page[FreeHeadOffset] != 0 || page[FreeHeadOffset + 1] != 0;
  }
  static std::uint16_t Entry(const std::uint8_t* page, int index);
  static void SetEntry(std::uint8_t* page, int index, std::uint16_t value);

private:
  void MarkPart(std::uint16_t ownerCode, int mapSeq, int firstIndex, int count, bool free);
  std::uint32_t PageSize() const { return FFile.PageSize(); }

  TUdbFile& FFile;
  TGlobalHdr& FHeader;
  std::vector<std::uint8_t> FWork;  // one page
  bool FHold = false;
  std::unordered_map<TUdbAddress, std::vector<std::uint8_t>> FHeld;  // address -> page
  std::vector<TUdbAddress> FChain;  // address of map page k, as far as walked
};

// One map page as read through TDiskMgr::ForEachMapPage.
struct TMapPageView {
  int Sequence;
  TUdbAddress Address;
  const std::uint8_t* Page;  // page size bytes
};

class TDiskMgr {
public:
  // Creates lock hooks for a lockable file right after it is opened (the lock
  // managers need the open file); they live until Close.
  using TLockHooksFactory = std::function<std::unique_ptr<TUdbLockHooks>(TDiskMgr&)>;

  // The marker an open file holds (exclusive, result unchecked): 1000 bytes
  // beyond every region the lock managers use (table locks end below
  // 0x1800000, record locks at 0x2000000 + address below 0x82000000) and
  // beside the share-mode byte (TUdbFile::ShareLockOffset). At 0x0FF10000 it
  // would cover the record locks of addresses 0x0DF10000-0x0DF103E7. Only a
  // lock, never stored data: files of builds that placed it elsewhere open
  // as they are.
  static constexpr std::int64_t MarkerLockOffset = TUdbFile::ShareLockOffset + 0x1000;
  static constexpr std::int64_t MarkerLockSize = 1000;

  // `hooks` (not owned) take the header lock; nullptr = no locking unless a
  // factory is set.
  explicit TDiskMgr(TUdbLockHooks* hooks = nullptr);
  ~TDiskMgr();
  TDiskMgr(const TDiskMgr&) = delete;
  TDiskMgr& operator=(const TDiskMgr&) = delete;

  // --- configuration (before Open) ---
  void SetFileName(std::string name) { FFileName = std::move(name); }
  const std::string& FileName() const { return FFileName; }
  // Every database uses 4096 (the map layout depends on it); 0 is refused at Open.
  void SetPageSize(std::uint32_t size) { FPageSize = size; }
  std::uint32_t PageSize() const { return FPageSize; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetExclusive(bool v) { FExclusive = v; }
  bool Exclusive() const { return FExclusive; }
  // The retry settings reach the lock managers at once, also while open.
  void SetLockRetryMaximum(int n);
  int LockRetryMaximum() const { return FLockRetryMaximum; }
  void SetLockRetryInterval(int ms);
  int LockRetryInterval() const { return FLockRetryInterval; }
  void SetLockHooks(TUdbLockHooks* hooks) { FExternalHooks = hooks; }
  void SetLockHooksFactory(TLockHooksFactory factory) { FHooksFactory = std::move(factory); }
  TUdbLockHooks& LockHooks();
  // The XOR key of the page transform; UdbDefaultXorKey() unless set.
  void SetXorKey(std::string key) { FXorKey = std::move(key); }
  // The master key: becomes the Blowfish key of the file at Open. Setting it
  // on an open file raises ("Cannot set Crypt key on an opened file").
  void SetMasterKey(std::string key);
  const std::string& MasterKey() const { return FMasterKey; }

  // Opens FileName() (or `fileName`): 0x2185 "TDiskMgr.Open" "PageSize is 0",
  // 0x2B02 (text = file name) when it does not exist, TUdbFile's errors, then
  // reads the global header under the header read lock and takes the marker lock.
  void Open();
  void Open(const std::string& fileName);
  // Writes a dirty global header, releases every lock and closes. Never throws.
  void Close();
  bool IsOpen() const { return FFile.IsOpen(); }
  // The file's read-only attribute was clear at Open (no write permission bit
  // set means read-only); only a lockable file takes locks.
  bool Lockable() const { return FLockable; }

  // --- blocks ---
  // Positioned transfer of any length; through the page cache when flags has
  // tfCached, else straight to the file. tfXor / tfBlowfish transform whole
  // pages for `table`.
  void ReadBlock(TUdbAddress address, std::uint32_t length, std::uint32_t flags, TTableId table,
                 void* buffer);
  void WriteBlock(TUdbAddress address, std::uint32_t length, std::uint32_t flags, TTableId table,
                  const void* data);
  // Up to `count` consecutive pages from `firstPage` (page-aligned) in one
  // file read that goes past the page cache: nothing is taken into the cache
  // or evicted from it. A page the cache holds for `table` with the same
  // transform is copied from the cache instead (it is what a read through
  // the cache would answer). Returns the number of pages in `buffer`, fewer
  // than `count` where the file ends. For scans that read far more pages than
  // the cache keeps.
  // Whether the page cache holds the page at `page` as a read through it
  // with `flags` for `table` would use it.
  bool PageCached(TUdbAddress page, std::uint32_t flags, TTableId table) const;
  int ReadPagesPastCache(TUdbAddress firstPage, int count, std::uint32_t flags, TTableId table,
                         std::uint8_t* buffer);
  // REQUIRES flags has tfCached and the range lies in one page. The pointer is
  // valid until the next cache call.
  std::uint8_t* ReadBlockByRef(TUdbAddress address, std::uint32_t length, std::uint32_t flags,
                               TTableId table);
  // Writes out the whole cached page at `address` (length = page size).
  void WriteBlockByRef(TUdbAddress address, std::uint32_t length, std::uint32_t flags,
                       TTableId table);
  // Also forgets which of the table's pages CheckOwnedBlock found owned.
  void DropTableFromCache(TTableId table);
  // The cached pages of `table` are valid for one value of its header's
  // change counter: the value read when they were last validated, or written
  // by this connection itself. Called with the counter just read under the
  // table's lock: a different value (or none known yet) means the table may
  // have changed elsewhere, so its pages are dropped. Returns true then.
  // The same value costs one look-up.
  bool ValidateTableCache(TTableId table, std::uint32_t changeCounter);
  // After this connection wrote the table's header (under its write lock):
  // its write-through pages are current for the new counter.
  void NoteTableChangeCounter(TTableId table, std::uint32_t changeCounter);
  // The change counter of `table` this connection last read or wrote (0
  // before the first): it moves with every change made through this
  // connection, and with another's once a bracket here has seen it.
  std::uint32_t KnownTableChangeCounter(TTableId table) const {
    const auto it = FCacheCounters.find(table);
    return it == FCacheCounters.end() ? 0 : it->second;
  }

  // --- write-back of a table's pages during its write bracket ---
  // On (the default), the pages a table write bracket writes through the
  // cache stay there until FlushTable, called when the outermost bracket
  // ends, before its lock is released; off, every write goes to the file at
  // once. Switching affects brackets begun afterwards.
  void SetWriteBack(bool on) { FWriteBack = on; }
  bool WriteBack() const { return FWriteBack; }
  // Returns whether write-back was begun (pass the result to EndWriteBack).
  bool BeginWriteBack(TTableId table);
  // Ends one BeginWriteBack that returned true; writes nothing.
  void EndWriteBack(TTableId table);
  // Writes the table's dirty pages, each once, in address order.
  void FlushTable(TTableId table);

  // --- pages (each under the header write lock) ---
  // `count` consecutive pages for (owner, usage), from the map or appended;
  // `content` is count * page size bytes written with `flags`, nullptr = zeros.
  // Returns the first page's address.
  TUdbAddress AllocatePages(int count, TTableId owner, TPageUsage usage, std::uint32_t flags,
                            const void* content);
  // Makes the content of pages being allocated once their place is known:
  // (first page's address, count * page size zero bytes to fill).
  using TPageFill = std::function<void(TUdbAddress first, std::uint8_t* content)>;
  // As above, with the content given by `fill` (called once, under the
  // header write lock, before anything is written); each page is written once.
  TUdbAddress AllocatePages(int count, TTableId owner, TPageUsage usage, std::uint32_t flags,
                            const TPageFill& fill);
  // Writes `count` pages of `content` (nullptr = zeros) at the end of the file,
  // untransformed and unmarked.
  TUdbAddress AppendPages(const void* content, int count);
  // REQUIRES address page-aligned and past the fixed area.
  void ReleasePages(TUdbAddress address, int count);
  void ReleaseOwnerPages(TTableId table, TPageUsage usage, bool allUsages);
  // Best allocation size in bytes for blocks of `request` bytes.
  static std::uint32_t GetBestPageRequestSize(std::uint32_t request,
                                              std::uint32_t pageSize = UdbPageSize);

  // --- global header ---
  std::uint32_t GetHdrItem(int offset) const { return FHeader.GetItem(offset); }
  void SetHdrItem(int offset, std::uint32_t value) { FHeader.SetItem(offset, value); }
  // Nested calls keep the outer lock (a nested write lock upgrades a read lock).
  // The outermost lock re-reads the header; the outermost unlock writes it if dirty.
  void LockHeaderForRead() { LockHeader(false); }
  void LockHeaderForWrite() { LockHeader(true); }
  void UnlockHeader();
  bool HeaderLocked() const { return FHeaderLockDepth > 0; }
  // Reads the global header from the file. REQUIRES the header lock (0x2808 "TDiskMgr.ReadHeader").
  void ReadHeader();
  void WriteHeader();

  // --- fixed headers ---
  // The database header, CRC-checked (0x2301 on mismatch).
  TDatabaseHeader ReadDatabaseHeader();
  // The security header: a wrong SecurityCRC raises 0x2103 ("TDiskMgr.ReadSecurityHeader",
  // "The Security Header CRC is incorrect").
  TSecurityHeader ReadSecurityHeader();
  // Compares the security header's digest with the master key's; a mismatch
  // raises 0x2103 "The MasterKey is incorrect" and forgets the master key.
  void CheckMasterKey();

  // --- ownership ---
  // Addresses read from the file (free-list heads and links, table-header
  // addresses, record addresses, blob chains, index nodes) are checked here
  // before anything is written to them: every page of [address, address +
  // length) must lie past the fixed area and inside the file and be owned by
  // `ownerCode` (table << 4 | usage) in the map. Otherwise raises 0x2185
  // (`context`, "Address %d lies outside the pages of table %d (%s): page %lld
  // is ..."). Pages found owned are remembered until the owner's cached pages
  // are dropped (another process changed its table) or pages are freed, so
  // the map is read once per page, not once per write.
  void CheckOwnedBlock(TUdbAddress address, std::uint32_t length, std::uint16_t ownerCode, const char* context);

  // --- inspection ---
  std::int64_t FileSize() const { return FFile.FileSize(); }
  bool FileReaches(std::int64_t end) const { return FFile.Reaches(end); }
  // The map entry of the page holding `address` (under the header read lock);
  // 0 for a page past the last map page's range.
  std::uint16_t GetMapEntry(TUdbAddress address);
  // Validates the whole map chain (count against the file size, every
  // address, sequence numbers, chain end) under the header read lock, and
  // calls `visit` for each map page in chain order.
  void ForEachMapPage(const std::function<void(const TMapPageView&)>& visit);

  TUdbFile& File() { return FFile; }
  TCacheMgr& Cache() { return FFile.Cache(); }
  TMapPageMgr& Map() { return FMap; }
  TGlobalHdr& GlobalHeader() { return FHeader; }

private:
  void LockHeader(bool write);
  void ZeroFillPage(TUdbAddress address);

  std::string FFileName;
  std::uint32_t FPageSize = UdbPageSize;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FLockable = false;
  int FLockRetryMaximum = 10;
  int FLockRetryInterval = 200;
  std::string FXorKey;
  std::string FMasterKey;
  TUdbFile FFile;
  TGlobalHdr FHeader;
  TMapPageMgr FMap;
  TUdbLockHooks* FExternalHooks = nullptr;
  TLockHooksFactory FHooksFactory;
  std::unique_ptr<TUdbLockHooks> FOwnedHooks;
  TUdbLockHooks* FActiveHooks = nullptr;
  int FHeaderLockDepth = 0;
  bool FHeaderWriteLocked = false;
  bool FWriteBack = true;
  std::vector<std::uint8_t> FPageBuf;  // one page, straight transfers
  // Page number -> owner code, as CheckOwnedBlock found them in the map.
  std::unordered_map<std::int64_t, std::uint16_t> FKnownOwners;
  // Per table: the header change counter its cached pages belong to.
  std::unordered_map<TTableId, std::uint32_t> FCacheCounters;
  void ForgetOwners(TTableId table);
};

// Holds the header lock for a scope; the destructor unlocks and swallows
// errors (use Release() to see them).
class THeaderLock {
public:
  THeaderLock(TDiskMgr& disk, bool write) : FDisk(&disk) {
    write ? disk.LockHeaderForWrite() : disk.LockHeaderForRead();
  }
  ~THeaderLock();
  // Unlocks now; errors (writing the header) propagate.
  void Release();
  THeaderLock(const THeaderLock&) = delete;
  THeaderLock& operator=(const THeaderLock&) = delete;

private:
  TDiskMgr* FDisk;
};

// For TDiskMgr::SetLockHooksFactory: hooks on the opened file's descriptor,
// file name and lock retry settings.
std::function<std::unique_ptr<TUdbLockHooks>(TDiskMgr&)> UdbFileLockHooksFactory();

}  // namespace udb
