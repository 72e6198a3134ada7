// Event collections: TqkCustomEvents and its appointment, task, clipboard
// and template forms, the date index of appointment draw items, and the
// appointment template list.
//
// Hosting and storing. A collection is hosted by a view (IqkEventHost) or by
// none, and linked to a data action. Each operation asks its
// before-notification (the collection's handler, then the host), does its
// work on the events (whose setters apply the change protocol, qkEvents.h)
// and ends with its after-notification. Creating, writing and deleting an
// event is done by the host when there is one; with no host the collection
// sends davCreate / davWrite / davDelete to the data action itself. Either
// way the operation learns whether the store did it, and answers false when
// it did not.
//
// The operations of the whole calendar (create, copy, paste, open, delete,
// share, the conflict test) are in qkEventOperations.cpp and
// qkConflict.cpp; their contracts are given here.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkCollection.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkEventTypes.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeScale.h"

namespace cal {

class TqkRecurrences;
class TqkRecurrence;
class TqkCategoryList;
class TqkDateRangeList;
class IqkReminderList;
class TqkApptTemplateList;
class TqkEventsClipBoard;

// A list of events that does not own them.
using TqkEventList = std::vector<TqkCustomEvent*>;

// Date index of appointment draw items: one entry per draw item, appended
// in the order added (duplicates of a day allowed); the day view sorts it
// by day before each layout pass.
class TqkEventIndexer {
public:
  struct TEntry {
    base::TDateTime Day;
    TqkApptDrawItem* Item;
  };
  void Add(TqkApptDrawItem* item);
  // Removes every entry of `appointment`.
  void Remove(const TqkAppointment* appointment);
  void Clear() { FEntries.clear(); }
  // Sorts by day; the order within one day is not defined.
  void SortByDate();
  int Count() const { return static_cast<int>(FEntries.size()); }
  const TEntry& Entry(int index) const { return FEntries[static_cast<size_t>(index)]; }
  int IndexOf(const TqkApptDrawItem* item) const;
  int IndexOfAppointment(const TqkAppointment* appointment) const;
  int CountOf(const TqkAppointment* appointment) const;

private:
  std::vector<TEntry> FEntries;
};

// Notification types (appointments and tasks alike).
using TqkReschedulingEvent =
    std::function<void(TqkCustomEvents& sender, TqkCustomEvent* event, base::TDateTime newStart,
                       base::TDateTime newEnd, bool& allow)>;
using TqkNotifyAppointmentEvent = std::function<void(TqkCustomEvents& sender, TqkCustomEvent* event)>;
using TqkAppointmentActionEvent =
    std::function<void(TqkCustomEvents& sender, TqkCustomEvent* event, bool& allow)>;
using TqkBeforeCreateAppointmentEvent = std::function<void(TqkCustomEvents& sender, bool& canCreate)>;
using TqkBeforeAppointmentResourceChangeEvent =
    std::function<void(TqkCustomEvents& sender, TqkCustomEvent* event, IqkResource* oldResource,
                       IqkResource* newResource, bool& allow)>;
using TqkBeforeShowAppointmentEditorEvent =
    std::function<void(TqkCustomEvent* event, bool& handled, bool& saveChanges)>;
using TqkNotifyTaskEvent = TqkNotifyAppointmentEvent;
using TqkTaskActionEvent = TqkAppointmentActionEvent;
using TqkBeforeCreateTaskEvent = TqkBeforeCreateAppointmentEvent;
using TqkBeforeTaskResourceChangeEvent = TqkBeforeAppointmentResourceChangeEvent;
using TqkBeforeShowTaskEditorEvent = TqkBeforeShowAppointmentEditorEvent;

class TqkCustomEvents : public TqkCollection {
public:
  // `withRecurrences` makes the collection's own recurrence list (the
  // hidden collections of template events are made without one).
  explicit TqkCustomEvents(bool withRecurrences = true);
  ~TqkCustomEvents() override;

  TqkCustomEvent* Event(int index) const { return static_cast<TqkCustomEvent*>(Item(index)); }
  // Appends a new event in state isBrowse.
  virtual TqkCustomEvent* Add();

