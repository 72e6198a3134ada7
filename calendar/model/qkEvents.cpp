/*
 * Implements the event model: attachment lists, the common event base with its change protocol for
 * recurring events, appointments that place themselves in day columns, and template appointments.
 * Almost every property setter goes through Track and CheckChange, which decide whether a change
 * to an occurrence of a recurrence is allowed, only recorded in ExceptionFields, or turns the
 * occurrence into a stored exception through the collection's data action. Date and time setters
 * then call Reindex, which for appointments rebuilds one draw item per covered day in the
 * collection's indexer. Visual setters call Changed, which asks the host to invalidate the event.
 * The collection, host, reminder list and recurrence are reached only through FCollection, so an
 * event outside an events collection skips all of that work.
 */
#include "calendar/model/qkEvents.h"

#include <cmath>

#include "base/Guid.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {

// Each event gets a fresh id at construction, and again when MakeStoredException re-stores an
// occurrence as a separate record.
QString NewEventId() { return QString::fromStdString(base::NewId()); }

// The end-of-day time text that an empty end time stands for.
QString EndOfDayText() { return TimeText(0.9999); }

// A failed parse short-circuits to false, so unreadable time text never counts as midnight; only a
// parsed minute of 0 does.
bool IsMidnightText(const QString& text) {
  int minute = -1;
  return TryParseTimeText(text, minute) && minute == 0;
}

// Older stored spellings of property names in ExceptionFields.
QString CanonicalFieldName(const QString& name) {
  // Matched without regard to case, so "notex" maps to "Notes" as well. Every other name passes
  // through unchanged, and HasExceptionField then compares the results case-insensitively.
  if (name.compare(QLatin1String("Notex"), Qt::CaseInsensitive) == 0) return QStringLiteral("Notes");
  return name;
}

}  // namespace

// --- TqkAttachmentList ---------------------------------------------------------

void TqkAttachmentList::Add(const QString& fileName) {
  // FFiles and FIcons stay parallel. Each file gets an empty icon slot that Icon() fills on first
  // use.
  FFiles << fileName;
  FIcons.emplace_back();
}

void TqkAttachmentList::Delete(int index) {
  // An out-of-range index is ignored. Both lists lose the same position, so they stay aligned.
  if (index < 0 || index >= Count()) return;
  FFiles.removeAt(index);
  FIcons.erase(FIcons.begin() + index);
}

void TqkAttachmentList::Clear() {
  FFiles.clear();
  FIcons.clear();
}

QString TqkAttachmentList::Text() const {
  QString text;
  // Every name, the last one included, is followed by CRLF: "a.txt","b.doc" gives
  // "a.txt\r\nb.doc\r\n". SetText reads this form back.
  for (const QString& f : FFiles) text += f + QStringLiteral("\r\n");
  return text;
}

void TqkAttachmentList::SetText(const QString& text) {
  Clear();
  QString t = text;
  // CRLF becomes LF so that both line-ending styles split the same way. A lone CR stays inside the
  // name.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = t.split(QLatin1Char('\n'));
  // Drops only the single empty piece a trailing newline leaves. For example, "a\r\nb\r\n" splits
  // into "a","b","" and yields two files. An empty text gives one empty piece, which is removed,
  // so the list ends up empty. Empty lines in the middle still become empty entries.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (const QString& line : lines) Add(line);
}

QIcon TqkAttachmentList::Icon(int index, const TIconProvider& provider) {
  if (index < 0 || index >= Count()) return QIcon();
  QIcon& icon = FIcons[static_cast<size_t>(index)];
  // The provider is asked only while the cached icon is null, so a null answer is asked for again
  // on the next call. Without a provider, the empty cached icon is returned.
  if (icon.isNull() && provider) icon = provider(FFiles[index]);
  return icon;
}

void TqkAttachmentList::Assign(const TqkAttachmentList& source) {
  if (&source == this) return;
  // The cached icons are copied along with the names, so the copy does not ask its provider again
  // for icons the source already has.
  FFiles = source.FFiles;
  FIcons = source.FIcons;
}

// --- TqkCustomEvent ------------------------------------------------------------

TqkCustomEvent::TqkCustomEvent(TqkCollection* collection)
    : TqkCollectionItem(collection), FEventID(NewEventId()) {
  // The creation time comes from the collection's clock only when the event is created inside an
  // events collection. Otherwise FDateCreated keeps its default.
  if (TqkCustomEvents* events = Events()) FDateCreated = events->Services().GetClock().Now();
  // Font edits repaint the event. The Assign and ApplyEventType blocks that copy a font save and
  // restore this hook so that it survives the copy.
  FFont.OnChange = [this] { Changed(); };
}

TqkCustomEvent::~TqkCustomEvent() {
  TqkCustomEvents* events = Events();
  if (!events) return;
  // Removes the event from the reminder list only when it is listed there, then from the
  // occurrences of the recurrence that its RecurrenceID names.
  if (IqkReminderList* list = events->ReminderList()) {
    if (list->Contains(this)) list->RemoveReminderItem(this);
  }
  if (TqkRecurrence* rec = Recurrence()) rec->RemoveOccurrence(this);
  // An event may sit in a recurrence of another collection's list only
  // through its RecurrenceID, which names one of its own collection's.
}

// Yields nullptr when there is no collection or it is not a TqkCustomEvents; every
// collection-dependent step checks for that.
TqkCustomEvents* TqkCustomEvent::Events() const { return dynamic_cast<TqkCustomEvents*>(FCollection); }

IqkEventHost* TqkCustomEvent::Host() const {
  TqkCustomEvents* events = Events();
  return events ? events->Host() : nullptr;
}

QString TqkCustomEvent::DateFieldName() const {
  // Appointments key on their start and other events on the due date. KeyDateTime follows the same
  // split, and MakeStoredException uses it as the date to except.
  return IsAppointment() ? QStringLiteral("StartDate") : QStringLiteral("DueDate");
}

