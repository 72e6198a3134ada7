// The layout arithmetic of the views, without widgets: fit rule, cell
// numbers, selection ranges, scroll targets, time timeSlots, the side-by-side
// layout of overlapping appointments (against brute-force properties on
// seeded random columns), cell lines, all-day lanes and the view kinds.
#include <gtest/gtest.h>

#include <random>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "calendar/views/qkApptLayout.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkTextRoutines.h"
#include "calendar/views/qkTimeSlots.h"
#include "calendar/views/qkViewKinds.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Whole-day TDateTime for a calendar date.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// --- fit rule, numbering, selection, scrolling ---

TEST(FitSizes, RemainderGoesToTheFirstRows) {
  // 200 / 6 is 33 with 2 left over, so the first two rows get 34.
  EXPECT_EQ(FitSizes(200, 6), (std::vector<int>{34, 34, 33, 33, 33, 33}));
  // A count of 0 still yields one size holding the whole amount.
  EXPECT_EQ(FitSizes(10, 0), (std::vector<int>{10}));
  // A negative total gives zero sizes, never negative ones.
  EXPECT_EQ(FitSizes(-5, 2), (std::vector<int>{0, 0}));
}

TEST(CellNumbering, RowAndColumnMajorOrders) {
  const TqkCellNumbering rowMajor(3, 4, coRowMajor);
  const TqkCellNumbering columnMajor(3, 4, coColumnMajor);
  // Row-major numbering is row x 4 + column = 6; column-major is column x 3 + row = 7.
  EXPECT_EQ(rowMajor.Number(1, 2), 6);
  EXPECT_EQ(columnMajor.Number(1, 2), 7);
  int r = 0, c = 0;
  ASSERT_TRUE(columnMajor.Position(7, r, c));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 2);
  // A 3 x 4 grid numbers 0..11, so 12 has no position.
  EXPECT_FALSE(columnMajor.Position(12, r, c));
  // Left/Right: one number row-major, one column (3 numbers) column-major.
  EXPECT_EQ(rowMajor.Horizontal(6, 1), 7);
  // In column-major order one column step is 3 numbers: 7 becomes 10, and 10 + 3 = 13 leaves the
  // grid, giving -1.
  EXPECT_EQ(columnMajor.Horizontal(7, 1), 10);
  EXPECT_EQ(columnMajor.Horizontal(10, 1), -1);
  EXPECT_EQ(columnMajor.Vertical(7, -1), 6);
  // 6 is row 0 of column 2, so Up cannot stay in the column and gives -1.
  EXPECT_EQ(columnMajor.Vertical(6, -1), -1);
}

TEST(SelectionRange, ReversedRangeAndSingleSelect) {
  TqkSelectionRange range;
  // With extend set, the two ends are stored in order whatever the order passed.
  range.Set(8, 3, true);
  EXPECT_EQ(range.Low, 3);
  EXPECT_EQ(range.High, 8);
  // Without extend, only the second argument stays selected.
  range.Set(8, 3, false);
  EXPECT_EQ(range.Low, 3);
  EXPECT_EQ(range.High, 3);
  // An anchor of -1 leaves nothing selected.
  range.Set(-1, 3, true);
  EXPECT_TRUE(range.Empty());
}

struct TScrollCase {
  const char* Name;
  int Position, Range, Increment;
  TScrollRequest Request;
  int Thumb;
  // Expected -1 means ScrollTarget gave an empty result.
  int Expected;  // -1: refused / no move
};

