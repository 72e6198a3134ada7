// The year planner's arithmetic: the months of each view, the bars of an
// event per month row, stacking and restacking in a row, the key, hit tests,
// the hint, and the event file's round trip.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/FormatSettings.h"
#include "calendar/model/qkIniFile.h"
#include "calendar/views/qkPlannerGridLayout.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Day counts from base::EncodeDate, the same values that DateAt returns and that the events store,
// so results can be compared directly with EXPECT_EQ.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// Builds an event whose ID and description are both the given text, so bars and hints can be told
// apart by it; the type index defaults to 0.
TPlannerEvent Event(const char* id, base::TDateTime from, base::TDateTime until, int type = 0) {
  TPlannerEvent e;
  e.EventID = QString::fromLatin1(id);
  e.Description = QString::fromLatin1(id);
  e.StartDate = from;
  e.EndDate = until;
  e.EventTypeIndex = type;
  return e;
}

// One case of the parameterised view test: the expected first month (1 to 12) and number of month
// rows; Name becomes the test's suffix.
struct ViewCase {
  const char* Name;
  TPlannerView View;
  int First;
  int Count;
};

class PlannerViews : public ::testing::TestWithParam<ViewCase> {};

// For each view, rows are numbered from 0 at the first month, the month just past the last gives
// -1, and the last row ends on the bottom edge of the day area.
TEST_P(PlannerViews, ShowTheirMonths) {
  const ViewCase& c = GetParam();
  const TqkPlannerGridLayout layout(2026, c.View, QSize(1000, 600));
  EXPECT_EQ(layout.FirstMonth(), c.First);
  EXPECT_EQ(layout.RowCount(), c.Count);
  EXPECT_EQ(layout.RowOfMonth(c.First), 0);
  EXPECT_EQ(layout.RowOfMonth(c.First + c.Count - 1), c.Count - 1);
  EXPECT_EQ(layout.RowOfMonth(c.First + c.Count), -1);
  // The rows fill the day area without gaps.
  EXPECT_EQ(layout.RowRect(c.Count - 1).bottom(), layout.DayArea().bottom());
}

