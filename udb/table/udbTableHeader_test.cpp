/*
 * Tests the table header manager and the header object over in-memory stores. The fixture wires a
 * manager to the user directory before opening it. The tests then check four things through the
 * stored directory bytes and the block count: which ids are assigned and reused, how slots compact
 * on delete, the table limit, and the error codes and contexts. Shared open headers are checked
 * for the rule that they are written back only on the last close, and only when dirty, bumping the
 * change counter. Standalone header tests cover item and index offset bounds, dirtiness and
 * resizing.
 */
#include "udb/table/udbTableHeader.h"
#include "udb/common/udbErrorCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "udb/common/udbEndian.h"
#include "udb/testsupport/udbTableTestSupport.h"

namespace udb {
namespace {

using testing::OpenHeaderStore;
using testing::TMemoryRawIO;

// Each test gets a fresh raw store, header store and manager. SetUp keeps the order raw IO,
// directory address, identifier base, then Open, because Open refuses a manager without a
// directory address.
class TableHeaderMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    OpenHeaderStore(store);
    mgr.SetRawIO(&raw);
    mgr.SetDirectoryAddress(TTableHeaderMgr::UserDirectoryAddress);
    mgr.SetIdentifierBase(TTableHeaderMgr::UserIdentifierBase);
    mgr.Open(&store);
  }
  // Slot s of the user directory as stored.
  std::pair<std::int32_t, std::int32_t> Slot(int s) const {
    // A slot is 8 bytes, a little-endian table id followed by a little-endian header address, so
    // slot 2 starts 16 bytes past the directory address.
    const std::uint8_t* p = raw.Bytes.data() + TTableHeaderMgr::UserDirectoryAddress + 8 * s;
    return {static_cast<std::int32_t>(GetLE32(p)), static_cast<std::int32_t>(GetLE32(p + 4))};
  }

  TMemoryRawIO raw;
  TMemoryIOInterface store;
  TTableHeaderMgr mgr;
};

// Passes only when the call throws EUdbDatabaseError with InternalError, the given context and the
// fixed offset text. A call that returns records a failure but lets the test go on.
void ExpectOffsetError(const std::function<void()>& call, const char* context) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), context);
    EXPECT_EQ(e.CustomText(), "Table header: The offset value is out of range");
  }
}

// The first user table gets id 1. The slot after the last used one keeps id 0, and a new header
// starts with change counter 1 and size 256.
TEST_F(TableHeaderMgrTest, AddTableWritesDirectoryAndHeader) {
  TTableId id = mgr.AddTable(2);
  EXPECT_EQ(id, 1);
  auto [slotId, address] = Slot(0);
  EXPECT_EQ(slotId, 1);
  EXPECT_NE(address, 0);
  EXPECT_EQ(Slot(1).first, 0);

  TTableHeader* header = mgr.OpenTable(id);
  EXPECT_EQ(header->TableID(), 1);
  EXPECT_EQ(header->ChangeCounter(), 1u);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiHeaderSize), 256u);
  EXPECT_EQ(header->IndexCount(), 2);
  EXPECT_EQ(header->Size(), 256);
  mgr.CloseTable(header);
}

// The system manager shares the raw IO and store but has its own directory, so its ids start at
// its base (1024, 1025) while the user directory still hands out 1.
TEST_F(TableHeaderMgrTest, SystemDirectoryCountsFromItsBase) {
  TTableHeaderMgr system;
  system.SetRawIO(&raw);
  system.SetDirectoryAddress(TTableHeaderMgr::SystemDirectoryAddress);
  system.SetIdentifierBase(TTableHeaderMgr::SystemIdentifierBase);
  system.Open(&store);
  EXPECT_EQ(system.AddTable(1), 1024);
  EXPECT_EQ(system.AddTable(1), 1025);
  EXPECT_EQ(mgr.AddTable(1), 1) << "the user directory is separate";
}

