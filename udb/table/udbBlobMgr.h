// Blob values of the current record.
//
// A blob field's record slot holds the head address of its chain (4 bytes)
// and the value's length (4 bytes); the null flag is 1 exactly when the length
// is not 0, so an empty blob reads as null. TBlobMgr keeps one TBlob per blob
// field of the table: state 1 = as stored in the file, state 3 = changed and
// waiting to be written (its new value in Stream). The chains themselves live
// in the table's blob store, reached through TBlobInterface.
#pragma once

#include <cstdint>
#include <vector>

#include "udb/storage/udbBlobInterface.h"
#include "udb/table/udbFields.h"
#include "udb/table/udbRecordBuffer.h"

namespace udb {

struct TBlob {
  static constexpr int StateStored = 1;
  static constexpr int StateChanged = 3;

  int FieldIndex = 0;
  int State = StateStored;
  std::vector<std::uint8_t> Stream;  // the new value while State == StateChanged
};

class TBlobMgr {
public:
  // One blob per blob field of `fields` (not owned; must outlive the manager
  // or the next Init). Every blob starts in state 1.
  void Init(const TInternalFields& fields);
  // Not owned. May be null for tables without blobs.
  void SetBlobInterface(TBlobInterface* blobs) { FBlobIO = blobs; }
  TBlobInterface* BlobInterface() const { return FBlobIO; }

  int Count() const { return static_cast<int>(FBlobs.size()); }
  // The blob of field `fieldIndex`, nullptr when that field is not a blob.
  TBlob* FindBlob(int fieldIndex);

  // Makes `value` the field's pending value (state 3). An empty value means
  // null: a stored value is released at the next write, an absent one stays absent.
  // REQUIRES: field `fieldIndex` is a blob field (assertion otherwise).
  void SetPendingValue(int fieldIndex, std::vector<std::uint8_t> value);
  bool HasChanges() const;
  // Every blob back to state 1, pending values dropped.
  void Reset();

  // The field's value for the record in `record`: the pending value in state 3;
  // otherwise empty for null, else the stored chain. A damaged record raises
  // 0x2185 ("TBlobMgr.GetFieldStream"): a set null flag with head 0
  // "GetFieldStream. Blob address = 0"; a chain whose length differs from the
  // stored length "Unexpected error in reading blob data".
  std::vector<std::uint8_t> ReadBlob(const TInternalFieldItem& field, const TRecordBuffer& record);

  // Writes every changed blob into its chain and stores head and length in
  // `record` (on post):
  //   record had no value: non-empty -> new chain;       empty -> 0, 0
  //   record had a value:  non-empty -> rewrite in place; empty -> release, 0, 0
  // Written blobs return to state 1.
  void WriteChangedBlobs(TRecordBuffer& record);
  // Releases the chains of every blob field that has one in `record` (a
  // record being deleted).
  void ReleaseBlobs(const TRecordBuffer& record);

private:
  TBlobInterface& RequireBlobIO() const;

  const TInternalFields* FFields = nullptr;
  TBlobInterface* FBlobIO = nullptr;
  std::vector<TBlob> FBlobs;
};

}  // namespace udb
