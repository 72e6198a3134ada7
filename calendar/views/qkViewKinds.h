// View kinds of the day view and the rules that follow from them, without
// widgets: which days are shown, the date range text, the column header
// format chosen by width, month-cell captions and the week mode's
// two-column cell placement.
//
//   kind      days shown                     first day
//   vk1Day    1                              the date
//   vk5Days   the number of work days (5)    latest StartOfWorkWeek weekday
//                                            on or before the date
//   vkCustom  CustomViewDays (at most        the chosen start date
//             MaxCustomDays)
//   vk7Days   7, in 2 columns x 3 rows       as vk5Days
//   vkMonth   35, 5 rows of 7                as vk5Days: the first row is
//                                            the week that holds the date
// The first three are the day modes (columns of time slots, column-major
// cell numbers); vk7Days and vkMonth show one cell per day.
#pragma once

#include <QString>
#include <functional>

#include "base/DateTime.h"
#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

enum TViewKind { vk1Day, vk5Days, vkCustom, vk7Days, vkMonth };
// Bits of a set of weekdays, Sunday first.
enum TqkWeekDay : unsigned {
  wdSun = 1, wdMon = 2, wdTue = 4, wdWed = 8, wdThu = 16, wdFri = 32, wdSat = 64
};
using TqkWeekDays = unsigned;
inline constexpr TqkWeekDays DefaultWorkDays = wdMon | wdTue | wdWed | wdThu | wdFri;

// Days of a custom range are capped: a column narrower than a few pixels
// shows nothing, and each shown day costs a column of cells.
inline constexpr int MaxCustomDays = 31;
inline constexpr int WeekModeDays = 7;
inline constexpr int MonthModeDays = 35;

inline bool IsDayMode(TViewKind kind) { return kind == vk1Day || kind == vk5Days || kind == vkCustom; }
// 1 = Sunday .. 7 = Saturday.
inline int WeekdayOf(TStartOfWeek start) { return static_cast<int>(start) + 1; }
int WorkDayCount(TqkWeekDays days);

struct TqkShownRange {
  base::TDateTime First = 0;  // whole day
  int Count = 1;
  base::TDateTime Last() const { return First + Count - 1; }
  bool Contains(base::TDateTime day) const;
};

struct TqkViewRules {
  TStartOfWeek StartOfWorkWeek = swMon;
  TqkWeekDays WorkDays = DefaultWorkDays;
  int CustomViewDays = 7;
  base::TDateTime CustomStart = 0;  // 0: the date itself
};

// The days `kind` shows around `date` (whole days). Custom ranges keep 1 ..
// MaxCustomDays days; an empty work week shows 1 day.
TqkShownRange ShownRange(TViewKind kind, base::TDateTime date, const TqkViewRules& rules);

// The text of the shown range (the day view's date-range notification):
//   month mode   "June 2025", or "May 2025 - June 2025" across months;
//                across more than two months of one year the partial first
//                and last months are left out
//   one day      the short date
//   one year     "June 02 - June 08" ("mmmm dd")
//   else         both short dates joined by " - "
QString DateRangeText(TViewKind kind, base::TDateTime first, base::TDateTime last);

// The format of a day column's header for a column `width` pixels wide,
// measured with `textWidth`: the first of "dddd, mmmm d", "dddd, mmm d",
// "ddd, mmm d", "ddd dd" whose sample text fits, else "m/dd".
using TqkTextWidth = std::function<int(const QString&)>;
QString ColumnHeaderFormat(int width, const TqkTextWidth& textWidth);

// The caption of a month-mode cell: the day number, or for the first cell
// and a cell that starts a new month the first of "mmmm d", "mmm d", "m/d"
// that fits `width` - 2; when the year changes too the first of
// "mmmm d, yyyy", "mmm d, yyyy", "mmm d, yy", "m/d, yy", "mm d, yy" that
// fits, else the short date. `previous` is the previous cell's date, 0 for
// the first cell.
QString MonthCellCaption(base::TDateTime date, base::TDateTime previous, int width,
                         const TqkTextWidth& textWidth);

// Week mode: the first three days stand in the left column (rows 0..2),
// the last four in the right one, the sixth and seventh sharing row 2 (top
// and bottom half).
struct TqkWeekCell {
  int Column = 0;
  int Row = 0;
  int Half = 0;  // 0 the whole cell, 1 the top half, 2 the bottom half
};
TqkWeekCell WeekModeCell(int indexInWeek);
// Days Left (-1) or Right (+1) moves from day `indexInWeek` (0..6):
//   left column   Left -7, Right +3
//   right column  Left -3 (-4 from the seventh day), Right +7
int WeekModeHorizontalStep(int indexInWeek, int direction);

// Month mode with CompressWeekEnds: the column of day position 0..6 of a
// week row (6 columns; positions 5 and 6 share the last one, 5 on top).
inline int CompressedColumn(int position) { return position < 5 ? position : 5; }

}  // namespace cal
