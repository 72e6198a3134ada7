/*
 * Tests how the disk manager lays out a database file and keeps track of its pages. An empty
 * database holds five fixed-area pages and one map page. Each map page stores one two-byte owner
 * entry for every page in its range, and a free list threaded through those entries. The fixture
 * opens a fresh database with hooks that count and can refuse the table-0 header lock. Its helpers
 * read raw map pages and header items under a read header lock. Further suites cover encrypted
 * pages, request-size rounding and the checks made on open.
 */
#include "udb/storage/udbDisk.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "udb/storage/udbDbHeader.h"
#include "udb/lock/udbLockMgrUnit.h"
#include "udb/storage/udbIOInterface.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::NewDatabase;
using testing::ReadBytes;
using testing::TTempDir;

// P is one page in bytes, so page k starts at k * P. N is the number of entries in one map page,
// so map page m covers pages m * N to (m + 1) * N - 1; the test comments put page 2038 just past
// page 0's range, so N is 2038.
constexpr TUdbAddress P = UdbPageSize;
constexpr int N = TMapPageMgr::EntriesPerMap;

// Counts header locks and can refuse them.
class TRecordingHooks : public TUdbLockHooks {
public:
  // The refusal is raised before counting, so a refused lock never shows up in the counters; every
  // header lock must be on table 0.
  void LockTable(TTableId id, bool write) override {
    if (Refuse) UdbRaise(UdbErr::LockTimeout, "TBaseLockMgr.SetWriteLock", "A write lock could not be obtained on the table");
    ++(write ? WriteLocks : ReadLocks);
    EXPECT_EQ(id, 0);
  }
  // Counts every release whatever its mode, so a read lock upgraded to write and then released
  // counts once.
  void UnlockTable(TTableId, bool) override { ++Unlocks; }
  int ReadLocks = 0, WriteLocks = 0, Unlocks = 0;
  bool Refuse = false;
};

// Every test gets its own database in a temporary directory, opened through the recording hooks.
class DiskTest : public ::testing::Test {
protected:
  void SetUp() override {
    Path = NewDatabase(Dir);
    Disk.SetLockHooks(&Hooks);
    Disk.Open(Path);
  }

  // Finds map page k by following the map chain, then copies its raw bytes; this needs the header
  // read lock.
  std::vector<std::uint8_t> MapPage(int k) {
    THeaderLock lock(Disk, false);
    std::vector<std::uint8_t> page(UdbPageSize);
    Disk.Map().ReadMapPage(Disk.Map().SearchMapsForMapPage(k), k, page.data());
    return page;
  }
  std::uint16_t EntryOf(TUdbAddress pageAddress) { return Disk.GetMapEntry(pageAddress); }
  // Offsets on the free list of map page k, in list order.
  std::vector<int> FreeList(int k) {
    std::vector<std::uint8_t> page = MapPage(k);
    std::vector<int> out;
    // The free-list head sits at byte 8 of the map page. Each free entry's low 15 bits hold the
    // offset of the next entry, and 0 ends the list. The cap of 3000 stops a looping chain from
    // hanging the test.
    for (int off = GetLE16(page.data() + 8); off != 0 && out.size() < 3000;
         off = GetLE16(page.data() + off) & 0x7FFF)
      out.push_back(off);
    return out;
  }
  // Entries start after a 20-byte map-page header, two bytes each, so page 7 sits at offset 34 and
  // page N sits at 20 of the next map page.
  static int OffsetOf(int pageNo) { return 20 + 2 * (pageNo % N); }
  // By default this allocates record pages of table 3, with no transform flags and no initial
  // content.
  TUdbAddress Alloc(int count, TTableId table = 3, TPageUsage usage = puRecord) {
    return Disk.AllocatePages(count, table, usage, 0, nullptr);
  }
  // Header items can only be read under the header lock (see ReadingTheHeaderNeedsTheHeaderLock),
  // so the lock is held for the call.
  std::uint32_t Item(int offset) {
    THeaderLock lock(Disk, false);
    return Disk.GetHdrItem(offset);
  }

  // Members are destroyed in reverse order, so Disk closes the file before Dir removes the
  // directory.
  TTempDir Dir;
  std::string Path;
  TRecordingHooks Hooks;
  TDiskMgr Disk;
};

