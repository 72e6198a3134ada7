/*
 * Tests the page cache against an in-memory file: a map from page address to page bytes. Each page
 * is created on first touch and filled with its own page number, so a byte read back shows whether
 * it came from the file or from a write. The fixture logs every read and write procedure call as
 * (address, table). The write-back fixture adds a run writer that also logs each run. The tests
 * check sizing, hashing, hits and misses, replacement order, write-through, by-reference access,
 * dropping, and how dirty pages are flushed, written early or given up on failure.
 */
#include "udb/storage/udbCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "udb/common/udbCommon.h"
#include "udb/storage/udbFile.h"

namespace udb {
namespace {

constexpr std::uint32_t PS = 4096;

// A cache over an in-memory "file" of pages, counting transfers.
class CacheTest : public ::testing::Test {
protected:
  void OpenCache(int pages) {
    // Both procedures ignore the flags and copy whole pages. No run writer is set, so a flush here
    // writes page by page.
    Cache.SetReadIO([this](void* buf, TTableId t, TUdbAddress a, std::uint32_t) {
      Reads.push_back({a, t});
      std::memcpy(buf, Page(a).data(), PS);
    });
    Cache.SetWriteIO([this](const void* buf, TTableId t, TUdbAddress a, std::uint32_t) {
      Writes.push_back({a, t});
      std::memcpy(Page(a).data(), buf, PS);
    });
    Cache.Open(pages, PS);
  }
  std::vector<std::uint8_t>& Page(TUdbAddress a) {
    auto& p = File[a];
    // A new page holds its page number in every byte, so page 2*PS reads as 2 until something is
    // written there.
    if (p.empty()) p.assign(PS, static_cast<std::uint8_t>(a / PS));
    return p;
  }
  std::uint8_t ReadByte(TUdbAddress a, TTableId t = 1) {
    std::uint8_t b = 0;
    Cache.Read(&b, t, 1, a, tfCached);
    return b;
  }

  std::map<TUdbAddress, std::vector<std::uint8_t>> File;
  std::vector<std::pair<TUdbAddress, TTableId>> Reads, Writes;
  TCacheMgr Cache;
};

TEST(CacheSize, FollowsTheFileSize) {
  struct {
    std::int64_t Pages;
    int Expected;
  } cases[] = {{0, 50}, {100, 50}, {200, 50}, {800, 200}, {802, 201}, {4000, 1000}, {10000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pages);
    EXPECT_EQ(CachePageCountForFileSize(c.Pages * 4096), c.Expected);
  }
}

TEST(CacheHash, RotateLeftTwoXorOverTheKey) {
  TUdbBaseHash::TKey key{0, 0, 0, 0, 0x00, 0x10, 0x00, 0x00};  // page address 4096
  // h: 0 ... then byte 0x10 at position 5: h = 0x10; then two more rotations.
  EXPECT_EQ(TUdbBaseHash::HashKey(key), 0x10u << 4);
  EXPECT_EQ(THashCollection::KeyOf(4096), key);
  THashCollection hash;
  hash.Add(key, 7);
  EXPECT_EQ(hash.Find(key), 7);
  EXPECT_TRUE(hash.Remove(key));
  EXPECT_EQ(hash.Find(key), -1);
}

TEST_F(CacheTest, OpenNeedsBothProcedures) {
  TCacheMgr bare;
  try {
    // Neither procedure is set, so Open fails on ReadIO, the first one checked.
    bare.Open(50, PS);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidProcedureName);
    EXPECT_EQ(e.Context(), "TCacheMgr.Open");
    EXPECT_EQ(e.CustomText(), "ReadIO");
  }
  bare.SetReadIO([](void*, TTableId, TUdbAddress, std::uint32_t) {});
  try {
    // With ReadIO set, the error names WriteIO.
    bare.Open(50, PS);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.CustomText(), "WriteIO");
  }
}

TEST_F(CacheTest, ReadSpanningTwoPagesReadsBothAndCopiesAcross) {
  OpenCache(50);
  std::vector<std::uint8_t> buf(20);
  // Address 2*PS-10 with length 20: ten bytes from page 1, holding 1, land in buf[0..9], and ten
  // from page 2, holding 2, in buf[10..19].
  Cache.Read(buf.data(), 1, 20, 2 * PS - 10, tfCached);
  EXPECT_EQ(Reads.size(), 2u);
  EXPECT_EQ(buf[9], 1);
  EXPECT_EQ(buf[10], 2);
  Cache.Read(buf.data(), 1, 20, 2 * PS - 10, tfCached);
  EXPECT_EQ(Reads.size(), 2u) << "second read is served from the cache";
  // Each page is one miss on the first read and one hit on the second.
  EXPECT_EQ(Cache.Hits(), 2u);
  EXPECT_EQ(Cache.Misses(), 2u);
}

