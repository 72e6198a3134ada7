// The year planner widget: making, editing and deleting events through the
// mouse and the menu, the refusals, the key, and its file across two
// planners.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkPlannerGrid.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Day counts from base::EncodeDate, comparable with the grid's event dates.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// Dialogs that answer as told and record what they were shown.
class FakePlannerDialogs : public IqkPlannerDialogs {
public:
  // Records every event it is shown; when Answer is false it leaves the event alone and returns
  // false, otherwise a nonempty Description replaces the event's.
  bool EditEvent(QWidget*, const TqkPlannerGrid&, TPlannerEvent& event) override {
    Shown.push_back(event);
    if (!Answer) return false;
    if (!Description.isEmpty()) event.Description = Description;
    return true;
  }
  // Renames type 0 to Holidays in green whatever Answer is, and returns Answer.
  bool EditKey(QWidget*, const TqkPlannerGrid&, std::vector<TEventType>& types) override {
    ++KeyOpened;
    types[0].Caption = QStringLiteral("Holidays");
    types[0].Color = clGreen;
    return Answer;
  }
  // Answer and Description set the fake's reply; Shown and KeyOpened are read back by the tests.
  bool Answer = true;
  QString Description;
  std::vector<TPlannerEvent> Shown;
  int KeyOpened = 0;
};

class PlannerGridTest : public ::testing::Test {
protected:
  // Prompt, sound and dialogs are plugged in before the grid is sized and given its year, so each
  // test starts from a 1000 by 600 grid in 2026 that reports to the fakes.
  void SetUp() override {
    Grid.SetPrompt(&Prompt);
    Grid.SetSound(&Sound);
    Grid.SetDialogs(&Dialogs);
    Grid.resize(1000, 600);
    Grid.SetYear(2026);
  }
  // Finds the date's month and column through the day layout, then the centre of that cell in that
  // month's row; a date outside the current view fails the EXPECT.
  QPoint PointOf(base::TDateTime date) const {
    const TqkPlannerGridLayout layout = Grid.PlannerLayout();
    int month = 0, column = 0;
    EXPECT_TRUE(layout.Days().Find(date, month, column));
    return layout.CellRect(layout.RowOfMonth(month), column).center();
  }
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  FakePlannerDialogs Dialogs;
  // Grid is declared last, so it is destroyed first, before the prompt, sound and dialogs it
  // points to.
  TqkPlannerGrid Grid;
};

TEST_F(PlannerGridTest, DraggingOverDaysMakesAnEventOfTheSelectedType) {
  // Clicking the third key entry (index 2) selects that type for new events.
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier,
                    Grid.PlannerLayout().KeyEntryRect(2, static_cast<int>(Grid.EventTypes.size())).center());
  EXPECT_EQ(Grid.SelectedType(), 2);
  Dialogs.Description = QStringLiteral("Workshop");
  // Press on 10 March, drag over the 11th to the 12th and release: one event of type 2 from the
  // 10th to the 12th, carrying the description the fake editor gave.
  QTest::mousePress(&Grid, Qt::LeftButton, Qt::NoModifier, PointOf(Day(2026, 3, 10)));
  QTest::mouseMove(&Grid, PointOf(Day(2026, 3, 11)));
  QTest::mouseMove(&Grid, PointOf(Day(2026, 3, 12)));
  QTest::mouseRelease(&Grid, Qt::LeftButton, Qt::NoModifier, PointOf(Day(2026, 3, 12)));
  ASSERT_EQ(Grid.Events().size(), 1u);
  const TPlannerEvent& e = Grid.Events()[0];
  EXPECT_EQ(e.StartDate, Day(2026, 3, 10));
  EXPECT_EQ(e.EndDate, Day(2026, 3, 12));
  EXPECT_EQ(e.EventTypeIndex, 2);
  EXPECT_EQ(e.Description, QStringLiteral("Workshop"));
  // A new event gets a 36-character identifier and becomes the selected event, index 0.
  EXPECT_EQ(e.EventID.size(), 36);
  EXPECT_EQ(Grid.SelectedEvent(), 0);
  // The editor saw the new event with its dates.
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].StartDate, Day(2026, 3, 10));
}

TEST_F(PlannerGridTest, CancelInTheEditorLeavesNoEvent) {
  Dialogs.Answer = false;
  // CreateEvent returns -1 when the editor is cancelled, and nothing is added.
  EXPECT_EQ(Grid.CreateEvent(Day(2026, 5, 1), Day(2026, 5, 3)), -1);
  EXPECT_TRUE(Grid.Events().empty());
}

