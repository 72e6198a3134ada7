/*
 * Checks a database file read-only and collects every problem found, rather than stopping at the
 * first. TChecker::Run goes through its stages in order: the fixed area, the table directories,
 * the map-page chain, the page owners and the table-header store. After that it loads the
 * catalogue definitions and checks each table's records, blob chains and indexes. Per-store block
 * grids record each block as used or free; a second claim on a block is reported, and blocks
 * claimed by nothing are reported at the end. Raised errors release locks and close the file
 * before propagating.
 */
#include "udb/database/udbIntegrity.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "udb/database/udbCatalog.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbDbHeader.h"
#include "udb/storage/udbDisk.h"
#include "udb/common/udbEndian.h"
#include "udb/index/udbIndexManager.h"
#include "udb/index/udbNode.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableDef.h"
#include "udb/table/udbTableDefMgr.h"
#include "udb/table/udbTableDefText.h"
#include "udb/table/udbTableHeader.h"

#define UDB_UNIT "udbIntegrity"

namespace udb {

namespace {

// kMinFileSize is the fixed area plus one more page; a shorter file gets a single problem and no
// further checks.
constexpr const char* kContext = "TUdbIntegrity.Check";
constexpr std::uint32_t kPage = UdbPageSize;
constexpr std::int64_t kMinFileSize = (UdbFixedAreaPages + 1) * static_cast<std::int64_t>(kPage);
// kMaxBlobBlock is the upper bound CheckTable accepts for a definition's blob block size.
constexpr int kMaxBlobBlock = static_cast<int>(MaxBlockSize);

// PageUsageName returns null for usage codes it does not name; these are printed as "unknown".
const char* UsageName(TPageUsage usage) {
  const char* name = PageUsageName(usage);
  return name ? name : "unknown";
}

// One block of a store, found through the pages its owner holds in the map.
struct TBlock {
  // Every block starts as Unknown. It becomes Used when a table header, live record, blob chain or
  // index node claims it, and Free when a free-list walk reaches it. Whatever is still Unknown at
  // the end is reported as lost.
  enum TState : std::uint8_t { Unknown, Used, Free };
  // Run lets a free run be kept within one allocation run, and keeps lost-block ranges from
  // joining blocks of different runs.
  int Run = 0;          // allocation run (consecutive pages allocated together)
  TState State = Unknown;
  std::string What;     // what uses it, for messages
};

// The blocks of one store: every page of (table, usage) cut into allocation
// runs and blocks as the store allocates them.
struct TGrid {
  TTableId Table = 0;
  TPageUsage Usage{};
  std::uint32_t BlockSize = 0;
  std::uint32_t Flags = 0;  // transfer flags of reads
  std::string Label;        // "record store"
  // Blocks is keyed by block start address and holds only valid starts. Find therefore returns
  // null both for addresses outside the store and for addresses inside a block but not at its
  // start.
  std::map<TUdbAddress, TBlock> Blocks;

  TBlock* Find(TUdbAddress a) {
    auto it = Blocks.find(a);
    return it == Blocks.end() ? nullptr : &it->second;
  }
};

// Per-table state shared by the stages. Live holds the images of live records, which the index
// checks use. Captured holds the bytes of the blob field named CaptureField for each record
// address; this is set only for the two catalogue tables, so CheckCatalogue can parse the
// definitions they store.
struct TTableInfo {
  TTableId Id = 0;
  TUdbAddress HeaderAddress = 0;
  bool System = false;
  std::string Name;
  std::unique_ptr<TTableDef> Def;  // null when the definition is unknown
  std::vector<std::uint8_t> Header;
  bool HeaderOk = false;
  TGrid Records, Blobs, Index;
  std::map<TUdbAddress, std::vector<std::uint8_t>> Live;     // live record images
  std::map<TUdbAddress, std::vector<std::uint8_t>> Captured; // blob bytes of one field
  std::string CaptureField;                                  // field whose blobs are captured
};

// Entry layout check before any comparison: the values the bitmap announces
// must fit the entry.
bool EntryWellFormed(const TBTree& tree, const std::uint8_t* entry, int keySize) {
  const std::uint8_t* bitmap = entry + EntryKeyOffset;
  int pos = EntryKeyOffset + tree.KeyDataOffset();
  for (int i = 0; i < tree.KeyFieldCount(); ++i) {
    if (!KeyFieldHasValue(bitmap, i)) continue;
    const TKeyFieldItem& f = tree.KeyFields()[static_cast<std::size_t>(i)];
    int size;
    if (f.DataType == ftString) {
      // The 2-byte length must itself lie inside the entry before it is read.
      if (pos + 2 > keySize) return false;
      const int len = GetLE16(entry + pos);
      if (len > std::min(f.FieldSize, MaxStringKeyBytes)) return false;
      size = 2 + len;
    } else {
      size = KeyCoreDataSize(f.DataType);
    }
    pos += size;
    if (pos > keySize) return false;
  }
  return true;
}

// Walk state for one index. Depth comes from the table header. Previous and HavePrevious carry the
// last well-formed leaf entry across leaves, so order is also checked at leaf boundaries. Leaves
// keeps each leaf's stored links in left-to-right walk order for the chain check. EntriesPerRecord
// counts the leaf entries that point at each record address.
struct TIndexWalk {
  TTableInfo* Table = nullptr;
  TIndexItem* Item = nullptr;
  std::string Label;  // index "name"
  int Depth = 1;
  int NodeSize = 0;
  int KeySize = 0;
  std::vector<std::uint8_t> Previous;  // last well-formed leaf entry
  bool HavePrevious = false;
  std::vector<std::pair<TUdbAddress, std::pair<TUdbAddress, TUdbAddress>>> Leaves;  // address, (prev, next)
  std::map<TUdbAddress, int> EntriesPerRecord;
};

// The stages share FEntries, FCovered, FMapPages, FById and the grids, so they must run in Run's
// order. Each stage reads structures the earlier ones built or marked.
class TChecker {
public:
  TChecker(const std::string& path, const TIntegrityOptions& options) : FPath(path), FOptions(options) {}
  std::vector<TIntegrityProblem> Run();

private:
  // The table name is left empty here; Run fills it from FById once the catalogue has supplied the
  // names.
  void Problem(TTableId table, TUdbAddress address, std::string message) {
    FProblems.push_back(TIntegrityProblem{table, {}, address, std::move(message)});
  }
  // --- reading ---
  bool Read(TUdbAddress address, std::uint32_t length, std::uint32_t flags, TTableId table, void* buffer,
            TTableId reportTable);
  // Reads without transfer flags or table, and reports under table 0. It is used for the
  // directories, map pages, table headers and free pages.
  bool ReadRaw(TUdbAddress address, std::uint32_t length, void* buffer) {
    return Read(address, length, 0, 0, buffer, 0);
  }
  std::string Describe(TUdbAddress address, std::uint16_t expectedCode) const;
  std::string OwnerText(std::uint16_t code) const;

  // --- stages ---
  bool CheckFixedArea(std::uint32_t& securityLevel, int& formatMinor, bool& securityCrcOk);
  void OpenFile(std::uint32_t securityLevel);
  void ReadDirectories();
  void LockTables();
  void UnlockTables() noexcept;
  void CheckMap();
  // One map page of the chain, the k-th: its sequence number, free list and
  // entries (copied into FEntries). True when it has a free entry.
  bool CheckMapPage(std::int64_t k, TUdbAddress address, const std::uint8_t* page);
  // Free list: ascending offsets of free entries; `linked` receives them.
  // False when the list is damaged (then `linked` is incomplete).
  bool CheckMapFreeList(std::int64_t k, TUdbAddress address, const std::uint8_t* page,
                        std::set<int>& linked);
  void ReportUnmappedPages();
  // FreeMapHint names a map page of the chain with a free entry; 0 only when none has one.
  void CheckFreeMapHint(const std::vector<TUdbAddress>& chain,
                        const std::map<TUdbAddress, bool>& hasFree);
  void CheckPageOwners();
  void CheckHeaderStore();
  void LoadDefinition(TTableInfo& t, int securityLevel);
  void CheckCatalogue(TTableInfo& catalogue);
  void CheckTable(TTableInfo& t);
  void CheckTableHeader(TTableInfo& t);
  void CheckRecords(TTableInfo& t);
  bool CheckBlobChain(TTableInfo& t, TUdbAddress record, const TInternalFieldItem& field, TUdbAddress head,
                      std::uint32_t length, std::vector<std::uint8_t>* capture);
  void CheckIndexes(TTableInfo& t);
  // Walks the subtree at `address`; false when it cannot be counted. `firstKey`
  // receives the key bytes of its first entry, `count` its records.
  bool WalkIndexNode(TIndexWalk& w, TUdbAddress address, int level, const std::string& from,
                     std::vector<std::uint8_t>& firstKey, std::int64_t& count);
  // The parts of the walk. Claims the node's block for this index; false
  // when it is no index block or already used.
  bool ClaimIndexNode(TIndexWalk& w, TUdbAddress address, const std::string& from);
  // Reads the node and checks its header against its level: `leaf` and the
  // entry count `n`; false when its entries cannot be read.
  bool ReadIndexNode(TIndexWalk& w, TUdbAddress address, int level, std::vector<std::uint8_t>& node,
                     bool& leaf, int& n);
  // Entry lengths and key layouts; true per entry whose key can be compared.
  std::vector<bool> CheckIndexEntries(TIndexWalk& w, TUdbAddress address,
                                      const std::vector<std::uint8_t>& node, int n);
  // Leaf order and chain, entries against the live records; `count` += entries.
  void CheckLeafEntries(TIndexWalk& w, TUdbAddress address, const std::vector<std::uint8_t>& node,
                        int n, const std::vector<bool>& wellFormed, std::int64_t& count);
  // Walks the children of an interior node; false when a subtree cannot be counted.
  bool WalkChildren(TIndexWalk& w, TUdbAddress address, int level,
                    const std::vector<std::uint8_t>& node, int n, std::int64_t& count);
  void ReportLeftovers(TTableInfo& t, TGrid& grid, const char* what);

