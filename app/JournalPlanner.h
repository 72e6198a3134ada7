#pragma once
// The open journal's planner read and written apart from the workspace's day
// view: a database data action of its own on the per-user module's three
// field mappers, the journal's resource, and a second resource that holds
// tasks only. Used by the iCalendar commands and the day at a glance; after
// a change made here the workspace's planner is reloaded by its owner.
#include <memory>

#include "calendar/model/qkDateList.h"
#include "calendar/model/qkServices.h"

class TdmUser;
namespace cal {
class TqkAppointments;
class TqkCustomEvent;
class TqkDBDataAction;
class TqkTasks;
}  // namespace cal

class TJournalPlanner {
public:
  // `services` reach every collection (prompt, clock, sound, dialogs).
  TJournalPlanner(TdmUser& user, const cal::TqkServices& services);
  ~TJournalPlanner();
  TJournalPlanner(const TJournalPlanner&) = delete;
  TJournalPlanner& operator=(const TJournalPlanner&) = delete;

  // Appointments and tasks that touch [from, to] (whole days, inclusive).
  void Load(cal::TqkDay from, cal::TqkDay to);
  cal::TqkAppointments& Appointments();
  cal::TqkTasks& Tasks();
  // Every task due up to `to` (and the undated ones), whatever the range
  // Load was given.
  void LoadTasksUpTo(cal::TqkDay to);
  cal::TqkTasks& TasksUpTo();

  // Whether `event` shows on the loaded days: a series' master that is not
  // one of its own occurrences there (its day excepted or outside) does not.
  bool Shown(const cal::TqkCustomEvent& event) const;

  cal::TqkDBDataAction& Action();

private:
  struct TData;
  std::unique_ptr<TData> F;
};
