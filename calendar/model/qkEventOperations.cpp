// The operations of the event collections that change the calendar as a
// whole: creating (also from other events and templates), copying and
// pasting, opening in the editor, deleting and sharing.
#include <QStringList>
#include <algorithm>
#include <utility>

#include "base/Guid.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {

// Makes a fresh id from base::NewId as a QString; every copy of a shared appointment carries the
// same one, which is how the deletion and sharing code below finds the copies.
QString NewShareId() { return QString::fromStdString(base::NewId()); }

// An item counts as read-only when it is itself or when the collection's resource is; a collection
// without a resource is judged by the item alone.
bool IsReadonlyItem(const TqkCustomEvents& events, const TqkCustomEvent& item) {
  return item.Readonly() || (events.Resource() && events.Resource()->Readonly());
}

}  // namespace

// --- opening ---------------------------------------------------------------------------

bool TqkCustomEvents::ChooseOccurrenceOrSeries(TqkCustomEvent* item) {
  // A non-recurring item needs no choice and passes. OccurrenceMode wins over SeriesMode when both
  // are set, and only when neither is set is the user asked: answer 0 opens the occurrence, 1 the
  // series, and a negative answer cancels the opening.
  TqkRecurrence* rec = item->Recurrence();
  if (!rec) return true;
  if (Modes.OccurrenceMode) {
    rec->SetEditSeries(false);
  } else if (Modes.SeriesMode) {
    rec->SetEditSeries(true);
  } else {
    const int answer = FServices.GetPrompt().Choose(
        QStringLiteral("Open Recurring Item"),
        QStringLiteral("\"%1\" is a recurring item.  Do you want to open only this occurrence or "
                       "the series?")
            .arg(item->Subject()),
        {QStringLiteral("Open this occurrence."), QStringLiteral("Open the series.")}, 0);
    if (answer < 0) return false;
    rec->SetEditSeries(answer == 1);
  }
  return true;
}

// A new item (state isInsert) skips the edit veto, the occurrence/series choice and the isEdit
// state, and is not stored here; its caller stores it with DoAfterCreate. For an existing item the
// result is true only when the user saved and the host or store took the values.
bool TqkCustomEvents::OpenInEditor(TqkCustomEvent* item) {
  if (!item) return false;
  const bool isNew = item->State() == isInsert;
  // Scoped guard that keeps the host busy for the whole call, so every early return below also
  // clears the busy state.
  struct TBusy {
    IqkEventHost* Host;
    explicit TBusy(IqkEventHost* h) : Host(h) {
      if (Host) Host->SetBusy(true);
    }
    ~TBusy() {
      if (Host) Host->SetBusy(false);
    }
  } busy(FHost);

  if (!isNew) {
    bool allow = true;
    DoBeforeEdit(item, allow);
    if (!allow) return false;
  }
  TqkRecurrence* rec = item->Recurrence();
  // Asked after the edit veto, so a refused edit never shows the prompt; cancelling it returns
  // false before the item leaves browse state.
  if (!isNew && !ChooseOccurrenceOrSeries(item)) return false;
  if (!isNew) item->SetState(isEdit);

  bool handled = false;
  bool save = false;
  DoBeforeShowEditor(item, handled, save);
  // When a BeforeShowEditor handler claims the editor, its saveChanges answer stands in for the
  // dialog's result.
  if (!handled) save = FServices.GetDialogs().EditEvent(*item, FIntervals);

  if (FHost) FHost->Refresh();
  bool stored = true;
  // Values are stored only when the user saved an existing item; a cancelled edit leaves stored
  // stays true and returns false through save.
  if (save && !isNew) stored = DoAfterEdit(item);
  if (!isNew) item->SetState(isBrowse);
  // The series flag set by ChooseOccurrenceOrSeries is cleared again, but only while the
  // recurrence is still listed in FRecurrences.
  if (rec && FRecurrences && FRecurrences->IndexOf(rec) >= 0) rec->SetEditSeries(false);
  if (!stored) {
    ReportStoreFailure();
    return false;
  }
  return save;
}

