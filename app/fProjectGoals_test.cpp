// The Goals page of the workspace on a real journal file: the task grid
// fed by the planner's data action, the task editor opened from the
// new-task row, completion from the grid's menu, and the goals kept whatever
// range the planner shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>

#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/PlannerResources.h"
#include "app/WorkspaceHost.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/editors/qkTaskEditor.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

// Each test gets a new journal file from TJournalFixture, a TdmWPActions over its user and
// options, and a message hook that records message texts in Messages instead of showing them.
// Tests call Open to build the workspace on the Goals page, and Reopen to read back what the
// journal file really stored.
class GoalsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ASSERT_FALSE in SetUp ends the test before anything else runs when no journal file path
    // comes back.
    FilePath = Journal.OpenNewJournal();
    ASSERT_FALSE(FilePath.isEmpty());
    // The actions exist before any form is built, so the workspace can attach its editor commands
    // to them.
    Actions = std::make_unique<TdmWPActions>(Journal.User.get(), Journal.Options.get());
    // Each message text is appended to Messages and the hook answers true; with that answer the
    // delete test sees the confirmation counted and the task removed.
    SetMessageHook([this](TMessageKind, const QString& text) {
      Messages << text;
      return true;
    });
  }
  // The form goes first, while the actions still exist, because its destruction detaches the
  // editor from them and closes the journal. The hook is cleared last so no later test records
  // into this fixture's list.
  void TearDown() override {
    Form.reset();
    Actions.reset();
    SetMessageHook(nullptr);
  }
  void Open() {
    // The host is passed by pointer, so the form does not own it; Host is a member that outlives
    // Form, as that overload requires.
    Form = std::make_unique<TfrmProject>(&Host, nullptr);
    Form->resize(1000, 700);
    Form->show();
    Form->pctlMain->setCurrentWidget(Form->tsGoals);
    // Lets the page switch and any queued work finish before a test reads the grid.
    QApplication::processEvents();
  }
  void Reopen() {
    // Destroying the form closes the journal file, so it must be opened again from FilePath before
    // a new form is built. Tasks then come from the file, and task pointers taken earlier no
    // longer count; the tests look them up again with Find.
    Form.reset();
    ASSERT_TRUE(Journal.Main->OpenJournal(FilePath));
    Open();
  }
  TdmUser& User() { return *Journal.User; }
  // Dereferences the form's grid without a check, so Open must have run first.
  cal::TqkTaskGridControl& Grid() const { return *Form->qkTaskGridControl1; }
  cal::TqkTasks& Tasks() const { return *Grid().Tasks(); }
  // A task stored without its editor.
  cal::TqkTask* AddTask(const QString& subject, const QDate& due) {
    // The start is the earlier of today and the due date, so a task due in the past never starts
    // after it is due: due three days ago gives start equal to due, due in five days gives start
    // today.
    const QDate start = std::min(QDate::currentDate(), due);
    return Tasks().CreateTask(subject, QString(), cal::QDateToDay(start), cal::QDateToDay(due), false);
  }
  cal::TqkTask* Find(const QString& subject) const {
    // Linear search by subject; the first match is returned, and null is how the tests tell that a
    // task is gone.
    for (int i = 0; i < Tasks().Count(); ++i)
      if (Tasks().Task(i)->Subject() == subject) return Tasks().Task(i);
    return nullptr;
  }
  QAction* MenuItem(const char* name) const {
    // Finds the menu entry by its object name among the popup menu's children; null when there is
    // no such entry.
    return Grid().PopupMenu()->findChild<QAction*>(QString::fromLatin1(name));
  }
  cal::TqkTaskCellLook SubjectLook(const cal::TqkTask& task) const {
    // Judges the look of grid column 2 for this task against today's day number; the tests read
    // StruckOut and Overdue from it.
    return cal::TaskCellLook(task, Grid().Columns[2], cal::QDateToDay(QDate::currentDate()));
  }

  testsupport::TJournalFixture Journal;
  QString FilePath;
  std::unique_ptr<TdmWPActions> Actions;
  testsupport::TQuietHost Host;
  std::unique_ptr<TfrmProject> Form;
  QStringList Messages;
};

