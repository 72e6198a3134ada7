// Reading and writing field values and the record header in a record image.
//
// A TRecordBuffer is a non-owning view of one record image laid out as
// udbFields.h describes (the dataset's buffers are record size + 12 bytes; the
// 12 trailing bytes are not touched here). Every access is bounds-checked
// against the view's size: a field slot outside it is an internal error
// (assertion "Field slot outside the record buffer").
//
// Null handling: a field's null-flag byte is 1 when it has a value. Writing a
// null value sets the flag to 0 and zeroes the slot (size marker included).
// Blob fields hold (head address, length) in their slot and are read and
// written through BlobHead/BlobLength/SetBlobSlot, never as field data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "udb/table/udbFields.h"

namespace udb {

class TRecordBuffer {
public:
  // REQUIRES: `data` points at `size` bytes that outlive the view.
  TRecordBuffer(std::uint8_t* data, int size) : FData(data), FSize(size) {}

  std::uint8_t* Data() const { return FData; }
  int Size() const { return FSize; }

  // --- record header (offsets 0, 2, 6, 10) ---
  std::uint8_t Status() const;
  void SetStatus(std::uint8_t status);
  std::uint32_t OwnerCheck() const;
  void SetOwnerCheck(std::uint32_t check);
  std::uint32_t Sequence() const;
  void SetSequence(std::uint32_t sequence);
  std::uint32_t Version() const;
  void SetVersion(std::uint32_t version);
  // Status 1 and the owner check of table `id`.
  bool IsLiveRecordOf(TTableId id) const;

  // --- field data, any non-blob type ---
  bool IsNull(const TInternalFieldItem& field) const;
  // Null flag 0, slot (and size marker) zeroed. Allowed for blob fields too.
  void SetNull(const TInternalFieldItem& field);
  // Stored length: the size marker for variable fields, the field size for
  // fixed ones, 0 for null. A variable field without a size marker raises
  // 0x2710 ("TUdbDataSet.InternalGetFieldLength"); a size marker beyond the
  // field size (a damaged record) raises 0x2185 there with
  // "Field data length is out of range".
  int GetFieldLength(const TInternalFieldItem& field) const;
  // Copies the value into `dest` (FieldSize bytes, zero-padded) and returns
  // true, or returns false for null (dest zeroed). `length` receives the
  // stored length when not null. Blob fields raise 0x2185
  // "Unable to use this method to access blob fields".
  bool GetFieldData(const TInternalFieldItem& field, void* dest, int* length = nullptr) const;
  // The value's bytes (exactly the stored length), or nullopt for null.
  std::optional<std::vector<std::uint8_t>> GetFieldBytes(const TInternalFieldItem& field) const;
  // Writes `length` bytes; data == nullptr writes null. A length above the
  // field size raises 0x2185 ("TUdbDataSet.DataSetSetFieldDataToRecBuf",
  // "Field data length is out of range"); blob fields raise 0x2185 with
  // "Unable to use this method to access blob fields".
  void SetFieldData(const TInternalFieldItem& field, const void* data, int length);

  // --- typed helpers (REQUIRES: a field whose stored width matches) ---
  std::optional<std::int16_t> GetInt16(const TInternalFieldItem& field) const;
  void SetInt16(const TInternalFieldItem& field, std::int16_t value);
  std::optional<std::uint16_t> GetUInt16(const TInternalFieldItem& field) const;
  void SetUInt16(const TInternalFieldItem& field, std::uint16_t value);
  std::optional<std::int32_t> GetInt32(const TInternalFieldItem& field) const;
  void SetInt32(const TInternalFieldItem& field, std::int32_t value);
  std::optional<bool> GetBool(const TInternalFieldItem& field) const;
  void SetBool(const TInternalFieldItem& field, bool value);
  // Float, currency, date, time and date-time fields.
  std::optional<double> GetDouble(const TInternalFieldItem& field) const;
  void SetDouble(const TInternalFieldItem& field, double value);
  // String fields: UTF-8 bytes; the field size counts bytes.
  std::optional<std::string> GetString(const TInternalFieldItem& field) const;
  void SetString(const TInternalFieldItem& field, std::string_view value);

  // --- blob slot: head address of the chain (4), length in bytes (4) ---
  TUdbAddress BlobHead(const TInternalFieldItem& field) const;
  std::uint32_t BlobLength(const TInternalFieldItem& field) const;
  // Stores head and length; the null flag becomes 1 exactly when length != 0.
  void SetBlobSlot(const TInternalFieldItem& field, TUdbAddress head, std::uint32_t length);

private:
  void CheckSlot(const TInternalFieldItem& field) const;
  void CheckWidth(const TInternalFieldItem& field, int width) const;
  std::uint8_t* Slot(const TInternalFieldItem& field) const { return FData + field.DataOffset; }

  std::uint8_t* FData;
  int FSize;
};

}  // namespace udb
