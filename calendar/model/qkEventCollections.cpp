/*
 * Implements the event collections: a flat date index of appointment draw items, the common event
 * collection with its lookups, removal and notification chain, and the appointment, task,
 * clipboard, plain and template forms. Each Do notification runs the collection's own handler and
 * then forwards to FHost; where an allow flag exists, the host is asked only if the handler left
 * it true. Delete, Clear, Discard and the DeleteItem overrides all remove through RemoveEvent.
 * Destructors null FHost first, so removal never calls the host.
 */
#include "calendar/model/qkEventCollections.h"

#include <algorithm>

#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

// --- TqkEventIndexer -------------------------------------------------------------

void TqkEventIndexer::Add(TqkApptDrawItem* item) { FEntries.push_back({item->Day, item}); }

// Every entry whose draw item points at the appointment is dropped, since one appointment may have
// several entries.
void TqkEventIndexer::Remove(const TqkAppointment* appointment) {
  std::erase_if(FEntries, [&](const TEntry& e) { return e.Item->Appointment == appointment; });
}

void TqkEventIndexer::SortByDate() {
  std::sort(FEntries.begin(), FEntries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Day < b.Day; });
}

// Linear scans by pointer identity; each returns the first match in the current order, or -1.
int TqkEventIndexer::IndexOf(const TqkApptDrawItem* item) const {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Item == item) return static_cast<int>(i);
  }
  return -1;
}

int TqkEventIndexer::IndexOfAppointment(const TqkAppointment* appointment) const {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Item->Appointment == appointment) return static_cast<int>(i);
  }
  return -1;
}

int TqkEventIndexer::CountOf(const TqkAppointment* appointment) const {
  return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
    return e.Item->Appointment == appointment;
  }));
}

// --- TqkCustomEvents -------------------------------------------------------------

TqkCustomEvents::TqkCustomEvents(bool withRecurrences) {
  // Each collection starts with the standard event types in its own list, which EventTypes falls
  // back to when no shared list is linked.
  FOwnEventTypes.AddStandardTypes();
  if (withRecurrences) FRecurrences = std::make_unique<TqkRecurrences>(this);
}

TqkCustomEvents::~TqkCustomEvents() {
  // Events are destroyed while this is still an event collection, and
  // without calling back into a host that may be gone already.
  FHost = nullptr;
  Clear();
  FRecurrences.reset();
}

TqkCustomEvent* TqkCustomEvents::Add() {
  auto* event = static_cast<TqkCustomEvent*>(AddItem());
  event->SetState(isBrowse);
  return event;
}

TqkEventTypes& TqkCustomEvents::EventTypes() const {
  return FEventTypeList ? FEventTypeList->EventTypes() : FOwnEventTypes;
}

bool TqkCustomEvents::Loading() const { return DataAction() && DataAction()->Busy(); }

TConflictingAppt TqkCustomEvents::EffectivePolicy() const {
  return FResource ? FResource->ConflictingAppt() : ConflictingAppt;
}

TqkCustomEvent* TqkCustomEvents::FindByID(const QString& id) const {
  for (int i = Count() - 1; i >= 0; --i) {
    if (Event(i)->EventID() == id) return Event(i);
  }
  return nullptr;
}

TqkCustomEvent* TqkCustomEvents::FindByShareID(const QString& id) const {
  // An empty id would match every event without a ShareID, so it is rejected before the scan.
  if (id.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (Event(i)->ShareID() == id) return Event(i);
  }
  return nullptr;
}

TqkRecurrence* TqkCustomEvents::FindRecurrence(const QString& id) const {
  return FRecurrences ? FRecurrences->FindRecurrence(id) : nullptr;
}

void TqkCustomEvents::Delete(int index) {
  if (TqkCustomEvent* event = Event(index)) RemoveEvent(event);
}

