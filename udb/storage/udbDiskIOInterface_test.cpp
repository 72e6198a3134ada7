/*
 * Tests cover the file-backed block store, the in-memory store and the blob chains built over
 * both. StoreTest gives each test a newly created database. Each store is configured through
 * setters before Open. The tests then check the addresses handed out, the owner codes in the page
 * map and the free-run headers read back through the store. ChainAllocationTest builds two
 * databases with the same options. One gets its chains one AllocateNewAddress per block and the
 * other through the blob interface. From the global header on, the two files must match byte for
 * byte, for each transfer transform.
 */
#include "udb/storage/udbDiskIOInterface.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "udb/storage/udbBlobInterface.h"
#include "udb/storage/udbDisk.h"
#include "udb/testsupport/udbDiskTestUtil.h"
#include "udb/common/udbEndian.h"
#include "udb/storage/udbMemoryIOInterface.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::NewDatabase;
using testing::TTempDir;

class StoreTest : public ::testing::Test {
protected:
  // Every test starts from a newly created file. The tests rely on it having no table pages and a
  // zero free-list head in the global header.
  void SetUp() override { Disk.Open(NewDatabase(Dir)); }

  // The system table-header store: global, item 32, 256-byte blocks.
  void OpenHeaderStore(TDiskIOInterface& store) {
    // All setters must run before Open, which raises if the disk manager, usage or block size is
    // missing. The non-zero global header item makes the store global, so it loads and saves its
    // list head in the header under the write lock.
    store.SetDiskMgr(&Disk);
    store.SetOwnerTable(0);
    store.SetUsage(puTableHeader);
    store.SetBlockSize(256);
    store.SetGlobalHeaderItem(ghSystemHeaderFirstFree);
    store.SetTransferFlags(tfCached);
    store.Open();
  }
  // A table-local record store of table 5.
  void OpenRecordStore(TDiskIOInterface& store, std::uint32_t blockSize) {
    store.SetDiskMgr(&Disk);
    // No global header item is set, so this store is table-local. It raises on allocation or
    // release until SetValidated(true), and its list head lives only in the store, read back
    // through FirstFree.
    store.SetOwnerTable(5);
    store.SetUsage(puRecord);
    store.SetBlockSize(blockSize);
    store.SetTransferFlags(tfCached);
    store.Open();
  }
  std::uint32_t Item(int offset) {
    // A read lock is enough for one lookup, since the stores change these items under the header
    // write lock.
    THeaderLock lock(Disk, false);
    return Disk.GetHdrItem(offset);
  }
  // (next, count) of the free run at `address`.
  std::pair<std::uint32_t, std::uint32_t> Run(TDiskIOInterface& store, TUdbAddress address) {
    // The first 16 bytes of the block hold the run header: the next link at offset 8 and the count
    // at offset 12, the layout ReleaseBlock and the allocators write.
    std::uint8_t h[16];
    store.ReadBlock(address, 16, h);
    return {GetLE32(h + 8), GetLE32(h + 12)};
  }

  TTempDir Dir;
  TDiskMgr Disk;
};

// Each case sets one more required item than the one before it. So the check that fires is the
// next one in Open's order: disk manager, then usage, then block size.
TEST_F(StoreTest, OpenChecksItsConfiguration) {
  struct {
    std::function<void(TDiskIOInterface&)> Setup;
    const char* Text;
  } cases[] = {
      {[](TDiskIOInterface&) {}, "Unable to open Disk IOInterface - DiskMgr is null"},
      {[&](TDiskIOInterface& s) { s.SetDiskMgr(&Disk); }, "Unable to open Disk IOInterface - Usage is not set"},
      {[&](TDiskIOInterface& s) { s.SetDiskMgr(&Disk); s.SetUsage(puRecord); },
       "Unable to open Disk IOInterface - Block size is 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TDiskIOInterface store;
    c.Setup(store);
    auto e = CatchEngineError([&] { store.Open(); });
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TDiskIOInterface.Open");
    EXPECT_EQ(e.CustomText(), c.Text);
  }
}

TEST_F(StoreTest, HeaderStoreCarvesOnePageIntoSixteenBlocks) {
  TDiskIOInterface store;
  OpenHeaderStore(store);
  std::uint8_t data[256] = {1, 2, 3};
  // The block is 256 bytes and the request is one page, so the data goes into the page's first
  // block. The rest of the page becomes one run of (4096 - 256) / 256 = 15 blocks right behind it,
  // and that run's address becomes the header's list head.
  TUdbAddress first = store.AllocateNewAddress(256, data);
  EXPECT_EQ(first, 6 * 4096);
  EXPECT_EQ(Disk.GetMapEntry(first), UdbOwnerCode(0, puTableHeader));
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), static_cast<std::uint32_t>(first + 256));
  EXPECT_EQ(Run(store, first + 256), std::make_pair(0u, 15u));

  std::int64_t size = Disk.FileSize();
  // Each allocation splits the front run. Block f goes out together with a header for f + 256
  // holding one count less. The last block, with count 1, moves the head to its next link, which
  // is 0.
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(store.AllocateNewAddress(10, data), first + 256 * i);
  EXPECT_EQ(Disk.FileSize(), size) << "the map was not touched";
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), 0u);
  // With the list empty, a new page is taken at the old end of file, so its address equals the
  // size measured before the loop.
  EXPECT_EQ(store.AllocateNewAddress(10, data), size) << "the next block takes a new page";
  std::uint8_t back[3];
  // Only size bytes are copied into a zeroed block, so the first block still reads 1, 2, 3 after
  // all the later allocations.
  store.ReadBlock(first, 3, back);
  EXPECT_EQ(back[2], 3);
}

