// TDataSet: the dataset base class of the data-access framework.
//
// The base class drives the record buffers, the states, the field objects,
// the events and the notification of data sources; a descendant supplies the
// data by overriding the protected hooks (marked HOOK below). The engine's
// table components are such descendants; tests use a small in-memory one.
//
// Record buffers. The dataset keeps BufferCount() record buffers holding
// consecutive records around the active one (BufferCount is the largest
// buffer count any attached data link asks for, at least 1), plus one spare
// buffer used for reading ahead and as scratch space. Buffers are allocated
// by the descendant (AllocRecordBuffer) with whatever layout it likes; the
// base only moves buffer pointers and asks the descendant about them
// (bookmark data and flag, field data). Calculated-field values are kept by
// the base beside the buffers, so a descendant reserves no room for them.
//
// Cursor. The descendant has one cursor over its records. Between the
// records there are two cracks: before the first (BOF) and after the last
// (EOF). GetRecord(gmNext/gmPrior) moves the cursor and reads the record
// there; gmCurrent reads the record under the cursor. Before calling
// InternalPost, InternalEdit, InternalDelete, InternalCancel and
// InternalRefresh the base puts the cursor on the active record
// (UpdateCursorPos): through InternalSetToRecord for a buffer flagged
// bfCurrent or bfInserted (an inserted buffer's bookmark data is the record
// it was inserted before), InternalFirst for bfBOF, InternalLast for bfEOF.
//
// States:
//   dsInactive  closed
//   dsBrowse    open, navigating
//   dsEdit      the active record is being edited (Edit .. Post/Cancel)
//   dsInsert    a new record is being edited (Insert/Append .. Post/Cancel)
//   dsSetKey    a key buffer is being edited (SetKey .. GotoKey/Post/Cancel)
//   dsCalcFields, dsFilter
//               temporary, while OnCalcFields / OnFilterRecord run; field
//               reads then address the buffer being calculated / filtered
//   dsBlockRead reserved for block reads; data links are not notified
//
// Events. Before-events may refuse the operation by throwing EAbort
// (Abort()); nothing has changed at that point and the EAbort propagates.
// Events fire only when assigned.
//
// REQUIRES: a descendant's destructor calls CloseForDestroy() (the base
// destructor can no longer reach the hooks to free the buffers).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "udb/dataset/dbErrors.h"
#include "udb/dataset/dbFields.h"
#include "udb/dataset/dbStream.h"

namespace udb {

class TDataSource;
class TDataLink;
class TMasterDataLink;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsBlockRead,
};

// What a data source passes on to its data links (see TDataLink).
enum TDataEvent {
  deFieldChange,      // a field's value changed (the field is given)
  deRecordChange,     // the active record changed as a whole (edit started, calc)
  deDataSetChange,    // the buffered records changed (open, first, post, cancel, delete ...)
  deDataSetScroll,    // the active record moved (distance: how far the buffers shifted)
  deLayoutChange,     // the field list changed
  deUpdateRecord,     // controls should write pending edits into the fields
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // the dataset is about to leave the current record
  deFieldListChange,
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction { daFail, daAbort, daRetry };
enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
enum TFilterChange { fcFilterText, fcFilterOptions, fcFiltered, fcOnFilterRecord };

// Bit sets.
enum TResyncModeBits : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncMode = unsigned;
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

using TRecordBuffer = uint8_t*;
// Bookmark data as the descendant defines it; empty means no bookmark.
using TBookmark = std::vector<uint8_t>;

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;
// On a failing post, edit or delete; action starts as daFail (re-raise);
// daAbort turns the error into a silent EAbort, daRetry runs the operation again.
using TDataSetErrorEvent =
    std::function<void(TDataSet& dataSet, const std::exception& error, TDataAction& action)>;

// Per key buffer: whether it was edited and how many leading key fields it
// holds (0 = all).
struct TKeyInfo {
  bool Modified = false;
  int FieldCount = 0;
};

class TDataSet {
public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // ---- state
  TDataSetState State() const { return FState; }
  bool Active() const { return FState != dsInactive; }
  // Opening: BeforeOpen, InternalOpen, fields created and bound, buffers
  // filled from the first record, dsBrowse, AfterOpen, AfterScroll (when not
  // empty). A failing open closes again and propagates. Closing: BeforeClose,
  // dsInactive, buffers freed, InternalClose, default fields freed, AfterClose.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // A field of the edited record (or key buffer) changed since Edit/Insert/SetKey.
  bool Modified() const { return FModified; }
  // "Cannot perform this operation on a closed / an open dataset".
  void CheckActive() const;
  void CheckInactive() const;
  // Posts (when modified) or cancels a pending edit and leaves set-key state.
  void CheckBrowseMode();
  // False makes Insert/Append/Edit/Delete raise "Cannot modify a read-only dataset".
  virtual bool CanModify() const { return true; }