void TqkCustomEvents::RemoveEvent(TqkCustomEvent* event) {
  // Extract detaches the event and hands over ownership; when it returns nothing the call stops.
  // The host hears of the removal while the event is still alive, and only then is the event
  // destroyed.
  std::unique_ptr<TqkCollectionItem> owned = Extract(event);
  if (!owned) return;
  if (FHost) FHost->EventRemoved(event);
  owned.reset();
}

// Recurrences are cleared first and reminder entries removed while their events still exist. The
// events then go one at a time from the last through RemoveEvent, which tells the host of each
// unless FHost is null.
void TqkCustomEvents::Clear() {
  if (FRecurrences) FRecurrences->Clear();
  if (FReminderList) {
    FReminderList->ClearShown();
    for (int i = 0; i < Count(); ++i) {
      if (FReminderList->Contains(Event(i))) FReminderList->RemoveReminderItem(Event(i));
    }
  }
  while (Count() > 0) RemoveEvent(Event(Count() - 1));
}

void TqkCustomEvents::MoveEvent(TqkCustomEvent* event, base::TDateTime date,
                                const QString& timeText) {
  // The shift is counted in whole days from the old start to the new day. Example: start 100 and
  // date 103.5 give shift 3, so an end of 102 becomes 105.
  const base::TDateTime shift = base::DateOf(date) - event->StartDate();
  event->SetStartDate(date);
  event->SetStartTime(timeText);
  // An EndDate of 0 counts as unset and is left as it is.
  if (event->EndDate() != 0) event->SetEndDate(event->EndDate() + shift);
}

void TqkCustomEvents::UpdateEnded() {
  if (FHost) FHost->Refresh();
}

void TqkCustomEvents::ReportStoreFailure() const {
  FServices.GetPrompt().Error(QStringLiteral("The calendar could not store this change."));
}

// --- notifications ---

void TqkCustomEvents::DoBeforeEdit(TqkCustomEvent* event, bool& allow) {
  FEditStart = event->StartDateTime();
  FEditEnd = event->EndDateTime();
  if (OnBeforeEdit) OnBeforeEdit(*this, event, allow);
  if (allow && FHost) FHost->BeforeEdit(event, allow);
}

bool TqkCustomEvents::DoAfterEdit(TqkCustomEvent* event) {
  if (event->StartDateTime() != FEditStart || event->EndDateTime() != FEditEnd)
    DoRescheduled(event);
  if (OnAfterEdit) OnAfterEdit(*this, event);
  // The host stores the event when there is one; otherwise the collection sends davWrite itself.
  // The copies below can only turn this result to false.
  bool stored = FHost ? FHost->AfterEdit(event) : SendToStore(event, davWrite);
  // The other copies of a shared event take its new values.
  if (!event->ShareID().isEmpty() && FHost && FHost->Resources()) {
    IqkResourceSet* resources = FHost->Resources();
    for (int r = 0; r < resources->ResourceCount(); ++r) {
      TqkAppointments* other = resources->Resource(r)->Appointments();
      if (!other) continue;
      for (int i = 0; i < other->Count(); ++i) {
        TqkCustomEvent* copy = other->Event(i);
        // The edited event itself is skipped; each other event with the same ShareID takes its
        // values through Assign and is written through its own collection.
        if (copy == event || copy->ShareID() != event->ShareID()) continue;
        copy->Assign(*event);
        if (!other->SendToStore(copy, davWrite)) stored = false;
      }
    }
  }
  return stored;
}

void TqkCustomEvents::DoBeforeCreate(bool& canCreate) {
  if (OnBeforeCreate) OnBeforeCreate(*this, canCreate);
  if (canCreate && FHost) FHost->BeforeCreate(canCreate);
}

bool TqkCustomEvents::DoAfterCreate(TqkCustomEvent* event) {
  if (OnAfterCreate) OnAfterCreate(*this, event);
  return FHost ? FHost->AfterCreate(event) : SendToStore(event, davCreate);
}

