// agenda: the appointments of some days, then the open tasks due on them;
// tasks: the open (or all) tasks.
#include <algorithm>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeText.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/CliTable.h"
#include "tools/quillory-cli/JournalSession.h"
#include "tools/quillory-cli/PlannerCommon.h"

namespace qcli {

const char* const AgendaSynopsis = "agenda JOURNAL [--from D] [--to D]";

const char* const AgendaDescription =
    "The appointments and occurrences that overlap the days from --from to --to\n"
    "(default: today and the six days after), in start order: date, start, end\n"
    "(with its date when the appointment ends on a later day), subject, id and\n"
    "flags (r occurrence of a series, e stored exception, a all-day, ! reminder);\n"
    "then the open tasks due in the range (flag t). The id of an occurrence is its\n"
    "series' id. csv and json carry the fields date, start, end, subject, id, flags.";

const char* const TasksSynopsis = "tasks JOURNAL [--all]";

const char* const TasksDescription =
    "The open tasks (every task with --all): due, priority, percent, status,\n"
    "subject, id; tasks with a due date first, by date. Occurrences of recurring\n"
    "tasks are listed for the coming ten years.";

namespace {

// A task counts as done as soon as any one of these holds: the Complete flag, a percent of 100 or
// more, or the status "Completed".
bool OpenTask(const cal::TqkCustomEvent& t) {
  return !t.Complete() && t.PercentComplete() < 100 && t.Status() != QLatin1String("Completed");
}

// An occurrence whose exception fields are empty or only whitespace is flagged r, and a stored
// exception is flagged e. After that come a for all-day and ! for a reminder, in that order.
std::string Flags(const cal::TqkCustomEvent& e) {
  std::string flags;
  if (!e.RecurrenceID().isEmpty()) flags += e.ExceptionFields().trimmed().isEmpty() ? "r" : "e";
  if (e.AllDay()) flags += "a";
  if (e.Reminder()) flags += "!";
  return flags;
}

}  // namespace

int RunAgenda(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--from", "--to"});
  a.ExpectPositionals(1, "JOURNAL");
  const TDateFormat dates = context.Dates();
  // `to` is inclusive. Without either option the range is seven days, from today to today + 6.
  const cal::TqkDay from = a.Has("--from") ? dates.Parse(a.Value("--from"), "--from") : context.Today();
  const cal::TqkDay to = a.Has("--to") ? dates.Parse(a.Value("--to"), "--to") : from + 6;
  if (from > to) throw EUsageError("--from is after --to");

  TJournalSession session(context, a.Positionals()[0]);
  session.Load(from, to);

  // [from, to + 1) in day counts: an appointment overlaps when it starts
  // before the end and ends after the start (or starts inside, for one
  // without length).
  const double rangeStart = from, rangeEnd = static_cast<double>(to) + 1;
  std::vector<cal::TqkCustomEvent*> shown;
  cal::TqkAppointments& appts = session.Appointments();
  for (int i = 0; i < appts.Count(); ++i) {
    cal::TqkCustomEvent* e = appts.Event(i);
    if (!session.Shown(*e)) continue;
    const double s = e->StartDateTime(), t = e->EndDateTime();
    // An event is skipped when it starts at or after the range's end. It is also skipped when it
    // ends at or before the range's start, unless it starts inside the range. A zero-length event
    // at `from` 00:00 has s == t == rangeStart, so it is kept.
    if (s >= rangeEnd) continue;
    if (t <= rangeStart && !(s >= rangeStart)) continue;
    shown.push_back(e);
  }
  // The stable sort orders by start, then by subject, and events that tie on both keep their load
  // order.
  std::stable_sort(shown.begin(), shown.end(), [](const cal::TqkCustomEvent* x, const cal::TqkCustomEvent* y) {
    if (x->StartDateTime() != y->StartDateTime()) return x->StartDateTime() < y->StartDateTime();
    return x->Subject() < y->Subject();
  });

  TCliTable table{{"date", "start", "end", "subject", "id", "flags"}, {}};
  for (const cal::TqkCustomEvent* e : shown) {
    const cal::TqkDay day = cal::DayOf(e->StartDate());
    std::string start, end;
    // All-day events leave start and end empty.
    if (!e->AllDay()) {
      start = HourMinute(e->StartDateTime());
      const double endAt = e->EndDateTime();
      const cal::TqkDay endDay = cal::DayOf(base::DateOf(endAt));
      // An end at the midnight after the start day is shown as 00:00 alone.
      const bool nextMidnight = endDay == day + 1 && cal::MinuteOfDay(endAt) % 1440 == 0;
      // Start D 23:00 with end D+1 00:00 prints "00:00". An end of D+1 01:00 prints the end date
      // before the time.
      end = HourMinute(endAt);
      if (endDay != day && !nextMidnight) end = dates.Print(endDay) + " " + end;
    }
    table.Rows.push_back({dates.Print(day), start, end, e->Subject().toStdString(), CommandId(*e).toStdString(), Flags(*e)});
  }

  std::vector<cal::TqkCustomEvent*> tasks;
  cal::TqkTasks& taskList = session.Tasks();
  for (int i = 0; i < taskList.Count(); ++i) {
    cal::TqkCustomEvent* t = taskList.Event(i);
    // A task is skipped when it is invisible, done, undated (DueDate 0) or not shown. The due day
    // must also fall within [from, to].
    if (!t->Visible() || !OpenTask(*t) || t->DueDate() == 0 || !session.Shown(*t)) continue;
    const cal::TqkDay due = cal::DayOf(t->DueDate());
    if (due < from || due > to) continue;
    tasks.push_back(t);
  }
  std::stable_sort(tasks.begin(), tasks.end(), [](const cal::TqkCustomEvent* x, const cal::TqkCustomEvent* y) {
    if (x->DueDate() != y->DueDate()) return x->DueDate() < y->DueDate();
    return x->Subject() < y->Subject();
  });
  for (const cal::TqkCustomEvent* t : tasks)
    table.Rows.push_back({dates.Print(cal::DayOf(t->DueDate())), "", "", t->Subject().toStdString(),
                          CommandId(*t).toStdString(), "t" + Flags(*t)});
  PrintTable(context, table);
  return ExitOk;
}

int RunTasks(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {}, {"--all"});
  a.ExpectPositionals(1, "JOURNAL");
  const TDateFormat dates = context.Dates();
  TJournalSession session(context, a.Positionals()[0]);
  // Tasks are loaded up to 3653 days past today, which gives the ten years of recurring-task
  // occurrences named in the description.
  session.LoadTasks(context.Today() + 3653);

