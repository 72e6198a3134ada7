/*
 * Moves whole records between caller buffers and a block store, one block per record. Open must
 * come after SetRecordSize, and every record operation requires the manager to be open. AddRecord
 * stamps the record header and auto-increment value from the table header counters. It writes
 * pending blobs into the buffer, then stores it, and advances the counters only once the store
 * accepts it. ReadRecord filters by status and owner check, using a private image so a rejected
 * read never touches the caller's buffer. Adds, writes and reads with keepCopy replace the shared
 * before image.
 */
#include "udb/table/udbRecordMgr.h"

#include <cstring>

#include "udb/common/udbCommon.h"
#include "udb/table/udbRecordBuffer.h"

#define UDB_UNIT "udbTableMgrUnit"

namespace udb {

// The image buffers are sized from the record size at Open, so changing the size while open would
// leave them the wrong length.
void TRecordMgr::SetRecordSize(int size) {
  UDB_ASSERT(!IsOpen(), "Setting record size when buffers set");
  FRecordSize = size;
}

void TRecordMgr::Open(TBaseIOInterface* recordStore) {
  // A record size of 0 or below, or a null store, both raise NotInitialized, leaving the manager
  // closed.
  if (FRecordSize <= 0 || recordStore == nullptr) UdbRaise(UdbErr::NotInitialized, "TRecordMgr.Open");
  FStore = recordStore;
  FBeforeImage.assign(static_cast<std::size_t>(FRecordSize), 0);
  FReadImage.assign(static_cast<std::size_t>(FRecordSize), 0);
}

void TRecordMgr::Close() {
  FStore = nullptr;
  FBeforeImage.clear();
  FReadImage.clear();
}

void TRecordMgr::CheckOpen(const char* context) const {
  if (!IsOpen()) UdbRaise(UdbErr::NotInitialized, context);
}

TUdbAddress TRecordMgr::AddRecord(std::uint8_t* buffer) {
  CheckOpen("TRecordMgr.AddRecord");
  UDB_ASSERT(FHeader != nullptr, "Record manager table header = nil");
  TRecordBuffer record(buffer, FRecordSize);

  // Without fields set, no auto-increment field is filled.
  const int autoInc = FFields ? FFields->AutoIncFieldIndex() : -1;
  std::uint32_t nextAutoInc = 0;
  if (autoInc >= 0) {
    // The counter is read but not yet written back. With the last value 41, the record gets 42
    // even if the buffer held another value, and the header keeps 41 until the store succeeds.
    nextAutoInc = FHeader->GetItemDWord(TTableHeader::hiLastAutoInc) + 1;
    record.SetInt32(FFields->GetField(autoInc), static_cast<std::int32_t>(nextAutoInc));
  }

  const std::uint32_t sequence = FHeader->GetItemDWord(TTableHeader::hiLastSequence) + 1;
  record.SetSequence(sequence);
  record.SetOwnerCheck(FOwnerCheck);
  record.SetStatus(1);
  record.SetVersion(0);

  // The blobs go first so that the record holds their heads. Should the
  // record then not be stored (a damaged free list is refused), the chains
  // just written are released again instead of being left to nobody.
  const std::vector<std::uint8_t> unwritten(buffer, buffer + FRecordSize);
  // WriteChangedBlobs writes pending blob values and puts their chain heads and lengths into the
  // buffer's slots, so the stored block refers to them.
  if (FBlobs) FBlobs->WriteChangedBlobs(record);

  TUdbAddress address = 0;
  try {
    address = FStore->AllocateNewAddress(static_cast<std::uint32_t>(FRecordSize), buffer);
  } catch (...) {
    // `unwritten` is the buffer after the header fields were set but before the blobs were
    // written. Only slots that gained a head since then are released, and ReleaseNewChains only
    // reads through the view despite the const_cast.
    if (FBlobs && FFields) ReleaseNewChains(TRecordBuffer(const_cast<std::uint8_t*>(unwritten.data()), FRecordSize), record);
    // The buffer goes back to its pre-blob state, but the auto-increment, sequence, owner check
    // and status set above remain in it.
    std::memcpy(buffer, unwritten.data(), unwritten.size());
    throw;
  }
  UDB_ASSERT(address != 0, "Add record. RecAddr = 0");

  // The counters advance only here, so a refused add leaves them unchanged and the same numbers
  // are handed out next time.
  if (autoInc >= 0) FHeader->SetItemDWord(TTableHeader::hiLastAutoInc, nextAutoInc);
  FHeader->SetItemDWord(TTableHeader::hiLastSequence, sequence);
  std::memcpy(FBeforeImage.data(), buffer, static_cast<std::size_t>(FRecordSize));
  return address;
}

// A slot counts as new when `before` was null or had head 0, and `after` is non-null with a
// non-zero head. Errors per field are swallowed, so the remaining fields are still tried.
void TRecordMgr::ReleaseNewChains(const TRecordBuffer& before, const TRecordBuffer& after) noexcept {
  TBlobInterface* io = FBlobs->BlobInterface();
  if (io == nullptr) return;
  for (const TInternalFieldItem& field : *FFields) {
    if (!field.IsBlob()) continue;
    try {
      const bool had = !before.IsNull(field) && before.BlobHead(field) != 0;
      if (!had && !after.IsNull(field) && after.BlobHead(field) != 0) io->Release(after.BlobHead(field));
    } catch (...) {
      // Best effort: the record was refused already.
    }
  }
}

bool TRecordMgr::ReadRecord(TUdbAddress address, std::uint8_t* buffer, bool keepCopy) {
  CheckOpen("TRecordMgr.ReadRecord");
  if (address <= 0) return false;
  // A memory store raises on an address it never handed out; such an address
  // (a stale bookmark) is simply not a record.
  if (FStore->Kind() == ikMemory && !FStore->HasBlock(address)) return false;
  // The block goes into FReadImage, not the caller's buffer, so a rejected record leaves `buffer`
  // unchanged.
  FStore->ReadBlock(address, static_cast<std::uint32_t>(FRecordSize), FReadImage.data());
  TRecordBuffer image(FReadImage.data(), FRecordSize);
  if (image.Status() != 1 || image.OwnerCheck() != FOwnerCheck) return false;
  std::memcpy(buffer, FReadImage.data(), static_cast<std::size_t>(FRecordSize));
  // With keepCopy false, the before image stays whatever it was.
  if (keepCopy) FBeforeImage = FReadImage;
  return true;
}

// Blobs are written before the block, so the stored image carries the new heads. The status, owner
// check and sequence in `buffer` are stored as given.
void TRecordMgr::WriteRecord(TUdbAddress address, std::uint8_t* buffer) {
  CheckOpen("TRecordMgr.WriteRecord");
  UDB_ASSERT(address > 0, "Write record. RecAddr = 0");
  TRecordBuffer record(buffer, FRecordSize);
  if (FBlobs) FBlobs->WriteChangedBlobs(record);
  FStore->WriteBlock(address, static_cast<std::uint32_t>(FRecordSize), buffer);
  std::memcpy(FBeforeImage.data(), buffer, static_cast<std::size_t>(FRecordSize));
}

void TRecordMgr::DeleteRecord(TUdbAddress address) {
  CheckOpen("TRecordMgr.DeleteRecord");
  UDB_ASSERT(address > 0, "Delete record. RecAddr = 0");
  FStore->ReleaseBlock(address, static_cast<std::uint32_t>(FRecordSize));
  // Only the pending blob values are dropped. The record's chains stay allocated until the caller
  // releases them from an image.
  if (FBlobs) FBlobs->Reset();
}

}  // namespace udb
