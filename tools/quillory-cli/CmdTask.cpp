// task: a new task (goal), or a recurring one.
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "tools/quillory-cli/PlannerCommon.h"
#include "tools/quillory-cli/RepeatOptions.h"

namespace qcli {

const char* const TaskSynopsis =
    "task JOURNAL --subject S [--due D] [--start D] [--priority low|normal|high] [--percent N] "
    "[--status not-started|in-progress|completed|waiting|deferred] [REPEAT OPTIONS]";

const char* const TaskDescription =
    "A new task (type \"ToDo\"); prints its id. A percentage without --status sets\n"
    "the status (0 not started, 100 completed, in progress between); a status\n"
    "without --percent sets the percentage as the task editor does. With REPEAT\n"
    "OPTIONS the task recurs from its due date (required then).";

// Validates every option, the recurrence pattern included, before the journal is opened; then
// either creates one task through DoBeforeCreate, Add and DoAfterCreate, or turns the new task
// into a generated series.
int RunTask(const TCliContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = RepeatValueOptions();
  valueOptions.insert(valueOptions.end(), {"--subject", "--due", "--start", "--priority", "--percent", "--status"});
  const TCommandArgs a(args, valueOptions);
  a.ExpectPositionals(1, "JOURNAL");
  const TDateFormat dates = context.Dates();
  const std::string subject = a.Value("--subject");
  if (subject.empty()) throw EUsageError("missing --subject");
  CheckFits("--subject", subject, "Subject");
  // 0 stands for "not given": it skips SetDueDate and SetStartDate below and makes a recurring
  // task refuse.
  const cal::TqkDay due = a.Has("--due") ? dates.Parse(a.Value("--due"), "--due") : 0;
  const cal::TqkDay startDay = a.Has("--start") ? dates.Parse(a.Value("--start"), "--start") : 0;
  const QString priority = PriorityText(a.Value("--priority", "normal"));
  std::optional<int> percent;
  if (a.Has("--percent")) percent = ParseInteger(a.Value("--percent"), 0, 100, "--percent");
  std::optional<QString> status;
  if (a.Has("--status")) status = StatusText(a.Value("--status"));
  const bool repeat = HasRepeatOptions(a);
  cal::TqkRecurrencePattern pattern;
  if (repeat) {
    if (!due) throw EUsageError("a recurring task needs --due");
    pattern = ReadRepeatOptions(a, dates, due, 0);
    const std::string problem = pattern.Validate();
    if (!problem.empty()) throw EUsageError(problem);
  }

  TJournalSession session(context, a.Positionals()[0]);
  cal::TqkTasks& tasks = session.Tasks();
  bool canCreate = true;
  // The collection may clear canCreate; a refusal comes before any task is added.
  tasks.DoBeforeCreate(canCreate);
  if (!canCreate) throw EPlannerRefusal("the planner refused a new task");
  cal::TqkCustomEvent* task = tasks.Add();
  {
    // The status starts as "Not Started" and ApplyStatusAndPercent may then replace it or the
    // percentage from --status and --percent.
    cal::TqkTrackingPause pause(task);
    task->SetEventTypeName(QStringLiteral("ToDo"));
    task->SetSubject(QString::fromStdString(subject));
    task->SetPriority(priority);
    task->SetStatus(QStringLiteral("Not Started"));
    if (due) task->SetDueDate(due);
    if (startDay) task->SetStartDate(startDay);
    ApplyStatusAndPercent(*task, status, percent);
  }
  // The new task's id, printed unless a series replaces it with the recurrence's id.
  QString id = task->EventID();
  if (!repeat) {
    if (!tasks.DoAfterCreate(task))
      throw EJournalError("the task was not stored: " + session.Action().LastRefusal().toStdString());
  } else {
    cal::TqkRecurrence* rec = tasks.Recurrences()->AddRecurrence(task, pattern.Rule);
    rec->IsAppointment = false;
    rec->Pattern = pattern;
    // Occurrences are generated from the due day up to the last date the pattern yields within the
    // following 366 days: a weekly task due on day 100 is generated through its last week on or
    // before day 466; an empty window generates only day 100.
    const cal::TqkDateList window = pattern.ExpandRange(due, due + 366);
    const cal::TqkDay to = window.IsEmpty() ? due : window.At(window.Count() - 1);
    if (!tasks.Recurrences()->GenerateSeries(rec, task, cal::rgsNew, due, to))
      throw EJournalError("the task series was not stored: " + session.Action().LastRefusal().toStdString());
    id = rec->EventID;
  }
  context.Out << id.toStdString() << "\n";
  return ExitOk;
}

}  // namespace qcli
