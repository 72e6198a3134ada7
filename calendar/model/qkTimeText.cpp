/*
 * Converts between day-count date-times and whole minutes of the day by multiplying a day fraction
 * by 1440 minutes per day. Each result is rounded with lround, so sums of days and minutes compare
 * exactly.
 */
#include "calendar/model/qkTimeText.h"

#include <cmath>

#include "base/FormatSettings.h"

namespace cal {

QString TimeText(base::TDateTime dt) {
  return QString::fromStdString(base::FormatDateTime("t", base::TimeOf(dt)));
}

int MinuteOfDay(base::TDateTime dt) {
  return static_cast<int>(std::lround(base::TimeOf(dt) * 1440.0));
}

bool TryParseTimeText(const QString& text, int& minute) {
  base::TDateTime t = 0;
  if (!base::TryStrToTime(text.toStdString(), t)) return false;
  minute = static_cast<int>(std::lround(t * 1440.0));
  return true;
}

base::TDateTime DayPlusMinutes(base::TDateTime day, int minute) {
  // Flooring drops any time already in `day`: 45000.75 plus 150 gives 45000 + 150/1440.
  return std::floor(day) + minute / 1440.0;
}

int MinutesBetween(base::TDateTime a, base::TDateTime b) {
  return static_cast<int>(std::lround((b - a) * 1440.0));
}

base::TDateTime DateTimeOf(base::TDateTime day, const QString& timeText) {
  if (day == 0) return 0;
  int minute = 0;
  // The result is ignored on purpose. An unparsable text leaves minute at 0, so the result is
  // midnight of the day.
  TryParseTimeText(timeText, minute);
  return DayPlusMinutes(day, minute);
}

}  // namespace cal