base::TDateTime TqkCustomEvent::KeyDateTime() const {
  return IsAppointment() ? StartDateTime() : FDueDate;
}

void TqkCustomEvent::SetRecurrenceID(const QString& value) {
  // Setting the same non-empty id registers the event with its recurrence again; an empty id does
  // nothing.
  if (value == FRecurrenceID) {
    if (!value.isEmpty()) {
      if (TqkRecurrence* rec = Recurrence()) rec->AddOccurrence(this);
    }
    return;
  }
  // The event leaves the old recurrence before the id changes, because Recurrence() looks the
  // recurrence up by the current id. After the change it joins the new one, or none when the new
  // id is empty.
  if (TqkRecurrence* old = Recurrence()) old->RemoveOccurrence(this);
  FRecurrenceID = value;
  if (TqkRecurrence* rec = Recurrence()) rec->AddOccurrence(this);
}

bool TqkCustomEvent::HasExceptionField(const QString& name) const {
  const QString wanted = CanonicalFieldName(name);
  // ExceptionFields is a space-separated name list such as " StartDate Notex". With that value,
  // asking for "notes" returns true through CanonicalFieldName.
  const QStringList names = FExceptionFields.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& n : names) {
    if (CanonicalFieldName(n).compare(wanted, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool TqkCustomEvent::IsMasterRecurEvent() const {
  // The master carries a RecurrenceID and no exception fields. An occurrence that has been changed
  // on its own lists the changed field names.
  return !FRecurrenceID.isEmpty() && FExceptionFields.trimmed().isEmpty();
}

TqkRecurrence* TqkCustomEvent::Recurrence() const {
  if (FRecurrenceID.isEmpty()) return nullptr;
  TqkCustomEvents* events = Events();
  return events ? events->FindRecurrence(FRecurrenceID) : nullptr;
}

// --- change protocol ---

template <class T>
bool TqkCustomEvent::Track(T& field, const T& value, const char* name) {
  // The field is assigned only when CheckChange allows it. On a veto the setter returns false and
  // the field is untouched, and every setter passes this bool up to its caller.
  if (!CheckChange(QString::fromLatin1(name), QVariant::fromValue(field), QVariant::fromValue(value)))
    return false;
  field = value;
  return true;
}

bool TqkCustomEvent::CheckChange(const QString& name, const QVariant& oldValue,
                                 const QVariant& newValue) {
  // No bookkeeping is needed for an unnamed change, while tracking is paused, for a non-recurring
  // event or during insert, so the change is allowed and nothing is recorded.
  if (name.isEmpty() || TrackingSuspended() || FRecurrenceID.isEmpty() || FState == isInsert)
    return true;
  TqkCustomEvents* events = Events();
  TqkRecurrence* rec = Recurrence();
  // The change is also allowed outright when there is no collection, the recurrence cannot be
  // found, or the collection is in series mode.
  if (!events || !rec || events->Modes.SeriesMode) return true;
  // While the whole series is being edited, a field this occurrence already overrides is refused,
  // so the series value does not overwrite the exception's own value. Other fields pass.
  if (rec->EditSeries()) return !HasExceptionField(name);
  // An unchanged value never marks a field.
  if (oldValue == newValue) return true;
  // A field that is already listed passes without being appended twice.
  if (HasExceptionField(name)) return true;
  // The first differing field of an occurrence that is being edited or moved turns it into a
  // stored exception. In any other state the name is only appended to the list.
  if (FExceptionFields.trimmed().isEmpty() && (FState == isEdit || Moving()))
    return MakeStoredException(name);
  // For example, "" becomes " Subject", and then " Subject Location".
  FExceptionFields += QLatin1Char(' ') + name;
  return true;
}

bool TqkCustomEvent::MakeStoredException(const QString& name) {
  TqkCustomEvents* events = Events();
  TqkRecurrence* rec = Recurrence();
  bool canSet = true;
  // The host may veto through canSet. Without a host the conversion goes ahead.
  if (IqkEventHost* host = events->Host()) host->SetRecurrenceExceptionField(this, name, canSet);
  if (!canSet) return false;

  const QString fields = QLatin1Char(' ') + name;
  TqkDataAction* store = events->DataAction();
  // While the data action is busy, only the field text is set and no records are touched.
  if (store && store->Busy()) {  // loading: the text only
    FExceptionFields = fields;
    return true;
  }
  // The old id and fields are kept so that a failure in any later step can put them back.
  const QString oldId = FEventID;
  const QString oldFields = FExceptionFields;
  const base::TDateTime key = KeyDateTime();
  auto restore = [&] {
    FEventID = oldId;
    FExceptionFields = oldFields;
  };
  // The old record is killed first; if that fails, nothing has changed yet.
  if (store && !store->DataAction(this, davKillEventItem)) return false;
  // A new id makes the exception a record distinct from the series.
  FEventID = NewEventId();
  FExceptionFields = fields;
  if (store && !store->DataAction(this, davCreate)) {
    restore();
    return false;
  }
  // Excepting the key date stops the series from producing its own occurrence on that day. The
  // result is kept so that undo removes only a date this call added.
  const bool added = rec->ExceptDates().AddDate(key);
  if (store && !store->DataAction(this, davWrite)) {
    // When the write fails, the except date is undone, the record just created is deleted, and the
    // old id and fields are restored.
    if (added) rec->ExceptDates().Remove(DayOf(key));
    store->DataAction(this, davDelete);
    restore();
    return false;
  }
  return true;
}

// --- dates and times ---

bool TqkCustomEvent::SetStartDate(base::TDateTime value) {
  // Dates are stored as the day only, and the time of day lives in the separate time text.
  const base::TDateTime day = base::DateOf(value);
  if (!Track(FStartDate, day, "StartDate")) return false;
  Reindex();
  return true;
}

bool TqkCustomEvent::SetStartTime(const QString& value) {
  if (!Track(FStartTime, value, "StartTime")) return false;
  // While a move guard is active, reindexing is left to the mover, which assigns all four fields
  // first.
  if (!Moving()) Reindex();
  return true;
}

bool TqkCustomEvent::SetEndDate(base::TDateTime value) {
  const base::TDateTime day = base::DateOf(value);
  if (!Track(FEndDate, day, "EndDate")) return false;
  Reindex();
  return true;
}

bool TqkCustomEvent::SetEndTime(const QString& value) {
  // An empty end time and "0" both stand for the end of the day.
  const QString text =
      value.isEmpty() || value == QLatin1String("0") ? EndOfDayText() : value;
  if (!Track(FEndTime, text, "EndTime")) return false;
  if (!Moving()) {
    // The midnight correction runs before Reindex so that the draw columns use the corrected end
    // date.
    MoveMidnightEnd();
    Reindex();
  }
  return true;
}

void TqkCustomEvent::MoveMidnightEnd() {
  // Only an end date equal to the start date with a midnight end time is corrected. An event
  // without an end date is left alone.
  if (FEndDate == 0 || FEndDate != FStartDate || !IsMidnightText(FEndTime)) return;
  // A start whose date-time equals its day starts at midnight, so an end at midnight that day is a
  // zero-length event and stays.
  if (StartDateTime() <= FStartDate) return;  // starts at midnight too: zero length
  // For example, a start of 1 Jan 09:00 with an end of 1 Jan 00:00 becomes an end of 2 Jan 00:00.
  Track(FEndDate, FEndDate + 1, "EndDate");
}

base::TDateTime TqkCustomEvent::StartDateTime() const { return DateTimeOf(FStartDate, FStartTime); }

base::TDateTime TqkCustomEvent::EndDateTime() const { return DateTimeOf(FEndDate, FEndTime); }

bool TqkCustomEvent::SetStartDateTime(base::TDateTime value) {
  const base::TDateTime day = base::DateOf(value);
  const QString time = TimeText(value);
  // Both names are checked before either is assigned, so a veto on the time also leaves the date
  // unchanged.
  if (!CheckChange(QStringLiteral("StartDate"), FStartDate, day)) return false;
  if (!CheckChange(QStringLiteral("StartTime"), FStartTime, time)) return false;
  FStartDate = day;
  FStartTime = time;
  Reindex();
  return true;
}

bool TqkCustomEvent::SetEndDateTime(base::TDateTime value) {
  const base::TDateTime day = base::DateOf(value);
  const QString time = TimeText(value);
  // As with the start, the date and time change together or not at all.
  if (!CheckChange(QStringLiteral("EndDate"), FEndDate, day)) return false;
  if (!CheckChange(QStringLiteral("EndTime"), FEndTime, time)) return false;
  FEndDate = day;
  FEndTime = time;
  Reindex();
  return true;
}

int TqkCustomEvent::DurationMinutes() const {
  // Derived from both date-time values on each call; it is not stored.
  return MinutesBetween(StartDateTime(), EndDateTime());
}

bool TqkCustomEvent::SetDueDate(base::TDateTime value) {
  return Track(FDueDate, base::DateOf(value), "DueDate");
}

bool TqkCustomEvent::SetAllDay(bool value) { return Track(FAllDay, value, "AllDay"); }

// --- descriptive values ---

bool TqkCustomEvent::SetSubject(const QString& value) {
  if (!Track(FSubject, value, "Subject")) return false;
  Changed();
  return true;
}
bool TqkCustomEvent::SetLocation(const QString& value) { return Track(FLocation, value, "Location"); }
bool TqkCustomEvent::SetContact(const QString& value) { return Track(FContact, value, "Contact"); }
bool TqkCustomEvent::SetContactID(const QString& value) {
  return Track(FContactID, value, "ContactID");
}
bool TqkCustomEvent::SetEventCode(const QString& value) {
  return Track(FEventCode, value, "EventCode");
}
bool TqkCustomEvent::SetEventOwner(const QString& value) {
  return Track(FEventOwner, value, "EventOwner");
}
bool TqkCustomEvent::SetEventCreator(const QString& value) {
  return Track(FEventCreator, value, "EventCreator");
}
bool TqkCustomEvent::SetNotes(const QString& value) { return Track(FNotes, value, "Notes"); }
bool TqkCustomEvent::SetNotesBackColor(TColor value) {
  return Track(FNotesBackColor, value, "NotesBackColor");
}
bool TqkCustomEvent::SetPriority(const QString& value) { return Track(FPriority, value, "Priority"); }
bool TqkCustomEvent::SetStatus(const QString& value) { return Track(FStatus, value, "Status"); }
bool TqkCustomEvent::SetPercentComplete(int value) {
  return Track(FPercentComplete, value, "PercentComplete");
}
bool TqkCustomEvent::SetComplete(bool value) { return Track(FComplete, value, "Complete"); }
bool TqkCustomEvent::SetPrivateEvent(bool value) {
  return Track(FPrivateEvent, value, "PrivateEvent");
}

bool TqkCustomEvent::SetReadonly(bool value) {
  if (!Track(FReadonly, value, "Readonly")) return false;
  Changed();
  return true;
}

bool TqkCustomEvent::SetVisible(bool value) {
  if (!Track(FVisible, value, "Visible")) return false;
  Changed();
  return true;
}

bool TqkCustomEvent::SetEnabled(bool value) {
  if (!Track(FEnabled, value, "Enabled")) return false;
  Changed();
  return true;
}

bool TqkCustomEvent::SetColor(TColor value) {
  if (!Track(FColor, value, "Color")) return false;
  Changed();
  return true;
}

bool TqkCustomEvent::SetIconIndex(int value) {
  if (!Track(FIconIndex, value, "IconIndex")) return false;
  Changed();
  return true;
}

void TqkCustomEvent::SetIconImage(const QImage& value) {
  FIconImage = value;
  Changed();
}

bool TqkCustomEvent::SetEventTypeName(const QString& value) {
  // Compared before Track overwrites the field. Type defaults are applied only on a real change,
  // and a name not found among the types applies nothing.
  const bool changed = value != FEventTypeName;
  if (!Track(FEventTypeName, value, "EventTypeName")) return false;
  if (changed) {
    if (TqkCustomEvents* events = Events()) ApplyEventType(events->EventTypes().FindByName(value));
  }
  return true;
}

bool TqkCustomEvent::SetCategoryIndex(int value) {
  return Track(FCategoryIndex, value, "CategoryIndex");
}

bool TqkCustomEvent::SetShowTimeAs(const QString& value) {
  if (!Track(FShowTimeAs, value, "ShowTimeAs")) return false;
  // Only appointment collections hold show-time-as items. The caption is matched exactly, and an
  // unknown caption sets colour 0.
  if (auto* appointments = dynamic_cast<TqkAppointments*>(FCollection)) {
    const TqkShowTimeAsItem* item = appointments->ShowTimeAsItems().Find(value);
    SetShowTimeAsColor(item ? item->Color : 0);
  }
  return true;
}

bool TqkCustomEvent::SetShowTimeAsColor(TColor value) {
  return Track(FShowTimeAsColor, value, "ShowTimeAsColor");
}

bool TqkCustomEvent::SetNoOverlap(bool value) { return Track(FNoOverlap, value, "NoOverlap"); }
bool TqkCustomEvent::SetAlarmFile(const QString& value) {
  return Track(FAlarmFile, value, "AlarmFile");
}
bool TqkCustomEvent::SetPlayAlarmFile(bool value) {
  return Track(FPlayAlarmFile, value, "PlayAlarmFile");
}
bool TqkCustomEvent::SetRunFileName(const QString& value) {
  return Track(FRunFileName, value, "RunFileName");
}

bool TqkCustomEvent::SetAttachments(const TqkAttachmentList& value) {
  // The lists are compared by their Text() form, so the same names in the same order count as no
  // change.
  if (!CheckChange(QStringLiteral("Attachments"), FAttachments.Text(), value.Text())) return false;
  FAttachments.Assign(value);
  return true;
}

// --- reminder ---

bool TqkCustomEvent::SetReminder(bool value) {
  TqkCustomEvents* events = Events();
  IqkReminderList* list = events ? events->ReminderList() : nullptr;
  // Turning the reminder on also counts as a change when the event is missing from the list, so
  // setting it again re-registers it.
  const bool changed = value != FReminder || (value && list && !list->Contains(this));
  if (!Track(FReminder, value, "Reminder")) return false;
  // Completed events, and appointments lacking either date, keep the flag without any list work.
  if (!changed || !events || FComplete) return true;
  if (IsAppointment() && (FStartDate == 0 || FEndDate == 0)) return true;

  bool refused = false;
  // A reminder is computed only when an appointment's reminder is turned on, a list exists,
  // reminders are not suppressed, and the resource is not updating its resources.
  if (value && IsAppointment() && list && !events->Modes.SuppressReminder &&
      !(events->Resource() && events->Resource()->ResourcesUpdating())) {
    IqkEventHost* host = events->Host();
    // On a day-grid host the computation waits for the host to finish loading; elsewhere it waits
    // for the list to stop updating.
    const bool compute = host && host->IsDayGrid() ? !host->Loading() : !list->Updating();
    if (compute) {
      const TqkReminderAnswer answer =
          list->ComputeReminder(*events, *this, QString(), 0, -1, events->Modes.WarnReminderPassed);
      // Any answer other than raSet turns the flag back off, under a tracking pause so the reset
      // is not recorded. Only raRefused makes the setter return false.
      if (answer != raSet) {
        TqkTrackingPause pause(this);
        FReminder = false;
        refused = answer == raRefused;
      }
    }
  }
  // List membership follows the final flag, which may differ from the requested value.
  if (list) {
    if (FReminder)
      list->AddReminderItem(this);
    else if (list->Contains(this))
      list->RemoveReminderItem(this);
  }
  Changed();
  return !refused;
}

bool TqkCustomEvent::SetReminderLeadIndex(int value) {
  // Values outside 0..0xFFFF are rejected without any change.
  if (value < 0 || value > 0xFFFF) return false;
  return Track(FReminderLeadIndex, value, "ReminderLeadIndex");
}

bool TqkCustomEvent::SetReminderDate(base::TDateTime value) {
  const base::TDateTime day = base::DateOf(value);
  // The day is compared before Track overwrites it. The event is re-placed in the list only when
  // the day really changed and the event is already listed.
  const bool changed = day != FReminderDate;
  if (!Track(FReminderDate, day, "ReminderDate")) return false;
  if (changed) {
    TqkCustomEvents* events = Events();
    IqkReminderList* list = events ? events->ReminderList() : nullptr;
    if (list && list->Contains(this)) list->MoveReminderItem(this);
  }
  return true;
}

bool TqkCustomEvent::SetReminderTime(const QString& value) {
  return Track(FReminderTime, value, "ReminderTime");
}

// --- operations ---

void TqkCustomEvent::Assign(const TqkCustomEvent& source) {
  // Copies most fields directly, without change checks. A few go through setters so that their
  // side effects run. EventID and RecurrenceID are not copied, so the copy keeps its own identity.
  if (&source == this) return;
  FSubject = source.FSubject;
  FStartDate = source.FStartDate;
  FStartTime = source.FStartTime;
  FEndDate = source.FEndDate;
  // Runs after both dates are copied, because its end-of-day default and midnight correction
  // compare them.
  SetEndTime(source.FEndTime);
  FDueDate = source.FDueDate;
  FAllDay = source.FAllDay;
  FLocation = source.FLocation;
  FContact = source.FContact;
  FContactID = source.FContactID;
  FEventCode = source.FEventCode;
  FEventOwner = source.FEventOwner;
  FEventCreator = source.FEventCreator;
  FNotes = source.FNotes;
  SetStatus(source.FStatus);
  SetPriority(source.FPriority);
  SetPercentComplete(source.FPercentComplete);
  FComplete = source.FComplete;
  FPrivateEvent = source.FPrivateEvent;
  FReadonly = source.FReadonly;
  FVisible = source.FVisible;
  FEnabled = source.FEnabled;
  FColor = source.FColor;
  {
    // Saves this event's font hook so that copying the font does not replace it.
    auto hook = FFont.OnChange;
    FFont = source.FFont;
    FFont.OnChange = hook;
  }
  FIconIndex = source.FIconIndex;
  FIconImage = source.FIconImage;
  FEventTypeName = source.FEventTypeName;
  SetCategoryIndex(source.FCategoryIndex);
  SetShowTimeAs(source.FShowTimeAs);
  // Overwrites the colour that SetShowTimeAs just looked up with the source's own colour.
  FShowTimeAsColor = source.FShowTimeAsColor;
  SetNoOverlap(source.FNoOverlap);
  FReminderLeadIndex = source.FReminderLeadIndex;
  FReminderDate = source.FReminderDate;
  FReminderTime = source.FReminderTime;
  FWarnReminderFail = source.FWarnReminderFail;
  FAlarmFile = source.FAlarmFile;
  FPlayAlarmFile = source.FPlayAlarmFile;
  FAttachments.Assign(source.FAttachments);
  FDateCreated = source.FDateCreated;
  FShareID = source.FShareID;
  FExceptionFields = source.FExceptionFields;
  FIsHoliday = source.FIsHoliday;
  FDrawRect = source.FDrawRect;
  // Comes last because SetReminder reads the dates, FComplete and the other values copied above.
  SetReminder(source.FReminder);
}

void TqkCustomEvent::AssignValues(const TqkCustomEvent& source) {
  if (&source == this) return;
  // Each value goes through its setter, so recurrence tracking and side effects apply. The event
  // type comes first so that the later setters replace its defaults with the source's values.
  // Dates and times are not copied.
  SetEventTypeName(source.FEventTypeName);
  SetReadonly(source.FReadonly);
  SetLocation(source.FLocation);
  SetStatus(source.FStatus);
  SetPriority(source.FPriority);
  SetPercentComplete(source.FPercentComplete);
  SetAllDay(source.FAllDay);
  SetColor(source.FColor);
  SetIconIndex(source.FIconIndex);
  SetEnabled(source.FEnabled);
  SetVisible(source.FVisible);
  SetSubject(source.FSubject);
  SetReminderLeadIndex(source.FReminderLeadIndex);
  SetAlarmFile(source.FAlarmFile);
  SetPlayAlarmFile(source.FPlayAlarmFile);
  SetEventCode(source.FEventCode);
  SetContact(source.FContact);
  SetPrivateEvent(source.FPrivateEvent);
  SetNotes(source.FNotes);
  SetEventOwner(source.FEventOwner);
  SetEventCreator(source.FEventCreator);
  SetReminderDate(source.FReminderDate);
  SetReminderTime(source.FReminderTime);
  // Set before the reminder, because SetReminder skips its list work for completed events.
  SetComplete(source.FComplete);
  SetShowTimeAs(source.FShowTimeAs);
  SetNoOverlap(source.FNoOverlap);
  SetReminder(source.FReminder);
  SetCategoryIndex(source.FCategoryIndex);
  SetRecurrenceID(source.FRecurrenceID);
  FIconImage = source.FIconImage;
  {
    auto hook = FFont.OnChange;
    FFont = source.FFont;
    FFont.OnChange = hook;
  }
  FAttachments.Assign(source.FAttachments);
  FDrawRect = source.FDrawRect;
  FShareID = source.FShareID;
  FWarnReminderFail = source.FWarnReminderFail;
  Changed();
}

void TqkCustomEvent::ApplyEventType(const TqkEventType* type) {
  // A null type is ignored. The type's subject fills only an empty subject, and its show-time-as
  // applies only to appointments and only when it is non-empty.
  if (!type) return;
  SetIconIndex(type->IconIndex);
  if (FSubject.isEmpty()) SetSubject(type->Subject);
  SetColor(type->Color);
  SetCategoryIndex(type->CategoryIndex);
  {
    auto hook = FFont.OnChange;
    FFont = type->Font;
    FFont.OnChange = hook;
  }
  FIconImage = type->IconImage;
  SetEventCode(type->Code);
  SetLocation(type->Location);
  SetNotes(type->Notes);
  SetContact(type->ContactName);
  SetPrivateEvent(type->Confidential);
  if (IsAppointment() && !type->ShowTimeAs.isEmpty()) SetShowTimeAs(type->ShowTimeAs);
  Changed();
}

void TqkCustomEvent::Changed() {
  TqkCustomEvents* events = Events();
  // Nothing is invalidated while the collection is updating. With a host, the host invalidates the
  // event; otherwise the event's own draw items are invalidated.
  if (!events || events->Updating()) return;
  if (IqkEventHost* host = events->Host())
    host->InvalidateEvent(this);
  else
    InvalidateDrawItems();
}

bool TqkCustomEvent::Edit() {
  TqkCustomEvents* events = Events();
  // Outside an events collection no editor is shown, and the result is false.
  return events ? events->ShowEditor(this) : false;
}

// --- property access by name ---

const QStringList& TqkCustomEvent::StoredPropertyNames() {
  // The computed names StartDateTime, EndDateTime, DurationMinutes and IsMasterRecurEvent are
  // readable by PropValue, but SetPropValue returns false for them. The list is built once.
  static const QStringList names = {
      "EventTypeName", "Readonly",     "StartDateTime",     "EndDateTime",    "DurationMinutes",
      "EventID",       "DueDate",      "StartDate",         "StartTime",      "EndDate",
      "EndTime",       "Priority",     "Status",            "Location",       "AllDay",
      "Color",         "IconIndex",    "Visible",           "Subject",        "DateCreated",
      "Reminder",      "ReminderLeadIndex", "AlarmFile",    "PlayAlarmFile",  "EventCode",
      "Contact",       "ContactID",    "PrivateEvent",      "Notes",          "EventOwner",
      "EventCreator",  "ReminderDate", "ReminderTime",      "Complete",       "PercentComplete",
      "NotesBackColor", "Attachments", "ShowTimeAs",        "NoOverlap",      "CategoryIndex",
      "RunFileName",   "ShareID",      "RecurrenceID",      "ExceptionFields", "IsMasterRecurEvent",
      "IsHoliday"};
  return names;
}

QVariant TqkCustomEvent::PropValue(const QString& name) const {
  // Names match exactly and with case. An unknown name returns an invalid QVariant.
  const QString n = name;
  if (n == QLatin1String("EventTypeName")) return FEventTypeName;
  if (n == QLatin1String("Readonly")) return FReadonly;
  if (n == QLatin1String("StartDateTime")) return StartDateTime();
  if (n == QLatin1String("EndDateTime")) return EndDateTime();
  if (n == QLatin1String("DurationMinutes")) return DurationMinutes();
  if (n == QLatin1String("EventID")) return FEventID;
  if (n == QLatin1String("DueDate")) return FDueDate;
  if (n == QLatin1String("StartDate")) return FStartDate;
  if (n == QLatin1String("StartTime")) return FStartTime;
  if (n == QLatin1String("EndDate")) return FEndDate;
  if (n == QLatin1String("EndTime")) return FEndTime;
  if (n == QLatin1String("Priority")) return FPriority;
  if (n == QLatin1String("Status")) return FStatus;
  if (n == QLatin1String("Location")) return FLocation;
  if (n == QLatin1String("AllDay")) return FAllDay;
  if (n == QLatin1String("Color")) return FColor;
  if (n == QLatin1String("IconIndex")) return FIconIndex;
  if (n == QLatin1String("Visible")) return FVisible;
  if (n == QLatin1String("Subject")) return FSubject;
  if (n == QLatin1String("DateCreated")) return FDateCreated;
  if (n == QLatin1String("Reminder")) return FReminder;
  if (n == QLatin1String("ReminderLeadIndex")) return FReminderLeadIndex;
  if (n == QLatin1String("AlarmFile")) return FAlarmFile;
  if (n == QLatin1String("PlayAlarmFile")) return FPlayAlarmFile;
  if (n == QLatin1String("EventCode")) return FEventCode;
  if (n == QLatin1String("Contact")) return FContact;
  if (n == QLatin1String("ContactID")) return FContactID;
  if (n == QLatin1String("PrivateEvent")) return FPrivateEvent;
  if (n == QLatin1String("Notes")) return FNotes;
  if (n == QLatin1String("EventOwner")) return FEventOwner;
  if (n == QLatin1String("EventCreator")) return FEventCreator;
  if (n == QLatin1String("ReminderDate")) return FReminderDate;
  if (n == QLatin1String("ReminderTime")) return FReminderTime;
  if (n == QLatin1String("Complete")) return FComplete;
  if (n == QLatin1String("PercentComplete")) return FPercentComplete;
  if (n == QLatin1String("NotesBackColor")) return FNotesBackColor;
  if (n == QLatin1String("Attachments")) return FAttachments.Text();
  if (n == QLatin1String("ShowTimeAs")) return FShowTimeAs;
  if (n == QLatin1String("NoOverlap")) return FNoOverlap;
  if (n == QLatin1String("CategoryIndex")) return FCategoryIndex;
  if (n == QLatin1String("RunFileName")) return FRunFileName;
  if (n == QLatin1String("ShareID")) return FShareID;
  if (n == QLatin1String("RecurrenceID")) return FRecurrenceID;
  if (n == QLatin1String("ExceptionFields")) return FExceptionFields;
  if (n == QLatin1String("IsMasterRecurEvent")) return IsMasterRecurEvent();
  if (n == QLatin1String("IsHoliday")) return FIsHoliday;
  return QVariant();
}

bool TqkCustomEvent::SetPropValue(const QString& n, const QVariant& v) {
  // Date values arrive as doubles in TDateTime form. Names with plain setters (EventID,
  // DateCreated, ShareID, RecurrenceID, ExceptionFields, IsHoliday) always report true; computed
  // and unknown names report false.
  if (n == QLatin1String("EventTypeName")) return SetEventTypeName(v.toString());
  if (n == QLatin1String("Readonly")) return SetReadonly(v.toBool());
  if (n == QLatin1String("EventID")) {
    SetEventID(v.toString());
    return true;
  }
  if (n == QLatin1String("DueDate")) return SetDueDate(v.toDouble());
  if (n == QLatin1String("StartDate")) return SetStartDate(v.toDouble());
  if (n == QLatin1String("StartTime")) return SetStartTime(v.toString());
  if (n == QLatin1String("EndDate")) return SetEndDate(v.toDouble());
  if (n == QLatin1String("EndTime")) return SetEndTime(v.toString());
  if (n == QLatin1String("Priority")) return SetPriority(v.toString());
  if (n == QLatin1String("Status")) return SetStatus(v.toString());
  if (n == QLatin1String("Location")) return SetLocation(v.toString());
  if (n == QLatin1String("AllDay")) return SetAllDay(v.toBool());
  if (n == QLatin1String("Color")) return SetColor(v.toInt());
  if (n == QLatin1String("IconIndex")) return SetIconIndex(v.toInt());
  if (n == QLatin1String("Visible")) return SetVisible(v.toBool());
  if (n == QLatin1String("Subject")) return SetSubject(v.toString());
  if (n == QLatin1String("DateCreated")) {
    SetDateCreated(v.toDouble());
    return true;
  }
  if (n == QLatin1String("Reminder")) return SetReminder(v.toBool());
  if (n == QLatin1String("ReminderLeadIndex")) return SetReminderLeadIndex(v.toInt());
  if (n == QLatin1String("AlarmFile")) return SetAlarmFile(v.toString());
  if (n == QLatin1String("PlayAlarmFile")) return SetPlayAlarmFile(v.toBool());
  if (n == QLatin1String("EventCode")) return SetEventCode(v.toString());
  if (n == QLatin1String("Contact")) return SetContact(v.toString());
  if (n == QLatin1String("ContactID")) return SetContactID(v.toString());
  if (n == QLatin1String("PrivateEvent")) return SetPrivateEvent(v.toBool());
  if (n == QLatin1String("Notes")) return SetNotes(v.toString());
  if (n == QLatin1String("EventOwner")) return SetEventOwner(v.toString());
  if (n == QLatin1String("EventCreator")) return SetEventCreator(v.toString());
  if (n == QLatin1String("ReminderDate")) return SetReminderDate(v.toDouble());
  if (n == QLatin1String("ReminderTime")) return SetReminderTime(v.toString());
  if (n == QLatin1String("Complete")) return SetComplete(v.toBool());
  if (n == QLatin1String("PercentComplete")) return SetPercentComplete(v.toInt());
  if (n == QLatin1String("NotesBackColor")) return SetNotesBackColor(v.toInt());
  if (n == QLatin1String("Attachments")) {
    // Parses the CRLF text form that PropValue returns for Attachments.
    TqkAttachmentList list;
    list.SetText(v.toString());
    return SetAttachments(list);
  }
  if (n == QLatin1String("ShowTimeAs")) return SetShowTimeAs(v.toString());
  if (n == QLatin1String("NoOverlap")) return SetNoOverlap(v.toBool());
  if (n == QLatin1String("CategoryIndex")) return SetCategoryIndex(v.toInt());
  if (n == QLatin1String("RunFileName")) return SetRunFileName(v.toString());
  if (n == QLatin1String("ShareID")) {
    SetShareID(v.toString());
    return true;
  }
  if (n == QLatin1String("RecurrenceID")) {
    SetRecurrenceID(v.toString());
    return true;
  }
  if (n == QLatin1String("ExceptionFields")) {
    SetExceptionFields(v.toString());
    return true;
  }
  if (n == QLatin1String("IsHoliday")) {
    SetIsHoliday(v.toBool());
    return true;
  }
  return false;
}

// --- TqkAppointment ------------------------------------------------------------

TqkAppointment::TqkAppointment(TqkCollection* collection) : TqkCustomEvent(collection) {}

TqkAppointment::~TqkAppointment() {
  // The event is marked as deleting before it leaves the indexer; the base destructor then
  // detaches its reminder and recurrence.
  FState = isDeleting;
  if (TqkCustomEvents* events = Events()) events->Indexer().Remove(this);
}

TqkAppointments* TqkAppointment::Appointments() const {
  return dynamic_cast<TqkAppointments*>(FCollection);
}

// Marks the event as being moved by the model for the life of the scope.
class TqkMoveGuard {
public:
  // A count rather than a flag, so nested guards on the same event stay balanced.
  explicit TqkMoveGuard(TqkCustomEvent* event) : FEvent(event) { ++FEvent->FMoving; }
  ~TqkMoveGuard() { --FEvent->FMoving; }
  TqkMoveGuard(const TqkMoveGuard&) = delete;
  TqkMoveGuard& operator=(const TqkMoveGuard&) = delete;

private:
  TqkCustomEvent* FEvent;
};

bool TqkAppointment::MoveTo(base::TDateTime startDate, base::TDateTime endDate,
                            const QString& startTime, const QString& endTime, bool testConflicts,
                            bool checkOnly) {
  // A zero date or an empty time keeps the event's current value.
  const base::TDateTime newStartDate = startDate != 0 ? base::DateOf(startDate) : FStartDate;
  base::TDateTime newEndDate = endDate != 0 ? base::DateOf(endDate) : FEndDate;
  const QString newStartTime = !startTime.isEmpty() ? startTime : FStartTime;
  QString newEndTime = !endTime.isEmpty() ? endTime : FEndTime;
  // An empty end time or "0" becomes end-of-day text, as in SetEndTime.
  if (newEndTime.isEmpty() || newEndTime == QLatin1String("0")) newEndTime = TimeText(0.99999);
  const base::TDateTime newStart = DateTimeOf(newStartDate, newStartTime);
  // A midnight end on the start day (of an event that starts later) is the
  // midnight that ends that day.
  if (IsMidnightText(newEndTime) && newEndDate == newStartDate && newStart > newStartDate)
    newEndDate += 1;
  const base::TDateTime newEnd = DateTimeOf(newEndDate, newEndTime);

  TqkAppointments* appointments = Appointments();
  if (testConflicts && appointments) {
    // The conflict test runs on the proposed span, before the order check.
    if (appointments->CheckConflict(this, FAllDay, newStart, newEnd, nullptr, false).Conflict)
      return false;
  }
  // A start after the end beeps, shows an error and moves nothing. Equal start and end are
  // allowed.
  if (newStart > newEnd) {
    const TqkServices services = appointments ? appointments->Services() : TqkServices();
    services.GetSound().Beep();
    services.GetPrompt().Error(QStringLiteral("Starting date/time must be before ending date/time!"));
    return false;
  }
  // A check-only call stops here, after validation, without rescheduling or assigning anything.
  if (checkOnly) return true;
  // Rescheduling is offered only for an event in edit state whose span really changes, and the
  // handler can veto it.
  if (FState == isEdit && appointments &&
      (newStart != StartDateTime() || newEnd != EndDateTime())) {
    bool allow = true;
    appointments->DoRescheduling(this, newStart, newEnd, allow);
    if (!allow) return false;
  }
  // The guard makes CheckChange treat the move like an edit, so the first differing field turns an
  // occurrence into a stored exception.
  TqkMoveGuard moving(this);
  // Every name passes the check before anything is assigned, so that a veto
  // (or an occurrence that could not be made a stored exception) moves
  // nothing.
  if (!CheckChange(QStringLiteral("StartDate"), FStartDate, newStartDate) ||
      !CheckChange(QStringLiteral("StartTime"), FStartTime, newStartTime) ||
      !CheckChange(QStringLiteral("EndDate"), FEndDate, newEndDate) ||
      !CheckChange(QStringLiteral("EndTime"), FEndTime, newEndTime))
    return false;
  FStartDate = newStartDate;
  FStartTime = newStartTime;
  FEndDate = newEndDate;
  FEndTime = newEndTime;
  // One reindex covers all four assigned fields.
  Reindex();
  return true;
}

bool TqkAppointment::MoveToSpan(base::TDateTime start, base::TDateTime end, bool testConflicts) {
  // Each timestamp is split into its day and its time text. Conflicts are tested when asked, and
  // MoveTo's check-only mode is not used.
  return MoveTo(base::DateOf(start), base::DateOf(end), TimeText(start), TimeText(end),
                testConflicts);
}

bool TqkAppointment::SetDurationMinutes(int minutes) {
  const base::TDateTime start = StartDateTime();
  // Fails when the event has no start.
  if (start == 0) return false;
  // Minutes divided by 1440 give a fraction of a day. For example, a 10:00 start plus 90 minutes
  // ends at 11:30 the same day. A negative count gives an end before the start, which MoveTo
  // rejects.
  const base::TDateTime end = start + minutes / 1440.0;
  return MoveTo(0, base::DateOf(end), QString(), TimeText(end), false);
}

base::TDateTime TqkAppointment::EndFromStart(base::TDateTime x) const {
  // Keeps the current length: with a one-hour event, x = 14:00 gives 15:00.
  return x + (EndDateTime() - StartDateTime());
}

void TqkAppointment::SetAllDayAppt(bool value) {
  // The flag is set directly, without any change check.
  FAllDay = value;
  IqkEventHost* host = Host();
  // On a day-grid host, turning all-day on resets the end to one slot after the start, then
  // reindexes and repaints. Elsewhere only the flag changes.
  if (value && host && host->IsDayGrid()) {
    const base::TDateTime end = StartDateTime() + host->SlotMinutes() / 1440.0;
    FEndDate = base::DateOf(end);
    FEndTime = TimeText(end);
    Reindex();
    host->Repaint();
  }
}

QString TqkAppointment::GetDisplayText() const {
  IqkEventHost* host = Host();
  // Outside a day-grid host the subject alone is shown.
  if (!host || !host->IsDayGrid()) return FSubject;
  const QString suffix =
      FLocation.isEmpty() ? QString() : QStringLiteral(" (") + FLocation + QLatin1Char(')');
  // All-day events show the location in brackets, for example "Review (Room 2)".
  if (FAllDay) return FSubject + suffix;
  switch (host->ViewKind()) {
    case 3:
      // Only the start time is lower-cased: "9:00 AM" and "10:00 AM" give "9:00 am - 10:00 AM
      // Review".
      return FStartTime.toLower() + QStringLiteral(" - ") + FEndTime + QLatin1Char(' ') + FSubject;
    case 4:
      return FStartTime.toLower() + QLatin1Char(' ') + FSubject;
    default:
      return FSubject;
  }
}

void TqkAppointment::InvalidateDrawItems() {
  TqkCustomEvents* events = Events();
  // Without a host there is nothing to invalidate.
  if (!events || !events->Host()) return;
  events->Host()->InvalidateEvent(this);
}

void TqkAppointment::Assign(const TqkCustomEvent& source) {
  TqkCustomEvent::Assign(source);
  // The base copies the dates directly, so the draw items are rebuilt afterwards.
  Reindex();
}

void TqkAppointment::Reindex() {
  TqkCustomEvents* events = Events();
  if (!events) return;
  // Clearing first means a rebuild never duplicates index entries. An event lacking either date
  // ends up with no items.
  events->Indexer().Remove(this);
  FDrawItems.clear();
  if (FStartDate == 0 || FEndDate == 0) return;
  // One column per covered day; an end at midnight does not cover its day.
  base::TDateTime last = FEndDate;
  const base::TDateTime end = EndDateTime();
  // For example, 1 Jan 09:00 to 3 Jan 00:00 gives a last day of 2 Jan, so there are two columns.
  // An end later than midnight keeps its own day.
  if (last > FStartDate && end == last) last -= 1;
  // An end date before the start still yields one column, on the start day.
  if (last < FStartDate) last = FStartDate;
  for (base::TDateTime day = FStartDate; day <= last; day += 1) {
    auto item = std::make_unique<TqkApptDrawItem>();
    item->Appointment = this;
    item->Day = day;
    // The indexer is given a raw pointer, while FDrawItems owns the item.
    events->Indexer().Add(item.get());
    FDrawItems.push_back(std::move(item));
  }
}

// --- TqkTemplateAppointment ------------------------------------------------------

void TqkTemplateAppointment::SetDefault(bool value) {
  // Only one template keeps Default: turning it on clears the flag on every other template in the
  // collection. Items of other types are skipped, and turning it off clears only this item.
  if (value && FCollection) {
    for (int i = 0; i < FCollection->Count(); ++i) {
      auto* other = dynamic_cast<TqkTemplateAppointment*>(FCollection->Item(i));
      if (other && other != this) other->FDefault = false;
    }
  }
  FDefault = value;
}

QString TqkTemplateAppointment::DisplayName() const {
  // Falls back to the base display name when TemplateName is empty.
  return TemplateName.isEmpty() ? TqkCollectionItem::DisplayName() : TemplateName;
}

}  // namespace cal
