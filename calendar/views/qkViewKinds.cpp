/*
 * Computes the widget-free rules of the view kinds: the whole days each kind shows, the caption of
 * that range, and the header and month-cell formats chosen by measured text width. It also places
 * the week mode's cells and gives its Left/Right day steps. The functions share no state; callers
 * pass in the pixel width and a text-width callback.
 */
#include "calendar/views/qkViewKinds.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/FormatSettings.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

// Only the seven weekday bits count, so Monday to Friday gives 5.
int WorkDayCount(TqkWeekDays days) { return std::popcount(days & 0x7Fu); }

bool TqkShownRange::Contains(base::TDateTime day) const {
  // Flooring drops the time of day, so any moment of the last day still counts as inside.
  const base::TDateTime d = std::floor(day);
  return d >= First && d <= Last();
}

TqkShownRange ShownRange(TViewKind kind, base::TDateTime date, const TqkViewRules& rules) {
  const base::TDateTime day = std::floor(date);
  const base::TDateTime weekStart = WeekdayOnOrBefore(day, WeekdayOf(rules.StartOfWorkWeek));
  switch (kind) {
    case vk1Day: return {day, 1};
    // An empty work week would give 0 days, so at least one day is shown.
    case vk5Days: return {weekStart, std::max(WorkDayCount(rules.WorkDays), 1)};
    case vkCustom:
      // A count of 0 shows 1 day, and 5000000 shows MaxCustomDays.
      return {rules.CustomStart != 0 ? std::floor(rules.CustomStart) : day,
              std::clamp(rules.CustomViewDays, 1, MaxCustomDays)};
    case vk7Days: return {weekStart, WeekModeDays};
    case vkMonth: return {weekStart, MonthModeDays};
  }
  // Reached only for a value outside the enum.
  return {day, 1};
}

namespace {

// "mmmm" and the year as the short date format writes it.
QString MonthYear(base::TDateTime date) {
  const QString shortFormat = QString::fromStdString(base::FormatSettings().ShortDateFormat).toLower();
  // The year has four digits only when the short date format uses four.
  const char* year = shortFormat.contains(QStringLiteral("yyyy")) ? "yyyy" : "yy";
  return FormatDate("mmmm", date) + QLatin1Char(' ') + FormatDate(year, date);
}

int YearOf(base::TDateTime d) {
  int y = 0, m = 0, dd = 0;
  base::DecodeDate(d, y, m, dd);
  return y;
}

}  // namespace

QString DateRangeText(TViewKind kind, base::TDateTime first, base::TDateTime last) {
  first = std::floor(first);
  last = std::floor(last);
  if (kind == vkMonth) {
    const int months = MonthsBetween(first, last);
    if (months == 0) return MonthYear(first);
    base::TDateTime a = first, b = last;
    // Across more than two calendar months of one year, the first and last rows reach into partial
    // months. For example, April 28 to June 1 trims to May 28 and May 1, which lie in the same
    // month, so the text is just "May 2025".
    if (months > 1 && YearOf(first) == YearOf(last)) {
      a = base::IncMonth(first, 1);
      b = base::IncMonth(last, -1);
      if (MonthsBetween(a, b) == 0) return MonthYear(a);
    }
    return MonthYear(a) + QStringLiteral(" - ") + MonthYear(b);
  }
  if (first == last) return ShortDateText(first);
  if (YearOf(first) == YearOf(last))
    return FormatDate("mmmm dd", first) + QStringLiteral(" - ") + FormatDate("mmmm dd", last);
  return ShortDateText(first) + QStringLiteral(" - ") + ShortDateText(last);
}

QString ColumnHeaderFormat(int width, const TqkTextWidth& textWidth) {
  struct TChoice {
    const char* Sample;
    const char* Format;
  };
  static const TChoice choices[] = {
      {"XXXXXXXXXX, XXXXXXXXXX XXX", "dddd, mmmm d"},
      {"XXXXXXXXXX, XXX XXX", "dddd, mmm d"},
      {"XXXX, XXX XXX", "ddd, mmm d"},
      {"XXXX XXX", "ddd dd"},
  };
  for (const TChoice& c : choices) {
    if (width >= textWidth(QString::fromLatin1(c.Sample))) return QString::fromLatin1(c.Format);
  }
  return QStringLiteral("m/dd");
}

QString MonthCellCaption(base::TDateTime date, base::TDateTime previous, int width,
                         const TqkTextWidth& textWidth) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  if (previous != 0) {
    int py = 0, pm = 0, pd = 0;
    base::DecodeDate(previous, py, pm, pd);
    if (pm == m && py == y) return QString::number(d);
    // A cell that starts a new year needs the year in its caption.
    if (py != y) {
      for (const char* f : {"mmmm d, yyyy", "mmm d, yyyy", "mmm d, yy", "m/d, yy", "mm d, yy"}) {
        const QString text = FormatDate(f, date);
        // Two pixels of the cell width are kept free.
        if (textWidth(text) <= width - 2) return text;
      }
      return ShortDateText(date);
    }
  }
  QString text;
  for (const char* f : {"mmmm d", "mmm d", "m/d"}) {
    text = FormatDate(f, date);
    if (textWidth(text) <= width - 2) return text;
  }
  // If no format fits, the last one tried ("m/d") is returned anyway.
  return text;
}

TqkWeekCell WeekModeCell(int indexInWeek) {
  const int i = std::clamp(indexInWeek, 0, 6);
  if (i < 3) return {0, i, 0};
  if (i < 5) return {1, i - 3, 0};
  // Day 5 takes the top half of row 2 and day 6 the bottom half.
  return {1, 2, i == 5 ? 1 : 2};
}

int WeekModeHorizontalStep(int indexInWeek, int direction) {
  const bool leftColumn = indexInWeek < 3;
  if (direction > 0) return leftColumn ? 3 : 7;
  if (leftColumn) return -7;
  // From the seventh day, which is the bottom half of row 2, four days back lands on day 2, the
  // left column's row 2.
  return indexInWeek == 6 ? -4 : -3;
}

}  // namespace cal
