/*
 * TUdbEngineTable is a thin front over one TTableSession, created with the object and held for its
 * whole life. Open, close, record reads and writes, key building, record locks and pending blob
 * values are passed straight to that session. TBracket begins a read or write access on the
 * session and ends it, either through End or quietly in its destructor. The second half converts
 * between record images and field values: GetNative and SetNative move native bytes for each data
 * type, while GetVariant and ValueEquals work with variants.
 */
#include "udb/tables/udbDataSetEngine.h"

#include <algorithm>
#include <cstring>

#include "udb/index/udbBTree.h"
#include "udb/common/udbCommon.h"
#include "udb/table/udbRecordBuffer.h"
#include "udb/table/udbTableHeader.h"
#include "udb/table/udbTableSession.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

namespace {
constexpr const char* kSetContext = "TUdbDataSet.DataSetSetFieldDataToRecBuf";
constexpr const char* kLengthText = "Field data length is out of range";
}  // namespace

// The session exists from construction on, so no forwarding method has to check for a null
// session.
TUdbEngineTable::TUdbEngineTable() : FSession(std::make_unique<TTableSession>()) {}
TUdbEngineTable::~TUdbEngineTable() = default;

void TUdbEngineTable::Open(TTableDef& def, TDiskMgr* disk, bool readOnly) { FSession->Open(def, disk, readOnly); }
// Any exception from closing is swallowed so that Close can stay noexcept and be used on paths
// that must not throw.
void TUdbEngineTable::Close() noexcept {
  try {
    FSession->Close();
  } catch (...) {
  }
}
bool TUdbEngineTable::IsOpen() const { return FSession->IsOpen(); }
int TUdbEngineTable::RecordSize() const { return FSession->RecordSize(); }
// This gives nullptr while the session is closed, without asking the session for its disk.
TDiskMgr* TUdbEngineTable::Disk() const { return FSession->IsOpen() ? FSession->Disk() : nullptr; }
TIndexManager& TUdbEngineTable::Indexes() { return FSession->Indexes(); }

// The result of BeginWrite or BeginRead is kept in FChanged. TUdbDataSet's access bracket reads it
// to learn whether the table changed since its previous bracket.
TUdbEngineTable::TBracket::TBracket(TUdbEngineTable& table, bool write) : FTable(table) {
  FChanged = write ? table.FSession->BeginWrite() : table.FSession->BeginRead();
}
// A bracket left early, for example by an exception, is ended without throwing. End sets FEnded
// before ending, so even a throwing End is never followed by a second end here.
TUdbEngineTable::TBracket::~TBracket() {
  if (!FEnded) FTable.FSession->EndNoThrow();
}
void TUdbEngineTable::TBracket::End() {
  FEnded = true;
  FTable.FSession->End();
}

bool TUdbEngineTable::ReadRecord(TUdbAddress address, std::uint8_t* image) {
  return FSession->ReadRecord(address, image);
}
// Every change of the table moves the header's change counter (the session
// writes the header at the end of a write bracket that changed records), so
// other connections drop their cached pages of the table.
TUdbAddress TUdbEngineTable::InsertRecord(std::uint8_t* image) { return FSession->InsertRecord(image); }
void TUdbEngineTable::UpdateRecord(TUdbAddress address, const std::uint8_t* editImage, std::uint8_t* image) {
  FSession->UpdateRecord(address, editImage, image);
}
bool TUdbEngineTable::DeleteRecord(TUdbAddress address, const std::uint8_t* image) {
  return FSession->DeleteRecord(address, image);
}
void TUdbEngineTable::BuildKey(TIndexItem& item, const std::uint8_t* image, TIndexKey& key) {
  FSession->BuildKey(item, image, key);
}
void TUdbEngineTable::LockRecord(TUdbAddress address) { FSession->LockRecord(address); }
void TUdbEngineTable::UnlockRecord(TUdbAddress address) { FSession->UnlockRecord(address); }

void TUdbEngineTable::ResetBlobs() { FSession->Blobs().Reset(); }

// Only a blob in the changed state counts as pending. For any other blob this gives nullptr, and
// the caller then reads the stored chain.
const std::vector<std::uint8_t>* TUdbEngineTable::PendingBlob(int fieldIndex) {
  const TBlob* blob = FSession->Blobs().FindBlob(fieldIndex);
  return blob && blob->State == TBlob::StateChanged ? &blob->Stream : nullptr;
}

void TUdbEngineTable::SetPendingBlob(int fieldIndex, std::vector<std::uint8_t> value) {
  FSession->Blobs().SetPendingValue(fieldIndex, std::move(value));
}

