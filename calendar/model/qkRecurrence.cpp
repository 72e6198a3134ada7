/*
 * Keeps recurring events: each recurrence holds a pattern, a template event in a hidden collection
 * that carries the master's values, and a non-owning list of occurrence events in the owner
 * collection. TqkRecurrences creates, finds, removes and deletes recurrences. GenerateSeries
 * expands the pattern over a day range into occurrence events, settles appointment conflicts once
 * for the series, sets reminders and sends a new series to the store through the owner's
 * SendToStore. Pattern edits are tracked by comparing a snapshot taken at BeginPatternEdit.
 * ApplySeriesChanges copies a master's values to the template, the occurrences and the stored
 * exceptions while edit-series mode is on.
 */
#include "calendar/model/qkRecurrence.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/Guid.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {

// The first date of the pattern, looked for in the years after its start
// (the weekend move may put it a few days before StartDate).
std::optional<TqkDay> FirstPatternDay(const TqkRecurrencePattern& pattern) {
  // A custom rule has no search windows: its first expanded date is the answer, and an empty list
  // means no first day.
  if (pattern.Rule == rrCustom) {
    const TqkDateList dates = pattern.Expand();
    if (dates.IsEmpty()) return std::nullopt;
    return dates.At(0);
  }
  // A zero StartDate means the pattern has no start, so there is no first day to find.
  if (pattern.StartDate == 0) return std::nullopt;
  const TqkDay start = DayOf(pattern.StartDate);
  // The early start is clamped so it never falls before FirstCalendarDay.
  TqkDay from = std::max<TqkDay>(FirstCalendarDay, start - 3);
  // Widening windows: most patterns answer in the first.
  for (int years : {1, 8, 40}) {
    // For a start day S the windows are [S-3, S+366], [S+367, S+2928] and [S+2929, S+14640], each
    // capped at LastCalendarDay; they never overlap because `from` moves past the previous `to`.
    const TqkDay to = std::min<TqkDay>(LastCalendarDay, start + 366 * years);
    const TqkDateList dates = pattern.ExpandRange(from, to);
    if (!dates.IsEmpty()) return dates.At(0);
    from = to + 1;
    // Stops once the calendar's end is passed, so a late start does not expand empty ranges.
    if (from > LastCalendarDay) break;
  }
  return std::nullopt;
}

}  // namespace

// --- TqkRecurrence ------------------------------------------------------------------

TqkRecurrence::TqkRecurrence(TqkCollection* collection) : TqkCollectionItem(collection) {
  // Without a TqkRecurrences collection there is no hidden collection, and FTemplateEvent stays
  // null.
  if (TqkRecurrences* recs = Recurrences()) FTemplateEvent = recs->HiddenEvents().Add();
}

TqkRecurrence::~TqkRecurrence() {
  // The occurrences go with their recurrence. Each is taken out of the list
  // first, so that its own destructor finds nothing left to do here.
  std::vector<TqkCustomEvent*> occurrences = std::move(FOccurrences);
  // A moved-from vector is only valid but unspecified, so clearing it makes sure the list is empty
  // before any event is removed.
  FOccurrences.clear();
  for (TqkCustomEvent* event : occurrences) {
    // Occurrences that belong to no collection are skipped.
    if (TqkCustomEvents* events = event->Events()) events->RemoveEvent(event);
  }
  TqkRecurrences* recs = Recurrences();
  // The template is removed only when both it and the recurrences collection exist.
  if (FTemplateEvent && recs) recs->HiddenEvents().RemoveEvent(FTemplateEvent);
}

TqkRecurrences* TqkRecurrence::Recurrences() const {
  // Null when the item's collection is not a TqkRecurrences.
  return dynamic_cast<TqkRecurrences*>(FCollection);
}

TqkDateList TqkRecurrence::RecurDatesIn(base::TDateTime from, base::TDateTime to) const {
  // Both ends are cut to whole days, so a `to` carrying a time of day still includes that day's
  // dates.
  return Pattern.ExpandRange(DayOf(from), DayOf(to));
}

bool TqkRecurrence::HasOccurrence(const TqkCustomEvent* event) const {
  return std::find(FOccurrences.begin(), FOccurrences.end(), event) != FOccurrences.end();
}

void TqkRecurrence::AddOccurrence(TqkCustomEvent* event) {
  // Null and duplicate events are ignored, so relinking the same events again leaves each listed
  // once.
  if (event && !HasOccurrence(event)) FOccurrences.push_back(event);
}