TEST(ScrollTarget, Table) {
  const TScrollCase cases[] = {
      {"line down", 0, 500, 18, srLineDown, 0, 18},
      {"line lands 5 short of the end -> end", 477, 500, 18, srLineDown, 0, 500},
      {"line up from 10 -> 0", 28, 500, 18, srLineUp, 0, 10 - 10},
      {"line up to strictly inside the first increment -> 0", 30, 500, 18, srLineUp, 0, 0},
      {"page down", 0, 500, 18, srPageDown, 0, 126},
      {"page down past the end is clamped", 450, 500, 18, srPageDown, 0, 500},
      {"page up past 0 is clamped", 50, 500, 18, srPageUp, 0, 0},
      {"thumb", 0, 500, 18, srThumb, 250, 250},
      {"thumb beyond the range is refused", 0, 500, 18, srThumb, 501, -1},
      {"top", 90, 500, 18, srTop, 0, 0},
      {"bottom", 90, 500, 18, srBottom, 0, 500},
      {"line up at 0 moves nothing", 0, 500, 18, srLineUp, 0, -1},
  };
  for (const auto& c : cases) {
    const auto target = ScrollTarget(c.Position, c.Range, c.Increment, c.Request, c.Thumb);
    // An empty target compares as -1.
    EXPECT_EQ(target ? *target : -1, c.Expected) << c.Name;
  }
  // Key paging uses the same 126 step and clamps to 0..Range: 950 + 126 becomes 1000.
  EXPECT_EQ(KeyScrollTarget(0, 1000, KeyPageScroll), 126);
  EXPECT_EQ(KeyScrollTarget(950, 1000, KeyPageScroll), 1000);
  EXPECT_EQ(KeyScrollTarget(50, 1000, -KeyPageScroll), 0);
}

// --- time timeSlots ---

TEST(TimeSlots, SlotIndexRoundsUpToTheNextBoundary) {
  // 490 minutes / 15 is 32.7, which rounds up to 33; 495 is exactly 33; 0 stays 0.
  EXPECT_EQ(TqkTimeSlots::SlotIndex(8 * 60 + 10, 15), 33);
  EXPECT_EQ(TqkTimeSlots::SlotIndex(8 * 60 + 15, 15), 33);
  EXPECT_EQ(TqkTimeSlots::SlotIndex(0, 15), 0);
}

TEST(TimeSlots, RowsOfStartAndEndTimes) {
  TqkTimeSlots timeSlots;
  // With off hours shown, the day has 24 x 4 = 96 quarter-hour rows.
  timeSlots.Setup(Min15, false, 8 * 60, 18 * 60);
  ASSERT_EQ(timeSlots.RowCount(), 96);
  // 8:10 starts in the 8:00 row; 8:40 ends after the 8:30 row.
  EXPECT_EQ(timeSlots.RowOfMinute(8 * 60 + 10, false), 32);
  EXPECT_EQ(timeSlots.RowOfMinute(8 * 60 + 40, true), 35);
  // A time on a boundary gives the same row as start or end.
  EXPECT_EQ(timeSlots.RowOfMinute(9 * 60, false), 36);
  EXPECT_EQ(timeSlots.RowOfMinute(9 * 60, true), 36);
  // Later than the last label (23:45): the row count.
  EXPECT_EQ(timeSlots.RowOfMinute(23 * 60 + 59, true), 96);
  // RowMinute of the row count is the closing minute, 1440.
  EXPECT_EQ(timeSlots.RowMinute(96), 1440);
  // Work hours 8:00 and 18:00 fall on rows 480 / 15 = 32 and 1080 / 15 = 72.
  EXPECT_EQ(timeSlots.WorkFirstRow(), 32);
  EXPECT_EQ(timeSlots.WorkEndRow(), 72);
  // "9.15" reads as 9:15, so 555 / 15 = 37; unreadable text gives -1.
  EXPECT_EQ(timeSlots.RowOfTimeText(QStringLiteral("9.15"), false), 37);
  EXPECT_EQ(timeSlots.RowOfTimeText(QStringLiteral("tea time"), false), -1);
}

TEST(TimeSlots, HiddenOffHoursRowsRunFromDayBeginsToDayEnds) {
  TqkTimeSlots timeSlots;
  // Hiding off hours leaves 8:00..18:00 in half hours: 20 rows, plus one closing label.
  timeSlots.Setup(Min30, true, 8 * 60, 18 * 60);
  EXPECT_EQ(timeSlots.LabelCount(), 21);
  EXPECT_EQ(timeSlots.RowCount(), 20);
  EXPECT_EQ(timeSlots.RowMinute(0), 8 * 60);
  EXPECT_EQ(timeSlots.RowMinute(20), 18 * 60);  // closes the last row
  // The label text assumes AM/PM time settings.
  EXPECT_EQ(timeSlots.Label(1), QStringLiteral("8:30 AM"));
  // A time before the first row clamps to row 0.
  EXPECT_EQ(timeSlots.RowOfMinute(7 * 60, false), 0);  // before the first row
  // DayEnds before DayBegins still leaves one row.
  timeSlots.Setup(Min60, true, 18 * 60, 8 * 60);
  // Reversed bounds still give one row.
  EXPECT_EQ(timeSlots.RowCount(), 1);
}