  // ---- navigation (each starts with CheckBrowseMode)
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to `distance` records; returns how many it moved (negative
  // backwards). Reaching past the end sets Eof, past the start Bof.
  int MoveBy(int distance);
  // Bof: after First, or after Prior failed at the first record; Eof alike.
  // Both are true on an empty (or closed) dataset.
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }

  // ---- editing
  void Insert();  // a new record before the active one
  void Append();  // a new record after the last one
  void Edit();    // on an empty dataset: Insert
  // Raises "Dataset not in edit or insert mode" outside edit, insert and
  // set-key state; runs BeforePost, InternalPost (with OnPostError), then
  // returns to dsBrowse positioned on the posted record, AfterPost.
  void Post();
  void Cancel();  // no-op in browse state
  // In insert or set-key state: Cancel. "Cannot perform this operation on an
  // empty dataset" when there is no record.
  void Delete();
  void Refresh();
  // Insert (Append), assign the values in field order (fewer values leave the
  // remaining fields as initialised), post through InternalAddRecord.
  void InsertRecord(const std::vector<base::TVariant>& values);
  void AppendRecord(const std::vector<base::TVariant>& values);
  // Asks the data links to write pending edits (deUpdateRecord); "Dataset
  // not in edit or insert mode" outside the writing states.
  void UpdateRecord();

  // ---- bookmarks
  // The active record's bookmark; empty when there is none (closed, empty,
  // or a new record being inserted).
  TBookmark GetBookmark();
  bool BookmarkAvailable();
  // Does nothing for an empty bookmark.
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  // <0, 0, >0; default byte-wise, an empty bookmark equal only to an empty one
  // and less than any other.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // ---- counts (defaults: -1, not sequenced)
  virtual int RecordCount() { return -1; }
  virtual int RecNo() { return -1; }
  virtual void SetRecNo(int recNo) {}
  virtual bool IsSequenced() { return false; }

  // ---- searching
  // keyFields: names separated by ';'. values: one per key field (a Null
  // value matches a null field). Locate makes the first matching record
  // active (true) or leaves the position unchanged (false). Lookup returns
  // the values of resultFields (';'-separated) of the first match without
  // moving, or an empty vector. The default implementations scan the records
  // through GetRecord in dsFilter state, so a descendant's GetFieldData must
  // read FilterBuffer() in that state (CurrentRecordBuffer() does).
  virtual bool Locate(const std::string& keyFields, const std::vector<base::TVariant>& values,
                      TLocateOptions options);
  virtual std::vector<base::TVariant> Lookup(const std::string& keyFields,
                                             const std::vector<base::TVariant>& values,
                                             const std::string& resultFields);

  // ---- keys and ranges (need the key hooks; default "Operation not supported")
  void SetKey();    // dsSetKey on the cleared lookup key buffer
  void EditKey();   // dsSetKey on the lookup key buffer as it is
  bool GotoKey();   // exact search for the lookup key; true when found (then active)
  void GotoNearest();
  // Assign the leading key fields (GetKeyFields) from `values`, then GotoKey /
  // GotoNearest. More values than key fields raises.
  bool FindKey(const std::vector<base::TVariant>& values);
  void FindNearest(const std::vector<base::TVariant>& values);
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  void ApplyRange();   // InternalApplyRange, then First when the range changed
  void CancelRange();  // InternalCancelRange, then resynchronise
  void SetRange(const std::vector<base::TVariant>& startValues,
                const std::vector<base::TVariant>& endValues);
  // The key buffer being edited in dsSetKey.
  TKeyIndex KeyIndex() const { return FKeyIndex; }
  // Leading key fields given in the key buffer being edited (0 = all).
  int KeyFieldCount() const { return FKeyInfo[FKeyIndex].FieldCount; }
  void SetKeyFieldCount(int count);

