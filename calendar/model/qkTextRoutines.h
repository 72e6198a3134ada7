// Shared text and date routines of the calendar controls, the editors and
// the reminder window: interval texts ("2 hrs 5 mins", "1 day", "now"),
// ordinal words, time-text normalising and small date helpers. Dates are
// day counts (base/DateTime.h); texts follow base::FormatSettings().
#pragma once

#include <QString>

#include "base/DateTime.h"
#include "base/FormatSettings.h"

namespace cal {

// The interval from b to a (d = a - b, whole minutes):
//   |d| >= 1 day          -> "N day" / "N days" (whole days)
//   otherwise             -> "H hr"/"H hrs" (when H != 0) and "M min"/"M mins"
//                            (when M != 0), joined by a blank; "now" when both 0
// With `markLate`, a text other than "now" gets " OVERDUE" appended when a is
// later than b (the caller passes the current time first to report
// lateness). The hours and minutes are those of |d|'s time of day.
QString IntervalText(base::TDateTime a, base::TDateTime b, bool markLate);

// "first", "second", "third", "fourth", "fifth", "last" for 0..5; empty
// otherwise.
QString OrdinalWord(int index);

// A time text rewritten in the short time format of `fs`: a first separator
// (the first character that is neither a digit nor a blank) other than the
// locale's time separator is replaced, every occurrence; the text is read as
// a time. "00:00" for an empty text; the text unchanged when it is not a
// time.
QString NormalizeTimeText(const QString& text, const base::TFormatSettings& fs = base::FormatSettings());
// The locale's short time format shows am/pm.
bool TimeFormatUsesAmPm(const base::TFormatSettings& fs = base::FormatSettings());

// The latest date on or before `date` (whole day) that falls on `weekday`
// (1 = Sunday .. 7).
base::TDateTime WeekdayOnOrBefore(base::TDateTime date, int weekday);
// The last day of the month of `date`.
base::TDateTime LastDayOfMonth(base::TDateTime date);
// Calendar months from `from` to `to` (year * 12 + month difference; the days
// are ignored); negative when `to` lies in an earlier month.
int MonthsBetween(base::TDateTime from, base::TDateTime to);
// 1 for 1 January.
int DayOfYear(base::TDateTime date);
// lo <= date <= hi, whole days.
bool DateBetween(base::TDateTime date, base::TDateTime lo, base::TDateTime hi);

// Every '&' doubled, so that a caption drawn with mnemonics shows them.
QString DoubleAmpersands(const QString& text);

}  // namespace cal
