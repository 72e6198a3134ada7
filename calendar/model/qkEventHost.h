// What the event model asks of the view that hosts a collection (the day
// view control for appointments, the task grid for tasks), and the dialogs
// it opens. Both are injected; a collection without a host is complete on
// its own (it then sends the data verbs itself, see qkEventCollections.h).
#pragma once

#include <QString>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkTimeScale.h"

namespace cal {

class TqkCustomEvent;
class TqkRecurrence;
class TqkAttachmentList;
class TqkApptTemplateList;
class IqkResource;
class IqkResourceSet;
class IqkTimeBlocks;

// How GenerateSeries was asked: for a pattern just set or changed, or to
// show a stored series again.
enum TqkRecurrenceGenerateState { rgsNew, rgsBrowse, rgsLoading };
// Stage reported after a recurrence was made: the pattern only, or the
// generated series too.
enum TqkRecurCreateStage { rcsNoSeries, rcsHasSeries };

class IqkEventHost {
public:
  virtual ~IqkEventHost() = default;

  // --- the view ---
  // A day view grid (appointments) rather than a task grid or nothing.
  virtual bool IsDayGrid() const { return false; }
  // The day view's kind: 0 one day, 1 work week, 2 custom range, 3 week,
  // 4 month.
  virtual int ViewKind() const { return 0; }
  // Minutes of one time slot of the grid.
  virtual int SlotMinutes() const { return 15; }
  // True while the view loads its events.
  virtual bool Loading() const { return false; }
  // Keyboard navigation wraps from the last appointment to the first.
  virtual bool NavigateWrap() const { return false; }
  // First and last shown day (whole days), the current day and the start
  // time text of the selected cells.
  virtual base::TDateTime FirstVisibleDay() const { return 0; }
  virtual base::TDateTime LastVisibleDay() const { return 0; }
  virtual base::TDateTime CurrentDay() const { return 0; }
  virtual QString SelectedStartTime() const { return QString(); }
  // The event type new appointments of the view take (may be empty).
  virtual QString DefaultEventType() const { return QString(); }
  virtual IqkTimeBlocks* TimeBlocks() const { return nullptr; }
  // The resources of the view (sharing, conflicts over many resources) and
  // the current one (paste).
  virtual IqkResourceSet* Resources() const { return nullptr; }
  virtual IqkResource* CurrentResource() const { return nullptr; }
  virtual TqkCustomEvent* SelectedEvent() const { return nullptr; }
  virtual void SelectEvent(TqkCustomEvent* event) {}

  // --- painting ---
  virtual void InvalidateEvent(TqkCustomEvent* event) {}
  virtual void Repaint() {}
  virtual void Refresh() {}
  // The container is busy while an editor is open.
  virtual void SetBusy(bool busy) {}

  // --- notifications forwarded by the collection (after its own handler).
  // The host stores what the collection would otherwise send to the data
  // action itself; the answers report whether that worked. ---
  virtual void BeforeEdit(TqkCustomEvent* event, bool& allow) {}
  // The edited event's values are to be stored; false when that failed.
  virtual bool AfterEdit(TqkCustomEvent* event) { return true; }
  virtual void BeforeCreate(bool& canCreate) {}
  // The new event is to be stored; false when that failed.
  virtual bool AfterCreate(TqkCustomEvent* event) { return true; }
  // The event is to be deleted from the store; allow = false when the host
  // refuses or the store did.
  virtual void BeforeDelete(TqkCustomEvent* event, bool& allow) {}
  virtual void AfterDelete(TqkCustomEvent* event) {}
  // The event left the collection (the selection and the layout let go of it).
  virtual void EventRemoved(TqkCustomEvent* event) {}
  virtual void Rescheduling(TqkCustomEvent* event, base::TDateTime newStart, base::TDateTime newEnd,
                            bool& allow) {}
  virtual void Rescheduled(TqkCustomEvent* event) {}
  virtual void BeforeShowEditor(TqkCustomEvent* event, bool& handled, bool& saveChanges) {}
  virtual void BeforeResourceChange(TqkCustomEvent* event, IqkResource* oldResource,
                                    IqkResource* newResource, bool& allow) {}
  virtual void AfterResourceChange(TqkCustomEvent* event) {}
  virtual void NewTaskAdded(TqkCustomEvent* task) {}

