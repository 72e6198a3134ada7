// Calendar events: TqkCustomEvent with all event data, TqkAppointment,
// TqkTask and TqkTemplateAppointment, and the attachment list.
//
// Time. StartDate, EndDate, DueDate and ReminderDate are whole days (day
// counts, base/DateTime.h; 0 = no date); StartTime, EndTime and ReminderTime
// are texts in the locale's short time format. StartDateTime and EndDateTime
// are the day plus the time read from the text, to the whole minute. Nothing
// converts through local time, so a day plus "2:30 AM" is 02:30 on every
// computer and in every time zone.
//
// Change protocol. Every setter of a stored value (all but the draw
// rectangle, IconImage, Font, DateCreated and EventID) passes the
// property's name with its old and new value to CheckChange and assigns only
// when the check does not veto. For an occurrence of a recurring series this
// records the names of the changed properties in ExceptionFields (" Subject
// Location", each name preceded by one blank; names are matched whole,
// never as parts of other names) and turns the occurrence into a stored
// exception on its first change while it is edited or moved:
//
//   tracking suspended, no recurrence (none named
//   or none found in the collection), state
//   isInsert, collection in series mode           -> allow, record nothing
//   recurrence in edit-series mode                -> veto when the name is in
//                                                    ExceptionFields (the
//                                                    occurrence keeps its own
//                                                    value), else allow
//   old == new, or name already recorded          -> allow
//   ExceptionFields empty and the event is being
//   edited (isEdit) or moved, in a collection     -> make a stored exception
//                                                    (below); veto if that fails
//   otherwise                                     -> append the name, allow
//
// Making a stored exception: the host may refuse (SetRecurrenceException-
// Field). With a data action that is loading only the name is stored.
// Otherwise, each step checked, and undone when a later one fails:
//   1. davKillEventItem for the plain occurrence (refused: veto, nothing
//      changed);
//   2. the event gets a new EventID and ExceptionFields " <name>"; davCreate
//      (refused: the id and the fields are restored, veto);
//   3. the occurrence's key date-time (its original start, or due date for
//      a task) is added to the recurrence's exception dates; davWrite, which
//      also stores the exception dates (refused: the date is removed again,
//      the created record is deleted (davDelete), id and fields restored,
//      veto).
// The day entry removed in step 1 has no verb that brings it back; a series
// is rebuilt from its pattern, so the occurrence reappears on the next load.
// Without a data action the steps are made in memory only.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkCollection.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkFont.h"

namespace cal {

class TqkCustomEvents;
class TqkAppointments;
class TqkRecurrence;
class TqkEventType;
class IqkEventHost;

enum TqkRecordState { isEdit, isInsert, isBrowse, isDeleting };

// Attached file names, one per line, each with an icon loaded the first
// time it is asked for. Its text form (one name per line) is what the change
// protocol compares.
class TqkAttachmentList {
public:
  using TIconProvider = std::function<QIcon(const QString& fileName)>;

  int Count() const { return static_cast<int>(FFiles.size()); }
  QString File(int index) const { return FFiles.value(index); }
  const QStringList& Files() const { return FFiles; }
  void Add(const QString& fileName);
  void Delete(int index);  // an invalid index is ignored
  void Clear();
  // Each name followed by CR LF.
  QString Text() const;
  void SetText(const QString& text);
  // The icon of line `index`, loaded through `provider` (the shell's file
  // icon) the first time; a null icon when the index is invalid.
  QIcon Icon(int index, const TIconProvider& provider);
  // Copies the names and the icons loaded so far.
  void Assign(const TqkAttachmentList& source);
  bool operator==(const TqkAttachmentList& other) const { return FFiles == other.FFiles; }

private:
  QStringList FFiles;
  std::vector<QIcon> FIcons;  // null until loaded
};

class TqkCustomEvent : public TqkCollectionItem {
public:
  // Defaults of the event table, a new EventID, DateCreated = now (the
  // collection's clock), state isBrowse.
  explicit TqkCustomEvent(TqkCollection* collection);
  // Leaves the reminder list and the recurrence's occurrence list.
  ~TqkCustomEvent() override;
  QString ClassName() const override { return QStringLiteral("TqkCustomEvent"); }

  // The owning event collection (nullptr when none).
  TqkCustomEvents* Events() const;
  IqkEventHost* Host() const;

