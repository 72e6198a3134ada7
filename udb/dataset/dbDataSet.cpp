/*
 * Implements a buffered record cursor: a window of FBufferCount record buffers plus one spare at
 * index FRecordCount, filled by GetNextRecord and GetPriorRecord from the descendant's GetRecord
 * hook, with FActiveRecord marking the row the user sees. Navigation, editing and searching
 * methods follow one order: CheckBrowseMode to settle pending edits, Before events, the Internal
 * hook, then Resync or a buffer refill, a DataEvent to the attached data sources, and After
 * events. Temporary states for calculated fields, filtering and key entry are entered with
 * SetTempState and left with RestoreState; they send field reads and writes to another buffer
 * without notifying controls. Calculated values live in FCalcValues, keyed by buffer and then by
 * field.
 */
#include "udb/dataset/dbDataSet.h"

#include <algorithm>
#include <cassert>

#include "base/ScopeGuard.h"
#include "base/StringUtils.h"
#include "udb/dataset/dbDataSource.h"

namespace udb {

namespace {

// Memo kinds compare as text like plain strings, so the Locate options apply to them too.
bool IsStringType(TFieldType t) { return t == ftString || t == ftMemo || t == ftFmtMemo; }

// One search value against the field's value in the record being read.
bool FieldMatches(TField& field, const base::TVariant& value, TLocateOptions options) {
  // A null search value matches only a null field, and a non-null value never matches a null
  // field.
  if (value.IsNull()) return field.IsNull();
  if (field.IsNull()) return false;
  const TFieldType t = field.DataType();
  if (IsStringType(t)) {
    const std::string actual = field.AsString();
    const std::string wanted = value.AsString();
    const bool caseless = options & loCaseInsensitive;
    // With loPartialKey the field only has to begin with the search text, e.g. searching "Sm"
    // matches "Smith".
    if (options & loPartialKey)
      return caseless ? base::StartsText(wanted, actual) : actual.compare(0, wanted.size(), wanted) == 0;
    return caseless ? base::SameText(actual, wanted) : actual == wanted;
  }
  // Non-string types compare through the matching variant conversion; any type not listed compares
  // raw bytes.
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return field.AsVariant().AsInteger() == value.AsInteger();
    case ftBoolean: return field.AsBoolean() == value.AsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD: return field.AsFloat() == value.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime: return field.AsDateTime() == value.AsDateTime();
    default: return field.AsBytes() == value.AsBytes();
  }
}

// States in which field values may be written and UpdateRecord is allowed.
bool IsWriteState(TDataSetState s) {
  return s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields || s == dsFilter;
}

}  // namespace

TDataSet::TDataSet() : FFields(*this) {}

TDataSet::~TDataSet() {
  // A descendant that forgot CloseForDestroy leaks its record buffers: its
  // hooks are gone by now.
  assert(FState == dsInactive && "descendant must call CloseForDestroy()");
  FMasterLink.reset();
  // Walks a copy and clears each source's back pointer before UpdateState, so each source sees a
  // detached dataset when it updates.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) {
    source->FDataSet = nullptr;
    source->UpdateState();
  }
  FDataSources.clear();
}

void TDataSet::CloseForDestroy() {
  // Setting FDestroying first makes SetActive skip BeforeClose and AfterClose, so user close
  // handlers are not called during teardown.
  FDestroying = true;
  SetActive(false);
}

// ------------------------------------------------------------------- state

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError(msg::DataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) DatabaseError(msg::DataSetOpen);
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(msg::DataSetReadOnly);
}

// Only a real state change resets FModified and notifies sources; setting the same state does
// nothing.
void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState);
}

// Unlike SetState this sends no event: it pushes FModified and raises FDisableCount, the counter
// DisableControls uses, so every call must be paired with RestoreState given the returned state.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState old = FState;
  FTempModified.push_back(FModified);
  FState = value;
  ++FDisableCount;
  return old;
}

// Pops the FModified saved by the matching SetTempState, so nested temporary states unwind in
// reverse order.
void TDataSet::RestoreState(TDataSetState value) {
  FState = value;
  --FDisableCount;
  if (!FTempModified.empty()) {
    FModified = FTempModified.back();
    FTempModified.pop_back();
  }
}

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    DoBeforeOpen();
    // If the cursor fails to open, CloseCursor releases whatever InternalOpen and field creation
    // set up; its own errors are swallowed so the original error is the one rethrown, and no After
    // events fire.
    try {
      OpenCursor();
    } catch (...) {
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    // AfterScroll is skipped for an empty result since there is no current record.
    if (!IsEmpty()) DoAfterScroll();
  } else {
    if (!FDestroying) DoBeforeClose();
    // The state goes inactive before CloseCursor, so data sources see the dataset closed before
    // buffers and default fields disappear.
    SetState(dsInactive);
    CloseCursor();
    if (!FDestroying) DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // Default fields are created only when the dataset has no persistent data fields; calculated
  // fields alone still allow them.
  FDefaultFields = true;
  for (int i = 0; i < FFields.Count(); ++i)
    if (FFields[i]->FieldKind() == fkData) FDefaultFields = false;
  FFieldsBound = false;
  // InternalOpen may bind the fields itself and set FFieldsBound; otherwise default fields are
  // created and bound here.
  InternalOpen();
  if (!FFieldsBound) {
    CreateFields();
    BindFields(true);
  }
  FInternalOpenComplete = true;
  // Resetting FBufferCount to 0 makes UpdateBufferCount size the buffer list from scratch for the
  // current data links.
  FBufferCount = 0;
  UpdateBufferCount();
  ClearBuffers();
  // Fills the window from the first record; FBOF is set afterwards because ActivateBuffers clears
  // it.
  InternalFirst();
  GetNextRecords();
  FBOF = true;
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  ClearBuffers();
  SetBufListSize(0);
  FBufferCount = 0;
  FCalcValues.clear();
  // An InternalClose error is held until fields are unbound and default fields destroyed, so the
  // dataset ends fully closed before the error resurfaces.
  std::exception_ptr error;
  try {
    InternalClose();
  } catch (...) {
    error = std::current_exception();
  }
  BindFields(false);
  DestroyDefaultFields();
  if (error) std::rethrow_exception(error);
}