void TqkCustomEvents::DoBeforeDelete(TqkCustomEvent* event, bool& allow) {
  if (OnBeforeDelete) OnBeforeDelete(*this, event, allow);
  // A handler refusal stops here, so neither the host nor the store sees the delete.
  if (!allow) return;
  // Without a host, only an event with no RecurrenceID is deleted from the store here; for an
  // occurrence, allow stays as the handler left it.
  if (FHost)
    FHost->BeforeDelete(event, allow);
  else if (event->RecurrenceID().isEmpty())
    allow = SendToStore(event, davDelete);
}

void TqkCustomEvents::DoAfterDelete(TqkCustomEvent* event) {
  if (OnAfterDelete) OnAfterDelete(*this, event);
  if (FHost) FHost->AfterDelete(event);
}

void TqkCustomEvents::DoRescheduled(TqkCustomEvent* event) {
  if (event->State() == isInsert) return;
  if (OnRescheduled) OnRescheduled(*this, event);
  if (FHost) FHost->Rescheduled(event);
}

void TqkCustomEvents::DoRescheduling(TqkCustomEvent* event, base::TDateTime newStart,
                                     base::TDateTime newEnd, bool& allow) {
  if (OnRescheduling) OnRescheduling(*this, event, newStart, newEnd, allow);
  if (allow && FHost) FHost->Rescheduling(event, newStart, newEnd, allow);
}

void TqkCustomEvents::DoBeforeShowEditor(TqkCustomEvent* event, bool& handled, bool& saveChanges) {
  if (OnBeforeShowEditor) OnBeforeShowEditor(event, handled, saveChanges);
  if (FHost) FHost->BeforeShowEditor(event, handled, saveChanges);
}

void TqkCustomEvents::DoBeforeResourceChange(TqkCustomEvent* event, IqkResource* oldResource,
                                             IqkResource* newResource, bool& allow) {
  if (OnBeforeResourceChange) OnBeforeResourceChange(*this, event, oldResource, newResource, allow);
  if (allow && FHost) FHost->BeforeResourceChange(event, oldResource, newResource, allow);
}

void TqkCustomEvents::DoAfterResourceChange(TqkCustomEvent* event) {
  if (OnAfterResourceChange) OnAfterResourceChange(*this, event);
  if (FHost) FHost->AfterResourceChange(event);
}

void TqkCustomEvents::BeforeEditItem(TqkCollectionItem* item, bool& allow) {
  DoBeforeEdit(static_cast<TqkCustomEvent*>(item), allow);
}

void TqkCustomEvents::AfterEditItem(TqkCollectionItem* item) {
  if (!DoAfterEdit(static_cast<TqkCustomEvent*>(item))) ReportStoreFailure();
}

// --- TqkAppointments ---------------------------------------------------------------

TqkAppointments::TqkAppointments(bool withRecurrences) : TqkCustomEvents(withRecurrences) {
  FShowTimeAsItems.AddStandardItems();
}

TqkAppointments::~TqkAppointments() {
  // FHost is nulled before Clear so that no event removed during destruction calls back into a
  // host. The events are removed while the object is still a TqkAppointments.
  FHost = nullptr;
  Clear();
}

std::unique_ptr<TqkCollectionItem> TqkAppointments::CreateItem() {
  return std::make_unique<TqkAppointment>(this);
}

TqkCustomEvent* TqkAppointments::Add() {
  TqkCustomEvent* item = TqkCustomEvents::Add();
  // Outside loading, the current template's values are copied in; during loading, new events stay
  // as the base Add made them.
  if (!Loading() && FTemplateList) {
    if (const TqkTemplateAppointment* t = FTemplateList->CurrentTemplate()) {
      item->Assign(*t);
      if (item->Subject().isEmpty()) item->SetSubject(t->TemplateName);
      if (item->DurationMinutes() == 0 && t->DurationMinutes() != 0)
        item->SetDurationMinutes(t->DurationMinutes());
    }
  }
  return item;
}

