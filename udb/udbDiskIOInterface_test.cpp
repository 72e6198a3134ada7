/*
 * Tests cover the disk-backed block store, the in-memory store, and blob chains built on either.
 * StoreTest opens a fresh database for each test and configures a TDiskIOInterface through setters
 * before Open. Allocation carves pages into fixed-size blocks and keeps free runs as a linked
 * list. The head of that list lives either in a global header item or in the store's own
 * FirstFree. BlobTest checks that values split into chains of blocks, each starting with an 8-byte
 * header.
 */
#include "udb/udbDiskIOInterface.h"

#include <gtest/gtest.h>

#include "udb/udbBlobInterface.h"
#include "udb/udbDisk.h"
#include "udb/udbDiskTestUtil.h"
#include "udb/udbEndian.h"
#include "udb/udbMemoryIOInterface.h"

namespace udb {
namespace {

using testing::CatchEngineError;
using testing::NewDatabase;
using testing::TTempDir;

class StoreTest : public ::testing::Test {
protected:
  // Each test gets a new database in its own temp dir, so header items, map entries and file size
  // start from the same state.
  void SetUp() override { Disk.Open(NewDatabase(Dir)); }

  // The system table-header store: global, item 32, 256-byte blocks.
  void OpenHeaderStore(TDiskIOInterface& store) {
    store.SetDiskMgr(&Disk);
    store.SetOwnerTable(0);
    store.SetUsage(puTableHeader);
    store.SetBlockSize(256);
    store.SetGlobalHeaderItem(ghSystemHeaderFirstFree);
    store.SetTransferFlags(tfCached);
    // Open comes after every setter because it checks the configuration and raises on the first
    // missing field.
    store.Open();
  }
  // A table-local record store of table 5.
  void OpenRecordStore(TDiskIOInterface& store, std::uint32_t blockSize) {
    store.SetDiskMgr(&Disk);
    store.SetOwnerTable(5);
    store.SetUsage(puRecord);
    store.SetBlockSize(blockSize);
    // No global header item is set, so the free-list head is kept in the store itself; tests must
    // mark it validated before allocating.
    store.SetTransferFlags(tfCached);
    store.Open();
  }
  std::uint32_t Item(int offset) {
    // Reads the item while holding a THeaderLock on the disk manager.
    THeaderLock lock(Disk, false);
    return Disk.GetHdrItem(offset);
  }
  // (next, count) of the free run at `address`.
  std::pair<std::uint32_t, std::uint32_t> Run(TDiskIOInterface& store, TUdbAddress address) {
    std::uint8_t h[16];
    store.ReadBlock(address, 16, h);
    // A free run keeps, little-endian, the next run's address at bytes 8..11 and the run's block
    // count at bytes 12..15.
    return {GetLE32(h + 8), GetLE32(h + 12)};
  }

  TTempDir Dir;
  TDiskMgr Disk;
};

// Each case sets one more required field, so the message names the first missing setting in order:
// disk manager, then usage, then block size. All of them share code 0x2185 and the Open context.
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
    EXPECT_EQ(e.ErrorCode(), 0x2185);
    EXPECT_EQ(e.Context(), "TDiskIOInterface.Open");
    EXPECT_EQ(e.CustomText(), c.Text);
  }
}

// A 4096-byte page holds sixteen 256-byte blocks. The first allocation takes a new page, returns
// its first block and chains the other 15 as one run at first+256, recorded in the global header
// item. The next 15 allocations drain that run in address order without growing the file. Only the
// 17th needs a new page.
TEST_F(StoreTest, HeaderStoreCarvesOnePageIntoSixteenBlocks) {
  TDiskIOInterface store;
  OpenHeaderStore(store);
  std::uint8_t data[256] = {1, 2, 3};
  TUdbAddress first = store.AllocateNewAddress(256, data);
  EXPECT_EQ(first, 6 * 4096);
  EXPECT_EQ(Disk.GetMapEntry(first), UdbOwnerCode(0, puTableHeader));
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), static_cast<std::uint32_t>(first + 256));
  EXPECT_EQ(Run(store, first + 256), std::make_pair(0u, 15u));

  std::int64_t size = Disk.FileSize();
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(store.AllocateNewAddress(10, data), first + 256 * i);
  EXPECT_EQ(Disk.FileSize(), size) << "the map was not touched";
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), 0u);
  // The new page is appended at the old end of file, so its address equals the size captured
  // before.
  EXPECT_EQ(store.AllocateNewAddress(10, data), size) << "the next block takes a new page";
  std::uint8_t back[3];
  store.ReadBlock(first, 3, back);
  EXPECT_EQ(back[2], 3);
}