TEST_F(CacheTest, PageCachedForAnotherTableIsReadAgain) {
  OpenCache(50);
  ReadByte(3 * PS, 3);
  // The same page asked for by table 5 misses although it is cached for table 3, and replaces that
  // copy.
  ReadByte(3 * PS, 5);
  ASSERT_EQ(Reads.size(), 2u);
  EXPECT_EQ(Reads[1], std::make_pair(TUdbAddress(3 * PS), TTableId(5)));
  ReadByte(3 * PS, 5);
  EXPECT_EQ(Reads.size(), 2u);
}

TEST_F(CacheTest, LeastRecentlyUsedPageIsReplaced) {
  OpenCache(2);
  ReadByte(0);
  ReadByte(PS);
  ReadByte(0);       // page 0 is now the most recent
  // Both slots are full, so the oldest page, PS, is the victim.
  ReadByte(2 * PS);  // replaces page 1
  Reads.clear();
  ReadByte(0);
  EXPECT_TRUE(Reads.empty());
  ReadByte(PS);
  EXPECT_EQ(Reads.size(), 1u);
}

TEST_F(CacheTest, EmptiedSlotIsReusedBeforeTheOldestPageIsReplaced) {
  OpenCache(3);
  ReadByte(0);
  ReadByte(PS);
  ReadByte(2 * PS);
  ReadByte(0);         // order, oldest first: PS, 2PS, 0
  // Dropping raises the empty count, so TakePage scans for the freed slot instead of replacing the
  // oldest page.
  Cache.DropPage(PS);  // an empty slot
  ReadByte(3 * PS);    // takes the empty slot: nothing is replaced
  std::uint8_t b = 9;
  Cache.Write(&b, 1, 1, 2 * PS, tfCached);  // a write is a use: order 0, 3PS, 2PS
  ReadByte(4 * PS);    // replaces page 0, the oldest
  Reads.clear();
  ReadByte(2 * PS);
  ReadByte(3 * PS);
  ReadByte(4 * PS);
  EXPECT_TRUE(Reads.empty());
  ReadByte(0);
  EXPECT_EQ(Reads.size(), 1u);
}

TEST_F(CacheTest, WriteIsWriteThroughOfTheWholePage) {
  OpenCache(50);
  std::uint8_t data[3] = {9, 9, 9};
  // Three bytes at offset 100 of page 1: the page is read, patched and written through whole.
  Cache.Write(data, 1, 3, PS + 100, tfCached);
  ASSERT_EQ(Reads.size(), 1u) << "a partial write reads the page first";
  ASSERT_EQ(Writes.size(), 1u);
  EXPECT_EQ(File[PS][100], 9);
  EXPECT_EQ(File[PS][99], 1) << "the rest of the page is kept";

  std::vector<std::uint8_t> whole(PS, 4);
  // A full aligned page needs no read. The later read at 7*PS hits, which shows the written bytes
  // were cached.
  Cache.Write(whole.data(), 1, PS, 7 * PS, tfCached);
  EXPECT_EQ(Reads.size(), 1u) << "a whole-page write reads nothing";
  EXPECT_EQ(ReadByte(7 * PS), 4);
}

TEST_F(CacheTest, ByReferenceAccessAndItsAssertions) {
  OpenCache(50);
  // The pointer is at offset 8 of page 1; changing it and calling WriteByRef writes the whole page
  // through.
  std::uint8_t* p = Cache.ReadByRef(1, 10, PS + 8, tfCached);
  p[0] = 77;
  Cache.WriteByRef(1, PS, PS, tfCached);
  EXPECT_EQ(File[PS][8], 77);

  struct {
    std::function<void()> Action;
    const char* Message;
  } cases[] = {
      {[&] { Cache.ReadByRef(1, 20, 2 * PS - 10, tfCached); }, "ReadCacheByRef failed"},
      {[&] { Cache.WriteByRef(1, 100, PS, tfCached); }, "WriteCacheByRef - error in write size"},
      {[&] { Cache.WriteByRef(1, PS, 9 * PS, tfCached); }, "WriteCacheByRef - page not found"},
      {[&] { Cache.WriteByRef(2, PS, PS, tfCached); }, "WriteCacheByRef - page not found"},
  };
  // The cases are a range spanning two pages, a partial length, a page never cached, and a page
  // cached for table 1 but named with table 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      c.Action();
      ADD_FAILURE();
    } catch (const EUdbAssertion& e) {
      // rfind from position 0 checks that the message starts with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u);
      EXPECT_EQ(e.Unit(), "udbCache");
    }
  }
}