TEST_F(StoreTest, ReleasingTwoAdjacentBlocksMakesOneRunAtTheHead) {
  TDiskIOInterface store;
  OpenHeaderStore(store);
  std::uint8_t data[256] = {};
  std::vector<TUdbAddress> blocks;
  for (int i = 0; i < 16; ++i) blocks.push_back(store.AllocateNewAddress(256, data));
  // Releasing 256 bytes makes a one-block run at blocks[3]. Releasing 512 rounds up to k = 2
  // blocks: a header (next = blocks[3], count 2) goes to blocks[6] and zeros to the start of
  // blocks[7]. blocks[6] then becomes the head.
  store.ReleaseBlock(blocks[3], 256);
  store.ReleaseBlock(blocks[6], 512);
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), static_cast<std::uint32_t>(blocks[6]));
  EXPECT_EQ(Run(store, blocks[6]), std::make_pair(static_cast<std::uint32_t>(blocks[3]), 2u));
  EXPECT_EQ(Run(store, blocks[7]), std::make_pair(0u, 0u)) << "second block's header zeroed";
  // The order follows the list. Taking blocks[6] leaves a run of count 1 at blocks[7], and taking
  // that hands the head back to blocks[3].
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[6]);
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[7]);
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[3]);
}

TEST_F(StoreTest, TableLocalStoreNeedsValidatedFirstFree) {
  TDiskIOInterface store;
  OpenRecordStore(store, 100);
  // No table bracket has marked the head as loaded yet, so BeginFreeListChange raises before
  // anything is written.
  auto e = CatchEngineError([&] { store.AllocateNewAddress(10, "x"); });
  EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
  EXPECT_EQ(e.CustomText(), "DiskIOInterface - non global first empty not set");

  store.SetFirstFree(0);
  store.SetValidated(true);
  // With an empty list, the store takes a new page owned by table 5 with usage puRecord. The
  // page's unused blocks become a run at the front of this store's own list.
  TUdbAddress a = store.AllocateNewAddress(10, "x");
  EXPECT_EQ(Disk.GetMapEntry(a), UdbOwnerCode(5, puRecord));
  // 100-byte blocks: one page holds 40, 39 stay free (best size 4096, waste 96).
  EXPECT_EQ(store.FirstFree(), a + 100);
  EXPECT_EQ(Run(store, a + 100).second, 39u);
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), 0u) << "a local store leaves the global header alone";

  // A size above the block size is rejected before any lock is taken or the list is changed.
  e = CatchEngineError([&] { store.AllocateNewAddress(101, "x"); });
  EXPECT_EQ(e.CustomText(), "Block request sizes < block size");
}

TEST_F(StoreTest, PageSizedBlocksAreWholePagesAndReleasedAsPages) {
  TDiskIOInterface store;
  OpenRecordStore(store, 4096);
  // Only the validated flag is set; the test relies on a new store's list head being 0. Blocks as
  // large as a page take the one-page path, which neither reads nor changes the list.
  store.SetValidated(true);
  TUdbAddress a = store.AllocateNewAddress(4096, std::vector<std::uint8_t>(4096, 7).data());
  EXPECT_EQ(store.FirstFree(), 0);
  // A page-aligned release of a whole number of pages goes back to the map through ReleasePages
  // instead of becoming a free run, so the list head stays 0.
  store.ReleaseBlock(a, 4096);
  EXPECT_EQ(Disk.GetMapEntry(a) & 0x8000, 0x8000) << "returned to the map";
  EXPECT_EQ(store.FirstFree(), 0);
}