// Deleting id 1 shifts slots 1 and 2 up to 0 and 1, zeroes slot 2 and frees one block. The freed
// id 1 is then reused and appended after 2 and 3.
TEST_F(TableHeaderMgrTest, DeleteFirstOfThreeMovesOthersUpAndIdIsReused) {
  mgr.AddTable(1);
  mgr.AddTable(1);
  mgr.AddTable(1);
  auto second = Slot(1);
  auto third = Slot(2);
  std::size_t blocks = store.BlockCount();

  mgr.DeleteTable(1);
  EXPECT_EQ(Slot(0), second);
  EXPECT_EQ(Slot(1), third);
  EXPECT_EQ(Slot(2), std::make_pair(0, 0));
  EXPECT_EQ(store.BlockCount(), blocks - 1) << "header block released";
  EXPECT_EQ(mgr.TableIds(), (std::vector<TTableId>{2, 3}));

  EXPECT_EQ(mgr.AddTable(1), 1);
  EXPECT_EQ(mgr.TableIds(), (std::vector<TTableId>{2, 3, 1}));
}

// Ids 1 to 1000 fit; the 1001st add raises TableLimit before any block is allocated.
TEST_F(TableHeaderMgrTest, ThousandthTableFitsAndTheNextRaisesTableLimit) {
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(mgr.AddTable(0), i);
  std::size_t blocks = store.BlockCount();
  try {
    mgr.AddTable(0);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::TableLimit);
    EXPECT_EQ(e.Context(), "TTableHeaderMgr.AddTable");
    EXPECT_EQ(e.ErrorMessage(), "The database table limit has been reached");
  }
  EXPECT_EQ(store.BlockCount(), blocks) << "no block taken for the refused table";
}

// A missing id gives InternalError when opening but ObjectNotFound when deleting, each with its
// own context and text.
TEST_F(TableHeaderMgrTest, MissingTables) {
  try {
    mgr.OpenTable(5);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TTableHeaderMgr.OpenTable");
    EXPECT_EQ(e.CustomText(), "The TableID could not be found: 5");
  }
  try {
    mgr.DeleteTable(5);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::ObjectNotFound);
    EXPECT_EQ(e.Context(), "TTableHeaderMgr.DeleteTable");
    EXPECT_EQ(e.CustomText(), "Delete table");
  }
}

TEST_F(TableHeaderMgrTest, OpenWithoutDirectoryAddress) {
  TTableHeaderMgr unset;
  unset.SetRawIO(&raw);
  try {
    unset.Open(&store);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TTableHeaderMgr.Open");
    EXPECT_EQ(e.CustomText(), "Base address of table header mapper has not been set");
  }
}

// Index entries take 6 bytes from byte 48, so 34 entries end at byte 252, inside 256, while 35
// would end at 258 and trip the size check.
TEST_F(TableHeaderMgrTest, TooManyIndexEntries) {
  EXPECT_NO_THROW(mgr.AddTable(34));
  try {
    mgr.AddTable(35);
    FAIL();
  } catch (const EUdbException& e) {
    EXPECT_STREQ(e.what(), "Debug check -  header size <> 256");
  }
}