  // --- kind ---
  // An appointment is a TqkAppointment, a task a TqkTask; any other event
  // is an appointment when its StartTime is not empty.
  virtual bool IsAppointment() const { return !FStartTime.isEmpty(); }
  bool IsTask() const { return !IsAppointment(); }
  // "StartDate" for appointments, "DueDate" for tasks.
  QString DateFieldName() const;
  // StartDateTime for appointments, DueDate for tasks.
  base::TDateTime KeyDateTime() const;

  // --- identity and links (not tracked) ---
  const QString& EventID() const { return FEventID; }
  void SetEventID(const QString& value) { FEventID = value; }
  const QString& ShareID() const { return FShareID; }
  void SetShareID(const QString& value) { FShareID = value; }
  const QString& RecurrenceID() const { return FRecurrenceID; }
  // Clearing leaves the recurrence's occurrence list; setting joins the list
  // of the recurrence with that id (once).
  void SetRecurrenceID(const QString& value);
  const QString& ExceptionFields() const { return FExceptionFields; }
  // Stores the text as it is (loading, series edits).
  void SetExceptionFields(const QString& value) { FExceptionFields = value; }
  // Whether `name` is one of the names in ExceptionFields (whole names,
  // ASCII case ignored; the older spellings "ShowtimeAs", "ReadOnly" and
  // "Notex" count as ShowTimeAs, Readonly and Notes).
  bool HasExceptionField(const QString& name) const;
  // Belongs to a recurrence and is not a stored exception of it (a stored
  // exception has a non-empty ExceptionFields).
  bool IsMasterRecurEvent() const;
  // The recurrence named by RecurrenceID in the collection's recurrences.
  TqkRecurrence* Recurrence() const;
  bool IsHoliday() const { return FIsHoliday; }
  void SetIsHoliday(bool value) { FIsHoliday = value; }
  int EventIndex() const { return 0; }

  // --- dates and times ---
  base::TDateTime StartDate() const { return FStartDate; }
  bool SetStartDate(base::TDateTime value);  // keeps the whole day
  const QString& StartTime() const { return FStartTime; }
  bool SetStartTime(const QString& value);
  base::TDateTime EndDate() const { return FEndDate; }
  bool SetEndDate(base::TDateTime value);  // keeps the whole day
  const QString& EndTime() const { return FEndTime; }
  // "" and "0" become the time text of 0.9999 of a day (the end of the
  // day). A midnight end time on the start day of an event that starts
  // later in the day means the midnight that ends the day: the end date
  // moves to the next day.
  bool SetEndTime(const QString& value);
  // Day plus the time read from the text; 0 when the day is 0.
  base::TDateTime StartDateTime() const;
  base::TDateTime EndDateTime() const;
  // Split into the day and the short time text (both setters tracked).
  bool SetStartDateTime(base::TDateTime value);
  bool SetEndDateTime(base::TDateTime value);
  // End minus start in whole minutes.
  virtual int DurationMinutes() const;
  // Appointments: moves the end to start + minutes (the validated move).
  // Other events have no duration of their own: false.
  virtual bool SetDurationMinutes(int minutes) { return false; }
  base::TDateTime DueDate() const { return FDueDate; }
  bool SetDueDate(base::TDateTime value);
  bool AllDay() const { return FAllDay; }
  // Tracked; the copy operations and the store use it.
  bool SetAllDay(bool value);

