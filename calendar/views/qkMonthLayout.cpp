/*
 * Computes month geometry without painting. LayoutMonth fills a 6x7 grid of 42 dates starting in
 * the week that holds the 1st, and marks leading and trailing days, their visibility, the row week
 * numbers and the first and last visible dates. MonthColumnWidths spreads a width over the day
 * columns and an optional fixed 14-pixel week column. TqkMultiMonthSizing converts between how
 * many months are shown across and down and pixel sizes.
 */
#include "calendar/views/qkMonthLayout.h"

#include <algorithm>

#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

// Example: a DayOfYear of 10 for the row's last day gives 10/7+1 = 2.
int MonthWeekNumber(base::TDateTime rowLastDay) { return DayOfYear(rowLastDay) / 7 + 1; }

TqkMonthGrid LayoutMonth(int year, int month, TStartOfWeek start, bool showPrevious, bool showNext) {
  TqkMonthGrid grid;
  const base::TDateTime firstDay = base::EncodeDate(year, month, 1);
  const base::TDateTime lastDay = firstDay + base::DaysInMonth(year, month) - 1;
  // 1..7: the column of the 1st.
  const int first = (base::DayOfWeek(firstDay) - 1 - static_cast<int>(start) + 7) % 7 + 1;
  grid.Cells.resize(42);
  for (int i = 0; i < 42; ++i) {
    TqkMonthCell& cell = grid.Cells[static_cast<size_t>(i)];
    cell.Date = firstDay + (i + 1 - first);
    if (cell.Date < firstDay) {
      cell.Trailing = cell.Before = true;
      cell.Visible = showPrevious;
    } else if (cell.Date > lastDay) {
      cell.Trailing = true;
      cell.Visible = showNext;
    }
  }
  for (int row = 0; row < 6; ++row) {
    const TqkMonthCell& rowFirst = grid.At(row, 0);
    const bool afterMonth = rowFirst.Date > lastDay;
    // A row that starts after the month, with next-month days hidden, gets week number 0.
    grid.WeekNumbers.push_back(afterMonth && !showNext ? 0 : MonthWeekNumber(rowFirst.Date + 6));
  }
  for (const TqkMonthCell& c : grid.Cells) {
    if (!c.Visible) continue;
    // A FirstVisible of 0 means it has not been set yet, so the first visible cell sets it.
    if (grid.FirstVisible == 0) grid.FirstVisible = c.Date;
    grid.LastVisible = c.Date;
  }
  return grid;
}

std::vector<int> MonthColumnWidths(int width, bool weekNumbers) {
  // Example: a width of 200 gives eight columns of 25. The week column is cut to 14, and the
  // 11-pixel surplus goes out one pixel at a time over columns 1..7, giving 14 27 27 27 27 26 26
  // 26. A negative surplus takes pixels back the same way.
  std::vector<int> widths = FitSizes(width, weekNumbers ? 8 : 7);
  if (!weekNumbers) return widths;
  int surplus = widths[0] - 14;
  widths[0] = 14;
  // A narrow calendar takes the week column's pixels back from the days.
  for (size_t i = 1; surplus != 0; i = i % 7 + 1) {
    widths[i] += surplus > 0 ? 1 : -1;
    surplus += surplus > 0 ? -1 : 1;
  }
  return widths;
}

void AddMonths(int& year, int& month, int offset) {
  // Works through a linear month index. Year 10, month 12, offset +1 gives index 132, which is
  // year 11, month 1.
  const int index = year * 12 + (month - 1) + offset;
  year = index / 12;
  month = index % 12 + 1;
}

QSize TqkMultiMonthSizing::NaturalSize() const {
  return QSize(Border() + MonthsAcross * (CalendarWidth + 20), MonthsDown * CalendarHeight + MonthsDown + 4);
}

bool TqkMultiMonthSizing::SetMonths(int across, int down) {
  across = std::max(1, across);
  down = std::max(1, down);
  // The call is refused when the count exceeds MaxMonths, and also when the product equals the
  // current count, even if the shape differs.
  if (across * down > MaxMonths() || across * down == MonthsAcross * MonthsDown) return false;
  MonthsAcross = across;
  MonthsDown = down;
  return true;
}

void TqkMultiMonthSizing::SetMaxAcross(int value) {
  // A limit of 0 means no limit. A positive limit shrinks the current count at once if it is
  // exceeded.
  MaxAcross = std::max(0, value);
  if (MaxAcross > 0 && MaxAcross < MonthsAcross) MonthsAcross = MaxAcross;
}

void TqkMultiMonthSizing::SetMaxDown(int value) {
  MaxDown = std::max(0, value);
  if (MaxDown > 0 && MaxDown < MonthsDown) MonthsDown = MaxDown;
}

QSize TqkMultiMonthSizing::FitFixedSize(QSize requested) {
  int across = std::max(1, requested.width() / (CalendarWidth + 20));
  if (MaxAcross > 0) across = std::min(across, MaxAcross);
  // Each row takes the calendar height plus one pixel. Without MaxDown, the rows are capped so the
  // grid shows at most 12 months; for example, 5 across allows 2 down.
  int down = std::max(1, requested.height() / (CalendarHeight + 1));
  if (MaxDown > 0) {
    down = std::min(down, MaxDown);
  } else {
    if (across * (12 / across) > 12) return QSize();
    down = std::min(down, 12 / across);
  }
  MonthsAcross = across;
  MonthsDown = down;
  return QSize(Border() + across * (CalendarWidth + 20) + 3, down * (CalendarHeight + 1) + 6);
}

void TqkMultiMonthSizing::FitToClient(QSize size) {
  // The inverse of NaturalSize's spacing: each month keeps its 20-pixel margin out of its share of
  // the width.
  CalendarWidth = size.width() / MonthsAcross - 20;
  CalendarHeight = size.height() / MonthsDown;
}

}  // namespace cal