// Opening the same id twice returns one shared header. Only the last close writes it, and only
// when dirty, which moves the counter from 1 to 2. A clean close leaves 2, and CloseAll also
// writes a dirty header.
TEST_F(TableHeaderMgrTest, SharedHeaderWrittenOnLastCloseOnlyWhenChanged) {
  TTableId id = mgr.AddTable(1);
  TTableHeader* a = mgr.OpenTable(id);
  TTableHeader* b = mgr.OpenTable(id);
  EXPECT_EQ(a, b);
  a->SetItemDWord(TTableHeader::hiLastSequence, 7);
  EXPECT_TRUE(a->Dirty());
  mgr.CloseTable(a);
  EXPECT_EQ(mgr.OpenHeaderCount(), 1);
  mgr.CloseTable(b);
  EXPECT_EQ(mgr.OpenHeaderCount(), 0);

  TTableHeader* again = mgr.OpenTable(id);
  EXPECT_EQ(again->GetItemDWord(TTableHeader::hiLastSequence), 7u);
  EXPECT_EQ(again->ChangeCounter(), 2u);
  mgr.CloseTable(again);  // unchanged: not written
  TTableHeader* third = mgr.OpenTable(id);
  EXPECT_EQ(third->ChangeCounter(), 2u);
  third->SetIndexRoot(0, 4096);
  mgr.CloseAll();
  EXPECT_EQ(mgr.OpenHeaderCount(), 0);
  TTableHeader* fourth = mgr.OpenTable(id);
  EXPECT_EQ(fourth->IndexRoot(0), 4096);
  mgr.CloseTable(fourth);
}

// A table with an open header cannot be deleted until that header is closed.
TEST_F(TableHeaderMgrTest, DeletingAnOpenTableIsRefused) {
  TTableId id = mgr.AddTable(1);
  TTableHeader* header = mgr.OpenTable(id);
  EXPECT_THROW(mgr.DeleteTable(id), EUdbDatabaseError);
  mgr.CloseTable(header);
  EXPECT_NO_THROW(mgr.DeleteTable(id));
}

// ReadHeader returns true only when the stored counter differs from the one the object holds. A
// new object holds 0, so its first read reports a change.
TEST_F(TableHeaderMgrTest, ReadAgainReportsChangesByOthers) {
  TTableId id = mgr.AddTable(1);
  TTableHeader* mine = mgr.OpenTable(id);
  TTableHeader other(&store, mine->Address());
  EXPECT_TRUE(other.ReadHeader()) << "first read (counter was 0)";
  EXPECT_FALSE(mine->ReadHeader()) << "nobody wrote";
  other.SetItemDWord(TTableHeader::hiLastAutoInc, 3);
  other.WriteHeader();
  EXPECT_TRUE(mine->ReadHeader());
  EXPECT_EQ(mine->GetItemDWord(TTableHeader::hiLastAutoInc), 3u);
  EXPECT_FALSE(mine->ReadHeader());
  mgr.CloseTable(mine);
}

TEST_F(TableHeaderMgrTest, AHeaderShorterThanItsBlockOpensWithItsOwnSizeAndBytes) {
  // Opening reads the whole 256-byte block once: a header of 100 bytes must
  // still take its size, its items and nothing of the bytes after it.
  TTableId id = mgr.AddTable(1);
  const TUdbAddress address = mgr.HeaderAddressOf(id);
  std::vector<std::uint8_t> block(TTableHeader::DefaultSize);
  store.ReadBlock(address, static_cast<std::uint32_t>(block.size()), block.data());
  // The bytes past the 100-byte header are marked 0xEE, so any read or write beyond the header's
  // own size shows up in the checks below.
  std::fill(block.begin() + 100, block.end(), 0xEE);
  PutLE32(block.data() + TTableHeader::hiHeaderSize, 100);
  PutLE32(block.data() + TTableHeader::hiLastAutoInc, 7);
  store.WriteBlock(address, static_cast<std::uint32_t>(block.size()), block.data());

  TTableHeader* header = mgr.OpenTable(id);
  EXPECT_EQ(header->Size(), 100);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiLastAutoInc), 7u);
  EXPECT_EQ(header->IndexCount(), 1);
  EXPECT_EQ(header->ChangeCounter(), 1u);
  EXPECT_FALSE(header->ReadHeader()) << "what was opened is what is stored";
  header->SetItemDWord(TTableHeader::hiLastAutoInc, 8);
  mgr.CloseTable(header);
  store.ReadBlock(address, static_cast<std::uint32_t>(block.size()), block.data());
  EXPECT_EQ(GetLE32(block.data() + TTableHeader::hiLastAutoInc), 8u);
  EXPECT_EQ(block[100], 0xEE) << "only the header's own bytes are written back";
  EXPECT_EQ(block[255], 0xEE);
}