TEST_F(PlannerGridTest, AStartAfterTheEndIsRefusedWithBeepAndMessage) {
  // Reversed dates are refused before the editor opens: one beep and one message, and Shown stays
  // empty.
  EXPECT_EQ(Grid.CreateEvent(Day(2026, 5, 3), Day(2026, 5, 1)), -1);
  EXPECT_TRUE(Grid.Events().empty());
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_EQ(Prompt.Texts(), QStringList{QStringLiteral("Starting date cannot be after ending date!")});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(PlannerGridTest, BeforeNewMayRefuse) {
  // An OnPlannerEventBeforeNew handler that clears canCreate stops creation before the editor is
  // shown.
  Grid.OnPlannerEventBeforeNew = [](TqkPlannerGrid&, bool& canCreate) { canCreate = false; };
  EXPECT_EQ(Grid.CreateEvent(Day(2026, 5, 1), Day(2026, 5, 3)), -1);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(PlannerGridTest, DoubleClickOnAMonthNameCoversTheMonth) {
  const TqkPlannerGridLayout layout = Grid.PlannerLayout();
  // In the year view row 1 is February; 2026 is not a leap year, so the event ends on the 28th.
  QTest::mouseDClick(&Grid, Qt::LeftButton, Qt::NoModifier, layout.MonthNameRect(1).center());
  ASSERT_EQ(Grid.Events().size(), 1u);
  EXPECT_EQ(Grid.Events()[0].StartDate, Day(2026, 2, 1));
  EXPECT_EQ(Grid.Events()[0].EndDate, Day(2026, 2, 28));
}

TEST_F(PlannerGridTest, DoubleClickOnASelectedDayMakesAOneDayEvent) {
  const QPoint day = PointOf(Day(2026, 6, 9));
  // A single click only selects the day; the double click on it then makes an event of that one
  // day.
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, day);
  EXPECT_TRUE(Grid.Events().empty());
  QTest::mouseDClick(&Grid, Qt::LeftButton, Qt::NoModifier, day);
  ASSERT_EQ(Grid.Events().size(), 1u);
  EXPECT_EQ(Grid.Events()[0].StartDate, Day(2026, 6, 9));
  EXPECT_EQ(Grid.Events()[0].EndDate, Day(2026, 6, 9));
}

TEST_F(PlannerGridTest, TheYearButtonsStepTheYear) {
  // Next adds one year and Prev twice takes two: 2026 to 2027, then to 2025.
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, Grid.PlannerLayout().NextYearButton().center());
  EXPECT_EQ(Grid.Year(), 2027);
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, Grid.PlannerLayout().PrevYearButton().center());
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, Grid.PlannerLayout().PrevYearButton().center());
  EXPECT_EQ(Grid.Year(), 2025);
}

TEST_F(PlannerGridTest, DoubleClickOnABarEditsAndDeleteAsksFirst) {
  // The aggregate fills the event's fields in declaration order; the bar's centre is then taken
  // from Grid.Bars().
  Grid.SetEvents({TPlannerEvent{QStringLiteral("E1"), QStringLiteral("Fair"), clRed, 0, Day(2026, 4, 6),
                                Day(2026, 4, 8), QString(), false, 5, QString()}});
  const QPoint bar = Grid.Bars()[0].Rect.center();
  Dialogs.Description = QStringLiteral("Trade fair");
  // Double-clicking the bar opens the editor on that event, which sets the new description.
  QTest::mouseDClick(&Grid, Qt::LeftButton, Qt::NoModifier, bar);
  EXPECT_EQ(Grid.Events()[0].Description, QStringLiteral("Trade fair"));

  // Confirmation comes before deleting: answering no keeps the event and DeleteEvent returns
  // false.
  Prompt.AnswerNo();
  EXPECT_FALSE(Grid.DeleteEvent(0));
  EXPECT_EQ(Grid.Events().size(), 1u);
  Prompt.AnswerYes();
  // Clicking the bar selects it, and the Delete key removes it once the prompt is answered yes.
  QTest::mouseClick(&Grid, Qt::LeftButton, Qt::NoModifier, bar);
  QTest::keyClick(&Grid, Qt::Key_Delete);
  EXPECT_TRUE(Grid.Events().empty());
  EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Are you sure you want to delete the selected event?"));
}