// This gives nullptr when there is no blob interface or store, so callers must handle reading
// without a window.
std::unique_ptr<TBlockReadWindow> TUdbEngineTable::BlobReadWindow(std::uint32_t capacityBytes) {
  TBlobInterface* io = FSession->Blobs().BlobInterface();
  if (!io || !io->Store()) return nullptr;
  return std::make_unique<TBlockReadWindow>(*io->Store(), capacityBytes);
}

std::vector<std::uint8_t> TUdbEngineTable::ReadStoredBlob(const TInternalFieldItem& field,
                                                          const std::uint8_t* image, TBlockReadWindow* window) {
  TRecordBuffer rec(const_cast<std::uint8_t*>(image), RecordSize());
  const std::uint32_t length = rec.BlobLength(field);
  // A zero length and a null flag both give an empty vector, the same result a null field gives.
  if (length == 0 || image[field.NullFlagOffset] != RecFlagValue) return {};
  TBlobInterface* io = FSession->Blobs().BlobInterface();
  if (!io) return {};
  std::vector<std::uint8_t> value;
  // Room for the whole value plus one block: the chain is then read straight
  // into it (TBlobInterface::Read).
  value.reserve(std::min<std::uint32_t>(length, 16u << 20) + UdbPageSize);
  // The chain is read under the session's own read bracket, separate from any bracket the caller
  // holds.
  TTableSession::TBracket bracket(*FSession, false);
  // The window is told where the chain starts, how long it is, and the stride DataPerBlock() + 8
  // before the read begins.
  if (window) window->ExpectChain(rec.BlobHead(field), length, io->DataPerBlock() + 8);
  io->Read(rec.BlobHead(field), value, window);
  bracket.End();
  // A chain that yields more or fewer bytes than the record's stored length raises an internal
  // error instead of returning a partial value.
  if (value.size() != length) UdbRaise(UdbErr::InternalError, "TUdbDataSet.GetBlobData", "Unexpected error in reading blob data");
  return value;
}

// ----------------------------------------------------------- conversions

bool TUdbEngineTable::GetNative(const TInternalFieldItem& f, const std::uint8_t* image, int recordSize,
                                std::vector<std::uint8_t>& data) {
  TRecordBuffer rec(const_cast<std::uint8_t*>(image), recordSize);
  // For a blob this only reports whether the field is present and non-empty; `data` is left
  // untouched.
  if (f.IsBlob()) return image[f.NullFlagOffset] == RecFlagValue && rec.BlobLength(f) != 0;
  if (image[f.NullFlagOffset] != RecFlagValue) return false;
  auto put = [&data](const void* p, std::size_t n) {
    data.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  };
  switch (f.DataType()) {
    // The buffer is sized to FieldSize for the read and then cut to the length returned. A failed
    // read still returns true, with an empty string rather than null.
    case ftString: {
      // The stored bytes are the string (GetString's text, read in place).
      data.resize(static_cast<std::size_t>(f.FieldSize));
      int length = 0;
      if (!rec.GetFieldData(f, data.data(), &length)) length = 0;
      data.resize(static_cast<std::size_t>(length));
      return true;
    }
    // A value the record cannot give becomes 0 through value_or. The bytes are the native integer
    // in host byte order.
    case ftSmallint: {
      const std::int16_t v = rec.GetInt16(f).value_or(0);
      put(&v, sizeof v);
      return true;
    }
    case ftWord: {
      const std::uint16_t v = rec.GetUInt16(f).value_or(0);
      put(&v, sizeof v);
      return true;
    }
    case ftInteger:
    case ftAutoInc: {
      const std::int32_t v = rec.GetInt32(f).value_or(0);
      put(&v, sizeof v);
      return true;
    }
    case ftBoolean: {
      const std::uint8_t v = rec.GetBool(f).value_or(false) ? 1 : 0;
      put(&v, 1);
      return true;
    }
    // Floating-point, currency, BCD and date/time fields all travel as one 8-byte double.
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const double v = rec.GetDouble(f).value_or(0.0);
      put(&v, sizeof v);
      return true;
    }
    // Every other type is returned as its raw field bytes, and the field counts as null when those
    // bytes are unavailable.
    default: {
      auto bytes = rec.GetFieldBytes(f);
      if (!bytes) return false;
      data = std::move(*bytes);
      return true;
    }
  }
}