  // ---- filtering
  // Changing any of these stores the value and calls the FilterChanged hook;
  // when the dataset is open and filtered (before or after the change) the
  // pending edit is first posted and afterwards the dataset moves to its
  // first record. When the hook fails, the previous value is restored, the
  // hook is called again for it, and the error propagates.
  const std::string& Filter() const { return FFilterText; }
  void SetFilter(const std::string& text);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(TFilterOptions options);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value);
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  void SetOnFilterRecord(TFilterRecordEvent handler);

  // ---- master-detail
  // The data source of the master dataset; a source whose dataset is this
  // one or is (indirectly) a detail of it raises "Circular datalinks are not
  // allowed". MasterFields: the master's fields, ';'-separated. When the
  // master scrolls or one of those fields changes, the MasterChanged hook
  // runs (the descendant restricts itself to the matching records).
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const;
  void SetMasterFields(const std::string& fieldNames);
  TMasterDataLink& MasterLink();
  // The data source this dataset takes its master data from (nullptr when
  // none); used by the circular-link checks.
  virtual TDataSource* GetDataSource() const;
  // True when `source`'s dataset is this one or is reached from it through
  // the master sources.
  bool IsLinkedTo(const TDataSource* source) const;

  // ---- data-aware controls
  // Nested; while disabled, data sources are not notified; EnableControls at
  // the outer level sends one state and one data-set-change notification.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  // Sends `event` to the data sources (unless controls are disabled) after
  // the dataset's own bookkeeping (a field change marks the record modified
  // and recalculates the calculated fields).
  void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);
  int BufferCount() const { return FBufferCount; }
  int ActiveRecordIndex() const { return FActiveRecord; }  // index of the active buffer
  int BufferedRecordCount() const { return FRecordCount; }   // buffers holding records

  // ---- fields
  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  TField* FindField(const std::string& name) const { return FFields.FindField(name); }
  TField* FieldByName(const std::string& name) const { return FFields.FieldByName(name); }
  // Fields of a ';'-separated name list; an unknown name raises "Field '%s' not found".
  std::vector<TField*> GetFieldList(const std::string& fieldNames) const;
  // Recalculate calculated fields when a data field of the edited record changes.
  bool AutoCalcFields = true;

  // ---- blobs
  // A stream over `field`'s value in the current record. For bmWrite and
  // bmReadWrite the field must be writable (read-only: "Field '%s' cannot be
  // modified") and the dataset in edit or insert state ("Dataset not in edit
  // or insert mode"); bmWrite starts empty. The written content becomes the
  // field's value when the stream is committed or freed (empty = null); free
  // the stream before the dataset closes or leaves the record. The
  // default reads and writes the whole value through GetFieldData /
  // SetFieldData; a descendant with its own blob storage overrides it.
  virtual std::unique_ptr<TMemoryStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

  // ---- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord;   // in dsInsert; may set initial values
  TDataSetNotifyEvent OnCalcFields;  // in dsCalcFields; sets the calculated fields
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
  // ======== HOOKS: a descendant must override these
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // Reads the record at (gmCurrent), after (gmNext) or before (gmPrior) the
  // cursor into `buffer`, moving the cursor for gmNext/gmPrior, and flags the
  // buffer bfCurrent. Returns grBOF/grEOF at the cracks (the cursor then
  // rests on the crack). Records failing FilterAccepts are skipped. With
  // doCheck, errors propagate; without, they may be turned into grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  // Open: prepare the cursor and fill FieldDefs() (it may call CreateFields /
  // BindFields itself; otherwise the base does afterwards). Must cope with
  // InternalClose being called after it failed halfway.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalFirst() = 0;  // cursor to the BOF crack
  virtual void InternalLast() = 0;   // cursor to the EOF crack
  // A new, empty record in `buffer` (all fields null or defaulted).
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // Stores `buffer` as a new record (at the end when `append`, else before
  // the cursor's record) and leaves the cursor on it. Used by InsertRecord /
  // AppendRecord; InternalPost normally calls it in dsInsert.
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  // Removes the record under the cursor; the cursor then rests on the next
  // record (or the previous one / a crack when there is none).
  virtual void InternalDelete() = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;  // cursor to the buffer's record
  // Cursor to the bookmarked record; raises when it does not exist.
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual TBookmark GetBookmarkData(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  // Field data of the record addressed by the state (CurrentRecordBuffer());
  // false for null. Not called for calculated fields, nor when the dataset
  // is closed or empty in browse state (the field reads null then).
  virtual bool GetFieldData(TField& field, TFieldData& data) = 0;
  // Stores (nullptr: nulls) a data field's value into the record addressed by
  // the state. State and read-only checks are done; not for calculated fields.
  virtual void SetFieldData(TField& field, const TFieldData* data) = 0;

  // ======== HOOKS with defaults
  // Store the active record: the base checks the required fields ("Field
  // '%s' must have a value"). An override calls it first, then adds
  // (dsInsert: InternalAddRecord(ActiveBuffer(), GetBookmarkFlag(...) ==
  // bfEOF)) or updates the record and leaves the cursor on it.
  virtual void InternalPost();
  virtual void InternalEdit() {}     // start editing the active record (e.g. lock it)
  virtual void InternalCancel() {}   // discard the edit (e.g. unlock)
  virtual void InternalInsert() {}   // a new record was set up in the active buffer
  virtual void InternalRefresh() {}  // re-read the data; the base resynchronises after
  // Errors that must not propagate (a failing filter-record event).
  virtual void InternalHandleException(std::exception_ptr error);
  // Key buffers: KeyBuffer returns the buffer of `index` (nullptr: keys not
  // supported); field reads and writes in dsSetKey address KeyBuffer(KeyIndex()).
  virtual TRecordBuffer KeyBuffer(TKeyIndex index) { return nullptr; }
  virtual void InitKeyBuffer(TKeyIndex index) {}                 // clear it
  virtual void CopyKeyBuffer(TKeyIndex from, TKeyIndex to) {}    // save / restore
  virtual std::vector<TField*> GetKeyFields() { return {}; }     // the current key's fields
  // Search for the lookup key: exact (true when found; cursor on it) or
  // nearest (cursor on the first record not below the key).
  virtual bool InternalGotoKey(bool nearest);
  // Make the range key buffers the active range; true when it changed.
  virtual bool InternalApplyRange();
  virtual bool InternalCancelRange();
  // Filter, FilterOptions, Filtered or OnFilterRecord changed (the dataset
  // may be closed). Re-apply the filter; throw to refuse the new value.
  virtual void FilterChanged(TFilterChange change) {}
  // The master moved or its master fields changed / the link went inactive.
  // Called only while this dataset is open: opening with an active master
  // link (MasterLink().Active() and Fields() not empty) must apply the
  // master's values in InternalOpen.
  virtual void MasterChanged(TMasterDataLink& link) {}
  virtual void MasterDisabled(TMasterDataLink& link) {}

  // Event dispatchers, overridable to add behaviour around the events.
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();

  // ======== services for descendants
  TRecordBuffer ActiveBuffer() const;  // nullptr when there is none
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  TRecordBuffer FilterBuffer() const { return FFilterBuffer; }
  // The buffer field access addresses in the current state: the active
  // buffer (browse, edit, insert; nullptr when empty), the key buffer
  // (set-key), the calculated or filtered buffer (temporary states).
  TRecordBuffer CurrentRecordBuffer();
  // Whether the record in `buffer` passes OnFilterRecord (always true unless
  // Filtered and the event is assigned). The event runs in dsFilter with
  // FilterBuffer() = buffer; an exception in it goes to
  // InternalHandleException and the record is accepted.
  bool FilterAccepts(TRecordBuffer buffer);
  const TKeyInfo& KeyInfo(TKeyIndex index) const { return FKeyInfo[index]; }

  // Creates a field for every definition that has none (only when no
  // persistent data fields exist), binds data fields to their definitions
  // ("Field '%s' not found", type mismatch). Called by the base after
  // InternalOpen unless the descendant did.
  void CreateFields();
  void BindFields(bool binding);
  bool DefaultFields() const { return FDefaultFields; }

  void SetState(TDataSetState value);  // notifies deUpdateState
  // Temporary state without notifications; RestoreState puts the state and
  // Modified() back. Pairs must nest.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  // Re-read the buffers around the cursor's record. rmExact: the cursor's
  // record must exist ("Record not found"); rmCenter: put it mid-window.
  void Resync(TResyncMode mode);
  void CursorPosChanged() { FCurrentRecord = -1; }
  void UpdateCursorPos();
  void ClearBuffers();
  void CheckRequiredFields();
  void CheckCanModify();
  void GetCalcFields(TRecordBuffer buffer);
  void InitRecord(TRecordBuffer buffer);  // InternalInitRecord, no calc values, bfInserted
  // To be called first in a descendant's destructor: closes without events.
  void CloseForDestroy();

private:
  friend class TField;
  friend class TFields;
  friend class TDataSource;
  friend class TDataLink;

  // buffers
  void SetBufListSize(int size);
  void SetBufferCount(int value);
  void UpdateBufferCount();
  void MoveBuffer(int curIndex, int newIndex);
  void SetCurrentRecord(int index);
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  TGetResult FetchRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck);
  void FreeCalcValues(TRecordBuffer buffer) { FCalcValues.erase(buffer); }
  bool HasCalcFields() const;

  // open / close
  void OpenCursor();
  void CloseCursor();
  void DestroyDefaultFields();

  // editing
  void BeginInsertAppend();
  void EndInsertAppend();
  void InsertBuffer(bool append);
  void AddRecordWithValues(const std::vector<base::TVariant>& values, bool append);
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError);

  // field access, through TField
  bool ReadFieldData(TField& field, TFieldData& data);
  void CheckFieldWritable(TField& field);
  void WriteFieldData(TField& field, const TFieldData* data);
  TRecordBuffer CalcTargetBuffer() const;

  // keys
  void SetKeyBuffer(TKeyIndex index, bool clear);
  void SetKeyFields(TKeyIndex index, const std::vector<base::TVariant>& values);
  void EndKeyEdit(bool keep);

  // searching
  bool ScanForRecord(const std::vector<TField*>& fields, const std::vector<base::TVariant>& values,
                     TLocateOptions options, TRecordBuffer buffer);

  // filtering
  void ApplyFilterChange(TFilterChange change, bool wasFiltered,
                         const std::function<void()>& restore);

  // data sources
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FInternalOpenComplete = false;
  bool FDefaultFields = false;
  bool FFieldsBound = false;
  bool FDestroying = false;

  // Buffers: FBuffers.size() == FBufferCount + 1 while open (the last is the
  // spare). Records occupy FBuffers[0 .. FRecordCount-1], the active one is
  // FBuffers[FActiveRecord]; FCurrentRecord is the buffer index the cursor
  // is on, -1 when unknown.
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  // Calculated-field values per buffer; a missing entry is null.
  std::map<TRecordBuffer, std::map<const TField*, TFieldData>> FCalcValues;

  std::vector<bool> FTempModified;  // Modified() saved by SetTempState, per nesting level
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;

  TKeyIndex FKeyIndex = kiLookup;
  TKeyInfo FKeyInfo[kiSave + 1];

  std::string FFilterText;
  TFilterOptions FFilterOptions = 0;
  bool FFiltered = false;
  TFilterRecordEvent FOnFilterRecord;

  TFieldDefs FFieldDefs;
  TFields FFields;
  std::vector<TDataSource*> FDataSources;
  std::unique_ptr<TMasterDataLink> FMasterLink;
};

}  // namespace udb