  // --- recurrence ---
  // The first change of an occurrence is about to make it a stored exception.
  virtual void SetRecurrenceExceptionField(TqkCustomEvent* event, const QString& field,
                                           bool& canSet) {}
  virtual void BeforeCreateRecurrence(TqkCustomEvent* event, bool& canCreate) {}
  virtual void AfterCreateRecurrence(TqkCustomEvent* event, TqkRecurrence* recurrence,
                                     TqkRecurCreateStage stage) {}
  virtual void GenerateRecurrenceSeries(TqkCustomEvent* event, TqkRecurrence* recurrence,
                                        TqkRecurrenceGenerateState state, base::TDateTime& start,
                                        base::TDateTime& end, bool& canGenerate) {}
};

// Answers of the conflict dialog.
enum TqkConflictAnswer {
  cfaCancel = 0,       // Cancel
  cfaDoNotCreate = 1,  // "Do not create the appointment(s)"
  cfaCreateAnyway = 2, // "Ignore and create the appointment(s) anyway"
  cfaSkipAffected = 3, // "Cancel the affected appointment(s)"
  cfaOneByOne = 4,     // "Present the conflicting appointment(s) individually and then decide"
};

// Answers of the shared-event dialog.
enum TqkShareChoice { scAllResources = 0, scSelectedResources = 2, scCancel = 3 };

// What the recurrence editor is opened with.
struct TqkRecurrenceEditRequest {
  bool IsAppointment = true;
  TIntervals Intervals = DefaultIntervals;
  base::TDateTime RangeStart = 0;
  QString StartTime, EndTime;
  QString TimeGroupCaption;  // empty: the editor's own caption
};

// The dialogs of the editors layer, reached through this interface.
class IqkEventDialogs {
public:
  virtual ~IqkEventDialogs() = default;
  // The appointment or task editor on `event`; true when the user saved.
  virtual bool EditEvent(TqkCustomEvent& event, TIntervals intervals) = 0;
  // The conflict dialog for `event` and the events it conflicts with.
  virtual TqkConflictAnswer ResolveConflicts(TqkCustomEvent& event,
                                             const std::vector<TqkCustomEvent*>& conflicts) = 0;
  // `event` is nullptr while a shared appointment is being created.
  virtual TqkShareChoice ChooseShareTarget(TqkCustomEvent* event) = 0;
  // The resource picker: fills `chosen` with the checked resources; true
  // for OK with at least one.
  virtual bool PickResources(IqkResourceSet& resources, std::vector<IqkResource*>& chosen) = 0;
  // The template picker: may set `index`; true when confirmed.
  virtual bool PickTemplate(TqkApptTemplateList& templates, int& index) = 0;
  // The recurrence editor; true for OK.
  virtual bool EditRecurrence(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) = 0;
  // The attachment list dialog; true when confirmed.
  virtual bool EditAttachments(TqkAttachmentList& attachments) = 0;
};

// Dialogs for collections that were given none: every dialog is cancelled.
class TqkNoDialogs : public IqkEventDialogs {
public:
  bool EditEvent(TqkCustomEvent&, TIntervals) override { return false; }
  TqkConflictAnswer ResolveConflicts(TqkCustomEvent&, const std::vector<TqkCustomEvent*>&) override {
    return cfaCancel;
  }
  TqkShareChoice ChooseShareTarget(TqkCustomEvent*) override { return scCancel; }
  bool PickResources(IqkResourceSet&, std::vector<IqkResource*>&) override { return false; }
  bool PickTemplate(TqkApptTemplateList&, int&) override { return false; }
  bool EditRecurrence(TqkRecurrence&, const TqkRecurrenceEditRequest&) override { return false; }
  bool EditAttachments(TqkAttachmentList&) override { return false; }
  static TqkNoDialogs& Instance();
};

}  // namespace cal