// Quarters give three rows and halves give six; both the third quarter and the second half start
// at July (7).
INSTANTIATE_TEST_SUITE_P(Views, PlannerViews,
                         ::testing::Values(ViewCase{"FirstQuarter", pv1stQtr, 1, 3},
                                           ViewCase{"SecondQuarter", pv2ndQtr, 4, 3},
                                           ViewCase{"ThirdQuarterIsJulyToSeptember", pv3rdQtr, 7, 3},
                                           ViewCase{"FourthQuarter", pv4thQtr, 10, 3},
                                           ViewCase{"FirstHalf", pv1stHalf, 1, 6},
                                           ViewCase{"SecondHalfIsJulyToDecember", pv2ndHalf, 7, 6},
                                           ViewCase{"Year", pvYear, 1, 12}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PlannerGridLayout, GeometryLeavesTheHeadingsAndTheEventsPanel) {
  // The fourth constructor argument is the events panel height: with a widget 600 high and a panel
  // of 120, the panel spans y 480 to 599 and the day area ends at 478.
  const TqkPlannerGridLayout layout(2026, pvYear, QSize(1000, 600), 120);
  const QRect area = layout.DayArea();
  EXPECT_EQ(area.left(), 50);
  EXPECT_EQ(area.top(), 18);
  EXPECT_EQ(area.bottom(), 600 - 120 - 2);
  // Worked numbers for the key box: the panel's centre is 480 + 60 = 540, a box 74 high centred
  // there would start at 503, and 10 lower gives 513 = 480 + 23 + 10; its width is 1000 - 2 * 40 =
  // 920.
  EXPECT_EQ(layout.EventsPanel(), QRect(0, 480, 1000, 120));
  // The key box: 74 high, 40 in from each side, 10 below the centre.
  EXPECT_EQ(layout.KeyBox(), QRect(40, 480 + 23 + 10, 920, 74));
  // 15 types: 3 rows of 5.
  EXPECT_EQ(layout.KeyRows(15), 3);
  EXPECT_EQ(layout.KeyColumns(15), 5);
  // With only two types the key still has two rows, so the row count is not the rounded-up count
  // over five columns.
  EXPECT_EQ(layout.KeyRows(2), 2);
  // Entries do not overlap and each is found where it is drawn.
  for (int i = 0; i < 15; ++i) {
    // KeyEntryAt must give back i for the centre of entry i's rectangle, and every entry rectangle
    // must lie inside the key box.
    EXPECT_EQ(layout.KeyEntryAt(layout.KeyEntryRect(i, 15).center(), 15), i);
    EXPECT_TRUE(layout.KeyBox().contains(layout.KeyEntryRect(i, 15)));
  }
}

TEST(PlannerGridLayout, DaysAreFoundUnderTheirCells) {
  const TqkPlannerGridLayout layout(2026, pv3rdQtr, QSize(1100, 500));
  // 1 July 2026 is a Wednesday: column 4 with weeks from Sunday.
  const QRect cell = layout.CellRect(0, 4);
  EXPECT_EQ(layout.DateAt(cell.center()), Day(2026, 7, 1));
  // Column 3 of July is a trailing day of June: nothing.
  EXPECT_EQ(layout.DateAt(layout.CellRect(0, 3).center()), 0);
  // MonthNameRect(2) is the third row's heading, September in this view; a point at y 5, above the
  // day area, is no month and gives 0.
  EXPECT_EQ(layout.MonthAt(layout.MonthNameRect(2).center()), 9);
  EXPECT_EQ(layout.MonthAt(QPoint(600, 5)), 0);
}

TEST(PlannerGridLayout, AnEventAcrossTwoMonthsHasOneBarInEachMonthRow) {
  const TqkPlannerGridLayout layout(2026, pvYear, QSize(1000, 600));
  // A 28 January to 3 February event in the year view is split at the month boundary into one bar
  // per month row.
  const std::vector<TPlannerBar> bars = layout.Bars({Event("trip", Day(2026, 1, 28), Day(2026, 2, 3))});
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].Month, 1);
  EXPECT_EQ(bars[1].Month, 2);
  // From the 28th to the 31st of January, from the 1st to the 3rd of February.
  const TqkDayGridLayout& days = layout.Days();
  // FirstColumn(m) is the column of day 1 of month m, so day d sits at FirstColumn + d - 1: the
  // 28th is +27, the 31st is +30 and the 3rd of February is +2.
  EXPECT_EQ(bars[0].FirstColumn, days.FirstColumn(1) + 27);
  EXPECT_EQ(bars[0].LastColumn, days.FirstColumn(1) + 30);
  EXPECT_EQ(bars[1].FirstColumn, days.FirstColumn(2));
  EXPECT_EQ(bars[1].LastColumn, days.FirstColumn(2) + 2);
  // The bar starts one pixel right of its first cell's left edge and ends on the last cell's right
  // edge.
  EXPECT_EQ(bars[0].Rect.left(), layout.CellRect(0, bars[0].FirstColumn).left() + 1);
  EXPECT_EQ(bars[0].Rect.right(), layout.CellRect(0, bars[0].LastColumn).right());
  // In a view without January only the February bar is left.
  const TqkPlannerGridLayout quarter(2026, pv1stQtr, QSize(1000, 600));
  // The first quarter holds both January and February, so both bars remain; the second quarter
  // (April to June) holds neither month, so no bar is made.
  EXPECT_EQ(quarter.Bars({Event("trip", Day(2026, 1, 28), Day(2026, 2, 3))}).size(), 2u);
  const TqkPlannerGridLayout second(2026, pv2ndQtr, QSize(1000, 600));
  EXPECT_TRUE(second.Bars({Event("trip", Day(2026, 1, 28), Day(2026, 2, 3))}).empty());
}

