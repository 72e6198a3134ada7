/*
 * Tests TRecordBuffer against a fixture with one field of most kinds (string, integers, boolean,
 * date-time, bytes, memo) laid out by SetDefaultOffsets. Each test writes through a view and then
 * checks the raw bytes, the typed read-back and the null flag and size marker. The error cases
 * check the exact code, context and text that callers match on. The buffer is pre-filled with
 * 0xEE, so any byte a setter should zero but does not stays visible.
 */
#include "udb/table/udbRecordBuffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "udb/common/udbCommon.h"

namespace udb {
namespace {

class RecordBufferTest : public ::testing::Test {
protected:
  void SetUp() override {
    fields.Add("Name", ftString, 11);
    fields.Add("Count", ftInteger);
    fields.Add("Small", ftSmallint);
    fields.Add("Word", ftWord);
    fields.Add("Flag", ftBoolean);
    fields.Add("When", ftDateTime);
    fields.Add("Raw", ftBytes, 4);
    fields.Add("Notes", ftMemo);
    fields.SetDefaultOffsets();
    // The vector is record size plus RecBufferExtra, as the dataset allocates it, but Buffer()
    // views only RecordSize() bytes, so the trailing bytes are outside every check.
    data.assign(static_cast<std::size_t>(fields.RecordSize() + RecBufferExtra), 0xEE);
  }
  const TInternalFieldItem& F(const char* name) { return *fields.FindField(name); }
  // Each call makes a fresh non-owning view over the same `data`, so writes through one view are
  // seen by direct byte reads and by later views.
  TRecordBuffer Buffer() { return TRecordBuffer(data.data(), fields.RecordSize()); }

  TInternalFields fields;
  std::vector<std::uint8_t> data;
};

// "abc" in an 11-byte string: flag 1, two-byte size marker 3,0 (little-endian), then 3 data bytes
// and 8 zero bytes where the fill was 0xEE.
TEST_F(RecordBufferTest, ShortStringIsMarkedAndZeroPadded) {
  TRecordBuffer rec = Buffer();
  rec.SetString(F("Name"), "abc");
  const TInternalFieldItem& name = F("Name");
  EXPECT_EQ(data[name.NullFlagOffset], 1);
  EXPECT_EQ(data[name.SizeMarkerOffset], 3);
  EXPECT_EQ(data[name.SizeMarkerOffset + 1], 0);
  EXPECT_EQ(std::string(data.begin() + name.DataOffset, data.begin() + name.DataOffset + 3), "abc");
  for (int i = 3; i < 11; ++i) EXPECT_EQ(data[name.DataOffset + i], 0) << i;
  EXPECT_EQ(rec.GetString(name), "abc");
  EXPECT_EQ(rec.GetFieldLength(name), 3);
}

// Each typed setter writes a value and the matching getter returns it. Nulling a field then clears
// its bytes to 0, and an empty string still counts as a value.
TEST_F(RecordBufferTest, TypedValuesRoundTripAndNullClearsSlot) {
  TRecordBuffer rec = Buffer();
  rec.SetInt32(F("Count"), -123456);
  rec.SetInt16(F("Small"), -2);
  rec.SetUInt16(F("Word"), 65535);
  rec.SetBool(F("Flag"), true);
  rec.SetDouble(F("When"), 45123.75);
  std::uint8_t raw[4] = {1, 2, 3, 4};
  rec.SetFieldData(F("Raw"), raw, 4);

  EXPECT_EQ(rec.GetInt32(F("Count")), -123456);
  EXPECT_EQ(rec.GetInt16(F("Small")), -2);
  EXPECT_EQ(rec.GetUInt16(F("Word")), 65535);
  EXPECT_EQ(rec.GetBool(F("Flag")), true);
  EXPECT_EQ(rec.GetDouble(F("When")), 45123.75);
  EXPECT_EQ(rec.GetFieldBytes(F("Raw")), std::vector<std::uint8_t>({1, 2, 3, 4}));
  // Little-endian on disk.
  EXPECT_EQ(data[F("Count").DataOffset], 0xC0);

  rec.SetNull(F("Count"));
  EXPECT_FALSE(rec.GetInt32(F("Count")).has_value());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data[F("Count").DataOffset + i], 0);

