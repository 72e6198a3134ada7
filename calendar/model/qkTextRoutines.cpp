/*
 * Builds the display texts and small date computations declared in the header: interval phrases
 * from a day-count difference, ordinal words, locale-normalised time texts and whole-day
 * arithmetic on base::TDateTime. The functions share no state and can be called in any order.
 */
#include "calendar/model/qkTextRoutines.h"

#include <cmath>
#include <cstdlib>

#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {
// The singular word is used only when n is exactly 1, so 0 or 2 take the plural.
QString Counted(long long n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}
}  // namespace

QString IntervalText(base::TDateTime a, base::TDateTime b, bool markLate) {
  // Whole minutes, so that 23:59:59.9 of float noise never reads as 0.
  const long long minutes = std::llabs(std::llround((a - b) * 1440.0));
  QString text;
  if (minutes >= 1440) {
    text = Counted(minutes / 1440, "day", "days");
  } else {
    const long long h = minutes / 60, m = minutes % 60;
    if (h != 0) text = Counted(h, "hr", "hrs") + QLatin1Char(' ');
    if (m != 0) text += Counted(m, "min", "mins");
    if (text.isEmpty()) text = QStringLiteral("now");
  }
  // The sign is taken again without llabs, so only a later than b marks lateness. Trimming drops
  // the blank that the hours part leaves when the minutes are 0.
  if (markLate && text != QLatin1String("now") && std::llround((a - b) * 1440.0) > 0)
    text = text.trimmed() + QStringLiteral(" OVERDUE");
  return text;
}

QString OrdinalWord(int index) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth", "last"};
  return index >= 0 && index < 6 ? QLatin1String(words[index]) : QString();
}

QString NormalizeTimeText(const QString& text, const base::TFormatSettings& fs) {
  if (text.trimmed().isEmpty()) return QStringLiteral("00:00");
  QString t = text;
  const QChar sep = QLatin1Char(fs.TimeSeparator);
  for (const QChar c : text) {
    if (c.isDigit() || c == QLatin1Char(' ')) continue;
    // Only the first non-digit, non-blank character decides the separator, and replace swaps every
    // occurrence of it, so "9.30" becomes "9:30" when the locale uses ':'.
    if (c != sep) t.replace(c, sep);
    break;
  }
  base::TDateTime value = 0;
  // A text that cannot be read as a time comes back as the caller's original, not as the rewritten
  // copy.
  if (!base::TryStrToTime(t.toStdString(), value, fs)) return text;
  return QString::fromStdString(base::FormatDateTime("t", value, fs));
}

bool TimeFormatUsesAmPm(const base::TFormatSettings& fs) {
  return QString::fromStdString(fs.ShortTimeFormat).toLower().contains(QLatin1String("ampm"));
}

base::TDateTime WeekdayOnOrBefore(base::TDateTime date, int weekday) {
  const base::TDateTime day = base::DateOf(date);
  // Adding 7 keeps the left operand non-negative. For a Tuesday (3) and weekday 1 this gives (3 -
  // 1 + 7) % 7 = 2, stepping back to Sunday; the same weekday gives 0.
  const int back = (base::DayOfWeek(day) - weekday + 7) % 7;
  return day - back;
}

base::TDateTime LastDayOfMonth(base::TDateTime date) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  return base::EncodeDate(y, m, base::DaysInMonth(y, m));
}

int MonthsBetween(base::TDateTime from, base::TDateTime to) {
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  base::DecodeDate(from, y1, m1, d1);
  base::DecodeDate(to, y2, m2, d2);
  return (y2 * 12 + m2) - (y1 * 12 + m1);
}

int DayOfYear(base::TDateTime date) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  return static_cast<int>(base::DateOf(date) - base::EncodeDate(y, 1, 1)) + 1;
}

bool DateBetween(base::TDateTime date, base::TDateTime lo, base::TDateTime hi) {
  const base::TDateTime d = base::DateOf(date);
  return d >= base::DateOf(lo) && d <= base::DateOf(hi);
}

QString DoubleAmpersands(const QString& text) {
  QString t = text;
  return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace cal