TEST(TimeSlots, LabelsCompareAsTimesNotTexts) {
  // "10:00 AM" sorts before "9:00 AM" as text; as times it is later.
  TqkTimeSlots timeSlots;
  timeSlots.Setup(Min60, true, 9 * 60, 11 * 60);
  // Hourly from 9 to 11 gives two rows.
  EXPECT_EQ(timeSlots.RowCount(), 2);
  EXPECT_EQ(timeSlots.RowOfTimeText(QStringLiteral("10:00 AM"), false), 1);
  EXPECT_EQ(timeSlots.RowOfTimeText(QStringLiteral("9:00 AM"), false), 0);
}

TEST(TimeSlots, RowHeights) {
  // 96 rows of the minimum 18 already exceed 600 pixels, so rows keep the minimum.
  EXPECT_EQ(DayModeRowHeights(600, 96, 18), std::vector<int>(96, 18));
  const auto grown = DayModeRowHeights(100, 4, 18);  // 25 each
  // 100 / 4 = 25, above the minimum of 18, so each row grows.
  EXPECT_EQ(grown, (std::vector<int>{25, 25, 25, 25}));
  const auto rest = DayModeRowHeights(102, 4, 18);
  // 102 = 4 x 25 + 2, and the two spare pixels go to the first rows.
  EXPECT_EQ(rest, (std::vector<int>{26, 26, 25, 25}));
  const auto cells = CellModeRowHeights(301, 3);  // 300 over 3 rows
  // 301 pixels over 3 rows gives 100 each; the spare pixel is not handed out.
  EXPECT_EQ(cells, (std::vector<int>{100, 100, 100}));
}

// --- side-by-side layout ---

TqkLayoutBox Span(int top, int bottom) {
  // Only the vertical span is set; LayoutDayColumn fills in the horizontal edges.
  TqkLayoutBox b;
  b.Top = top;
  b.Bottom = bottom;
  return b;
}

TEST(ApptLayout, TwoOverlappingAppointmentsInA210PixelColumn) {
  // 9:00-10:00 and 9:30-10:30 at 18-pixel quarter rows.
  const int L = 100;
  // Rows 36..40 and 38..42 at 18 pixels, with the box starting 2 pixels below its first row and
  // ending 1 pixel above the next row.
  std::vector<TqkLayoutBox> boxes = {Span(36 * 18 + 2, 40 * 18 - 1), Span(38 * 18 + 2, 42 * 18 - 1)};
  LayoutDayColumn(boxes, L, L + 210);
  // Two overlapping boxes split the 210 pixels: each is 99 wide, the first starting 1 in and the
  // second 104 in.
  EXPECT_EQ(boxes[0].Left, L + 1);
  EXPECT_EQ(boxes[0].Width(), 99);
  EXPECT_EQ(boxes[1].Left, L + 104);
  EXPECT_EQ(boxes[1].Width(), 99);
}

TEST(ApptLayout, IdenticalSpansShareEqually) {
  for (int n = 2; n <= 5; ++n) {
    std::vector<TqkLayoutBox> boxes(static_cast<size_t>(n), Span(100, 200));
    LayoutDayColumn(boxes, 0, 210);
    for (const auto& b : boxes) EXPECT_EQ(b.Width(), boxes[0].Width()) << n << " boxes";
    // Equal spans must come out equally wide and be spaced at least ApptGap - 1 apart.
    for (int i = 1; i < n; ++i) EXPECT_GE(boxes[i].Left, boxes[i - 1].Right + ApptGap - 1);
  }
}

