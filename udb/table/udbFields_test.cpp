/*
 * Unit tests for the field list. They cover record layout offsets, stored sizes per type and the
 * rejection of unsupported types. They also cover FieldIndex numbering and its assertions,
 * case-insensitive lookup, the 255-field limit, slot and record size limits, and the range of
 * generator ids. Each test builds its own TInternalFields, so the tests share no state.
 */
#include "udb/table/udbFields.h"

#include <gtest/gtest.h>

#include "udb/common/udbCommon.h"

namespace udb {
namespace {

// Layout traced: a 14-byte header plus 3 null flags puts the first slot at 17. Id takes 4 bytes to
// 21. Name's marker sits at 21 and its data at 23 for 41 bytes, up to 64. When takes 8 bytes to
// 72.
TEST(InternalFields, LayoutOfIntegerStringDateTime) {
  TInternalFields fields;
  fields.Add("Id", ftInteger);
  fields.Add("Name", ftString, 41);
  fields.Add("When", ftDateTime);
  fields.SetDefaultOffsets();

  const TInternalFieldItem& id = fields.Items(0);
  const TInternalFieldItem& name = fields.Items(1);
  const TInternalFieldItem& when = fields.Items(2);
  EXPECT_EQ(id.NullFlagOffset, 14);
  EXPECT_EQ(name.NullFlagOffset, 15);
  EXPECT_EQ(when.NullFlagOffset, 16);
  EXPECT_EQ(id.DataOffset, 17);
  EXPECT_EQ(id.SizeMarkerOffset, 0);
  EXPECT_EQ(name.SizeMarkerOffset, 21);
  EXPECT_EQ(name.DataOffset, 23);
  EXPECT_EQ(name.FieldSize, 41);
  // DisplaySize drops the one extra byte that a string's declared size carries.
  EXPECT_EQ(name.DisplaySize(), 40);
  EXPECT_EQ(when.DataOffset, 64);
  EXPECT_EQ(fields.RecordSize(), 72);
  EXPECT_EQ(fields.AutoIncFieldIndex(), -1);
}

TEST(InternalFields, StoredSizesAndAutoInc) {
  struct Case {
    TFieldType Type;
    int Size;
  };
  const Case cases[] = {{ftSmallint, 2}, {ftInteger, 4},  {ftWord, 2},    {ftBoolean, 1},
                        {ftFloat, 8},    {ftCurrency, 8}, {ftDate, 8},    {ftTime, 8},
                        {ftDateTime, 8}, {ftAutoInc, 4},  {ftBlob, 8},    {ftMemo, 8},
                        {ftGraphic, 8},  {ftFmtMemo, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.Type)));
    TInternalFieldItem item;
    // A bogus earlier size shows that SetDataType overwrites FieldSize for every fixed-size type.
    item.FieldSize = 99;
    item.SetDataType(c.Type);
    EXPECT_EQ(item.FieldSize, c.Size);
  }
  TInternalFieldItem bytes;
  bytes.FieldSize = 17;
  bytes.SetDataType(ftBytes);
  // Bytes, like strings, keep whatever size was declared.
  EXPECT_EQ(bytes.FieldSize, 17) << "bytes keep their declared size";

  TInternalFields fields;
  fields.Add("Name", ftString, 10);
  fields.Add("AutoID", ftAutoInc);
  fields.SetDefaultOffsets();
  // AutoInc is the second field added, so its FieldIndex is 1.
  EXPECT_EQ(fields.AutoIncFieldIndex(), 1);
}

TEST(InternalFields, UnsupportedTypeRaises2710WithTypeName) {
  // Types outside the storable table; the error must carry the type's name as its custom text.
  for (TFieldType type : {ftUnknown, ftBCD, ftVarBytes}) {
    TInternalFieldItem item;
    try {
      item.SetDataType(type);
      FAIL() << "no error for " << FieldTypeName(type);
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidFieldType);
      EXPECT_EQ(e.Context(), "TInternalFieldItem.SetDataType");
      EXPECT_EQ(e.CustomText(), FieldTypeName(type));
    }
  }
}