// An event that is not listed is a no-op.
void TqkRecurrence::RemoveOccurrence(TqkCustomEvent* event) { std::erase(FOccurrences, event); }

// RecurrenceID and EventID are compared too, so changing either counts as a pattern change;
// ExceptDates are not included, so adding exceptions never marks the pattern as changed.
TqkPatternSnapshot TqkRecurrence::Snapshot() const {
  TqkPatternSnapshot s;
  s.RecurrenceID = RecurrenceID;
  s.Rule = Pattern.Rule;
  s.RuleType = Pattern.RuleType;
  s.Interval = Pattern.Interval;
  s.Modifier = Pattern.Modifier;
  s.StartDate = Pattern.StartDate;
  s.EndDate = Pattern.EndDate;
  s.Duration = Pattern.Duration;
  s.OccurSpecifier = Pattern.OccurSpecifier;
  s.StartOfWeek = Pattern.StartOfWeek;
  s.RecurEndType = Pattern.RecurEndType;
  s.WeekEndMove = Pattern.WeekEndMove;
  s.EventID = EventID;
  return s;
}

void TqkRecurrence::BeginPatternEdit() {
  FSnapshot = Snapshot();
  FChangedMark = false;
  FPatternEditing = true;
}

void TqkRecurrence::EndPatternEdit() {
  // Ending without a begun edit keeps the previous mark but still takes a fresh snapshot.
  if (FPatternEditing) FChangedMark = !(Snapshot() == FSnapshot);
  FPatternEditing = false;
  FSnapshot = Snapshot();
}

bool TqkRecurrence::PatternChanged() const {
  // Outside an edit the mark stays as EndPatternEdit set it, so later field changes do not show
  // until the next edit.
  return FPatternEditing ? !(Snapshot() == FSnapshot) : FChangedMark;
}

bool TqkRecurrence::ConfirmPatternChange(TqkPrompt& prompt) const {
  // No question is asked, and true is returned, when nothing changed or when the editor result is
  // rerNotEdited or rerRemoved.
  if (!PatternChanged() || EditorResult != rerConfirmed) return true;
  return prompt.Confirm(
      QStringLiteral("Changes to the recurrence pattern will generate new \rrecurring items. Any "
                     "exceptions associated with this \rrecurring event will be lost. Is this OK?"));
}

bool TqkRecurrence::Edit() {
  return EditRange(QString(), Pattern.StartDate, Pattern.EndDate);
}

bool TqkRecurrence::EditRange(const QString& caption, base::TDateTime start, base::TDateTime end) {
  TqkRecurrences* recs = Recurrences();
  TqkCustomEvents* owner = recs ? recs->Owner() : nullptr;
  // The edit is begun here and not ended, so PatternChanged during and after the dialog compares
  // against the pattern as it was when the dialog opened.
  BeginPatternEdit();
  TqkRecurrenceEditRequest request;
  request.IsAppointment = IsAppointment;
  // Without an owner collection the editor gets DefaultIntervals and default services.
  request.Intervals = owner ? owner->Intervals() : DefaultIntervals;
  // Only the date part goes in as the range start; the times travel as text.
  request.RangeStart = base::DateOf(start);
  request.StartTime = TimeText(start);
  request.EndTime = TimeText(end);
  request.TimeGroupCaption = caption;
  const TqkServices services = owner ? owner->Services() : TqkServices();
  return services.GetDialogs().EditRecurrence(*this, request);
}

void TqkRecurrence::Assign(const TqkRecurrence& source) {
  if (&source == this) return;
  RecurrenceID = source.RecurrenceID;
  EventID = source.EventID;
  MasterType = source.MasterType;
  Pattern = source.Pattern;
  IsAppointment = source.IsAppointment;
  ApptStartTime = source.ApptStartTime;
  // Occurrences, the template event, EditorResult, Stored, the last range and the edit flags keep
  // their own values.
  ApptEndTime = source.ApptEndTime;
}

// --- TqkRecurrences -------------------------------------------------------------------

TqkRecurrences::TqkRecurrences(TqkCustomEvents* owner) : FOwner(owner) {}

TqkRecurrences::~TqkRecurrences() {
  // The recurrences reach the hidden collection while they go.
  Clear();
}

