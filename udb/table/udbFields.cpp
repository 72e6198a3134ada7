/*
 * Builds and checks a table's field list and computes the record layout from it. Add appends
 * fields, numbers them and fixes type and size. SetDefaultOffsets then validates the FieldIndex
 * numbering and the sizes, and assigns null-flag, size-marker and data offsets in collection
 * order. Lookups go by FieldIndex or by name. Small helpers map compression modes to names, give
 * each type's stored size and draw random generator ids.
 */
#include "udb/table/udbFields.h"

#include <array>
#include <random>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbTableMgrUnit"

namespace udb {

// Scans the fields on each call and returns the FieldIndex of the first ftAutoInc field in
// collection order.
int TInternalFields::AutoIncFieldIndex() const {
  for (const TInternalFieldItem& item : *this)
    if (item.DataType() == ftAutoInc) return item.FieldIndex;
  return -1;
}


namespace {
// Indexed by the TCompressionMode value, so the order here must match the enum's values 0 to 3.
constexpr std::array<std::string_view, 4> kCompressionNames = {"dcNone", "dcZLib", "dcCustom",
                                                               "dcUnknown"};
// Largest value a 2-byte size marker can hold.
constexpr int kMaxVariableFieldSize = 0xFFFF;
}  // namespace

std::string_view CompressionModeName(TCompressionMode mode) {
  int i = static_cast<int>(mode);
  // Any value outside 0..3 gets the name of dcUnknown instead of reading past the array.
  if (i < 0 || i >= static_cast<int>(kCompressionNames.size())) return "dcUnknown";
  return kCompressionNames[i];
}

// Exact, case-sensitive match; with no match it returns false and leaves mode untouched.
bool CompressionModeFromName(std::string_view name, TCompressionMode& mode) {
  for (std::size_t i = 0; i < kCompressionNames.size(); ++i) {
    if (kCompressionNames[i] == name) {
      mode = static_cast<TCompressionMode>(i);
      return true;
    }
  }
  return false;
}

int StoredFieldSize(TFieldType type) {
  return IsBlobType(type) ? 8 : FixedValueSize(type);  // a blob slot: head and length
}

bool IsStorableFieldType(TFieldType type) {
  // Strings and bytes have a stored size of 0 yet are storable, because their size is declared per
  // field.
  return type == ftString || type == ftBytes || StoredFieldSize(type) > 0;
}

std::int32_t NewFieldGeneratorID() {
  // Seeded once per thread from random_device; thread_local keeps threads from sharing one
  // generator's state.
  static thread_local std::mt19937 generator{std::random_device{}()};
  // Both bounds are inclusive, so the id is always a non-negative value no larger than 0x7FFFFFFE.
  std::uniform_int_distribution<std::int32_t> dist(0, 0x7FFFFFFE);
  return dist(generator);
}

// ---------------------------------------------------------------------------

TInternalFieldItem::TInternalFieldItem() : FieldGeneratorID(NewFieldGeneratorID()) {}

void TInternalFieldItem::SetDataType(TFieldType type) {
  // Raises before FDataType changes, so a rejected type leaves the item as it was.
  if (!IsStorableFieldType(type))
    UdbRaise(UdbErr::InvalidFieldType, "TInternalFieldItem.SetDataType", FieldTypeName(type));
  FDataType = type;
  // For fixed types the stored size overrides any earlier FieldSize, e.g. 99 becomes 2 for
  // ftSmallint.
  if (type != ftString && type != ftBytes) FieldSize = StoredFieldSize(type);
}

// ---------------------------------------------------------------------------

TInternalFieldItem& TInternalFields::Add() {
  // Checked before appending, so with 255 fields the next call raises and Count() stays 255.
  if (Count() >= MaxFieldCount) UdbRaise(UdbErr::BadFieldCount, "TInternalFields.Add");
  FItems.emplace_back();
  TInternalFieldItem& item = FItems.back();
  // Numbered from the new size: the first field gets FieldNo = FieldIndex = 0.
  item.FieldNo = Count() - 1;
  item.FieldIndex = Count() - 1;
  return item;
}

TInternalFieldItem& TInternalFields::Add(std::string_view name, TFieldType type, int size) {
  TInternalFieldItem& item = Add();
  item.FieldName = std::string(name);
  // A rejected type pops the item just appended, so a failed Add leaves Count() unchanged.
  try {
    item.SetDataType(type);
  } catch (...) {
    FItems.pop_back();
    throw;
  }
  if (type == ftString || type == ftBytes) item.FieldSize = size;
  // Only strings get a size marker; ftBytes keeps a fixed slot of its declared size.
  item.IsVariable = (type == ftString);
  return item;
}

void TInternalFields::Clear() {
  FItems.clear();
  FRecordSize = 0;
  FAutoIncFieldIndex = -1;
}

void TInternalFields::SetDefaultOffsets() {
  const int count = Count();
  // One flag per possible FieldIndex; a flag seen twice means two fields share an index.
  std::vector<bool> seen(static_cast<std::size_t>(count), false);
  for (const TInternalFieldItem& item : FItems) {
    UDB_ASSERT(item.FieldIndex >= 0 && item.FieldIndex < count, "Invalid field index");
    UDB_ASSERT(!seen[static_cast<std::size_t>(item.FieldIndex)], "Field indexes degenerate");
    seen[static_cast<std::size_t>(item.FieldIndex)] = true;
  }

  // A slot that is empty, or too long for its size marker, would make the
  // layout (and every later copy into it) meaningless.
  for (const TInternalFieldItem& item : FItems) {
    if (item.FieldSize <= 0 || (item.IsVariable && item.FieldSize > kMaxVariableFieldSize))
      UdbRaise(UdbErr::InvalidFieldLength, "TInternalFields.SetDefaultOffsets", item.FieldName);
  }

  // The whole layout in 64 bits first: a few large fields must not wrap
  // around into a small record size with negative offsets.
  std::int64_t size = RecHeaderSize + count;
  for (const TInternalFieldItem& item : FItems) size += (item.IsVariable ? 2 : 0) + std::int64_t{item.FieldSize};
  if (size > MaxRecordSize)
    UdbRaiseFmt(UdbErr::RecordTooBig, "TInternalFields.SetDefaultOffsets",
                "The fields need %lld bytes; a record holds at most %d", static_cast<long long>(size),
                MaxRecordSize);

  // All checks have passed here; only from now on are the items changed, so any raise above leaves
  // the previous layout intact.
  FAutoIncFieldIndex = -1;
  int position = RecHeaderSize + count;
  for (int i = 0; i < count; ++i) {
    TInternalFieldItem& item = FItems[static_cast<std::size_t>(i)];
    item.FieldNo = i;
    // Null flags are one byte per field straight after the header, e.g. the third field's flag is
    // at 16.
    item.NullFlagOffset = RecHeaderSize + i;
    if (item.IsVariable) {
      item.SizeMarkerOffset = position;
      item.DataOffset = position + 2;
      // A variable field takes 2 marker bytes plus its slot: a size-41 string whose marker is at
      // 21 has its data at 23, and the next slot starts at 64.
      position += 2 + item.FieldSize;
    } else {
      item.SizeMarkerOffset = 0;
      item.DataOffset = position;
      position += item.FieldSize;
    }
    if (item.DataType() == ftAutoInc) FAutoIncFieldIndex = item.FieldIndex;
  }
  FRecordSize = position;
}

bool TInternalFields::HasBlobs() const {
  for (const TInternalFieldItem& item : FItems)
    if (item.IsBlob()) return true;
  return false;
}

int TInternalFields::PositionOfFieldIndex(int fieldIndex) const {
  // The range is asserted first, so -1 or Count() never reaches the search.
  UDB_ASSERT(fieldIndex >= 0 && fieldIndex < Count(), "Invalid field index in GetField");
  // Linear search, since a field's FieldIndex may differ from its position in the collection.
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)].FieldIndex == fieldIndex) return i;
  // Reached when the index is in range but no field carries it.
  UDB_ASSERT(false, "Invalid field index in GetField");
  return -1;
}

TInternalFieldItem& TInternalFields::GetField(int fieldIndex) {
  return FItems[static_cast<std::size_t>(PositionOfFieldIndex(fieldIndex))];
}

const TInternalFieldItem& TInternalFields::GetField(int fieldIndex) const {
  return FItems[static_cast<std::size_t>(PositionOfFieldIndex(fieldIndex))];
}

TInternalFieldItem* TInternalFields::FindField(std::string_view name) {
  // SameText compares ignoring case; the first match in collection order wins.
  for (TInternalFieldItem& item : FItems)
    if (base::SameText(item.FieldName, name)) return &item;
  return nullptr;
}

const TInternalFieldItem* TInternalFields::FindField(std::string_view name) const {
  for (const TInternalFieldItem& item : FItems)
    if (base::SameText(item.FieldName, name)) return &item;
  return nullptr;
}

}  // namespace udb
