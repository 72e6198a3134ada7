// The arithmetic of the month calendars, without widgets: the week-per-row
// cells of one month, week numbers, the column widths with a week-number
// column, and the sizing rules of the multi-month calendar.
//
// Month cells (6 rows x 7 day columns, row-major):
//   first = weekday of the 1st counted from the start of the week (1..7)
//   column c (1-based) of row 0 holds day c - first + 1 when it is >= 1;
//   cells before `first` hold the previous month's last days (trailing,
//   visible only with showPrevious), cells after the last day the next
//   month's first days (trailing, visible only with showNext)
//     March 2026, weeks from Monday: row 0 = 23..28 Feb (trailing), 1 Mar
// Week numbers: the row's last day (first day + 6), (day of its year) div 7
// + 1, whatever the first day of the week: 1..6 January -> 1, 7 January -> 2,
// 31 December of a leap year -> 53. Not the ISO week.
#pragma once

#include <QSize>
#include <vector>

#include "base/DateTime.h"
#include "calendar/views/qkViewKinds.h"

namespace cal {

struct TqkMonthCell {
  base::TDateTime Date = 0;  // whole day
  bool Trailing = false;     // a day of the previous or next month
  bool Before = false;       // trailing: precedes the month
  bool Visible = true;
};

struct TqkMonthGrid {
  std::vector<TqkMonthCell> Cells;  // 42, row-major
  std::vector<int> WeekNumbers;     // 6; 0 where the cell is hidden
  base::TDateTime FirstVisible = 0, LastVisible = 0;
  const TqkMonthCell& At(int row, int column) const { return Cells[static_cast<size_t>(row * 7 + column)]; }
};

// The cells of `month` of `year` with weeks starting on `start`.
TqkMonthGrid LayoutMonth(int year, int month, TStartOfWeek start, bool showPrevious, bool showNext);
// (day of the year of `rowLastDay`) div 7 + 1.
int MonthWeekNumber(base::TDateTime rowLastDay);

// Widths of the columns of a month `width` pixels wide (the cell area, 2
// pixels less each way, is the caller's): 7 day columns filling it, or with
// week numbers 8 columns whose first is then 14 pixels and whose surplus is
// handed to the day columns one pixel at a time, round and round.
std::vector<int> MonthColumnWidths(int width, bool weekNumbers);

// The multi-month calendar's month count and size rules.
struct TqkMultiMonthSizing {
  int CalendarWidth = 124;
  int CalendarHeight = 124;
  int MonthsAcross = 3;
  int MonthsDown = 1;
  int MaxAcross = 0;  // 0: no limit of its own (12 months in all)
  int MaxDown = 0;
  bool Bevel = false;

  int Border() const { return Bevel ? 2 : 1; }
  int MaxMonths() const { return MaxAcross > 0 && MaxDown > 0 ? MaxAcross * MaxDown : 12; }
  // Natural size: border + across x (width + 20) by down x height + down + 4.
  QSize NaturalSize() const;
  // A new across/down; refused (false, nothing changed) when the number of
  // months would exceed MaxMonths() or stay the same.
  bool SetMonths(int across, int down);
  // A positive maximum below the present count reduces the count to it.
  void SetMaxAcross(int value);
  void SetMaxDown(int value);
  // A requested size as whole months (AutoSize, fixed-size months); answers
  // the size the control takes, or an invalid size when the request is
  // refused.
  QSize FitFixedSize(QSize requested);
  // Size-to-client: the months keep their number and grow to the size.
  void FitToClient(QSize size);
};

// The month and year `offset` months after month/year (offset may be negative).
void AddMonths(int& year, int& month, int offset);

}  // namespace cal