  void BuildGrid(TGrid& grid, TTableId table, TPageUsage usage, std::uint32_t blockSize,
                 std::uint32_t flags, std::string label);
  using TFindBlock = std::function<std::pair<TGrid*, TBlock*>(TUdbAddress)>;
  void WalkFreeList(TUdbAddress head, const TFindBlock& find, TTableId table, const std::string& label,
                    TUdbAddress headAt, std::uint16_t expectedCode);

  std::string FPath;
  TIntegrityOptions FOptions;
  std::vector<TIntegrityProblem> FProblems;
  TDiskMgr FDisk;
  std::int64_t FFileSize = 0;
  std::int64_t FPages = 0;
  std::vector<std::uint16_t> FEntries;  // map entry per page of the file
  std::vector<bool> FCovered;           // the page has an entry in a map page of the chain
  std::set<std::int64_t> FMapPages;     // page numbers of the map chain
  std::vector<TTableInfo> FTables;      // directory order: system, then user
  std::map<TTableId, TTableInfo*> FById;
  std::vector<std::pair<TTableId, bool>> FHeldLocks;
  int FSecurityLevel = 0;
  bool FHasSystemCatalogue = false;
  TGrid FHeaderGrid;
};

// ---------------------------------------------------------------------------
// reading and describing

bool TChecker::Read(TUdbAddress address, std::uint32_t length, std::uint32_t flags, TTableId table, void* buffer,
                    TTableId reportTable) {
  // Addresses of zero or below, and reads running past the last whole page, are reported before
  // the disk manager is asked. A disk error becomes a problem too; false tells the caller to skip
  // the structure.
  if (address <= 0 || static_cast<std::int64_t>(address) + length > FPages * kPage) {
    Problem(reportTable, address, UdbFormat("cannot read %u bytes at %d: outside the file", length, address));
    return false;
  }
  try {
    FDisk.ReadBlock(address, length, flags, table, buffer);
    return true;
  } catch (const std::exception& e) {
    Problem(reportTable, address, UdbFormat("cannot read %u bytes: %s", length, e.what()));
    return false;
  }
}

// Turns a map entry into words: 0 is owned by nothing, free entries are free, and any other entry
// gives its usage, and its table when that is not 0.
std::string TChecker::OwnerText(std::uint16_t code) const {
  if (code == 0) return "owned by nothing";
  if (TMapPageMgr::IsFreeEntry(code)) return "free";
  const TTableId table = TMapPageMgr::EntryTable(code);
  const TPageUsage usage = TMapPageMgr::EntryUsage(code);
  if (table == 0) return UdbFormat("a %s page", UsageName(usage));
  return UdbFormat("a %s page of table %d", UsageName(usage), table);
}

// Explains why an address is not a block of the expected store. It may lie outside the file, in a
// page beyond the map chain, in a page owned by the expected store but off a block start, or in a
// page owned by something else.
std::string TChecker::Describe(TUdbAddress address, std::uint16_t expectedCode) const {
  if (address <= 0 || static_cast<std::int64_t>(address) >= FPages * kPage) return "outside the file";
  const std::int64_t page = address / kPage;
  if (!FCovered[page]) return UdbFormat("in page %lld, beyond the map", static_cast<long long>(page));
  const std::uint16_t code = FEntries[page];
  if (code == expectedCode)
    return UdbFormat("not the start of a block in page %lld", static_cast<long long>(page));
  return UdbFormat("in page %lld, %s", static_cast<long long>(page), OwnerText(code).c_str());
}

// ---------------------------------------------------------------------------
// fixed area

bool TChecker::CheckFixedArea(std::uint32_t& securityLevel, int& formatMinor, bool& securityCrcOk) {
  std::error_code ec;
  FFileSize = static_cast<std::int64_t>(std::filesystem::file_size(FPath, ec));
  // Without a size nothing can be checked, so this is raised instead of reported.
  if (ec) UdbRaise(UdbErr::FileNotFound, kContext, FPath);
  if (FFileSize < kMinFileSize) {
    Problem(0, 0, UdbFormat("the file has %lld bytes, too short for a database (at least %lld)",
                            static_cast<long long>(FFileSize), static_cast<long long>(kMinFileSize)));
    return false;
  }
  // A partial last page is reported and then ignored, because FPages rounds down.
  if (FFileSize % kPage != 0)
    Problem(0, 0, UdbFormat("the file size %lld is not a whole number of %u-byte pages",
                            static_cast<long long>(FFileSize), kPage));
  FPages = FFileSize / kPage;

  // The header bytes are read with a plain stream, before the disk manager is opened by OpenFile.
  std::vector<std::uint8_t> fixed(1024, 0);
  {
    std::ifstream in(FPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(fixed.data()), static_cast<std::streamsize>(fixed.size()));
    if (in.gcount() != static_cast<std::streamsize>(fixed.size())) UdbRaise(UdbErr::DiskReadFailure, kContext, FPath);
  }
  const std::uint8_t* db = fixed.data();
  if (!DatabaseHeaderCrcValid(db))
    Problem(0, 250, UdbFormat("database header CRC is %08X, the header's bytes give %08X", GetLE32(db + 250),
                              ComputeDatabaseHeaderCrc(db)));
  TDatabaseHeader header = DecodeDatabaseHeader(db);
  if (header.HeaderKind != 1) Problem(0, 0, UdbFormat("database header kind is %u, expected 1", header.HeaderKind));
  int major = 0, diskFormat = 0;
  formatMinor = 0;
  // formatMinor decides in Run whether a system catalogue must exist.
  if (!ParseFormatVersion(header.FormatVersion, major, formatMinor, diskFormat))
    Problem(0, 204, "format version '" + header.FormatVersion + "' is not readable");
  if (header.DefaultSortOrder != soANSI && header.DefaultSortOrder != soASCII)
    Problem(0, 200, UdbFormat("default sort order %d is unknown", static_cast<int>(header.DefaultSortOrder)));
  securityLevel = header.SecurityLevel;

  const std::uint8_t* sec = fixed.data() + UdbSecurityHeaderOffset;
  securityCrcOk = SecurityHeaderCrcValid(sec);
  if (!securityCrcOk)
    Problem(0, UdbSecurityHeaderOffset + 36,
            UdbFormat("security header CRC is %08X, the header's bytes give %08X", GetLE32(sec + 36),
                      ComputeSecurityHeaderCrc(sec)));
  // A key mismatch is raised only when the security header's CRC holds, so a damaged header is
  // reported rather than taken for a wrong key. With no key given, OpenFile raises instead for
  // encrypted files.
  if (securityLevel > 0 && securityCrcOk && !FOptions.MasterKey.empty() &&
      DecodeSecurityHeader(sec).MasterKeyDigest != MasterKeyDigest(FOptions.MasterKey))
    UdbRaise(UdbErr::DataCorruption, kContext, "The MasterKey is incorrect");
  return true;
}

// An encrypted file needs a key. The file is always opened read-only, and the key is passed on
// only when one was given.
void TChecker::OpenFile(std::uint32_t securityLevel) {
  if (securityLevel > 0 && FOptions.MasterKey.empty())
    UdbRaise(UdbErr::InvalidPasswordOrUserName, kContext, "The database is encrypted: a master key is required");
  FDisk.SetFileName(FPath);
  FDisk.SetReadOnly(true);
  if (!FOptions.MasterKey.empty()) FDisk.SetMasterKey(FOptions.MasterKey);
  FDisk.Open();
}

// ---------------------------------------------------------------------------
// directories and locks

void TChecker::ReadDirectories() {
  // Scans the system directory, then the user directory. A slot with id 0 ends a list, and every
  // later slot must be zero. Ids must lie in the directory's range and be unique across both
  // directories, and no two tables may share a header address. Rejected slots never enter FTables,
  // so no later stage sees them.
  std::set<TTableId> ids;
  std::map<TUdbAddress, TTableId> headerOwners;
  for (bool system : {true, false}) {
    const TUdbAddress at = system ? UdbSystemDirectoryOffset : UdbUserDirectoryOffset;
    const TTableId base = system ? TTableHeaderMgr::SystemIdentifierBase : TTableHeaderMgr::UserIdentifierBase;
    const char* kind = system ? "system" : "user";
    std::vector<std::uint8_t> dir(UdbDirectorySize);
    if (!ReadRaw(at, UdbDirectorySize, dir.data())) continue;
    bool ended = false;
    for (int s = 0; s < TTableHeaderMgr::SlotCount; ++s) {
      // Each slot is 8 bytes: the table id, then the header address, both little-endian.
      const TTableId id = static_cast<TTableId>(GetLE32(dir.data() + 8 * s));
      const TUdbAddress header = static_cast<TUdbAddress>(GetLE32(dir.data() + 8 * s + 4));
      const TUdbAddress slotAt = at + 8 * s;
      if (ended) {
        if (id != 0 || header != 0)
          Problem(0, slotAt, UdbFormat("%s directory slot %d (table %d) follows the end of the list", kind, s, id));
        continue;
      }
      if (id == 0) {
        ended = true;
        if (header != 0) Problem(0, slotAt, UdbFormat("%s directory slot %d ends the list but has header address %d", kind, s, header));
        continue;
      }
      if (id < base || id >= base + TTableHeaderMgr::SlotCount) {
        Problem(0, slotAt, UdbFormat("%s directory slot %d holds table id %d, outside %d..%d", kind, s, id, base,
                                     base + TTableHeaderMgr::SlotCount - 1));
        continue;
      }
      if (!ids.insert(id).second) {
        Problem(id, slotAt, UdbFormat("%s directory slot %d repeats table id %d", kind, s, id));
        continue;
      }
      if (auto it = headerOwners.find(header); it != headerOwners.end()) {
        Problem(id, slotAt, UdbFormat("the table header at %d is also the header of table %d", header, it->second));
        continue;
      }
      headerOwners[header] = id;
      TTableInfo info;
      info.Id = id;
      info.HeaderAddress = header;
      info.System = system;
      FTables.push_back(std::move(info));
    }
  }
  // FById is filled only after FTables stops growing; pointers taken during the push_backs could
  // be left dangling by reallocation.
  for (TTableInfo& t : FTables) FById[t.Id] = &t;
}

// Each table is locked and recorded with the same flag, so UnlockTables releases exactly what was
// taken.
void TChecker::LockTables() {
  for (const TTableInfo& t : FTables) {
    FDisk.LockHooks().LockTable(t.Id, false);
    FHeldLocks.emplace_back(t.Id, false);
  }
}

// Unlocks in reverse order and swallows errors, so it can run in Run's catch handler without
// replacing the exception being rethrown.
void TChecker::UnlockTables() noexcept {
  for (auto it = FHeldLocks.rbegin(); it != FHeldLocks.rend(); ++it) {
    try {
      FDisk.LockHooks().UnlockTable(it->first, it->second);
    } catch (...) {
    }
  }
  FHeldLocks.clear();
}

// ---------------------------------------------------------------------------
// map

void TChecker::CheckMap() {
  // Walks the chain from ghFirstMapPage for at most the smaller of MapPageCount and maxMaps pages.
  // maxMaps bounds the walk when the count is damaged. With E entries per map page, a file of 2E+1
  // pages gives maxMaps = 3.
  const std::uint32_t first = FDisk.GetHdrItem(ghFirstMapPage);
  const std::uint32_t count = FDisk.GetHdrItem(ghMapPageCount);
  const std::int64_t maxMaps = FPages / TMapPageMgr::EntriesPerMap + 1;
  // Every page starts uncovered with entry 0; pages no map page reaches stay uncovered and are
  // reported by ReportUnmappedPages.
  FEntries.assign(static_cast<std::size_t>(FPages), 0);
  FCovered.assign(static_cast<std::size_t>(FPages), false);
  if (count == 0 || count > maxMaps)
    Problem(0, UdbGlobalHeaderOffset + ghMapPageCount,
            UdbFormat("MapPageCount %u does not fit a file of %lld pages", count, static_cast<long long>(FPages)));
  const std::int64_t walk = std::min<std::int64_t>(count, maxMaps);

  std::vector<std::uint8_t> page(kPage);
  std::vector<TUdbAddress> chain;
  std::map<TUdbAddress, bool> hasFree;
  TUdbAddress address = static_cast<TUdbAddress>(first);
  // referrer is the address of the field that holds the current link, so each chain problem points
  // at where the bad pointer is stored.
  TUdbAddress referrer = UdbGlobalHeaderOffset + ghFirstMapPage;
  bool chainOk = true;
  for (std::int64_t k = 0; k < walk; ++k) {
    if (address == 0) {
      Problem(0, referrer, UdbFormat("the map chain ends after %lld map pages; MapPageCount is %u",
                                     static_cast<long long>(k), count));
      chainOk = false;
      break;
    }
    const std::int64_t pageNo = address / static_cast<std::int64_t>(kPage);
    // Ends the walk at a misaligned address, a page in the fixed area or past the file, or a page
    // already in the chain. The last of these catches loops.
    if (address < 0 || address % kPage != 0 || pageNo < UdbFixedAreaPages || pageNo >= FPages ||
        FMapPages.count(pageNo)) {
      Problem(0, referrer,
              UdbFormat("map page %lld: address %d is %s", static_cast<long long>(k), address,
                        FMapPages.count(pageNo) ? "already in the chain (a loop)" : "not a page of the file past the fixed area"));
      chainOk = false;
      break;
    }
    if (!ReadRaw(address, kPage, page.data())) {
      chainOk = false;
      break;
    }
    FMapPages.insert(pageNo);
    chain.push_back(address);
    hasFree[address] = CheckMapPage(k, address, page.data());
    referrer = address + TMapPageMgr::NextOffset;
    address = static_cast<TUdbAddress>(GetLE32(page.data() + TMapPageMgr::NextOffset));
  }
  // An onward link from the last map page is reported only when the whole count was walked without
  // a break.
  if (chainOk && address != 0 && walk == static_cast<std::int64_t>(count))
    Problem(0, referrer, UdbFormat("the last map page (MapPageCount %u) points on to %d", count, address));

  ReportUnmappedPages();
  CheckFreeMapHint(chain, hasFree);
}

// Entry i of chain page k covers file page k*EntriesPerMap + i. When the free list is readable,
// every free entry must be on it. Entries for pages past the end of the file must be 0.
bool TChecker::CheckMapPage(std::int64_t k, TUdbAddress address, const std::uint8_t* page) {
  const std::uint32_t seq = GetLE32(page + TMapPageMgr::SeqOffset);
  if (seq != static_cast<std::uint32_t>(k))
    Problem(0, address,
            UdbFormat("map page %lld carries sequence number %u", static_cast<long long>(k), seq));
  std::set<int> linked;
  const bool listOk = CheckMapFreeList(k, address, page, linked);
  bool anyFree = false;
  for (int i = 0; i < TMapPageMgr::EntriesPerMap; ++i) {
    const std::int64_t n = k * TMapPageMgr::EntriesPerMap + i;
    const int off = TMapPageMgr::EntryOffset(i);
    const std::uint16_t e = TMapPageMgr::Entry(page, i);
    if (TMapPageMgr::IsFreeEntry(e)) {
      anyFree = true;
      if (listOk && !linked.count(off))
        Problem(0, address,
                UdbFormat("map entry of page %lld is free but not on the map page's free list",
                          static_cast<long long>(n)));
    }
    if (n < FPages) {
      FEntries[n] = e;
      FCovered[n] = true;
    } else if (e != 0) {
      Problem(0, address,
              UdbFormat("map entry of page %lld, beyond the end of the file, is 0x%04X",
                        static_cast<long long>(n), e));
    }
  }
  return anyFree;
}

bool TChecker::CheckMapFreeList(std::int64_t k, TUdbAddress address, const std::uint8_t* page,
                                std::set<int>& linked) {
  // The free list links entries by their byte offset within the map page. Each offset must fall on
  // an entry and be strictly greater than the one before, which also ends any cycle. The entry
  // must be marked free, and it holds the next offset. On false, linked is incomplete, so
  // CheckMapPage skips its not-on-list check.
  for (int off = GetLE16(page + TMapPageMgr::FreeHeadOffset), prev = 0; off != 0;) {
    const int entryIndex = (off - TMapPageMgr::EntriesOffset) / 2;
    if (off < TMapPageMgr::EntriesOffset ||
        off >= TMapPageMgr::EntryOffset(TMapPageMgr::EntriesPerMap) ||
        (off - TMapPageMgr::EntriesOffset) % 2 != 0) {
      Problem(0, address, UdbFormat("map free list: offset %d is not an entry", off));
      return false;
    }
    if (off <= prev) {
      Problem(0, address,
              UdbFormat("map free list: offset %d follows offset %d (not ascending)", off, prev));
      return false;
    }
    const std::uint16_t e = GetLE16(page + off);
    const long long pageOf = k * TMapPageMgr::EntriesPerMap + entryIndex;
    if (!TMapPageMgr::IsFreeEntry(e)) {
      Problem(0, address,
              UdbFormat("map free list: offset %d (page %lld) is not free but %s", off, pageOf,
                        OwnerText(e).c_str()));
      return false;
    }
    linked.insert(off);
    prev = off;
    off = TMapPageMgr::NextFreeOffset(e);
  }
  return true;
}

// Consecutive uncovered pages are merged into one range problem; n then jumps to the end of the
// range.
void TChecker::ReportUnmappedPages() {
  for (std::int64_t n = 0; n < FPages; ++n) {
    if (FCovered[n]) continue;
    std::int64_t m = n;
    while (m + 1 < FPages && !FCovered[m + 1]) ++m;
    Problem(0, static_cast<TUdbAddress>(n * kPage),
            UdbFormat("pages %lld to %lld have no map entry (beyond the map chain)", static_cast<long long>(n),
                      static_cast<long long>(m)));
    n = m;
  }
}

void TChecker::CheckFreeMapHint(const std::vector<TUdbAddress>& chain,
                                const std::map<TUdbAddress, bool>& hasFree) {
  const std::uint32_t hint = FDisk.GetHdrItem(ghFreeMapHint);
  // firstWithFree is used only to name a page in the message when the hint is 0.
  TUdbAddress firstWithFree = 0;
  for (TUdbAddress a : chain)
    if (hasFree.at(a)) {
      firstWithFree = a;
      break;
    }
  const TUdbAddress hintAt = UdbGlobalHeaderOffset + ghFreeMapHint;
  if (hint != 0) {
    auto it = hasFree.find(static_cast<TUdbAddress>(hint));
    if (it == hasFree.end())
      Problem(0, hintAt, UdbFormat("FreeMapHint %u is not a map page of the chain", hint));
    else if (!it->second)
      Problem(0, hintAt, UdbFormat("FreeMapHint %u names a map page without a free entry", hint));
  } else if (firstWithFree != 0) {
    Problem(0, hintAt, UdbFormat("FreeMapHint is 0 but the map page at %d has free entries", firstWithFree));
  }
}

// Checks every covered page against its map entry. Fixed-area pages must carry the table-header
// code of table 0, and chain pages the map page code. Entry 0 is an error, and free pages must
// read as all zeros. Table 0 may only own table-header pages. Other tables may only own index,
// record or blob pages, and must be in a directory.
void TChecker::CheckPageOwners() {
  std::vector<std::uint8_t> page(kPage);
  std::set<TTableId> reportedUnknown;
  for (std::int64_t n = 0; n < FPages; ++n) {
    if (!FCovered[n]) continue;
    const std::uint16_t e = FEntries[n];
    const TUdbAddress at = static_cast<TUdbAddress>(n * kPage);
    const TTableId table = TMapPageMgr::EntryTable(e);
    const TPageUsage usage = TMapPageMgr::EntryUsage(e);
    if (n < UdbFixedAreaPages) {
      if (e != UdbOwnerCode(0, puTableHeader))
        Problem(0, at, UdbFormat("page %lld of the fixed area has map entry 0x%04X, expected 0x0001",
                                 static_cast<long long>(n), e));
      continue;
    }
    if (FMapPages.count(n)) {
      if (e != TMapPageMgr::MapPageOwnerCode)
        Problem(0, at, UdbFormat("map page %lld has map entry 0x%04X, expected 0x0002", static_cast<long long>(n), e));
      continue;
    }
    if (e == 0) {
      Problem(0, at, UdbFormat("page %lld is owned by nothing (map entry 0)", static_cast<long long>(n)));
      continue;
    }
    if (TMapPageMgr::IsFreeEntry(e)) {
      if (ReadRaw(at, kPage, page.data()) &&
          std::any_of(page.begin(), page.end(), [](std::uint8_t b) { return b != 0; }))
        Problem(0, at, UdbFormat("free page %lld is not zero-filled", static_cast<long long>(n)));
      continue;
    }
    if (table == 0) {
      if (usage == puMapPage)
        Problem(0, at, UdbFormat("page %lld is marked as a map page but is not in the map chain", static_cast<long long>(n)));
      else if (usage != puTableHeader)
        Problem(0, at, UdbFormat("page %lld has map entry 0x%04X: usage %d of table 0 is unknown",
                                 static_cast<long long>(n), e, usage));
      continue;
    }
    if (usage != puIndex && usage != puRecord && usage != puBlob) {
      Problem(table, at, UdbFormat("page %lld has map entry 0x%04X: usage %d is unknown", static_cast<long long>(n), e, usage));
      continue;
    }
    if (!FById.count(table)) {
      Problem(table, at, UdbFormat("%s page %lld belongs to table %d, which is in no table directory",
                                   UsageName(usage), static_cast<long long>(n), table));
    }
  }
}

// ---------------------------------------------------------------------------
// block grids and free lists

void TChecker::BuildGrid(TGrid& grid, TTableId table, TPageUsage usage, std::uint32_t blockSize,
                         std::uint32_t flags, std::string label) {
  // Finds each stretch of consecutive pages carrying this store's owner code. Each stretch is cut
  // into allocation runs of request/kPage pages, and each run into request/blockSize blocks. For
  // example, with two-page runs a five-page stretch is reported, then yields runs at its first and
  // third pages, and its fifth page gets no blocks.
  grid.Table = table;
  grid.Usage = usage;
  grid.BlockSize = blockSize;
  grid.Flags = flags;
  grid.Label = std::move(label);
  grid.Blocks.clear();
  // A block size of 0, as for a table without a blob store, leaves the grid empty, so any pointer
  // into it is reported.
  if (blockSize == 0) return;
  const std::uint16_t code = UdbOwnerCode(table, usage);
  const std::uint32_t request = blockSize == kPage ? kPage : TDiskMgr::GetBestPageRequestSize(blockSize, kPage);
  const std::int64_t pagesPerRun = request / kPage;
  const std::uint32_t blocksPerRun = request / blockSize;
  int run = 0;
  // Table 0 starts past the fixed area: fixed-area pages carry the same table-header code and must
  // not be cut into header blocks.
  const std::int64_t firstPage = table == 0 ? UdbFixedAreaPages : 0;
  for (std::int64_t n = firstPage; n < FPages; ++n) {
    if (!FCovered[n] || FEntries[n] != code || FMapPages.count(n)) continue;
    std::int64_t end = n;
    while (end + 1 < FPages && FCovered[end + 1] && FEntries[end + 1] == code) ++end;
    const std::int64_t length = end - n + 1;
    if (length % pagesPerRun != 0)
      Problem(table, static_cast<TUdbAddress>(n * kPage),
              UdbFormat("%s: pages %lld to %lld are not whole allocation runs of %lld pages", grid.Label.c_str(),
                        static_cast<long long>(n), static_cast<long long>(end), static_cast<long long>(pagesPerRun)));
    for (std::int64_t p = n; p + pagesPerRun - 1 <= end; p += pagesPerRun, ++run)
      for (std::uint32_t k = 0; k < blocksPerRun; ++k)
        grid.Blocks[static_cast<TUdbAddress>(p * kPage + static_cast<std::int64_t>(k) * blockSize)] = TBlock{run, TBlock::Unknown, {}};
    n = end;
  }
}

// Follows the free runs from head. Each run's first block holds a header giving the next run and
// the number of consecutive free blocks. The first block must be an Unknown block of a grid: a
// Free one means a cycle, and a Used one holds data, so the walk stops there. The blocks a run
// covers must stay within its allocation run; Used ones are reported and skipped, and already-Free
// ones end the run.
void TChecker::WalkFreeList(TUdbAddress head, const TFindBlock& find, TTableId table, const std::string& label,
                            TUdbAddress headAt, std::uint16_t expectedCode) {
  TUdbAddress address = head;
  std::string from = "its head";
  TUdbAddress referrer = headAt;
  std::uint8_t run[16];
  while (address != 0) {
    // find returns the grid as well as the block, so one walk can span several stores, as the
    // shared index free list in Run does.
    auto [grid, block] = find(address);
    if (block == nullptr) {
      Problem(table, referrer, UdbFormat("%s free list: %s points to %d, which is %s", label.c_str(), from.c_str(),
                                         address, Describe(address, expectedCode).c_str()));
      return;
    }
    if (block->State == TBlock::Free) {
      Problem(table, referrer, UdbFormat("%s free list: %s points back to %d, already on the list (a cycle)",
                                         label.c_str(), from.c_str(), address));
      return;
    }
    if (block->State == TBlock::Used) {  // its bytes are data, not a run header: stop here
      Problem(table, referrer, UdbFormat("%s free list: %s points to %d, which is %s", label.c_str(), from.c_str(),
                                         address, block->What.c_str()));
      return;
    }
    // The run header is read with the grid's flags and table, as that store's own reads are.
    if (!Read(address, sizeof run, grid->Flags, grid->Table, run, table)) return;
    const TUdbAddress next = static_cast<TUdbAddress>(GetLE32(run + FreeRunNextOffset));
    std::uint32_t count = GetLE32(run + FreeRunCountOffset);
    if (count == 0) {
      Problem(table, address, UdbFormat("%s free list: the run at %d has a block count of 0", label.c_str(), address));
      // A count of 0 is treated as one block, so the head block is still marked and the walk moves
      // on.
      count = 1;
    }
    for (std::uint32_t j = 0; j < count; ++j) {
      const TUdbAddress a = address + static_cast<TUdbAddress>(j * grid->BlockSize);
      TBlock* b = grid->Find(a);
      if (b == nullptr || b->Run != block->Run) {
        Problem(table, address, UdbFormat("%s free list: the run at %d claims %u blocks, more than its page run holds",
                                          label.c_str(), address, count));
        break;
      }
      if (b->State == TBlock::Used) {
        Problem(table, address, UdbFormat("%s free list: the run at %d covers the block at %d, which is %s",
                                          label.c_str(), address, a, b->What.c_str()));
        continue;
      }
      // For j == 0 the block was just found Unknown, so only the later blocks can already be Free.
      if (b->State == TBlock::Free && j > 0) {
        Problem(table, address, UdbFormat("%s free list: the run at %d covers the block at %d, already on the list",
                                          label.c_str(), address, a));
        break;
      }
      b->State = TBlock::Free;
    }
    from = UdbFormat("the run at %d", address);
    referrer = address + FreeRunNextOffset;
    address = next;
  }
}

// Runs after all marking, so blocks still Unknown belong to nothing. Blocks at consecutive
// block-size steps in one run are merged. For example, Unknown blocks at a, a+s and a+2s become
// one problem, "the 3 blocks from a to a+2s".
void TChecker::ReportLeftovers(TTableInfo& t, TGrid& grid, const char* what) {
  // Adjacent lost blocks of one allocation run are reported as one range.
  auto it = grid.Blocks.begin();
  while (it != grid.Blocks.end()) {
    if (it->second.State != TBlock::Unknown) {
      ++it;
      continue;
    }
    const TUdbAddress first = it->first;
    const int run = it->second.Run;
    TUdbAddress last = first;
    int n = 0;
    // In the first pass n is 0 and last equals first, so the block that started the range is
    // always taken.
    for (; it != grid.Blocks.end() && it->second.State == TBlock::Unknown && it->second.Run == run &&
           it->first == last + (n == 0 ? 0 : static_cast<TUdbAddress>(grid.BlockSize));
         ++it, ++n)
      last = it->first;
    if (n == 1)
      Problem(t.Id, first, UdbFormat("%s: the block at %d is neither %s nor on the free list", grid.Label.c_str(),
                                     first, what));
    else
      Problem(t.Id, first, UdbFormat("%s: the %d blocks from %d to %d are neither %s nor on the free list",
                                     grid.Label.c_str(), n, first, last, what));
  }
}

// ---------------------------------------------------------------------------
// table-header store

void TChecker::CheckHeaderStore() {
  // Each directory's header address must be a block of the table-header store; the block is marked
  // Used and read. A failed read leaves HeaderOk false, and CheckTable then skips the table. The
  // system and user free lists share this grid, and both must be walked before the leftovers are
  // judged.
  BuildGrid(FHeaderGrid, 0, puTableHeader, TTableHeader::DefaultSize, 0, "table-header store");
  for (TTableInfo& t : FTables) {
    TBlock* b = FHeaderGrid.Find(t.HeaderAddress);
    if (b == nullptr) {
      Problem(t.Id, t.HeaderAddress, UdbFormat("the directory's header address %d is %s", t.HeaderAddress,
                                               Describe(t.HeaderAddress, UdbOwnerCode(0, puTableHeader)).c_str()));
      continue;
    }
    b->State = TBlock::Used;
    b->What = UdbFormat("the header of table %d", t.Id);
    t.Header.assign(TTableHeader::DefaultSize, 0);
    t.HeaderOk = ReadRaw(t.HeaderAddress, TTableHeader::DefaultSize, t.Header.data());
  }
  auto find = [this](TUdbAddress a) -> std::pair<TGrid*, TBlock*> { return {&FHeaderGrid, FHeaderGrid.Find(a)}; };
  WalkFreeList(static_cast<TUdbAddress>(FDisk.GetHdrItem(ghSystemHeaderFirstFree)), find, 0,
               "system table-header store", UdbGlobalHeaderOffset + ghSystemHeaderFirstFree, UdbOwnerCode(0, puTableHeader));
  WalkFreeList(static_cast<TUdbAddress>(FDisk.GetHdrItem(ghUserHeaderFirstFree)), find, 0,
               "user table-header store", UdbGlobalHeaderOffset + ghUserHeaderFirstFree, UdbOwnerCode(0, puTableHeader));
  // These are reported directly rather than through ReportLeftovers, because this store belongs to
  // no TTableInfo.
  for (auto& [a, b] : FHeaderGrid.Blocks)
    if (b.State == TBlock::Unknown)
      Problem(0, a, UdbFormat("table-header store: the block at %d is neither a table header nor on a free list", a));
}

// ---------------------------------------------------------------------------
// definitions and catalogue

void TChecker::LoadDefinition(TTableInfo& t, int securityLevel) {
  // Only the two catalogue tables get built-in definitions. Their TableDef blob field is captured
  // so CheckCatalogue can parse the other tables' definitions.
  if (t.Id != MasterTableUserId && t.Id != MasterTableSystemId) return;  // others come from the catalogue
  t.Def = std::make_unique<TTableDef>();
  UdbBuildCatalogueDef(*t.Def, t.Id == MasterTableUserId ? MasterTableUserName : MasterTableSystemName, securityLevel);
  t.Name = t.Def->TableName;
  t.CaptureField = "TableDef";
}

// For each live catalogue record, reads its Name and parses the captured definition text. The name
// must match, and the id must be in the matching directory and not be a catalogue itself. Each id
// may appear only once. Only then does the table get its name and definition. A table left without
// one is reported by CheckTable.
void TChecker::CheckCatalogue(TTableInfo& catalogue) {
  if (!catalogue.Def) return;
  const TInternalFieldItem* nameField = catalogue.Def->InternalFields.FindField("Name");
  std::map<TTableId, TUdbAddress> seen;
  for (auto& [address, image] : catalogue.Live) {
    TRecordBuffer rec(image.data(), static_cast<int>(image.size()));
    std::string name;
    try {
      name = rec.GetString(*nameField).value_or("");
    } catch (const std::exception&) {
      continue;  // reported by the record check
    }
    auto text = catalogue.Captured.find(address);
    if (text == catalogue.Captured.end()) {
      Problem(catalogue.Id, address, "catalogue record of '" + name + "' has no readable definition");
      continue;
    }
    auto def = std::make_unique<TTableDef>();
    try {
      TableDefFromText(std::string_view(reinterpret_cast<const char*>(text->second.data()), text->second.size()), *def);
    } catch (const std::exception& e) {
      Problem(catalogue.Id, address, "the definition of '" + name + "' cannot be read: " + e.what());
      continue;
    }
    const TTableId id = def->TableID;
    if (def->TableName != name)
      Problem(catalogue.Id, address,
              "catalogue record '" + name + "' holds the definition of '" + def->TableName + "'");
    const bool wantSystem = catalogue.Id == MasterTableSystemId;
    auto it = FById.find(id);
    // The system catalogue may describe only system-directory tables, and the user catalogue only
    // user-directory tables.
    if (it == FById.end() || it->second->System != wantSystem || id == MasterTableUserId || id == MasterTableSystemId) {
      Problem(catalogue.Id, address,
              UdbFormat("catalogue record '%s' names table id %d, which is not in the %s table directory", name.c_str(),
                        id, wantSystem ? "system" : "user"));
      continue;
    }
    if (auto prior = seen.find(id); prior != seen.end()) {
      Problem(catalogue.Id, address,
              UdbFormat("catalogue record '%s' names table id %d, as does the record at %d", name.c_str(), id, prior->second));
      continue;
    }
    seen[id] = address;
    it->second->Name = def->TableName;
    it->second->Def = std::move(def);
  }
}

// ---------------------------------------------------------------------------
// one table

void TChecker::CheckTableHeader(TTableInfo& t) {
  const std::uint8_t* h = t.Header.data();
  const TUdbAddress at = t.HeaderAddress;
  // The header must name its own table, have the fixed size, and list no more index entries than
  // fit. When the definition is known, the entry count must equal its number of indexes.
  if (static_cast<TTableId>(GetLE32(h + TTableHeader::hiTableID)) != t.Id)
    Problem(t.Id, at, UdbFormat("table header holds table id %u", GetLE32(h + TTableHeader::hiTableID)));
  if (GetLE32(h + TTableHeader::hiHeaderSize) != TTableHeader::DefaultSize)
    Problem(t.Id, at, UdbFormat("table header size is %u, expected 256", GetLE32(h + TTableHeader::hiHeaderSize)));
  const std::uint32_t indexes = GetLE32(h + TTableHeader::hiIndexCount);
  if (indexes > static_cast<std::uint32_t>(TTableHeader::MaxIndexEntries))
    Problem(t.Id, at, UdbFormat("table header has %u index entries, at most %d fit", indexes, TTableHeader::MaxIndexEntries));
  else if (t.Def && indexes != t.Def->InternalIndexDefs.size())
    Problem(t.Id, at, UdbFormat("table header has %u index entries, the definition %zu indexes", indexes,
                                t.Def->InternalIndexDefs.size()));
}

// Each blob block holds a 4-byte next address, a 4-byte byte count, then data. Each block is
// claimed Used for this record and field, so a block shared by two chains is reported. Every block
// but the last must be full, and the total must equal the slot's length. For example, 64-byte
// blocks carry 56 data bytes, so a 100-byte blob needs blocks of 56 and 44.
bool TChecker::CheckBlobChain(TTableInfo& t, TUdbAddress record, const TInternalFieldItem& field, TUdbAddress head,
                              std::uint32_t length, std::vector<std::uint8_t>* capture) {
  TGrid& grid = t.Blobs;
  // Blocks of 8 bytes or fewer carry no data, so any count then fails the 1..dataPerBlock check.
  const std::uint32_t dataPerBlock = grid.BlockSize > 8 ? grid.BlockSize - 8 : 0;
  const std::string owner = UdbFormat("record at %d, field %s", record, field.FieldName.c_str());
  const std::uint16_t code = UdbOwnerCode(t.Id, puBlob);
  std::vector<std::uint8_t> block(grid.BlockSize);
  std::uint64_t total = 0;
  TUdbAddress address = head;
  std::string from = "the blob slot";
  bool ok = true;
  while (address != 0) {
    TBlock* b = grid.Find(address);
    if (b == nullptr) {
      Problem(t.Id, record, UdbFormat("%s: %s points to %d, which is %s", owner.c_str(), from.c_str(), address,
                                      Describe(address, code).c_str()));
      return false;
    }
    if (b->State == TBlock::Used) {
      Problem(t.Id, address, UdbFormat("%s: the blob block at %d is also in the chain of %s", owner.c_str(), address,
                                       b->What.c_str()));
      return false;
    }
    b->State = TBlock::Used;
    b->What = owner;
    if (!Read(address, grid.BlockSize, grid.Flags, t.Id, block.data(), t.Id)) return false;
    const TUdbAddress next = static_cast<TUdbAddress>(GetLE32(block.data()));
    const std::uint32_t count = GetLE32(block.data() + 4);
    if (count == 0 || count > dataPerBlock) {
      Problem(t.Id, address, UdbFormat("%s: the blob block at %d holds %u bytes, outside 1..%u", owner.c_str(), address,
                                       count, dataPerBlock));
      return false;
    }
    if (next != 0 && count != dataPerBlock) {
      Problem(t.Id, address, UdbFormat("%s: the blob block at %d holds %u bytes but is not the last (full is %u)",
                                       owner.c_str(), address, count, dataPerBlock));
      // A short middle block is reported, but the walk continues to count the whole chain.
      ok = false;
    }
    if (capture) capture->insert(capture->end(), block.begin() + 8, block.begin() + 8 + count);
    total += count;
    from = UdbFormat("the blob block at %d", address);
    address = next;
  }
  if (total != length) {
    Problem(t.Id, record, UdbFormat("%s: the blob length is %u but its chain holds %llu bytes", owner.c_str(), length,
                                    static_cast<unsigned long long>(total)));
    return false;
  }
  return ok;
}

// Reads every block of the record grid. Status 0 is left for the free list to decide, 1 is live,
// and anything else is an error. A live record needs the owner check id*16 + puRecord in bytes
// 2..5; table 5, for example, gives 80 + puRecord. Its sequence number in bytes 6..9 must be
// between 1 and the header's last and unique. Non-null variable fields, the AutoInc value and each
// blob slot are then checked.
void TChecker::CheckRecords(TTableInfo& t) {
  TTableDef& def = *t.Def;
  const std::uint8_t* h = t.Header.data();
  const int size = def.RecordSize;
  const std::uint32_t ownerCheck = static_cast<std::uint32_t>(t.Id) * 16 + puRecord;
  const std::uint32_t lastSequence = GetLE32(h + TTableHeader::hiLastSequence);
  const std::uint32_t lastAutoInc = GetLE32(h + TTableHeader::hiLastAutoInc);
  const TInternalFieldItem* autoInc = nullptr;
  // If several fields are AutoInc, the loop keeps the last one.
  for (const TInternalFieldItem& f : def.InternalFields)
    if (f.DataType() == ftAutoInc) autoInc = &f;

  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  std::map<std::uint32_t, TUdbAddress> sequences;
  for (auto& [address, block] : t.Records.Blocks) {
    if (!Read(address, static_cast<std::uint32_t>(size), t.Records.Flags, t.Id, image.data(), t.Id)) continue;
    const std::uint8_t status = image[0];
    if (status == 0) continue;  // free or lost: decided by the free list
    if (status != 1) {
      Problem(t.Id, address, UdbFormat("record block at %d has status %u (neither 0 nor 1)", address, status));
      continue;
    }
    const std::uint32_t check = GetLE32(image.data() + 2);
    if (check != ownerCheck) {
      Problem(t.Id, address, UdbFormat("record at %d has owner check %u, expected %u", address, check, ownerCheck));
      continue;
    }
    block.State = TBlock::Used;
    block.What = UdbFormat("the live record at %d", address);
    // The full image is kept so the index checks can rebuild each record's key.
    t.Live[address] = image;
    if (image[1] != 0) Problem(t.Id, address, UdbFormat("record at %d has %u in byte 1, expected 0", address, image[1]));
    const std::uint32_t seq = GetLE32(image.data() + 6);
    if (seq == 0 || seq > lastSequence)
      Problem(t.Id, address, UdbFormat("record at %d has sequence number %u, outside 1..%u (the header's last)",
                                       address, seq, lastSequence));
    if (auto [it, fresh] = sequences.emplace(seq, address); !fresh)
      Problem(t.Id, address, UdbFormat("record at %d has sequence number %u, as does the record at %d", address, seq,
                                       it->second));

    for (const TInternalFieldItem& f : def.InternalFields) {
      const std::uint8_t flag = image[static_cast<std::size_t>(f.NullFlagOffset)];
      if (flag > 1) {
        Problem(t.Id, address, UdbFormat("record at %d, field %s: null flag %u", address, f.FieldName.c_str(), flag));
        continue;
      }
      if (f.IsVariable && f.SizeMarkerOffset > 0 && flag == 1) {
        const int marker = GetLE16(image.data() + f.SizeMarkerOffset);
        if (marker > f.FieldSize)
          Problem(t.Id, address, UdbFormat("record at %d, field %s: size marker %d exceeds the field size %d", address,
                                           f.FieldName.c_str(), marker, f.FieldSize));
      }
      if (autoInc == &f && flag == 1) {
        const std::int32_t v = static_cast<std::int32_t>(GetLE32(image.data() + f.DataOffset));
        // The stored value is compared as a signed number against the header's last value.
        if (v > static_cast<std::int32_t>(lastAutoInc))
          Problem(t.Id, address, UdbFormat("record at %d, field %s: value %d is above the header's last value %u",
                                           address, f.FieldName.c_str(), v, lastAutoInc));
      }
      if (!f.IsBlob()) continue;
      const TUdbAddress head = static_cast<TUdbAddress>(GetLE32(image.data() + f.DataOffset));
      const std::uint32_t length = GetLE32(image.data() + f.DataOffset + 4);
      // A blob slot must agree three ways: non-null, a non-zero length and a non-zero head go
      // together. For example, flag 1 with length 0 is reported and its chain is not followed.
      if ((flag == 1) != (length != 0) || (head == 0) != (length == 0)) {
        Problem(t.Id, address, UdbFormat("record at %d, field %s: blob slot (head %d, length %u) disagrees with its "
                                         "null flag %u", address, f.FieldName.c_str(), head, length, flag));
        continue;
      }
      if (head == 0) continue;
      std::vector<std::uint8_t> captured;
      // Only the capture field's bytes are collected, and they are kept only when the whole chain
      // checks out; otherwise CheckCatalogue reports no readable definition.
      const bool capture = !t.CaptureField.empty() && f.FieldName == t.CaptureField;
      if (CheckBlobChain(t, address, f, head, length, capture ? &captured : nullptr) && capture)
        t.Captured[address] = std::move(captured);
    }
  }

  // The free lists are walked after live records and blob chains are marked Used, so a free run
  // covering live data is caught.
  auto findRecord = [&t](TUdbAddress a) -> std::pair<TGrid*, TBlock*> { return {&t.Records, t.Records.Find(a)}; };
  WalkFreeList(static_cast<TUdbAddress>(GetLE32(h + TTableHeader::hiRecordFirstFree)), findRecord, t.Id,
               "record store", t.HeaderAddress + TTableHeader::hiRecordFirstFree, UdbOwnerCode(t.Id, puRecord));
  ReportLeftovers(t, t.Records, "a live record");

  auto findBlob = [&t](TUdbAddress a) -> std::pair<TGrid*, TBlock*> { return {&t.Blobs, t.Blobs.Find(a)}; };
  WalkFreeList(static_cast<TUdbAddress>(GetLE32(h + TTableHeader::hiBlobFirstFree)), findBlob, t.Id, "blob store",
               t.HeaderAddress + TTableHeader::hiBlobFirstFree, UdbOwnerCode(t.Id, puBlob));
  ReportLeftovers(t, t.Blobs, "in a blob chain");
}

// Claims the node, reads it and checks its entries, then hands on to the leaf or interior code.
// The first entry's key bytes are returned so the parent can compare them with its own entry.
bool TChecker::WalkIndexNode(TIndexWalk& w, TUdbAddress address, int level, const std::string& from,
                           std::vector<std::uint8_t>& firstKey, std::int64_t& count) {
  if (!ClaimIndexNode(w, address, from)) return false;
  std::vector<std::uint8_t> node(static_cast<std::size_t>(w.NodeSize));
  bool leaf = false;
  int n = 0;
  if (!ReadIndexNode(w, address, level, node, leaf, n)) return false;
  const std::vector<bool> wellFormed = CheckIndexEntries(w, address, node, n);
  firstKey.clear();
  if (n > 0)
    firstKey.assign(node.begin() + NodeHeaderSize + EntryKeyOffset,
                    node.begin() + NodeHeaderSize + w.KeySize);
  count = 0;
  if (leaf) {
    CheckLeafEntries(w, address, node, n, wellFormed, count);
    return true;
  }
  return WalkChildren(w, address, level, node, n, count);
}

// Because a claim marks the node Used, a node reached twice fails the second time. This covers
// shared children and cycles, and ends recursion on a loop.
bool TChecker::ClaimIndexNode(TIndexWalk& w, TUdbAddress address, const std::string& from) {
  const TTableId id = w.Table->Id;
  TBlock* block = w.Table->Index.Find(address);
  if (block == nullptr) {
    Problem(id, address, UdbFormat("%s: %s points to %d, which is %s", w.Label.c_str(), from.c_str(), address,
                                    Describe(address, UdbOwnerCode(id, puIndex)).c_str()));
    return false;
  }
  if (block->State == TBlock::Used) {
    Problem(id, address, UdbFormat("%s: %s points to the node at %d, which is already %s", w.Label.c_str(),
                                    from.c_str(), address, block->What.c_str()));
    return false;
  }
  block->State = TBlock::Used;
  block->What = "a node of " + w.Label;
  return true;
}

// The leaf flag must be 0 or 1, and the used bytes a whole number of entries that fit. A node must
// be a leaf exactly at level Depth-1. Only a root leaf may be empty, which is an empty index. An
// overfull node is reported but still walked, and bytes after the entries must be zero.
bool TChecker::ReadIndexNode(TIndexWalk& w, TUdbAddress address, int level,
                             std::vector<std::uint8_t>& node, bool& leaf, int& n) {
  TTableInfo& t = *w.Table;
  const TTableId id = t.Id;
  if (!Read(address, static_cast<std::uint32_t>(w.NodeSize), t.Index.Flags, id, node.data(), id)) return false;
  const std::uint32_t leafFlag = GetLE32(node.data() + NodeLeafFlagOffset);
  const std::uint32_t used = GetLE32(node.data() + NodeUsedBytesOffset);
  if (leafFlag > 1) {
    Problem(id, address, UdbFormat("%s: node at %d has leaf flag %u", w.Label.c_str(), address, leafFlag));
    return false;
  }
  if (used % static_cast<std::uint32_t>(w.KeySize) != 0 || used + NodeHeaderSize > static_cast<std::uint32_t>(w.NodeSize)) {
    Problem(id, address, UdbFormat("%s: node at %d has %u bytes in use, not a whole number of %d-byte entries "
                                    "that fit the node", w.Label.c_str(), address, used, w.KeySize));
    return false;
  }
  leaf = leafFlag == 1;
  const bool mustBeLeaf = level == w.Depth - 1;
  if (leaf != mustBeLeaf) {
    Problem(id, address, UdbFormat("%s: node at %d at level %d of %d is %s", w.Label.c_str(), address, level + 1,
                                    w.Depth, leaf ? "a leaf above the leaf level" : "an interior node at the leaf level"));
    return false;
  }
  n = static_cast<int>(used) / w.KeySize;
  if (n == 0 && !(level == 0 && leaf)) {
    Problem(id, address, UdbFormat("%s: node at %d is empty", w.Label.c_str(), address));
    return false;
  }
  if (static_cast<int>(used) + w.KeySize + NodeHeaderSize >= w.NodeSize)
    Problem(id, address, UdbFormat("%s: node at %d is overfull (%u bytes in use)", w.Label.c_str(), address, used));
  for (int p = NodeHeaderSize + static_cast<int>(used); p < w.NodeSize; ++p)
    if (node[static_cast<std::size_t>(p)] != 0) {
      Problem(id, address, UdbFormat("%s: node at %d has data after its entries (offset %d)", w.Label.c_str(),
                                      address, p));
      break;
    }
  return true;
}

// An entry is well formed only when its stored length equals KeySize and its key data fits.
// Malformed entries are still counted, but never compared by key.
std::vector<bool> TChecker::CheckIndexEntries(TIndexWalk& w, TUdbAddress address,
                                              const std::vector<std::uint8_t>& node, int n) {
  const TTableId id = w.Table->Id;
  const TBTree& tree = w.Item->Tree();
  std::vector<bool> wellFormed(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = node.data() + NodeHeaderSize + i * w.KeySize;
    const int length = GetLE16(e + EntryLengthOffset);
    if (length != w.KeySize)
      Problem(id, address, UdbFormat("%s: node at %d, entry %d has length %d, expected %d", w.Label.c_str(),
                                      address, i, length, w.KeySize));
    else if (!EntryWellFormed(tree, e, w.KeySize))
      Problem(id, address, UdbFormat("%s: node at %d, entry %d holds key data that does not fit the entry",
                                      w.Label.c_str(), address, i));
    else
      wellFormed[static_cast<std::size_t>(i)] = true;
  }
  return wellFormed;
}

// Records the leaf's links, then checks each entry. Well-formed keys must strictly increase across
// the whole leaf level, and an equal key is reported too. A malformed entry restarts the
// comparison. Each entry must point at a live record, and its key must equal the key rebuilt from
// that record.
void TChecker::CheckLeafEntries(TIndexWalk& w, TUdbAddress address,
                                const std::vector<std::uint8_t>& node, int n,
                                const std::vector<bool>& wellFormed, std::int64_t& count) {
  TTableInfo& t = *w.Table;
  const TTableId id = t.Id;
  TBTree& tree = w.Item->Tree();
  w.Leaves.push_back({address,
                      {static_cast<TUdbAddress>(GetLE32(node.data() + NodePrevLeafOffset)),
                       static_cast<TUdbAddress>(GetLE32(node.data() + NodeNextLeafOffset))}});
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = node.data() + NodeHeaderSize + i * w.KeySize;
    const TUdbAddress record = static_cast<TUdbAddress>(GetLE32(e + EntryAddressOffset));
    ++count;
    if (!wellFormed[static_cast<std::size_t>(i)]) {
      w.HavePrevious = false;
    } else {
      if (w.HavePrevious) {
        TIndexKey prev;
        prev.Data = w.Previous;
        const int c = tree.CompareKeys(prev, e);
        if (c > 0)
          Problem(id, address,
                  UdbFormat("%s: leaf at %d, entry %d sorts before the entry preceding it",
                            w.Label.c_str(), address, i));
        else if (c == 0)
          Problem(id, address,
                  UdbFormat("%s: leaf at %d, entry %d repeats the key of the entry preceding it",
                            w.Label.c_str(), address, i));
      }
      w.Previous.assign(e, e + w.KeySize);
      w.HavePrevious = true;
    }
    auto live = t.Live.find(record);
    if (live == t.Live.end()) {
      const TBlock* target = t.Records.Find(record);
      // An address that is no record block is described by the map; a block that is one is
      // described by its grid state.
      const std::string why = target == nullptr ? Describe(record, UdbOwnerCode(id, puRecord))
                              : target->State == TBlock::Free
                                  ? std::string("a free block")
                                  : std::string("a block that is not live");
      Problem(id, address,
              UdbFormat("%s: leaf at %d, entry %d points to %d, which is not a live record of the "
                        "table (%s)",
                        w.Label.c_str(), address, i, record, why.c_str()));
      continue;
    }
    // Counting happens before the key check, so malformed-key entries still count toward the
    // exactly-once check.
    ++w.EntriesPerRecord[record];
    if (!wellFormed[static_cast<std::size_t>(i)]) continue;
    TIndexKey key;
    tree.ConstructKeyBuf(live->second.data(), key);
    if (!std::equal(key.Data.begin() + EntryKeyOffset, key.Data.end(), e + EntryKeyOffset))
      Problem(id, address,
              UdbFormat("%s: leaf at %d, entry %d does not hold the key of its record at %d",
                        w.Label.c_str(), address, i, record));
  }
}

// Each interior entry holds a child address and a stored record count. The child is walked one
// level deeper, and its walked count and first key are compared with the entry. count adds the
// stored values, so each parent compares against what the level below claims.
bool TChecker::WalkChildren(TIndexWalk& w, TUdbAddress address, int level,
                            const std::vector<std::uint8_t>& node, int n, std::int64_t& count) {
  const TTableId id = w.Table->Id;
  bool countable = true;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = node.data() + NodeHeaderSize + i * w.KeySize;
    const TUdbAddress child = static_cast<TUdbAddress>(GetLE32(e + EntryAddressOffset));
    const std::uint32_t stored = GetLE32(e + EntryCountOffset);
    std::vector<std::uint8_t> childFirst;
    std::int64_t childCount = 0;
    if (WalkIndexNode(w, child, level + 1, UdbFormat("entry %d of the node at %d", i, address), childFirst, childCount)) {
      if (childCount != static_cast<std::int64_t>(stored))
        Problem(id, address, UdbFormat("%s: node at %d, entry %d counts %u records, its subtree at %d holds %lld",
                                        w.Label.c_str(), address, i, stored, child, static_cast<long long>(childCount)));
      if (!std::equal(childFirst.begin(), childFirst.end(), e + EntryKeyOffset,
                      e + w.KeySize))
        Problem(id, address, UdbFormat("%s: node at %d, entry %d does not hold the first key of its child at %d",
                                        w.Label.c_str(), address, i, child));
    } else {
      countable = false;
    }
    // Stored counts are added even for subtrees that cannot be walked; the caller sees false and
    // skips checks that need the true total.
    count += stored;
  }
  return countable;
}

