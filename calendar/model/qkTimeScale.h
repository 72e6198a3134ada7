// The time scale of the day view and the 28-entry duration list, shared by
// the day view, the reminders and the editors.
//
// TIntervals, the slot length (value: minutes per slot, rows per hour):
//   Min60 60 1   Min30 30 2   Min20 20 3   Min15 15 4   Min10 10 6
//   Min6   6 10  Min5   5 12  Min4   4 15  Min3   3 20  Min2   2 30
//   Min1   1 60
// Event collections keep one (default Min15).
//
// Duration list (index: text, minutes); the reminder lead index uses the
// same entries:
//   0 "0 minutes" 0        1 "5 minutes" 5      2 "10 minutes" 10
//   3 "15 minutes" 15      4 "30 minutes" 30    5 "45 minutes" 45
//   6..16 "1 hour" .. "11 hours": 60 x (index - 5)
//   17 ".5 day" 720
//   18..23 "1 day" .. "6 days": 1440 x (index - 17)
//   24..27 "1 week" .. "4 weeks": 10080 x (index - 23)
#pragma once

#include <QString>
#include <QStringList>

namespace cal {

enum TIntervals { Min60, Min30, Min20, Min15, Min10, Min6, Min5, Min4, Min3, Min2, Min1 };

inline constexpr TIntervals DefaultIntervals = Min15;

int SlotsPerHour(TIntervals intervals);
int SlotMinutes(TIntervals intervals);
// "60 Minutes" ... "2 Minutes", "1 Minute".
QString IntervalsCaption(TIntervals intervals);

inline constexpr int DurationCount = 28;
// Minutes of entry `index`; 0 for an index outside 0..27 (a lead index
// above 27 means no lead).
int DurationMinutes(int index);
// Text of entry `index`; empty outside 0..27.
QString DurationText(int index);
QStringList DurationTexts();
// Index of the entry of exactly `minutes`; -1 when the list has none.
int DurationIndexOf(int minutes);

}  // namespace cal