  // --- links ---
  IqkEventHost* Host() const { return FHost; }
  void SetHost(IqkEventHost* value) { FHost = value; }
  const TqkServices& Services() const { return FServices; }
  void SetServices(const TqkServices& value) { FServices = value; }
  // The collection's own event types, or the shared list's when one is set.
  TqkEventTypes& EventTypes() const;
  void SetEventTypeList(TqkEventTypeList* value) { FEventTypeList = value; }
  // nullptr for a collection made without recurrences.
  TqkRecurrences* Recurrences() const { return FRecurrences.get(); }
  TqkEventIndexer& Indexer() { return FIndexer; }
  IqkResource* Resource() const { return FResource; }
  void SetResource(IqkResource* value) { FResource = value; }
  IqkReminderList* ReminderList() const { return FReminderList; }
  void SetReminderList(IqkReminderList* value) { FReminderList = value; }
  TqkCategoryList* CategoryList() const { return FCategoryList; }
  void SetCategoryList(TqkCategoryList* value) { FCategoryList = value; }
  TqkDateRangeList* DateRangeList() const { return FDateRangeList; }
  void SetDateRangeList(TqkDateRangeList* value) { FDateRangeList = value; }
  TIntervals Intervals() const { return FIntervals; }
  void SetIntervals(TIntervals value) { FIntervals = value; }
  // True while the data action loads (then nothing is sent to the store and
  // new events take no template).
  bool Loading() const;

  // Mode flags the hosting view sets.
  struct TModes {
    // Open and delete act on the whole series; occurrences' changes are not
    // tracked as exceptions.
    bool SeriesMode = false;
    // Open acts on the occurrence without asking.
    bool OccurrenceMode = false;
    bool NoConflictTest = false;
    // Ask when a reminder moment has already passed.
    bool WarnReminderPassed = true;
    // Reminders switched on are not computed (the host sets the moment).
    bool SuppressReminder = false;
    // The time-block step of the conflict test is skipped for events that
    // carry the skip mark (SkipTimeBlockMark).
    bool SkipMarkedTimeBlocks = false;
  } Modes;
  // Events whose time-block test may be skipped (see Modes).
  TqkEventList SkipTimeBlockMark;
  // Conflict policy of a collection without resource.
  TConflictingAppt ConflictingAppt = caAllowed;
  // The resource's policy, or the collection's own.
  TConflictingAppt EffectivePolicy() const;

  // --- finding ---
  // The event with that EventID (the last one when several have it);
  // nullptr when none.
  TqkCustomEvent* FindByID(const QString& id) const;
  // The first event with that ShareID; nullptr when none or `id` is empty.
  TqkCustomEvent* FindByShareID(const QString& id) const;
  // The recurrence with that RecurrenceID; nullptr when none.
  TqkRecurrence* FindRecurrence(const QString& id) const;

  // --- changing ---
  void Delete(int index) override;  // an invalid index is ignored
  // Takes `event` out of the collection (the host is told) and destroys it.
  void RemoveEvent(TqkCustomEvent* event);
  // Clears the recurrences, empties the reminder window's list, removes each
  // event from the reminder list, then deletes the events.
  void Clear() override;
  // Sets the start day and time and shifts EndDate by as many days as the
  // start moved.
  void MoveEvent(TqkCustomEvent* event, base::TDateTime date, const QString& timeText);

  // --- operations (qkEventOperations.cpp) ---
  // Opens `item` in its editor; true when saved.
  virtual bool ShowEditor(TqkCustomEvent* item) = 0;
  // Deletes `item` with the questions of the kind of item; true when it was
  // deleted, false when refused, cancelled or when the store refused.
  //   read-only item (or resource)    beep, "You cannot delete a read-only
  //                                   item!", nothing else
  //   shared item, not silent         this copy or all copies?
  //   single item / series mode       "Are you sure ..." when `confirm`; a
  //                                   recurring item goes with its series
  //   occurrence                      this occurrence or the series?
  // Then the before-delete check (with no host it sends davDelete for an
  // event that is not an occurrence) and:
  //   all copies       every other copy deleted from its own collection once
  //   one occurrence   its day joins the exception dates; davWrite (which
  //                    stores them with the series), then davKillRecurItem
  //                    (appointments); a refusal takes the date back out
  //   the series       davKillRecur; then the recurrence and all its events go
  // A refused request leaves the item and answers false.
  virtual bool DeleteItem(TqkCustomEvent* item, bool confirm, bool silent) = 0;

