// TqkRecurrence: the recurrence of one master event (its pattern, the
// occurrences made from it, its template event and its edit state), and
// TqkRecurrences, the recurrences of one event collection with the series
// operations.
//
// A recurring appointment or task is one master event plus a TqkRecurrence.
// For the dates of the pattern that fall in the range a view shows, the
// model makes occurrence events in the master's collection, linked to the
// recurrence by RecurrenceID. An occurrence that the user changes becomes a
// stored exception (qkEvents.h, change protocol): its date goes into the
// exception dates, so no plain occurrence is made for it again, and it lives
// on as an ordinary stored event with the same RecurrenceID. Deleting one
// occurrence adds its date to the exception dates too.
//
// Occurrence list. Every event of the collection whose RecurrenceID names
// the recurrence is in its occurrence list (not owned): the master, the
// plain occurrences and the stored exceptions. Destroying a recurrence
// removes every event still in the list from its collection.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkCollection.h"
#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

class TqkCustomEvent;
class TqkCustomEvents;
class TqkRecurrences;
class TqkPrompt;

// The pattern fields that a pattern edit compares, in their stored order.
struct TqkPatternSnapshot {
  QString RecurrenceID;
  int Rule = rrNone;
  int RuleType = rtByNone;
  int Interval = 0;
  std::string Modifier;
  base::TDateTime StartDate = 0;
  base::TDateTime EndDate = 0;
  int Duration = 0;
  std::string OccurSpecifier;
  int StartOfWeek = swSun;
  int RecurEndType = retEndDate;
  int WeekEndMove = wemNothing;
  QString EventID;
  friend bool operator==(const TqkPatternSnapshot&, const TqkPatternSnapshot&) = default;
};

// Result of the recurrence editor.
enum TqkRecurEditorResult {
  rerConfirmed = 0,  // the pattern was confirmed
  rerRemoved = 2,    // the user removed the recurrence
  rerNotEdited = 3,  // the editor has not been used yet
};

class TqkRecurrence : public TqkCollectionItem {
public:
  // Is-appointment true, MasterType -1, empty date lists, a new template
  // event in the recurrences' hidden collection.
  explicit TqkRecurrence(TqkCollection* collection);
  // Removes every event still in the occurrence list from its collection and
  // the template event from the hidden collection.
  ~TqkRecurrence() override;
  QString ClassName() const override { return QStringLiteral("TqkRecurrence"); }

  TqkRecurrences* Recurrences() const;

  // --- stored values ---
  QString RecurrenceID;
  QString EventID;  // of the master event
  int MasterType = -1;
  // Rule, RuleType, Interval, Modifier, OccurSpecifier, StartDate (first day
  // with the occurrence start time), EndDate (with the end time), Duration,
  // RecurEndType, StartOfWeek, WeekEndMove, ExceptDates, custom dates.
  TqkRecurrencePattern Pattern;
  // "#" followed by Duration.
  QString DurationString() const { return QString::fromStdString(Pattern.DurationString()); }
  // The expanded dates (the custom dates for rrCustom).
  TqkDateList RecurDates() const { return Pattern.Expand(); }
  // The expanded dates in [from, to] (whole days, inclusive).
  TqkDateList RecurDatesIn(base::TDateTime from, base::TDateTime to) const;
  TqkDateList& ExceptDates() { return Pattern.ExceptDates; }
  const TqkDateList& ExceptDates() const { return Pattern.ExceptDates; }
  // Always empty.
  QString PatternString() const { return QString(); }
  QString Frequency() const { return QString(); }

  // --- occurrences ---
  const std::vector<TqkCustomEvent*>& Occurrences() const { return FOccurrences; }
  bool HasOccurrence(const TqkCustomEvent* event) const;
  void AddOccurrence(TqkCustomEvent* event);     // once
  void RemoveOccurrence(TqkCustomEvent* event);  // when present
  // The event of the hidden collection that holds the master's values.
  TqkCustomEvent* TemplateEvent() const { return FTemplateEvent; }

  // --- state ---
  bool IsAppointment = true;
  // The user opened the series: the change protocol keeps occurrences'
  // overridden values (qkEvents.h).
  bool EditSeries() const { return FEditSeries; }
  void SetEditSeries(bool value) { FEditSeries = value; }
  bool DeleteSeries = false;
  // Start and end time texts chosen in the recurrence editor.
  QString ApptStartTime, ApptEndTime;
  int EditorResult = rerNotEdited;
  // The range of the last generation (whole days).
  base::TDateTime RangeStart = 0, RangeEnd = 0;
  // The series is in the store (a generation stored it, or the loader read
  // it): a new pattern first removes the stored one (davKillRecur).
  bool Stored = false;