// Builds index items from the definition, with its sort order, so keys can be rebuilt and
// compared. It walks as many indexes as both the definition and the header's capped count allow.
// Each header entry gives a 4-byte root, then a 2-byte depth. Afterwards it checks the leaf chain,
// that every live record appears once, and the total.
void TChecker::CheckIndexes(TTableInfo& t) {
  TTableDef& def = *t.Def;
  TIndexManager indexes;
  try {
    indexes.CreateItems(def.InternalIndexDefs, def.KeyFields);
    for (int i = 0; i < indexes.Count(); ++i) indexes.Item(i).Initialize(UdbCompareFuncFor(def.SortOrder));
  } catch (const std::exception& e) {
    Problem(t.Id, t.HeaderAddress, std::string("the indexes of the definition cannot be built: ") + e.what());
    return;
  }
  const std::uint32_t count = GetLE32(t.Header.data() + TTableHeader::hiIndexCount);
  for (int i = 0; i < indexes.Count() && i < static_cast<int>(std::min<std::uint32_t>(count, TTableHeader::MaxIndexEntries)); ++i) {
    TIndexItem& item = indexes.Item(i);
    TIndexWalk w;
    w.Table = &t;
    w.Item = &item;
    w.Label = "index \"" + item.IndexName() + "\"";
    w.NodeSize = static_cast<int>(t.Index.BlockSize);
    w.KeySize = item.Tree().MaximumKeySize();
    const int entryAt = TTableHeader::hiIndexEntries + TTableHeader::IndexEntrySize * i;
    const TUdbAddress root = static_cast<TUdbAddress>(GetLE32(t.Header.data() + entryAt));
    w.Depth = GetLE16(t.Header.data() + entryAt + 4);
    if (w.Depth < 1 || w.Depth > MaxIndexDepth) {
      Problem(t.Id, t.HeaderAddress + entryAt + 4, UdbFormat("%s: depth %d in the table header", w.Label.c_str(), w.Depth));
      continue;
    }
    // A node must hold at least three entries after its header.
    if (w.KeySize <= 0 || w.KeySize * 3 + NodeHeaderSize > w.NodeSize) {
      Problem(t.Id, t.HeaderAddress, UdbFormat("%s: key size %d does not suit %d-byte nodes", w.Label.c_str(), w.KeySize, w.NodeSize));
      continue;
    }
    std::vector<std::uint8_t> first;
    std::int64_t records = 0;
    const bool countable = WalkIndexNode(w, root, 0, "the table header's root", first, records);
    // Leaf chain, left to right.
    for (std::size_t k = 0; k < w.Leaves.size(); ++k) {
      const TUdbAddress wantPrev = k == 0 ? 0 : w.Leaves[k - 1].first;
      const TUdbAddress wantNext = k + 1 == w.Leaves.size() ? 0 : w.Leaves[k + 1].first;
      const auto [prev, next] = w.Leaves[k].second;
      // Links are checked only when the whole tree was walked, since missing leaves would shift
      // every expected neighbour.
      if (countable && (prev != wantPrev || next != wantNext))
        Problem(t.Id, w.Leaves[k].first, UdbFormat("%s: leaf at %d links to previous %d and next %d, expected %d and %d",
                                                   w.Label.c_str(), w.Leaves[k].first, prev, next, wantPrev, wantNext));
    }
    // Every live record exactly once.
    for (const auto& [address, image] : t.Live) {
      auto it = w.EntriesPerRecord.find(address);
      const int n = it == w.EntriesPerRecord.end() ? 0 : it->second;
      if (n == 1) continue;
      // A record with no entry is not reported when part of the tree could not be walked.
      if (n == 0 && !countable) continue;  // the unreadable part of the tree may hold it
      Problem(t.Id, address, UdbFormat("%s: the live record at %d (sequence %u) has %d entries in the index, expected 1",
                                       w.Label.c_str(), address, GetLE32(image.data() + 6), n));
    }
    if (countable && records != static_cast<std::int64_t>(t.Live.size()))
      Problem(t.Id, root, UdbFormat("%s holds %lld entries for %zu live records", w.Label.c_str(),
                                    static_cast<long long>(records), t.Live.size()));
  }
}

