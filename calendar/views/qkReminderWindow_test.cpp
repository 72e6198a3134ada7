/*
 * Drives TfrmReminder through a real TqkReminder whose clock is fixed late in the evening, so
 * every due time and snooze result is known in advance. The fixture's window factory wraps
 * ReminderWindowFactory and keeps the window it makes in a QPointer, which becomes null once the
 * window frees itself. Each test adds tasks, calls CheckReminders to open the window, then reads
 * the widgets by object name.
 */
#include "calendar/views/qkReminderWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }
// Builds a time text from hours and minutes as a fraction of a day, e.g. Hm(23, 5) is 1385/1440 of
// a day.
QString Hm(int h, int m = 0) { return TimeText((h * 60 + m) / 1440.0); }

class ReminderWindowTest : public testing::Test {
protected:
  // The clock stands at 23:30 (1410/1440) on the test day, so a 23:30 reminder is due "now" and a
  // snooze of more than 30 minutes rolls into the next day.
  ReminderWindowTest() : Clock(Day(2026, 3, 10) + (23 * 60 + 30) / 1440.0) {
    Services.Clock = &Clock;
    Tasks.SetServices(Services);
    Tasks.SetReminderList(&Reminder);
    Reminder.SetClock(&Clock);
    Reminder.SetSound(&Sound);
    // The factory is the only place the test learns about the window, which the reminder creates
    // itself.
    Reminder.SetWindowFactory([this](TqkReminder& r, TqkCustomEvent* e) {
      IqkReminderWindow* w = ReminderWindowFactory()(r, e);
      Window = dynamic_cast<TfrmReminder*>(w);
      return w;
    });
  }
  ~ReminderWindowTest() override {
    // Deleting through the QPointer does nothing when the window already freed itself; the tasks
    // are then unhooked from the reminder before the members are destroyed.
    delete Window.data();
    Tasks.SetReminderList(nullptr);
  }
  TqkTask* NewTask(const QString& subject, base::TDateTime day, const QString& time) {
    TqkTask* t = Tasks.NewTask();
    t->SetSubject(subject);
    t->SetReminderDate(day);
    t->SetReminderTime(time);
    // The reminder flag is set last, after the date and time it depends on.
    t->SetReminder(true);
    return t;
  }
  TqkFixedClock Clock;
  TqkCountingSound Sound;
  TqkServices Services;
  TqkReminder Reminder;
  TqkTasks Tasks;
  QPointer<TfrmReminder> Window;
};

TEST_F(ReminderWindowTest, RowsCaptionAndDueInTexts) {
  NewTask("Late", Day(2026, 3, 10), Hm(23, 5));
  NewTask("Now", Day(2026, 3, 10), Hm(23, 30));
  Reminder.CheckReminders();
  ASSERT_TRUE(Window);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->windowTitle(), "2 Reminders");
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
  auto* grid = Window->findChild<QTreeWidget*>("grdEvents");
  ASSERT_EQ(grid->topLevelItemCount(), 2);
  EXPECT_EQ(grid->topLevelItem(0)->text(1), "Late");
  // 23:30 minus 23:05 gives the 25 minutes in the overdue text.
  EXPECT_EQ(grid->topLevelItem(0)->text(2), "25 mins overdue");
  EXPECT_EQ(grid->topLevelItem(1)->text(2), "now");
  EXPECT_EQ(Window->findChild<QLabel*>("lblSubject")->text(), "Late");
  EXPECT_EQ(Window->findChild<QLabel*>("lblDescription")->text(),
            "Due:  Tuesday, March 10, 2026  " + Hm(23, 5));
  EXPECT_FALSE(Window->findChild<QPushButton*>("btnCustom")->isVisibleTo(Window));
  // Two due tasks still play the sound only once per check.
  EXPECT_EQ(Sound.Played, QStringList{"MailBeep"});
}

TEST_F(ReminderWindowTest, SnoozeTwoHoursThenDismissAllCloses) {
  TqkTask* a = NewTask("A", Day(2026, 3, 10), Hm(23, 30));
  TqkTask* b = NewTask("B", Day(2026, 3, 10), Hm(23, 30));
  Reminder.CheckReminders();
  ASSERT_TRUE(Window);
  auto* lead = Window->findChild<QComboBox*>("cboSnoozeLead");
  EXPECT_EQ(lead->currentText(), "5 minutes");
  // Snooze uses the lead chosen in the combo box when the button is pressed, not the default of 5
  // minutes.
  lead->setCurrentIndex(lead->findText("2 hours"));
  TqkCustomEvent* current = Window->Current();
  Window->findChild<QPushButton*>("btnSnooze")->click();
  EXPECT_EQ(current->ReminderDate(), Day(2026, 3, 11));
  // 23:30 plus 2 hours is 01:30 on the next day, matching the date checked above.
  EXPECT_EQ(current->ReminderTime(), Hm(1, 30));
  EXPECT_EQ(Window->windowTitle(), "1 Reminder");
  Window->findChild<QPushButton*>("btnDismissAll")->click();
  // Whichever task was not snoozed is the one the window still held, and DismissAll clears its
  // reminder flag.
  EXPECT_FALSE(current == a ? b->Reminder() : a->Reminder());
  EXPECT_TRUE(Reminder.Shown().empty());
  // The window frees itself with a deferred delete, so posted deletions are run before the
  // QPointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Window) << "an empty window closes and frees itself";
  EXPECT_EQ(Reminder.Window(), nullptr);
}

}  // namespace
}  // namespace cal