void TqkAppointments::Discard(TqkCustomEvent* item) { RemoveEvent(item); }

void TqkAppointments::MoveSelection(int delta, TSelectMode mode) {
  // Only a day-grid host with indexed items can move the selection; otherwise nothing changes.
  if (!FHost || !FHost->IsDayGrid() || FIndexer.Count() == 0) return;
  const int count = FIndexer.Count();
  int pos = 0;
  // The move starts from the selected appointment's first indexed entry. With no selection, a
  // selection that is not an appointment, or one not in the index, it starts from 0.
  if (auto* selected = dynamic_cast<TqkAppointment*>(FHost->SelectedEvent())) {
    const int at = FIndexer.IndexOfAppointment(selected);
    if (at >= 0) pos = at;
  }
  switch (mode) {
    case smFirst: pos = 0; break;
    case smLast: pos = count - 1; break;
    case smRelative: pos += delta; break;
  }
  // Out-of-range positions wrap or clamp. Example: with 5 entries and the selection at 4,
  // smRelative +1 gives 5, which becomes 0 with wrapping and 4 without; -1 becomes 4 or 0.
  const bool wrap = FHost->NavigateWrap();
  if (pos < 0) pos = wrap ? count - 1 : 0;
  if (pos >= count) pos = wrap ? 0 : count - 1;
  FHost->SelectEvent(FIndexer.Entry(pos).Item->Appointment);
}

// --- TqkTasks ------------------------------------------------------------------------

TqkTasks::TqkTasks(bool withRecurrences) : TqkCustomEvents(withRecurrences) {}

TqkTasks::~TqkTasks() {
  // FHost is nulled first, so TqkTasks::Clear skips clearing the host's selection during
  // destruction.
  FHost = nullptr;
  Clear();
}

std::unique_ptr<TqkCollectionItem> TqkTasks::CreateItem() { return std::make_unique<TqkTask>(this); }

void TqkTasks::Clear() {
  if (FHost) FHost->SelectEvent(nullptr);
  TqkCustomEvents::Clear();
}

TqkTask* TqkTasks::NewTask() {
  auto* task = static_cast<TqkTask*>(Add());
  // Dates come from the services clock. A task made on day 100 starts on day 100 and is due on day
  // 101.
  const base::TDateTime today = FServices.GetClock().Today();
  task->SetStartDate(today);
  task->SetDueDate(today + 1);
  task->SetStatus(QStringLiteral("Not Started"));
  task->SetPriority(QStringLiteral("Normal"));
  if (FHost) FHost->NewTaskAdded(task);
  return task;
}

// --- clipboard, plain events, templates --------------------------------------------------

std::unique_ptr<TqkCollectionItem> TqkEventsClipBoard::CreateItem() {
  return std::make_unique<TqkAppointment>(this);
}

// The confirm and silent flags are ignored; an item not in this collection answers false and is
// left alone.
bool TqkEventsClipBoard::DeleteItem(TqkCustomEvent* item, bool, bool) {
  if (IndexOf(item) < 0) return false;
  RemoveEvent(item);
  return true;
}

std::unique_ptr<TqkCollectionItem> TqkPlainEvents::CreateItem() {
  return std::make_unique<TqkCustomEvent>(this);
}

bool TqkPlainEvents::DeleteItem(TqkCustomEvent* item, bool, bool) {
  if (IndexOf(item) < 0) return false;
  RemoveEvent(item);
  return true;
}

std::unique_ptr<TqkCollectionItem> TqkApptTemplates::CreateItem() {
  return std::make_unique<TqkTemplateAppointment>(this);
}

TqkTemplateAppointment* TqkApptTemplateList::CurrentTemplate() const {
  return FTemplates.Template(FCurrentIndex);
}

TqkTemplateAppointment* TqkApptTemplateList::DefaultTemplate() const {
  return FTemplates.Template(DefaultIndex);
}

}  // namespace cal