TEST_F(PlannerGridTest, TheMenuSetsTheView) {
  int changes = 0;
  Grid.OnViewChange = [&](TqkPlannerGrid&) { ++changes; };
  // The action named mnu3rdQuarter switches to the third quarter view, starting at July, and fires
  // OnViewChange once.
  Grid.PopupMenu()->findChild<QAction*>(QStringLiteral("mnu3rdQuarter"))->trigger();
  EXPECT_EQ(Grid.PlannerView(), pv3rdQtr);
  EXPECT_EQ(Grid.PlannerLayout().FirstMonth(), 7);
  EXPECT_EQ(changes, 1);
  QStringList captions;
  // Separators are skipped; the remaining captions are checked in menu order.
  for (QAction* a : Grid.PopupMenu()->actions()) {
    if (!a->isSeparator()) captions << a->text();
  }
  EXPECT_EQ(captions, (QStringList{"Create Event...", "Edit Event...", "Delete Event...", "1st Quarter", "2nd Quarter",
                                   "3rd Quarter", "4th Quarter", "1st Half Year", "2nd Half Year", "Full Year"}));
}

TEST_F(PlannerGridTest, DoubleClickOnTheKeyOpensThePlannerKey) {
  // A double click two pixels inside the key box's top-left corner opens the key editor, and the
  // fake's change to type 0 is kept.
  QTest::mouseDClick(&Grid, Qt::LeftButton, Qt::NoModifier, Grid.PlannerLayout().KeyBox().topLeft() + QPoint(2, 2));
  EXPECT_EQ(Dialogs.KeyOpened, 1);
  EXPECT_EQ(Grid.EventTypes[0].Caption, QStringLiteral("Holidays"));
  // With EventKeyEditor off, the same double click opens nothing.
  Grid.EventKeyEditor = false;
  QTest::mouseDClick(&Grid, Qt::LeftButton, Qt::NoModifier, Grid.PlannerLayout().KeyBox().topLeft() + QPoint(2, 2));
  EXPECT_EQ(Dialogs.KeyOpened, 1);
}

TEST_F(PlannerGridTest, EventsAndTypesSurviveInTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("qkPlanner.ini"));
  // The grid is bound to the file first; the year, event and key changes that follow must reach
  // it, since a second planner reads them.
  ASSERT_TRUE(Grid.SetIniFile(file));
  Grid.SetYear(2027);
  Grid.SetSelectedType(1);
  ASSERT_GE(Grid.CreateEvent(Day(2027, 1, 28), Day(2027, 2, 3)), 0);
  ASSERT_TRUE(Grid.EditKey());
  {
    // A second grid starting at 2020 takes the year 2027, the event, its type and the edited key
    // from the file; the event spans two months, so it has two bars.
    TqkPlannerGrid other;
    other.SetPrompt(&Prompt);
    other.SetYear(2020);
    ASSERT_TRUE(other.SetIniFile(file));
    EXPECT_EQ(other.Year(), 2027);
    ASSERT_EQ(other.Events().size(), 1u);
    EXPECT_EQ(other.Events()[0].EndDate, Day(2027, 2, 3));
    EXPECT_EQ(other.Events()[0].EventTypeIndex, 1);
    EXPECT_EQ(other.EventTypes[0].Caption, QStringLiteral("Holidays"));
    EXPECT_EQ(other.Bars().size(), 2u);
  }
  // Neither planner showed a message.
  EXPECT_TRUE(Prompt.Texts().isEmpty());
}

TEST_F(PlannerGridTest, PaintsIntoAnyRectangle) {
  Grid.SetEvents({TPlannerEvent{QStringLiteral("E1"), QStringLiteral("Fair"), clRed, 0, Day(2026, 4, 6),
                                Day(2026, 4, 8), QString(), false, 0, QString()}});
  QImage image(800, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Paint draws into any rectangle of a given painter, here an 800 by 500 image.
  Grid.Paint(painter, QRect(0, 0, 800, 500));
  painter.end();
  // The bar is drawn in its type's colour (red) where the layout puts it.
  const TqkPlannerGridLayout layout = Grid.PlannerLayout(QSize(800, 500));
  const QRect bar = layout.Bars(Grid.Events())[0].Rect;
  EXPECT_EQ(image.pixelColor(bar.left() + 3, bar.top() + 3), QColor(255, 0, 0));
}

}  // namespace
}  // namespace cal