// Needs a readable header and a definition. The definition is validated and its layout recomputed.
// Its blob block size must be in range, and every index must use DefaultIndexPageSize, since the
// index grid has one node size. Records are checked before indexes because the index checks need
// Live.
void TChecker::CheckTable(TTableInfo& t) {
  if (!t.HeaderOk) return;
  if (!t.Def) {
    if (t.Id != MasterTableUserId && t.Id != MasterTableSystemId)
      Problem(t.Id, t.HeaderAddress, UdbFormat("table %d is in the %s directory but has no catalogue record", t.Id,
                                               t.System ? "system" : "user"));
    return;
  }
  TTableDef& def = *t.Def;
  try {
    ValidateStoredTableDef(def);
    // A stored definition with RecordSize 0 carries no layout, so one is computed here.
    if (def.RecordSize == 0) def.ComputeLayout();
    def.FitKeyFieldsToIndexes();
    def.UpdateKeyFieldLayout();
  } catch (const std::exception& e) {
    Problem(t.Id, t.HeaderAddress, std::string("the table definition is unusable: ") + e.what());
    return;
  }
  CheckTableHeader(t);
  {
    // The layout is recomputed on a copy with RecordSize 0, so a stored record size that disagrees
    // with its fields is caught.
    TTableDef layout;
    layout.AssignProperties(def);
    layout.RecordSize = 0;
    try {
      layout.ComputeLayout();
    } catch (const std::exception& e) {
      Problem(t.Id, t.HeaderAddress, std::string("the table definition's fields are unusable: ") + e.what());
      return;
    }
    if (layout.RecordSize != def.RecordSize) {
      Problem(t.Id, t.HeaderAddress, UdbFormat("the definition's record size is %d, its fields give %d", def.RecordSize,
                                               layout.RecordSize));
      return;
    }
  }
  if (def.UsesBlobs && (def.DefaultBlobSize <= 8 || def.DefaultBlobSize > kMaxBlobBlock)) {
    Problem(t.Id, t.HeaderAddress, UdbFormat("the definition's blob block size %d is out of range", def.DefaultBlobSize));
    return;
  }
  for (const TInternalIndexDef& ix : def.InternalIndexDefs)
    if (ix.IndexPageSize != DefaultIndexPageSize) {
      Problem(t.Id, t.HeaderAddress, UdbFormat("index \"%s\": node size %d, expected %d", ix.IndexName.c_str(),
                                               ix.IndexPageSize, DefaultIndexPageSize));
      return;
    }
  const std::uint32_t flags = TableTransferFlags(def.EncryptionLevel);
  const std::uint32_t nodeSize = DefaultIndexPageSize;
  BuildGrid(t.Records, t.Id, puRecord, static_cast<std::uint32_t>(def.RecordSize), flags, "record store");
  BuildGrid(t.Blobs, t.Id, puBlob, def.DefaultBlobSize > 8 ? static_cast<std::uint32_t>(def.DefaultBlobSize) : 0,
            flags, "blob store");
  BuildGrid(t.Index, t.Id, puIndex, nodeSize, flags, "index store");
  CheckRecords(t);
  CheckIndexes(t);
}