  // --- descriptive values (tracked) ---
  const QString& Subject() const { return FSubject; }
  bool SetSubject(const QString& value);
  const QString& Location() const { return FLocation; }
  bool SetLocation(const QString& value);
  const QString& Contact() const { return FContact; }
  bool SetContact(const QString& value);
  const QString& ContactID() const { return FContactID; }
  bool SetContactID(const QString& value);
  const QString& EventCode() const { return FEventCode; }
  bool SetEventCode(const QString& value);
  const QString& EventOwner() const { return FEventOwner; }
  bool SetEventOwner(const QString& value);
  const QString& EventCreator() const { return FEventCreator; }
  bool SetEventCreator(const QString& value);
  const QString& Notes() const { return FNotes; }
  bool SetNotes(const QString& value);
  TColor NotesBackColor() const { return FNotesBackColor; }
  bool SetNotesBackColor(TColor value);
  const QString& Priority() const { return FPriority; }
  bool SetPriority(const QString& value);
  const QString& Status() const { return FStatus; }
  bool SetStatus(const QString& value);
  int PercentComplete() const { return FPercentComplete; }
  bool SetPercentComplete(int value);
  bool Complete() const { return FComplete; }
  bool SetComplete(bool value);
  bool PrivateEvent() const { return FPrivateEvent; }
  bool SetPrivateEvent(bool value);
  bool Readonly() const { return FReadonly; }
  bool SetReadonly(bool value);
  bool Visible() const { return FVisible; }
  bool SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  bool SetEnabled(bool value);
  TColor Color() const { return FColor; }
  bool SetColor(TColor value);
  TqkFont& Font() { return FFont; }  // changes repaint
  const TqkFont& Font() const { return FFont; }
  int IconIndex() const { return FIconIndex; }
  bool SetIconIndex(int value);
  const QImage& IconImage() const { return FIconImage; }
  void SetIconImage(const QImage& value);
  const QString& EventTypeName() const { return FEventTypeName; }
  // A new name applies the type of that name (ApplyEventType).
  bool SetEventTypeName(const QString& value);
  int CategoryIndex() const { return FCategoryIndex; }
  bool SetCategoryIndex(int value);
  const QString& ShowTimeAs() const { return FShowTimeAs; }
  // For appointments (not in a clipboard) ShowTimeAsColor becomes the colour
  // of the show-time-as item with that caption (0 when none matches).
  bool SetShowTimeAs(const QString& value);
  TColor ShowTimeAsColor() const { return FShowTimeAsColor; }
  bool SetShowTimeAsColor(TColor value);
  bool NoOverlap() const { return FNoOverlap; }
  bool SetNoOverlap(bool value);
  const QString& AlarmFile() const { return FAlarmFile; }
  bool SetAlarmFile(const QString& value);
  bool PlayAlarmFile() const { return FPlayAlarmFile; }
  bool SetPlayAlarmFile(bool value);
  const QString& RunFileName() const { return FRunFileName; }
  bool SetRunFileName(const QString& value);
  const TqkAttachmentList& Attachments() const { return FAttachments; }
  TqkAttachmentList& MutableAttachments() { return FAttachments; }
  bool SetAttachments(const TqkAttachmentList& value);  // compared by text
  base::TDateTime DateCreated() const { return FDateCreated; }
  void SetDateCreated(base::TDateTime value) { FDateCreated = value; }

  // --- reminder ---
  bool Reminder() const { return FReminder; }
  // See qkEvents.cpp: computes the reminder moment when it is switched on
  // (through the collection's reminder list) and adds the event to or
  // removes it from that list. False when vetoed or when the user refused
  // a passed reminder moment.
  bool SetReminder(bool value);
  int ReminderLeadIndex() const { return FReminderLeadIndex; }  // 0..65535
  bool SetReminderLeadIndex(int value);
  base::TDateTime ReminderDate() const { return FReminderDate; }
  // Keeps the whole day; moves the event's entry in the reminder list.
  bool SetReminderDate(base::TDateTime value);
  const QString& ReminderTime() const { return FReminderTime; }
  bool SetReminderTime(const QString& value);
  // False for every event that belongs to a recurrence.
  bool WarnReminderFail() const { return FWarnReminderFail && FRecurrenceID.isEmpty(); }
  void SetWarnReminderFail(bool value) { FWarnReminderFail = value; }

  // --- state (not stored) ---
  TqkRecordState State() const { return FState; }
  void SetState(TqkRecordState value) { FState = value; }
  const QRect& DrawRect() const { return FDrawRect; }
  void SetDrawRect(const QRect& value) { FDrawRect = value; }
  // The user chose to schedule over a conflict with this event.
  bool ConflictAccepted() const { return FConflictAccepted; }
  void SetConflictAccepted(bool value) { FConflictAccepted = value; }

  // --- change protocol ---
  // See the file comment; true = assign.
  bool CheckChange(const QString& name, const QVariant& oldValue, const QVariant& newValue);
  // While suspended (nested), CheckChange allows everything and records
  // nothing: the model itself moves or loads the event.
  void SuspendTracking() { ++FTrackingSuspended; }
  void ResumeTracking() { --FTrackingSuspended; }
  bool TrackingSuspended() const { return FTrackingSuspended > 0; }
  // True while the validated move assigns the new span.
  bool Moving() const { return FMoving > 0; }