TqkCustomEvents& TqkRecurrences::HiddenEvents() const {
  // Made on first use, when the owner's kind is known.
  if (!FHidden) {
    // Created lazily inside a const accessor, hence the const_cast.
    auto* self = const_cast<TqkRecurrences*>(this);
    if (dynamic_cast<TqkAppointments*>(FOwner))
      self->FHidden = std::make_unique<TqkAppointments>(false);
    else if (dynamic_cast<TqkTasks*>(FOwner))
      self->FHidden = std::make_unique<TqkTasks>(false);
    else
      self->FHidden = std::make_unique<TqkPlainEvents>(false);
    // Services are copied from the owner once, when the hidden collection is made.
    self->FHidden->SetServices(FOwner->Services());
  }
  return *FHidden;
}

std::unique_ptr<TqkCollectionItem> TqkRecurrences::CreateItem() {
  // Every item is a TqkRecurrence, which is what lets Recurrence and AddRecurrence use
  // static_cast.
  return std::make_unique<TqkRecurrence>(this);
}

TqkRecurrence* TqkRecurrences::AddRecurrence(TqkCustomEvent* event, TqkRecurrenceRule rule) {
  auto* rec = static_cast<TqkRecurrence*>(AddItem());
  rec->Pattern.Rule = rule;
  // Without an event, only a fresh id is set; EventID stays empty and IsAppointment keeps its
  // default.
  if (!event) {
    rec->RecurrenceID = QString::fromStdString(base::NewId());
    return rec;
  }
  // An event that already has a RecurrenceID keeps it, so events already naming that id still
  // match the new recurrence.
  rec->RecurrenceID = event->RecurrenceID().isEmpty() ? QString::fromStdString(base::NewId())
                                                      : event->RecurrenceID();
  rec->EventID = event->EventID();
  rec->IsAppointment = event->IsAppointment();
  event->SetRecurrenceID(rec->RecurrenceID);
  return rec;
}

TqkRecurrence* TqkRecurrences::FindRecurrence(const QString& id) const {
  // An empty id never matches, so events without a RecurrenceID are never linked.
  if (id.isEmpty()) return nullptr;
  // Linear search; with duplicate ids the first recurrence wins.
  for (int i = 0; i < Count(); ++i) {
    if (Recurrence(i)->RecurrenceID == id) return Recurrence(i);
  }
  return nullptr;
}

void TqkRecurrences::DeleteRecurrence(int index) {
  TqkRecurrence* rec = Recurrence(index);
  if (!rec) return;
  // The loop works on a copy, so the list may change while events are removed.
  const std::vector<TqkCustomEvent*> occurrences = rec->FOccurrences;
  for (TqkCustomEvent* event : occurrences) {
    // The id is cleared before removal, so a removed event no longer names this recurrence.
    event->SetRecurrenceID(QString());
    if (TqkCustomEvents* events = event->Events()) events->RemoveEvent(event);
  }
  rec->FOccurrences.clear();
  // The list is already empty, so the recurrence's destructor only has the template left to
  // remove.
  Delete(index);
}

bool TqkRecurrences::RemoveRecurrence(TqkRecurrence* recurrence, TqkCustomEvent* event,
                                      bool force) {
  // A null recurrence or one from another collection is answered false without asking the store.
  if (!recurrence || IndexOf(recurrence) < 0) return false;
  // With no event nothing is sent to the store, and the removal counts as stored.
  const bool stored = !event || FOwner->SendToStore(event, davRemoveRecur);
  if (!stored && !force) return false;
  const std::vector<TqkCustomEvent*> occurrences = recurrence->FOccurrences;
  for (TqkCustomEvent* other : occurrences) {
    // The given event stays in its collection and becomes a single event.
    if (other == event) continue;
    other->SetRecurrenceID(QString());
    if (TqkCustomEvents* events = other->Events()) events->RemoveEvent(other);
  }
  if (event) {
    // The pause keeps these two changes out of the change protocol.
    TqkTrackingPause pause(event);
    event->SetRecurrenceID(QString());
    event->SetExceptionFields(QString());
  }
  recurrence->FOccurrences.clear();
  Delete(IndexOf(recurrence));
  // With `force` after a refusal the recurrence is gone, yet false is still answered.
  return stored;
}