void TDataSet::CreateFields() {
  if (!FDefaultFields) return;
  int position = 0;
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = FFieldDefs[i];
    // Names already present as persistent fields are skipped, as are types for which
    // CreateFieldForType returns no field.
    if (FFields.FindField(def.Name)) continue;
    std::unique_ptr<TField> field = CreateFieldForType(def.DataType);
    if (!field) continue;
    field->SetFieldName(def.Name);
    field->SetSize(def.Size);
    field->SetRequired(def.Required);
    field->FCreatedByDefault = true;
    field->FDataSet = this;
    // Default fields go in front of persistent ones, in field-def order, because position counts
    // only the fields actually created.
    FFields.FItems.insert(FFields.FItems.begin() + position++, std::move(field));
  }
}

namespace {
bool TypesCompatible(TFieldType fieldType, TFieldType defType) {
  if (fieldType == defType) return true;
  auto norm = [](TFieldType t) {
    if (t == ftAutoInc) return ftInteger;
    if (t == ftFmtMemo) return ftMemo;
    return t;
  };
  // AutoInc binds to Integer and FmtMemo to Memo in either direction, e.g. an ftInteger field over
  // an ftAutoInc def is accepted.
  return norm(fieldType) == norm(defType);
}
}  // namespace

void TDataSet::BindFields(bool binding) {
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    if (field->FieldKind() != fkData) continue;
    if (!binding) {
      // Unbinding zeroes the field number so a closed dataset keeps no stale link into the record
      // layout.
      field->FFieldNo = 0;
      continue;
    }
    const TFieldDef* def = FFieldDefs.Find(field->FieldName());
    if (!def) DatabaseErrorFmt(msg::FieldNotFound, {field->FieldName()});
    if (!TypesCompatible(field->DataType(), def->DataType))
      DatabaseErrorFmt(msg::FieldTypeMismatch, {field->FieldName(), FieldTypeName(field->DataType()),
                                                FieldTypeName(def->DataType)});
    field->FFieldNo = def->FieldNo;
    // Only default fields follow the def's size; persistent fields keep the size they were given.
    if (field->FCreatedByDefault) field->SetSize(def->Size);
  }
  FFieldsBound = binding;
}

void TDataSet::DestroyDefaultFields() {
  FFields.RemoveIf([](const TField& f) { return f.FCreatedByDefault; });
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& fieldNames) const {
  std::vector<TField*> fields;
  // Names are separated by ';', trimmed, and empty entries skipped: " A; ;B " yields fields A and
  // B.
  for (const std::string& part : base::Split(fieldNames, ';')) {
    const std::string name = base::Trim(part);
    if (name.empty()) continue;
    fields.push_back(FFields.FieldByName(name));
  }
  return fields;
}

// ----------------------------------------------------------------- buffers

void TDataSet::SetBufListSize(int size) {
  while (static_cast<int>(FBuffers.size()) < size) {
    // The slot is added before allocation so that growing the vector cannot fail while a new
    // buffer is already allocated and unowned.
    FBuffers.push_back(nullptr);
    FBuffers.back() = AllocRecordBuffer();
  }
  while (static_cast<int>(FBuffers.size()) > size) {
    TRecordBuffer buffer = FBuffers.back();
    FBuffers.pop_back();
    // Calculated values are keyed by buffer, so they are dropped before the buffer itself is
    // freed.
    FreeCalcValues(buffer);
    FreeRecordBuffer(buffer);
  }
}

