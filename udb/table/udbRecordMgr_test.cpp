/*
 * Exercises TRecordMgr over three memory stores (table header, records and 64-byte blob blocks),
 * with a table of an auto-increment field, a string and a memo. The tests cover counter handling
 * in AddRecord and the rejection of foreign, free and deleted blocks by ReadRecord. They also
 * cover what the before image holds, the open and record-size rules, blob chains growing,
 * shrinking and being released through add, write and delete, and the errors for damaged blob
 * slots.
 */
#include "udb/table/udbRecordMgr.h"

#include <gtest/gtest.h>

#include "udb/storage/udbBlobInterface.h"
#include "udb/common/udbCommon.h"
#include "udb/storage/udbMemoryIOInterface.h"
#include "udb/table/udbRecordBuffer.h"

namespace udb {
namespace {

// Table 5 gives owner check 5 * 16 + 9 = 89 in every record this manager writes.
constexpr TTableId kTable = 5;

// One table with an auto-increment field, a string and a memo, over memory
// stores: records, blobs (block size 64) and a table header.
class RecordMgrTest : public ::testing::Test {
protected:
  // The record manager is configured last, and SetRecordSize must come before Open, since it is
  // refused once open. The record store's block size equals the record size.
  void SetUp() override {
    fields.Add("AutoID", ftAutoInc);
    fields.Add("Name", ftString, 20);
    fields.Add("Notes", ftMemo);
    fields.SetDefaultOffsets();

    headerStore.SetBlockSize(256);
    headerStore.Open();
    header = std::make_unique<TTableHeader>(&headerStore,
                                            headerStore.AllocateNewAddress(256, nullptr));
    header->SetItemDWord(TTableHeader::hiTableID, kTable);

    recordStore.SetBlockSize(static_cast<std::uint32_t>(fields.RecordSize()));
    recordStore.SetOwnerTable(kTable);
    recordStore.SetUsage(puRecord);
    recordStore.Open();
    blobStore.SetBlockSize(64);
    blobStore.SetOwnerTable(kTable);
    blobStore.SetUsage(puBlob);
    blobStore.Open();
    blobIO.Open(&blobStore);
    blobs.Init(fields);
    blobs.SetBlobInterface(&blobIO);

    records.SetRecordSize(fields.RecordSize());
    records.SetFields(&fields);
    records.SetTableId(kTable);
    records.SetTableHeader(header.get());
    records.SetBlobMgr(&blobs);
    records.Open(&recordStore);
  }

  std::vector<std::uint8_t> NewBuffer() {
    // The buffer is value-initialised to zeros, so every field starts null and the blob slot has
    // head 0.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(fields.RecordSize() + RecBufferExtra));
  }
  const TInternalFieldItem& F(const char* name) { return *fields.FindField(name); }

  TInternalFields fields;
  TMemoryIOInterface headerStore, recordStore, blobStore;
  std::unique_ptr<TTableHeader> header;
  TBlobInterface blobIO;
  TBlobMgr blobs;
  TRecordMgr records;
};

// With last auto-increment 41 and last sequence 9, the add yields AutoID 42 (overwriting the 1000)
// and sequence 10. Both header counters advance, and `rec` sees 42 because AddRecord writes into
// the caller's buffer.
TEST_F(RecordMgrTest, AutoIncComesFromHeaderWhateverTheBufferHeld) {
  header->SetItemDWord(TTableHeader::hiLastAutoInc, 41);
  header->SetItemDWord(TTableHeader::hiLastSequence, 9);
  auto buf = NewBuffer();
  TRecordBuffer rec(buf.data(), fields.RecordSize());
  rec.SetInt32(F("AutoID"), 1000);
  rec.SetString(F("Name"), "first");

  TUdbAddress address = records.AddRecord(buf.data());
  EXPECT_NE(address, 0);
  EXPECT_EQ(rec.GetInt32(F("AutoID")), 42);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiLastAutoInc), 42u);
  EXPECT_EQ(header->GetItemDWord(TTableHeader::hiLastSequence), 10u);

