/*
 * Maps the slot-length enum to rows per hour and minutes per slot through one table, and turns a
 * 0..27 index into the duration list's minutes and text by index ranges. DurationText,
 * DurationTexts and DurationIndexOf all go through DurationMinutes, so the minutes and the texts
 * stay in step.
 */
#include "calendar/model/qkTimeScale.h"

namespace cal {

namespace {
constexpr int SlotsTable[] = {1, 2, 3, 4, 6, 10, 12, 15, 20, 30, 60};
}

int SlotsPerHour(TIntervals intervals) {
  const int i = static_cast<int>(intervals);
  // Values outside Min60..Min1 fall back to the default's entry (4 rows). For example, Min20 is
  // index 2, which gives 3 rows.
  return i >= 0 && i <= Min1 ? SlotsTable[i] : SlotsTable[DefaultIntervals];
}

// This is 60 divided by the rows: Min6 gives 10 rows, so 6 minutes. Every table entry divides 60
// exactly.
int SlotMinutes(TIntervals intervals) { return 60 / SlotsPerHour(intervals); }

QString IntervalsCaption(TIntervals intervals) {
  const int m = SlotMinutes(intervals);
  return m == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minutes").arg(m);
}

int DurationMinutes(int index) {
  static constexpr int first[] = {0, 5, 10, 15, 30, 45};
  if (index < 0 || index >= DurationCount) return 0;
  if (index <= 5) return first[index];
  // Index 9 gives 60 × (9 − 5) = 240 minutes, which is "4 hours".
  if (index <= 16) return 60 * (index - 5);
  if (index == 17) return 720;
  if (index <= 23) return 1440 * (index - 17);
  // Index 26 gives 10080 × (26 − 23) = 30240 minutes, which is "3 weeks".
  return 10080 * (index - 23);
}

QString DurationText(int index) {
  if (index < 0 || index >= DurationCount) return QString();
  const int m = DurationMinutes(index);
  if (index <= 5) return QStringLiteral("%1 minutes").arg(m);
  if (index == 6) return QStringLiteral("1 hour");
  if (index <= 16) return QStringLiteral("%1 hours").arg(m / 60);
  if (index == 17) return QStringLiteral(".5 day");
  if (index == 18) return QStringLiteral("1 day");
  if (index <= 23) return QStringLiteral("%1 days").arg(m / 1440);
  if (index == 24) return QStringLiteral("1 week");
  return QStringLiteral("%1 weeks").arg(m / 10080);
}

QStringList DurationTexts() {
  QStringList texts;
  for (int i = 0; i < DurationCount; ++i) texts << DurationText(i);
  return texts;
}

int DurationIndexOf(int minutes) {
  for (int i = 0; i < DurationCount; ++i) {
    // This is a linear search over the 28 entries. All of their minutes differ, so at most one
    // entry can match.
    if (DurationMinutes(i) == minutes) return i;
  }
  return -1;
}

}  // namespace cal