TEST_F(StoreTest, EmptyReleasesTheOwnersPagesAndForgetsTheList) {
  TDiskIOInterface store;
  OpenRecordStore(store, 100);
  store.SetValidated(true);
  TUdbAddress a = store.AllocateNewAddress(10, "x");
  // Empty releases the owner's pages in the map and resets both the head and the validated flag.
  // The next allocation therefore needs the bracket again.
  store.Empty(false);
  EXPECT_FALSE(store.Validated());
  EXPECT_EQ(store.FirstFree(), 0);
  EXPECT_EQ(Disk.GetMapEntry(a) & 0x8000, 0x8000);
}

TEST_F(StoreTest, SharedIndexListNeverHandsOutAnotherTablesBlock) {
  TDiskIOInterface a, b;
  // Both stores share the ghIndexFirstFree head but have different owner tables, so their pages
  // carry different owner codes in the map.
  for (auto [store, table] : {std::pair{&a, 5}, std::pair{&b, 6}}) {
    store->SetDiskMgr(&Disk);
    store->SetOwnerTable(static_cast<std::uint16_t>(table));
    store->SetUsage(puIndex);
    store->SetBlockSize(1024);
    store->SetGlobalHeaderItem(ghIndexFirstFree);
    store->SetTransferFlags(tfCached);
    store->Open();
  }
  // The allocation by a leaves a's spare blocks at the head of the shared list. b finds a head
  // whose map entry is not its own owner code, so it ignores the list and takes a new page. b's
  // spare run then goes in front, linked to a's run.
  TUdbAddress fromA = a.AllocateNewAddress(10, "a");  // leaves 3 free blocks of table 5
  TUdbAddress fromB = b.AllocateNewAddress(10, "b");
  EXPECT_EQ(Disk.GetMapEntry(fromB), UdbOwnerCode(6, puIndex));
  EXPECT_NE(fromB / 4096, fromA / 4096);
}

TEST_F(StoreTest, ChainsReadThroughAWindowAreTheChainsReadThroughTheCache) {
  // Blob chains of table 5 (512-byte blocks, so small values share pages)
  // between record blocks of the same table, some longer than the window;
  // every chain read through a 64 KiB window, in address order and in a
  // scrambled order, against the read through the page cache.
  TDiskIOInterface blobs, records;
  OpenRecordStore(records, 200);
  records.SetValidated(true);
  blobs.SetDiskMgr(&Disk);
  blobs.SetOwnerTable(5);
  blobs.SetUsage(puBlob);
  blobs.SetBlockSize(512);
  blobs.SetTransferFlags(tfCached);
  blobs.Open();
  blobs.SetValidated(true);
  TBlobInterface chain;
  chain.Open(&blobs);
  std::vector<TUdbAddress> heads;
  // The sizes cover a single byte, chains on both sides of one block's 504 data bytes, and chains
  // longer than the 64 KiB window.
  const std::size_t sizes[] = {1, 200, 504, 505, 3000, 40000, 17, 100000, 9};
  for (int i = 0; i < 180; ++i) {
    const std::size_t n = sizes[static_cast<std::size_t>(i) % std::size(sizes)];
    std::vector<std::uint8_t> v(n);
    for (std::size_t j = 0; j < n; ++j) v[j] = static_cast<std::uint8_t>(i * 7 + j * 3);
    heads.push_back(chain.WriteNew(v));
    // Record blocks of the same table are allocated between the chains, so the blob pages are
    // spread among record pages rather than lying end to end.
    records.AllocateNewAddress(200, std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(i)).data());
  }
  auto viaCache = [&](TUdbAddress head) {
    std::vector<std::uint8_t> out;
    chain.Read(head, out);
    return out;
  };
  std::vector<std::vector<std::uint8_t>> expected;
  // Reads through the page cache give the reference value of each chain.
  for (TUdbAddress head : heads) expected.push_back(viaCache(head));
  std::vector<std::size_t> order(heads.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return heads[a] < heads[b]; });
  std::vector<std::size_t> scrambled = order;
  // A fixed swap sequence gives the same scrambled order on every run of the test.
  for (std::size_t i = 0; i < scrambled.size(); ++i) std::swap(scrambled[i], scrambled[(i * 37 + 11) % scrambled.size()]);
  for (bool coldCache : {true, false}) {
    for (const auto* walk : {&order, &scrambled}) {
      SCOPED_TRACE(std::string(coldCache ? "cold cache, " : "warm cache, ") + (walk == &order ? "ascending" : "scrambled"));
      // Clearing the cache before each cold pass lets an unchanged miss count show that the window
      // itself read the file.
      if (coldCache) Disk.Cache().Clear();
      const std::uint64_t misses = Disk.Cache().Misses();
      TBlockReadWindow window(blobs, 64u << 10);
      for (std::size_t i : *walk) {
        std::vector<std::uint8_t> out(3, 0xEE);  // appended after what is there
        if (i % 2 == 0) window.ExpectChain(heads[i], expected[i].size(), 512);  // with and without the hint
        EXPECT_EQ(chain.Read(heads[i], out, &window), expected[i].size());
        ASSERT_EQ(std::vector<std::uint8_t>(out.begin() + 3, out.end()), expected[i]) << "chain " << i;
      }
      if (coldCache) {
        EXPECT_EQ(Disk.Cache().Misses(), misses) << "the window reads past the cache";
        if (walk == &order) EXPECT_LT(window.Fills(), 120) << "one read per window, not per page";
      }
    }
  }
}

