// Shared parts of the planner commands (add, task, agenda, tasks, set,
// delete): texts checked against their fields, times as HH:MM, the stored
// event an id names, and how an event is described in messages.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEvents.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

// Bytes a text field of the events table takes (UTF-8, without the end
// byte).
int EventFieldBytes(const char* field);
// EUsageError when `value` does not fit the events table's `field`: a text
// is refused in words rather than cut or failed by the engine.
void CheckFits(const std::string& option, const std::string& value, const char* field);

// "HH:MM" of the time of day of `dt` (24-hour clock, whole minutes).
std::string HourMinute(double dt);
// `text` ("HH:MM") as the short time text the planner stores.
QString TimeTextOf(double dayFraction);

// What the events table says about the event `id`.
struct TStoredEvent {
  QString EventID, RecurrenceID, Subject;
  bool Task = false;
  bool Master = false;     // a series (its master record)
  bool Exception = false;  // a stored exception of a series
  bool Readonly = false;
  cal::TqkDay StartDay = 0, EndDay = 0, DueDay = 0;
  // The day the event is found on when loaded: its start (a task: its due
  // date, else its start).
  cal::TqkDay KeyDay() const { return Task ? (DueDay ? DueDay : StartDay) : StartDay; }
};

// The visible stored event `id`, or EPlannerRefusal "unknown id".
TStoredEvent FindStoredEvent(TJournalSession& session, const std::string& id);

// The loaded event of `session` with EventID `id` (appointments, then
// tasks); nullptr when none.
cal::TqkCustomEvent* FindLoaded(TJournalSession& session, const QString& id);
// The loaded occurrence (plain or stored exception, or the master on its own
// date) of series `recurrenceId` on `day`; nullptr when none.
cal::TqkCustomEvent* FindOccurrence(TJournalSession& session, const QString& recurrenceId, cal::TqkDay day);

// "\"Dentist\" on 2025-01-06 09:00-10:00 (ID)"; the id of an occurrence is
// its series'.
std::string Describe(const cal::TqkCustomEvent& event, const TDateFormat& dates);
// The id commands take for an event: a plain occurrence's series id, else
// its own.
QString CommandId(const cal::TqkCustomEvent& event);

// "low|normal|high" -> "Low" ...; EUsageError otherwise.
QString PriorityText(const std::string& value);
// "not-started|in-progress|completed|waiting|deferred" -> the status text.
QString StatusText(const std::string& value);
// The status and percentage a task takes (the task editor's rules): a
// percentage without status decides the status, a status without
// percentage decides the percentage.
void ApplyStatusAndPercent(cal::TqkCustomEvent& task, const std::optional<QString>& status,
                           std::optional<int> percent);

}  // namespace qcli