TEST_F(GoalsTest, TheNewTaskRowOpensTheTaskEditorAndTheSavedTaskIsStoredStruckOut) {
  Open();
  ASSERT_NE(Form->qkTaskGridControl1, nullptr);
  EXPECT_EQ(Form->qkTaskGridControl1->parentWidget(), Form->pnlTaskList);
  const QDate yesterday = QDate::currentDate().addDays(-1);

  // The driver's callback runs while the modal editor is open, so the click below returns only
  // after the editor has closed.
  cal::test::TModalDriver driver;
  QString title, dueText, dueImage, statusAt100;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmTaskEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    title = editor->windowTitle();
    auto* subject = editor->findChild<QLineEdit*>(QStringLiteral("txtSubject"));
    QTest::keyClicks(subject, QStringLiteral("Learn Italian"));
    // The start may not lie after the due date.
    editor->findChild<cal::TqkDateEdit*>(QStringLiteral("dtStartDate"))->SetCurDate(cal::QDateToDay(yesterday));
    editor->findChild<cal::TqkDateEdit*>(QStringLiteral("dtDueDate"))->SetCurDate(cal::QDateToDay(yesterday));
    dueText = editor->DueText();
    dueImage = editor->DueImageKind();
    // Percent complete is set to 100 and the status box is read right after, to see the status
    // follow it.
    editor->findChild<cal::TqkSpinEdit*>(QStringLiteral("spinComplete"))->SetValue(100);
    statusAt100 = editor->findChild<QComboBox*>(QStringLiteral("cboStatus"))->currentText();
    editor->accept();
    if (editor->isVisible()) editor->reject();  // refused: the test fails below, it does not hang
  });
  QTest::mouseClick(&Grid(), Qt::LeftButton, Qt::NoModifier, Grid().NewTaskRowRect().center());
  // Zero pending means the callback actually ran on a modal window.
  ASSERT_EQ(driver.Pending(), 0);
  EXPECT_EQ(title, QStringLiteral("Task"));
  EXPECT_EQ(dueText, QStringLiteral(" Due yesterday."));
  EXPECT_EQ(dueImage, QStringLiteral("warning"));
  EXPECT_EQ(statusAt100, QStringLiteral("Completed"));

  // Exactly one task is created by saving the editor once.
  ASSERT_EQ(Tasks().Count(), 1);
  cal::TqkTask* task = Tasks().Task(0);
  EXPECT_EQ(Grid().SelectedTask(), task);
  EXPECT_TRUE(task->Complete());
  EXPECT_TRUE(SubjectLook(*task).StruckOut);
  EXPECT_FALSE(SubjectLook(*task).Overdue) << "a completed task is no longer red";

  // Stored: it comes back after the journal is opened again.
  Reopen();
  ASSERT_EQ(Tasks().Count(), 1);
  EXPECT_EQ(Tasks().Task(0)->Subject(), QStringLiteral("Learn Italian"));
  EXPECT_TRUE(Tasks().Task(0)->Complete());
  EXPECT_EQ(cal::DayToQDate(Tasks().Task(0)->DueDate()), yesterday);
}

