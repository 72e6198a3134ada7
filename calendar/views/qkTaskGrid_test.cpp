// The task grid widget on a memory store: rows and the scroll range, keys at
// the ends of the list, the new-task row, completion kept in step with the
// status, and the verbs sent to the store.
#include "calendar/views/qkTaskGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QHBoxLayout>
#include <QTest>

#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {
namespace {

// Each test gets a grid wired to a fixed clock at noon on 10 March 2026, a scripted prompt and a
// memory store that records the verbs it is sent, with the grid bound to resource R1.
class TaskGridTest : public ::testing::Test {
protected:
  TaskGridTest() : Clock(base::EncodeDate(2026, 3, 10) + 0.5) {
    TqkServices services;
    services.Clock = &Clock;
    services.Prompt = &Prompt;
    Grid.SetServices(services);
    Grid.SetDataAction(&Store);
    Grid.SetResourceID(QStringLiteral("R1"));
    Grid.resize(400, 300);
  }
  // The start date is the earlier of today and the due date, so a task due in the past starts on
  // its due day rather than after it.
  TqkTask* Add(const QString& subject, base::TDateTime due) {
    return Grid.Tasks()->CreateTask(subject, QString(), std::min(due, Clock.Today()), due, false);
  }
  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkMemoryDataAction Store;
  TqkTaskGridControl Grid;
  // Counts how often `verb` appears in the store's record, so a test can compare the count before
  // and after an action.
  int Sent(TqkDataActionVerb verb) const {
    const std::vector<TqkDataActionVerb> verbs = Store.Verbs();
    return static_cast<int>(std::count(verbs.begin(), verbs.end(), verb));
  }
};

// Due dates one day apart keep the 100 tasks distinct; 100 rows of 18 pixels overflow the
// 300-pixel grid, so the range is (100 + 3) x 18.
TEST_F(TaskGridTest, AHundredTasksScrollOverTheirCountPlusThreeRows) {
  for (int i = 0; i < 100; ++i) ASSERT_NE(Add(QStringLiteral("T%1").arg(i), Clock.Today() + i), nullptr);
  EXPECT_LT(Grid.VisibleRowCount(), 100);
  EXPECT_EQ(Grid.ScrollRange(), 103 * 18);
  // Selecting the last task must scroll it into view, and the first row on screen must then map
  // back to the task at FirstVisibleRow.
  Grid.SelectTask(Grid.Tasks()->Task(99));
  EXPECT_GT(Grid.FirstVisibleRow(), 0) << "the selected row is scrolled into sight";
  EXPECT_EQ(Grid.TaskAt(Grid.RowRect(0).center()), Grid.Tasks()->Task(Grid.FirstVisibleRow()));
}

TEST_F(TaskGridTest, UpOnTheFirstAndDownOnTheLastChangeNothing) {
  TqkTask* a = Add(QStringLiteral("A"), Clock.Today());
  TqkTask* b = Add(QStringLiteral("B"), Clock.Today());
  // Each case selects From, presses Key and expects To: the keys stop at both ends of the two-task
  // list instead of wrapping or clearing the selection.
  struct TCase {
    TqkTask* From;
    Qt::Key Key;
    TqkTask* To;
  } cases[] = {{a, Qt::Key_Up, a}, {a, Qt::Key_Down, b}, {b, Qt::Key_Down, b}, {b, Qt::Key_Up, a}};
  for (const TCase& c : cases) {
    Grid.SelectTask(c.From);
    QTest::keyClick(&Grid, c.Key);
    EXPECT_EQ(Grid.SelectedTask(), c.To) << c.From->Subject().toStdString() << " key " << c.Key;
  }
}

TEST_F(TaskGridTest, TheNewTaskRowOpensTheEditorAndACancelCreatesNothing) {
  // No dialogs were given: the editor counts as cancelled.
  QTest::mouseClick(&Grid, Qt::LeftButton, {}, Grid.NewTaskRowRect().center());
  // The cancelled editor leaves neither a task nor a selection behind.
  EXPECT_EQ(Grid.Tasks()->Count(), 0);
  EXPECT_EQ(Grid.SelectedTask(), nullptr);
}

TEST_F(TaskGridTest, CompletionFollowsTheStatusBothWaysAndIsStored) {
  TqkTask* task = Add(QStringLiteral("Goal"), Clock.Today() - 2);
  // The write count is taken after Add, so only the toggle's own write is counted.
  const int writes = Sent(davWrite);
  Grid.SelectTask(task);
  // The task was due two days ago; completing it also sets the status to Completed and the
  // percentage to 100, and sends exactly one write.
  ASSERT_TRUE(Grid.ToggleComplete());
  EXPECT_TRUE(task->Complete());
  EXPECT_EQ(task->Status(), QStringLiteral("Completed"));
  EXPECT_EQ(task->PercentComplete(), 100);
  EXPECT_EQ(Sent(davWrite), writes + 1);
  // Toggling back resets the status to Not Started and the percentage to 0.
  ASSERT_TRUE(Grid.ToggleComplete());
  EXPECT_FALSE(task->Complete());
  EXPECT_EQ(task->Status(), QStringLiteral("Not Started"));
  EXPECT_EQ(task->PercentComplete(), 0);
  // A read-only task is refused.
  task->SetReadonly(true);
  // PrepareMenu runs before the check so the Complete item's enabled state reflects the task now
  // being read-only.
  Grid.PrepareMenu();
  EXPECT_FALSE(Grid.PopupMenu()->findChild<QAction*>(QStringLiteral("mnuComplete"))->isEnabled());
}

TEST_F(TaskGridTest, DeleteAsksWithConfirmDeleteAndSendsTheVerb) {
  TqkTask* task = Add(QStringLiteral("Goal"), Clock.Today());
  Grid.SelectTask(task);
  // Delete goes through the prompt; answered No, the task stays in the list.
  Prompt.AnswerNo();
  QTest::keyClick(&Grid, Qt::Key_Delete);
  EXPECT_EQ(Grid.Tasks()->Count(), 1) << "answered No";
  Prompt.AnswerYes();
  QTest::keyClick(&Grid, Qt::Key_Delete);
  EXPECT_EQ(Grid.Tasks()->Count(), 0);
  // Only the Yes answer reaches the store, so exactly one delete verb is counted and the selection
  // is cleared.
  EXPECT_EQ(Sent(davDelete), 1);
  EXPECT_EQ(Grid.SelectedTask(), nullptr);
}

TEST_F(TaskGridTest, ATaskDroppedOnTheDayViewBecomesAnAppointmentInItsSlot) {
  // The task is due three days ahead, yet the appointment lands on the day under the drop point,
  // today.
  TqkTask* task = Add(QStringLiteral("Write report"), Clock.Today() + 3);
  TqkDayViewControl view;
  TqkServices services;
  services.Clock = &Clock;
  services.Prompt = &Prompt;
  view.SetServices(services);
  view.resize(500, 1400);
  view.GoToDate(Clock.Today());
  view.show();
  QApplication::processEvents();
  TqkDayViewGrid* grid = view.DrivingGrid();
  ASSERT_NE(grid, nullptr);
  // Finds the first row starting at or after 10:00, bounded at 200 rows so the search ends even if
  // no row reaches that time.
  int row = 0;
  while (row < 200 && grid->Slots().RowMinute(row) < 10 * 60) ++row;
  // The drop point is 3 pixels into that row, in the middle of the first day column.
  const QPoint tenOClock(grid->DayRect(0).center().x(), grid->RowTop(row) + 3);
  TqkAppointment* made = TqkTaskGridControl::DropTaskOn(task, grid, tenOClock);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Subject(), QStringLiteral("Write report"));
  EXPECT_EQ(made->StartDate(), Clock.Today());
  // A drop in the 10:00 row gives a one-hour appointment from 10:00 to 11:00.
  EXPECT_EQ(made->StartTime(), TimeText(10 / 24.0));
  EXPECT_EQ(made->EndTime(), TimeText(11 / 24.0));
  EXPECT_EQ(view.Appointments()->Count(), 1);
  EXPECT_EQ(Grid.Tasks()->Count(), 1) << "the task stays";
  // Outside any day nothing is made.
  EXPECT_EQ(TqkTaskGridControl::DropTaskOn(task, grid, QPoint(-5, -5)), nullptr);
}