  std::vector<cal::TqkCustomEvent*> tasks;
  cal::TqkTasks& list = session.AllTasks();
  for (int i = 0; i < list.Count(); ++i) {
    cal::TqkCustomEvent* t = list.Event(i);
    if (!t->Visible() || !session.Shown(*t)) continue;
    if (!a.Has("--all") && !OpenTask(*t)) continue;
    tasks.push_back(t);
  }
  // Dated tasks come first, ordered by due date and then subject. Undated tasks follow, ordered by
  // subject.
  std::stable_sort(tasks.begin(), tasks.end(), [](const cal::TqkCustomEvent* x, const cal::TqkCustomEvent* y) {
    const bool xd = x->DueDate() != 0, yd = y->DueDate() != 0;
    if (xd != yd) return xd;
    if (x->DueDate() != y->DueDate()) return x->DueDate() < y->DueDate();
    return x->Subject() < y->Subject();
  });
  TCliTable table{{"due", "priority", "percent", "status", "subject", "id"}, {}};
  for (const cal::TqkCustomEvent* t : tasks)
    table.Rows.push_back({t->DueDate() ? dates.Print(cal::DayOf(t->DueDate())) : std::string(),
                          t->Priority().toStdString(), std::to_string(t->PercentComplete()),
                          t->Status().toStdString(), t->Subject().toStdString(), CommandId(*t).toStdString()});
  PrintTable(context, table);
  return ExitOk;
}

}  // namespace qcli