  auto back = NewBuffer();
  ASSERT_TRUE(records.ReadRecord(address, back.data(), true));
  TRecordBuffer stored(back.data(), fields.RecordSize());
  EXPECT_EQ(stored.GetInt32(F("AutoID")), 42);
  EXPECT_EQ(stored.GetString(F("Name")), "first");
  EXPECT_EQ(stored.Status(), 1);
  EXPECT_EQ(stored.OwnerCheck(), 5u * 16 + 9);
  EXPECT_EQ(stored.Sequence(), 10u);
  EXPECT_EQ(stored.Version(), 0u);

  // A zero buffer has AutoID null, and it still receives the next number, 43.
  auto nullId = NewBuffer();  // a null auto-increment value is filled too
  records.AddRecord(nullId.data());
  EXPECT_EQ(TRecordBuffer(nullId.data(), fields.RecordSize()).GetInt32(F("AutoID")), 43);
}

TEST_F(RecordMgrTest, ReadAcceptsOnlyLiveRecordsOfThisTable) {
  auto buf = NewBuffer();
  TUdbAddress address = records.AddRecord(buf.data());

  // A second manager over the same store with table 6 expects owner check 105, not 89, so the
  // record is not found.
  TRecordMgr otherTable;
  otherTable.SetRecordSize(fields.RecordSize());
  otherTable.SetTableId(kTable + 1);
  otherTable.Open(&recordStore);
  auto out = NewBuffer();
  out[0] = 0x77;
  EXPECT_FALSE(otherTable.ReadRecord(address, out.data(), false));
  EXPECT_EQ(out[0], 0x77) << "buffer untouched when not found";

  // A free block (status 0) is not a record either.
  std::vector<std::uint8_t> freeBlock(static_cast<std::size_t>(fields.RecordSize()), 0);
  // A block written directly with all zeros has status 0 and owner check 0, so it fails both tests
  // in ReadRecord.
  TUdbAddress freeAddress = recordStore.AllocateNewAddress(
      static_cast<std::uint32_t>(freeBlock.size()), freeBlock.data());
  EXPECT_FALSE(records.ReadRecord(freeAddress, out.data(), false));

  records.DeleteRecord(address);
  EXPECT_FALSE(records.ReadRecord(address, out.data(), false));
  EXPECT_FALSE(records.ReadRecord(0, out.data(), false));
}

// After a write, the before image holds "two" and not the "one" from the add. The read below uses
// keepCopy false, so it does not replace that image.
TEST_F(RecordMgrTest, BeforeImageIsTheLastRecordReadOrWritten) {
  auto buf = NewBuffer();
  TRecordBuffer rec(buf.data(), fields.RecordSize());
  rec.SetString(F("Name"), "one");
  TUdbAddress address = records.AddRecord(buf.data());
  rec.SetString(F("Name"), "two");
  records.WriteRecord(address, buf.data());
  auto before = records.BeforeImage();
  EXPECT_EQ(TRecordBuffer(before.data(), fields.RecordSize()).GetString(F("Name")), "two");

  auto out = NewBuffer();
  ASSERT_TRUE(records.ReadRecord(address, out.data(), false));
  EXPECT_EQ(TRecordBuffer(out.data(), fields.RecordSize()).GetString(F("Name")), "two");
}

// `fresh` never had a record size, so Open raises. `records` is already open from SetUp, so
// resizing it fails the assertion.
TEST_F(RecordMgrTest, OpenAndRecordSizeRules) {
  TRecordMgr fresh;
  try {
    fresh.Open(&recordStore);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::NotInitialized);
    EXPECT_EQ(e.Context(), "TRecordMgr.Open");
  }
  try {
    records.SetRecordSize(10);
    FAIL();
  } catch (const EUdbAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("Setting record size when buffers set"), std::string::npos);
  }
}