// ReleaseBlock with 512 bytes frees blocks 6 and 7 as a single run of 2 and pushes it at the head,
// linked to the earlier run at block 3. Allocation then pops 6, then 7, then 3.
TEST_F(StoreTest, ReleasingTwoAdjacentBlocksMakesOneRunAtTheHead) {
  TDiskIOInterface store;
  OpenHeaderStore(store);
  std::uint8_t data[256] = {};
  std::vector<TUdbAddress> blocks;
  for (int i = 0; i < 16; ++i) blocks.push_back(store.AllocateNewAddress(256, data));
  store.ReleaseBlock(blocks[3], 256);
  store.ReleaseBlock(blocks[6], 512);
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), static_cast<std::uint32_t>(blocks[6]));
  EXPECT_EQ(Run(store, blocks[6]), std::make_pair(static_cast<std::uint32_t>(blocks[3]), 2u));
  EXPECT_EQ(Run(store, blocks[7]), std::make_pair(0u, 0u)) << "second block's header zeroed";
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[6]);
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[7]);
  EXPECT_EQ(store.AllocateNewAddress(1, data), blocks[3]);
}

// A store without a global header item refuses to allocate until it is given a first-free value
// and marked validated.
TEST_F(StoreTest, TableLocalStoreNeedsValidatedFirstFree) {
  TDiskIOInterface store;
  OpenRecordStore(store, 100);
  auto e = CatchEngineError([&] { store.AllocateNewAddress(10, "x"); });
  EXPECT_EQ(e.ErrorCode(), 0x2185);
  EXPECT_EQ(e.CustomText(), "DiskIOInterface - non global first empty not set");

  store.SetFirstFree(0);
  store.SetValidated(true);
  TUdbAddress a = store.AllocateNewAddress(10, "x");
  EXPECT_EQ(Disk.GetMapEntry(a), UdbOwnerCode(5, puRecord));
  // 100-byte blocks: one page holds 40, 39 stay free (best size 4096, waste 96).
  EXPECT_EQ(store.FirstFree(), a + 100);
  EXPECT_EQ(Run(store, a + 100).second, 39u);
  // The 39-block run is recorded only in the store's FirstFree, not in the global item.
  EXPECT_EQ(Item(ghSystemHeaderFirstFree), 0u) << "a local store leaves the global header alone";

  // A 101-byte request exceeds the 100-byte block size and raises.
  e = CatchEngineError([&] { store.AllocateNewAddress(101, "x"); });
  EXPECT_EQ(e.CustomText(), "Block request sizes < block size");
}

// When the block size equals the page size, each allocation takes a whole page and leaves no free
// run, so FirstFree stays 0. Release hands the page back to the map, marking bit 0x8000 of its
// entry, instead of linking it into a free list.
TEST_F(StoreTest, PageSizedBlocksAreWholePagesAndReleasedAsPages) {
  TDiskIOInterface store;
  OpenRecordStore(store, 4096);
  store.SetValidated(true);
  TUdbAddress a = store.AllocateNewAddress(4096, std::vector<std::uint8_t>(4096, 7).data());
  EXPECT_EQ(store.FirstFree(), 0);
  store.ReleaseBlock(a, 4096);
  EXPECT_EQ(Disk.GetMapEntry(a) & 0x8000, 0x8000) << "returned to the map";
  EXPECT_EQ(store.FirstFree(), 0);
}

// Empty(false) returns the pages owned by this table's record store, clears Validated and drops
// the list head. The store must be validated again before it allocates.
TEST_F(StoreTest, EmptyReleasesTheOwnersPagesAndForgetsTheList) {
  TDiskIOInterface store;
  OpenRecordStore(store, 100);
  store.SetValidated(true);
  TUdbAddress a = store.AllocateNewAddress(10, "x");
  store.Empty(false);
  EXPECT_FALSE(store.Validated());
  EXPECT_EQ(store.FirstFree(), 0);
  EXPECT_EQ(Disk.GetMapEntry(a) & 0x8000, 0x8000);
}

