// Times of day as the calendar keeps them: texts in the locale's short time
// format (base::FormatSettings(): "9:30 AM" in US English), and date-times
// as day counts (base/DateTime.h). Nothing here looks at time zones: a day
// plus "2:30 AM" is 02:30 of that day on every computer, also on a day on
// which the clocks change.
//
// Every time of day is taken to the whole minute (rounded), so that sums of
// days and minutes compare exactly.
#pragma once

#include <QString>

#include "base/DateTime.h"

namespace cal {

// The short time text of the time of day of `dt` (its date is ignored).
QString TimeText(base::TDateTime dt);
// The whole minute of the day of `dt`'s time of day, rounded (0..1439; a
// time that rounds to 24:00 gives 1440).
int MinuteOfDay(base::TDateTime dt);
// Reads a time text (short time format, with or without AM/PM, ':' or the
// locale's separator) to the whole minute of the day; false for a text that
// is not a time (`minute` is left alone).
bool TryParseTimeText(const QString& text, int& minute);
// `day` (whole days) plus `minute` minutes as a day count. REQUIRES: day >= 0
// (calendar dates lie after 1899).
base::TDateTime DayPlusMinutes(base::TDateTime day, int minute);
// Whole minutes from `a` to `b` (b - a), rounded.
int MinutesBetween(base::TDateTime a, base::TDateTime b);
// `day` plus the time read from `timeText`; 0 when `day` is 0 (no date); the
// day alone when the text is not a time.
base::TDateTime DateTimeOf(base::TDateTime day, const QString& timeText);

}  // namespace cal