TqkRecurrence* TqkRecurrences::CreateForEvent(TqkCustomEvent* event) {
  if (!event) return nullptr;
  IqkEventHost* host = FOwner->Host();
  bool canCreate = true;
  // The host may refuse by setting canCreate to false; then nothing is created.
  if (host) host->BeforeCreateRecurrence(event, canCreate);
  if (!canCreate) return nullptr;
  TqkRecurrence* rec = AddRecurrence(event, rrWeekly);
  rec->IsAppointment = event->IsAppointment();
  rec->Pattern.StartDate = event->KeyDateTime();
  rec->Pattern.EndDate = event->EndDateTime();
  rec->Pattern.RecurEndType = retCount;
  // Cancel undoes everything: the event's id is cleared, the recurrence is deleted and the host's
  // after-create is not called.
  if (!rec->Edit()) {
    event->SetRecurrenceID(QString());
    Delete(IndexOf(rec));
    return nullptr;
  }
  if (host) host->AfterCreateRecurrence(event, rec, rcsNoSeries);
  return rec;
}

void TqkRecurrences::RelinkOccurrences() {
  // Only adds: entries for events that no longer name the recurrence are left alone, and events
  // whose id matches no recurrence are skipped.
  for (int i = 0; i < FOwner->Count(); ++i) {
    TqkCustomEvent* event = FOwner->Event(i);
    if (TqkRecurrence* rec = FindRecurrence(event->RecurrenceID())) rec->AddOccurrence(event);
  }
}

