// Pictures of the planner's pages for the documentation. Runs only when
// QUILLORY_SCREENSHOT_DIR names a folder (under a real X server, e.g.
// xvfb-run); otherwise each test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "app/JournalTestSupport.h"
#include "app/PlannerResources.h"
#include "app/PlannerSide.h"
#include "app/WorkspaceHost.h"
#include "app/dUser.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkReminder.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/editors/fResourceEditor.h"
#include "calendar/editors/fTimeBlockEditor.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkSmallControls.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkReminderWindow.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

class Screenshots : public ::testing::Test {
protected:
  // Skips the whole test when the folder variable is empty, since GTEST_SKIP in SetUp also skips
  // the body. Otherwise it opens a fresh journal, builds the actions object and the project form,
  // and shows the form at a fixed 1300 by 780 so every picture has the same size.
  void SetUp() override {
    Folder = qEnvironmentVariable("QUILLORY_SCREENSHOT_DIR");
    if (Folder.isEmpty()) GTEST_SKIP() << "QUILLORY_SCREENSHOT_DIR not set";
    QDir().mkpath(Folder);
    // A journal that fails to open stops the test here, before any object that depends on it is
    // made.
    ASSERT_FALSE(Journal.OpenNewJournal().isEmpty());
    Actions = std::make_unique<TdmWPActions>(Journal.User.get(), Journal.Options.get());
    Form = std::make_unique<TfrmProject>(&Host, nullptr);
    Form->resize(1300, 780);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // Destroys the form first and then the actions object, the reverse of the order in which SetUp
  // made them.
  void TearDown() override {
    Form.reset();
    Actions.reset();
  }
  // Runs pending events and waits 200 ms so layout and painting are done before the grab. A file
  // that cannot be written fails the test.
  void Save(QWidget* widget, const char* name) {
    QApplication::processEvents();
    QTest::qWait(200);
    ASSERT_TRUE(widget->grab().save(QDir(Folder).filePath(QString::fromLatin1(name))));
  }
  // Creates a task that runs from the earlier of today and its due date, so an overdue goal starts
  // on its due day. For example, dueInDays -12 gives a start and due of twelve days ago, and 20
  // gives today to twenty days ahead. A percent above zero is applied between DoBeforeEdit and
  // DoAfterEdit. At 100 the task is marked complete with the status "Completed"; below 100 the
  // status is "In Progress".
  cal::TqkTask* Goal(const char* subject, int dueInDays, int percent) {
    const QDate today = QDate::currentDate();
    const QDate due = today.addDays(dueInDays);
    cal::TqkTasks& tasks = *Form->qkTaskGridControl1->Tasks();
    cal::TqkTask* task = tasks.CreateTask(QString::fromUtf8(subject), QString(),
                                          cal::QDateToDay(std::min(today, due)), cal::QDateToDay(due), false);
    if (task && percent > 0) {
      bool allow = true;
      tasks.DoBeforeEdit(task, allow);
      task->SetPercentComplete(percent);
      task->SetStatus(percent >= 100 ? QStringLiteral("Completed") : QStringLiteral("In Progress"));
      task->SetComplete(percent >= 100);
      tasks.DoAfterEdit(task);
    }
    return task;
  }

  QString Folder;
  testsupport::TJournalFixture Journal;
  std::unique_ptr<TdmWPActions> Actions;
  testsupport::TQuietHost Host;
  std::unique_ptr<TfrmProject> Form;
};

// Twelve goals mix overdue, upcoming and finished tasks with different progress. The task at index
// 3 of the collection is selected so that the picture shows a highlighted row.
TEST_F(Screenshots, GoalsPage) {
  struct TGoal {
    const char* Subject;
    int Due, Percent;
  } goals[] = {
      {"Renew passport", -12, 0},      {"File the tax return", -3, 50}, {"Book dentist check-up", -1, 0},
      {"Finish reading War and Peace", 20, 60}, {"Run a half marathon", 95, 25}, {"Learn 500 Italian words", 40, 30},
      {"Paint the garden fence", 10, 0}, {"Back up the photo archive", -20, 100}, {"Plan the summer trip", 60, 10},
      {"Call grandmother every Sunday", 3, 100}, {"Fix the bicycle brakes", -6, 100}, {"Write the family newsletter", 14, 0},
  };
  for (const TGoal& g : goals) ASSERT_NE(Goal(g.Subject, g.Due, g.Percent), nullptr);
  Form->pctlMain->setCurrentWidget(Form->tsGoals);
  Form->qkTaskGridControl1->SelectTask(Form->qkTaskGridControl1->Tasks()->Task(3));
  Save(Form.get(), "goals-page.png");
}

TEST_F(Screenshots, CalendarBesideTheDayView) {
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  Form->qkDayViewControl1->SetViewKind(cal::vk5Days);
  cal::TqkAppointments* appointments = Form->qkDayViewControl1->Appointments();
  // Day offsets in the list count from the first day of the range the view shows.
  const QDate monday = cal::DayToQDate(Form->qkDayViewControl1->ShownRange().First);
  struct TAppt {
    int Day, From, To;
    const char* Subject;
  } list[] = {{0, 9 * 60, 10 * 60, "Dentist"}, {0, 12 * 60 + 30, 13 * 60 + 30, "Lunch with Sam"},
              {2, 15 * 60, 16 * 60, "Piano lesson"}, {3, 10 * 60, 11 * 60, "Library"},
              {9, 18 * 60, 20 * 60, "Book club"}, {16, 9 * 60, 17 * 60, "Conference"}};
  for (const TAppt& a : list) {
    // Times are minutes from midnight and are passed to TimeText as a fraction of a day. For
    // example, 9 * 60 = 540 gives 540 / 1440 = 0.375.
    const double day = cal::QDateToDay(monday.addDays(a.Day));
    appointments->CreateAppointment(cal::TimeText(a.From / 1440.0), cal::TimeText(a.To / 1440.0), day, day,
                                    QString::fromUtf8(a.Subject), QString(), false, false, false, -1, false, false);
  }
  // Scrolls the view to 480 minutes, the same unit as the list.
  Form->qkDayViewControl1->ScrollToTime(8 * 60);
  Save(Form.get(), "planner-calendar.png");
}

// Three resources side by side with a lunch block, made as the user makes
// them: Resources... adds the columns, the Resource Editor names them, the
// Timeblock Editor adds the block.
TEST_F(Screenshots, ResourcesSideBySideWithATimeBlock) {
  Form->pctlMain->setCurrentWidget(Form->tsPlans);
  TPlannerResources* resources = Form->PlannerResources();
  ASSERT_NE(resources, nullptr);
  cal::test::TModalDriver driver;
  // Each pass adds a resource, queues a handler for the next modal dialog, and only then opens the
  // Resource Editor on the newest entry at index size() - 1. The handler names that entry and
  // confirms the dialog.
  for (const char* name : {"Meeting room", "Car"}) {
    resources->AddResource();
    driver.Then([name](QWidget* modal) {
      auto* editor = qobject_cast<cal::TfrmResourceEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      editor->edtCaption->setText(QString::fromUtf8(name));
      QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(resources->EditResource(static_cast<int>(resources->All().size()) - 1));
  }
  // Queued before EditTimeBlocks opens the editor. It adds a block, types its caption, sets its
  // colour and a solid brush, and presses OK.
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<cal::TfrmTimeBlockEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    QTest::keyClicks(editor->txtCaption, "Lunch");
    editor->clrColor->SetSelectedColor(0x9FE0FF);
    editor->qkComboBrushStyle1->setCurrentIndex(cal::bsSolid);
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  });
  ASSERT_TRUE(resources->EditTimeBlocks());
  cal::TqkDayViewControl* view = Form->qkDayViewControl1;
  // Expects three columns after the two additions.
  ASSERT_EQ(view->ResourceCount(), 3);
  // Every appointment falls on the view's current date. Column selects which resource holds it.
  const double day = view->ControlDate();
  struct TAppt {
    int Column, From, To;
    const char* Subject;
  } list[] = {{0, 9 * 60, 10 * 60, "Dentist"}, {0, 14 * 60, 15 * 60, "Call the bank"},
              {1, 10 * 60, 11 * 60 + 30, "Team meeting"}, {1, 13 * 60 + 30, 14 * 60 + 30, "Interview"},
              {2, 8 * 60 + 30, 9 * 60 + 30, "Car wash"}, {2, 15 * 60, 16 * 60, "Garage"}};
  for (const TAppt& a : list) {
    view->DayViewResource(a.Column)->Appointments()->CreateAppointment(
        cal::TimeText(a.From / 1440.0), cal::TimeText(a.To / 1440.0), day, day, QString::fromUtf8(a.Subject),
        QString(), false, false, false, -1, false, false);
  }
  view->ScrollToTime(8 * 60);
  Save(Form.get(), "planner-resources.png");
}

TEST_F(Screenshots, ReminderWindow) {
  // A task due today with no progress receives the reminder.
  cal::TqkTask* task = Goal("Send the insurance papers", 0, 0);
  ASSERT_NE(task, nullptr);
  cal::TqkTasks& tasks = *Form->qkTaskGridControl1->Tasks();
  bool allow = true;
  tasks.DoBeforeEdit(task, allow);
  const base::TDateTime now = base::Now();
  task->SetReminderDate(base::DateOf(now));
  // Puts the reminder five minutes in the past, floored to a whole minute, so it is already due
  // when CheckReminders runs. For example, 877.5 minutes since midnight gives floor(872.5) = 872,
  // which is 872 / 1440 of a day.
  task->SetReminderTime(cal::TimeText(std::floor((now - base::DateOf(now)) * 1440.0 - 5) / 1440.0));
  task->SetReminder(true);
  tasks.DoAfterEdit(task);
  cal::TqkReminder* reminder = Form->PlannerSide()->Reminder();
  reminder->CheckReminders();
  // The window only exists once CheckReminders has found a due reminder, so a null result fails
  // the test.
  auto* window = dynamic_cast<cal::TfrmReminder*>(reminder->Window());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  Save(window, "reminder-window.png");
}

}  // namespace