// ---------------------------------------------------------------------------

std::vector<TIntegrityProblem> TChecker::Run() {
  std::uint32_t securityLevel = 0;
  int formatMinor = 0;
  bool securityCrcOk = true;
  if (!CheckFixedArea(securityLevel, formatMinor, securityCrcOk)) return FProblems;
  FSecurityLevel = static_cast<int>(securityLevel);
  // Above minor version 1 a system catalogue must exist; the user catalogue must always exist.
  FHasSystemCatalogue = formatMinor > 1;
  OpenFile(securityLevel);
  try {
    ReadDirectories();
    LockTables();
    // The header lock is held through every read; on success it is released explicitly before the
    // tables are unlocked.
    THeaderLock headerLock(FDisk, false);
    CheckMap();
    CheckPageOwners();
    CheckHeaderStore();

    for (TTableInfo& t : FTables) LoadDefinition(t, FSecurityLevel);
    // The catalogues are checked first: their live records and captured text give every other
    // table its definition before the loop below.
    for (TTableId catalogue : {MasterTableUserId, MasterTableSystemId}) {
      auto it = FById.find(catalogue);
      if (it == FById.end()) {
        if (catalogue == MasterTableUserId || FHasSystemCatalogue)
          Problem(0, UdbSystemDirectoryOffset,
                  UdbFormat("the catalogue table %d is missing from the system directory", catalogue));
        continue;
      }
      CheckTable(*it->second);
      CheckCatalogue(*it->second);
    }
    for (TTableInfo& t : FTables)
      if (t.Id != MasterTableUserId && t.Id != MasterTableSystemId) CheckTable(t);

    // The index stores share one free list.
    auto findIndex = [this](TUdbAddress a) -> std::pair<TGrid*, TBlock*> {
      // Maps an address to the index grid of the table that owns its page. Non-index pages, free
      // pages, unknown tables and tables without a definition give null, so the walk reports the
      // pointer.
      if (a <= 0 || static_cast<std::int64_t>(a) >= FPages * kPage || !FCovered[a / kPage]) return {nullptr, nullptr};
      const std::uint16_t code = FEntries[a / kPage];
      auto it = FById.find(TMapPageMgr::EntryTable(code));
      if (TMapPageMgr::EntryUsage(code) != puIndex || TMapPageMgr::IsFreeEntry(code) ||
          it == FById.end() || !it->second->Def)
        return {nullptr, nullptr};
      return {&it->second->Index, it->second->Index.Find(a)};
    };
    WalkFreeList(static_cast<TUdbAddress>(FDisk.GetHdrItem(ghIndexFirstFree)), findIndex, 0, "index store",
                 UdbGlobalHeaderOffset + ghIndexFirstFree, 0xFFFF);
    // Index leftovers can be judged only now, because free index nodes are known only after the
    // shared free list is walked.
    for (TTableInfo& t : FTables)
      if (t.Def) ReportLeftovers(t, t.Index, "a node of an index");
    headerLock.Release();
  } catch (...) {
    UnlockTables();
    FDisk.Close();
    throw;
  }
  UnlockTables();
  FDisk.Close();

  // Names become known only after the catalogue stage, so earlier problems get them here as well.
  for (TIntegrityProblem& p : FProblems) {
    if (p.TableId == 0) continue;
    auto it = FById.find(p.TableId);
    if (it != FById.end()) p.TableName = it->second->Name;
  }
  return FProblems;
}

}  // namespace

std::vector<TIntegrityProblem> UdbCheckIntegrity(const std::string& path, const TIntegrityOptions& options) {
  std::error_code ec;
  // Anything but a regular file is raised as not found before any checking starts.
  if (!std::filesystem::is_regular_file(path, ec)) UdbRaise(UdbErr::FileNotFound, kContext, path);
  TChecker checker(path, options);
  return checker.Run();
}

// Table 0 gives a file-level prefix. Otherwise the id is shown alone while the name is unknown,
// and with the name once the catalogue supplied it.
std::string FormatIntegrityProblem(const TIntegrityProblem& p) {
  if (p.TableId == 0) return UdbFormat("file at %d: ", p.Address) + p.Message;
  if (p.TableName.empty()) return UdbFormat("table %d at %d: ", p.TableId, p.Address) + p.Message;
  return UdbFormat("table \"%s\" (%d) at %d: ", p.TableName.c_str(), p.TableId, p.Address) + p.Message;
}

}  // namespace udb