// The map page is page 5, right after the five fixed-area pages owned by 0x0001, so its address
// 20480 is 5 * P; page 6 has no owner and the file ends there.
TEST_F(DiskTest, EmptyDatabaseHasOneMapPageOwningTheFixedArea) {
  EXPECT_EQ(Item(ghFirstMapPage), 20480u);
  EXPECT_EQ(Item(ghMapPageCount), 1u);
  EXPECT_EQ(Item(ghFreeMapHint), 0u);
  for (int page = 0; page < 5; ++page) EXPECT_EQ(EntryOf(page * P), 0x0001) << page;
  EXPECT_EQ(EntryOf(5 * P), 0x0002);
  EXPECT_EQ(EntryOf(6 * P), 0);
  EXPECT_EQ(Disk.FileSize(), 6 * P);
}

TEST_F(DiskTest, AllocateAppendsThenReusesReleasedPages) {
  std::vector<std::uint8_t> content(2 * P, 0xAB);
  // The first allocation appends at page 6 and writes the 0xAB content across both pages.
  TUdbAddress a = Disk.AllocatePages(2, 3, puRecord, 0, content.data());
  EXPECT_EQ(a, 6 * P);
  EXPECT_EQ(EntryOf(a), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(EntryOf(a + P), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(ReadBytes(Path, a + P + 100, 1)[0], 0xAB);

  // Releasing pages 6 and 7 links their entries in page order and points the free-map hint at map
  // page 0.
  Disk.ReleasePages(a, 2);
  EXPECT_EQ(FreeList(0), (std::vector<int>{OffsetOf(6), OffsetOf(7)}));
  EXPECT_EQ(Item(ghFreeMapHint), 20480u);
  EXPECT_EQ(ReadBytes(Path, a + P + 100, 1)[0], 0) << "released pages are zero-filled";

  std::int64_t size = Disk.FileSize();
  // Reuse takes both pages back under the new owner code of table 4 and blobs.
  EXPECT_EQ(Alloc(2, 4, puBlob), a);
  EXPECT_EQ(Disk.FileSize(), size) << "the run came from the map";
  EXPECT_EQ(EntryOf(a), UdbOwnerCode(4, puBlob));
  EXPECT_TRUE(FreeList(0).empty());
  EXPECT_EQ(Item(ghFreeMapHint), 0u) << "no map page has a free entry any more";
}

TEST_F(DiskTest, AllocationTakesFirstRunInFreeListOrder) {
  TUdbAddress first = Alloc(6);  // pages 6..11
  ASSERT_EQ(first, 6 * P);
  // Page 8 stays in use, so free page 7 is a run of one; the first run of two in list order is
  // pages 9 and 10.
  for (int page : {7, 9, 10, 11}) Disk.ReleasePages(page * P, 1);

  EXPECT_EQ(Alloc(2), 9 * P);
  EXPECT_EQ(FreeList(0), (std::vector<int>{OffsetOf(7), OffsetOf(11)}))
      << "the free entry before the run stays in the list";
}

TEST_F(DiskTest, FreePagesWithGapsDoNotSatisfyARun) {
  Alloc(6);  // pages 6..11
  for (int page : {7, 9, 11}) Disk.ReleasePages(page * P, 1);
  std::int64_t size = Disk.FileSize();
  // The gaps force the allocation to append at the end of the file; the free list is left as it
  // was.
  EXPECT_EQ(Alloc(3), size) << "three separate free pages are no run of three";
  EXPECT_EQ(FreeList(0), (std::vector<int>{OffsetOf(7), OffsetOf(9), OffsetOf(11)}));
}

TEST_F(DiskTest, NewMapPageIsAppendedPastTheLastMapRange) {
  // N - 6 pages fill pages 6 to N - 1, so the file ends exactly at the end of map page 0's range.
  Alloc(N - 6);  // pages 6..2037 fill map page 0's range
  ASSERT_EQ(Disk.FileSize(), static_cast<std::int64_t>(N) * P);

  // Page N lies outside every map range. It becomes entry 0 of a new map page, which is appended
  // right after it as page N + 1 and owns itself through entry 1.
  TUdbAddress a = Alloc(1);
  EXPECT_EQ(a, static_cast<TUdbAddress>(N) * P) << "page 2038 x 1";
  EXPECT_EQ(Item(ghMapPageCount), 2u);
  TUdbAddress map1 = a + P;
  // Bytes 4..7 of a map page link to the next map page, and bytes 0..3 hold its sequence number.
  EXPECT_EQ(GetLE32(MapPage(0).data() + 4), static_cast<std::uint32_t>(map1));
  std::vector<std::uint8_t> page = MapPage(1);
  EXPECT_EQ(GetLE32(page.data()), 1u) << "sequence";
  EXPECT_EQ(TMapPageMgr::Entry(page.data(), 0), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(TMapPageMgr::Entry(page.data(), 1), TMapPageMgr::MapPageOwnerCode);

  // Pages of the second map page are released and handed out again.
  Disk.ReleasePages(a, 1);
  // A freed page in the second range moves the hint to map page 1, and the next allocation finds
  // it there.
  EXPECT_EQ(Item(ghFreeMapHint), static_cast<std::uint32_t>(map1));
  EXPECT_EQ(Alloc(1, 7, puIndex), a);
}

TEST_F(DiskTest, RunSpanningTwoMapPagesIsMarkedInBoth) {
  // N - 8 pages fill pages 6 to N - 3, so the three-page run N - 2, N - 1, N crosses into a new
  // range. Its map page lands at N + 1.
  Alloc(N - 8);  // pages 6..2035
  TUdbAddress a = Alloc(3);  // pages 2036, 2037 | 2038
  EXPECT_EQ(a, static_cast<TUdbAddress>(N - 2) * P);
  EXPECT_EQ(Item(ghMapPageCount), 2u);
  EXPECT_EQ(EntryOf(a), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(EntryOf(a + P), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(EntryOf(a + 2 * P), UdbOwnerCode(3, puRecord));
  EXPECT_EQ(EntryOf(a + 3 * P), TMapPageMgr::MapPageOwnerCode);

  // One release splits across both free lists: pages N - 2 and N - 1 in map page 0, and page N as
  // entry 0 of map page 1.
  Disk.ReleasePages(a, 3);
  EXPECT_EQ(FreeList(0), (std::vector<int>{OffsetOf(N - 2), OffsetOf(N - 1)}));
  EXPECT_EQ(FreeList(1), (std::vector<int>{OffsetOf(N)}));
}

TEST_F(DiskTest, ReleaseOwnerPagesMatchesOwnerCodeOrWholeTable) {
  TUdbAddress r = Alloc(2, 3, puRecord);
  TUdbAddress b = Alloc(1, 3, puBlob);
  TUdbAddress other = Alloc(1, 4, puRecord);

  // With the last argument false, only pages with exactly this owner code are freed; bit 0x8000 of
  // an entry marks it free.
  Disk.ReleaseOwnerPages(3, puRecord, false);
  EXPECT_EQ(EntryOf(r) & 0x8000, 0x8000);
  EXPECT_EQ(EntryOf(r + P) & 0x8000, 0x8000);
  EXPECT_EQ(EntryOf(b), UdbOwnerCode(3, puBlob));

  // With true, the usage is ignored and every page of table 3 is freed; table 4's page stays.
  Disk.ReleaseOwnerPages(3, TPageUsage{}, true);  // any usage
  EXPECT_EQ(EntryOf(b) & 0x8000, 0x8000);
  EXPECT_EQ(EntryOf(other), UdbOwnerCode(4, puRecord));
  // Pages 6 and 7 were freed before page 8 but the list is still in page order.
  EXPECT_EQ(FreeList(0), (std::vector<int>{OffsetOf(6), OffsetOf(7), OffsetOf(8)}));
  EXPECT_EQ(Item(ghFreeMapHint), 20480u);
}

TEST_F(DiskTest, ReleasingTableZeroNeverFreesFixedAreaOrMapPages) {
  // The fixed area (0x0001) and map pages (0x0002) count as table 0, yet they must survive.
  Disk.ReleaseOwnerPages(0, puTableHeader, true);
  for (int page = 0; page < 5; ++page) EXPECT_EQ(EntryOf(page * P), 0x0001);
  EXPECT_EQ(EntryOf(5 * P), 0x0002);
}

TEST_F(DiskTest, ReleasingPagesPastTheMapIsRefused) {
  // Page N has no map page yet, because only map page 0's range exists.
  auto e = CatchEngineError([&] { Disk.ReleasePages(static_cast<TUdbAddress>(N) * P, 1); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
  EXPECT_EQ(e.Context(), "TMapPageMgr.SetMapEntryFlags");
  EXPECT_EQ(e.CustomText(), "Error in setting map flags - mapping corrupted");
}

TEST_F(DiskTest, GlobalHeaderItemsRoundTripAndOffsetsAreChecked) {
  // Both items are written under the write lock, then the file is closed and reopened by a new
  // manager, so the values must come from disk.
  Disk.LockHeaderForWrite();
  Disk.SetHdrItem(ghIndexFirstFree, 0x12345678);
  Disk.SetHdrItem(100, 7);
  Disk.UnlockHeader();
  Disk.Close();

  TDiskMgr again;
  again.Open(Path);
  THeaderLock lock(again, false);
  EXPECT_EQ(again.GetHdrItem(ghIndexFirstFree), 0x12345678u);
  EXPECT_EQ(again.GetHdrItem(100), 7u);
  // The global header starts at byte 1024 of the file; ghIndexFirstFree lies 36 bytes into it and
  // is stored little-endian.
  EXPECT_EQ(GetLE32(ReadBytes(Path, 1024 + 36, 4).data()), 0x12345678u);

  // Offset 100 is accepted above, but 0, 125 and 128 are refused.
  for (int offset : {0, 125, 128}) {
    SCOPED_TRACE(offset);
    auto e = CatchEngineError([&] { again.GetHdrItem(offset); });
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TGlobalHdr.GlobalInterfaceGetHdrItem");
    EXPECT_EQ(e.CustomText(), "DB Header. Item offset is out of range");
  }
}

TEST_F(DiskTest, NestedHeaderLocksTakeTheTableZeroLockOnce) {
  // Resetting the counters leaves only this test's locks counted.
  Hooks = TRecordingHooks();
  Disk.LockHeaderForRead();
  // AllocatePages needs a write lock while a read lock is held, so the lock is upgraded rather
  // than taken a second time; one release then frees it.
  Alloc(1);  // nested write lock upgrades
  Disk.UnlockHeader();
  EXPECT_EQ(Hooks.ReadLocks, 1);
  EXPECT_EQ(Hooks.WriteLocks, 1);
  EXPECT_EQ(Hooks.Unlocks, 1);
  EXPECT_FALSE(Disk.HeaderLocked());
}

TEST_F(DiskTest, RefusedHeaderLockChangesNothing) {
  Hooks.Refuse = true;
  std::int64_t size = Disk.FileSize();
  // The hook refuses before anything is written, so the file keeps its size and the header lock
  // count unwinds.
  auto e = CatchEngineError([&] { Alloc(1); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::LockTimeout);
  EXPECT_EQ(Disk.FileSize(), size);
  EXPECT_FALSE(Disk.HeaderLocked());
}

TEST_F(DiskTest, ReadingTheHeaderNeedsTheHeaderLock) {
  // No header lock is held here.
  auto e = CatchEngineError([&] { Disk.ReadHeader(); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::NeedsPriorLock);
  EXPECT_EQ(e.Context(), "TDiskMgr.ReadHeader");
}

TEST_F(DiskTest, HeaderLockSeesChangesOfAnotherOpen) {
  // A second manager on the same file writes an item; taking the header lock makes this manager
  // read the header again.
  TDiskMgr other;
  other.Open(Path);
  other.LockHeaderForWrite();
  other.SetHdrItem(ghUserHeaderFirstFree, 4242);
  other.UnlockHeader();
  EXPECT_EQ(Item(ghUserHeaderFirstFree), 4242u);
}

TEST_F(DiskTest, BlockSpanningTwoPagesReadsAndWritesBoth) {
  TUdbAddress a = Alloc(2);
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // Starting 100 bytes before the end of the first page, the block puts 100 bytes in that page and
  // 200 in the next.
  TUdbAddress at = a + P - 100;
  Disk.WriteBlock(at, 300, tfCached, 3, data.data());
  std::vector<std::uint8_t> back(300);
  Disk.ReadBlock(at, 300, tfCached, 3, back.data());
  EXPECT_EQ(back, data);
  EXPECT_EQ(ReadBytes(Path, at, 300), data) << "write-through";
  // Flags 0 bypass the cache, so this reads the pages back from the file.
  Disk.ReadBlock(at, 300, 0, 3, back.data());
  EXPECT_EQ(back, data);
}

// Name becomes the test-name suffix; Flags are passed to allocation, reads and writes.
struct TEncryptedCase {
  const char* Name;
  std::uint32_t Flags;
};

class EncryptedPagesTest : public ::testing::TestWithParam<TEncryptedCase> {};

// The pages are written through one manager, then read by a fresh one whose cache is empty, so the
// stored transformed bytes must decode back to the same plain text.
TEST_P(EncryptedPagesTest, RoundTripThroughTheCacheAndAFreshOpen) {
  TTempDir dir;
  std::string path = NewDatabase(dir);
  const std::uint32_t flags = GetParam().Flags;
  std::vector<std::uint8_t> plain(3 * P);
  // Taking the index modulo 251 makes neighbouring pages hold different bytes.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i % 251);
  TUdbAddress a;
  {
    TDiskMgr disk;
    disk.SetMasterKey("secret key");
    disk.Open(path);
    a = disk.AllocatePages(3, 9, puRecord, flags, plain.data());
    std::vector<std::uint8_t> back(plain.size());
    disk.ReadBlock(a, static_cast<std::uint32_t>(back.size()), flags, 9, back.data());
    EXPECT_EQ(back, plain);
  }
  // The raw file bytes must differ from the plain text.
  EXPECT_NE(ReadBytes(path, a, 64), std::vector<std::uint8_t>(plain.begin(), plain.begin() + 64))
      << "stored transformed";
  {
    TDiskMgr disk;
    disk.SetMasterKey("secret key");
    disk.Open(path);
    std::vector<std::uint8_t> back(plain.size());
    disk.ReadBlock(a, static_cast<std::uint32_t>(back.size()), flags, 9, back.data());
    EXPECT_EQ(back, plain);
    // Rewrite part of the middle page and read it back uncached.
    std::vector<std::uint8_t> patch(50, 0xEE);
    // This overwrites 50 bytes at offset 10 of the middle page; the copy keeps the expected buffer
    // in step.
    disk.WriteBlock(a + P + 10, 50, flags, 9, patch.data());
    std::copy(patch.begin(), patch.end(), plain.begin() + P + 10);
    // Clearing tfCached forces the read to go through the file.
    disk.ReadBlock(a, static_cast<std::uint32_t>(back.size()), flags & ~tfCached, 9, back.data());
    EXPECT_EQ(back, plain);
  }
  // Only the Blowfish case opens again with a different master key.
  if (flags & tfBlowfish) {
    TDiskMgr disk;
    disk.SetMasterKey("wrong key");
    disk.Open(path);
    std::vector<std::uint8_t> back(P);
    disk.ReadBlock(a, P, flags, 9, back.data());
    EXPECT_NE(back, std::vector<std::uint8_t>(plain.begin(), plain.begin() + P))
        << "a wrong key gives garbage, not an error";
  }
}

// The lambda names each instance Xor or Blowfish.
INSTANTIATE_TEST_SUITE_P(Flags, EncryptedPagesTest,
                         ::testing::Values(TEncryptedCase{"Xor", tfCached | tfXor},
                                           TEncryptedCase{"Blowfish", tfCached | tfBlowfish}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each case gives the request size expected for a block size with 4096-byte pages; the comments
// give the waste or leftover behind each choice.
TEST(BestPageRequestSize, Cases) {
  struct {
    std::uint32_t Request, Expected;
  } cases[] = {
      {900, 4096},    // waste 496 <= 1024
      {3000, 12288},  // four blocks, 288 left over
      {256, 4096},   {4096, 4096}, {1, 4096},
      {2000, 4096},   // waste 96
      {1500, 28672},  // 19 blocks, 172 left over: the smallest remainder up to 36864
      {5000, 45056},  // 9 blocks, 56 left over
      {8192, 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    EXPECT_EQ(TDiskMgr::GetBestPageRequestSize(c.Request, 4096), c.Expected);
  }
  // The largest block: a whole number of pages, asked for as they are.
  EXPECT_EQ(TDiskMgr::GetBestPageRequestSize(MaxBlockSize, 4096), MaxBlockSize);
  // Larger blocks would overflow 32 bits on the way (rounding up to pages,
  // trying multiples): refused instead of wrapping to a small request.
  for (std::uint32_t request : {MaxBlockSize + 1, 0x80000000u, 0xFFFFF001u, 0xFFFFFFFFu}) {
    // Every one of these requests is refused with InternalError.
    SCOPED_TRACE(request);
    EXPECT_EQ(CatchEngineError([&] { TDiskMgr::GetBestPageRequestSize(request, 4096); }).ErrorCode(),
              UdbErr::InternalError);
  }
}

// The marker an open file holds must leave every record and table lock
// free: records at 0x0DF10000 .. 0x0DF103E7 once shared their lock bytes
// with it, so no other connection could edit them.
TEST(DiskOpen, TheOpenFileMarkerLeavesEveryRecordAndTableLockFree) {
  TTempDir dir;
  const std::string path = NewDatabase(dir);
  // The manager gets hooks that take no locks, so only the marker held by Open is on the file.
  TDiskMgr disk(&TUdbNoLockHooks::Instance());
  disk.Open(path);
  // This is a second descriptor on the same file. Open-file-description locks conflict between
  // descriptions, even within one process.
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Locking the marker byte fails because the manager's open holds it.
  EXPECT_FALSE(UdbLockFileBytes(fd, TDiskMgr::MarkerLockOffset, 1)) << "the marker is held";
  // A record lock manager on the second descriptor must get every address, including the range
  // that once collided with the marker.
  auto records = CreateRecordLockMgr(fd, 1, 1);
  for (std::int64_t address : {std::int64_t{0x0DF10000}, std::int64_t{0x0DF101F4}, std::int64_t{0x0DF103E7},
                               std::int64_t{1}, std::int64_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(records->SetWriteLock(address));
  }
  auto tables = CreateTableLockMgr(fd, 1, 1);
  for (std::int64_t table : {0, 1, 1000, 1024, 2023}) EXPECT_TRUE(tables->SetWriteLock(table)) << table;
  // The lock managers are destroyed before their descriptor is closed.
  records.reset();
  tables.reset();
  ::close(fd);
}

TEST(DiskOpen, ErrorsBeforeTheFileIsTouched) {
  TTempDir dir;
  TDiskMgr disk;
  // A page size of 0 is refused before any file is opened.
  disk.SetPageSize(0);
  auto e = CatchEngineError([&] { disk.Open(dir.File("x.qyd")); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
  EXPECT_EQ(e.CustomText(), "PageSize is 0");

  disk.SetPageSize(UdbPageSize);
  // A missing file gives NoSuchFileOrDirectory, with the path as the custom text.
  e = CatchEngineError([&] { disk.Open(dir.File("missing.qyd")); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::NoSuchFileOrDirectory);
  EXPECT_EQ(e.CustomText(), dir.File("missing.qyd"));
}

TEST(DiskOpen, ReadOnlyAttributeMeansNotLockable) {
  TTempDir dir;
  std::string path = NewDatabase(dir);
  TDiskMgr disk;
  disk.Open(path);
  EXPECT_TRUE(disk.Lockable());
  disk.Close();
  // Once the file is read-only on disk, the manager opens it read-only.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  disk.SetReadOnly(true);
  disk.Open(path);
  // The read-only open reports the file as not lockable, yet the header can still be read.
  EXPECT_FALSE(disk.Lockable());
  THeaderLock lock(disk, false);
  EXPECT_EQ(disk.GetHdrItem(ghMapPageCount), 1u);
}

}  // namespace
}  // namespace udb