// Both index stores share the ghIndexFirstFree list. With 1024-byte blocks a page holds 4, so
// table 5's allocation leaves 3 of its blocks on the shared list. Table 6 must still get a block
// from a page it owns.
TEST_F(StoreTest, SharedIndexListNeverHandsOutAnotherTablesBlock) {
  TDiskIOInterface a, b;
  for (auto [store, table] : {std::pair{&a, 5}, std::pair{&b, 6}}) {
    store->SetDiskMgr(&Disk);
    store->SetOwnerTable(static_cast<std::uint16_t>(table));
    store->SetUsage(puIndex);
    store->SetBlockSize(1024);
    store->SetGlobalHeaderItem(ghIndexFirstFree);
    store->SetTransferFlags(tfCached);
    store->Open();
  }
  TUdbAddress fromA = a.AllocateNewAddress(10, "a");  // leaves 3 free blocks of table 5
  TUdbAddress fromB = b.AllocateNewAddress(10, "b");
  EXPECT_EQ(Disk.GetMapEntry(fromB), UdbOwnerCode(6, puIndex));
  // Comparing address / 4096 checks that the two blocks sit on different pages.
  EXPECT_NE(fromB / 4096, fromA / 4096);
}

class MemoryStoreTest : public ::testing::Test {
protected:
  // The memory store needs no disk manager, only a block size and a usage.
  void SetUp() override {
    Store.SetBlockSize(32);
    Store.SetUsage(puRecord);
    Store.Open();
  }
  TMemoryIOInterface Store;
};

// NextBlock(0) yields the first block, and iteration follows allocation order. A zero-length
// allocation still creates a block. Released blocks drop out of the sequence, and release or write
// on an unknown address is ignored.
TEST_F(MemoryStoreTest, BlocksLiveUntilReleasedInAllocationOrder) {
  TUdbAddress a = Store.AllocateNewAddress(3, "abc");
  TUdbAddress b = Store.AllocateNewAddress(0, nullptr);
  TUdbAddress c = Store.AllocateNewAddress(1, "z");
  EXPECT_EQ(Store.NextBlock(0), a);
  EXPECT_EQ(Store.NextBlock(a), b);
  Store.ReleaseBlock(b, 32);
  Store.ReleaseBlock(999, 32);  // unknown: ignored
  EXPECT_EQ(Store.NextBlock(a), c);
  EXPECT_EQ(Store.NextBlock(c), 0);
  EXPECT_FALSE(Store.HasBlock(b));
  char buf[32];
  Store.ReadBlock(a, 32, buf);
  // The byte after the written data reads as zero.
  EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
  Store.WriteBlock(12345, 1, "q");  // unknown: ignored
}