TEST_F(RecordMgrTest, BlobLifecycle) {
  // 150 bytes split as 56 + 56 + 38, which is why three blocks are expected.
  const std::vector<std::uint8_t> longValue(150, 'x');  // three 56-byte blocks
  auto buf = NewBuffer();
  TRecordBuffer rec(buf.data(), fields.RecordSize());
  blobs.SetPendingValue(F("Notes").FieldIndex, longValue);
  // Before any add, ReadBlob serves the pending value, not the slot, which is still empty.
  EXPECT_EQ(blobs.ReadBlob(F("Notes"), rec), longValue) << "pending value is read from its stream";
  TUdbAddress address = records.AddRecord(buf.data());
  // The add consumes the pending value: three blocks exist, the slot in `buf` holds head and
  // length 150, and no changes remain pending.
  EXPECT_EQ(blobStore.BlockCount(), 3u);
  const TUdbAddress head = rec.BlobHead(F("Notes"));
  EXPECT_NE(head, 0);
  EXPECT_EQ(rec.BlobLength(F("Notes")), 150u);
  EXPECT_FALSE(blobs.HasChanges());

  auto out = NewBuffer();
  ASSERT_TRUE(records.ReadRecord(address, out.data(), true));
  TRecordBuffer stored(out.data(), fields.RecordSize());
  EXPECT_EQ(blobs.ReadBlob(F("Notes"), stored), longValue);

  // A shorter value rewrites the chain in place.
  blobs.SetPendingValue(F("Notes").FieldIndex, {'a', 'b'});
  records.WriteRecord(address, out.data());
  EXPECT_EQ(stored.BlobHead(F("Notes")), head);
  EXPECT_EQ(stored.BlobLength(F("Notes")), 2u);
  EXPECT_EQ(blobStore.BlockCount(), 1u);
  EXPECT_EQ(blobs.ReadBlob(F("Notes"), stored), (std::vector<std::uint8_t>{'a', 'b'}));

  // An empty value releases the chain and reads as null.
  blobs.SetPendingValue(F("Notes").FieldIndex, {});
  records.WriteRecord(address, out.data());
  EXPECT_TRUE(stored.IsNull(F("Notes")));
  EXPECT_EQ(stored.BlobHead(F("Notes")), 0);
  EXPECT_EQ(stored.BlobLength(F("Notes")), 0u);
  EXPECT_EQ(blobStore.BlockCount(), 0u);
  EXPECT_TRUE(blobs.ReadBlob(F("Notes"), stored).empty());

  // An empty value on a record without one stays absent.
  blobs.SetPendingValue(F("Notes").FieldIndex, {});
  records.WriteRecord(address, out.data());
  EXPECT_TRUE(stored.IsNull(F("Notes")));
  EXPECT_EQ(blobStore.BlockCount(), 0u);
}

// 100 bytes take two blocks (56 + 44). `buf` holds the head after AddRecord, so ReleaseBlobs can
// free the chain from it.
TEST_F(RecordMgrTest, DeletedRecordsBlobsAreReleasedFromItsImage) {
  auto buf = NewBuffer();
  blobs.SetPendingValue(F("Notes").FieldIndex, std::vector<std::uint8_t>(100, 'z'));
  TUdbAddress address = records.AddRecord(buf.data());
  EXPECT_EQ(blobStore.BlockCount(), 2u);

  // This pending value must be discarded by the delete, not written anywhere.
  blobs.SetPendingValue(F("Notes").FieldIndex, {'q'});
  records.DeleteRecord(address);
  EXPECT_FALSE(blobs.HasChanges()) << "delete forgets pending blob values";
  blobs.ReleaseBlobs(TRecordBuffer(buf.data(), fields.RecordSize()));
  EXPECT_EQ(blobStore.BlockCount(), 0u);
}

TEST_F(RecordMgrTest, DamagedBlobSlotsRaiseEngineErrors) {
  auto buf = NewBuffer();
  TRecordBuffer rec(buf.data(), fields.RecordSize());
  auto expectError = [&](const char* text) {
    try {
      blobs.ReadBlob(F("Notes"), rec);
      ADD_FAILURE() << "no error for " << text;
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
      EXPECT_EQ(e.Context(), "TBlobMgr.GetFieldStream");
      EXPECT_EQ(e.CustomText(), text);
    }
  };
  // The null flag says a value exists while the head in the zeroed slot is 0.
  buf[F("Notes").NullFlagOffset] = 1;  // flag set, head 0
  expectError("GetFieldStream. Blob address = 0");
  // The chain holds 10 bytes but the slot claims 11, so reading runs past the data written and
  // raises.
  rec.SetBlobSlot(F("Notes"), blobIO.WriteNew(std::vector<std::uint8_t>(10, 1)), 11);
  expectError("Unexpected error in reading blob data");
}

}  // namespace
}  // namespace udb
