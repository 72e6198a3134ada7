// iCalendar (RFC 5545) export and import of appointments and tasks.
//
// Export writes one VCALENDAR: a VEVENT per appointment and a VTODO per
// task that is not part of a series; per series one VEVENT/VTODO with the
// master's values, its RRULE (qkIcalRule.h) or, where the pattern has none,
// its dates as RDATE, and every exception date as EXDATE (deleted and
// moved occurrences alike); each stored exception follows as its own
// component with the series' UID and a RECURRENCE-ID. Times are floating
// local times (the planner keeps wall-clock minutes, so a file read
// anywhere shows the same clock times); all-day events are VALUE=DATE with
// the exclusive end day. A reminder is a VALARM (DISPLAY, TRIGGER
// -PT<lead>M), the category its caption in CATEGORIES, the notes
// DESCRIPTION.
//
// Import reads VEVENT and VTODO. Times with a TZID (resolved by the file's
// VTIMEZONE, else the system's zone database) or in UTC become the
// wall-clock time of the machine's zone at that moment (TqkIcalLocalTime);
// floating times and dates are taken as they are. An RRULE becomes a
// planner pattern when one fits and gives the same dates as libical's own
// expansion over the first years; otherwise its dates become custom dates,
// at most MaxDates of them within MaxYears of the start when the rule is
// unbounded or long. EXDATE gives exception dates; a RECURRENCE-ID
// component a stored exception (its date also becomes an exception date);
// a cancelled one only the exception date.
//
// Nothing is added when the file cannot be read (the result says why in
// words); components that cannot be used are skipped and named in the
// summary.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "base/DateTime.h"

namespace cal {

class TqkCustomEvents;

// The wall-clock date-time, in the zone the planner runs in, of an instant
// given in seconds since 1970-01-01 00:00 UTC.
using TqkIcalLocalTime = std::function<base::TDateTime(std::int64_t utcSeconds)>;
// The machine's own zone (QTimeZone::systemTimeZone()).
TqkIcalLocalTime SystemLocalTime();

struct TqkIcalExportResult {
  QByteArray Text;      // the VCALENDAR, CR LF line ends
  int Appointments = 0; // components written, series counted once
  int Tasks = 0;
  QStringList Notes;    // what could not be written exactly
};

// Exports the appointments and tasks of the collections (either may be
// nullptr). Plain occurrences of a series are not written: the series is.
TqkIcalExportResult ExportIcal(const TqkCustomEvents* appointments, const TqkCustomEvents* tasks);

struct TqkIcalImportOptions {
  TqkIcalLocalTime LocalTime;  // empty: SystemLocalTime()
  int MaxDates = 1000;         // custom dates taken from one rule
  int MaxYears = 5;            // ... and only within this many years of its start
};

struct TqkIcalImportResult {
  bool Ok = false;
  QString Error;        // when not Ok: what is wrong with the file, in words
  int Appointments = 0; // events and series added (a series counts once)
  int Tasks = 0;
  int Exceptions = 0;   // stored exceptions added
  // One line per series ("Team meeting: kept as a weekly pattern", "...:
  // kept as 14 custom dates") and per skipped component or cut rule.
  QStringList Summary;
  int Stored = 0;       // ImportIcalAndStore: the events written to the store
};

// Adds the file's VEVENTs to `appointments` and VTODOs to `tasks` (either
// may be nullptr: those components are skipped), in the form the store
// loads them: single events as events, series as recurrences whose template
// holds the master's values (their occurrences are made by GenerateSeries
// for the range a view shows), stored exceptions as events of the series.
TqkIcalImportResult ImportIcal(const QByteArray& text, TqkCustomEvents* appointments,
                               TqkCustomEvents* tasks, const TqkIcalImportOptions& options = {});

// ImportIcal into collections bound to a store (their data action), then
// stores what it added: each series as a master with its recurrence record
// (the exception dates kept), then the single events and the stored
// exceptions. Nothing is stored when the file cannot be read. When the
// store refuses an item, Ok is false, Error names it, and what was stored
// before it stays (`Stored` counts the records written); the added objects
// stay in the collections either way: reload them from the store to show
// the planner as it is.
TqkIcalImportResult ImportIcalAndStore(const QByteArray& text, TqkCustomEvents* appointments,
                                       TqkCustomEvents* tasks, const TqkIcalImportOptions& options = {});

}  // namespace cal