// Series generation: the numbered steps of the recurrence's contract.
bool TqkRecurrences::GenerateSeries(TqkRecurrence* recurrence, TqkCustomEvent* master,
                                    TqkRecurrenceGenerateState state, base::TDateTime rangeStart,
                                    base::TDateTime rangeEnd) {
  if (!recurrence || IndexOf(recurrence) < 0) return false;
  TqkRecurrence& rec = *recurrence;
  TqkCustomEvent* const tmpl = rec.TemplateEvent();
  // 1. The master: the given event, or the template.
  const bool masterGiven = master && master != tmpl;
  TqkCustomEvent* const m = masterGiven ? master : tmpl;
  const bool appointments = m->IsAppointment();
  IqkEventHost* host = FOwner->Host();
  const TqkServices& services = FOwner->Services();

  // 2. The range: the host's visible days, else the whole pattern.
  if (rangeStart == 0 && host) rangeStart = host->FirstVisibleDay();
  if (rangeEnd == 0 && host) rangeEnd = host->LastVisibleDay();
  if (rangeStart == 0) rangeStart = static_cast<base::TDateTime>(FirstCalendarDay);
  if (rangeEnd == 0) rangeEnd = static_cast<base::TDateTime>(LastCalendarDay);
  rangeStart = base::DateOf(rangeStart);
  rangeEnd = base::DateOf(rangeEnd);
  // 3. The host may change the range or refuse.
  if (masterGiven && m->Events() == FOwner && host) {
    bool canGenerate = true;
    host->GenerateRecurrenceSeries(m, &rec, state, rangeStart, rangeEnd, canGenerate);
    if (!canGenerate) return false;
  }
  // The range is recorded before generation, so it is kept even when generation stops later.
  rec.RangeStart = rangeStart;
  rec.RangeEnd = rangeEnd;

  // 12. However generation ends, every event of the collection that names a
  // recurrence is in its occurrence list again.
  struct TRelink {
    TqkRecurrences* Recs;
    // Declared before editSeries, so it is destroyed after it: the edit-series flag is restored
    // first, then the occurrence lists are rebuilt on every return from here on.
    ~TRelink() { Recs->RelinkOccurrences(); }
  } relink{this};
  // 4. Series edit mode for the duration of the generation.
  struct TEditSeries {
    TqkRecurrence& Rec;
    bool Saved;
    explicit TEditSeries(TqkRecurrence& r) : Rec(r), Saved(r.EditSeries()) { Rec.SetEditSeries(true); }
    ~TEditSeries() { Rec.SetEditSeries(Saved); }
  } editSeries(rec);

  // Copies the master into the template without the change protocol; does nothing when no master
  // was given.
  auto templateTakesMaster = [&] {
    if (!masterGiven) return;
    TqkTrackingPause pause(tmpl);
    tmpl->Assign(*m);
  };
  // 5. A new pattern starts without exceptions.
  if (state == rgsNew) {
    rec.ExceptDates().Clear();
    templateTakesMaster();
  }
  // 6. The plain occurrences of the last generation go.
  {
    // Only plain occurrences go: the master and events with ExceptionFields stay in their
    // collection, drop out of the list, and are linked again by TRelink.
    const std::vector<TqkCustomEvent*> old = rec.FOccurrences;
    rec.FOccurrences.clear();
    for (TqkCustomEvent* event : old) {
      if (event != m && event->ExceptionFields().trimmed().isEmpty() && event->Events())
        event->Events()->RemoveEvent(event);
    }
  }
  // A stored series is killed in the store before regeneration; a refusal stops generation and
  // leaves Stored true.
  if (state == rgsNew && rec.Stored && FOwner->DataAction()) {
    if (!FOwner->SendToStore(m, davKillRecur)) return false;
    rec.Stored = false;
    templateTakesMaster();
  }

  // 7. The dates: those of the range, and the pattern's first (the master's
  // own occurrence).
  const TqkDateList dates = rec.RecurDatesIn(rangeStart, rangeEnd);
  const std::optional<TqkDay> firstDay = FirstPatternDay(rec.Pattern);

  // The master's span, moved to a day.
  const base::TDateTime masterStart = m->StartDateTime();
  // For a master at 09:30 lasting 90 minutes, startMinute is 570 and each day's span runs from
  // 09:30 to start + 90/1440 = 0.0625 days; a negative duration counts as zero.
  const int startMinute = MinuteOfDay(masterStart);
  const int spanMinutes = std::max(0, m->DurationMinutes());
  auto spanOn = [&](TqkDay d, base::TDateTime& start, base::TDateTime& end) {
    start = DayPlusMinutes(d, startMinute);
    end = start + spanMinutes / 1440.0;
  };

  // 8. New appointments: the conflicts of the whole series, decided once.
  bool scheduleAnyway = false, skipConflicting = false, oneByOne = false;
  std::set<TqkDay> conflictDays;
  auto* appts = dynamic_cast<TqkAppointments*>(FOwner);
  // Conflicts are checked only for a new appointment series in an appointments collection; `found`
  // gathers the conflicts of every date.
  if (appointments && state == rgsNew && appts) {
    TqkEventList found;
    for (TqkDay d : dates) {
      if (rec.ExceptDates().Contains(d)) continue;
      base::TDateTime start, end;
      spanOn(d, start, end);
      const TqkConflictResult r =
          appts->CheckConflictsOverResources(masterGiven ? m : nullptr, start, end, found, true);
      // A time-block conflict on any date stops generation before any occurrence is made.
      if (r.Kind == ckTimeBlock) return false;
    }
    if (!found.empty()) {
      for (TqkCustomEvent* e : found) conflictDays.insert(DayOf(e->StartDate()));
      // One dialog for the whole series; any answer other than the three choices stops generation.
      switch (services.GetDialogs().ResolveConflicts(*m, found)) {
        case cfaCreateAnyway: scheduleAnyway = true; break;
        case cfaSkipAffected: skipConflicting = true; break;
        case cfaOneByOne: oneByOne = true; break;
        default: return false;
      }
    }
  }

  // 9. The occurrences of the range.
  IqkReminderList* reminders = FOwner->ReminderList();
  for (TqkDay d : dates) {
    if (rec.ExceptDates().Contains(d)) continue;
    // Skipped dates become exceptions, so later generations do not make them again.
    if (skipConflicting && conflictDays.count(d)) {
      rec.ExceptDates().Add(d);
      continue;
    }
    const bool isFirst = firstDay && *firstDay == d;
    // The pattern's first day reuses the master itself; every other date gets a new event of the
    // owner collection.
    TqkCustomEvent* occ = isFirst && masterGiven ? m : FOwner->Add();
    {
      TqkTrackingPause pause(occ);
      occ->SetRecurrenceID(rec.RecurrenceID);
      // The copy is made under the pause, so occurrences are not treated as changed events.
      if (occ != m) occ->Assign(*m);
    }
    // Non-appointments only take the day as their due date: no conflict handling, moving or
    // reminder.
    if (!appointments) {
      TqkTrackingPause pause(occ);
      occ->SetDueDate(d);
      continue;
    }
    auto* appt = dynamic_cast<TqkAppointment*>(occ);
    if (scheduleAnyway) occ->SetConflictAccepted(true);
    base::TDateTime start, end;
    spanOn(d, start, end);
    bool moved = false;
    if (appt) {
      TqkTrackingPause pause(occ);
      // MoveToSpan answering false, for instance when a one-by-one conflict check turns the date
      // down, leaves the occurrence unmoved.
      moved = appt->MoveToSpan(start, end, oneByOne);
    }
    if (!moved) {
      // An unmoved copy is removed, while the master stays; either way the date becomes an
      // exception.
      if (occ != m) FOwner->RemoveEvent(occ);
      rec.ExceptDates().Add(d);
      continue;
    }
    // A reminder is set only when the master has one, and the event is added to the list once when
    // ComputeReminder answers raSet.
    if (m->Reminder() && reminders) {
      TqkTrackingPause pause(occ);
      if (reminders->ComputeReminder(*FOwner, *occ, QString(), 0, -1, false) == raSet) {
        if (!reminders->Contains(occ)) reminders->AddReminderItem(occ);
      }
    }
  }

  // 10. The template keeps the master's values.
  if (masterGiven) {
    TqkTrackingPause pause(tmpl);
    tmpl->Assign(*m);
    tmpl->SetRecurrenceID(rec.RecurrenceID);
  }
  // 11. A new series is stored.
  bool stored = true;
  // Only a new series is stored, and only when the owner has a data action.
  if (state == rgsNew && FOwner->DataAction()) {
    if (host) host->AfterCreateRecurrence(m, &rec, rcsHasSeries);
    const QString id = m->RecurrenceID();
    // The master's record as a single event, put back when the series is
    // refused after that record was deleted (record-per-event model).
    bool singleDeleted = false;
    // In the record-per-event model the master's single record is deleted first, with its id
    // cleared for that request, then the id is restored.
    if (FOwner->DataAction()->RecurDataModel() == rdmRecordPerEvent) {
      {
        TqkTrackingPause pause(m);
        m->SetRecurrenceID(QString());
        singleDeleted = FOwner->SendToStore(m, davDelete);
      }
      TqkTrackingPause pause(m);
      m->SetRecurrenceID(id);
    }
    stored = FOwner->SendToStore(m, davCreate);
    rec.Stored = stored;
    // When the series is refused after the single record was deleted, that record is created
    // again; the answer to this request is not checked.
    if (!stored && singleDeleted) {
      TqkTrackingPause pause(m);
      m->SetRecurrenceID(QString());
      FOwner->SendToStore(m, davCreate);
      m->SetRecurrenceID(id);
    }
  }
  // States other than rgsNew answer true once they get this far.
  return stored;
}