TEST(ApptLayout, ALoneAppointmentTakesTheWholeColumn) {
  // 10..50 and 60..90 do not overlap in time, so each box gets the full width.
  std::vector<TqkLayoutBox> boxes = {Span(10, 50), Span(60, 90)};
  LayoutDayColumn(boxes, 0, 210);
  for (const auto& b : boxes) {
    EXPECT_EQ(b.Left, 1);
    EXPECT_EQ(b.Width(), 206 - ApptGap);
  }
}

// Seeded columns of random spans: no two boxes that overlap in time share a
// pixel column, and every box lies inside the column.
TEST(ApptLayout, RandomColumnsKeepOverlappingBoxesApart) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 random(20260613);
  for (int round = 0; round < 300; ++round) {
    // Each round uses 1..5 boxes, starting on one of the first 20 rows and 1..6 rows tall, in
    // columns 150..349 pixels wide.
    const int n = 1 + static_cast<int>(random() % 5);
    std::vector<TqkLayoutBox> boxes;
    for (int i = 0; i < n; ++i) {
      const int top = static_cast<int>(random() % 20) * 18;
      const int rows = 1 + static_cast<int>(random() % 6);
      boxes.push_back(Span(top + 2, top + rows * 18 - 1));
    }
    const int width = 150 + static_cast<int>(random() % 200);
    LayoutDayColumn(boxes, 0, width);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_GE(boxes[i].Left, 1) << "round " << round;
      EXPECT_LE(boxes[i].Right, width) << "round " << round;
      EXPECT_GT(boxes[i].Width(), 0) << "round " << round;
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].Intersects(boxes[j])) << "round " << round << " boxes " << i << "," << j;
    }
  }
}

TEST(ApptLayout, CellLinesHideWhatDoesNotFit) {
  // A 100-pixel cell, lines of 18 from 20: 20..38, 38..56, 56..74, 74..92
  // (ends 8 above the bottom: hidden), so three lines show.
  const auto tops = LayoutCellLines(0, 100, 20, 18, 5);
  EXPECT_EQ(tops, (std::vector<int>{20, 38, 56, -1, -1}));
}

TEST(ApptLayout, AllDayLanes) {
  // Each bar is a pair of first and last day indices.
  std::vector<TqkAllDayBar> bars = {{0, 2}, {1, 1}, {3, 4}, {2, 3}};
  // The return value is the number of lanes used.
  EXPECT_EQ(LayoutAllDayLanes(bars), 2);
  EXPECT_EQ(bars[0].Lane, 0);
  EXPECT_EQ(bars[1].Lane, 1);
  EXPECT_EQ(bars[3].Lane, 1);  // 2..3 meets 0..2 in lane 0
  EXPECT_EQ(bars[2].Lane, 0);  // 3..4 is free in lane 0
  // Two lanes of 18 give 46 pixels; no lanes still give 28.
  EXPECT_EQ(AllDayPanelHeight(2, 18), 46);
  EXPECT_EQ(AllDayPanelHeight(0, 18), 28);
}

// --- view kinds ---

TEST(ViewKinds, ShownRanges) {
  // The defaults are a Monday start, Monday to Friday work days and 7 custom days.
  TqkViewRules rules;  // Monday start, five work days, 7 custom days
  // June 11, 2025 is a Wednesday.
  const base::TDateTime wednesday = Day(2025, 6, 11);
  struct TCase {
    const char* Name;
    TViewKind Kind;
    base::TDateTime First;
    int Count;
  } cases[] = {
      {"one day", vk1Day, wednesday, 1},
      {"work week opened on a Wednesday starts on Monday", vk5Days, Day(2025, 6, 9), 5},
      {"week", vk7Days, Day(2025, 6, 9), 7},
      {"month: the first row is the week of the date", vkMonth, Day(2025, 6, 9), 35},
      {"custom", vkCustom, wednesday, 7},
  };
  for (const auto& c : cases) {
    const TqkShownRange range = ShownRange(c.Kind, wednesday, rules);
    EXPECT_EQ(range.First, c.First) << c.Name;
    EXPECT_EQ(range.Count, c.Count) << c.Name;
  }
  // A huge custom count is clamped to MaxCustomDays, and 0 is raised to 1.
  rules.CustomViewDays = 5000000;
  EXPECT_EQ(ShownRange(vkCustom, wednesday, rules).Count, MaxCustomDays);
  rules.CustomViewDays = 0;
  EXPECT_EQ(ShownRange(vkCustom, wednesday, rules).Count, 1);
  // With a Sunday start, the week of that Wednesday begins on June 8.
  rules.StartOfWorkWeek = swSun;
  EXPECT_EQ(ShownRange(vk7Days, wednesday, rules).First, Day(2025, 6, 8));
}