TEST_F(CacheTest, DropTableAndDropPageForgetPages) {
  OpenCache(50);
  ReadByte(0, 3);
  ReadByte(PS, 3);
  ReadByte(2 * PS, 4);
  // DropTable(3) forgets both table-3 pages, and DropPage forgets the table-4 page whatever its
  // table.
  Cache.DropTable(3);
  Cache.DropPage(2 * PS);
  Reads.clear();
  ReadByte(0, 3);
  ReadByte(PS, 3);
  ReadByte(2 * PS, 4);
  EXPECT_EQ(Reads.size(), 3u);
}

TEST_F(CacheTest, FailedWriteLeavesNoStaleCopy) {
  OpenCache(50);
  ReadByte(PS);
  // Every write fails from here on, so the write-through below throws.
  Cache.SetWriteIO([](const void*, TTableId, TUdbAddress, std::uint32_t) {
    UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalWritePage", "Unable to complete file write operation");
  });
  std::uint8_t b = 55;
  EXPECT_THROW(Cache.Write(&b, 1, 1, PS, tfCached), EUdbDatabaseError);
  // StoreChanged discarded the patched page, so this read misses and returns the file's 1, not 55.
  EXPECT_EQ(ReadByte(PS), 1) << "the cache re-reads what the file holds";
}

// Write-back: what reaches the "file", in which order and in how many
// transfers (a run is one call of the run writer).
class CacheWriteBackTest : public CacheTest {
protected:
  void OpenWithRuns(int pages) {
    OpenCache(pages);
    // The run writer logs the run and unpacks its pages into Writes, so Writes lists every page
    // whether it went alone or in a run.
    Cache.SetRunWriteIO([this](const std::uint8_t* const* run, int count, TTableId t, TUdbAddress a,
                               std::uint32_t) {
      Runs.push_back({a, count});
      for (int i = 0; i < count; ++i) {
        Writes.push_back({a + i * static_cast<TUdbAddress>(PS), t});
        std::memcpy(Page(a + i * static_cast<TUdbAddress>(PS)).data(), run[i], PS);
      }
    });
  }
  void WriteByte(TUdbAddress a, std::uint8_t b, TTableId t = 1) { Cache.Write(&b, t, 1, a, tfCached); }
  std::vector<std::pair<TUdbAddress, int>> Runs;  // first address, page count
};

TEST_F(CacheWriteBackTest, FlushWritesEachDirtyPageOnceInAddressOrderAdjacentPagesTogether) {
  OpenWithRuns(50);
  Cache.BeginWriteBack(1);
  // Pages 9, 5, 6, 7, 2, 5 again, 9 again: written in the cache only.
  for (TUdbAddress page : {9, 5, 6, 7, 2, 5, 9}) WriteByte(page * PS + 10, static_cast<std::uint8_t>(100 + page));
  // Page 3 is changed in place; under write-back, WriteByRef only marks it dirty.
  std::uint8_t* ref = Cache.ReadByRef(1, 4, 3 * PS, tfCached);
  ref[0] = 33;
  Cache.WriteByRef(1, PS, 3 * PS, tfCached);
  WriteByte(4 * PS, 44, 2);  // another table: written through
  ASSERT_EQ(Writes.size(), 1u);
  EXPECT_EQ(Writes[0].first, 4 * PS);
  // Six dirty pages: 2, 3, 5, 6, 7 and 9. The repeated writes to 5 and 9 mark them only once.
  EXPECT_EQ(Cache.DirtyCount(), 6);
  EXPECT_EQ(File[9 * PS][10], 9) << "the file keeps the older bytes until the flush";
  EXPECT_EQ(ReadByte(9 * PS + 10), 109) << "the connection reads its own writes";

  Writes.clear();
  Cache.Flush(1);
  Cache.EndWriteBack(1);
  const std::vector<std::pair<TUdbAddress, TTableId>> expected = {
      {2 * PS, 1}, {3 * PS, 1}, {5 * PS, 1}, {6 * PS, 1}, {7 * PS, 1}, {9 * PS, 1}};
  EXPECT_EQ(Writes, expected);
  EXPECT_EQ(Runs, (std::vector<std::pair<TUdbAddress, int>>{{2 * PS, 2}, {5 * PS, 3}}))
      << "pages 2-3 and 5-7 are adjacent; 9 goes alone";
  EXPECT_EQ(File[9 * PS][10], 109);
  EXPECT_EQ(File[3 * PS][0], 33);
  EXPECT_EQ(Cache.DirtyCount(), 0);

  Writes.clear();
  // A second flush finds nothing dirty; after EndWriteBack the write to PS goes straight through.
  Cache.Flush(1);
  WriteByte(PS, 1);
  EXPECT_EQ(Writes.size(), 1u) << "nothing left to flush; write-back ended, so writes go through again";
}

