// Field descriptions of a table and the record layout computed from them.
//
// Record layout (one block of the table's record store; block size = record size):
//   OFFSET  SIZE  MEANING
//   0       1     status: 1 = live record, 0 = free block
//   1       1     0
//   2       4     owner check: table identifier * 16 + 9
//   6       4     record sequence number, unique within the table, increasing
//   10      4     version: 0 when added, +1 at every update
//   14      F     one null-flag byte per field, in collection order (1 = has a value)
//   14 + F        field slots, in collection order
// F is the number of fields. Each slot is, for a variable field (strings), a
// 2-byte size marker (length of the value in bytes) followed by the data slot
// of the field size; for every other field just the data slot.
//
// Stored types and field sizes:
//   ftString 1       declared (max bytes + 1)  UTF-8 bytes, zero-padded; variable
//   ftSmallint 2     2   signed 16-bit          ftWord 4      2  unsigned 16-bit
//   ftInteger 3      4   signed 32-bit          ftAutoInc 14  4  signed 32-bit
//   ftBoolean 5      1   0 or 1
//   ftFloat 6, ftCurrency 7, ftDate 9, ftTime 10, ftDateTime 11   8  double
//   ftBytes 12       declared                   raw bytes
//   ftBlob 15, ftMemo 16, ftGraphic 17, ftFmtMemo 18  8  blob chain head (4), length (4)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "udb/common/udbTypes.h"
#include "udb/storage/udbIOInterface.h"

namespace udb {

// Record header positions.
constexpr int RecStatusOffset = 0;
constexpr int RecOwnerCheckOffset = 2;
constexpr int RecSequenceOffset = 6;
constexpr int RecVersionOffset = 10;
constexpr int RecHeaderSize = 14;
// The dataset's record buffers carry this many bookkeeping bytes after the
// record image; they are never stored.
constexpr int RecBufferExtra = 12;
constexpr int MaxFieldCount = 255;
// A record is one block of the record store.
constexpr int MaxRecordSize = static_cast<int>(MaxBlockSize);

// Owner check stored at record offset 2 for table `id`.
constexpr std::uint32_t RecordOwnerCheck(TTableId id) {
  return static_cast<std::uint32_t>(id) * 16u + 9u;
}

// Kept with the field but not applied: blobs are stored uncompressed.
enum TCompressionMode : int { dcNone = 0, dcZLib = 1, dcCustom = 2, dcUnknown = 3 };
std::string_view CompressionModeName(TCompressionMode mode);
bool CompressionModeFromName(std::string_view name, TCompressionMode& mode);

// Stored size of a fixed-size type; 0 for ftString and ftBytes (declared
// size) and for types the engine cannot store.
int StoredFieldSize(TFieldType type);
// True for the types a record can hold (the table above).
bool IsStorableFieldType(TFieldType type);

// One field of a table. Offsets are filled by TInternalFields::SetDefaultOffsets.
class TInternalFieldItem {
public:
  TInternalFieldItem();  // draws FieldGeneratorID

  std::string FieldName;
  int FieldNo = 0;         // position in the collection, 0-based
  int FieldIndex = 0;      // address of the field; numbers the fields 0..count-1
  int FieldSize = 0;       // bytes of the data slot
  int NumDecimalPlaces = 0;
  bool Required = false;
  int SizeMarkerOffset = 0;  // 0 for fixed-size fields
  int DataOffset = 0;
  int NullFlagOffset = 0;
  bool IsVariable = false;
  std::int32_t FieldGeneratorID = 0;  // random 0 .. 2^31 - 2
  bool Hidden = false;
  TCompressionMode CompressionMode = dcNone;

  TFieldType DataType() const { return FDataType; }
  // Sets the type and, for fixed-size types, the field size. ftString and
  // ftBytes keep the declared size. A type a record cannot hold raises 0x2710
  // ("TInternalFieldItem.SetDataType", the type's name).
  void SetDataType(TFieldType type);
  // Sets the type without checks or size change (text form reader, which
  // validates after the whole definition is read).
  void SetDataTypeRaw(TFieldType type) { FDataType = type; }
  // Size shown to the framework: field size - 1 for strings.
  int DisplaySize() const { return FDataType == ftString ? FieldSize - 1 : FieldSize; }
  bool IsBlob() const { return IsBlobType(FDataType); }

private:
  TFieldType FDataType = ftUnknown;
};

// A random field generator id, 0 .. 2^31 - 2.
std::int32_t NewFieldGeneratorID();

// The fields of a table, in collection (record layout) order.
class TInternalFields {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  // Collection order. REQUIRES: 0 <= position < Count().
  TInternalFieldItem& Items(int position) { return FItems.at(position); }
  const TInternalFieldItem& Items(int position) const { return FItems.at(position); }
  std::vector<TInternalFieldItem>::iterator begin() { return FItems.begin(); }
  std::vector<TInternalFieldItem>::iterator end() { return FItems.end(); }
  std::vector<TInternalFieldItem>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TInternalFieldItem>::const_iterator end() const { return FItems.end(); }

  // Appends a field with FieldNo = FieldIndex = its position and a fresh
  // FieldGeneratorID. More than 255 fields raises 0x2514 ("TInternalFields.Add").
  TInternalFieldItem& Add();
  // Adds a field of `type` (and `size` for strings and bytes; strings are variable).
  TInternalFieldItem& Add(std::string_view name, TFieldType type, int size = 0);
  void Clear();

  // Computes null flags, size markers, data offsets, the record size and the
  // auto-increment field, and checks the FieldIndex numbering (assertions
  // "Field indexes degenerate", "Invalid field index"). A field size of 0 or
  // less (or above 65535 for a string) raises 0x2586; a record larger than
  // MaxRecordSize raises 0x2505 ("TInternalFields.SetDefaultOffsets"), and
  // nothing is changed then.
  void SetDefaultOffsets();
  // Position after the last slot (valid after SetDefaultOffsets).
  int RecordSize() const { return FRecordSize; }
  // FieldIndex of the ftAutoInc field, -1 if none (valid after SetDefaultOffsets).
  // FieldIndex of the auto-increment field, -1 if none. Derived from the
  // fields themselves, so it holds for definitions read from their text form
  // as well as for those whose offsets were computed here.
  int AutoIncFieldIndex() const;
  bool HasBlobs() const;

  // The field whose FieldIndex is `fieldIndex`. Outside 0..Count()-1 raises
  // the assertion "Invalid field index in GetField".
  TInternalFieldItem& GetField(int fieldIndex);
  const TInternalFieldItem& GetField(int fieldIndex) const;
  // Lookup by name ignoring case; nullptr when absent.
  TInternalFieldItem* FindField(std::string_view name);
  const TInternalFieldItem* FindField(std::string_view name) const;

private:
  int PositionOfFieldIndex(int fieldIndex) const;

  std::vector<TInternalFieldItem> FItems;
  int FRecordSize = 0;
  int FAutoIncFieldIndex = -1;
};

}  // namespace udb