TEST(ViewKinds, DateRangeTexts) {
  // These texts assume short dates written as m/d/yyyy with English month names.
  EXPECT_EQ(DateRangeText(vk1Day, Day(2025, 6, 11), Day(2025, 6, 11)), QStringLiteral("6/11/2025"));
  EXPECT_EQ(DateRangeText(vk5Days, Day(2025, 6, 9), Day(2025, 6, 13)), QStringLiteral("June 09 - June 13"));
  // The range crosses a year, so both short dates are shown.
  EXPECT_EQ(DateRangeText(vk7Days, Day(2025, 12, 29), Day(2026, 1, 4)),
            QStringLiteral("12/29/2025 - 1/4/2026"));
  EXPECT_EQ(DateRangeText(vkMonth, Day(2025, 6, 2), Day(2025, 6, 29)), QStringLiteral("June 2025"));
  // Adjacent months are not trimmed; only spans of more than two months in one year are.
  EXPECT_EQ(DateRangeText(vkMonth, Day(2025, 5, 26), Day(2025, 6, 29)),
            QStringLiteral("May 2025 - June 2025"));
  // Partial first and last months are left out.
  EXPECT_EQ(DateRangeText(vkMonth, Day(2025, 4, 28), Day(2025, 6, 1)), QStringLiteral("May 2025"));
  // Different years are never trimmed.
  EXPECT_EQ(DateRangeText(vkMonth, Day(2025, 12, 29), Day(2026, 2, 1)),
            QStringLiteral("December 2025 - February 2026"));
}

TEST(ViewKinds, HeaderFormatByWidth) {
  // Fake measure: 7 pixels per character.
  const TqkTextWidth width = [](const QString& s) { return static_cast<int>(s.size()) * 7; };
  // 500 is at least 27 x 7 = 189, so the longest format is chosen.
  EXPECT_EQ(ColumnHeaderFormat(500, width), QStringLiteral("dddd, mmmm d"));
  // The second sample has 19 characters (133 pixels); an exact fit counts.
  EXPECT_EQ(ColumnHeaderFormat(19 * 7, width), QStringLiteral("dddd, mmm d"));
  EXPECT_EQ(ColumnHeaderFormat(13 * 7, width), QStringLiteral("ddd, mmm d"));
  EXPECT_EQ(ColumnHeaderFormat(8 * 7, width), QStringLiteral("ddd dd"));
  // 20 pixels is below the shortest sample's 56, so the fallback "m/dd" is used.
  EXPECT_EQ(ColumnHeaderFormat(20, width), QStringLiteral("m/dd"));
}

TEST(ViewKinds, MonthCellCaptions) {
  const TqkTextWidth width = [](const QString& s) { return static_cast<int>(s.size()) * 7; };
  // The previous cell is in the same month, so the caption is the bare day number.
  EXPECT_EQ(MonthCellCaption(Day(2025, 6, 12), Day(2025, 6, 11), 100, width), QStringLiteral("12"));
  // A previous date of 0 marks the first cell: "June 9" is 42 pixels, within 98.
  EXPECT_EQ(MonthCellCaption(Day(2025, 6, 9), 0, 100, width), QStringLiteral("June 9"));
  // 38 pixels are usable: "July 1" is 42 and too wide, "Jul 1" is 35 and fits.
  EXPECT_EQ(MonthCellCaption(Day(2025, 7, 1), Day(2025, 6, 30), 40, width), QStringLiteral("Jul 1"));
  EXPECT_EQ(MonthCellCaption(Day(2026, 1, 1), Day(2025, 12, 31), 200, width),
            QStringLiteral("January 1, 2026"));
  // 58 pixels are usable: 105, 77 and 63 are too wide, and "1/1, 26" at 49 fits.
  EXPECT_EQ(MonthCellCaption(Day(2026, 1, 1), Day(2025, 12, 31), 60, width), QStringLiteral("1/1, 26"));
}

