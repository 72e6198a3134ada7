/*
 * Makes an editor's changes to an event and its recurrence reversible. TqkEventBackup copies an
 * event into a scratch collection of the matching kind and can write it back under the ID it had.
 * TqkEditorRecurrence works on one event's recurrence: Edit opens the existing series or creates
 * one, and the first call remembers its pattern and times. Apply then acts on the EditorResult the
 * recurrence editor left, and Cancel undoes what Edit began. The expected order is construction,
 * any number of Edit calls, then one Apply or Cancel.
 */
#include "calendar/editors/qkEditorRecurrence.h"

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"

namespace cal {

namespace {

// Null when the event belongs to no collection or that collection keeps no recurrences; callers
// then do nothing.
TqkRecurrences* RecurrencesOf(const TqkCustomEvent& event) {
  TqkCustomEvents* events = event.Events();
  return events ? events->Recurrences() : nullptr;
}

}  // namespace

TqkEventBackup::TqkEventBackup(const TqkCustomEvent& event) : FEventID(event.EventID()) {
  // The scratch collection has the event's own kind, so Add yields an object of the same kind for
  // Assign to fill.
  if (event.IsAppointment()) FScratch = std::make_unique<TqkAppointments>(false);
  else FScratch = std::make_unique<TqkTasks>(false);
  FCopy = FScratch->Add();
  TqkTrackingPause pause(FCopy);
  FCopy->Assign(event);
}

TqkEventBackup::~TqkEventBackup() = default;

void TqkEventBackup::Restore(TqkCustomEvent& event) const {
  TqkTrackingPause pause(&event);
  event.Assign(*FCopy);
  // Assign copies the scratch event's fields, so the ID is set back afterwards to the one recorded
  // at backup.
  event.SetEventID(FEventID);
}

TqkEditorRecurrence::TqkEditorRecurrence(TqkCustomEvent& event) : FEvent(event) {
  // Clears any result an earlier editor left, so Apply acts only on what this editing session
  // confirms.
  if (TqkRecurrence* rec = FEvent.Recurrence()) rec->EditorResult = rerNotEdited;
}

bool TqkEditorRecurrence::Offered() const {
  const TqkCustomEvents* events = FEvent.Events();
  // Not offered for an event outside a collection with recurrences, in occurrence mode, or for a
  // shared event.
  if (!events || !events->Recurrences() || events->Modes.OccurrenceMode || !FEvent.ShareID().isEmpty()) return false;
  const TqkRecurrence* rec = FEvent.Recurrence();
  return !rec || rec->EditSeries();
}

void TqkEditorRecurrence::Edit() {
  TqkRecurrences* recs = RecurrencesOf(FEvent);
  if (!recs) return;
  TqkRecurrence* rec = FEvent.Recurrence();
  // The snapshot is taken only on the first call, so Cancel restores the values from before every
  // repeated Edit.
  if (!FBackedUp) {
    FBackedUp = true;
    if (rec) {
      FPattern = rec->Pattern;
      FStartTime = rec->ApptStartTime;
      FEndTime = rec->ApptEndTime;
      FEditorResult = rerNotEdited;
      rec->EditorResult = rerNotEdited;
    }
  }
  if (rec) {
    rec->IsAppointment = FEvent.IsAppointment();
    rec->Edit();
  } else if (TqkRecurrence* made = recs->CreateForEvent(&FEvent)) {
    FMadeHere = true;
    made->SetEditSeries(true);
  }
}

const TqkRecurrence* TqkEditorRecurrence::Confirmed() const {
  const TqkRecurrence* rec = FEvent.Recurrence();
  return rec && rec->EditorResult == rerConfirmed ? rec : nullptr;
}

bool TqkEditorRecurrence::Apply() {
  TqkRecurrences* recs = RecurrencesOf(FEvent);
  TqkRecurrence* rec = FEvent.Recurrence();
  if (!recs || !rec) return true;
  if (rec->EditorResult == rerRemoved) {
    recs->RemoveRecurrence(rec, &FEvent, true);
    return true;
  }
  // Results other than removed or confirmed leave the series untouched and still count as success.
  if (rec->EditorResult != rerConfirmed) return true;
  if (rec->EditSeries()) recs->ApplySeriesChanges(rec, &FEvent);
  // The event is the master of the series, not an exception of it: the
  // values just saved are the series' own.
  FEvent.SetExceptionFields(QString());
  // A failed generation, or one that yields no occurrences, returns false and leaves edit-series
  // mode on.
  if (!recs->GenerateSeries(rec, &FEvent, rgsNew, rec->RangeStart, rec->RangeEnd) || rec->Occurrences().empty())
    return false;
  rec->SetEditSeries(false);
  rec->EndPatternEdit();
  return true;
}

void TqkEditorRecurrence::Cancel() {
  TqkRecurrences* recs = RecurrencesOf(FEvent);
  TqkRecurrence* rec = FEvent.Recurrence();
  if (!rec || !recs) return;
  rec->SetEditSeries(false);
  if (FMadeHere && !rec->Stored) {
    // Never stored: the store is not asked (it would write the event as a
    // single one, also a new event the user is discarding). The event
    // leaves the series first, then the series goes with any occurrences a
    // refused generation left.
    {
      TqkTrackingPause pause(&FEvent);
      FEvent.SetRecurrenceID(QString());
      FEvent.SetExceptionFields(QString());
    }
    recs->RemoveRecurrence(rec, nullptr, true);
  } else if (FMadeHere) {
    recs->RemoveRecurrence(rec, &FEvent, true);
  } else if (FBackedUp) {
    rec->Pattern = FPattern;
    rec->ApptStartTime = FStartTime;
    rec->ApptEndTime = FEndTime;
    rec->EditorResult = FEditorResult;
  }
}

}  // namespace cal