TEST_F(CacheWriteBackTest, FlushOfOneTableLeavesAnotherTablesDirtyPages) {
  OpenWithRuns(50);
  Cache.BeginWriteBack(1);
  Cache.BeginWriteBack(2);
  WriteByte(PS, 11, 1);
  WriteByte(2 * PS, 22, 2);
  // Flush(1) writes only table 1's page; table 2's page stays dirty until FlushAll.
  Cache.Flush(1);
  EXPECT_EQ(Writes, (std::vector<std::pair<TUdbAddress, TTableId>>{{PS, 1}}));
  Cache.FlushAll();
  EXPECT_EQ(File[2 * PS][0], 22);
}

TEST_F(CacheWriteBackTest, NestedWriteBackEndsWithTheOutermost) {
  OpenWithRuns(50);
  Cache.BeginWriteBack(1);
  Cache.BeginWriteBack(1);
  // One end out of two begins leaves the table in write-back.
  Cache.EndWriteBack(1);
  EXPECT_TRUE(Cache.WritesBack(1));
  WriteByte(PS, 5);
  EXPECT_TRUE(Writes.empty());
  Cache.EndWriteBack(1);
  EXPECT_FALSE(Cache.WritesBack(1));
  EXPECT_EQ(Cache.DirtyCount(), 1) << "ending writes nothing; the flush does";
  Cache.Flush(1);
  EXPECT_EQ(File[PS][0], 5);
}

// Every way a dirty page can leave the cache before the flush writes it first.
TEST_F(CacheWriteBackTest, DirtyPageLeavingTheCacheIsWrittenFirst) {
  struct {
    const char* Name;
    std::function<void()> Leave;
  } cases[] = {
      {"replaced", [this] { for (int p = 10; p < 13; ++p) ReadByte(p * PS); }},
      {"dropped", [this] { Cache.DropPage(PS + 7); }},
      {"table dropped", [this] { Cache.DropTable(1); }},
      {"cached again for another table", [this] { ReadByte(PS, 2); }},
      {"straight access there", [this] { Cache.FlushPage(PS + 100); }},
      {"cleared", [this] { Cache.Clear(); }},
      {"closed", [this] { Cache.Close(); }},
  };
  // For "replaced", pages 10 and 11 fill the two empty slots and page 12 evicts the oldest, the
  // dirty PS page. FlushPage masks PS + 100 to page PS.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    File.clear();
    Writes.clear();
    // Three slots; Open closes the previous case's cache, which also ends its write-back.
    OpenWithRuns(3);
    Cache.BeginWriteBack(1);
    WriteByte(PS, 66);
    ASSERT_TRUE(Writes.empty());
    c.Leave();
    // Every way out writes page PS exactly once through the write procedure and leaves nothing
    // dirty.
    EXPECT_EQ(Writes, (std::vector<std::pair<TUdbAddress, TTableId>>{{PS, 1}}));
    EXPECT_EQ(File[PS][0], 66);
    EXPECT_EQ(Cache.DirtyCount(), 0);
  }
}

TEST_F(CacheWriteBackTest, FailedFlushDropsWhatWasNotWrittenAndTheFileKeepsItsBytes) {
  OpenWithRuns(50);
  Cache.BeginWriteBack(1);
  // Pages 2, 4 and 6 are not adjacent, so the flush writes them one by one through FWriteIO, in
  // that order.
  for (TUdbAddress page : {2, 4, 6}) WriteByte(page * PS, 50);
  int calls = 0;
  // The second page's transfer fails.
  Cache.SetWriteIO([&](const void* buf, TTableId, TUdbAddress a, std::uint32_t) {
    if (++calls == 2)
      UdbRaise(UdbErr::DiskReadFailure, "TUdbFile.InternalWritePage", "Unable to complete file write operation");
    std::memcpy(Page(a).data(), buf, PS);
  });
  // Page 2 is written and page 4 fails, so pages 4 and 6 are discarded before the error
  // propagates.
  EXPECT_THROW(Cache.Flush(1), EUdbDatabaseError);
  EXPECT_EQ(Cache.DirtyCount(), 0);
  EXPECT_EQ(File[2 * PS][0], 50);
  // Pages 4 and 6 keep their original bytes, their own page numbers.
  EXPECT_EQ(File[4 * PS][0], 4);
  EXPECT_EQ(File[6 * PS][0], 6);
  EXPECT_EQ(ReadByte(4 * PS), 4) << "the cache re-reads what the file holds";
  EXPECT_EQ(ReadByte(6 * PS), 6);
}

}  // namespace
}  // namespace udb
