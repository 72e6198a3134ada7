// Test doubles for the event model: a hosting view that records what it is
// told, resources, a time-block list, a reminder list and dialogs that
// answer from queues.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkReminderLink.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/model/qkTimeBlockLink.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"

namespace cal::test {

// Encodes a calendar date with no time part.
inline base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }
// "9:00 AM" style text of hh:mm.
inline QString Hm(int h, int m = 0) { return TimeText((h * 60 + m) / 1440.0); }
// Adds minutes to the day, e.g. At(D, 0, 30) is half past midnight of D.
inline base::TDateTime At(base::TDateTime day, int h, int m = 0) { return DayPlusMinutes(day, h * 60 + m); }

// The caption is also the resource ID. The constructor ties Events to this resource, and Events is
// mutable so the const Appointments() can return a writable pointer.
class TTestResource : public IqkResource {
public:
  explicit TTestResource(QString caption) : FCaption(std::move(caption)) {
    Events.SetResource(this);
  }
  QString ResourceID() const override { return FCaption; }
  QString Caption() const override { return FCaption; }
  bool Readonly() const override { return IsReadonly; }
  TConflictingAppt ConflictingAppt() const override { return Policy; }
  int ApptBufferTime() const override { return BufferMinutes; }
  bool LinksTimeBlock(const QString& id) const override { return Links.contains(id); }
  TqkAppointments* Appointments() const override { return &Events; }

  // Public fields that tests set; each is returned unchanged by the matching override.
  bool IsReadonly = false;
  TConflictingAppt Policy = caAllowed;
  int BufferMinutes = 0;
  QStringList Links;
  mutable TqkAppointments Events;

private:
  QString FCaption;
};

class TTestResourceSet : public IqkResourceSet {
public:
  int ResourceCount() const override { return static_cast<int>(Items.size()); }
  IqkResource* Resource(int index) const override { return Items[static_cast<size_t>(index)]; }
  std::vector<IqkResource*> Items;
};

// One locked block per entry: [Start, End) minutes on every day (Days empty)
// or on the listed days.
class TTestTimeBlocks : public IqkTimeBlocks {
public:
  // Start and End are minutes from midnight. An empty Days list applies the block to every day,
  // and AllResources false limits it to resources that link ID.
  struct TBlock {
    QString Caption;
    int Start, End;
    std::vector<base::TDateTime> Days;
    bool AllResources = true;
    QString ID;
  };
  bool Active() const override { return IsActive; }
  // Returns the caption of the first block that passes the day and resource filters and overlaps
  // the span. The overlap test is half-open: block 720 to 780 against request 780 to 840 gives 720
  // < 840 but not 780 < 780, so it is not locked. A null resource skips the link filter.
  std::optional<QString> LockedBy(const IqkResource* resource, base::TDateTime day,
                                  int startMinute, int endMinute) const override {
    for (const auto& b : Blocks) {
      if (!b.Days.empty() && std::find(b.Days.begin(), b.Days.end(), day) == b.Days.end()) continue;
      if (!b.AllResources && resource && !resource->LinksTimeBlock(b.ID)) continue;
      if (b.Start < endMinute && startMinute < b.End) return b.Caption;
    }
    return std::nullopt;
  }
  bool IsActive = true;
  std::vector<TBlock> Blocks;
};

// Returns its public fields as view state and records what the model tells it.
class TTestHost : public IqkEventHost {
public:
  bool IsDayGrid() const override { return DayGrid; }
  int ViewKind() const override { return Kind; }
  int SlotMinutes() const override { return Slot; }
  base::TDateTime FirstVisibleDay() const override { return First; }
  base::TDateTime LastVisibleDay() const override { return Last; }
  base::TDateTime CurrentDay() const override { return Current; }
  QString SelectedStartTime() const override { return SelectedTime; }
  IqkTimeBlocks* TimeBlocks() const override { return Blocks; }
  IqkResourceSet* Resources() const override { return ResourceSet; }
  IqkResource* CurrentResource() const override { return Current_; }
  TqkCustomEvent* SelectedEvent() const override { return Selected; }
  void SelectEvent(TqkCustomEvent* event) override { Selected = event; }
  // Counts removals and clears the selection when the removed event is the selected one.
  void EventRemoved(TqkCustomEvent* event) override {
    ++Removed;
    if (Selected == event) Selected = nullptr;
  }
  // Records each field name asked about and answers with AllowExceptions.
  void SetRecurrenceExceptionField(TqkCustomEvent*, const QString& field, bool& canSet) override {
    ExceptionFieldsAsked << field;
    canSet = AllowExceptions;
  }
  // Like the day view control, the host hands creations, writes and
  // deletions on to the data action.
  bool AfterCreate(TqkCustomEvent* event) override { return !Store || Store->DataAction(event, davCreate); }
  bool AfterEdit(TqkCustomEvent* event) override { return !Store || Store->DataAction(event, davWrite); }
  void BeforeDelete(TqkCustomEvent* event, bool& allow) override {
    // Events with a recurrence ID are not sent to the store, and allow keeps the value the caller
    // gave.
    if (Store && event->RecurrenceID().isEmpty()) allow = Store->DataAction(event, davDelete);
  }
  // Leaves the date range untouched and only answers with AllowGenerate.
  void GenerateRecurrenceSeries(TqkCustomEvent*, TqkRecurrence*, TqkRecurrenceGenerateState,
                                base::TDateTime&, base::TDateTime&, bool& canGenerate) override {
    canGenerate = AllowGenerate;
  }