  // --- notifications (each fires the handler, then forwards to the host;
  // the store is reached as the file comment says) ---
  TqkReschedulingEvent OnRescheduling;
  TqkNotifyAppointmentEvent OnRescheduled;
  TqkAppointmentActionEvent OnBeforeEdit;
  TqkNotifyAppointmentEvent OnAfterEdit;
  TqkNotifyAppointmentEvent OnAfterCreate;
  TqkBeforeCreateAppointmentEvent OnBeforeCreate;
  TqkAppointmentActionEvent OnBeforeDelete;
  TqkNotifyAppointmentEvent OnAfterDelete;
  TqkBeforeAppointmentResourceChangeEvent OnBeforeResourceChange;
  TqkNotifyAppointmentEvent OnAfterResourceChange;
  TqkBeforeShowAppointmentEditorEvent OnBeforeShowEditor;

  // Remembers the event's start and end date-time.
  virtual void DoBeforeEdit(TqkCustomEvent* event, bool& allow);
  // Rescheduled when the span changed; OnAfterEdit; host; copies of a
  // shared event take the new values (and are written); with no host,
  // davWrite. False when a store refused.
  virtual bool DoAfterEdit(TqkCustomEvent* event);
  virtual void DoBeforeCreate(bool& canCreate);
  // Forwards; with no host, davCreate. False when the store refused.
  virtual bool DoAfterCreate(TqkCustomEvent* event);
  // With no host, and for an event that is not an occurrence of a series,
  // davDelete; a refusal sets allow = false.
  virtual void DoBeforeDelete(TqkCustomEvent* event, bool& allow);
  virtual void DoAfterDelete(TqkCustomEvent* event);
  // Skipped for an event in state isInsert.
  virtual void DoRescheduled(TqkCustomEvent* event);
  virtual void DoRescheduling(TqkCustomEvent* event, base::TDateTime newStart,
                              base::TDateTime newEnd, bool& allow);
  virtual void DoBeforeShowEditor(TqkCustomEvent* event, bool& handled, bool& saveChanges);
  virtual void DoBeforeResourceChange(TqkCustomEvent* event, IqkResource* oldResource,
                                      IqkResource* newResource, bool& allow);
  virtual void DoAfterResourceChange(TqkCustomEvent* event);

  void BeforeEditItem(TqkCollectionItem* item, bool& allow) override;
  void AfterEditItem(TqkCollectionItem* item) override;

  // The start and end remembered by DoBeforeEdit.
  base::TDateTime EditStart() const { return FEditStart; }
  base::TDateTime EditEnd() const { return FEditEnd; }

  // Shows the error box for an operation that the store refused.
  void ReportStoreFailure() const;

protected:
  void UpdateEnded() override;
  // Opens the editor (shared by appointments and tasks): ShowEditor's steps.
  bool OpenInEditor(TqkCustomEvent* item);
  // Asks "Open Recurring Item" for an occurrence; false for Cancel.
  bool ChooseOccurrenceOrSeries(TqkCustomEvent* item);

  IqkEventHost* FHost = nullptr;
  TqkServices FServices;
  mutable TqkEventTypes FOwnEventTypes;
  TqkEventTypeList* FEventTypeList = nullptr;
  std::unique_ptr<TqkRecurrences> FRecurrences;
  TqkEventIndexer FIndexer;
  IqkResource* FResource = nullptr;
  IqkReminderList* FReminderList = nullptr;
  TqkCategoryList* FCategoryList = nullptr;
  TqkDateRangeList* FDateRangeList = nullptr;
  TIntervals FIntervals = DefaultIntervals;
  base::TDateTime FEditStart = 0;
  base::TDateTime FEditEnd = 0;
};

// Answer of the conflict test.
enum TqkConflictKind { ckNone = 0, ckTimeBlock = 1, ckAppointment = 2 };
struct TqkConflictResult {
  bool Conflict = false;
  TqkConflictKind Kind = ckNone;
};

class TqkAppointments : public TqkCustomEvents {
public:
  explicit TqkAppointments(bool withRecurrences = true);
  ~TqkAppointments() override;

  TqkAppointment* Appointment(int index) const {
    return static_cast<TqkAppointment*>(Item(index));
  }
  // Add: a new appointment; when the data action is not loading and the
  // template list has a current template, it takes the template's values,
  // its TemplateName as Subject when the subject is empty.
  TqkCustomEvent* Add() override;
  TqkAppointment* NewAppointment() { return static_cast<TqkAppointment*>(Add()); }

