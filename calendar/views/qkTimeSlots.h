// The time arithmetic of the day view's slot rows, without widgets.
//
// With r rows per hour a slot lasts 60 / r minutes. The slot index of a
// minute of the day is the minute divided by the slot length, rounded up: a
// time on a slot boundary belongs to that slot, any other time to the next
// boundary (Min15: 8:10 -> 33, 8:15 -> 33).
//
// Labels. Row n of the grid starts at label n. Without hidden off-hours the
// labels are the slots 0 .. 24r-1 and the grid has 24r rows (the last row
// closes at midnight). With hidden off-hours the labels run from the slot
// of DayBegins up to the last slot not later than DayEnds, and the grid has
// one row less than it has labels (the last label closes the last row):
// 8:00 AM to 6:00 PM at Min30 gives 21 labels and 20 rows.
//
// Row of a time (all comparisons in whole minutes, never as texts):
//   the time is a label i                    -> i
//   later than the last label                -> RowCount()
//   otherwise, the first label i at or after -> i for an end, i - 1 for a
//                                               start (never below 0)
// So a start rounds down to the row that holds it and an end rounds up to
// the row boundary that closes it: Min15, 8:10 starts in the 8:00 row, 8:40
// ends after the 8:30 row.
#pragma once

#include <QString>
#include <vector>

#include "calendar/model/qkTimeScale.h"

namespace cal {

inline constexpr int MinutesPerDay = 1440;
// DayBegins and DayEnds of a new grid: 8:00 AM and 6:00 PM.
inline constexpr int DefaultDayBeginsMinute = 8 * 60;
inline constexpr int DefaultDayEndsMinute = 18 * 60;

class TqkTimeSlots {
public:
  TqkTimeSlots() { Setup(DefaultIntervals, false, DefaultDayBeginsMinute, DefaultDayEndsMinute); }
  // Rebuilds the labels. Minutes are of the day (0..1440); a DayEnds not
  // after DayBegins leaves one row.
  void Setup(TIntervals intervals, bool hideOffHours, int dayBeginsMinute, int dayEndsMinute);

  TIntervals Intervals() const { return FIntervals; }
  int RowsPerHour() const { return SlotsPerHour(FIntervals); }
  int SlotLength() const { return SlotMinutes(FIntervals); }
  bool HideOffHours() const { return FHideOffHours; }
  int DayBegins() const { return FDayBegins; }
  int DayEnds() const { return FDayEnds; }

  int RowCount() const { return FRowCount; }
  int LabelCount() const { return static_cast<int>(FLabels.size()); }
  // Minute of the day at which row `row` starts; rows past the last give
  // the minute that closes the last row.
  int RowMinute(int row) const;
  // The slot text of row `row` (short time format).
  QString Label(int row) const;
  // The row of a minute of the day (table above).
  int RowOfMinute(int minute, bool isEnd) const;
  // The row of a time text; -1 when the text is not a time.
  int RowOfTimeText(const QString& text, bool isEnd) const;
  // The work-hours rows: from the row of DayBegins (as a start) up to,
  // excluding, the row of DayEnds (as an end).
  int WorkFirstRow() const { return RowOfMinute(FDayBegins, false); }
  int WorkEndRow() const { return RowOfMinute(FDayEnds, true); }

  // Minute -> slot index, rounding up (see the file comment).
  static int SlotIndex(int minute, int slotMinutes);

private:
  TIntervals FIntervals = DefaultIntervals;
  bool FHideOffHours = false;
  int FDayBegins = DefaultDayBeginsMinute;
  int FDayEnds = DefaultDayEndsMinute;
  int FRowCount = 96;
  std::vector<int> FLabels;  // minute of each label, ascending
};

// Row heights of the day modes: the rows share `visibleHeight`, each at
// least `defaultRowHeight`; when they then fill less than the height, the
// first rows get one pixel more each for the rest.
std::vector<int> DayModeRowHeights(int visibleHeight, int rows, int defaultRowHeight);
// Row heights of the week (3 rows) and month (5 rows) modes: the rows fill
// one pixel less than the height, the remainder one pixel each to the first
// rows.
std::vector<int> CellModeRowHeights(int height, int rows);

}  // namespace cal
