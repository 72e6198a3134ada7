// add: a new appointment, or a series of them.
#include <cmath>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "tools/quillory-cli/PlannerCommon.h"
#include "tools/quillory-cli/RepeatOptions.h"

namespace qcli {

const char* const AddSynopsis =
    "add JOURNAL --subject S --start \"D HH:MM\" (--end \"D HH:MM\" | --duration MIN | --all-day) "
    "[--location L] [--notes TEXT] [--type NAME] [--reminder MIN] [--private] [REPEAT OPTIONS] "
    "[--conflict refuse|allow]";

const char* const AddDescription =
    "A new appointment (type \"Appt\" unless --type says otherwise); prints its id\n"
    "(a series: the id of the series). An appointment that conflicts with another\n"
    "is refused (exit 3, naming the other) unless --conflict allow; a series is\n"
    "checked over its dates of the coming year. --reminder takes a lead time of\n"
    "the planner's list: 0, 5, 10, 15, 30, 60, 120 ... minutes. Texts longer than\n"
    "their fields (subject and location 75 bytes, type 32) are refused.\n"
    "REPEAT OPTIONS as for expand (see `quillory-cli expand --help`).";

namespace {

// How far ahead a new series is checked for conflicts and shown.
constexpr int SeriesHorizonDays = 366;

}  // namespace

// Every argument is checked before the journal is opened, so a usage error exits 2 without
// touching the file. Then the covered days are loaded, a conflict is checked, and the appointment
// or series is created and its id printed.
int RunAdd(const TCliContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = RepeatValueOptions();
  valueOptions.insert(valueOptions.end(), {"--subject", "--start", "--end", "--duration", "--location", "--notes",
                                           "--type", "--reminder", "--conflict"});
  const TCommandArgs a(args, valueOptions, {"--all-day", "--private"});
  a.ExpectPositionals(1, "JOURNAL");
  const TDateFormat dates = context.Dates();

  const std::string subject = a.Value("--subject");
  if (subject.empty()) throw EUsageError("missing --subject");
  CheckFits("--subject", subject, "Subject");
  CheckFits("--location", a.Value("--location"), "Location");
  const std::string type = a.Value("--type", "Appt");
  CheckFits("--type", type, "EventTypeName");
  if (!a.Has("--start")) throw EUsageError("missing --start");
  // Exactly one way of giving the end is accepted. Giving none, or two of them, is a usage error.
  const int ends = (a.Has("--end") ? 1 : 0) + (a.Has("--duration") ? 1 : 0) + (a.Has("--all-day") ? 1 : 0);
  if (ends != 1) throw EUsageError("give exactly one of --end, --duration and --all-day");
  const bool allDay = a.Has("--all-day");
  double start = ParseDateTime(a.Value("--start"), dates, "--start");
  double end = 0;
  // An all-day appointment starts at midnight of its start day and ends 1439 minutes later, at
  // 23:59 of the same day. A start of D 14:30 becomes D 00:00 to D 23:59.
  if (allDay) {
    start = base::DateOf(start);
    end = cal::DayPlusMinutes(start, 1439);
  } else if (a.Has("--end")) {
    end = ParseDateTime(a.Value("--end"), dates, "--end");
  } else {
    // The duration is in minutes, up to 40320, and is turned into a fraction of a day. For
    // example, 90 minutes adds 0.0625.
    end = start + ParseInteger(a.Value("--duration"), 0, 40320, "--duration") / 1440.0;
  }
  // An end equal to the start is accepted, which gives an appointment without length.
  if (end < start) throw EUsageError("--end is before --start");
  const std::string conflict = a.Value("--conflict", "refuse");
  if (conflict != "refuse" && conflict != "allow") throw EUsageError("--conflict: refuse or allow");
  const bool allowConflicts = conflict == "allow";
  int leadIndex = -1;
  if (a.Has("--reminder")) {
    // DurationIndexOf returns a negative index for minutes that are not in the planner's list. The
    // error then spells out every allowed value.
    leadIndex = cal::DurationIndexOf(ParseInteger(a.Value("--reminder"), 0, 40320, "--reminder"));
    if (leadIndex < 0) {
      std::string list;
      for (int i = 0; i < cal::DurationCount; ++i) list += (i ? ", " : "") + std::to_string(cal::DurationMinutes(i));
      throw EUsageError("--reminder: one of " + list + " minutes");
    }
  }
  const bool repeat = HasRepeatOptions(a);
  cal::TqkRecurrencePattern pattern;
  if (repeat) {
    // The pattern takes the start date-time and the end's time of day. Each occurrence therefore
    // repeats the same hours, which is why a series must end on its start day.
    pattern = ReadRepeatOptions(a, dates, start, base::TimeOf(end));
    if (base::DateOf(end) != base::DateOf(start)) throw EUsageError("a series' appointments end on the day they start");
    const std::string problem = pattern.Validate();
    if (!problem.empty()) throw EUsageError(problem);
  }

  TJournalSession session(context, a.Positionals()[0]);
  // The conflict policy goes to both the resource and the dialogs, so series generation sees it as
  // well. Dialogs().Dates points at the local `dates`, which lives until RunAdd returns.
  session.Resource().SetConflictingAppt(allowConflicts ? cal::caAllowed : cal::caDisAllowed);
  session.Dialogs().AllowConflicts = allowConflicts;
  session.Dialogs().Dates = &dates;
  cal::TqkAppointments& appts = session.Appointments();

  // The series' dates of the coming year, or the appointment's days.
  cal::TqkDay from = cal::DayOf(start), to = cal::DayOf(end);
  // For a series, `from` is its first date on or after --start, and `to` is its last date within
  // SeriesHorizonDays of that. Load then brings in exactly the days that the conflict check and
  // generation work over.
  if (repeat) {
    const cal::TqkDateList first = pattern.ExpandRange(cal::DayOf(start), cal::LastCalendarDay);
    if (first.IsEmpty()) throw EUsageError("the pattern has no date from --start on");
    from = first.At(0);
    const cal::TqkDateList window = pattern.ExpandRange(from, from + SeriesHorizonDays);
    to = window.At(window.Count() - 1);
  }
  session.Load(from, to);

  // Only a single appointment is checked here. A series reports its conflicts through
  // Dialogs().ConflictTexts while it is generated. Only the first conflicting event found is named
  // in the refusal.
  if (!repeat && !allowConflicts) {
    cal::TqkEventList found;
    const cal::TqkConflictResult r = appts.CheckConflict(nullptr, allDay, start, end, &found, true);
    if (r.Conflict && r.Kind == cal::ckAppointment && !found.empty())
      throw EPlannerRefusal("conflicts with " + Describe(*found.front(), dates));
  }

  bool canCreate = true;
  // DoBeforeCreate can veto the creation by clearing canCreate, which becomes exit 3.
  appts.DoBeforeCreate(canCreate);
  if (!canCreate) throw EPlannerRefusal("the planner refused a new appointment");
  cal::TqkAppointment* appt = appts.NewAppointment();
  {
    // All fields are set inside the TqkTrackingPause scope, which closes before DoAfterCreate or
    // series generation runs.
    cal::TqkTrackingPause pause(appt);
    appt->SetEventTypeName(QString::fromStdString(type));
    appt->SetSubject(QString::fromStdString(subject));
    appt->SetStartDate(base::DateOf(start));
    appt->SetStartTime(TimeTextOf(base::TimeOf(start)));
    appt->SetEndDate(base::DateOf(end));
    appt->SetEndTime(TimeTextOf(base::TimeOf(end)));
    appt->SetAllDay(allDay);
    if (a.Has("--location")) appt->SetLocation(QString::fromStdString(a.Value("--location")));
    if (a.Has("--notes")) appt->SetNotes(QString::fromStdString(a.Value("--notes")));
    if (a.Has("--private")) appt->SetPrivateEvent(true);
    if (leadIndex >= 0) {
      // The reminder moment is the start minus the lead time. For 09:00 with 15 minutes it is
      // 08:45. The moment can fall on the day before, so its date and time are set separately.
      const double moment = start - cal::DurationMinutes(leadIndex) / 1440.0;
      appt->SetReminderLeadIndex(leadIndex);
      appt->SetReminderDate(base::DateOf(moment));
      appt->SetReminderTime(TimeTextOf(base::TimeOf(moment)));
      appt->SetReminder(true);
    }
  }

  // This is the appointment's own id. For a series it is replaced by the series' id below.
  QString id = appt->EventID();
  if (!repeat) {
    if (!appts.DoAfterCreate(appt))
      throw EJournalError("the appointment was not stored: " + session.Action().LastRefusal().toStdString());
  } else {
    cal::TqkRecurrence* rec = appts.Recurrences()->AddRecurrence(appt, pattern.Rule);
    rec->Pattern = pattern;
    // If generation fails and conflict texts were gathered, the result is a refusal (exit 3). Any
    // other failure is a journal error (exit 1).
    if (!appts.Recurrences()->GenerateSeries(rec, appt, cal::rgsNew, from, to)) {
      if (!session.Dialogs().ConflictTexts.empty())
        throw EPlannerRefusal("conflicts with " + session.Dialogs().ConflictTexts.front().toStdString());
      throw EJournalError("the series was not stored: " + session.Action().LastRefusal().toStdString());
    }
    id = rec->EventID;
  }
  context.Out << id.toStdString() << "\n";
  return ExitOk;
}

}  // namespace qcli