void TDataSet::UpdateBufferCount() {
  // Before the cursor finishes opening there is nothing to size; OpenCursor calls this again
  // afterwards.
  if (!FInternalOpenComplete) return;
  // The window is as large as the largest link's buffer count, and at least one record.
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) count = std::max(count, link->FBufferCount);
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value) {
  if (value == FBufferCount) return;
  const int oldActive = FActiveRecord;
  if (value > FBufferCount) {
    // One more buffer than records: the extra slot, at index FRecordCount when the window is full,
    // is the spare that fetches read into.
    SetBufListSize(value + 1);
    FBufferCount = value;
    // Growing while browsing fills the new slots below the window first, then above it if the end
    // was reached.
    if (FState == dsBrowse && FRecordCount > 0) {
      GetNextRecords();
      GetPriorRecords();
    }
  } else {
    // Keep the active record: drop records from the top while it is not the
    // first, then from the bottom.
    while (FRecordCount > value) {
      // Example: shrinking 5 records to 2 with the active record at 3 rotates three top buffers to
      // the end, leaving the active record at index 0 and a delta of -3.
      if (FActiveRecord > 0) {
        MoveBuffer(0, static_cast<int>(FBuffers.size()) - 1);
        --FActiveRecord;
      }
      --FRecordCount;
    }
    CursorPosChanged();
    FBufferCount = value;
    SetBufListSize(value + 1);
  }
  // Data links keep their first visible row in window coordinates, so they move by the same amount
  // the active record moved.
  const int delta = FActiveRecord - oldActive;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) {
      if (!link->FActive) continue;
      link->FFirstRecord += delta;
      link->UpdateRange();
    }
}

void TDataSet::MoveBuffer(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  // Erase then insert rotates the buffers between the two indexes by one place, and the list still
  // holds every buffer.
  TRecordBuffer buffer = FBuffers[curIndex];
  FBuffers.erase(FBuffers.begin() + curIndex);
  FBuffers.insert(FBuffers.begin() + newIndex, buffer);
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  // No record in the window, or no buffers before opening, yields null, which GetCalcFields treats
  // as nothing to do.
  if (FActiveRecord >= FRecordCount || FBuffers.empty()) return nullptr;
  return FBuffers[FActiveRecord];
}