  // --- operations ---
  // Copies every value of `source` except EventID, RecurrenceID,
  // RunFileName and NotesBackColor; Status, Priority, PercentComplete,
  // ShowTimeAs, NoOverlap, Reminder and CategoryIndex through their setters,
  // EndTime through its normalising setter, the rest directly. Appointments
  // are re-indexed.
  virtual void Assign(const TqkCustomEvent& source);
  // Copies through the setters (so through the change protocol) the values
  // a series edit passes on; leaves the dates, the time texts, DueDate,
  // ContactID, RunFileName, NotesBackColor, ExceptionFields, IsHoliday and
  // EventID alone.
  virtual void AssignValues(const TqkCustomEvent& source);
  // Takes the type's icon, subject (when the event has none), colour,
  // category, font, icon image, code, location, notes, contact, privacy and,
  // for appointments, its show-time-as caption when not empty. nullptr is
  // ignored.
  void ApplyEventType(const TqkEventType* type);
  // The text drawn for the event; Subject here.
  virtual QString GetDisplayText() const { return FSubject; }
  // Repaints the event's draw items; nothing for a plain event.
  virtual void InvalidateDrawItems() {}
  // Repaint: nothing while the collection is updating; otherwise the host
  // invalidates the event, or, with no host, InvalidateDrawItems.
  void Changed() override;
  // Opens the event in the collection's editor (ShowEditor).
  bool Edit() override;

  // --- property access by name, for the store and the field mapping ---
  // The stored properties in the order of the event field list: EventTypeName,
  // Readonly, StartDateTime, EndDateTime, DurationMinutes, EventID, DueDate,
  // StartDate, StartTime, EndDate, EndTime, Priority, Status, Location,
  // AllDay, Color, IconIndex, Visible, Subject, DateCreated, Reminder,
  // ReminderLeadIndex, AlarmFile, PlayAlarmFile, EventCode, Contact,
  // ContactID, PrivateEvent, Notes, EventOwner, EventCreator, ReminderDate,
  // ReminderTime, Complete, PercentComplete, NotesBackColor, Attachments,
  // ShowTimeAs, NoOverlap, CategoryIndex, RunFileName, ShareID, RecurrenceID,
  // ExceptionFields, IsMasterRecurEvent (read-only), IsHoliday.
  static const QStringList& StoredPropertyNames();
  // The value of a stored property (dates as double day counts, colours
  // and indexes as int, Attachments as its text); invalid for an unknown
  // name.
  QVariant PropValue(const QString& name) const;
  // Sets a stored property through its setter; false for an unknown or
  // read-only name or a vetoed change. The derived StartDateTime,
  // EndDateTime and DurationMinutes are not set (they follow the dates).
  bool SetPropValue(const QString& name, const QVariant& value);

protected:
  // Assigns `value` to `field` when CheckChange(name) allows it.
  template <class T>
  bool Track(T& field, const T& value, const char* name);
  // Rebuilds the appointment's index entries; nothing for other events.
  virtual void Reindex() {}
  // EndDate is moved to the next day when EndTime is midnight on the start
  // day and the event starts later that day.
  void MoveMidnightEnd();
  // Turns a plain occurrence into a stored exception (file comment).
  bool MakeStoredException(const QString& name);
  friend class TqkMoveGuard;

  QString FEventID;
  QString FSubject;
  base::TDateTime FStartDate = 0;
  QString FStartTime;
  base::TDateTime FEndDate = 0;
  QString FEndTime;
  base::TDateTime FDueDate = 0;
  bool FAllDay = false;
  QString FLocation, FContact, FContactID, FEventCode, FEventOwner, FEventCreator;
  QString FNotes;
  TColor FNotesBackColor = clInfoBkLight;
  QString FPriority, FStatus;
  int FPercentComplete = 0;
  bool FComplete = false;
  bool FPrivateEvent = false;
  bool FReadonly = false;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  TqkFont FFont;
  int FIconIndex = -1;
  QImage FIconImage;
  QString FEventTypeName;
  int FCategoryIndex = 0;
  QString FShowTimeAs;
  TColor FShowTimeAsColor = 0;
  bool FNoOverlap = false;
  bool FReminder = false;
  int FReminderLeadIndex = 0;
  base::TDateTime FReminderDate = 0;
  QString FReminderTime;
  bool FWarnReminderFail = true;
  QString FAlarmFile;
  bool FPlayAlarmFile = false;
  QString FRunFileName;
  TqkAttachmentList FAttachments;
  base::TDateTime FDateCreated = 0;
  QString FShareID;
  QString FRecurrenceID;
  QString FExceptionFields;
  bool FIsHoliday = false;

