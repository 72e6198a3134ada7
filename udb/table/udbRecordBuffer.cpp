/*
 * Reads and writes one record image through the layout held in TInternalFieldItem: the 14-byte
 * header, per-field null flags, optional 2-byte size markers and data slots, with multi-byte
 * values in little-endian order. Each field accessor first checks that the field's offsets fall
 * inside the buffer. SetFieldData and GetFieldData serve strings, bytes and fixed values, and the
 * typed helpers encode a value into a local byte array and pass it through SetFieldData. Blob
 * slots are reached only through BlobHead, BlobLength and SetBlobSlot, and the generic calls raise
 * for them.
 */
#include "udb/table/udbRecordBuffer.h"

#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"

#define UDB_UNIT "udbDataUnit"

namespace udb {

namespace {
constexpr const char* kSetContext = "TUdbDataSet.DataSetSetFieldDataToRecBuf";
constexpr const char* kGetContext = "TUdbDataSet.DataSetGetFieldDataFromRecBuf";
constexpr const char* kLengthContext = "TUdbDataSet.InternalGetFieldLength";
constexpr const char* kBlobText = "Unable to use this method to access blob fields";
constexpr const char* kLengthText = "Field data length is out of range";
}  // namespace

// --- record header ---------------------------------------------------------

std::uint8_t TRecordBuffer::Status() const {
  // Header accessors only need the 14 header bytes, so they check FSize against the header size
  // rather than a field slot.
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  return FData[RecStatusOffset];
}
void TRecordBuffer::SetStatus(std::uint8_t status) {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  FData[RecStatusOffset] = status;
  // Byte 1 of the header is written as 0 together with the status.
  FData[RecStatusOffset + 1] = 0;
}
std::uint32_t TRecordBuffer::OwnerCheck() const {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  return GetLE32(FData + RecOwnerCheckOffset);
}
void TRecordBuffer::SetOwnerCheck(std::uint32_t check) {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  PutLE32(FData + RecOwnerCheckOffset, check);
}
std::uint32_t TRecordBuffer::Sequence() const {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  return GetLE32(FData + RecSequenceOffset);
}
void TRecordBuffer::SetSequence(std::uint32_t sequence) {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  PutLE32(FData + RecSequenceOffset, sequence);
}
std::uint32_t TRecordBuffer::Version() const {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  return GetLE32(FData + RecVersionOffset);
}
void TRecordBuffer::SetVersion(std::uint32_t version) {
  UDB_ASSERT(FSize >= RecHeaderSize, "Field slot outside the record buffer");
  PutLE32(FData + RecVersionOffset, version);
}
bool TRecordBuffer::IsLiveRecordOf(TTableId id) const {
  // Both must match: a free block has status 0, and the owner check ties a block to one table,
  // e.g. table 5 expects 5 * 16 + 9 = 89.
  return Status() == 1 && OwnerCheck() == RecordOwnerCheck(id);
}

// --- checks ----------------------------------------------------------------

void TRecordBuffer::CheckSlot(const TInternalFieldItem& field) const {
  // Sums in 64 bits: offsets come from stored definitions.
  bool ok = field.NullFlagOffset >= RecHeaderSize && field.NullFlagOffset < FSize &&
            field.DataOffset >= RecHeaderSize && field.FieldSize >= 0 &&
            std::int64_t{field.DataOffset} + field.FieldSize <= FSize;
  // A size marker is checked only for variable fields that have one; a marker offset of 0 means
  // none.
  if (ok && field.IsVariable && field.SizeMarkerOffset != 0)
    ok = field.SizeMarkerOffset >= RecHeaderSize && std::int64_t{field.SizeMarkerOffset} + 2 <= FSize;
  UDB_ASSERT(ok, "Field slot outside the record buffer");
}

void TRecordBuffer::CheckWidth(const TInternalFieldItem& field, int width) const {
  CheckSlot(field);
  // Typed helpers rely on this to refuse, say, a 4-byte read on a 2-byte ftSmallint, or any read
  // on a blob slot.
  UDB_ASSERT(!field.IsBlob() && field.FieldSize == width, "Field width does not match its type");
}

// --- generic field data ----------------------------------------------------

bool TRecordBuffer::IsNull(const TInternalFieldItem& field) const {
  CheckSlot(field);
  return FData[field.NullFlagOffset] == 0;
}

void TRecordBuffer::SetNull(const TInternalFieldItem& field) {
  CheckSlot(field);
  FData[field.NullFlagOffset] = 0;
  // Zeroing the slot and marker makes every null field byte-identical, whatever value it held
  // before.
  std::memset(Slot(field), 0, static_cast<std::size_t>(field.FieldSize));
  if (field.IsVariable && field.SizeMarkerOffset != 0) PutLE16(FData + field.SizeMarkerOffset, 0);
}

int TRecordBuffer::GetFieldLength(const TInternalFieldItem& field) const {
  CheckSlot(field);
  if (FData[field.NullFlagOffset] == 0) return 0;
  // For blobs the length is the second 4-byte word of the slot, the chain's length, not the 8-byte
  // slot size.
  if (field.IsBlob()) return static_cast<int>(GetLE32(Slot(field) + 4));
  if (!field.IsVariable) return field.FieldSize;
  // A variable field without a marker offset has nowhere to read its length from.
  if (field.SizeMarkerOffset == 0) UdbRaise(UdbErr::InvalidFieldType, kLengthContext, field.FieldName);
  int length = GetLE16(FData + field.SizeMarkerOffset);
  // A marker larger than the slot raises, which keeps the copy in GetFieldData within the slot.
  if (length > field.FieldSize) UdbRaise(UdbErr::InternalError, kLengthContext, kLengthText);
  return length;
}

bool TRecordBuffer::GetFieldData(const TInternalFieldItem& field, void* dest, int* length) const {
  CheckSlot(field);
  if (field.IsBlob()) UdbRaise(UdbErr::InternalError, kGetContext, kBlobText);
  auto* out = static_cast<std::uint8_t*>(dest);
  // dest must hold FieldSize bytes; it is zeroed first, so a null field or a short value leaves
  // zeros after the data.
  std::memset(out, 0, static_cast<std::size_t>(field.FieldSize));
  if (FData[field.NullFlagOffset] == 0) return false;
  int n = GetFieldLength(field);
  std::memcpy(out, Slot(field), static_cast<std::size_t>(n));
  // length may be null; it stays untouched when the field is null.
  if (length) *length = n;
  return true;
}

std::optional<std::vector<std::uint8_t>> TRecordBuffer::GetFieldBytes(
    const TInternalFieldItem& field) const {
  std::vector<std::uint8_t> value(static_cast<std::size_t>(field.FieldSize));
  int length = 0;
  if (!GetFieldData(field, value.data(), &length)) return std::nullopt;
  // Shrinks the FieldSize-byte buffer to the stored length, e.g. to 3 bytes for "abc" in a 41-byte
  // string field.
  value.resize(static_cast<std::size_t>(length));
  return value;
}

void TRecordBuffer::SetFieldData(const TInternalFieldItem& field, const void* data, int length) {
  CheckSlot(field);
  if (field.IsBlob()) UdbRaise(UdbErr::InternalError, kSetContext, kBlobText);
  // A null data pointer is how this call stores null; the length is then ignored.
  if (data == nullptr) {
    SetNull(field);
    return;
  }
  // Checked before any byte changes, so a rejected length leaves the record as it was.
  if (length < 0 || length > field.FieldSize) UdbRaise(UdbErr::InternalError, kSetContext, kLengthText);
  if (field.IsVariable) {
    if (field.SizeMarkerOffset == 0) UdbRaise(UdbErr::InvalidFieldType, kLengthContext, field.FieldName);
    PutLE16(FData + field.SizeMarkerOffset, static_cast<std::uint16_t>(length));
  }
  FData[field.NullFlagOffset] = 1;
  std::uint8_t* slot = Slot(field);
  // Padding the tail clears leftovers of a longer earlier value: "abc" into a 41-byte slot zeroes
  // bytes 3 to 40.
  if (length < field.FieldSize)
    std::memset(slot + length, 0, static_cast<std::size_t>(field.FieldSize - length));
  std::memcpy(slot, data, static_cast<std::size_t>(length));
}

// --- typed helpers ---------------------------------------------------------

std::optional<std::int16_t> TRecordBuffer::GetInt16(const TInternalFieldItem& field) const {
  CheckWidth(field, 2);
  if (IsNull(field)) return std::nullopt;
  // Reinterprets the unsigned little-endian word as signed, so 0xFFFF reads as -1.
  return static_cast<std::int16_t>(GetLE16(Slot(field)));
}
void TRecordBuffer::SetInt16(const TInternalFieldItem& field, std::int16_t value) {
  CheckWidth(field, 2);
  std::uint8_t bytes[2];
  PutLE16(bytes, static_cast<std::uint16_t>(value));
  // Going through SetFieldData also sets the null flag to 1.
  SetFieldData(field, bytes, 2);
}
std::optional<std::uint16_t> TRecordBuffer::GetUInt16(const TInternalFieldItem& field) const {
  CheckWidth(field, 2);
  if (IsNull(field)) return std::nullopt;
  return GetLE16(Slot(field));
}
void TRecordBuffer::SetUInt16(const TInternalFieldItem& field, std::uint16_t value) {
  CheckWidth(field, 2);
  std::uint8_t bytes[2];
  PutLE16(bytes, value);
  SetFieldData(field, bytes, 2);
}
std::optional<std::int32_t> TRecordBuffer::GetInt32(const TInternalFieldItem& field) const {
  CheckWidth(field, 4);
  if (IsNull(field)) return std::nullopt;
  return static_cast<std::int32_t>(GetLE32(Slot(field)));
}
void TRecordBuffer::SetInt32(const TInternalFieldItem& field, std::int32_t value) {
  CheckWidth(field, 4);
  std::uint8_t bytes[4];
  PutLE32(bytes, static_cast<std::uint32_t>(value));
  SetFieldData(field, bytes, 4);
}
std::optional<bool> TRecordBuffer::GetBool(const TInternalFieldItem& field) const {
  CheckWidth(field, 1);
  if (IsNull(field)) return std::nullopt;
  // Any nonzero byte reads as true, while SetBool writes only 0 or 1.
  return *Slot(field) != 0;
}
void TRecordBuffer::SetBool(const TInternalFieldItem& field, bool value) {
  CheckWidth(field, 1);
  std::uint8_t byte = value ? 1 : 0;
  SetFieldData(field, &byte, 1);
}
std::optional<double> TRecordBuffer::GetDouble(const TInternalFieldItem& field) const {
  CheckWidth(field, 8);
  if (IsNull(field)) return std::nullopt;
  return GetLEDouble(Slot(field));
}
void TRecordBuffer::SetDouble(const TInternalFieldItem& field, double value) {
  CheckWidth(field, 8);
  std::uint8_t bytes[8];
  PutLEDouble(bytes, value);
  SetFieldData(field, bytes, 8);
}
std::optional<std::string> TRecordBuffer::GetString(const TInternalFieldItem& field) const {
  // No width check here: strings and bytes both pass, and the stored bytes come back without any
  // conversion.
  auto bytes = GetFieldBytes(field);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}
void TRecordBuffer::SetString(const TInternalFieldItem& field, std::string_view value) {
  // Compared as size_t before the cast to int, so a very long view cannot wrap to a small or
  // negative length.
  if (value.size() > static_cast<std::size_t>(field.FieldSize))
    UdbRaise(UdbErr::InternalError, kSetContext, kLengthText);
  static const char kEmpty = 0;  // an empty string is a value, not null
  // The data() of an empty string_view may be null, which SetFieldData would store as null; kEmpty
  // makes it a zero-length value with null flag 1.
  SetFieldData(field, value.empty() ? &kEmpty : value.data(), static_cast<int>(value.size()));
}

// --- blob slot -------------------------------------------------------------

TUdbAddress TRecordBuffer::BlobHead(const TInternalFieldItem& field) const {
  CheckSlot(field);
  // FieldSize of at least 8 keeps both 4-byte words inside the slot.
  UDB_ASSERT(field.IsBlob() && field.FieldSize >= 8, "Field is not a blob field");
  return static_cast<TUdbAddress>(GetLE32(Slot(field)));
}
std::uint32_t TRecordBuffer::BlobLength(const TInternalFieldItem& field) const {
  CheckSlot(field);
  UDB_ASSERT(field.IsBlob() && field.FieldSize >= 8, "Field is not a blob field");
  return GetLE32(Slot(field) + 4);
}
void TRecordBuffer::SetBlobSlot(const TInternalFieldItem& field, TUdbAddress head,
                                std::uint32_t length) {
  CheckSlot(field);
  UDB_ASSERT(field.IsBlob() && field.FieldSize >= 8, "Field is not a blob field");
  PutLE32(Slot(field), static_cast<std::uint32_t>(head));
  PutLE32(Slot(field) + 4, length);
  // The null flag follows the length, so a length of 0 always reads back as null, even with a
  // nonzero head.
  FData[field.NullFlagOffset] = length != 0 ? 1 : 0;
}

}  // namespace udb