  TqkShowTimeAsItems& ShowTimeAsItems() { return FShowTimeAsItems; }
  TqkApptTemplateList* TemplateList() const { return FTemplateList; }
  void SetTemplateList(TqkApptTemplateList* value) { FTemplateList = value; }
  TqkEventsClipBoard* Clipboard() const { return FClipboard; }
  void SetClipboard(TqkEventsClipBoard* value) { FClipboard = value; }

  // --- creating (qkEventOperations.cpp) ---
  // The steps of CreateAppointment: before-create; the conflict test (with
  // testConflicts); the share targets (with shared); a new appointment with
  // the times and dates (a shared one gets a new ShareID); the event type
  // (unless a template is used) and subject; all-day; with a default
  // template its duration; the editor (with openEditor: discarded unless
  // saved); after-create (stores it) and the sharing. Answers the new
  // appointment, or nullptr when refused, cancelled, conflicting, when the
  // end is before the start (error box) or when the store refused (the
  // appointment is then removed again).
  TqkAppointment* CreateAppointment(const QString& startTime, const QString& endTime,
                                    base::TDateTime startDate, base::TDateTime endDate,
                                    const QString& subject, const QString& typeName,
                                    bool openEditor, bool allDay, bool useTemplate,
                                    int templateIndex, bool shared, bool testConflicts);
  // A new appointment with `source`'s values on `day` from startTime to
  // endTime (validated move with the conflict test; when that fails it keeps
  // the source's dates). nullptr when refused, not saved or not stored.
  TqkAppointment* CreateFromEvent(TqkCustomEvent* source, const QString& startTime,
                                  base::TDateTime day, const QString& endTime, bool openEditor);
  // A copy of `source` on the host's current day (or the source's day with
  // no host), keeping its duration, starting at `startTime` (or the
  // source's). nullptr when the move fails, when refused or not stored.
  // `day` (whole days) replaces the host's current day when not 0.
  TqkAppointment* CopyAppointment(TqkCustomEvent* source, bool openEditor, bool testConflicts,
                                  const QString& startTime = QString(), base::TDateTime day = 0);
  // With `ask` the template picker may choose the index; a non-negative
  // index becomes the template list's current index. True when the picker
  // was confirmed (or not asked).
  bool ChooseTemplate(bool ask, int index);

  // --- clipboard ---
  // A new clipboard item takes `event`'s values. Errors go to an error box
  // and answer false.
  bool CopyToClipboard(TqkCustomEvent* event);
  // The clipboard item at `index` (-1: the last) loses its ShareID and is
  // copied into the appointments of the host's current resource (this
  // collection without one), at the host's selected start time when the
  // clipboard's UsePasteTime is set.
  TqkAppointment* PasteFromClipboard(int index = -1);
  // Copies the host's selected appointment (or `event`) and deletes it
  // without confirmation; when the delete does not happen the clipboard's
  // last item is removed again.
  bool CutToClipboard(TqkCustomEvent* event = nullptr);

  bool ShowEditor(TqkCustomEvent* item) override;
  bool DeleteItem(TqkCustomEvent* item, bool confirm, bool silent) override;

  // --- conflicts (qkConflict.cpp) ---
  // Whether [start, end] may hold `event` (may be nullptr; its all-day flag
  // is used when given). `excluded` lists events to ignore and receives the
  // conflicting ones. See qkConflict.cpp for the rules.
  TqkConflictResult CheckConflict(TqkCustomEvent* event, bool allDay, base::TDateTime start,
                                  base::TDateTime end, TqkEventList* excluded, bool silent);
  // Runs the silent conflict test for the span in the collection of every
  // resource of the host's resource list (this collection alone without
  // one). A time-block conflict answers at once (with `report`, the list is
  // cleared and the information box shown after a beep); otherwise the
  // answer is whether any conflicting event was collected into `found`.
  TqkConflictResult CheckConflictsOverResources(TqkCustomEvent* event, base::TDateTime start,
                                                base::TDateTime end, TqkEventList& found,
                                                bool report);
  // Shares `event` with other resources (the shared-event dialog decides
  // which); see qkEventOperations.cpp. True when copies were made or none
  // were needed; false when cancelled.
  bool ShareEvent(TqkCustomEvent* event);
  // The share step: the shared-event dialog (and the resource picker)
  // choose the resources; false for Cancel or when there are none.
  bool ChooseShareTargets(TqkCustomEvent* event, std::vector<IqkResource*>& targets);
  // Copies `event` into the collection of every resource of `targets` other
  // than its own that holds no event with its ShareID yet, after the
  // conflict check over the resources (the conflict dialog may stop it or
  // skip the resources with conflicts). The event gets a new ShareID when it
  // has none. False when stopped or when a copy could not be made.
  bool ShareEventTo(TqkCustomEvent* event, std::vector<IqkResource*> targets);