  bool DayGrid = true;
  int Kind = 0;
  int Slot = 15;
  base::TDateTime First = 0, Last = 0, Current = 0;
  QString SelectedTime;
  IqkTimeBlocks* Blocks = nullptr;
  IqkResourceSet* ResourceSet = nullptr;
  IqkResource* Current_ = nullptr;
  TqkCustomEvent* Selected = nullptr;
  TqkDataAction* Store = nullptr;
  bool AllowExceptions = true;
  bool AllowGenerate = true;
  int Removed = 0;
  QStringList ExceptionFieldsAsked;
};

// Dialogs answering from queues; an unexpected dialog fails the test by
// throwing.
class TTestDialogs : public IqkEventDialogs {
public:
  // Every call is recorded in Opened, including one that then throws because the queue is empty.
  bool EditEvent(TqkCustomEvent& event, TIntervals) override {
    Opened.push_back(&event);
    if (EditAnswers.empty()) throw std::logic_error("unexpected editor");
    const bool save = EditAnswers.front();
    EditAnswers.pop_front();
    if (save && OnEdit) OnEdit(event);
    return save;
  }
  // Conflicts is recorded before the queue check, so tests can read it after any call.
  TqkConflictAnswer ResolveConflicts(TqkCustomEvent&, const std::vector<TqkCustomEvent*>& c) override {
    Conflicts = c;
    if (ConflictAnswers.empty()) throw std::logic_error("unexpected conflict dialog");
    const auto a = ConflictAnswers.front();
    ConflictAnswers.pop_front();
    return a;
  }
  TqkShareChoice ChooseShareTarget(TqkCustomEvent*) override { return Share; }
  // Reports false when Picked is empty, and chosen is then set to an empty list.
  bool PickResources(IqkResourceSet&, std::vector<IqkResource*>& chosen) override {
    chosen = Picked;
    return !Picked.empty();
  }
  // Always succeeds, handing back TemplateIndex (-1 unless a test sets it).
  bool PickTemplate(TqkApptTemplateList&, int& index) override {
    index = TemplateIndex;
    return true;
  }
  // Records the request, runs the hook if one is set, then answers with RecurrenceOk.
  bool EditRecurrence(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) override {
    RecurrenceRequests.push_back(request);
    if (OnEditRecurrence) OnEditRecurrence(recurrence);
    return RecurrenceOk;
  }
  bool EditAttachments(TqkAttachmentList&) override { return false; }

  std::deque<bool> EditAnswers;
  std::function<void(TqkCustomEvent&)> OnEdit;
  std::vector<TqkCustomEvent*> Opened;
  std::deque<TqkConflictAnswer> ConflictAnswers;
  std::vector<TqkCustomEvent*> Conflicts;
  // With the scCancel default, sharing is declined unless a test changes it.
  TqkShareChoice Share = scCancel;
  std::vector<IqkResource*> Picked;
  int TemplateIndex = -1;
  bool RecurrenceOk = true;
  std::function<void(TqkRecurrence&)> OnEditRecurrence;
  std::vector<TqkRecurrenceEditRequest> RecurrenceRequests;
};

// A reminder list that keeps its events in a vector and computes moments
// as the lead table says.
class TTestReminders : public IqkReminderList {
public:
  // Adding an event already in the list does nothing.
  void AddReminderItem(TqkCustomEvent* e) override {
    if (!Contains(e)) Items.push_back(e);
  }
  void RemoveReminderItem(TqkCustomEvent* e) override { std::erase(Items, e); }
  bool Contains(const TqkCustomEvent* e) const override {
    return std::find(Items.begin(), Items.end(), e) != Items.end();
  }
  void MoveReminderItem(TqkCustomEvent*) override { ++Moves; }
  bool Updating() const override { return false; }
  void ClearShown() override {}
  // A negative leadIndex uses the event's own lead. Moment = start minus lead minutes, e.g. a
  // 15-minute lead on a 9:00 start gives 8:45. A moment before Now returns raPassed and changes
  // nothing; otherwise the date and time are set while a TqkTrackingPause on the event is alive.
  TqkReminderAnswer ComputeReminder(TqkCustomEvents&, TqkCustomEvent& event, const QString&,
                                    base::TDateTime, int leadIndex, bool) override {
    const int lead = DurationMinutes(leadIndex < 0 ? event.ReminderLeadIndex() : leadIndex);
    const base::TDateTime moment = event.StartDateTime() - lead / 1440.0;
    if (moment < Now) return raPassed;
    TqkTrackingPause pause(&event);
    event.SetReminderDate(moment);
    event.SetReminderTime(TimeText(moment));
    return raSet;
  }
  std::vector<TqkCustomEvent*> Items;
  // With Now at 0, no computed moment counts as passed unless a test raises it.
  base::TDateTime Now = 0;
  int Moves = 0;
};

}  // namespace cal::test
