/*
 * Builds the day view's slot labels from the interval length and the work-hours bounds, and
 * answers row-to-minute and minute-to-row questions by looking them up in that ascending label
 * list. Setup must run before any lookup; the constructor runs it with the defaults. Row heights
 * for the day modes and for the week and month modes are computed apart from the labels.
 */
#include "calendar/views/qkTimeSlots.h"

#include <algorithm>

#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

int TqkTimeSlots::SlotIndex(int minute, int slotMinutes) {
  // A slot length of at least 1 and a minute of at least 0 keep the division defined: at 15
  // minutes, 490 (8:10) gives (490 + 14) / 15 = 33.
  slotMinutes = std::max(slotMinutes, 1);
  return (std::max(minute, 0) + slotMinutes - 1) / slotMinutes;
}

void TqkTimeSlots::Setup(TIntervals intervals, bool hideOffHours, int dayBeginsMinute,
                         int dayEndsMinute) {
  FIntervals = intervals;
  FHideOffHours = hideOffHours;
  FDayBegins = std::clamp(dayBeginsMinute, 0, MinutesPerDay);
  FDayEnds = std::clamp(dayEndsMinute, 0, MinutesPerDay);
  const int slot = SlotLength();
  const int slotsPerDay = MinutesPerDay / slot;
  FLabels.clear();
  if (!hideOffHours) {
    for (int s = 0; s < slotsPerDay; ++s) FLabels.push_back(s * slot);
    FRowCount = slotsPerDay;
    return;
  }
  for (int s = SlotIndex(FDayBegins, slot); s < slotsPerDay; ++s) {
    // A label at DayEnds itself is kept: at Min30, 18:00 is slot 36 and becomes the label that
    // closes the last row.
    if (s * slot > FDayEnds) break;
    FLabels.push_back(s * slot);
  }
  if (FLabels.size() < 2) {
    // DayEnds not after DayBegins: one row from DayBegins.
    const int first = FLabels.empty() ? std::min(SlotIndex(FDayBegins, slot), slotsPerDay - 1) * slot
                                      : FLabels.front();
    // Two labels make exactly one row, since the row count is the label count minus one.
    FLabels = {first, first + slot};
  }
  FRowCount = static_cast<int>(FLabels.size()) - 1;
}

int TqkTimeSlots::RowMinute(int row) const {
  row = std::max(row, 0);
  if (row < static_cast<int>(FLabels.size()) && row < FRowCount) return FLabels[static_cast<size_t>(row)];
  // The end of the last row: the closing label, or midnight.
  return FHideOffHours ? FLabels.back() : MinutesPerDay;
}

QString TqkTimeSlots::Label(int row) const { return TimeText(RowMinute(row) / 1440.0); }

int TqkTimeSlots::RowOfMinute(int minute, bool isEnd) const {
  // lower_bound finds the first label at or after the minute: at Min15, 8:10 finds the 8:15 label
  // at i, so a start takes row i - 1, the 8:00 row.
  const auto it = std::lower_bound(FLabels.begin(), FLabels.end(), minute);
  if (it == FLabels.end()) return FRowCount;  // later than the last label
  const int i = static_cast<int>(it - FLabels.begin());
  if (*it == minute || isEnd) return i;
  return std::max(i - 1, 0);
}

int TqkTimeSlots::RowOfTimeText(const QString& text, bool isEnd) const {
  QString normalized;
  int minute = 0;
  if (!TryNormalizeTimeText(text, normalized, minute)) return -1;
  return RowOfMinute(minute, isEnd);
}

std::vector<int> DayModeRowHeights(int visibleHeight, int rows, int defaultRowHeight) {
  rows = std::max(rows, 1);
  visibleHeight = std::max(visibleHeight, 0);
  // The rows divide the height evenly unless that falls below the default: 100 pixels over 3 rows
  // with a default of 18 gives 33 each, and the remaining pixel goes to the first row; when the
  // default wins, the rest is negative and nothing is added.
  const int h = std::max(visibleHeight / rows, defaultRowHeight);
  std::vector<int> heights(static_cast<size_t>(rows), h);
  const int rest = visibleHeight - rows * h;
  for (int i = 0; i < rest && i < rows; ++i) ++heights[static_cast<size_t>(i)];
  return heights;
}

// Passing height - 1 leaves one pixel of the height unfilled.
std::vector<int> CellModeRowHeights(int height, int rows) { return FitSizes(height - 1, rows); }

}  // namespace cal
