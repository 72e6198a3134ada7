// set: change an event, a whole series, or one occurrence of a series.
#include <cmath>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "tools/quillory-cli/PlannerCommon.h"

namespace qcli {

const char* const SetSynopsis = "set JOURNAL ID FIELD=VALUE... [--occurrence D] [--conflict refuse|allow]";

const char* const SetDescription =
    "Changes an appointment or task, a whole series (the id of the series), or with\n"
    "--occurrence D only the occurrence of D, which becomes a stored exception of\n"
    "its series. FIELDs: subject, location, notes, type, private (yes|no),\n"
    "reminder (minutes of the lead-time list, or off), start and end (\"D HH:MM\";\n"
    "a new start alone keeps the length), due, priority, percent and status\n"
    "(tasks). The start and end of a whole series are changed through its\n"
    "occurrences. A moved appointment that conflicts with another is refused\n"
    "(exit 3) unless --conflict allow; so are unknown ids and read-only items.";

namespace {

// Each member is set only when its FIELD=VALUE was given, so an unset optional means "leave as it
// is"; a field given twice keeps the later value ("subject=a subject=b" stores "b").
struct TChanges {
  std::optional<std::string> Subject, Location, Notes, Type, Priority, Status;
  std::optional<bool> Private;
  std::optional<int> ReminderIndex;  // -1: off
  std::optional<double> Start, End;
  std::optional<cal::TqkDay> Due;
  std::optional<int> Percent;
};

// Exact, case-sensitive matches only: "Yes" or "on" is a usage error.
bool ParseYesNo(const std::string& value, const std::string& field) {
  if (value == "yes" || value == "true" || value == "1") return true;
  if (value == "no" || value == "false" || value == "0") return false;
  throw EUsageError(field + ": yes or no");
}

// Every item is parsed and checked before the journal is opened, so a bad item changes nothing;
// the split is at the first '=', so "notes=a=b" sets notes to "a=b", while "=x" and "notes" are
// refused.
TChanges ReadChanges(const std::vector<std::string>& items, const TDateFormat& dates) {
  TChanges c;
  for (const std::string& item : items) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) throw EUsageError("'" + item + "' is not FIELD=VALUE");
    const std::string field = item.substr(0, eq), value = item.substr(eq + 1);
    if (field == "subject") {
      if (value.empty()) throw EUsageError("subject: an appointment needs a subject");
      CheckFits("subject", value, "Subject");
      c.Subject = value;
    } else if (field == "location") {
      CheckFits("location", value, "Location");
      c.Location = value;
    } else if (field == "notes") {
      c.Notes = value;
    } else if (field == "type") {
      CheckFits("type", value, "EventTypeName");
      c.Type = value;
    } else if (field == "private") {
      c.Private = ParseYesNo(value, field);
    } else if (field == "reminder") {
      if (value == "off") {
        c.ReminderIndex = -1;
      } else {
        // The minutes are range-checked first, then must equal one entry of the lead-time list; a
        // count between two entries gives a negative index and is refused.
        const int index = cal::DurationIndexOf(ParseInteger(value, 0, 40320, field));
        if (index < 0) throw EUsageError("reminder: a lead time of the planner's list, or off");
        c.ReminderIndex = index;
      }
    } else if (field == "start") {
      c.Start = ParseDateTime(value, dates, field);
    } else if (field == "end") {
      c.End = ParseDateTime(value, dates, field);
    } else if (field == "due") {
      c.Due = dates.Parse(value, "due");
    } else if (field == "priority") {
      c.Priority = PriorityText(value).toStdString();
    } else if (field == "percent") {
      c.Percent = ParseInteger(value, 0, 100, field);
    } else if (field == "status") {
      c.Status = StatusText(value).toStdString();
    } else {
      throw EUsageError("unknown field '" + field + "'");
    }
  }
  return c;
}

}  // namespace

