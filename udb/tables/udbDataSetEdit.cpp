// TUdbDataSet: insert, edit, post, cancel, delete and blob streams.
#include <cstring>

#include "base/ScopeGuard.h"
#include "udb/common/udbCommon.h"
#include "udb/tables/udbDataSet.h"
#include "udb/database/udbDatabase.h"
#include "udb/common/udbEndian.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

namespace {
constexpr std::uint8_t kStatusUnchanged = 0;
constexpr std::uint8_t kStatusModified = 1;
constexpr std::uint8_t kStatusInserted = 2;
}  // namespace

void TUdbDataSet::InternalInsert() {
  FSession.ResetBlobs();
  if (TRecordBuffer buffer = ActiveBuffer()) Tail(buffer)[4] = kStatusInserted;
}

void TUdbDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
  CheckPrivilegePresent(UdbPrivInsert);
  CheckFieldPrivilegesForPost(buffer, nullptr);
  if (FReadOnlyTable) DatabaseError(msg::DataSetReadOnly);
  {
    TAccess access(*this, true);
    const TUdbAddress address = FSession.InsertRecord(buffer);
    SetBufferInfo(buffer, address, 0);
    SetCursorToRecord(address, buffer);
    access.End();
  }
  FReadAhead.Clear();
  NotePostedRecord(buffer);
}

// The buffer holds the record as stored (sequence, version, blob heads set
// by the engine). Without a filter or range nothing can hide it, so the
// framework's re-read right after the post takes the buffer as it is.
void TUdbDataSet::NotePostedRecord(const std::uint8_t* buffer) {
  if (Filtered() || FRange.Active || FCursor.State != csOn) return;
  FLocated.Valid = true;
  FLocated.Address = FCursor.Address;
  FLocated.Position = 0;
  FLocated.Counter = ConnectionTableCounter();
  FLocated.Image.assign(buffer, buffer + FRecordSize);
}

void TUdbDataSet::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsInsert) {
    InternalAddRecord(buffer, GetBookmarkFlag(buffer) == bfEOF);
    return;
  }
  CheckPrivilegePresent(UdbPrivUpdate);
  const TUdbAddress address = BufferAddress(buffer);
  if (address == 0) UdbRaise(UdbErr::RecordNotFound, "TUdbDataSet.UpdateRecord");
  UDB_ASSERT(static_cast<int>(FEditImage.size()) == FRecordSize, "Edit image missing at post");
  CheckFieldPrivilegesForPost(buffer, FEditImage.data());
  {
    TAccess access(*this, true);
    FSession.UpdateRecord(address, FEditImage.data(), buffer);
    SetCursorToRecord(address, buffer);
    access.End();
  }
  Tail(buffer)[4] = kStatusUnchanged;
  FReadAhead.Clear();
  FEditImage.clear();
  ReleaseRecordLock();
  NotePostedRecord(buffer);
}

void TUdbDataSet::InternalEdit() {
  TRecordBuffer buffer = ActiveBuffer();
  if (Tail(buffer)[4] == kStatusModified)
    UdbRaise(UdbErr::InternalError, "TUdbBaseTable.GetActiveRecBuf", "Internal State error - RecBuf not available for editing");
  const TUdbAddress address = BufferAddress(buffer);
  FSession.LockRecord(address);
  FLockedRecord = address;
  {
    base::TScopeExit unlock([this] { ReleaseRecordLock(); });  // only when the edit is refused
    // The record must still be there; its version is compared at post with
    // the image shown, so a change made meanwhile is reported, not overwritten.
    TAccess access(*this, false);
    const bool same = ReadImage(address, FScratch.data()) &&
                      std::memcmp(FScratch.data() + RecSequenceOffset, buffer + RecSequenceOffset, 4) == 0;
    access.End();
    if (!same) UdbRaise(UdbErr::RecordDeletedOrKeyModified, "TUdbDataSet.InternalEdit");
    unlock.Release();
  }
  FEditImage.assign(buffer, buffer + FRecordSize);
  FSession.ResetBlobs();
  Tail(buffer)[4] = kStatusModified;
}

void TUdbDataSet::InternalCancel() {
  ReleaseRecordLock();
  FSession.ResetBlobs();
  FEditImage.clear();
  if (TRecordBuffer buffer = ActiveBuffer()) Tail(buffer)[4] = kStatusUnchanged;
}

void TUdbDataSet::InternalDelete() {
  CheckPrivilegePresent(UdbPrivDelete);
  TRecordBuffer buffer = ActiveBuffer();
  const TUdbAddress address = BufferAddress(buffer);
  {
    TAccess access(*this, true);
    // False when the stored record is no longer this one: nothing is deleted.
    FSession.DeleteRecord(address, buffer);
    access.End();
  }
  // The cursor keeps the deleted record's key: re-reading moves on to the
  // record after it (or before it at the end).
  SetCursorToRecord(address, buffer);
  FReadAhead.Clear();
  FTreeStale = true;
}

// -------------------------------------------------------------------- blobs

TBlobStream::TBlobStream(TUdbDataSet& dataSet, TField& field, TBlobStreamMode mode) {
  if (mode != bmRead) {
    if (field.ReadOnly()) DatabaseErrorFmt(msg::FieldReadOnly, {field.DisplayName()});
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert) DatabaseError(msg::NotEditing);
  }
  const TInternalFieldItem& item = dataSet.InternalField(field);
  if (mode != bmWrite) {
    if (const std::uint8_t* buffer = dataSet.CurrentRecordBuffer())
      LoadBytes(dataSet.ReadBlobValue(item, buffer));
  }
  if (mode == bmRead) {
    SetReadOnly(true);
    return;
  }
  TUdbDataSet* owner = &dataSet;
  TField* target = &field;
  SetCommitHandler([owner, target](TMemoryStream& s) { owner->CommitBlob(*target, s.Bytes()); });
  if (mode == bmWrite) Clear();  // opening for writing empties the value
}

std::unique_ptr<TMemoryStream> TUdbDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  CheckActive();
  if (field.FieldKind() != fkData || !InternalField(field).IsBlob())
    return TDataSet::CreateBlobStream(field, mode);
  return std::make_unique<TBlobStream>(*this, field, mode);
}

std::vector<std::uint8_t> TUdbDataSet::ReadBlobValue(const TInternalFieldItem& item,
                                                     const std::uint8_t* buffer) {
  if (EditingActive(buffer)) {
    if (const std::vector<std::uint8_t>* pending = FSession.PendingBlob(item.FieldIndex)) return *pending;
  }
  TAccess access(*this, false);
  std::vector<std::uint8_t> value = FSession.ReadStoredBlob(item, buffer);
  access.End();
  return value;
}

void TUdbDataSet::CommitBlob(TField& field, const std::vector<std::uint8_t>& value) {
  if (State() != dsEdit && State() != dsInsert) DatabaseError(msg::NotEditing);
  const TInternalFieldItem& item = InternalField(field);
  if (!item.IsBlob()) UdbRaise(UdbErr::NotABlob, "TUdbDataSet.SetBlobData", field.FieldName());
  CheckPrivilegePresent(UdbPrivInsert);
  CheckFieldPrivilegePresent(item, UdbPrivInsert);
  FSession.SetPendingBlob(item.FieldIndex, value);
  // Called from the framework's own field write (SetFieldData) it sends the
  // field change itself; a stream commit sends it here.
  if (!FStoringFieldData) {
    DataEvent(deFieldChange, &field);
    if (field.OnChange) field.OnChange(field);
  }
}

}  // namespace udb