  rec.SetString(F("Name"), "abc");
  // Writing null through SetFieldData (data nullptr) must clear the size marker left by "abc", not
  // only the flag.
  rec.SetFieldData(F("Name"), nullptr, 0);
  EXPECT_TRUE(rec.IsNull(F("Name")));
  EXPECT_EQ(data[F("Name").SizeMarkerOffset], 0);
  rec.SetString(F("Name"), "");
  EXPECT_EQ(rec.GetString(F("Name")), "") << "an empty string is a value";
}

// Each case is matched on code, context and text, because the write path and the read path report
// different contexts for the same blob refusal.
TEST_F(RecordBufferTest, ErrorsOfFieldAccess) {
  TRecordBuffer rec = Buffer();
  struct Case {
    const char* Name;
    std::function<void()> Call;
    int Code;
    const char* Context;
    const char* Text;
  };
  std::uint8_t bytes[16] = {};
  // "123456789012" is 12 bytes against Name's 11, and 5 raw bytes against Raw's 4, so both are one
  // over the limit.
  const Case cases[] = {
      {"string too long", [&] { rec.SetString(F("Name"), "123456789012"); }, 0x2185,
       "TUdbDataSet.DataSetSetFieldDataToRecBuf", "Field data length is out of range"},
      {"bytes too long", [&] { rec.SetFieldData(F("Raw"), bytes, 5); }, 0x2185,
       "TUdbDataSet.DataSetSetFieldDataToRecBuf", "Field data length is out of range"},
      {"write blob", [&] { rec.SetFieldData(F("Notes"), bytes, 1); }, 0x2185,
       "TUdbDataSet.DataSetSetFieldDataToRecBuf", "Unable to use this method to access blob fields"},
      {"read blob", [&] { rec.GetFieldData(F("Notes"), bytes); }, 0x2185,
       "TUdbDataSet.DataSetGetFieldDataFromRecBuf",
       "Unable to use this method to access blob fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Call();
      FAIL() << "no error";
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      EXPECT_EQ(e.Context(), c.Context);
      EXPECT_EQ(e.CustomText(), c.Text);
    }
  }
}

// A copy of Name with SizeMarkerOffset 0 stands for a variable field with no size marker. The
// stored value "x" does not matter, because the length lookup fails first.
TEST_F(RecordBufferTest, VariableFieldWithoutSizeMarkerRaises2710) {
  TInternalFieldItem broken = F("Name");
  broken.SizeMarkerOffset = 0;
  TRecordBuffer rec = Buffer();
  rec.SetString(F("Name"), "x");
  try {
    rec.GetFieldLength(broken);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidFieldType);
    EXPECT_EQ(e.Context(), "TUdbDataSet.InternalGetFieldLength");
  }
}

// A size marker of 200 against an 11-byte field must raise rather than read 200 bytes past the
// slot.
TEST_F(RecordBufferTest, DamagedSizeMarkerIsAnErrorNotAnOverread) {
  TRecordBuffer rec = Buffer();
  rec.SetString(F("Name"), "abc");
  data[F("Name").SizeMarkerOffset] = 200;
  EXPECT_THROW(rec.GetString(F("Name")), EUdbDatabaseError);
}

// For a blob field, GetFieldLength reports the blob length (10) from the slot. Head 0 with length
// 0 turns the null flag back to 0.
TEST_F(RecordBufferTest, BlobSlotNullFlagFollowsLength) {
  TRecordBuffer rec = Buffer();
  rec.SetBlobSlot(F("Notes"), 4096, 10);
  EXPECT_FALSE(rec.IsNull(F("Notes")));
  EXPECT_EQ(rec.BlobHead(F("Notes")), 4096);
  EXPECT_EQ(rec.BlobLength(F("Notes")), 10u);
  EXPECT_EQ(rec.GetFieldLength(F("Notes")), 10);
  rec.SetBlobSlot(F("Notes"), 0, 0);
  EXPECT_TRUE(rec.IsNull(F("Notes")));
}

// RecordOwnerCheck(7) is 7 * 16 + 9 = 121, whose low byte lands at offset 2. Sequence 12 and
// version 3 land at offsets 6 and 10, and byte 1 must read 0 rather than the 0xEE fill.
TEST_F(RecordBufferTest, RecordHeaderAccessors) {
  TRecordBuffer rec = Buffer();
  rec.SetStatus(1);
  rec.SetOwnerCheck(RecordOwnerCheck(7));
  rec.SetSequence(12);
  rec.SetVersion(3);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(rec.OwnerCheck(), 7u * 16 + 9);
  EXPECT_EQ(data[2], 7 * 16 + 9);
  EXPECT_EQ(data[6], 12);
  EXPECT_EQ(data[10], 3);
  EXPECT_TRUE(rec.IsLiveRecordOf(7));
  EXPECT_FALSE(rec.IsLiveRecordOf(8));
  // Changing only the status makes the record no longer live, even though its owner check still
  // matches.
  rec.SetStatus(0);
  EXPECT_FALSE(rec.IsLiveRecordOf(7));
}

TEST_F(RecordBufferTest, SlotOutsideBufferIsAssertion) {
  // A 20-byte view is too short to hold Count's slot, so the write fails the bounds check as an
  // internal assertion, not as a database error.
  TRecordBuffer shortView(data.data(), 20);
  EXPECT_THROW(shortView.SetInt32(F("Count"), 1), EUdbAssertion);
}

}  // namespace
}  // namespace udb