bool TqkAppointments::ShowEditor(TqkCustomEvent* item) { return OpenInEditor(item); }

bool TqkTasks::ShowEditor(TqkCustomEvent* item) { return OpenInEditor(item); }

// --- creating ----------------------------------------------------------------------------

TqkAppointment* TqkAppointments::CreateAppointment(
    const QString& startTime, const QString& endTime, base::TDateTime startDate,
    base::TDateTime endDate, const QString& subject, const QString& typeName, bool openEditor,
    bool allDay, bool useTemplate, int templateIndex, bool shared, bool testConflicts) {
  bool canCreate = true;
  DoBeforeCreate(canCreate);
  if (!canCreate) return nullptr;
  if (testConflicts) {
    const base::TDateTime start = DateTimeOf(startDate, startTime);
    // An empty end time is taken as 0.9999 of a day, just before midnight, so the conflict test
    // covers the rest of the end day. A conflict returns before any item exists.
    const base::TDateTime end = DateTimeOf(endDate, endTime.isEmpty() ? TimeText(0.9999) : endTime);
    if (CheckConflict(nullptr, allDay, start, end, nullptr, false).Conflict) return nullptr;
  }
  std::vector<IqkResource*> targets;
  // The share targets are chosen before the item is made, so cancelling the choice leaves nothing
  // to discard.
  if (shared && !ChooseShareTargets(nullptr, targets)) return nullptr;

  TqkAppointment* item = NewAppointment();
  if (shared) item->SetShareID(NewShareId());
  item->SetEndTime(endTime);
  item->SetStartTime(startTime);
  item->SetEndDate(endDate);
  item->SetStartDate(startDate);
  if (item->StartDateTime() > item->EndDateTime()) {
    // A midnight end on the start day ends that day; anything else is an
    // inverted span.
    item->SetEndTime(item->EndTime());
    // Still inverted after the end time was set again: the item is thrown away and the user is
    // told, so no inverted span reaches the store.
    if (item->StartDateTime() > item->EndDateTime()) {
      FServices.GetSound().Beep();
      FServices.GetPrompt().Error(QStringLiteral("Starting date/time must be before ending date/time!"));
      Discard(item);
      return nullptr;
    }
  }
  const TqkTemplateAppointment* defaultTemplate =
      FTemplateList ? FTemplateList->DefaultTemplate() : nullptr;
  // Type, its defaults and the subject come from the arguments when no template is used, or when
  // no template index was given and the list has no default template; example: useTemplate true,
  // templateIndex 2 and no default template skips this block.
  if (!useTemplate || (templateIndex == -1 && !defaultTemplate)) {
    item->SetEventTypeName(typeName);
    item->ApplyEventType(EventTypes().FindByName(typeName));
    if (!subject.isEmpty()) item->SetSubject(subject);
  }
  // Only switches all-day on; an item that already is all-day keeps it even when allDay is false.
  if (!item->AllDay()) item->SetAllDayAppt(allDay);
  // Example: start 23:00 with a 120-minute template gives 120/1440 = 0.0833 of a day, so the end
  // is 01:00 on the next day and both date and time are set from it.
  if (useTemplate && defaultTemplate && FTemplateList->CurrentTemplate() &&
      FTemplateList->CurrentTemplate()->DurationMinutes() != 0) {
    // The end follows from the template's duration, on a later day when it
    // passes midnight.
    const base::TDateTime end =
        item->StartDateTime() + FTemplateList->CurrentTemplate()->DurationMinutes() / 1440.0;
    item->SetEndDate(end);
    item->SetEndTime(TimeText(end));
  }
  if (openEditor) {
    // In isInsert state the editor neither asks BeforeEdit nor stores; a cancelled editor discards
    // the unsaved item.
    item->SetState(isInsert);
    const bool saved = ShowEditor(item);
    if (!saved) {
      Discard(item);
      return nullptr;
    }
  }
  item->SetState(isBrowse);
  // Repainting is left to the end of a batch while Updating() is true.
  if (!Updating() && FHost) FHost->Repaint();
  if (!DoAfterCreate(item)) {
    ReportStoreFailure();
    Discard(item);
    return nullptr;
  }
  // Copies go out only after the original is stored; the item already has its ShareID, so
  // ShareEventTo does not store it again, and its result does not change what is returned.
  if (shared) ShareEventTo(item, targets);
  return item;
}