TEST(InternalFields, FieldIndexNumbering) {
  TInternalFields fields;
  // FieldIndex is reassigned after Add, so the numbering differs from collection order.
  fields.Add("A", ftInteger).FieldIndex = 2;
  fields.Add("B", ftInteger).FieldIndex = 0;
  fields.Add("C", ftInteger).FieldIndex = 1;
  fields.SetDefaultOffsets();
  EXPECT_EQ(fields.GetField(0).FieldName, "B");
  EXPECT_EQ(fields.GetField(2).FieldName, "A");
  // Layout follows collection order, not FieldIndex.
  EXPECT_EQ(fields.GetField(2).DataOffset, 17);

  // C now shares FieldIndex 0 with B, which the duplicate check rejects.
  fields.Items(2).FieldIndex = 0;
  try {
    fields.SetDefaultOffsets();
    FAIL();
  } catch (const EUdbAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("Field indexes degenerate"), std::string::npos);
  }
  // Index 3 lies outside 0..2 for three fields, which hits the range assertion instead.
  fields.Items(2).FieldIndex = 3;
  try {
    fields.SetDefaultOffsets();
    FAIL();
  } catch (const EUdbAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("Invalid field index"), std::string::npos);
  }
  // GetField checks the range before searching, so both -1 and 3 raise the range assertion.
  for (int bad : {-1, 3}) {
    try {
      fields.GetField(bad);
      FAIL();
    } catch (const EUdbAssertion& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid field index in GetField"), std::string::npos);
    }
  }
}

TEST(InternalFields, FindFieldIgnoresCase) {
  TInternalFields fields;
  fields.Add("DateEntered", ftDateTime);
  ASSERT_NE(fields.FindField("dateentered"), nullptr);
  EXPECT_EQ(fields.FindField("DATEENTERED")->FieldName, "DateEntered");
  EXPECT_EQ(fields.FindField("DateEnter"), nullptr);
}

TEST(InternalFields, AtMost255Fields) {
  TInternalFields fields;
  // Booleans keep each field one byte; only the count limit matters here.
  for (int i = 0; i < MaxFieldCount; ++i) fields.Add("F" + std::to_string(i), ftBoolean);
  try {
    fields.Add("Extra", ftBoolean);
    FAIL();
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::BadFieldCount);
  }
  // The refused Add leaves exactly 255 fields.
  EXPECT_EQ(fields.Count(), MaxFieldCount);
}

TEST(InternalFields, EmptyOrOversizedSlotIsRefused) {
  TInternalFields fields;
  // Add accepts a size of 0; SetDefaultOffsets is what refuses it.
  fields.Add("S", ftString, 0);
  EXPECT_THROW(fields.SetDefaultOffsets(), EUdbDatabaseError);
  fields.Items(0).FieldSize = 0x10000;  // beyond a 2-byte size marker
  EXPECT_THROW(fields.SetDefaultOffsets(), EUdbDatabaseError);
}

// Sizes that would wrap a 32-bit record size into a small positive one with
// negative offsets (three fields of 1431655765 bytes sum to 2^32 + 1).
TEST(InternalFields, RecordsBeyondTheLimitAreRefusedWhole) {
  const struct {
    const char* Name;
    std::vector<int> ByteFields;
  } cases[] = {
      {"three fields wrapping 32 bits", {1431655765, 1431655765, 1431655765}},
      {"one field of 2^31 - 1 bytes", {2147483647}},
      {"one byte beyond the limit", {MaxRecordSize - RecHeaderSize - 1 + 1}},
      {"two halves of the limit", {MaxRecordSize / 2, MaxRecordSize / 2}},
  };
  // A single field of MaxRecordSize - 14 bytes totals 14 + 1 + that = MaxRecordSize + 1. Two
  // halves total 14 + 2 + MaxRecordSize. Both land just past the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInternalFields fields;
    for (int size : c.ByteFields) fields.Add("B" + std::to_string(fields.Count()), ftBytes, size);
    try {
      fields.SetDefaultOffsets();
      ADD_FAILURE() << "record size " << fields.RecordSize();
    } catch (const EUdbDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), UdbErr::RecordTooBig);
    }
    // Checks run before any layout, so a refused definition keeps the record size and every offset
    // at 0.
    EXPECT_EQ(fields.RecordSize(), 0) << "nothing is laid out";
    for (const TInternalFieldItem& f : fields) EXPECT_EQ(f.DataOffset, 0);
  }
  TInternalFields largest;
  // 14 header bytes, 1 null flag and MaxRecordSize - 15 data bytes fill one record exactly.
  largest.Add("B", ftBytes, MaxRecordSize - RecHeaderSize - 1);
  largest.SetDefaultOffsets();
  EXPECT_EQ(largest.RecordSize(), MaxRecordSize);
}

TEST(InternalFields, GeneratorIdsAreInRange) {
  // 200 draws sample the inclusive range of the random id.
  for (int i = 0; i < 200; ++i) {
    std::int32_t id = NewFieldGeneratorID();
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 0x7FFFFFFE);
  }
}

}  // namespace
}  // namespace udb