TEST_F(GoalsTest, CompletingFromTheMenuKeepsTheStatusSoTheEditorKeepsItCompleted) {
  Open();
  // Due three days ago and not complete, so it starts out overdue and not struck out.
  cal::TqkTask* task = AddTask(QStringLiteral("Pay taxes"), QDate::currentDate().addDays(-3));
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(SubjectLook(*task).Overdue);
  EXPECT_FALSE(SubjectLook(*task).StruckOut);
  ASSERT_TRUE(Grid().SelectTask(task));
  // PrepareMenu sets the enabled and checked states from the current selection; the menu items are
  // read only after it.
  Grid().PrepareMenu();
  ASSERT_TRUE(MenuItem("mnuComplete")->isEnabled());
  EXPECT_FALSE(MenuItem("mnuComplete")->isChecked());
  MenuItem("mnuComplete")->trigger();
  EXPECT_TRUE(task->Complete());
  EXPECT_EQ(task->Status(), QStringLiteral("Completed"));
  EXPECT_EQ(task->PercentComplete(), 100);

  // After a reopen, opened in its editor and saved unchanged: still complete.
  Reopen();
  task = Find(QStringLiteral("Pay taxes"));
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->Complete());
  ASSERT_TRUE(Grid().SelectTask(task));
  cal::test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmTaskEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->accept();
    if (editor->isVisible()) editor->reject();
  });
  // Return on the grid opens the selected task in its editor; accepting unchanged must keep the
  // completed state.
  QTest::keyClick(&Grid(), Qt::Key_Return);
  ASSERT_EQ(driver.Pending(), 0);
  EXPECT_TRUE(task->Complete());
  Reopen();
  task = Find(QStringLiteral("Pay taxes"));
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->Complete());

  // Taken back from the menu: open again, and no longer completed.
  ASSERT_TRUE(Grid().SelectTask(task));
  Grid().PrepareMenu();
  EXPECT_TRUE(MenuItem("mnuComplete")->isChecked());
  // Triggering the checked item again takes the completion back; the task is overdue once more,
  // being due three days ago.
  MenuItem("mnuComplete")->trigger();
  EXPECT_FALSE(task->Complete());
  EXPECT_NE(task->Status(), QStringLiteral("Completed"));
  EXPECT_TRUE(SubjectLook(*task).Overdue);
}

TEST_F(GoalsTest, MenuItemsFollowTheSelection) {
  Open();
  cal::TqkTask* task = AddTask(QStringLiteral("Read"), QDate::currentDate().addDays(5));
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(Grid().SelectTask(nullptr));
  // Each row sets the read-only flag, then the selection, then refreshes the menu; the flag is set
  // on the same task even in the nothing-selected row.
  struct TCase {
    const char* What;
    cal::TqkTask* Selected;
    bool ReadOnly;
    bool Open, Delete, Complete;
  } cases[] = {
      {"nothing selected", nullptr, false, false, false, false},
      {"a task", task, false, true, true, true},
      {"a read-only task", task, true, true, false, false},
  };
  for (const TCase& c : cases) {
    task->SetReadonly(c.ReadOnly);
    Grid().SelectTask(c.Selected);
    Grid().PrepareMenu();
    EXPECT_EQ(MenuItem("mnuOpen")->isEnabled(), c.Open) << c.What;
    EXPECT_EQ(MenuItem("mnuDelete")->isEnabled(), c.Delete) << c.What;
    EXPECT_EQ(MenuItem("mnuComplete")->isEnabled(), c.Complete) << c.What;
    // Attachments stays disabled in every row, selected or not.
    EXPECT_FALSE(MenuItem("mnuAttachments")->isEnabled()) << c.What << ": no attachments";
  }
}