TqkAppointment* TqkAppointments::CreateFromEvent(TqkCustomEvent* source, const QString& startTime,
                                                 base::TDateTime day, const QString& endTime,
                                                 bool openEditor) {
  if (!source) return nullptr;
  bool canCreate = true;
  DoBeforeCreate(canCreate);
  if (!canCreate) return nullptr;
  TqkAppointment* item = NewAppointment();
  item->Assign(*source);
  // In a day view the copy takes the view's default show-time-as caption and, when the view names
  // one, its event type instead of the source's.
  if (FHost && FHost->IsDayGrid()) {
    item->SetShowTimeAs(FShowTimeAsItems.DefaultCaption());
    const QString type = FHost->DefaultEventType();
    if (!type.isEmpty()) item->SetEventTypeName(type);
  }
  item->MoveTo(day, day, startTime, endTime, true);  // failing, it keeps the source's dates
  if (FHost) FHost->Repaint();
  if (openEditor) {
    item->SetState(isInsert);
    if (!ShowEditor(item)) {
      Discard(item);
      return nullptr;
    }
    item->SetState(isBrowse);
  }
  if (!DoAfterCreate(item)) {
    ReportStoreFailure();
    Discard(item);
    return nullptr;
  }
  return item;
}

TqkAppointment* TqkAppointments::CopyAppointment(TqkCustomEvent* source, bool openEditor,
                                                 bool testConflicts, const QString& startTime,
                                                 base::TDateTime day) {
  if (!source) return nullptr;
  bool canCreate = true;
  DoBeforeCreate(canCreate);
  if (!canCreate) return nullptr;
  TqkAppointment* item = nullptr;
  // Creation, copy and clearing of the exception fields are bracketed by BeginUpdate/EndUpdate;
  // the copy starts with no exception fields, whatever the source had.
  BeginUpdate();
  item = NewAppointment();
  item->SetState(isInsert);
  item->Assign(*source);
  item->SetExceptionFields(QString());
  EndUpdate();

  // Day chosen as: the argument, else the host's current day, else the source's own start date.
  // Example: source 09:00 for 90 minutes pasted on day D with no start time gives D 09:00 to D
  // 10:30; a 23:30 start gives an end at 01:00 the next day.
  base::TDateTime targetDay = day != 0 ? day : (FHost ? FHost->CurrentDay() : 0);
  if (targetDay == 0) targetDay = source->StartDate();
  const QString time = startTime.isEmpty() ? source->StartTime() : startTime;
  const base::TDateTime start = DateTimeOf(targetDay, time);
  const base::TDateTime end = start + source->DurationMinutes() / 1440.0;
  // MoveTo does the conflict test when asked; a refused move discards the copy before it is
  // stored.
  if (!item->MoveTo(base::DateOf(start), base::DateOf(end), TimeText(start), TimeText(end),
                    testConflicts)) {
    Discard(item);
    return nullptr;
  }
  item->SetState(isBrowse);
  if (openEditor) {
    item->SetState(isInsert);
    if (!ShowEditor(item)) {
      Discard(item);
      return nullptr;
    }
    item->SetState(isBrowse);
  }
  if (!DoAfterCreate(item)) {
    ReportStoreFailure();
    Discard(item);
    return nullptr;
  }
  return item;
}