  // --- pattern edits ---
  TqkPatternSnapshot Snapshot() const;
  // Takes a snapshot and clears the changed mark.
  void BeginPatternEdit();
  // The changed mark becomes whether the pattern differs from the snapshot
  // of BeginPatternEdit; the snapshot is taken again.
  void EndPatternEdit();
  bool PatternEditing() const { return FPatternEditing; }
  // During an edit: whether the fields differ from the snapshot taken when it
  // began; otherwise the changed mark.
  bool PatternChanged() const;
  // When the pattern changed and the editor result is 0, asks "Changes to
  // the recurrence pattern will generate new \rrecurring items. Any
  // exceptions associated with this \rrecurring event will be lost. Is this
  // OK?" (Yes/No). True for Yes or when no question was needed.
  bool ConfirmPatternChange(TqkPrompt& prompt) const;

  // Opens the recurrence editor (the collection's dialogs) after beginning a
  // pattern edit, with the range start and the times of StartDate and
  // EndDate; true for OK.
  bool Edit() override;
  // The same with the range start and times from the given values, and the
  // editor's appointment-time group captioned `caption` when not empty.
  bool EditRange(const QString& caption, base::TDateTime start, base::TDateTime end);

  // Copies the stored values and the pattern (not the occurrences).
  void Assign(const TqkRecurrence& source);

private:
  friend class TqkRecurrences;
  std::vector<TqkCustomEvent*> FOccurrences;
  TqkCustomEvent* FTemplateEvent = nullptr;
  bool FEditSeries = false;
  bool FPatternEditing = false;
  bool FChangedMark = false;
  TqkPatternSnapshot FSnapshot;
};

class TqkRecurrences : public TqkCollection {
public:
  // The recurrences of `owner` (the event collection that owns them); the
  // hidden collection of template events is of the owner's kind.
  explicit TqkRecurrences(TqkCustomEvents* owner);
  ~TqkRecurrences() override;

  TqkCustomEvents* Owner() const { return FOwner; }
  // The hidden collection of template events (of the owner's kind).
  TqkCustomEvents& HiddenEvents() const;
  TqkRecurrence* Recurrence(int index) const { return static_cast<TqkRecurrence*>(Item(index)); }

  // Appends a recurrence with `rule`; its RecurrenceID is the event's, or a
  // new id that the event is given too. The event joins the occurrence list.
  TqkRecurrence* AddRecurrence(TqkCustomEvent* event, TqkRecurrenceRule rule);
  // The first recurrence with that id; nullptr for an empty id or none.
  TqkRecurrence* FindRecurrence(const QString& id) const;
  // Removes from their collection every event in the occurrence list (the
  // master and the stored exceptions too), clearing each one's RecurrenceID
  // first, and deletes the recurrence. An invalid index is ignored.
  void DeleteRecurrence(int index);
  // Sends davRemoveRecur for `event` (when given); when that succeeds, or
  // with `force`, removes the other events of the occurrence list (stored
  // exceptions too), clears the event's RecurrenceID and ExceptionFields
  // without the change protocol and deletes the recurrence. False when the
  // store refused (and nothing was changed).
  bool RemoveRecurrence(TqkRecurrence* recurrence, TqkCustomEvent* event, bool force);

  // The before-create check, a weekly recurrence for `event` (start = its
  // key date-time, end = its end date-time, ended by count), the recurrence
  // editor; Cancel removes it again. The host's after-create with
  // rcsNoSeries. nullptr when refused or cancelled.
  TqkRecurrence* CreateForEvent(TqkCustomEvent* event);

  // Series generation (qkRecurrence.cpp). `master` may be nullptr (the
  // template event is used); a zero range end takes the host's visible
  // range. Occurrences are made only for the dates in [rangeStart, rangeEnd]
  // (whole days). False when the host refused, on a time-block conflict, when
  // the user stopped at the conflict dialog or when the store refused to
  // create the series (nothing of it is then stored).
  bool GenerateSeries(TqkRecurrence* recurrence, TqkCustomEvent* master,
                      TqkRecurrenceGenerateState state, base::TDateTime rangeStart,
                      base::TDateTime rangeEnd);
  // Passes the master's values (AssignValues) on to the template event, the
  // other events of the occurrence list and the stored exceptions of the
  // collection; with the edit-series flag set, the change protocol keeps each
  // exception's own values for the fields named in its ExceptionFields.
  void ApplySeriesChanges(TqkRecurrence* recurrence, TqkCustomEvent* master);

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;

private:
  // Puts every event of the owner that has a RecurrenceID into the
  // occurrence list of its recurrence.
  void RelinkOccurrences();

  TqkCustomEvents* FOwner;
  std::unique_ptr<TqkCustomEvents> FHidden;
};

}  // namespace cal