TEST(ViewKinds, WeekModeCellsAndSteps) {
  EXPECT_EQ(WeekModeCell(2).Column, 0);
  EXPECT_EQ(WeekModeCell(4).Row, 1);
  EXPECT_EQ(WeekModeCell(5).Half, 1);
  EXPECT_EQ(WeekModeCell(6).Half, 2);
  // Each row holds the Left and Right steps for days 0..6.
  const int steps[7][2] = {{-7, 3}, {-7, 3}, {-7, 3}, {-3, 7}, {-3, 7}, {-3, 7}, {-4, 7}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(WeekModeHorizontalStep(i, -1), steps[i][0]) << i;
    EXPECT_EQ(WeekModeHorizontalStep(i, 1), steps[i][1]) << i;
  }
}

// --- text routines ---

TEST(TextRoutines, IntervalTexts) {
  // One hour as a fraction of a day.
  const base::TDateTime h = 1.0 / 24;
  // 26 hours read as "1 day", without the leftover hours.
  EXPECT_EQ(IntervalText(26 * h, 0), QStringLiteral("1 day"));
  EXPECT_EQ(IntervalText(1.5 * h, 0), QStringLiteral("1 hr 30 mins"));
  EXPECT_EQ(IntervalText(0, 0), QStringLiteral("now"));
  EXPECT_EQ(IntervalText(1.0 / 1440, 0), QStringLiteral("1 min"));
  // With the flag set, the same two-hour gap reads "OVERDUE" when the first argument is the later
  // one.
  EXPECT_EQ(IntervalText(2 * h, 0, true), QStringLiteral("2 hrs OVERDUE"));
  EXPECT_EQ(IntervalText(0, 2 * h, true), QStringLiteral("2 hrs"));
  EXPECT_EQ(IntervalText(0, 0, true), QStringLiteral("now"));
}

TEST(TextRoutines, SmallRoutines) {
  // Indices 0..5 have words, and 6 gives an empty string.
  EXPECT_EQ(OrdinalWord(0), QStringLiteral("first"));
  EXPECT_EQ(OrdinalWord(5), QStringLiteral("last"));
  EXPECT_EQ(OrdinalWord(6), QString());
  // A dot is taken as the time separator.
  EXPECT_EQ(NormalizeTimeText(QStringLiteral("9.30")), QStringLiteral("9:30 AM"));
  EXPECT_EQ(NormalizeTimeText(QStringLiteral("14:05")), QStringLiteral("2:05 PM"));
  EXPECT_EQ(NormalizeTimeText(QString()), QStringLiteral("00:00"));
  EXPECT_TRUE(TimeFormatUsesAmPm());
  // Weekday 2 is Monday; a date that already is a Monday is returned unchanged.
  EXPECT_EQ(WeekdayOnOrBefore(Day(2025, 6, 11), 2), Day(2025, 6, 9));
  EXPECT_EQ(WeekdayOnOrBefore(Day(2025, 6, 9), 2), Day(2025, 6, 9));
  // 2024 is a leap year.
  EXPECT_EQ(LastDayOfMonth(Day(2024, 2, 10)), Day(2024, 2, 29));
  // Calendar months are counted from November to February, regardless of the day numbers.
  EXPECT_EQ(MonthsBetween(Day(2024, 11, 30), Day(2025, 2, 1)), 3);
  // 31 + 29 + 1 = 61.
  EXPECT_EQ(DayOfYear(Day(2024, 3, 1)), 61);
  // The last day counts through its end, so noon on January 2 is inside.
  EXPECT_TRUE(DateBetween(Day(2025, 1, 2) + 0.5, Day(2025, 1, 1), Day(2025, 1, 2)));
  // Doubling the ampersand makes a Qt label show it as text rather than as a shortcut marker.
  EXPECT_EQ(DoubleAmpersands(QStringLiteral("R&D")), QStringLiteral("R&&D"));
}

}  // namespace
}  // namespace cal