bool TqkAppointments::ChooseTemplate(bool ask, int index) {
  bool confirmed = true;
  // Without a template list nothing is asked and true is returned; an index of -1 (or one the
  // dialog leaves negative) keeps the current template.
  if (ask && FTemplateList) confirmed = FServices.GetDialogs().PickTemplate(*FTemplateList, index);
  if (confirmed && index >= 0 && FTemplateList) FTemplateList->SetCurrentIndex(index);
  return confirmed;
}

// --- clipboard ----------------------------------------------------------------------------

bool TqkAppointments::CopyToClipboard(TqkCustomEvent* event) {
  if (!event || !FClipboard) return false;
  // A failure while adding or copying into the clipboard is shown to the user as an error and
  // reported as false instead of being passed on.
  try {
    TqkCustomEvent* item = FClipboard->Add();
    item->Assign(*event);
  } catch (const std::exception& e) {
    FServices.GetPrompt().Error(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

TqkAppointment* TqkAppointments::PasteFromClipboard(int index) {
  if (!FClipboard || FClipboard->Count() == 0) return nullptr;
  // A negative index takes the newest entry; example: three entries and index -1 read entry 2.
  TqkCustomEvent* clip = FClipboard->Event(index < 0 ? FClipboard->Count() - 1 : index);
  if (!clip) return nullptr;
  try {
    // The clipboard entry itself loses its ShareID, so the pasted appointment is never linked to
    // the share of the item it was copied from.
    clip->SetShareID(QString());
    TqkAppointments* target = this;
    // The paste goes to the host's current resource's collection when there is one, otherwise into
    // this collection.
    if (FHost && FHost->CurrentResource() && FHost->CurrentResource()->Appointments())
      target = FHost->CurrentResource()->Appointments();
    // An empty time makes CopyAppointment keep the clipboard entry's own start time; the copy is
    // conflict-tested and opens no editor.
    const QString time =
        FClipboard->UsePasteTime && FHost ? FHost->SelectedStartTime() : QString();
    return target->CopyAppointment(clip, false, true, time);
  } catch (const std::exception& e) {
    FServices.GetPrompt().Error(QString::fromStdString(e.what()));
    return nullptr;
  }
}

bool TqkAppointments::CutToClipboard(TqkCustomEvent* event) {
  TqkCustomEvent* item = event ? event : (FHost ? FHost->SelectedEvent() : nullptr);
  if (!item || !FClipboard) return false;
  if (!CopyToClipboard(item)) return false;
  TqkCustomEvents* owner = item->Events();
  // Deleted through the item's own collection, without a confirmation and silently, so a shared
  // item is removed from this calendar only.
  const bool deleted = owner && owner->DeleteItem(item, false, true);
  // A failed delete drops the entry just added, so a cut that did not happen leaves the clipboard
  // as it was.
  if (!deleted) FClipboard->Delete(FClipboard->Count() - 1);
  return deleted;
}

// --- deleting -------------------------------------------------------------------------------

bool TqkAppointments::DeleteItem(TqkCustomEvent* item, bool confirm, bool silent) {
  // Only items of this collection are deleted; others return false without any prompt.
  if (!item || IndexOf(item) < 0) return false;
  TqkPrompt& prompt = FServices.GetPrompt();
  if (IsReadonlyItem(*this, *item)) {
    FServices.GetSound().Beep();
    prompt.Information(QStringLiteral("You cannot delete a read-only item!"));
    return false;
  }
  TqkRecurrence* rec = item->Recurrence();
  bool fromAll = false;
  // A shared item asks "this one or all calendars" unless SeriesMode is on or the call is silent;
  // silent calls delete this copy only. Silent does not suppress the occurrence/series question
  // further down.
  if (!item->ShareID().isEmpty() && !Modes.SeriesMode && !silent) {
    const int answer = prompt.Choose(
        QStringLiteral("Confirm Delete"),
        QStringLiteral("\"%1\" is a shared calendar item. Do you want to delete it from all shared "
                       "calendars or just this one?")
            .arg(item->Subject()),
        {QStringLiteral("Delete this one only."), QStringLiteral("Delete from all calendars.")}, 0);
    if (answer < 0) return false;
    fromAll = answer == 1;
  }
  bool series = false;
  if (!rec || Modes.SeriesMode) {
    if (confirm &&
        !prompt.Confirm(QStringLiteral("Are you sure you want to delete the\rselected item?")))
      return false;
    series = rec != nullptr;
  } else {
    const int answer = prompt.Choose(
        QStringLiteral("Confirm Delete"),
        QStringLiteral("Do you want to delete all occurrences of the recurring item \"%1\", or just "
                       "this one?")
            .arg(item->Subject()),
        {QStringLiteral("Delete this occurrence."), QStringLiteral("Delete the series.")}, 0);
    if (answer < 0) return false;
    series = answer == 1;
  }

  bool allow = true;
  DoBeforeDelete(item, allow);
  if (!allow) return false;
  // The host lets go of its selection before the item is removed.
  if (FHost && FHost->SelectedEvent() == item) FHost->SelectEvent(nullptr);

  bool copiesDeleted = true;
  // The copies are gathered first and deleted afterwards, because each deletion changes the
  // collections being walked. They are deleted silently, so no further prompt and no nested
  // deletion of all copies.
  if (fromAll && FHost && FHost->Resources()) {
    // Every other copy once, each deleted from its own store.
    const QString shareId = item->ShareID();
    IqkResourceSet* resources = FHost->Resources();
    std::vector<std::pair<TqkAppointments*, TqkCustomEvent*>> copies;
    for (int r = 0; r < resources->ResourceCount(); ++r) {
      TqkAppointments* other = resources->Resource(r)->Appointments();
      if (!other) continue;
      for (int i = 0; i < other->Count(); ++i) {
        TqkCustomEvent* copy = other->Event(i);
        if (copy != item && copy->ShareID() == shareId) copies.emplace_back(other, copy);
      }
    }
    for (auto [other, copy] : copies) {
      if (other->IndexOf(copy) < 0) continue;  // went with an earlier deletion
      if (!other->DeleteItem(copy, false, true)) copiesDeleted = false;
    }
  }

  // The series is killed in the store first; only when that worked are the delete notification
  // sent and the recurrence dropped.
  if (rec && series) {
    if (!SendToStore(item, davKillRecur)) {
      ReportStoreFailure();
      return false;
    }
    DoAfterDelete(item);
    FRecurrences->DeleteRecurrence(rec->Index());
  } else if (rec) {
    // The exception date is written with the series (davWrite) in either
    // store model, so that the occurrence does not come back on the next load.
    const bool added = rec->ExceptDates().AddDate(item->StartDate());
    const bool ok = SendToStore(item, davWrite) && SendToStore(item, davKillRecurItem);
    if (!ok) {
      if (added) rec->ExceptDates().Remove(DayOf(item->StartDate()));
      ReportStoreFailure();
      return false;
    }
    DoAfterDelete(item);
    RemoveEvent(item);
  } else {
    DoAfterDelete(item);
    RemoveEvent(item);
  }
  if (FHost) FHost->Repaint();
  // The item itself is gone at this point; false only says that at least one shared copy could not
  // be deleted.
  return copiesDeleted;
}

// Works like the appointment version without shared items: the task is marked isDeleting once
// allowed, and every store failure restores its earlier state.
bool TqkTasks::DeleteItem(TqkCustomEvent* item, bool confirm, bool silent) {
  if (!item || IndexOf(item) < 0) return false;
  TqkPrompt& prompt = FServices.GetPrompt();
  if (IsReadonlyItem(*this, *item)) {
    FServices.GetSound().Beep();
    prompt.Information(QStringLiteral("You cannot delete a read-only item!"));
    return false;
  }
  TqkRecurrence* rec = item->Recurrence();
  bool series = false;
  if (!rec || Modes.SeriesMode) {
    if (confirm &&
        !prompt.Confirm(QStringLiteral("Are you sure you want to delete the\rselected item?")))
      return false;
    series = rec != nullptr;
  } else {
    const int answer = prompt.Choose(
        QStringLiteral("Confirm Delete"),
        QStringLiteral("Do you want to delete all occurrences of the recurring item \"%1\", or just "
                       "this one?")
            .arg(item->Subject()),
        {QStringLiteral("Delete this occurrence."), QStringLiteral("Delete the series.")}, 0);
    if (answer < 0) return false;
    series = answer == 1;
  }
  bool allow = true;
  DoBeforeDelete(item, allow);
  if (!allow) return false;
  const TqkRecordState previous = item->State();
  item->SetState(isDeleting);
  if (FHost && FHost->SelectedEvent() == item) FHost->SelectEvent(nullptr);

  if (rec && series) {
    if (!SendToStore(item, davKillRecur)) {
      item->SetState(previous);
      ReportStoreFailure();
      return false;
    }
    DoAfterDelete(item);
    FRecurrences->DeleteRecurrence(rec->Index());
  } else if (rec) {
    // A task occurrence is keyed by its due date, and only the series is written; no item verb is
    // sent.
    const bool added = rec->ExceptDates().AddDate(item->DueDate());
    if (!SendToStore(item, davWrite)) {
      if (added) rec->ExceptDates().Remove(DayOf(item->DueDate()));
      item->SetState(previous);
      ReportStoreFailure();
      return false;
    }
    DoAfterDelete(item);
    RemoveEvent(item);
  } else {
    DoAfterDelete(item);
    RemoveEvent(item);
  }
  if (FHost) FHost->Repaint();
  return true;
}

// --- sharing -------------------------------------------------------------------------------

bool TqkAppointments::ShareEvent(TqkCustomEvent* event) {
  if (!event) return false;
  std::vector<IqkResource*> targets;
  if (!ChooseShareTargets(event, targets)) return false;
  return ShareEventTo(event, targets);
}

bool TqkAppointments::ChooseShareTargets(TqkCustomEvent* event,
                                         std::vector<IqkResource*>& targets) {
  // Without a host resource set no dialog is shown and false is returned. "All resources" also
  // lists the event's own resource; ShareEventTo drops it later.
  targets.clear();
  IqkResourceSet* resources = FHost ? FHost->Resources() : nullptr;
  if (!resources) return false;
  switch (FServices.GetDialogs().ChooseShareTarget(event)) {
    case scAllResources:
      for (int i = 0; i < resources->ResourceCount(); ++i) targets.push_back(resources->Resource(i));
      break;
    case scSelectedResources:
      if (!FServices.GetDialogs().PickResources(*resources, targets)) return false;
      break;
    default:
      return false;
  }
  return !targets.empty();
}

// Targets are taken by value, so the filtering below never changes the caller's list.
bool TqkAppointments::ShareEventTo(TqkCustomEvent* event, std::vector<IqkResource*> targets) {
  IqkResourceSet* resources = FHost ? FHost->Resources() : nullptr;
  if (!event || !resources) return false;
  const base::TDateTime start = event->StartDateTime();
  const base::TDateTime end = event->EndDateTime();

  // Conflicts in the other resources' collections (the event's own are its
  // own business).
  TqkEventList conflicts;
  std::vector<IqkResource*> conflicting;
  for (int i = 0; i < resources->ResourceCount(); ++i) {
    IqkResource* r = resources->Resource(i);
    TqkAppointments* coll = r->Appointments();
    if (!coll || coll == this) continue;
    TqkEventList found;
    coll->CheckConflict(event, event->AllDay(), start, end, &found, true);
    // Existing copies of this same share do not count as conflicts; events without a ShareID never
    // match here.
    std::erase_if(found, [&](TqkCustomEvent* e) { return e->ShareID() == event->ShareID() && !e->ShareID().isEmpty(); });
    if (!found.empty()) {
      conflicting.push_back(r);
      conflicts.insert(conflicts.end(), found.begin(), found.end());
    }
  }
  if (!conflicts.empty()) {
    // "Create anyway" and "one by one" both keep every target; "cancel the affected" drops only
    // resources that had conflicts; cancel and "do not create" abort with false.
    switch (FServices.GetDialogs().ResolveConflicts(*event, conflicts)) {
      case cfaCreateAnyway:
      case cfaOneByOne:
        break;
      case cfaSkipAffected:
        std::erase_if(targets, [&](IqkResource* r) {
          return std::find(conflicting.begin(), conflicting.end(), r) != conflicting.end();
        });
        break;
      default:
        return false;
    }
  }
  std::erase_if(targets, [&](IqkResource* r) { return !r->Appointments() || r->Appointments() == this; });
  // Nothing left to share to counts as success.
  if (targets.empty()) return true;
  // An event shared for the first time gets its ShareID stored before any copy exists, through the
  // host when there is one, else straight to the store.
  if (event->ShareID().isEmpty()) {
    event->SetShareID(NewShareId());
    if (!(FHost ? FHost->AfterEdit(event) : SendToStore(event, davWrite))) {
      ReportStoreFailure();
      return false;
    }
  }
  bool allCopied = true;
  for (IqkResource* r : targets) {
    TqkAppointments* coll = r->Appointments();
    // A collection already holding a copy is skipped, so sharing the same event twice makes no
    // duplicates; copies keep the event's own start and are neither conflict-tested nor edited.
    if (coll->FindByShareID(event->ShareID())) continue;
    if (!coll->CopyAppointment(event, false, false, event->StartTime(), event->StartDate()))
      allCopied = false;
  }
  return allCopied;
}

// --- tasks ------------------------------------------------------------------------------------

TqkTask* TqkTasks::CreateTask(const QString& subject, const QString& typeName,
                              base::TDateTime start, base::TDateTime due, bool openEditor) {
  // Like CreateAppointment but without conflicts, templates or sharing; a cancelled editor or a
  // failed store removes the task with RemoveEvent.
  bool canCreate = true;
  DoBeforeCreate(canCreate);
  if (!canCreate) return nullptr;
  TqkTask* task = NewTask();
  task->SetStartDate(start);
  task->SetDueDate(due);
  task->SetEventTypeName(typeName);
  task->ApplyEventType(EventTypes().FindByName(typeName));
  if (!subject.isEmpty()) task->SetSubject(subject);
  if (openEditor) {
    task->SetState(isInsert);
    if (!ShowEditor(task)) {
      RemoveEvent(task);
      return nullptr;
    }
  }
  task->SetState(isBrowse);
  if (FHost) FHost->Refresh();
  if (!DoAfterCreate(task)) {
    ReportStoreFailure();
    RemoveEvent(task);
    return nullptr;
  }
  return task;
}

TqkTask* TqkTasks::CreateTaskFromEvent(TqkCustomEvent* source) {
  if (!source) return nullptr;
  bool canCreate = true;
  DoBeforeCreate(canCreate);
  if (!canCreate) return nullptr;
  TqkTask* task = NewTask();
  // The new task's own status and priority are kept before the copy and put back after it, so the
  // source's values never replace them.
  const QString status = task->Status();
  const QString priority = task->Priority();
  task->Assign(*source);
  task->SetEventTypeName(QStringLiteral("ToDo"));
  // The source's start date becomes the due date and the start is cleared to 0; the editor is
  // always opened here, and a cancel removes the task.
  task->SetDueDate(source->StartDate());
  task->SetStartDate(0);
  task->SetStatus(status);
  task->SetPriority(priority);
  task->SetState(isInsert);
  if (!ShowEditor(task)) {
    RemoveEvent(task);
    return nullptr;
  }
  task->SetState(isBrowse);
  if (!DoAfterCreate(task)) {
    ReportStoreFailure();
    RemoveEvent(task);
    return nullptr;
  }
  return task;
}

}  // namespace cal
