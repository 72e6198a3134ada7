/*
 * Connects datasets to their observers. A TDataSource sits between one dataset and a list of
 * TDataLink objects: it mirrors the dataset's state (dsInactive when disabled) and passes data
 * events to its links before raising its own OnDataChange, OnStateChange and OnUpdateData
 * callbacks. Each link keeps a window of FBufferCount dataset buffers starting at FFirstRecord,
 * and shifts that window as the active record moves. Attachment goes both ways and neither side
 * owns the other: AddDataLink, RemoveDataLink and both destructors keep the source's vector and
 * each link's FDataSource in step, and they ask the dataset to recount its buffers.
 * TMasterDataLink turns master events into OnMasterChange and OnMasterDisable calls for a detail
 * dataset.
 */
#include "udb/dataset/dbDataSource.h"

#include <algorithm>
#include <stdexcept>

#include "base/ScopeGuard.h"

namespace udb {

// -------------------------------------------------------------- TDataSource

TDataSource::~TDataSource() {
  // A source being destroyed reports nothing more to its owner.
  OnDataChange = nullptr;
  OnStateChange = nullptr;
  OnUpdateData = nullptr;
  // Detaching the dataset drives the state to dsInactive, which deactivates every link before the
  // links are removed. The callbacks were cleared first, so this change goes unreported.
  SetDataSet(nullptr);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

// Follows GetDataSource() from dataset to source to that source's dataset. It stops at a dataset
// with no source, or after 10000 hops, so a loop that does not pass through this source cannot
// spin forever. For example, when detail's source is masterSource,
// masterSource.IsLinkedTo(&detail) is true.
bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  for (int hops = 0; dataSet && hops < 10000; ++hops) {
    const TDataSource* source = dataSet->GetDataSource();
    if (!source) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  // Checked before the current dataset is detached, so a refused dataset raises while this source
  // still points at its old dataset.
  if (dataSet && IsLinkedTo(dataSet)) DatabaseError(msg::CircularDataLink);
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = dataSet;
  if (FDataSet) FDataSet->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  // Not guarded: SetState ignores a recomputed state that equals the current one.
  FEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (AutoEdit && FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (FState == value) return;
  const TDataSetState prior = FState;
  FState = value;
  // Iterates a copy because links' UpdateState runs virtual callbacks that may attach or detach
  // links. Each copied link is checked again so that one removed meanwhile is skipped.
  const std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
      link->UpdateState();
  if (OnStateChange) OnStateChange(*this);
  // Leaving dsInactive means data is now visible, so OnDataChange reports a whole-record change
  // with a null field after OnStateChange.
  if (prior == dsInactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
  // Handled even while inactive, because this is how the source learns the dataset's new state.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  const std::vector<TDataLink*> links = FDataLinks;
  // Links are notified from the last attached to the first, with the same membership check as
  // SetState. The source's own callbacks run only after all links have been notified.
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), *it) != FDataLinks.end())
      (*it)->DataEvent(event, field, distance);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(*this, field);
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default: break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  link->FDataSource = this;
  // The dataset buffers the largest count among its links, so adding a link can raise that count.
  if (FDataSet) FDataSet->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  // Cleared before UpdateState so the link sees no source and goes inactive.
  link->FDataSource = nullptr;
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
  link->UpdateState();
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
  // No virtual calls here: only detach.
  if (!FDataSource) return;
  TDataSource* source = FDataSource;
  FDataSource = nullptr;
  // Unlinks by hand instead of calling RemoveDataLink, which would call UpdateState and so reach
  // callbacks of an object already being destroyed.
  source->FDataLinks.erase(std::remove(source->FDataLinks.begin(), source->FDataLinks.end(), this),
                           source->FDataLinks.end());
  if (source->FDataSet) source->FDataSet->UpdateBufferCount();
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  if (source) source->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  // Counts below one become one; for example, 0 and -5 both become 1.
  value = std::max(1, value);
  if (FBufferCount == value) return;
  FBufferCount = value;
  // The window is clamped both before and after the dataset recounts its buffers, so it is matched
  // against whatever active buffer index the dataset holds afterwards.
  if (FActive) UpdateRange();
  if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
  if (FActive) UpdateRange();
}

int TDataLink::ActiveRecord() const {
  if (!FDataSource || !FDataSource->DataSet() || FDataSource->State() == dsSetKey) return 0;
  // The index is relative to the window; for example, with buffer 3 active and FFirstRecord 1, the
  // result is 2.
  return FDataSource->DataSet()->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value) {
  if (!FDataSource || !FDataSource->DataSet() || FDataSource->State() == dsSetKey) return;
  if (value < 0 || value >= RecordCount()) throw std::out_of_range("TDataLink::SetActiveRecord");
  // Writes the dataset's active buffer index directly, with no event.
  FDataSource->DataSet()->FActiveRecord = value + FFirstRecord;
}

int TDataLink::RecordCount() const {
  if (!FActive) return 0;
  // Set-key state shows exactly one record, the key buffer.
  if (FDataSource->State() == dsSetKey) return 1;
  // With 5 buffered records, FFirstRecord 3 and FBufferCount 3, 2 records are available, so 2 is
  // returned. A negative count becomes 0.
  const int available = FDataSource->DataSet()->FRecordCount - FFirstRecord;
  return std::clamp(available, 0, FBufferCount);
}

bool TDataLink::Edit() {
  // A ReadOnly link never asks for editing. The result reflects whatever state the source's Edit
  // produced.
  if (FDataSource && !FReadOnly) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  // The guard resets FUpdating even when UpdateData throws.
  base::TScopeExit updated([this] { FUpdating = false; });
  UpdateData();
}

void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
  // Set-key state counts as editing. ReadOnly suppresses editing whatever the state is.
  SetEditing((s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  // Activation fits the window around the active record. Deactivation resets the window to the
  // start.
  if (value)
    UpdateRange();
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (FEditing == value) return;
  FEditing = value;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  const TDataSet* ds = DataSet();
  if (!ds) return;
  const int active = ds->FActiveRecord;
  // The window must contain the active record. With active 5 and buffer count 3, lo is 3 and hi is
  // 5, so a window at 0 moves to 3 and the active record becomes its last row.
  const int lo = std::max(0, active - FBufferCount + 1);
  const int hi = std::max(lo, active);
  FFirstRecord = std::clamp(FFirstRecord, lo, hi);
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int distance) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      // FUpdating is set during UpdateRecord, so edits written by this link's own UpdateData do
      // not echo back to it.
      if (!FUpdating) RecordChanged(field);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int count = 0;
      // In set-key state the window stays put and the reported distance is 0.
      if (FDataSource->State() != dsSetKey) {
        const int active = DataSet()->FActiveRecord;
        // The dataset's shift of distance is applied first, and then the window slides just far
        // enough to hold the active record. For example, with first 0, buffer 3 and active 3, last
        // is 2, so count is 1, FFirstRecord becomes 1 and DataSetScrolled(1) is called.
        const int first = FFirstRecord + distance;
        const int last = first + FBufferCount - 1;
        if (active > last)
          count = active - last;
        else if (active < first)
          count = active - first;
        FFirstRecord = std::max(0, first + count);
      }
      if (event == deDataSetChange)
        DataSetChanged();
      else if (event == deDataSetScroll)
        DataSetScrolled(count);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    default: break;
  }
}

// ---------------------------------------------------------- TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (FFieldNames == names) return;
  FFieldNames = names;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  // Fields are resolved again each time the link activates, deactivates or its names change
  // (LayoutChanged also lands here).
  if (Active()) FFields = DataSet()->GetFieldList(FFieldNames);  // stays empty when that fails
  // The detail hears nothing while it is closed.
  if (!FDetail.Active()) return;
  if (Active() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(*this);
  } else {
    if (OnMasterDisable) OnMasterDisable(*this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Forwarding this lets the detail finish its pending edit before the master leaves its record.
  if (FDetail.Active()) FDetail.CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == dsSetKey || !FDetail.Active() || FFields.empty()) return;
  // A single-field change matters only when that field is one of the resolved master fields. A
  // null field, meaning a whole-record change, always passes this filter.
  if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(*this);
}

}  // namespace udb