void TqkRecurrences::ApplySeriesChanges(TqkRecurrence* recurrence, TqkCustomEvent* master) {
  if (!recurrence || !master || IndexOf(recurrence) < 0) return;
  TqkRecurrence& rec = *recurrence;
  struct TEditSeries {
    TqkRecurrence& Rec;
    bool Saved;
    explicit TEditSeries(TqkRecurrence& r) : Rec(r), Saved(r.EditSeries()) { Rec.SetEditSeries(true); }
    ~TEditSeries() { Rec.SetEditSeries(Saved); }
  } editSeries(rec);

  auto takeValues = [&](TqkCustomEvent* event) {
    // An event whose SetEditing(true) answers false is skipped.
    if (!event->SetEditing(true)) return;
    event->AssignValues(*master);
    event->SetEditing(false);
  };
  // The template takes the values unless it is the master itself.
  if (TqkCustomEvent* tmpl = rec.TemplateEvent(); tmpl && tmpl != master) takeValues(tmpl);
  const std::vector<TqkCustomEvent*> occurrences = rec.FOccurrences;
  for (TqkCustomEvent* event : occurrences) {
    // Checked against the live list, since an earlier event's edit may have changed it.
    if (event != master && rec.HasOccurrence(event)) takeValues(event);
  }
  // Stored exceptions of the series that are not (or no longer) listed.
  for (int i = 0; i < FOwner->Count(); ++i) {
    TqkCustomEvent* event = FOwner->Event(i);
    if (event == master || event->RecurrenceID() != rec.RecurrenceID) continue;
    if (event->ExceptionFields().trimmed().isEmpty()) continue;
    if (std::find(occurrences.begin(), occurrences.end(), event) != occurrences.end()) continue;
    takeValues(event);
  }
}

}  // namespace cal