// The other way: an appointment dragged out of the day view and released
// over the task grid beside it becomes a task through the task editor, due
// on the appointment's day; the appointment stays where it was.
TEST_F(TaskGridTest, AnAppointmentDraggedOntoTheTaskGridBecomesATask) {
  // One true answer lets the task editor accept once; the test later checks that it opened exactly
  // once.
  test::TTestDialogs dialogs;
  dialogs.EditAnswers.push_back(true);
  TqkServices services;
  services.Clock = &Clock;
  services.Prompt = &Prompt;
  services.Dialogs = &dialogs;
  // A store of its own, shared by both controls, so the new task's record can be looked up in
  // EventRecords afterwards.
  TqkMemoryDataAction store;
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* view = new TqkDayViewControl(&window);
  auto* tasks = new TqkTaskGridControl(&window);
  layout->addWidget(view);
  layout->addWidget(tasks);
  view->SetServices(services);
  view->SetDataAction(&store);
  tasks->SetServices(services);
  tasks->SetDataAction(&store);
  tasks->SetResourceID(QStringLiteral("R1"));
  // The day view passes an appointment released outside itself, with the release point, to the
  // task grid's drop routine.
  view->OnDropOutside = [](TqkAppointment* a, const QPoint& p) { TqkTaskGridControl::DropAppointmentAt(a, p); };
  window.resize(1000, 1200);
  window.show();
  view->GoToDate(Clock.Today());
  QApplication::processEvents();
  const base::TDateTime day = Clock.Today();
  TqkAppointment* a = view->Appointments()->CreateAppointment(TimeText(9 / 24.0), TimeText(10 / 24.0), day, day,
                                                              QStringLiteral("Call the bank"), QString(), false,
                                                              false, false, -1, false, false);
  ASSERT_NE(a, nullptr);
  // Scrolling to 8:00 and laying out again puts the 9:00 appointment on screen so its item
  // rectangle can be pressed.
  view->ScrollToTime(8 * 60);
  view->RelayoutAll();
  QApplication::processEvents();
  TqkDayViewGrid* grid = view->DrivingGrid();
  const auto items = grid->ItemsOf(a);
  ASSERT_FALSE(items.empty());
  const QPoint from = grid->ScreenRect(*items.front()).center();
  // The task grid's centre in the day grid's coordinates, since every mouse event here is sent to
  // the day grid.
  const QPoint over = grid->mapFromGlobal(tasks->mapToGlobal(tasks->rect().center()));
  QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, from);
  // The drag moves in two steps: first 8 pixels inside the day grid, then over the task grid,
  // where the button is released.
  QTest::mouseMove(grid, from + QPoint(0, 8));
  QTest::mouseMove(grid, over);
  QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, over);

  ASSERT_EQ(dialogs.Opened.size(), 1u) << "the task editor opened";
  ASSERT_EQ(tasks->Tasks()->Count(), 1);
  const TqkTask* task = tasks->Tasks()->Task(0);
  EXPECT_EQ(task->Subject(), QStringLiteral("Call the bank"));
  EXPECT_EQ(task->DueDate(), day);
  EXPECT_EQ(tasks->SelectedTask(), task);
  EXPECT_EQ(view->Appointments()->Count(), 1) << "the appointment stays";
  // The appointment keeps its 9:00 start: dragging it out does not move it.
  EXPECT_EQ(a->StartTime(), TimeText(9 / 24.0));
  EXPECT_TRUE(store.EventRecords.count(task->EventID())) << "the task is stored";
}

// A column bound to DueDate takes the field name as its caption, and a due date of 0 shows None.
TEST_F(TaskGridTest, ADateColumnShowsNoneForNoDate) {
  TqkTaskColumn due;
  due.SetTaskField(QStringLiteral("DueDate"));
  EXPECT_EQ(due.Caption, QStringLiteral("DueDate"));
  TqkTask* task = Add(QStringLiteral("Goal"), Clock.Today());
  task->SetDueDate(0);
  EXPECT_EQ(TaskCellLook(*task, due, Clock.Today()).Text, QStringLiteral("None"));
}

}  // namespace
}  // namespace cal