// Reads and validates the changes, opens the journal, refuses combinations the stored event cannot
// take, finds or loads the event, tests a move for conflicts, and only then runs the editor's
// begin-change-store sequence.
int RunSet(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--occurrence", "--conflict"});
  if (a.Positionals().size() < 3) throw EUsageError("expected JOURNAL ID FIELD=VALUE...");
  const TDateFormat dates = context.Dates();
  const std::string id = a.Positionals()[1];
  const TChanges changes =
      ReadChanges(std::vector<std::string>(a.Positionals().begin() + 2, a.Positionals().end()), dates);
  const std::string conflict = a.Value("--conflict", "refuse");
  if (conflict != "refuse" && conflict != "allow") throw EUsageError("--conflict: refuse or allow");
  const std::optional<cal::TqkDay> occurrence =
      a.Has("--occurrence") ? std::optional<cal::TqkDay>(dates.Parse(a.Value("--occurrence"), "--occurrence"))
                            : std::nullopt;

  TJournalSession session(context, a.Positionals()[0]);
  const TStoredEvent stored = FindStoredEvent(session, id);
  // These refusals come before any event is loaded or edited, which keeps the file unchanged on
  // every refusal.
  if (stored.Readonly) throw EPlannerRefusal(id + " is read-only");
  if (occurrence && !stored.Master) throw EUsageError("--occurrence needs the id of a series");
  const bool task = stored.Task;
  if (task && (changes.Start || changes.End)) throw EUsageError("a task has a due date, not a start and end");
  if (!task && (changes.Due || changes.Priority || changes.Percent || changes.Status))
    throw EUsageError("due, priority, percent and status are fields of tasks");
  // Due is refused too: a series master edited as a whole may change only its texts, type,
  // privacy, reminder and task fields.
  if (stored.Master && !occurrence && (changes.Start || changes.End || changes.Due))
    throw EUsageError("the dates of a series are changed per occurrence (--occurrence D)");

  // The event as the planner shows it, with its neighbours for the
  // conflict test.
  cal::TqkCustomEvent* event = nullptr;
  // Only the one day is loaded, and the occurrence of the series on it is looked up by the series'
  // recurrence id.
  if (occurrence) {
    session.Load(*occurrence, *occurrence);
    event = FindOccurrence(session, stored.RecurrenceID, *occurrence);
    if (!event) throw EPlannerRefusal("the series " + id + " has no occurrence on " + dates.Print(*occurrence));
  } else {
    const cal::TqkDay first = stored.KeyDay();
    // A task spans just its key day; an appointment spans to its end day, with max guarding an end
    // day before the first. A key day of 0 loads nothing and falls to the single read below.
    const cal::TqkDay last = std::max(first, task ? first : stored.EndDay);
    if (first != 0) session.Load(first, last);
    event = FindLoaded(session, stored.EventID);
    if (!event) {
      // Not among the loaded days (an undated task, a series whose first day
      // is excepted): read it alone.
      cal::TqkCustomEvents& owner = task ? static_cast<cal::TqkCustomEvents&>(session.Tasks())
                                         : static_cast<cal::TqkCustomEvents&>(session.Appointments());
      // A blank event is added to the right collection and given the stored id while the
      // TqkTrackingPause lives; davLoad then fills it from the database.
      event = owner.Add();
      {
        cal::TqkTrackingPause pause(event);
        event->SetEventID(stored.EventID);
      }
      if (!session.Action().DataAction(event, cal::davLoad))
        throw EJournalError("the event " + id + " cannot be read: " + session.Action().LastRefusal().toStdString());
    }
  }
  cal::TqkCustomEvents* collection = event->Events();
  // Non-null only when a series master is edited as a whole; it brackets the changes with
  // SetEditSeries(true/false).
  cal::TqkRecurrence* series = stored.Master && !occurrence ? event->Recurrence() : nullptr;

  // The new span of an appointment, checked before anything changes.
  double newStart = event->StartDateTime(), newEnd = event->EndDateTime();
  const bool moving = !task && (changes.Start || changes.End);
  if (moving) {
    // Times are in days with the time of day as a fraction; a new start alone keeps the length:
    // 09:00–10:30 moved to start 14:00 becomes 14:00–15:30, and a new end alone keeps the start.
    const double length = newEnd - newStart;
    if (changes.Start) newStart = *changes.Start;
    newEnd = changes.End ? *changes.End : newStart + length;
    // An end equal to the start is accepted; only an end strictly before it is refused.
    if (newEnd < newStart) throw EUsageError("the end is before the start");
    if (conflict == "refuse") {
      // moving implies not a task, so the collection is the appointment list.
      auto* appts = static_cast<cal::TqkAppointments*>(collection);
      session.Resource().SetConflictingAppt(cal::caDisAllowed);
      cal::TqkEventList found;
      // Only a conflict of kind ckAppointment that names at least one event refuses; other results
      // pass, and the resource is set back to caAllowed before the move whether or not the test
      // ran.
      const cal::TqkConflictResult r = appts->CheckConflict(event, event->AllDay(), newStart, newEnd, &found, true);
      if (r.Conflict && r.Kind == cal::ckAppointment && !found.empty())
        throw EPlannerRefusal("conflicts with " + Describe(*found.front(), dates));
    }
    session.Resource().SetConflictingAppt(cal::caAllowed);
  }

  // The editor's protocol: begin editing, change, store.
  if (!event->SetEditing(true)) throw EPlannerRefusal("the planner refused to change " + id);
  if (series) series->SetEditSeries(true);
  event->SetState(cal::isEdit);
  bool ok = true;
  // Each setter still runs after an earlier one failed, but one failure is enough to make ok
  // false.
  auto apply = [&](bool done) { ok = ok && done; };
  if (changes.Subject) apply(event->SetSubject(QString::fromStdString(*changes.Subject)));
  if (changes.Location) apply(event->SetLocation(QString::fromStdString(*changes.Location)));
  if (changes.Notes) apply(event->SetNotes(QString::fromStdString(*changes.Notes)));
  if (changes.Type) apply(event->SetEventTypeName(QString::fromStdString(*changes.Type)));
  if (changes.Private) apply(event->SetPrivateEvent(*changes.Private));
  if (changes.Priority) apply(event->SetPriority(QString::fromStdString(*changes.Priority)));
  if (changes.Due) apply(event->SetDueDate(*changes.Due));
  if (changes.Status || changes.Percent) {
    std::optional<QString> status;
    if (changes.Status) status = QString::fromStdString(*changes.Status);
    ApplyStatusAndPercent(*event, status, changes.Percent);
  }
  if (changes.ReminderIndex) {
    if (*changes.ReminderIndex < 0) {
      apply(event->SetReminder(false));
    } else {
      // Minutes are turned into days by dividing by 1440, counted back from the new start: start
      // 10:00 with a 30-minute lead gives 09:30 the same day, and a move given with a reminder
      // times it from the moved start.
      const double moment = newStart - cal::DurationMinutes(*changes.ReminderIndex) / 1440.0;
      apply(event->SetReminderLeadIndex(*changes.ReminderIndex));
      apply(event->SetReminderDate(base::DateOf(moment)));
      apply(event->SetReminderTime(TimeTextOf(base::TimeOf(moment))));
      event->SetReminder(true);
    }
  }
  if (moving) {
    auto* appt = static_cast<cal::TqkAppointment*>(event);
    apply(appt->MoveTo(base::DateOf(newStart), base::DateOf(newEnd), TimeTextOf(base::TimeOf(newStart)),
                       TimeTextOf(base::TimeOf(newEnd)), false));
  }
  // Editing state and series mode are ended before storing, whatever the setters returned.
  event->SetState(cal::isBrowse);
  if (series) series->SetEditSeries(false);
  // && short-circuits: DoAfterEdit runs only when every counted setter succeeded, so a failed
  // setter stores nothing.
  const bool stored_ = ok && collection->DoAfterEdit(event);
  if (!stored_) {
    const QString why = session.Action().LastRefusal();
    throw EJournalError("the change was not stored" + (why.isEmpty() ? std::string() : ": " + why.toStdString()));
  }
  context.Out << CommandId(*event).toStdString() << "\n";
  return ExitOk;
}

}  // namespace qcli
