/*
 * Gives the journal a planner of its own: one data action over two journal resources, one holding
 * appointments and tasks for a chosen range and a second, whose appointment list is null, holding
 * tasks only. Load records the range and fills the main resource; Shown later uses that recorded
 * range to decide whether a series master appears. LoadTasksUpTo fills the task-only resource from
 * the first calendar day and then points the action back at the main list. The destructor detaches
 * both resources from the action and empties their collections before clearing the action's list.
 */
#include "app/JournalPlanner.h"

#include "app/dUser.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkRecurrencePattern.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkJournalResource.h"

namespace {

// The journal's resource without an appointment list: the loader fills its
// tasks only.
class TTasksOnlyResource : public cal::TqkJournalResource {
public:
  using cal::TqkJournalResource::TqkJournalResource;
  // Returning null here is what the destructor's check below guards against; calling Clear on this
  // resource's appointments would dereference null.
  cal::TqkAppointments* Appointments() const override { return nullptr; }
};

}  // namespace

struct TJournalPlanner::TData {
  TData(TdmUser& user, const cal::TqkServices& services)
      : User(user), Resource(user.UserResourceId, QStringLiteral("Journal")),
        TaskResource(user.UserResourceId, QStringLiteral("Journal")) {
    // The module's history marks follow these writes as they follow the
    // workspace planner's.
    user.LinkPlannerAction(Action);
    // Both resources share one set of services and the one action; the cast gives the initializer
    // list a single element type.
    for (cal::TqkJournalResource* r : {&Resource, static_cast<cal::TqkJournalResource*>(&TaskResource)}) {
      r->SetServices(services);
      r->SetDataAction(&Action);
    }
    Resources.Items.push_back(&Resource);
    TaskResources.Items.push_back(&TaskResource);
    Action.SetResources(&Resources);
  }
  ~TData() {
    for (cal::TqkJournalResource* r : {&Resource, static_cast<cal::TqkJournalResource*>(&TaskResource)}) {
      r->SetDataAction(nullptr);
      if (cal::TqkAppointments* a = r->Appointments()) a->Clear();
      r->Tasks()->Clear();
    }
    Action.SetResources(nullptr);
  }

  TdmUser& User;
  cal::TqkDBDataAction Action;
  cal::TqkJournalResource Resource;
  TTasksOnlyResource TaskResource;
  cal::TqkResourceList Resources, TaskResources;
  cal::TqkDay LoadedFrom = 0, LoadedTo = 0;
};

TJournalPlanner::TJournalPlanner(TdmUser& user, const cal::TqkServices& services)
    : F(std::make_unique<TData>(user, services)) {}

TJournalPlanner::~TJournalPlanner() = default;

void TJournalPlanner::Load(cal::TqkDay from, cal::TqkDay to) {
  F->LoadedFrom = from;
  F->LoadedTo = to;
  // Resetting the list keeps Load correct whichever resource list the action held last.
  F->Action.SetResources(&F->Resources);
  F->Action.LoadData(&F->Resources, from, to);
}

cal::TqkAppointments& TJournalPlanner::Appointments() { return *F->Resource.Appointments(); }
cal::TqkTasks& TJournalPlanner::Tasks() { return *F->Resource.Tasks(); }

void TJournalPlanner::LoadTasksUpTo(cal::TqkDay to) {
  // The range starts at the first calendar day so every task due up to `to` is loaded, whatever
  // range Load was given; the action is then set back to the main list for later writes.
  F->Action.LoadData(&F->TaskResources, cal::FirstCalendarDay, to);
  F->Action.SetResources(&F->Resources);
}

cal::TqkTasks& TJournalPlanner::TasksUpTo() { return *F->TaskResource.Tasks(); }

bool TJournalPlanner::Shown(const cal::TqkCustomEvent& event) const {
  if (!event.Visible()) return false;
  const cal::TqkRecurrence* rec = event.Recurrence();
  // An event outside any series, or one whose recurrence belongs to another event id, shows
  // whenever it is visible; only a series' own master is checked against its dates.
  if (!rec || rec->EventID != event.EventID()) return true;
  const cal::TqkDay day = cal::DayOf(event.KeyDateTime());
  if (rec->ExceptDates().Contains(day)) return false;
  // The master shows only if its own day is not excepted and is one of the series' dates inside
  // the range last passed to Load; before any Load that range is 0 to 0.
  return rec->RecurDatesIn(F->LoadedFrom, F->LoadedTo).Contains(day);
}

cal::TqkDBDataAction& TJournalPlanner::Action() { return F->Action; }
