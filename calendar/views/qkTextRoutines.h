// The calendar layer's shared text and date routines: interval text,
// ordinal words, time text normalising, weekday and month arithmetic, and
// the doubling of ampersands in captions. No widgets; dates are whole day
// counts (base/DateTime.h), texts follow base::FormatSettings(). The
// 28-entry duration list lives with the time scale (qkTimeScale.h).
#pragma once

#include <QString>

#include "base/DateTime.h"

namespace cal {

// The time between `a` and `b` in words, d = a - b:
//   at least one whole day n        "1 day", "3 days" (the rest is not written)
//   otherwise                       hours h (when not 0) "1 hr " / "2 hrs ",
//                                   then minutes m (when not 0) "1 min" /
//                                   "30 mins"
//   nothing of the above            "now"
// With `markLateness`, a text other than "now" for a later than b gets
// " OVERDUE" after the trimmed text. Negative spans are measured by their
// size.
//   26 hours -> "1 day"    90 minutes -> "1 hr 30 mins"    0 -> "now"
QString IntervalText(base::TDateTime a, base::TDateTime b, bool markLateness = false);

// "first", "second", "third", "fourth", "fifth", "last" for 0..5; empty
// otherwise.
QString OrdinalWord(int index);

// Whether the short time format shows am/pm ("ampm" in its lower-cased form).
bool TimeFormatUsesAmPm();

// A typed time rewritten in the short time format: separators other than
// the time separator (the first character that is neither a digit nor a
// blank decides) become the time separator first. "00:00" for an empty
// text; the text itself, trimmed, when it is not a time.
//   "9.30" -> "9:30 AM"    "14:05" -> "2:05 PM"
QString NormalizeTimeText(const QString& text);
// NormalizeTimeText that also reports whether the text was a time (an
// empty text is midnight); `minute` receives the minute of the day.
bool TryNormalizeTimeText(const QString& text, QString& normalized, int& minute);

// The latest day on or before `date` whose weekday is `weekday` (1 = Sunday
// .. 7 = Saturday); whole days.
base::TDateTime WeekdayOnOrBefore(base::TDateTime date, int weekday);
// The last day of the month of `date`.
base::TDateTime LastDayOfMonth(base::TDateTime date);
// Whole calendar months from the month of `from` to the month of `to`.
int MonthsBetween(base::TDateTime from, base::TDateTime to);
// 1 for 1 January.
int DayOfYear(base::TDateTime date);
// lo <= date <= hi, whole days.
bool DateBetween(base::TDateTime date, base::TDateTime lo, base::TDateTime hi);

// "&" doubled, for texts drawn through routines that treat it as a mnemonic.
QString DoubleAmpersands(const QString& text);

// Texts of dates in the user's formats (base::FormatDateTime).
QString FormatDate(const char* format, base::TDateTime date);
QString ShortDateText(base::TDateTime date);

}  // namespace cal
