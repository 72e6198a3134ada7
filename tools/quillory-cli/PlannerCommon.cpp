/*
 * Helpers shared by the planner commands. Option texts are checked against the byte sizes of the
 * events table's string fields, taken from a table definition built once per process. An id
 * resolves either to a stored record of the events table (FindStoredEvent, which moves that
 * table's cursor) or to an event already loaded in the session's appointment and task lists.
 * Describe and CommandId give the form an event takes in messages, where a plain occurrence shows
 * its series' id. The word parsers turn command words into stored task texts, and
 * ApplyStatusAndPercent keeps a task's status, percentage and completed flag in step.
 */
#include "tools/quillory-cli/PlannerCommon.h"

#include <cmath>

#include "app/dUser.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeText.h"
#include "schema/JournalSchema.h"
#include "udb/table/udbTableDef.h"

namespace qcli {

// The definition is built on the first call only; if that fails, every later call returns 0. A
// field that is missing or not a string also gives 0, which CheckFits takes as no limit. One byte
// of FieldSize is left out, so a field size of 76 allows 75 bytes, the subject limit the tests
// expect.
int EventFieldBytes(const char* field) {
  static udb::TTableDef def;
  static const bool built = schema::BuildJournalTableDef("events", def);
  if (!built) return 0;
  const udb::TInternalFieldItem* item = def.InternalFields.FindField(field);
  return item && item->DataType() == udb::ftString ? item->FieldSize - 1 : 0;
}

// value.size() counts bytes, not characters, so a text with multi-byte letters reaches the limit
// with fewer characters than the limit's number.
void CheckFits(const std::string& option, const std::string& value, const char* field) {
  const int bytes = EventFieldBytes(field);
  if (bytes > 0 && static_cast<int>(value.size()) > bytes)
    throw EUsageError(option + " is too long: at most " + std::to_string(bytes) + " bytes (" +
                      std::to_string(value.size()) + " given)");
}

std::string HourMinute(double dt) {
  // The minute is taken modulo 1440, so a value of 1440 would print as 00:00 rather than 24:00;
  // for example, 570 minutes gives 570/60 = 9 and 570%60 = 30, "09:30".
  const int minute = cal::MinuteOfDay(dt) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
  return text;
}

QString TimeTextOf(double dayFraction) { return cal::TimeText(dayFraction); }

TStoredEvent FindStoredEvent(TJournalSession& session, const std::string& id) {
  udb::TUdbTable& events = session.User().tblEvents;
  // Locate leaves the events table on the found record, and every field read below comes from that
  // record, so nothing between here and the return may move the cursor. An empty id is refused
  // without searching.
  if (id.empty() || !events.Locate("EventID", {id}, 0)) throw EPlannerRefusal("unknown id " + id);
  auto text = [&](const char* f) { return FieldText(*events.FieldByName(f)).trimmed(); };
  auto flag = [&](const char* f) {
    const udb::TField* field = events.FieldByName(f);
    return !field->IsNull() && field->AsBoolean();
  };
  auto day = [&](const char* f) {
    const udb::TField* field = events.FieldByName(f);
    return field->IsNull() ? 0 : cal::DayOf(field->AsDateTime());
  };
  const udb::TField* visible = events.FieldByName("Visible");
  // A null Visible counts as visible; only an explicit false hides a record, and a hidden record
  // is reported exactly like an id that does not exist.
  if (!visible->IsNull() && !visible->AsBoolean()) throw EPlannerRefusal("unknown id " + id);
  TStoredEvent e;
  e.EventID = text("EventID");
  e.RecurrenceID = text("RecurrenceID");
  e.Subject = text("Subject");
  const udb::TField* kind = events.FieldByName("EventKind");
  // Any nonzero EventKind marks a task; a null kind is an appointment.
  e.Task = !kind->IsNull() && kind->AsFloat() != 0;
  // The master flag alone is not enough: a record counts as a series only when it also has a
  // recurrence id, and as a stored exception only when it has a recurrence id and a non-blank
  // ExceptionFields text.
  e.Master = flag("IsMasterRecurEvent") && !e.RecurrenceID.isEmpty();
  e.Exception = !e.RecurrenceID.isEmpty() && !text("ExceptionFields").isEmpty();
  e.Readonly = flag("ReadOnly");
  // Null dates become day 0, which KeyDay treats as no due date and so falls back to the start.
  e.StartDay = day("StartDate");
  e.EndDay = day("EndDate");
  e.DueDay = day("DueDate");
  return e;
}

cal::TqkCustomEvent* FindLoaded(TJournalSession& session, const QString& id) {
  if (cal::TqkCustomEvent* e = session.Appointments().FindByID(id)) return e;
  return session.Tasks().FindByID(id);
}

// Appointments are searched before tasks, each list in its own order. Events the session does not
// show are skipped, and the first event of the series whose key date falls on `day` is returned.
cal::TqkCustomEvent* FindOccurrence(TJournalSession& session, const QString& recurrenceId, cal::TqkDay day) {
  for (cal::TqkCustomEvents* events :
       {static_cast<cal::TqkCustomEvents*>(&session.Appointments()), static_cast<cal::TqkCustomEvents*>(&session.Tasks())}) {
    for (int i = 0; i < events->Count(); ++i) {
      cal::TqkCustomEvent* e = events->Event(i);
      if (e->RecurrenceID() != recurrenceId || !session.Shown(*e)) continue;
      if (cal::DayOf(e->KeyDateTime()) == day) return e;
    }
  }
  return nullptr;
}

QString CommandId(const cal::TqkCustomEvent& event) {
  const cal::TqkRecurrence* rec = event.Recurrence();
  // An occurrence of a series with no exception fields is named by its series' id, so commands
  // given that id act on the series. A stored exception, or an event whose recurrence has an empty
  // id, keeps its own id.
  if (rec && event.ExceptionFields().trimmed().isEmpty() && !rec->EventID.isEmpty()) return rec->EventID;
  return event.EventID();
}

std::string Describe(const cal::TqkCustomEvent& event, const TDateFormat& dates) {
  std::string text = "\"" + event.Subject().toStdString() + "\"";
  // Appointments show the start day and, unless all-day, the start and end times. Tasks show their
  // due day only when DueDate is not 0; otherwise they show just the subject and id, e.g.
  // "\"Dentist\" on 2025-01-06 09:00-10:00 (id)".
  if (event.IsAppointment()) {
    text += " on " + dates.Print(cal::DayOf(event.StartDate()));
    if (!event.AllDay()) text += " " + HourMinute(event.StartDateTime()) + "-" + HourMinute(event.EndDateTime());
  } else if (event.DueDate() != 0) {
    text += " due " + dates.Print(cal::DayOf(event.DueDate()));
  }
  return text + " (" + CommandId(event).toStdString() + ")";
}

QString PriorityText(const std::string& value) {
  // Only the exact lowercase words are accepted here, unlike the repeat options, which lower the
  // case first.
  if (value == "low") return QStringLiteral("Low");
  if (value == "normal") return QStringLiteral("Normal");
  if (value == "high") return QStringLiteral("High");
  throw EUsageError("priority: '" + value + "' is not low, normal or high");
}

QString StatusText(const std::string& value) {
  if (value == "not-started") return QStringLiteral("Not Started");
  if (value == "in-progress") return QStringLiteral("In Progress");
  if (value == "completed") return QStringLiteral("Completed");
  if (value == "waiting") return QStringLiteral("Waiting on someone");
  if (value == "deferred") return QStringLiteral("Deferred");
  throw EUsageError("status: '" + value + "' is not not-started, in-progress, completed, waiting or deferred");
}

void ApplyStatusAndPercent(cal::TqkCustomEvent& task, const std::optional<QString>& status, std::optional<int> percent) {
  // Nothing changes when neither value is given, not even the completed flag.
  if (!status && !percent) return;
  QString s = status ? *status : task.Status();
  int p = percent ? *percent : task.PercentComplete();
  // Only the value not given is derived. A percentage of 0 gives "Not Started", 100 gives
  // "Completed" and anything else "In Progress". A status of "In Progress" moves a current 0 to 25
  // and 100 to 75, and keeps, e.g., 40. "Waiting on someone" and "Deferred" keep the percentage.
  // When both are given, neither is adjusted.
  if (percent && !status) {
    s = p == 0 ? QStringLiteral("Not Started") : p == 100 ? QStringLiteral("Completed") : QStringLiteral("In Progress");
  } else if (status && !percent) {
    if (s == QLatin1String("Not Started")) p = 0;
    else if (s == QLatin1String("Completed")) p = 100;
    else if (s == QLatin1String("In Progress")) p = p == 0 ? 25 : p == 100 ? 75 : p;
  }
  task.SetStatus(s);
  task.SetPercentComplete(p);
  // The task is complete when either side says so, e.g. status "Deferred" given together with
  // percent 100.
  task.SetComplete(p == 100 || s == QLatin1String("Completed"));
}

}  // namespace qcli