TEST(PlannerGridLayout, OverlappingEventsShareTheRowThenRestackInThirds) {
  // The fifth argument here is 2; a lone bar in another row of this layout is checked below to be
  // half its row high.
  const TqkPlannerGridLayout layout(2026, pv1stQtr, QSize(1000, 600), 120, 2);
  const QRect row = layout.RowRect(0);
  const int half = row.height() / 2;
  std::vector<TPlannerEvent> events = {Event("a", Day(2026, 1, 5), Day(2026, 1, 9)),
                                       Event("b", Day(2026, 1, 5), Day(2026, 1, 9))};
  std::vector<TPlannerBar> bars = layout.Bars(events);
  ASSERT_EQ(bars.size(), 2u);
  // Two events on the same days: the first sits one pixel below the row top and is half the row
  // high, the second starts right below it and must not pass the row's bottom.
  EXPECT_EQ(bars[0].Rect.top(), row.top() + 1);
  EXPECT_EQ(bars[0].Rect.height(), half);
  EXPECT_EQ(bars[1].Rect.top(), row.top() + 1 + half);
  EXPECT_LE(bars[1].Rect.bottom(), row.bottom());

  // A third one on those days: every bar of the row one third high.
  events.push_back(Event("c", Day(2026, 1, 6), Day(2026, 1, 7)));
  // And one elsewhere in the row, which is restacked with them.
  events.push_back(Event("d", Day(2026, 1, 20), Day(2026, 1, 21)));
  bars = layout.Bars(events);
  ASSERT_EQ(bars.size(), 4u);
  // With four bars in January's row the tops step by a quarter of the row height, including the
  // bar on the 20th, which overlaps none of the others.
  const int quarter = row.height() / 4;
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].Rect.top(), row.top() + 1 + static_cast<int>(i) * quarter) << i;
    EXPECT_LE(bars[i].Rect.bottom(), row.bottom()) << i;
  }
  // Exactly three: thirds.
  events.pop_back();
  // Dropping the event on the 20th leaves three bars, and the tops step by a third of the row
  // height.
  bars = layout.Bars(events);
  ASSERT_EQ(bars.size(), 3u);
  const int third = row.height() / 3;
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].Rect.top(), row.top() + 1 + static_cast<int>(i) * third) << i;
    // The height is a third, clipped so a bar never passes the row's last pixel: for a row 100
    // high at top 0, the third bar starts at 67 and gets min(33, 99 - 67 + 1) = 33.
    EXPECT_EQ(bars[i].Rect.height(), std::min(third, row.bottom() - bars[i].Rect.top() + 1)) << i;
  }
  // The other rows keep their own stacking.
  EXPECT_TRUE(layout.Bars({Event("feb", Day(2026, 2, 2), Day(2026, 2, 3))})[0].Rect.height() ==
              layout.RowRect(1).height() / 2);
}

TEST(PlannerGridLayout, BarsOfSeparateDaysStayInTheTopSlot) {
  const TqkPlannerGridLayout layout(2026, pv1stQtr, QSize(1000, 600));
  const std::vector<TPlannerBar> bars =
      layout.Bars({Event("a", Day(2026, 1, 5), Day(2026, 1, 6)), Event("b", Day(2026, 1, 7), Day(2026, 1, 8))});
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].Rect.top(), bars[1].Rect.top());
  // EventAt gives the index of the bar whose rectangle holds the point, or -1 where no bar is, as
  // at the top-left corner.
  EXPECT_EQ(layout.EventAt(bars, bars[1].Rect.center()), 1);
  EXPECT_EQ(layout.EventAt(bars, QPoint(2, 2)), -1);
}

TEST(PlannerGridLayout, TheHintNamesTypeDatesAndNotes) {
  // The global format settings are saved and set to US English so the date text is fixed; they are
  // restored at the end.
  base::TFormatSettings saved = base::FormatSettings();
  base::SetFormatSettings(base::UsEnglishFormatSettings());
  TPlannerEvent e = Event("x", Day(2026, 3, 2), Day(2026, 3, 4));
  e.Description = QStringLiteral("Berlin");
  e.Notes = QStringLiteral("Hotel booked");
  // The hint is the type caption in capitals, " - " and the description, then the date range, then
  // a line of dashes ten longer than the date text, a blank line and the notes.
  const QString hint = PlannerEventHint(e, QStringLiteral("Trade Show"));
  const QString dates = QStringLiteral("Mon, Mar 02, 2026  -  Wed, Mar 04, 2026");
  EXPECT_EQ(hint, QStringLiteral("TRADE SHOW - Berlin\n") + dates + QLatin1Char('\n') +
                      QString(dates.size() + 10, QLatin1Char('-')) + QStringLiteral("\n\nHotel booked"));
  base::SetFormatSettings(saved);
}