  TqkRecordState FState = isBrowse;
  QRect FDrawRect;
  bool FConflictAccepted = false;
  int FTrackingSuspended = 0;
  int FMoving = 0;
};

// Suspends change tracking on an event for the life of the scope.
class TqkTrackingPause {
public:
  explicit TqkTrackingPause(TqkCustomEvent* event) : FEvent(event) {
    if (FEvent) FEvent->SuspendTracking();
  }
  ~TqkTrackingPause() {
    if (FEvent) FEvent->ResumeTracking();
  }
  TqkTrackingPause(const TqkTrackingPause&) = delete;
  TqkTrackingPause& operator=(const TqkTrackingPause&) = delete;

private:
  TqkCustomEvent* FEvent;
};

class TqkAppointment;

// One rectangle per day column that an appointment covers; laid out and
// painted by the day view.
struct TqkApptDrawItem {
  TqkAppointment* Appointment = nullptr;
  base::TDateTime Day = 0;  // whole day of the column
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Sized = false;
};

class TqkAppointment : public TqkCustomEvent {
public:
  explicit TqkAppointment(TqkCollection* collection);
  ~TqkAppointment() override;
  QString ClassName() const override { return QStringLiteral("TqkAppointment"); }
  bool IsAppointment() const override { return true; }

  TqkAppointments* Appointments() const;

  // The validated move: puts the appointment on [start date + start time,
  // end date + end time]. A zero date or empty text keeps the event's own;
  // an empty end time means the end of the day (23:59); a midnight end time
  // on a day after the start is kept, and one on the start day (of an event
  // that starts later) means the midnight that ends the day.
  //   1. with testConflicts, CheckConflict (not silent): a conflict -> false;
  //   2. start after end: beep, "Starting date/time must be before ending
  //      date/time!", false;
  //   3. checkOnly: true;
  //   4. in state isEdit, a changed span asks OnRescheduling (and the host);
  //      refused -> false;
  //   5. StartDate, StartTime, EndDate, EndTime pass the change protocol
  //      (the first change of an occurrence makes it a stored exception; a
  //      veto, or a failed exception, -> false and nothing moves), are
  //      assigned, and the appointment is re-indexed.
  bool MoveTo(base::TDateTime startDate, base::TDateTime endDate, const QString& startTime,
              const QString& endTime, bool testConflicts, bool checkOnly = false);
  // The same for a span given as date-times.
  bool MoveToSpan(base::TDateTime start, base::TDateTime end, bool testConflicts);

  bool SetDurationMinutes(int minutes) override;
  // x + (EndDateTime - StartDateTime).
  base::TDateTime EndFromStart(base::TDateTime x) const;

  // The appointment's own all-day setter (editor, CreateAppointment, day
  // view): stores the value without the change protocol; turning it on for
  // an appointment hosted by a day grid sets the end to the start plus one
  // slot of that grid (moving the end date when that passes midnight) and
  // repaints.
  void SetAllDayAppt(bool value);

  QString GetDisplayText() const override;
  void InvalidateDrawItems() override;
  void Assign(const TqkCustomEvent& source) override;

  // One draw item per covered day column (rebuilt on every re-index).
  const std::vector<std::unique_ptr<TqkApptDrawItem>>& DrawItems() const { return FDrawItems; }

protected:
  void Reindex() override;

private:
  std::vector<std::unique_ptr<TqkApptDrawItem>> FDrawItems;
};

class TqkTask : public TqkCustomEvent {
public:
  using TqkCustomEvent::TqkCustomEvent;
  QString ClassName() const override { return QStringLiteral("TqkTask"); }
  bool IsAppointment() const override { return false; }
};

// An appointment template: no dates; DurationMinutes is a stored number.
class TqkTemplateAppointment : public TqkAppointment {
public:
  using TqkAppointment::TqkAppointment;
  QString ClassName() const override { return QStringLiteral("TqkTemplateAppointment"); }
  QString TemplateName;
  QString TemplateDescription;
  bool Default() const { return FDefault; }
  // Setting true clears Default on every other template of the collection.
  void SetDefault(bool value);
  int DurationMinutes() const override { return FTemplateDuration; }
  bool SetDurationMinutes(int minutes) override {
    FTemplateDuration = minutes;
    return true;
  }
  // TemplateName, or the class name when empty.
  QString DisplayName() const override;

private:
  bool FDefault = false;
  int FTemplateDuration = 0;
};

}  // namespace cal