class MemoryStoreTest : public ::testing::Test {
protected:
  // A memory store needs only a block size and a usage before Open; no disk manager is involved.
  void SetUp() override {
    Store.SetBlockSize(32);
    Store.SetUsage(puRecord);
    Store.Open();
  }
  TMemoryIOInterface Store;
};

TEST_F(MemoryStoreTest, BlocksLiveUntilReleasedInAllocationOrder) {
  TUdbAddress a = Store.AllocateNewAddress(3, "abc");
  TUdbAddress b = Store.AllocateNewAddress(0, nullptr);
  TUdbAddress c = Store.AllocateNewAddress(1, "z");
  // NextBlock(0) gives the first live block, and NextBlock walks the blocks in allocation order.
  // Once b is released, the walk goes from a straight to c.
  EXPECT_EQ(Store.NextBlock(0), a);
  EXPECT_EQ(Store.NextBlock(a), b);
  Store.ReleaseBlock(b, 32);
  Store.ReleaseBlock(999, 32);  // unknown: ignored
  EXPECT_EQ(Store.NextBlock(a), c);
  EXPECT_EQ(Store.NextBlock(c), 0);
  EXPECT_FALSE(Store.HasBlock(b));
  char buf[32];
  Store.ReadBlock(a, 32, buf);
  // Only the three given bytes were copied, so the fourth byte read back is zero.
  EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
  Store.WriteBlock(12345, 1, "q");  // unknown: ignored
}