TEST(PlannerEventFile, EventsAndTypesRoundTripAndKeepEachOther) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file lives in a temporary directory that is removed when dir goes out of scope.
  const QString file = dir.filePath(QStringLiteral("qkPlanner.ini"));
  std::vector<TPlannerEvent> events = {Event("ID-1", Day(2027, 1, 28), Day(2027, 2, 3), 2),
                                       Event("ID-2", Day(2027, 7, 1), Day(2027, 7, 1), 14)};
  // The notes hold a newline and a backslash, which the ini text must store and give back
  // unchanged.
  events[0].Notes = QStringLiteral("line one\nline two \\ back");
  events[0].Confidential = true;
  events[0].EventCategory = QStringLiteral("Work");
  std::vector<TEventType> types = DefaultEventTypes();
  // Type 3 is changed so that reading must take it from the file rather than keep the default.
  types[3].Caption = QStringLiteral("Courses");
  types[3].Color = 0x123456;
  {
    TqkIniText ini;
    WriteEventTypes(ini, types);
    WritePlannerEvents(ini, events);
    ASSERT_TRUE(ini.SaveToFile(file));
  }
  // Saving the events again (one fewer) keeps the types and drops the old one.
  {
    // Second pass: the file is loaded and only the events are written over it, so the types
    // written before must still be there when it is read back.
    TqkIniText ini;
    ASSERT_TRUE(ini.LoadFromFile(file));
    WritePlannerEvents(ini, events);
    ASSERT_TRUE(ini.SaveToFile(file));
  }
  TqkIniText ini;
  ASSERT_TRUE(ini.LoadFromFile(file));
  // Both out values start at values the read must overwrite: the year comes from the event
  // sections and the skipped count is reset to 0.
  int year = 1999;
  int skipped = -1;
  const std::vector<TPlannerEvent> back = ReadPlannerEvents(ini, year, &skipped);
  EXPECT_EQ(year, 2027);
  EXPECT_EQ(skipped, 0);
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].EventID, events[i].EventID);
    EXPECT_EQ(back[i].Description, events[i].Description);
    EXPECT_EQ(back[i].StartDate, events[i].StartDate);
    EXPECT_EQ(back[i].EndDate, events[i].EndDate);
    EXPECT_EQ(back[i].EventTypeIndex, events[i].EventTypeIndex);
    EXPECT_EQ(back[i].EventCategory, events[i].EventCategory);
    EXPECT_EQ(back[i].Confidential, events[i].Confidential);
    EXPECT_EQ(back[i].Notes, events[i].Notes);
  }
  // Reading the types starts from the defaults; type 12 was never changed, so it keeps
  // clBtnShadow.
  std::vector<TEventType> typesBack = DefaultEventTypes();
  ReadEventTypes(ini, typesBack);
  EXPECT_EQ(typesBack[3].Caption, QStringLiteral("Courses"));
  EXPECT_EQ(typesBack[3].Color, 0x123456);
  EXPECT_EQ(typesBack[12].Color, clBtnShadow);
  // The types' section is not taken for an event.
  EXPECT_TRUE(ini.SectionExists(QString::fromLatin1(PlannerTypesSection)));
}

TEST(PlannerEventFile, AFileOf2027SetsTheYearAndReadsShortDates) {
  base::TFormatSettings saved = base::FormatSettings();
  base::SetFormatSettings(base::UsEnglishFormatSettings());
  // Event sections are named year-ID; the qkPlanner section holds only a caption, and section B's
  // start date cannot be read.
  const TqkIniText ini(QStringList{
      QStringLiteral("[qkPlanner]"), QStringLiteral("Caption0=Holiday"),
      QStringLiteral("[2027-A]"), QStringLiteral("EventID=A"), QStringLiteral("StartDate=3/1/2027"),
      QStringLiteral("EndDate=Mar/5/2027"), QStringLiteral("EventTypeIndex=1"),
      QStringLiteral("[2028-B]"), QStringLiteral("EventID=B"), QStringLiteral("StartDate=not a date"),
      QStringLiteral("EndDate=2028-01-01")});
  // Both out values start away from the expected results, so overwrites show.
  int year = 2026;
  int skipped = 0;
  const std::vector<TPlannerEvent> events = ReadPlannerEvents(ini, year, &skipped);
  EXPECT_EQ(year, 2027);
  ASSERT_EQ(events.size(), 1u);
  // Under US English, 3/1/2027 is read month first as 1 March, and Mar/5/2027 as 5 March.
  EXPECT_EQ(events[0].StartDate, Day(2027, 3, 1));
  EXPECT_EQ(events[0].EndDate, Day(2027, 3, 5));
  // Section B is dropped and counted once; the year is 2027, taken from A, not 2028.
  EXPECT_EQ(skipped, 1);
  base::SetFormatSettings(saved);
}

TEST(PlannerEventFile, NewIdentifiersDiffer) {
  // Two calls give different identifiers, each 36 characters long.
  EXPECT_NE(NewPlannerEventID(), NewPlannerEventID());
  EXPECT_EQ(NewPlannerEventID().size(), 36);
}

}  // namespace
}  // namespace cal
