// The planner's surroundings in the program: reminder claims shared through
// the file system, the sound sink, and the workspace's reminder wiring.
#include "app/PlannerSide.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "app/JournalTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/WorkspaceHost.h"
#include "app/dWPActions.h"
#include "app/fProject.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

// Day count plus the time as a fraction of a day: 07:50 adds 470 / 1440.
base::TDateTime Moment(int y, int m, int d, int hour, int minute) {
  return base::EncodeDate(y, m, d) + (hour * 60 + minute) / 1440.0;
}

// In order: the first claim wins, the same moment from the other instance loses, and so does a
// repeat from the first. Ten minutes later gives a new key and wins. A path-like id is hashed, so
// its marker lands inside the folder like any other. That is three wins, hence three markers.
TEST(FileReminderClaims, TheFirstClaimOfAMomentWinsAcrossInstances) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = TFileReminderClaims::FolderFor(dir.filePath(QStringLiteral("Journal1.qy")));
  // Two instances share nothing but the folder, as two programs would.
  TFileReminderClaims first(folder), second(folder);
  const QString id = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
  const base::TDateTime at = Moment(2026, 3, 2, 7, 50);
  struct TCase {
    TFileReminderClaims* Who;
    QString Id;
    base::TDateTime At;
    bool Wins;
  } cases[] = {
      {&first, id, at, true},
      {&second, id, at, false},                          // the same moment elsewhere
      {&first, id, at, false},                           // and again here
      {&second, id, at + 10 / 1440.0, true},             // snoozed: a new moment
      {&second, QStringLiteral("../../etc/x"), at, true},  // any id text stays inside the folder
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Who->Claim(c.Id, c.At), c.Wins) << c.Id.toStdString();
  const QStringList markers = QDir(folder).entryList(QDir::Files);
  EXPECT_EQ(markers.size(), 3);
  for (const QString& name : markers) EXPECT_TRUE(name.endsWith(QStringLiteral(".claim"))) << name.toStdString();
}

// Two "processes" share only the claims folder, the clock and the store. Each holds its own task
// with the same id and a 07:50 reminder, and the clock moves from 07:49 to 07:50 before both
// check. Exactly one of the two reminders may be shown.
TEST(FileReminderClaims, TwoReminderComponentsOnOneJournalRaiseOnce) {
  QTemporaryDir dir;
  const QString folder = TFileReminderClaims::FolderFor(dir.filePath(QStringLiteral("Journal1.qy")));
  cal::TqkMemoryDataAction store;
  cal::TqkFixedClock clock(Moment(2026, 3, 2, 7, 49));
  struct TProcess {
    explicit TProcess(const QString& folder) : Claims(folder) {}
    TFileReminderClaims Claims;
    cal::TqkReminder Reminder;
    cal::TqkTasks Tasks;
  };
  auto makeProcess = [&] {
    auto p = std::make_unique<TProcess>(folder);
    cal::TqkServices services;
    services.Clock = &clock;
    p->Tasks.SetServices(services);
    p->Tasks.SetDataAction(&store);
    p->Tasks.SetReminderList(&p->Reminder);
    p->Reminder.SetClock(&clock);
    p->Reminder.SetClaims(&p->Claims);
    return p;
  };
  auto mine = makeProcess(), theirs = makeProcess();
  const QString id = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
  for (TProcess* p : {mine.get(), theirs.get()}) {
    cal::TqkTask* task = p->Tasks.NewTask();
    task->SetEventID(id);
    task->SetReminderDate(base::EncodeDate(2026, 3, 2));
    task->SetReminderTime(cal::TimeText((7 * 60 + 50) / 1440.0));
    task->SetReminder(true);
    store.DataAction(task, cal::davCreate);
  }
  clock.AdvanceMinutes(1);
  mine->Reminder.CheckReminders();
  theirs->Reminder.CheckReminders();
  EXPECT_EQ(mine->Reminder.Shown().size() + theirs->Reminder.Shown().size(), 1u);
}

// A missing file ends in the beep, and any named system sound is always the beep.
TEST(QtSoundSink, AMissingFileFallsBackToTheBeep) {
  TQtSoundSink sink;
  sink.PlayFile(QStringLiteral("/nonexistent/alarm.wav"));
  EXPECT_EQ(sink.LastPlayed, QStringLiteral("beep"));
  sink.PlaySystemSound(QStringLiteral("MailBeep"));
  EXPECT_EQ(sink.LastPlayed, QStringLiteral("beep"));
}

// A project form built on a new journal must own an active reminder checked every minute. Its
// claims folder must sit beside the journal file, and it must serve both the day view's
// appointments and the goal grid's tasks.
TEST(PlannerSide, TheWorkspaceWatchesTheDayViewAndTheGoalsWithSharedClaims) {
  testsupport::TJournalFixture journal;
  const QString path = journal.OpenNewJournal();
  ASSERT_FALSE(path.isEmpty());
  TdmWPActions actions(journal.User.get(), journal.Options.get());
  testsupport::TQuietHost host;
  auto form = std::make_unique<TfrmProject>(&host, nullptr);
  TPlannerSide* side = form->PlannerSide();
  ASSERT_NE(side, nullptr);
  cal::TqkReminder* reminder = side->Reminder();
  ASSERT_NE(reminder, nullptr);
  EXPECT_TRUE(reminder->Active());
  EXPECT_EQ(reminder->Interval(), 1);
  EXPECT_EQ(reminder->objectName(), QStringLiteral("qkReminder1"));
  ASSERT_NE(side->Claims(), nullptr);
  EXPECT_EQ(QDir::cleanPath(side->Claims()->Folder()), QDir::cleanPath(TFileReminderClaims::FolderFor(path)));
  EXPECT_EQ(form->qkDayViewControl1->Appointments()->ReminderList(), reminder);
  EXPECT_EQ(form->qkTaskGridControl1->Tasks()->ReminderList(), reminder);
  // Destroying the form while the journal fixture still exists runs the side's teardown inside the
  // test.
  form.reset();  // the collections let go of the reminder first
}

}  // namespace