// A header with no store and address 0 still checks offsets in memory. A dword at 252 ends exactly
// at 256 and passes, while 254 would cross 256; words are valid up to 254, and negative offsets
// fail.
TEST(TableHeader, ItemOffsetErrors) {
  TTableHeader header(nullptr, 0);
  ExpectOffsetError([&] { header.GetItemDWord(256); }, "TTableHeader.InternalGetHdrItemDWord");
  ExpectOffsetError([&] { header.GetItemDWord(254); }, "TTableHeader.InternalGetHdrItemDWord");
  ExpectOffsetError([&] { header.GetItemWord(256); }, "TTableHeader.InternalGetHdrItemWord");
  ExpectOffsetError([&] { header.GetItemWord(-2); }, "TTableHeader.InternalGetHdrItemWord");
  ExpectOffsetError([&] { header.SetItemDWord(300, 1); }, "TTableHeader.InternalSetHdrItemDWord");
  ExpectOffsetError([&] { header.SetItemWord(256, 1); }, "TTableHeader.InternalSetHdrItemWord");
  EXPECT_NO_THROW(header.GetItemDWord(252));
  EXPECT_NO_THROW(header.GetItemWord(254));
}

TEST(TableHeader, IndexEntries) {
  TTableHeader header(nullptr, 0);
  header.SetIndexCount(2);
  header.SetIndexRoot(0, 8192);
  header.SetIndexDepth(0, 1);
  header.SetIndexRoot(1, 12288);
  header.SetIndexDepth(1, 3);
  EXPECT_EQ(header.IndexRoot(1), 12288);
  EXPECT_EQ(header.IndexDepth(1), 3);
  // Byte positions 48 + 6i and 52 + 6i.
  EXPECT_EQ(GetLE32(header.Bytes().data() + 54), 12288u);
  EXPECT_EQ(GetLE16(header.Bytes().data() + 58), 3);
  // Index numbers below 0 or equal to the count (2 here) are both out of range.
  for (int bad : {-1, 2}) {
    SCOPED_TRACE(bad);
    ExpectOffsetError([&] { header.IndexRoot(bad); }, "TTableHeader.InternalGetIndexOffset");
    ExpectOffsetError([&] { header.SetIndexDepth(bad, 1); }, "TTableHeader.InternalGetIndexOffset");
  }
}

// Setting an item to the value it already holds (0) leaves the header clean.
TEST(TableHeader, DirtyOnlyWhenValueChanges) {
  TTableHeader header(nullptr, 0);
  header.SetItemDWord(TTableHeader::hiSpare1, 0);
  EXPECT_FALSE(header.Dirty());
  header.SetItemDWord(TTableHeader::hiSpare1, 5);
  EXPECT_TRUE(header.Dirty());
}

// Resize with keep set preserves the items and stores the new size in hiHeaderSize, so offsets at
// or past 100 fail. Resizing with keep cleared zeroes the items.
TEST(TableHeader, ResizeKeepsOrClears) {
  TTableHeader header(nullptr, 0);
  header.SetItemDWord(TTableHeader::hiLastAutoInc, 9);
  header.Resize(100, true);
  EXPECT_EQ(header.Size(), 100);
  EXPECT_EQ(header.GetItemDWord(TTableHeader::hiLastAutoInc), 9u);
  EXPECT_EQ(header.GetItemDWord(TTableHeader::hiHeaderSize), 100u);
  ExpectOffsetError([&] { header.GetItemDWord(100); }, "TTableHeader.InternalGetHdrItemDWord");
  header.Resize(256, false);
  EXPECT_EQ(header.GetItemDWord(TTableHeader::hiLastAutoInc), 0u);
}

}  // namespace
}  // namespace udb