TEST_F(GoalsTest, AGoalDueInThreeMonthsStaysListedThroughPlannerPagingAndAReopen) {
  Open();
  const QDate due = QDate::currentDate().addMonths(3);
  ASSERT_NE(AddTask(QStringLiteral("Run a marathon"), due), nullptr);
  ASSERT_NE(AddTask(QStringLiteral("Old goal"), QDate::currentDate().addYears(-2)), nullptr);
  cal::TqkDayViewControl* view = Form->qkDayViewControl1;
  for (int step = 0; step < 3; ++step) {
    // Each ShiftView(7) moves the day view on by seven days, so the loop pages three weeks ahead
    // and reloads events after each step. A goal three months ahead and one two years back must
    // both stay listed, so the task list is not cut to the shown range.
    view->ShiftView(7);
    Form->LoadEvents();
    EXPECT_NE(Find(QStringLiteral("Run a marathon")), nullptr) << "after paging " << step;
    EXPECT_NE(Find(QStringLiteral("Old goal")), nullptr) << "after paging " << step;
  }
  Reopen();
  ASSERT_EQ(Tasks().Count(), 2);
  cal::TqkTask* marathon = Find(QStringLiteral("Run a marathon"));
  ASSERT_NE(marathon, nullptr);
  EXPECT_EQ(cal::DayToQDate(marathon->DueDate()), due);
  // The planner's appointments are not mixed into the goals, nor the goals
  // into the day view.
  EXPECT_EQ(Form->qkDayViewControl1->Appointments()->Count(), 0);
}

TEST_F(GoalsTest, DeleteAsksAndRemovesTheTaskFromTheJournal) {
  Open();
  ASSERT_NE(AddTask(QStringLiteral("Sort photos"), QDate::currentDate()), nullptr);
  ASSERT_NE(AddTask(QStringLiteral("Paint fence"), QDate::currentDate()), nullptr);
  ASSERT_TRUE(Grid().SelectTask(Find(QStringLiteral("Sort photos"))));
  // The Delete key asks for confirmation through the message hook, which answers true, and then
  // removes the selected task.
  QTest::keyClick(&Grid(), Qt::Key_Delete);
  EXPECT_EQ(Messages.size(), 1) << "ConfirmDelete asks first";
  EXPECT_EQ(Find(QStringLiteral("Sort photos")), nullptr);
  // The deleted task is no longer selected.
  EXPECT_EQ(Grid().SelectedTask(), nullptr);
  Reopen();
  EXPECT_EQ(Find(QStringLiteral("Sort photos")), nullptr);
  EXPECT_NE(Find(QStringLiteral("Paint fence")), nullptr);
}

// ---- The navigation calendar beside the day view ----------------------------------

using PlannerCalendarTest = GoalsTest;

TEST_F(PlannerCalendarTest, OnlyDaysWithVisibleAppointmentsAreBold) {
  const QDate today = QDate::currentDate();
  // Day 9 of this month, or 10 when today is the 9th, so the hidden day is never today; the shown
  // day below uses 20 or 21 the same way.
  const QDate hiddenDay(today.year(), today.month(), today.day() == 9 ? 10 : 9);
  const QDate shownDay(today.year(), today.month(), today.day() == 20 ? 21 : 20);
  Open();
  // A journal entry's hidden placeholder on one day, a real appointment on another.
  User().SetCurrentDate(hiddenDay);
  // The placeholder goes on the current date set just above, the hidden day.
  User().AddPlaceholderAppointment();
  cal::TqkAppointments* appointments = Form->qkDayViewControl1->Appointments();
  const double day = cal::QDateToDay(shownDay);
  // 9 / 24.0 and 10 / 24.0 are fractions of a day, 9:00 to 10:00, on the shown day only.
  ASSERT_NE(appointments->CreateAppointment(cal::TimeText(9 / 24.0), cal::TimeText(10 / 24.0), day, day,
                                            QStringLiteral("Dentist"), QString(), false, false, false, -1, false,
                                            false),
            nullptr);
  // The calendar's bold days are read only after pending events have run.
  QApplication::processEvents();
  const cal::TqkDateList& bold = Form->qkMultiMonths1->ActiveDates();
  EXPECT_TRUE(bold.Contains(cal::DayOf(day)));
  EXPECT_FALSE(bold.Contains(cal::DayOf(cal::QDateToDay(hiddenDay)))) << "placeholders are not shown";
  // A count of one means only the appointment's day is bold.
  EXPECT_EQ(bold.Count(), 1);

  // Opened again: loaded with the calendar's range, not only the day view's.
  Reopen();
  QApplication::processEvents();
  EXPECT_TRUE(Form->qkMultiMonths1->ActiveDates().Contains(cal::DayOf(day)));
}

