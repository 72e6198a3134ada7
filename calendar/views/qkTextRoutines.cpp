/*
 * Implements the calendar's text and date helpers on the base date routines and the user's format
 * settings. Interval text rounds the span to whole minutes before splitting it into days, or into
 * hours and minutes. Time normalising swaps the separator the user typed for the configured one,
 * then parses and rewrites the time through the time-text routines. The date helpers floor or
 * decode day counts, so the time of day does not change their results.
 */
#include "calendar/views/qkTextRoutines.h"

#include <cmath>
#include <cstdlib>

#include "base/FormatSettings.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

QString IntervalText(base::TDateTime a, base::TDateTime b, bool markLateness) {
  // The day fraction times 1440, rounded, gives whole minutes; the absolute value makes 1.5 hours
  // either way 90 minutes, and the order of a and b matters only for the OVERDUE mark.
  const long long minutes = std::llabs(std::llround((a - b) * 1440.0));
  QString text;
  if (minutes >= 1440) {
    // Days count whole: the hours beyond them are not written.
    const long long days = minutes / 1440;
    text = QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
  } else {
    const long long h = minutes / 60;
    const long long m = minutes % 60;
    if (h != 0) text += QString::number(h) + (h == 1 ? QStringLiteral(" hr ") : QStringLiteral(" hrs "));
    if (m != 0) text += QString::number(m) + (m == 1 ? QStringLiteral(" min") : QStringLiteral(" mins"));
  }
  // Trimming drops the blank left after " hr " when no minutes follow: 120 minutes gives "2 hrs".
  text = text.trimmed();
  // A span under half a minute rounds to 0 minutes and produces no parts.
  if (text.isEmpty()) return QStringLiteral("now");
  if (markLateness && a > b) text += QStringLiteral(" OVERDUE");
  return text;
}

QString OrdinalWord(int index) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth", "last"};
  // The bounds keep the lookup inside the six-word table.
  if (index < 0 || index > 5) return QString();
  return QString::fromLatin1(words[index]);
}

bool TimeFormatUsesAmPm() {
  return QString::fromStdString(base::FormatSettings().ShortTimeFormat).toLower().contains(
      QStringLiteral("ampm"));
}

bool TryNormalizeTimeText(const QString& text, QString& normalized, int& minute) {
  QString t = text.trimmed();
  if (t.isEmpty()) {
    normalized = QStringLiteral("00:00");
    minute = 0;
    return true;
  }
  const QChar separator = QChar::fromLatin1(base::FormatSettings().TimeSeparator);
  QChar first;
  // The first character that is neither a digit nor a blank is taken as the separator the user
  // typed: in "9.30" it is ".".
  for (const QChar c : t) {
    if (!c.isDigit() && c != QLatin1Char(' ')) {
      first = c;
      break;
    }
  }
  // Only a punctuation separator is replaced: the letters of "AM"/"PM" stay.
  if (!first.isNull() && !first.isLetter() && first != separator) t.replace(first, separator);
  int m = 0;
  // When parsing fails, the caller still gets the trimmed text with its separator replaced.
  if (!TryParseTimeText(t, m)) {
    normalized = t;
    return false;
  }
  minute = m;
  // The minute is turned back into a day fraction so that TimeText writes it in the short time
  // format.
  normalized = TimeText(m / 1440.0);
  return true;
}

QString NormalizeTimeText(const QString& text) {
  QString normalized;
  int minute = 0;
  TryNormalizeTimeText(text, normalized, minute);
  return normalized;
}

base::TDateTime WeekdayOnOrBefore(base::TDateTime date, int weekday) {
  const base::TDateTime day = std::floor(date);
  const int dow = base::DayOfWeek(day);
  // Days back from dow to weekday, wrapped into 0..6: from Wednesday (4) to Sunday (1) is 3 days
  // back, and the same weekday gives 0.
  return day - ((dow - weekday + 7) % 7);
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
  // Only year and month count: 31 January to 1 February is 1 month.
  return (y2 - y1) * 12 + (m2 - m1);
}

int DayOfYear(base::TDateTime date) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  // Flooring drops the time of day, so noon on 1 January is still day 1.
  return static_cast<int>(std::floor(date) - base::EncodeDate(y, 1, 1)) + 1;
}

bool DateBetween(base::TDateTime date, base::TDateTime lo, base::TDateTime hi) {
  const base::TDateTime d = std::floor(date);
  return d >= std::floor(lo) && d <= std::floor(hi);
}

QString DoubleAmpersands(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

QString FormatDate(const char* format, base::TDateTime date) {
  return QString::fromStdString(base::FormatDateTime(format, date));
}

QString ShortDateText(base::TDateTime date) { return QString::fromStdString(base::DateToStr(date)); }

}  // namespace cal