void TUdbEngineTable::SetNative(const TInternalFieldItem& f, std::uint8_t* image, int recordSize,
                                const std::vector<std::uint8_t>* data) {
  UDB_ASSERT(!f.IsBlob(), "Blob field written as field data");
  TRecordBuffer rec(image, recordSize);
  // A null data pointer sets the field's null flag instead of writing a value.
  if (!data) {
    rec.SetNull(f);
    return;
  }
  // This raises only when too few bytes are given; extra bytes are ignored. For example, 4 bytes
  // given for a smallint use the first 2.
  auto need = [&](std::size_t n) {
    if (data->size() < n) UdbRaise(UdbErr::InternalError, kSetContext, kLengthText);
  };
  switch (f.DataType()) {
    // With FieldSize 21, at most 20 bytes are accepted, and 21 bytes raise.
    case ftString:
      // The slot keeps room for a terminator: at most field size - 1 bytes.
      if (static_cast<int>(data->size()) > f.FieldSize - 1) UdbRaise(UdbErr::InternalError, kSetContext, kLengthText);
      rec.SetString(f, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
      return;
    case ftSmallint: {
      need(2);
      std::int16_t v;
      std::memcpy(&v, data->data(), 2);
      rec.SetInt16(f, v);
      return;
    }
    case ftWord: {
      need(2);
      std::uint16_t v;
      std::memcpy(&v, data->data(), 2);
      rec.SetUInt16(f, v);
      return;
    }
    case ftInteger:
    case ftAutoInc: {
      need(4);
      std::int32_t v;
      std::memcpy(&v, data->data(), 4);
      rec.SetInt32(f, v);
      return;
    }
    case ftBoolean:
      need(1);
      // Any non-zero first byte is stored as true.
      rec.SetBool(f, (*data)[0] != 0);
      return;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: {
      need(8);
      double v;
      std::memcpy(&v, data->data(), 8);
      rec.SetDouble(f, v);
      return;
    }
    // Other types store the given bytes with their length as they are.
    default: rec.SetFieldData(f, data->data(), static_cast<int>(data->size())); return;
  }
}

base::TVariant TUdbEngineTable::GetVariant(const TInternalFieldItem& f, const std::uint8_t* image, int recordSize) {
  UDB_ASSERT(!f.IsBlob(), "Blob field read as field data");
  TRecordBuffer rec(const_cast<std::uint8_t*>(image), recordSize);
  // A field whose flag is not the value flag gives an empty variant. Date and time types come back
  // as date-time variants, the other numeric types as plain numbers.
  if (image[f.NullFlagOffset] != RecFlagValue) return {};
  switch (f.DataType()) {
    case ftString: return base::TVariant(rec.GetString(f).value_or(std::string()));
    case ftSmallint: return base::TVariant(rec.GetInt16(f).value_or(0));
    case ftWord: return base::TVariant(rec.GetUInt16(f).value_or(0));
    case ftInteger:
    case ftAutoInc: return base::TVariant(rec.GetInt32(f).value_or(0));
    case ftBoolean: return base::TVariant(rec.GetBool(f).value_or(false));
    case ftFloat:
    case ftCurrency:
    case ftBCD: return base::TVariant(rec.GetDouble(f).value_or(0.0));
    case ftDate:
    case ftTime:
    case ftDateTime: return base::TVariant::FromDateTime(rec.GetDouble(f).value_or(0.0));
    default: return base::TVariant(rec.GetFieldBytes(f).value_or(base::TBytes()));
  }
}

std::uint32_t TUdbEngineTable::BlobLength(const TInternalFieldItem& f, const std::uint8_t* image, int recordSize) {
  return TRecordBuffer(const_cast<std::uint8_t*>(image), recordSize).BlobLength(f);
}

bool TUdbEngineTable::ValueEquals(const TInternalFieldItem& f, const std::uint8_t* image, int recordSize,
                                  const base::TVariant& value, bool caseInsensitive, TUdbCompareFunc compare) {
  const bool isNull = image[f.NullFlagOffset] != RecFlagValue;
  // A null search value matches only a null field, and a null field matches no non-null value.
  if (value.IsNull()) return isNull;
  if (isNull) return false;
  TRecordBuffer rec(const_cast<std::uint8_t*>(image), recordSize);
  switch (f.DataType()) {
    case ftString: {
      const std::string actual = rec.GetString(f).value_or(std::string());
      const std::string wanted = value.AsString();
      // Case-insensitive matching needs a compare function; without one, strings are compared byte
      // for byte.
      if (caseInsensitive && compare) return compare(actual, wanted, true) == 0;
      return actual == wanted;
    }
    case ftSmallint: return rec.GetInt16(f).value_or(0) == value.AsInteger();
    case ftWord: return rec.GetUInt16(f).value_or(0) == value.AsInteger();
    case ftInteger:
    case ftAutoInc: return rec.GetInt32(f).value_or(0) == value.AsInteger();
    case ftBoolean: return rec.GetBool(f).value_or(false) == value.AsBoolean();
    case ftFloat:
    case ftCurrency:
    // Doubles are compared with ==, so only exactly equal values match.
    case ftBCD: return rec.GetDouble(f).value_or(0.0) == value.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime: return rec.GetDouble(f).value_or(0.0) == value.AsDateTime();
    // Other types match only when the raw field bytes equal the variant's bytes.
    default: return rec.GetFieldBytes(f).value_or(base::TBytes()) == value.AsBytes();
  }
}

}  // namespace udb