  void MoveSelection(int delta, TSelectMode mode) override;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
  // Discards an item whose editor was cancelled (or that was not stored).
  void Discard(TqkCustomEvent* item);

  TqkShowTimeAsItems FShowTimeAsItems;
  TqkApptTemplateList* FTemplateList = nullptr;
  TqkEventsClipBoard* FClipboard = nullptr;
  // Resources chosen by the share step of CreateAppointment.
  std::vector<IqkResource*> FShareTargets;
};

class TqkTasks : public TqkCustomEvents {
public:
  explicit TqkTasks(bool withRecurrences = true);
  ~TqkTasks() override;
  TqkTask* Task(int index) const { return static_cast<TqkTask*>(Item(index)); }
  // Add, then StartDate today, DueDate tomorrow, Status "Not Started",
  // Priority "Normal"; the host is told.
  TqkTask* NewTask();

  // Before-create; a new task with start, due and type (applied), subject
  // when given; with openEditor it is discarded unless saved; after-create
  // (stores it). nullptr when refused, not saved or not stored.
  TqkTask* CreateTask(const QString& subject, const QString& typeName, base::TDateTime start,
                      base::TDateTime due, bool openEditor);
  // A task with `source`'s values, type "ToDo", DueDate = the source's
  // StartDate, StartDate 0, keeping the new task's Status and Priority;
  // opened in its editor and kept only when saved.
  TqkTask* CreateTaskFromEvent(TqkCustomEvent* source);

  bool ShowEditor(TqkCustomEvent* item) override;
  bool DeleteItem(TqkCustomEvent* item, bool confirm, bool silent) override;
  // Also clears the task grid's selection.
  void Clear() override;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// Copied events (appointments).
class TqkEventsClipBoard : public TqkCustomEvents {
public:
  TqkEventsClipBoard() : TqkCustomEvents(false) {}
  TqkAppointment* Appointment(int index) const {
    return static_cast<TqkAppointment*>(Item(index));
  }
  // Pasted items take the view's selected time.
  bool UsePasteTime = false;
  QString PasteTime;
  bool ShowEditor(TqkCustomEvent*) override { return false; }
  bool DeleteItem(TqkCustomEvent* item, bool, bool) override;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

// A plain event collection (the hidden collections of template events of
// plain events).
class TqkPlainEvents : public TqkCustomEvents {
public:
  explicit TqkPlainEvents(bool withRecurrences = false) : TqkCustomEvents(withRecurrences) {}
  bool ShowEditor(TqkCustomEvent*) override { return false; }
  bool DeleteItem(TqkCustomEvent* item, bool, bool) override;

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

class TqkApptTemplates : public TqkAppointments {
public:
  TqkApptTemplates() : TqkAppointments(false) {}
  TqkTemplateAppointment* Template(int index) const {
    return static_cast<TqkTemplateAppointment*>(Item(index));
  }
  TqkTemplateAppointment* AddTemplate() { return static_cast<TqkTemplateAppointment*>(Add()); }

protected:
  std::unique_ptr<TqkCollectionItem> CreateItem() override;
};

class TqkApptTemplateList {
public:
  TqkApptTemplates& ApptTemplates() { return FTemplates; }
  int DefaultIndex = -1;
  // 0 at start; changed only by ChooseTemplate.
  int CurrentIndex() const { return FCurrentIndex; }
  void SetCurrentIndex(int value) { FCurrentIndex = value; }
  // The template at the current index; nullptr beyond the list.
  TqkTemplateAppointment* CurrentTemplate() const;
  // The template at DefaultIndex; nullptr when out of range.
  TqkTemplateAppointment* DefaultTemplate() const;

private:
  mutable TqkApptTemplates FTemplates;
  int FCurrentIndex = 0;
};

}  // namespace cal