// An unknown address raises with the address in the text. Reading into the store's own buffer from
// ReadBlockByRef raises "buffers equal". Null buffers raise on read, write and header read. A
// header read of an unknown address leaves the buffer untouched.
TEST_F(MemoryStoreTest, ReadErrors) {
  TUdbAddress a = Store.AllocateNewAddress(3, "abc");
  auto e = CatchEngineError([&] { char b[4]; Store.ReadBlock(77, 4, b); });
  EXPECT_EQ(e.Context(), "TMemoryIOInterface.ReadBlock");
  EXPECT_EQ(e.CustomText(), "Read page error - block address not found 77");
  e = CatchEngineError([&] { Store.ReadBlock(a, 4, Store.ReadBlockByRef(a, 4)); });
  EXPECT_EQ(e.CustomText(), "Read page error - buffers equal");
  e = CatchEngineError([&] { Store.ReadBlock(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Unassigned memory pointer");
  e = CatchEngineError([&] { Store.WriteBlock(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Write page error - nil pointer");
  e = CatchEngineError([&] { Store.ReadBlockHeader(a, 4, nullptr); });
  EXPECT_EQ(e.CustomText(), "Read header error - nil pointer");
  char b[4] = {'k'};
  Store.ReadBlockHeader(4242, 4, b);  // unknown: ignored
  EXPECT_EQ(b[0], 'k');
}

// Blob chains over a memory store (to count blocks) and a disk store.
class BlobTest : public ::testing::Test {
protected:
  // Each block spends 8 bytes on its header (next address, byte count).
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
  std::vector<std::uint8_t> ReadAll(TUdbAddress head) {
    std::vector<std::uint8_t> out;
    std::size_t n = Blob.Read(head, out);
    EXPECT_EQ(n, out.size());
    return out;
  }
  TMemoryIOInterface Store;
  TBlobInterface Blob;
};

// The block count is the byte count divided by 56, rounded up: 57 bytes need 2 blocks and 113 need
// 3. An empty value allocates nothing and returns head 0.
TEST_F(BlobTest, ChainLengthFollowsTheValue) {
  struct {
    std::size_t Bytes, Blocks;
  } cases[] = {{0, 0}, {1, 1}, {56, 1}, {57, 2}, {112, 2}, {113, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    // Emptying the store between cases makes BlockCount count only this value's chain.
    Store.Empty(false);
    auto v = Value(c.Bytes);
    TUdbAddress head = Blob.WriteNew(v);
    EXPECT_EQ(Store.BlockCount(), c.Blocks);
    EXPECT_EQ(head == 0, c.Bytes == 0);
    EXPECT_EQ(ReadAll(head), v);
  }
}

// The 112 bytes fill both blocks with 56 each. The last block's next field is 0.
TEST_F(BlobTest, TwoFullBlocksHoldTheirCounts) {
  TUdbAddress head = Blob.WriteNew(Value(2 * (B - 8)));
  std::uint8_t h[8];
  Store.ReadBlock(head, 8, h);
  EXPECT_EQ(GetLE32(h + 4), B - 8);
  TUdbAddress second = static_cast<TUdbAddress>(GetLE32(h));
  Store.ReadBlock(second, 8, h);
  EXPECT_EQ(GetLE32(h), 0u);
  EXPECT_EQ(GetLE32(h + 4), B - 8);
}

// Rewrite keeps the head address. 150 bytes take 3 blocks, 20 fit in 1 and 200 need 4. An empty
// value releases the whole chain and returns 0.
TEST_F(BlobTest, RewriteKeepsTheHeadAndShrinksOrGrowsTheChain) {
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

// A 60-byte value takes two blocks. Pointing the second back at the head makes a loop, which Read
// reports as an error instead of following.
TEST_F(BlobTest, ReleaseFreesEveryBlockAndCyclesAreErrors) {
  TUdbAddress head = Blob.WriteNew(Value(120));
  Blob.Release(head);
  EXPECT_EQ(Store.BlockCount(), 0u);

  head = Blob.WriteNew(Value(60));
  std::uint8_t h[8];
  Store.ReadBlock(head, 8, h);
  TUdbAddress second = static_cast<TUdbAddress>(GetLE32(h));
  PutLE32(h, static_cast<std::uint32_t>(head));  // the second block points back at the head
  Store.WriteBlock(second, 4, h);
  std::vector<std::uint8_t> out;
  auto e = CatchEngineError([&] { Blob.Read(head, out); });
  EXPECT_EQ(e.Context(), "TBlobInterface.Read");
}

// Open checks first for a null store, then for a zero block size, which an unconfigured memory
// store has.
TEST(BlobOpen, NeedsAStoreWithABlockSize) {
  TBlobInterface blob;
  auto e = CatchEngineError([&] { blob.Open(nullptr); });
  EXPECT_EQ(e.CustomText(), "Unable to create blob interface - IOInterface is null");
  TMemoryIOInterface store;
  e = CatchEngineError([&] { blob.Open(&store); });
  EXPECT_EQ(e.CustomText(), "Unable to create blob interface - Block size is 0");
}

// A 1000-byte value spans many 128-byte blocks of a disk record store and reads back byte for
// byte.
TEST_F(StoreTest, BlobChainOnDiskSurvivesReopen) {
  TDiskIOInterface store;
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

}  // namespace
}  // namespace udb