// Returns the buffer that field access should use in the current state; key entry uses the key
// buffer chosen by SetKeyBuffer.
TRecordBuffer TDataSet::CurrentRecordBuffer() {
  switch (FState) {
    case dsBrowse:
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsSetKey: return KeyBuffer(FKeyIndex);
    case dsCalcFields: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

void TDataSet::ClearBuffers() {
  // An empty window: FCurrentRecord -1 marks the underlying cursor as matching no buffer.
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  // The first fetched record lands in slot 0, becomes active, and is where the underlying cursor
  // now stands.
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::SetCurrentRecord(int index) {
  // Repositions the underlying cursor onto the record held in a buffer; buffers flagged BOF or EOF
  // are reached through InternalFirst or InternalLast instead of their bookmark.
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[index];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

TGetResult TDataSet::FetchRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  // Calculated fields are computed only for records actually fetched.
  const TGetResult result = GetRecord(buffer, mode, doCheck);
  if (result == grOK) GetCalcFields(buffer);
  return result;
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    // The cursor must sit on the last buffered record before the next one is read.
    SetCurrentRecord(FRecordCount - 1);
    // In insert state, with the cursor on the active row flagged bfCurrent, the cursor's current
    // record is read instead of advancing.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // Fetches read into the spare buffer at index FRecordCount.
  if (FetchRecord(FBuffers[FRecordCount], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // With a full window, MoveBuffer(0, FRecordCount) turns the top record's buffer into the spare,
  // e.g. [A,B,C,S] becomes [B,C,S,A] with the new record S at index 2.
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (FetchRecord(FBuffers[FRecordCount], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The spare moves to the front; with a full window the last record's buffer becomes the spare,
    // e.g. [A,B,C,S] becomes [S,A,B,C]. The active index shifts only when the window grew.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode mode) {
  // The spare buffer receives the cursor's record so the window can be rebuilt around it.
  TRecordBuffer spare = FBuffers[FRecordCount];
  // rmExact demands the cursor's exact record; otherwise the nearest next or prior record is
  // accepted, and if none exists the dataset shows empty.
  if (mode & rmExact) {
    CursorPosChanged();
    if (FetchRecord(spare, gmCurrent, true) != grOK) DatabaseError(msg::RecordNotFound);
  } else if (FetchRecord(spare, gmCurrent, false) != grOK &&
             FetchRecord(spare, gmNext, false) != grOK &&
             FetchRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  // With rmCenter the record goes to the middle, e.g. 7 buffers give 3 records above it; otherwise
  // it keeps the row index it had before.
  int count = (mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    // Records below are fetched after those above, and GetPriorRecords then fills any room left
    // when the end was reached.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    // Controls are refreshed even when the refill fails, since the window has already been partly
    // rebuilt.
    DataEvent(deDataSetChange);
    throw;
  }
  DataEvent(deDataSetChange);
}

// --------------------------------------------------------------- navigation

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  // Pending edits are posted if any field changed and cancelled otherwise, while a key entry is
  // kept, so navigation never proceeds from a record still being edited.
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    // FBOF is set after the fill because ActivateBuffers clears it, and it is set on failure too
    // so the flag matches the cleared or partly filled window.
    FBOF = true;
    DataEvent(deDataSetChange);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  // Moving forward at EOF or backward at BOF does nothing, sends no scroll events, and returns 0.
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    DoBeforeScroll();
    FBOF = false;
    FEOF = false;
    int scrollCount = 0;
    try {
      while (distance > 0) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else {
          // shift is 1 only when the window is full, since a fetch then pushes one record out of
          // the other end.
          const int shift = FRecordCount < FBufferCount ? 0 : 1;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          // scrollCount totals how far the rows scrolled: -1 for each record added at the bottom
          // of a full window and +1 at the top, e.g. moving 3 past the end of a full window gives
          // -3.
          scrollCount -= shift;
          FActiveRecord = FRecordCount - 1;
        }
        --distance;
        ++moved;
      }
      while (distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else {
          const int shift = FRecordCount < FBufferCount ? 0 : 1;
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          scrollCount += shift;
          FActiveRecord = 0;
        }
        ++distance;
        // moved is negative going backward and stops short at BOF or EOF, e.g. MoveBy(-5) from the
        // first buffered row with two earlier records returns -2.
        --moved;
      }
    } catch (...) {
      DataEvent(deDataSetScroll, nullptr, scrollCount);
      throw;
    }
    DataEvent(deDataSetScroll, nullptr, scrollCount);
    DoAfterScroll();
  }
  return moved;
}

// ------------------------------------------------------------------ editing

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  FreeCalcValues(buffer);
  // New records carry bfInserted, so BookmarkAvailable treats them as having no bookmark until
  // stored.
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    // If OnNewRecord throws, the insert is abandoned: the cursor is put back, the state returns to
    // browse and the window is reloaded before rethrowing.
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Values set in OnNewRecord do not count as user changes, so CheckBrowseMode would cancel such a
  // record.
  FModified = false;
  DataEvent(deDataSetChange);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::InsertBuffer(bool append) {
  if (append) {
    ClearBuffers();
    // Append starts an empty window with the new record in slot 0, flagged bfEOF so it sorts after
    // the stored records; GetPriorRecords then fills the records above it.
    TRecordBuffer buffer = FBuffers[0];
    InitRecord(buffer);
    SetBookmarkFlag(buffer, bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
  } else {
    const TBookmark oldCurrent = GetBookmark();
    // Insert puts the spare buffer at the active row; the new record keeps the old current
    // bookmark, or bfBOF when the dataset was empty. With a full window the count stays and the
    // last record falls into the spare slot.
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer buffer = FBuffers[FActiveRecord];
    InitRecord(buffer);
    if (FRecordCount == 0)
      SetBookmarkFlag(buffer, bfBOF);
    else
      SetBookmarkData(buffer, oldCurrent);
    if (FRecordCount < FBufferCount) ++FRecordCount;
  }
  InternalInsert();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  InsertBuffer(false);
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  InsertBuffer(true);
  EndInsertAppend();
}

void TDataSet::AddRecordWithValues(const std::vector<base::TVariant>& values, bool append) {
  BeginInsertAppend();
  InsertBuffer(append);
  SetState(dsInsert);
  try {
    // Values map to fields by position, so fewer values leave the remaining fields as InitRecord
    // set them.
    if (static_cast<int>(values.size()) > FFields.Count()) DatabaseError(msg::KeyValueCount);
    for (size_t i = 0; i < values.size(); ++i) FFields[i]->SetAsVariant(values[i]);
    DoBeforePost();
    CheckRequiredFields();
    // The record is stored directly through InternalAddRecord; any failure undoes the insert as
    // EndInsertAppend does.
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::InsertRecord(const std::vector<base::TVariant>& values) {
  AddRecordWithValues(values, false);
}

void TDataSet::AppendRecord(const std::vector<base::TVariant>& values) {
  AddRecordWithValues(values, true);
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError) {
  // Loops until the operation succeeds: EAbort passes through, and other errors go to onError,
  // where daFail rethrows, daAbort calls Abort, and any other action retries after repositioning
  // the cursor.
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      TDataAction action = daFail;
      if (onError) onError(*this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::Edit() {
  // Already editing is a no-op, and an empty dataset turns Edit into Insert.
  if (FState == dsEdit || FState == dsInsert) return;
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  // Calculated fields are recomputed so editing starts from fresh calculated values.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  DoAfterEdit();
}

void TDataSet::UpdateRecord() {
  if (!IsWriteState(FState)) DatabaseError(msg::NotEditing);
  DataEvent(deUpdateRecord);
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    // Only data fields that are required, writable and null fail, named by DisplayName; read-only
    // required fields are exempt.
    if (field->FieldKind() == fkData && field->Required() && !field->ReadOnly() && field->IsNull())
      DatabaseErrorFmt(msg::FieldRequired, {field->DisplayName()});
  }
}

void TDataSet::Post() {
  // UpdateRecord raises NotEditing in browse state, so Post outside editing fails rather than
  // doing nothing.
  UpdateRecord();
  switch (FState) {
    case dsEdit:
    case dsInsert:
      DataEvent(deCheckBrowseMode);
      DoBeforePost();
      CheckOperation(&TDataSet::InternalPost, OnPostError);
      SetState(dsBrowse);
      Resync(0);
      DoAfterPost();
      break;
    case dsSetKey: EndKeyEdit(true); break;
    default: break;
  }
}

void TDataSet::Cancel() {
  switch (FState) {
    case dsEdit:
    case dsInsert: {
      DataEvent(deCheckBrowseMode);
      DoBeforeCancel();
      // Cancelling an insert removes a row, so it gets scroll events; cancelling an edit does not.
      const bool scrollEvents = FState == dsInsert;
      if (scrollEvents) DoBeforeScroll();
      UpdateCursorPos();
      InternalCancel();
      SetState(dsBrowse);
      Resync(0);
      DoAfterCancel();
      if (scrollEvents) DoAfterScroll();
      break;
    }
    case dsSetKey: EndKeyEdit(false); break;
    default: break;
  }
}

void TDataSet::Delete() {
  CheckActive();
  // Delete while inserting or entering a key only cancels that.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(msg::DataSetEmpty);
  CheckCanModify();
  DataEvent(deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  DoAfterRefresh();
}

// ---------------------------------------------------------------- bookmarks

bool TDataSet::BookmarkAvailable() {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  // Returns an empty bookmark when there is no stored current record, e.g. on a new unposted row.
  if (!BookmarkAvailable()) return {};
  return GetBookmarkData(ActiveBuffer());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  // An empty bookmark does nothing, which pairs with GetBookmark's empty result.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  // rmExact makes a bookmark that no longer matches raise RecordNotFound; the record found is
  // centred in the window.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Empty bookmarks equal each other and sort before any non-empty one: (empty, non-empty) gives 0
  // - 1 = -1.
  if (a.empty() || b.empty()) return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// ---------------------------------------------------------------- searching

bool TDataSet::ScanForRecord(const std::vector<TField*>& fields,
                             const std::vector<base::TVariant>& values, TLocateOptions options,
                             TRecordBuffer buffer) {
  if (fields.size() != values.size()) DatabaseError(msg::KeyValueCount);
  CursorPosChanged();
  InternalFirst();
  // While scanning, field reads come from the scan buffer under dsFilter; the guard restores the
  // buffer and state on every exit, including errors.
  const TDataSetState saved = SetTempState(dsFilter);
  const TRecordBuffer savedFilter = FFilterBuffer;
  FFilterBuffer = buffer;
  base::TScopeExit restore([&] {
    FFilterBuffer = savedFilter;
    RestoreState(saved);
  });
  bool found = false;
  // Scanning starts at the first record and stops at the first one where every key field matches,
  // leaving the cursor there.
  while (!found && FetchRecord(buffer, gmNext, true) == grOK) {
    found = true;
    for (size_t i = 0; i < fields.size() && found; ++i)
      found = FieldMatches(*fields[i], values[i], options);
  }
  return found;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<base::TVariant>& values,
                      TLocateOptions options) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  // The spare buffer serves as scan buffer, so the visible window is untouched until Resync
  // rebuilds it around the found record.
  if (!ScanForRecord(fields, values, options, FBuffers[FRecordCount])) return false;
  DoBeforeScroll();
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

std::vector<base::TVariant> TDataSet::Lookup(const std::string& keyFields,
                                             const std::vector<base::TVariant>& values,
                                             const std::string& resultFields) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  const std::vector<TField*> results = GetFieldList(resultFields);
  TRecordBuffer buffer = FBuffers[FRecordCount];
  std::vector<base::TVariant> out;
  // Lookup matches exactly and returns an empty list on no match; results are read from the scan
  // buffer under a second dsFilter state, since ScanForRecord has already restored the state. The
  // window and scroll events are untouched.
  if (!ScanForRecord(fields, values, 0, buffer)) return out;
  const TDataSetState saved = SetTempState(dsFilter);
  const TRecordBuffer savedFilter = FFilterBuffer;
  FFilterBuffer = buffer;
  base::TScopeExit restore([&] {
    FFilterBuffer = savedFilter;
    RestoreState(saved);
  });
  for (TField* f : results) out.push_back(f->AsVariant());
  return out;
}

// ---------------------------------------------------------- keys and ranges

void TDataSet::SetKeyBuffer(TKeyIndex index, bool clear) {
  CheckBrowseMode();
  if (!KeyBuffer(index)) DatabaseError(msg::NotSupported);
  FKeyIndex = index;
  // The key buffer and its info are saved to kiSave so Cancel can restore them through
  // EndKeyEdit(false).
  CopyKeyBuffer(index, kiSave);
  FKeyInfo[kiSave] = FKeyInfo[index];
  if (clear) {
    InitKeyBuffer(index);
    FKeyInfo[index] = TKeyInfo{};
  }
  SetState(dsSetKey);
  // FModified starts from whether this key was modified before; field writes then mark it.
  FModified = FKeyInfo[index].Modified;
  DataEvent(deDataSetChange);
}

void TDataSet::EndKeyEdit(bool keep) {
  DataEvent(deCheckBrowseMode);
  if (keep) {
    // Keeping accumulates: a key once modified stays modified even if this session changed
    // nothing.
    FKeyInfo[FKeyIndex].Modified = FKeyInfo[FKeyIndex].Modified || FModified;
  } else {
    CopyKeyBuffer(kiSave, FKeyIndex);
    FKeyInfo[FKeyIndex] = FKeyInfo[kiSave];
  }
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
}

void TDataSet::SetKeyFieldCount(int count) {
  if (FState != dsSetKey) DatabaseError(msg::NotEditing);
  FKeyInfo[FKeyIndex].FieldCount = count;
}

void TDataSet::SetKeyFields(TKeyIndex index, const std::vector<base::TVariant>& values) {
  if (!KeyBuffer(index)) DatabaseError(msg::NotSupported);
  const std::vector<TField*> keyFields = GetKeyFields();
  // Values fill the key fields in order, and fewer values set a partial key whose FieldCount is
  // recorded at the end.
  if (values.size() > keyFields.size()) DatabaseError(msg::KeyValueCount);
  const TKeyIndex savedIndex = FKeyIndex;
  FKeyIndex = index;
  InitKeyBuffer(index);
  const TDataSetState saved = SetTempState(dsSetKey);
  {
    base::TScopeExit keepIndex([&] { FKeyIndex = savedIndex; });  // only when a value is refused
    base::TScopeExit restore([&] { RestoreState(saved); });
    for (size_t i = 0; i < values.size(); ++i) keyFields[i]->SetAsVariant(values[i]);
    // Release disarms the index guard on success so FKeyIndex keeps the new index; guards unwind
    // in reverse, restoring the state before the index.
    keepIndex.Release();
  }
  FKeyInfo[index].Modified = true;
  FKeyInfo[index].FieldCount = static_cast<int>(values.size());
}

void TDataSet::SetKey() { SetKeyBuffer(kiLookup, true); }
void TDataSet::EditKey() { SetKeyBuffer(kiLookup, false); }

bool TDataSet::GotoKey() {
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  // On no match false is returned without AfterScroll, though BeforeScroll has already fired.
  if (!InternalGotoKey(false)) return false;
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

void TDataSet::GotoNearest() {
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  InternalGotoKey(true);
  // The nearest record is whatever the cursor reached, so Resync omits rmExact.
  Resync(rmCenter);
  DoAfterScroll();
}

bool TDataSet::FindKey(const std::vector<base::TVariant>& values) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, values);
  return GotoKey();
}

void TDataSet::FindNearest(const std::vector<base::TVariant>& values) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, values);
  GotoNearest();
}

void TDataSet::SetRangeStart() { SetKeyBuffer(kiRangeStart, true); }
void TDataSet::SetRangeEnd() { SetKeyBuffer(kiRangeEnd, true); }
void TDataSet::EditRangeStart() { SetKeyBuffer(kiRangeStart, false); }
void TDataSet::EditRangeEnd() { SetKeyBuffer(kiRangeEnd, false); }

void TDataSet::ApplyRange() {
  CheckBrowseMode();
  // The view restarts at the first record only when the descendant reports that the range changed.
  if (InternalApplyRange()) First();
}

void TDataSet::CancelRange() {
  CheckBrowseMode();
  UpdateCursorPos();
  if (InternalCancelRange()) Resync(0);
}

void TDataSet::SetRange(const std::vector<base::TVariant>& startValues,
                        const std::vector<base::TVariant>& endValues) {
  CheckBrowseMode();
  SetKeyFields(kiRangeStart, startValues);
  // Both bounds are written before a single ApplyRange.
  SetKeyFields(kiRangeEnd, endValues);
  ApplyRange();
}

// The base dataset supports no keyed search or ranges; descendants override these.
bool TDataSet::InternalGotoKey(bool) { DatabaseError(msg::NotSupported); }
bool TDataSet::InternalApplyRange() { DatabaseError(msg::NotSupported); }
bool TDataSet::InternalCancelRange() { DatabaseError(msg::NotSupported); }

// ---------------------------------------------------------------- filtering

bool TDataSet::FilterAccepts(TRecordBuffer buffer) {
  // Without Filtered and a handler, every record passes.
  if (!FFiltered || !FOnFilterRecord) return true;
  const TDataSetState saved = SetTempState(dsFilter);
  const TRecordBuffer savedFilter = FFilterBuffer;
  FFilterBuffer = buffer;
  bool accept = true;
  try {
    FOnFilterRecord(*this, accept);
  } catch (...) {
    // A throwing handler accepts the record; state and buffer are restored before the exception
    // goes to InternalHandleException, and it does not propagate.
    accept = true;
    FFilterBuffer = savedFilter;
    RestoreState(saved);
    InternalHandleException(std::current_exception());
    return accept;
  }
  FFilterBuffer = savedFilter;
  RestoreState(saved);
  return accept;
}

void TDataSet::ApplyFilterChange(TFilterChange change, bool wasFiltered,
                                 const std::function<void()>& restore) {
  try {
    // On failure the old setting is put back and applied again with errors ignored, the view
    // returns to the first record if filtering was or is on, and the original error is rethrown.
    FilterChanged(change);
  } catch (...) {
    restore();
    try {
      FilterChanged(change);
    } catch (...) {
    }
    if (Active() && (wasFiltered || FFiltered)) {
      try {
        First();
      } catch (...) {
      }
    }
    throw;
  }
  // Repositioning is needed whenever filtering was on or is now on, e.g. turning Filtered off
  // reloads from the first record.
  if (Active() && (wasFiltered || FFiltered)) First();
}

void TDataSet::SetFilter(const std::string& text) {
  if (text == FFilterText) return;
  const bool was = FFiltered;
  // A new filter text only disturbs pending edits when filtering is active.
  if (Active() && FFiltered) CheckBrowseMode();
  std::string old = FFilterText;
  FFilterText = text;
  // The restore lambda captures locals by reference, which holds because ApplyFilterChange calls
  // it before returning.
  ApplyFilterChange(fcFilterText, was, [&] { FFilterText = old; });
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (options == FFilterOptions) return;
  const bool was = FFiltered;
  if (Active() && FFiltered) CheckBrowseMode();
  const TFilterOptions old = FFilterOptions;
  FFilterOptions = options;
  ApplyFilterChange(fcFilterOptions, was, [&] { FFilterOptions = old; });
}

void TDataSet::SetFiltered(bool value) {
  if (value == FFiltered) return;
  const bool was = FFiltered;
  // Toggling Filtered settles pending edits whenever the dataset is open.
  if (Active()) CheckBrowseMode();
  FFiltered = value;
  ApplyFilterChange(fcFiltered, was, [&] { FFiltered = was; });
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  const bool was = FFiltered;
  if (Active() && FFiltered) CheckBrowseMode();
  // The old handler is moved aside so a failed change can move it back.
  TFilterRecordEvent old = std::move(FOnFilterRecord);
  FOnFilterRecord = std::move(handler);
  ApplyFilterChange(fcOnFilterRecord, was, [&] { FOnFilterRecord = std::move(old); });
}

// ------------------------------------------------------------ master-detail

TMasterDataLink& TDataSet::MasterLink() {
  // The link is created on first use and routes master changes back to this dataset.
  if (!FMasterLink) {
    FMasterLink = std::make_unique<TMasterDataLink>(*this);
    FMasterLink->OnMasterChange = [this](TMasterDataLink& link) { MasterChanged(link); };
    FMasterLink->OnMasterDisable = [this](TMasterDataLink& link) { MasterDisabled(link); };
  }
  return *FMasterLink;
}

TDataSource* TDataSet::MasterSource() const {
  return FMasterLink ? FMasterLink->DataSource() : nullptr;
}

void TDataSet::SetMasterSource(TDataSource* source) {
  // A source that already leads back to this dataset through master links would close a loop and
  // is refused.
  if (source && IsLinkedTo(source)) DatabaseError(msg::CircularDataLink);
  MasterLink().SetDataSource(source);
}

const std::string& TDataSet::MasterFields() const {
  // A function-local empty string gives a valid reference when there is no master link.
  static const std::string empty;
  return FMasterLink ? FMasterLink->FieldNames() : empty;
}

void TDataSet::SetMasterFields(const std::string& fieldNames) {
  MasterLink().SetFieldNames(fieldNames);
}

TDataSource* TDataSet::GetDataSource() const { return MasterSource(); }

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Bounded walk: a chain longer than this can only be a cycle made
  // behind the checks' back.
  for (int hops = 0; source && hops < 10000; ++hops) {
    const TDataSet* dataSet = source->DataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    // Each step follows that dataset's own master source.
    source = dataSet->GetDataSource();
  }
  return false;
}

// ------------------------------------------------------ controls and events

void TDataSet::DisableControls() {
  // Only the outermost call records the state, and the pending event starts as a plain data
  // change.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // Unbalanced calls are ignored; on the last one a changed state is announced, and if the dataset
  // was and still is open the remembered event is sent.
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    if (FDisableState != FState) DataEvent(deUpdateState);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent);
  }
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
  // A data field change marks the record modified and, with AutoCalcFields set, recomputes
  // calculated fields, except during key entry.
  if (event == deFieldChange && field && field->FieldKind() == fkData) {
    FModified = true;
    if (FState != dsSetKey && AutoCalcFields && HasCalcFields() && ActiveBuffer())
      GetCalcFields(ActiveBuffer());
  }
  if (!ControlsDisabled() && FState != dsBlockRead) {
    // A handler may remove data sources, so delivery walks a copy and skips any source no longer
    // attached.
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
      if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
        source->DataEvent(event, field, distance);
  } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
  // Attaching or detaching a source can change the largest link buffer count, so the window is
  // resized.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source),
                     FDataSources.end());
  UpdateBufferCount();
}

void TDataSet::InternalHandleException(std::exception_ptr error) {
  HandleApplicationException(error);
}

// Each Do method fires its event only when a handler is assigned.
#define UDB_EVENT(Method, Event) \
  void TDataSet::Method() {      \
    if (Event) Event(*this);     \
  }
UDB_EVENT(DoBeforeOpen, BeforeOpen)
UDB_EVENT(DoAfterOpen, AfterOpen)
UDB_EVENT(DoBeforeClose, BeforeClose)
UDB_EVENT(DoAfterClose, AfterClose)
UDB_EVENT(DoBeforeInsert, BeforeInsert)
UDB_EVENT(DoAfterInsert, AfterInsert)
UDB_EVENT(DoBeforeEdit, BeforeEdit)
UDB_EVENT(DoAfterEdit, AfterEdit)
UDB_EVENT(DoBeforePost, BeforePost)
UDB_EVENT(DoAfterPost, AfterPost)
UDB_EVENT(DoBeforeCancel, BeforeCancel)
UDB_EVENT(DoAfterCancel, AfterCancel)
UDB_EVENT(DoBeforeDelete, BeforeDelete)
UDB_EVENT(DoAfterDelete, AfterDelete)
UDB_EVENT(DoBeforeScroll, BeforeScroll)
UDB_EVENT(DoAfterScroll, AfterScroll)
UDB_EVENT(DoBeforeRefresh, BeforeRefresh)
UDB_EVENT(DoAfterRefresh, AfterRefresh)
UDB_EVENT(DoOnNewRecord, OnNewRecord)
UDB_EVENT(DoOnCalcFields, OnCalcFields)
#undef UDB_EVENT

// --------------------------------------------------------- calculated fields

bool TDataSet::HasCalcFields() const {
  for (int i = 0; i < FFields.Count(); ++i)
    if (FFields[i]->FieldKind() == fkCalculated) return true;
  return false;
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  // Nothing is done for a null buffer or a dataset without calculated fields.
  if (!buffer || !HasCalcFields()) return;
  // Under dsCalcFields with FCalcBuffer set, field reads and writes go to this buffer; old values
  // are cleared first so fields OnCalcFields does not set have no value.
  const TDataSetState saved = SetTempState(dsCalcFields);
  const TRecordBuffer savedCalc = FCalcBuffer;
  FCalcBuffer = buffer;
  base::TScopeExit restore([&] {
    FCalcBuffer = savedCalc;
    RestoreState(saved);
  });
  FreeCalcValues(buffer);
  DoOnCalcFields();
}

// ------------------------------------------------------------- field access

TRecordBuffer TDataSet::CalcTargetBuffer() const {
  // Only states tied to a record buffer can hold calculated values; key entry and the inactive
  // state have none.
  switch (FState) {
    case dsCalcFields: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    case dsBrowse:
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    default: return nullptr;
  }
}

bool TDataSet::ReadFieldData(TField& field, TFieldData& data) {
  if (FState == dsInactive) return false;
  if (field.FieldKind() == fkCalculated) {
    const TRecordBuffer buffer = CalcTargetBuffer();
    auto record = FCalcValues.find(buffer);
    // A calculated field has no value when the current buffer has no entry for it.
    if (!buffer || record == FCalcValues.end()) return false;
    auto value = record->second.find(&field);
    if (value == record->second.end()) return false;
    data = value->second;
    return true;
  }
  // An empty browse window has no record, so data fields read as having no value.
  if (FState == dsBrowse && IsEmpty()) return false;
  return GetFieldData(field, data);
}

void TDataSet::CheckFieldWritable(TField& field) {
  CheckActive();
  if (field.FieldKind() == fkCalculated) {
    // Calculated fields are writable while being calculated as well as while editing.
    if (FState != dsCalcFields && FState != dsEdit && FState != dsInsert)
      DatabaseError(msg::NotEditing);
    return;
  }
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(msg::NotEditing);
  // Key entry may write read-only fields, since the value goes to the key buffer rather than the
  // record.
  if (field.ReadOnly() && FState != dsSetKey)
    DatabaseErrorFmt(msg::FieldReadOnly, {field.DisplayName()});
}

void TDataSet::WriteFieldData(TField& field, const TFieldData* data) {
  if (field.FieldKind() == fkCalculated) {
    const TRecordBuffer buffer = CalcTargetBuffer();
    if (!buffer) DatabaseError(msg::NotEditing);
    // A null data pointer clears the calculated value.
    if (data)
      FCalcValues[buffer][&field] = *data;
    else
      FCalcValues[buffer].erase(&field);
  } else {
    SetFieldData(field, data);
  }
  // Writes made while calculating or filtering send no change events, so they neither mark the
  // record modified nor trigger OnChange.
  if (FState != dsCalcFields && FState != dsFilter) {
    DataEvent(deFieldChange, &field);
    if (field.OnChange) field.OnChange(field);
  }
}

// -------------------------------------------------------------------- blobs

std::unique_ptr<TMemoryStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  // Only read mode skips the writability check.
  if (mode != bmRead) CheckFieldWritable(field);
  auto stream = std::make_unique<TMemoryStream>();
  // Write mode starts empty; the other modes load the current value first.
  if (mode != bmWrite) {
    TFieldData data;
    if (ReadFieldData(field, data)) stream->LoadBytes(std::move(data));
  }
  if (mode == bmRead) {
    stream->SetReadOnly(true);
  } else {
    TField* target = &field;
    // The commit handler writes the stream back into the field, an empty stream storing null; the
    // captured field pointer must outlive the stream.
    stream->SetCommitHandler([target](TMemoryStream& s) {
      if (s.Bytes().empty())
        target->SetData(nullptr);
      else
        target->SetData(&s.Bytes());
    });
  }
  return stream;
}

}  // namespace udb