TEST_F(PlannerCalendarTest, AnAppointmentOfAnotherResourceMakesItsDayBoldToo) {
  const QDate today = QDate::currentDate();
  const QDate shownDay(today.year(), today.month(), today.day() == 20 ? 21 : 20);
  Open();
  ASSERT_NE(Form->PlannerResources(), nullptr);
  // A second resource next to the planner's own, so after the reopen the day view must hold two
  // resources.
  cal::TqkDayViewResource* room = Form->PlannerResources()->AddResource();
  ASSERT_NE(room, nullptr);
  const double day = cal::QDateToDay(shownDay);
  ASSERT_NE(room->Appointments()->CreateAppointment(cal::TimeText(9 / 24.0), cal::TimeText(10 / 24.0), day, day,
                                                    QStringLiteral("Room booked"), QString(), false, false, false,
                                                    -1, false, false),
            nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(Form->qkMultiMonths1->ActiveDates().Contains(cal::DayOf(day)));
  Reopen();
  QApplication::processEvents();
  EXPECT_EQ(Form->qkDayViewControl1->ResourceCount(), 2);
  EXPECT_TRUE(Form->qkMultiMonths1->ActiveDates().Contains(cal::DayOf(day)));
}

TEST_F(PlannerCalendarTest, ClickingADayInWeekViewSetsTheJournalsDate) {
  const QDate today = QDate::currentDate();
  // Day 12 of the current month; the click goes to that day's cell on the calendar.
  const QDate twelfth(today.year(), today.month(), 12);
  Open();
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  Form->qkDayViewControl1->SetViewKind(cal::vk7Days);
  const QRect cell = Form->qkMultiMonths1->DayRect(cal::QDateToDay(twelfth));
  ASSERT_FALSE(cell.isEmpty());
  QTest::mouseClick(Form->qkMultiMonths1, Qt::LeftButton, {}, cell.center());
  // The click sets the journal's date, while the day view keeps its seven-day kind and its shown
  // range covers day 12.
  EXPECT_EQ(User().CurrentDate(), twelfth);
  EXPECT_EQ(Form->qkDayViewControl1->Kind(), cal::vk7Days);
  const cal::TqkShownRange shown = Form->qkDayViewControl1->ShownRange();
  EXPECT_LE(shown.First, cal::QDateToDay(twelfth));
  EXPECT_GE(shown.Last(), cal::QDateToDay(twelfth));
}

TEST_F(PlannerCalendarTest, PagingAwayFromTheDateMovesItByAsManyMonths) {
  const QDate today = QDate::currentDate();
  // Day 15 of this month, so moving by whole months keeps the day of month in range.
  const QDate mid(today.year(), today.month(), 15);
  Open();
  Form->qkMultiMonths1->SetDate(mid);
  ASSERT_EQ(User().CurrentDate(), mid);
  // The next arrow pages the calendar one month and moves the date with it, to day 15 of the next
  // month; the day view follows.
  QTest::mouseClick(Form->qkMultiMonths1, Qt::LeftButton, {}, Form->qkMultiMonths1->NextArrowRect().center());
  EXPECT_EQ(User().CurrentDate(), mid.addMonths(1));
  EXPECT_EQ(cal::DayToQDate(Form->qkDayViewControl1->ControlDate()), mid.addMonths(1));
  // The day view moving on moves the calendar with it.
  Form->qkDayViewControl1->SetControlDate(cal::QDateToDay(mid.addMonths(4)));
  EXPECT_EQ(Form->qkMultiMonths1->FirstSelectedDate(), mid.addMonths(4));
  EXPECT_GE(Form->qkMultiMonths1->LastVisibleDate(), cal::QDateToDay(mid.addMonths(4)));
}

}  // namespace