TEST_F(MemoryStoreTest, ReadErrors) {
  TUdbAddress a = Store.AllocateNewAddress(3, "abc");
  auto e = CatchEngineError([&] { char b[4]; Store.ReadBlock(77, 4, b); });
  EXPECT_EQ(e.Context(), "TMemoryIOInterface.ReadBlock");
  EXPECT_EQ(e.CustomText(), "Read page error - block address not found 77");
  // The target here is the store's own buffer for that block, returned by ReadBlockByRef, and the
  // read is refused.
  e = CatchEngineError([&] { Store.ReadBlock(a, 4, Store.ReadBlockByRef(a, 4)); });
  EXPECT_EQ(e.CustomText(), "Read page error - buffers equal");
  e = CatchEngineError([&] { Store.ReadBlock(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Unassigned memory pointer");
  e = CatchEngineError([&] { Store.WriteBlock(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Write page error - nil pointer");
  e = CatchEngineError([&] { Store.ReadBlockHeader(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Read header error - nil pointer");
  char b[4] = {'k'};
  // A header read from an unknown address leaves the target as it was.
  Store.ReadBlockHeader(4242, 4, b);  // unknown: ignored
  EXPECT_EQ(b[0], 'k');
}

// Blob chains over a memory store (to count blocks) and a disk store.
class BlobTest : public ::testing::Test {
protected:
  // Each block starts with a 4-byte link and a 4-byte count, which leaves 56 of the 64 bytes for
  // data.
  static constexpr std::uint32_t B = 64;  // 56 data bytes per block
  void SetUp() override {
    Store.SetBlockSize(B);
    Store.SetUsage(puBlob);
    Store.Open();
    Blob.Open(&Store);
  }
  static std::vector<std::uint8_t> Value(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13);
    return v;
  }
  // out starts empty, so Read's return value must equal the number of bytes it appended.
  std::vector<std::uint8_t> ReadAll(TUdbAddress head) {
    std::vector<std::uint8_t> out;
    std::size_t n = Blob.Read(head, out);
    EXPECT_EQ(n, out.size());
    return out;
  }
  TMemoryIOInterface Store;
  TBlobInterface Blob;
};

TEST_F(BlobTest, ChainLengthFollowsTheValue) {
  struct {
    std::size_t Bytes, Blocks;
  } cases[] = {{0, 0}, {1, 1}, {56, 1}, {57, 2}, {112, 2}, {113, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    // Empty(false) clears the memory store between cases, so BlockCount counts only this case's
    // chain.
    Store.Empty(false);
    auto v = Value(c.Bytes);
    TUdbAddress head = Blob.WriteNew(v);
    EXPECT_EQ(Store.BlockCount(), c.Blocks);
    EXPECT_EQ(head == 0, c.Bytes == 0);
    EXPECT_EQ(ReadAll(head), v);
  }
}

TEST_F(BlobTest, ReadGivesTheSameValueWhateverRoomTheTargetHas) {
  // With room for a block beyond the value the chain is read in place,
  // without it through a block buffer; both append after what the target
  // holds, and a short last block or a single byte changes nothing.
  for (std::size_t bytes : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{56},
                            std::size_t{57}, std::size_t{300}, std::size_t{56 * 9}}) {
    for (std::size_t room : {std::size_t{0}, bytes, bytes + B, bytes + 3 * B}) {
      for (std::size_t before : {std::size_t{0}, std::size_t{3}, std::size_t{20}}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, room " + std::to_string(room) + ", " + std::to_string(before) +
                     " before");
        Store.Empty(false);
        const auto v = Value(bytes, static_cast<std::uint8_t>(bytes));
        const TUdbAddress head = Blob.WriteNew(v);
        // out already holds before bytes, with reserved room varying per case. Read must append
        // after those bytes whether or not the chain fits in the spare capacity.
        std::vector<std::uint8_t> out = Value(before, 200);
        out.reserve(before + room);
        EXPECT_EQ(Blob.Read(head, out), bytes);
        std::vector<std::uint8_t> expected = Value(before, 200);
        expected.insert(expected.end(), v.begin(), v.end());
        EXPECT_EQ(out, expected);
      }
    }
  }
}

TEST_F(BlobTest, TwoFullBlocksHoldTheirCounts) {
  // Two full blocks: the head's count at offset 4 is 56, and its link at offset 0 leads to the
  // second block, whose link of 0 ends the chain.
  TUdbAddress head = Blob.WriteNew(Value(2 * (B - 8)));
  std::uint8_t h[8];
  Store.ReadBlock(head, 8, h);
  EXPECT_EQ(GetLE32(h + 4), B - 8);
  TUdbAddress second = static_cast<TUdbAddress>(GetLE32(h));
  Store.ReadBlock(second, 8, h);
  EXPECT_EQ(GetLE32(h), 0u);
  EXPECT_EQ(GetLE32(h + 4), B - 8);
}

TEST_F(BlobTest, RewriteKeepsTheHeadAndShrinksOrGrowsTheChain) {
  // 150 bytes need ceil(150 / 56) = 3 blocks. A 20-byte rewrite keeps the head and frees two
  // blocks, a 200-byte rewrite grows the chain to 4, and an empty value frees everything and
  // returns 0.
  TUdbAddress head = Blob.WriteNew(Value(150));  // 3 blocks
  ASSERT_EQ(Store.BlockCount(), 3u);
  EXPECT_EQ(Blob.Rewrite(head, Value(20, 9)), head);
  EXPECT_EQ(Store.BlockCount(), 1u) << "the other two blocks were released";
  EXPECT_EQ(ReadAll(head), Value(20, 9));

  EXPECT_EQ(Blob.Rewrite(head, Value(200, 4)), head);
  EXPECT_EQ(Store.BlockCount(), 4u);
  EXPECT_EQ(ReadAll(head), Value(200, 4));

  EXPECT_EQ(Blob.Rewrite(head, {}), 0);
  EXPECT_EQ(Store.BlockCount(), 0u);
}

TEST_F(BlobTest, ReleaseFreesEveryBlockAndCyclesAreErrors) {
  TUdbAddress head = Blob.WriteNew(Value(120));
  Blob.Release(head);
  EXPECT_EQ(Store.BlockCount(), 0u);

  head = Blob.WriteNew(Value(60));
  std::uint8_t h[8];
  Store.ReadBlock(head, 8, h);
  TUdbAddress second = static_cast<TUdbAddress>(GetLE32(h));
  // The second block's link is pointed back at the head, making a two-block cycle that Read must
  // report as an error instead of looping.
  PutLE32(h, static_cast<std::uint32_t>(head));  // the second block points back at the head
  Store.WriteBlock(second, 4, h);
  std::vector<std::uint8_t> out;
  auto e = CatchEngineError([&] { Blob.Read(head, out); });
  EXPECT_EQ(e.Context(), "TBlobInterface.Read");
}

TEST(BlobOpen, NeedsAStoreWithABlockSize) {
  TBlobInterface blob;
  auto e = CatchEngineError([&] { blob.Open(nullptr); });
  EXPECT_EQ(e.CustomText(), "Unable to create blob interface - IOInterface is null");
  TMemoryIOInterface store;
  e = CatchEngineError([&] { blob.Open(&store); });
  EXPECT_EQ(e.CustomText(), "Unable to create blob interface - Block size is 0");
}

TEST_F(StoreTest, BlobChainOnDiskSurvivesReopen) {
  TDiskIOInterface store;
  // 128-byte blocks hold 120 data bytes each, so the 1000-byte value takes ceil(1000 / 120) = 9
  // blocks of table 5.
  OpenRecordStore(store, 128);
  store.SetValidated(true);
  TBlobInterface blob;
  blob.Open(&store);
  std::vector<std::uint8_t> v(1000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i);
  TUdbAddress head = blob.WriteNew(v);
  std::vector<std::uint8_t> back;
  blob.Read(head, back);
  EXPECT_EQ(back, v);
}

// ---------------------------------------------------------------------------
// Chains allocated in one go: the same blocks, bytes and free list as the
// chain allocated one block at a time, encrypted or not.

// The model: a chain written back to front with one AllocateNewAddress per
// block, each block holding (next, count, data).
TUdbAddress WriteChainBlockByBlock(TBaseIOInterface& store, const std::vector<std::uint8_t>& v) {
  // Each block holds a 4-byte next link, a 4-byte count and up to BlockSize - 8 data bytes.
  const std::size_t per = store.BlockSize() - 8;
  std::vector<std::uint8_t> block(store.BlockSize());
  TUdbAddress next = 0;
  // Pieces are written from last to first, so each block already knows the address of the one
  // after it. For example, 3000 bytes at 504 per block give 6 pieces, the last holding 3000 - 5 *
  // 504 = 480 bytes.
  for (std::size_t i = (v.size() + per - 1) / per; i-- > 0;) {
    const std::size_t start = i * per, n = std::min(per, v.size() - start);
    std::fill(block.begin(), block.end(), 0);
    PutLE32(block.data(), static_cast<std::uint32_t>(next));
    PutLE32(block.data() + 4, static_cast<std::uint32_t>(n));
    std::memcpy(block.data() + 8, v.data() + start, n);
    // Passing the full block size makes the store copy the whole block, link and count included.
    // The address returned becomes the previous piece's link, and finally the head, which is 0 for
    // an empty value.
    next = store.AllocateNewAddress(store.BlockSize(), block.data());
  }
  return next;
}

// The model of Rewrite: block by block along the old chain.
TUdbAddress RewriteBlockByBlock(TBaseIOInterface& store, TBlobInterface& blob, TUdbAddress head,
                                const std::vector<std::uint8_t>& v) {
  const std::size_t per = store.BlockSize() - 8;
  const std::size_t pieces = (v.size() + per - 1) / per;
  std::vector<std::uint8_t> block(store.BlockSize());
  // The walk overwrites the old chain's blocks in place from the head. Each old link is read
  // before its block is rewritten.
  TUdbAddress address = head;
  for (std::size_t i = 0; i < pieces; ++i) {
    std::uint8_t link[8];
    store.ReadBlock(address, 8, link);
    const auto oldNext = static_cast<TUdbAddress>(GetLE32(link));
    const std::size_t start = i * per, n = std::min(per, v.size() - start);
    const bool last = i + 1 == pieces;
    TUdbAddress next = oldNext;
    if (!last && oldNext == 0) {  // the old chain ends here: the rest as a new chain
      const auto rest = v.begin() + static_cast<std::ptrdiff_t>(start + n);
      next = WriteChainBlockByBlock(store, std::vector<std::uint8_t>(rest, v.end()));
    }
    // The last piece ends the chain. Old blocks behind it are released only after the new link no
    // longer points at them.
    if (last) next = 0;
    std::fill(block.begin(), block.end(), 0);
    PutLE32(block.data(), static_cast<std::uint32_t>(next));
    PutLE32(block.data() + 4, static_cast<std::uint32_t>(n));
    std::memcpy(block.data() + 8, v.data() + start, n);
    store.WriteBlock(address, store.BlockSize(), block.data());
    if (last) {
      if (oldNext != 0) blob.Release(oldNext);
      break;
    }
    // A grafted new chain already holds the rest of the value, so the walk stops here.
    if (oldNext == 0) break;
    address = next;
  }
  return head;
}

std::vector<std::uint8_t> BlobValue(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> v(n);
  // A deterministic value that differs by seed, so chains written with different seeds can be told
  // apart.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) >> 3);
  return v;
}

class ChainAllocationTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
  // One database written block by block (the model), one through the blob
  // interface; both get the same table-local blob store of 512-byte blocks.
  struct TSide {
    TDiskMgr Disk;
    TDiskIOInterface Store;
    TBlobInterface Blob;
    std::string Path;
  };
  void SetUp() override {
    TCreateDatabaseOptions options;
    // Both databases are created with the same options and key. Their files can then differ only
    // where the database header records the creation.
    options.SecurityLevel = 1;
    options.MasterKey = "chain key";
    for (TSide* side : {&Model, &Real}) {
      side->Path = NewDatabase(Dir, side == &Model ? "model.qyd" : "real.qyd", options);
      side->Disk.SetMasterKey(options.MasterKey);
      side->Disk.Open(side->Path);
      side->Store.SetDiskMgr(&side->Disk);
      side->Store.SetOwnerTable(7);
      side->Store.SetUsage(puBlob);
      side->Store.SetBlockSize(512);
      side->Store.SetTransferFlags(GetParam());
      side->Store.Open();
      // The list head starts at 0 and is marked as loaded, as a table's access bracket would do,
      // so these table-local stores may allocate.
      side->Store.SetFirstFree(0);
      side->Store.SetValidated(true);
      side->Blob.Open(&side->Store);
    }
  }
  std::vector<std::uint8_t> Bytes(TSide& side) {
    // The raw file bytes, read past the disk manager, are what the two sides are compared on.
    return testing::ReadBytes(side.Path, 0, static_cast<std::size_t>(side.Disk.FileSize()));
  }

  TTempDir Dir;
  TSide Model, Real;
};

TEST_P(ChainAllocationTest, ChainsMatchTheBlockByBlockModelByteForByte) {
  // Sizes in 504-byte pieces: 6 (a page and its free rest), 1 (from a longer
  // free run), 139 (many pages), and after releases chains that take the
  // freed single blocks first.
  std::vector<TUdbAddress> model, real;
  std::vector<std::vector<std::uint8_t>> values;  // the live value of each chain
  auto write = [&](std::size_t bytes, unsigned seed) {
    values.push_back(BlobValue(bytes, seed));
    model.push_back(WriteChainBlockByBlock(Model.Store, values.back()));
    real.push_back(Real.Blob.WriteNew(values.back()));
    // After every write, both sides must hand out the same head address and be left with the same
    // list head.
    EXPECT_EQ(real.back(), model.back()) << bytes << " bytes";
    EXPECT_EQ(Real.Store.FirstFree(), Model.Store.FirstFree()) << bytes << " bytes";
  };
  auto rewrite = [&](std::size_t chain, std::size_t bytes, unsigned seed) {
    values[chain] = BlobValue(bytes, seed);
    RewriteBlockByBlock(Model.Store, Model.Blob, model[chain], values[chain]);
    EXPECT_EQ(Real.Blob.Rewrite(real[chain], values[chain]), real[chain]);
    EXPECT_EQ(Real.Store.FirstFree(), Model.Store.FirstFree()) << "rewrite to " << bytes;
  };
  write(3000, 1);
  write(100, 2);
  write(70000, 3);
  // Releasing the first chain returns its six blocks to each side's list, so the next write must
  // take them in the same order on both sides.
  Model.Blob.Release(model[0]);
  Real.Blob.Release(real[0]);
  values[0].clear();
  write(5000, 4);  // the six freed blocks, then the rest of a page, then a new page
  // More pages than one request holds (the model's page-per-block writes are
  // slow under Blowfish; the requests are the same for every transform).
  write(GetParam() & tfBlowfish ? 300000 : 1100000, 5);
  rewrite(1, 60000, 6);  // grows: the old block, then a new chain
  rewrite(2, 1000, 7);   // shrinks: the surplus blocks are released
  write(4000, 8);        // taken from the released blocks
  rewrite(3, 20000, 9);

  const std::vector<std::uint8_t> modelBytes = Bytes(Model), realBytes = Bytes(Real);
  ASSERT_EQ(realBytes.size(), modelBytes.size());
  // The database header names the file's creation; everything from the
  // global header on must be equal.
  std::size_t differ = 0;
  // The sizes were checked equal first. The comparison starts at UdbGlobalHeaderOffset, skipping
  // the creation data.
  for (std::size_t i = UdbGlobalHeaderOffset; i < realBytes.size(); ++i)
    differ += realBytes[i] != modelBytes[i];
  EXPECT_EQ(differ, 0u);
  // Chain 0 was released and its value cleared, so reading starts at chain 1.
  for (std::size_t i = 1; i < real.size(); ++i) {
    std::vector<std::uint8_t> back;
    Real.Blob.Read(real[i], back);
    EXPECT_TRUE(back == values[i]) << "chain " << i;
  }
  // Encrypted pages are stored transformed: the value's bytes appear in the
  // file only when the store is plain.
  const std::vector<std::uint8_t>& big = values[4];
  // A 200-byte slice of chain 4's value is searched for in the raw file.
  const bool found = std::search(realBytes.begin(), realBytes.end(), big.begin() + 5000,
                                 big.begin() + 5200) != realBytes.end();
  EXPECT_EQ(found, (GetParam() & (tfXor | tfBlowfish)) == 0);
}

class LargeChainTest : public ChainAllocationTest {};

TEST_P(LargeChainTest, ChainsAcrossAMapPageBoundaryKeepTheMapSound) {
  // Each map page covers 2038 pages: 9 values of 1 MB run past the first.
  std::vector<TUdbAddress> heads;
  // Nine 1 MiB values take more than the 2038 pages one map page covers. The file therefore grows
  // into the range of a second map page, which must be allocated and counted.
  for (unsigned i = 0; i < 9; ++i) heads.push_back(Real.Blob.WriteNew(BlobValue(1 << 20, i)));
  ASSERT_GT(Real.Disk.FileSize() / 4096, 2038);
  {
    THeaderLock lock(Real.Disk, false);
    EXPECT_EQ(Real.Disk.GetHdrItem(ghMapPageCount), 2u);
  }
  int mapPages = 0;
  Real.Disk.ForEachMapPage([&](const TMapPageView&) { ++mapPages; });
  EXPECT_EQ(mapPages, 2);
  // Every page from 5 * 4096 on must be a map page, a table-header page or a blob page of table 7.
  for (TUdbAddress page = 5 * 4096; page < Real.Disk.FileSize(); page += 4096) {
    const std::uint16_t entry = Real.Disk.GetMapEntry(page);
    if (entry == UdbOwnerCode(0, puMapPage) || entry == UdbOwnerCode(0, puTableHeader))
      continue;  // map pages, fixed area
    ASSERT_EQ(entry, UdbOwnerCode(7, puBlob)) << "page " << page / 4096;
  }
  for (unsigned i = 0; i < heads.size(); ++i) {
    std::vector<std::uint8_t> back;
    Real.Blob.Read(heads[i], back);
    EXPECT_TRUE(back == BlobValue(1 << 20, i)) << i;
  }
}

// The suite runs with tfCached alone, with Xor and with Blowfish, each instance named after its
// transform.
INSTANTIATE_TEST_SUITE_P(Transforms, ChainAllocationTest,
                         ::testing::Values(tfCached, tfCached | tfXor, tfCached | tfBlowfish),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return std::string(info.param & tfXor        ? "Xor"
                                              : info.param & tfBlowfish ? "Blowfish"
                                                                        : "Plain");
                         });
// The large chain test runs only with plain and Xor transfers.
INSTANTIATE_TEST_SUITE_P(Transforms, LargeChainTest, ::testing::Values(tfCached, tfCached | tfXor),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return std::string(info.param & tfXor ? "Xor" : "Plain");
                         });

}  // namespace
}  // namespace udb
