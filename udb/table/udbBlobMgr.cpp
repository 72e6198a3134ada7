/*
 * Keeps the pending blob values of one record and moves them between the record's 8-byte blob
 * slots and the blob store. Init builds one TBlob per blob field. SetPendingValue puts a field
 * into the changed state, and ReadBlob prefers that pending value over the stored chain.
 * WriteChangedBlobs flushes changed values into chains and record slots, and ReleaseBlobs frees
 * every chain of a record. The store is reached only through RequireBlobIO, so a missing or closed
 * interface raises only when a chain must actually be read, written or released.
 */
#include "udb/table/udbBlobMgr.h"

#include <algorithm>

#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbDataUnit"

namespace udb {

// Clears earlier blobs first, so a second Init never duplicates entries; blobs follow the
// collection order of the fields.
void TBlobMgr::Init(const TInternalFields& fields) {
  FFields = &fields;
  FBlobs.clear();
  for (const TInternalFieldItem& field : fields) {
    if (!field.IsBlob()) continue;
    TBlob blob;
    blob.FieldIndex = field.FieldIndex;
    FBlobs.push_back(std::move(blob));
  }
}

// Linear search by FieldIndex; the first blob with that index is returned.
TBlob* TBlobMgr::FindBlob(int fieldIndex) {
  for (TBlob& blob : FBlobs)
    if (blob.FieldIndex == fieldIndex) return &blob;
  return nullptr;
}

void TBlobMgr::SetPendingValue(int fieldIndex, std::vector<std::uint8_t> value) {
  TBlob* blob = FindBlob(fieldIndex);
  UDB_ASSERT(blob != nullptr, "Field is not a blob field");
  blob->Stream = std::move(value);
  blob->State = TBlob::StateChanged;
}

bool TBlobMgr::HasChanges() const {
  for (const TBlob& blob : FBlobs)
    if (blob.State == TBlob::StateChanged) return true;
  return false;
}

// shrink_to_fit hands back the memory of large pending values, not just their length.
void TBlobMgr::Reset() {
  for (TBlob& blob : FBlobs) {
    blob.State = TBlob::StateStored;
    blob.Stream.clear();
    blob.Stream.shrink_to_fit();
  }
}

TBlobInterface& TBlobMgr::RequireBlobIO() const {
  if (FBlobIO == nullptr || !FBlobIO->IsOpen())
    UdbRaise(UdbErr::InternalError, "TBlobMgr.BlobInterface", "Unable to create blob interface - IOInterface is null");
  return *FBlobIO;
}

std::vector<std::uint8_t> TBlobMgr::ReadBlob(const TInternalFieldItem& field,
                                             const TRecordBuffer& record) {
  // A pending value wins even when the record's flag says null, so an unposted edit is what
  // readers of the current record see.
  if (TBlob* blob = FindBlob(field.FieldIndex); blob && blob->State == TBlob::StateChanged)
    return blob->Stream;
  if (record.IsNull(field)) return {};
  // Head and length come from the stored record: damage is an engine error.
  TUdbAddress head = record.BlobHead(field);
  if (head == 0) UdbRaise(UdbErr::InternalError, "TBlobMgr.GetFieldStream", "GetFieldStream. Blob address = 0");
  std::uint32_t length = record.BlobLength(field);
  std::vector<std::uint8_t> value;
  // One allocation of the stored length instead of growing block by block;
  // bounded so that a damaged length cannot ask for gigabytes up front.
  value.reserve(std::min<std::uint32_t>(length, 16u << 20));
  RequireBlobIO().Read(head, value);
  // A chain of any other size than the slot's stored length means the record and the store
  // disagree.
  if (value.size() != length)
    UdbRaise(UdbErr::InternalError, "TBlobMgr.GetFieldStream", "Unexpected error in reading blob data");
  return value;
}

void TBlobMgr::WriteChangedBlobs(TRecordBuffer& record) {
  UDB_ASSERT(FFields != nullptr, "Blob manager not initialised");
  for (TBlob& blob : FBlobs) {
    if (blob.State != TBlob::StateChanged) continue;
    const TInternalFieldItem& field = FFields->GetField(blob.FieldIndex);
    // A set flag with head 0 has no chain to reuse: treat it as no value.
    const bool hadValue = !record.IsNull(field) && record.BlobHead(field) != 0;
    const auto length = static_cast<std::uint32_t>(blob.Stream.size());
    // Empty to empty writes 0, 0 without touching the blob store, so RequireBlobIO is not reached
    // in that case.
    if (!hadValue) {
      if (length != 0)
        record.SetBlobSlot(field, RequireBlobIO().WriteNew(blob.Stream), length);
      else
        record.SetBlobSlot(field, 0, 0);
    } else {
      TUdbAddress head = record.BlobHead(field);
      if (length != 0) {
        // Rewrite may hand back a different head, so its result replaces the old address in the
        // slot.
        record.SetBlobSlot(field, RequireBlobIO().Rewrite(head, blob.Stream), length);
      } else {
        RequireBlobIO().Release(head);
        record.SetBlobSlot(field, 0, 0);
      }
    }
    // Clearing the stream and state keeps HasChanges false until the next SetPendingValue.
    blob.State = TBlob::StateStored;
    blob.Stream.clear();
  }
}

void TBlobMgr::ReleaseBlobs(const TRecordBuffer& record) {
  UDB_ASSERT(FFields != nullptr, "Blob manager not initialised");
  for (const TInternalFieldItem& field : *FFields) {
    // Walks the field list rather than FBlobs, so pending state plays no part; a head of 0 has
    // nothing to release.
    if (!field.IsBlob() || record.IsNull(field)) continue;
    TUdbAddress head = record.BlobHead(field);
    if (head != 0) RequireBlobIO().Release(head);
  }
}

}  // namespace udb
