/*
 * Exercises the task editor through its public methods and through child widgets found by object
 * name, with a fixed clock, a scripted prompt and a counting sound so that dates, answers and
 * beeps are predictable. The first fixture loads a new task of a collection watched by a reminder
 * component; each test sets controls and checks the linked controls, Validate, SaveTask and the
 * reminder list. The second fixture binds the collection to an in-memory store and opens the
 * editor through Tasks.ShowEditor. There, TModalDriver callbacks answer each modal dialog in the
 * order it opens, and the results are read from the task, the store's records and a reload into a
 * fresh collection.
 */
#include "calendar/editors/qkTaskEditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/views/qkSpinEdit.h"

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkReminder.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkSmallControls.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }
// Hm turns hours and minutes into a fraction of a day before formatting: Hm(14, 30) is 870 / 1440
// of a day, the same text the editor shows for 14:30.
QString Hm(int h, int m = 0) { return TimeText((h * 60 + m) / 1440.0); }

// An editor on a task of a collection watched by a reminder component;
// today is Monday 2 March 2026, 10:00.
class TaskEditorTest : public testing::Test {
protected:
  // 10 / 24.0 of a day puts the clock at 10:00 on 2 March 2026. The services and the reminder list
  // are wired before NewTask and LoadTask so that the task and the editor see this clock.
  TaskEditorTest() : Clock(Day(2026, 3, 2) + 10 / 24.0), Editor(&Clock, &Prompt, &Sound) {
    Services.Clock = &Clock;
    Tasks.SetServices(Services);
    Tasks.SetReminderList(&Reminder);
    Reminder.SetClock(&Clock);
    Task = Tasks.NewTask();
    Task->SetSubject("Report");
    Editor.LoadTask(*Task);
  }
  // Runs before any member is destroyed, so the collection lets go of the reminder component while
  // both still exist.
  ~TaskEditorTest() override { Tasks.SetReminderList(nullptr); }
  template <class T>
  T* Find(const char* name) {
    T* w = Editor.findChild<T*>(name);
    // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function; a
    // missing widget is reported and null is returned.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The user picks an entry of a drop-down list.
  void Choose(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices;
    // emitting it by hand makes the editor react as if the user picked the entry.
    emit combo->activated(i);
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkServices Services;
  TqkReminder Reminder;
  TqkTasks Tasks;
  TqkTask* Task = nullptr;
  // Declared last, so it is built after the clock, prompt and sound it points to and destroyed
  // before them.
  TfrmTaskEditor Editor;
};

TEST(DueStrip, Texts) {
  struct TCase {
    int N;
    const char* Text;
  } cases[] = {{0, " Due today."},        {1, " Due tomorrow."},  {2, " Due in 2 Days "},
               {-1, " Due yesterday."},   {-3, " Overdue by 3 Days "}};
  // Each case is n = due date - today; the texts keep their leading and trailing spaces exactly.
  for (const TCase& c : cases) EXPECT_EQ(DueStripText(c.N), c.Text) << c.N;
}

// With today 2 March 2026, 1 March gives n = -1 and 27 February gives n = -3 (2026 is not a leap
// year), so both show the warning image; today itself shows information.
TEST_F(TaskEditorTest, DueStripFollowsTheDueDate) {
  auto* due = Find<TqkDateEdit>("dtDueDate");
  due->SetCurDate(0);
  EXPECT_EQ(Editor.DueText(), "") << "no due date: hidden";
  EXPECT_EQ(Editor.DueImageKind(), "");
  due->SetCurDate(Day(2026, 3, 1));
  EXPECT_EQ(Editor.DueText(), " Due yesterday.");
  EXPECT_EQ(Editor.DueImageKind(), "warning");
  due->SetCurDate(Day(2026, 2, 27));
  EXPECT_EQ(Editor.DueText(), " Overdue by 3 Days ");
  EXPECT_EQ(Editor.DueImageKind(), "warning");
  due->SetCurDate(Day(2026, 3, 2));
  EXPECT_EQ(Editor.DueText(), " Due today.");
  EXPECT_EQ(Editor.DueImageKind(), "information");
}

TEST_F(TaskEditorTest, StartAndDueDatesKeepEachOtherInOrder) {
  auto* due = Find<TqkDateEdit>("dtDueDate");
  auto* start = Find<TqkDateEdit>("dtStartDate");
  due->SetCurDate(Day(2026, 3, 5));
  start->SetCurDate(Day(2026, 3, 9));
  // Moving the start past the due date pushes the due date up to the start, not the other way
  // round.
  EXPECT_EQ(due->CurDate(), Day(2026, 3, 9)) << "the due date follows a later start";
  due->SetCurDate(0);
  EXPECT_EQ(start->CurDate(), 0) << "clearing the due date clears the start";
}

TEST_F(TaskEditorTest, StatusAndPercentFollowEachOther) {
  auto* status = Find<QComboBox>("cboStatus");
  auto* percent = Find<TqkSpinEdit>("spinComplete");
  struct TStep {
    const char* Status;  // chosen status, or nullptr
    int Percent;         // set percentage when Status is nullptr
    const char* ExpectStatus;
    int ExpectPercent;
  } steps[] = {{nullptr, 100, "Completed", 100},
               {"In Progress", 0, "In Progress", 75},
               {"Deferred", 0, "Deferred", 75},
               {"Not Started", 0, "Not Started", 0},
               {"In Progress", 0, "In Progress", 25},
               {nullptr, 50, "In Progress", 50},
               {"In Progress", 0, "In Progress", 50},
               {nullptr, 0, "Not Started", 0},
               {"Completed", 0, "Completed", 100}};
  for (const TStep& s : steps) {
    if (s.Status) Choose(status, s.Status);
    else percent->SetValue(s.Percent);
    EXPECT_EQ(status->currentText(), s.ExpectStatus) << (s.Status ? s.Status : "percent");
    EXPECT_EQ(percent->Value(), s.ExpectPercent) << (s.Status ? s.Status : "percent");
  }
}

TEST_F(TaskEditorTest, HundredPercentSavesCompleted) {
  // Only the percentage is set; SaveTask must store the status that the percentage pulled along,
  // and Complete follows it.
  Find<TqkSpinEdit>("spinComplete")->SetValue(100);
  ASSERT_TRUE(Editor.Validate());
  Editor.SaveTask(*Task);
  EXPECT_EQ(Task->Status(), "Completed");
  EXPECT_EQ(Task->PercentComplete(), 100);
  EXPECT_TRUE(Task->Complete());
}

TEST_F(TaskEditorTest, ReminderControlsAndTheirDefaults) {
  auto* check = Find<QCheckBox>("chkReminder");
  auto* date = Find<TqkDateEdit>("dtRemindDate");
  auto* time = Find<QComboBox>("cboRemindTime");
  EXPECT_FALSE(date->isEnabled());
  EXPECT_EQ(time->currentText(), "None");
  // Item 0 is None; the items after it step through the day from 0:00 at the default slot length,
  // so item 2 is 0:15.
  EXPECT_EQ(time->itemText(1), Hm(0)) << "None, then the day at the slot length";
  EXPECT_EQ(time->itemText(2), Hm(0, 15));
  // Checking the box fills in today's date and 8:00. Clearing the date falls back to None, and a
  // new date brings back 8:00.
  check->click();
  EXPECT_TRUE(date->isEnabled());
  EXPECT_EQ(date->CurDate(), Day(2026, 3, 2));
  EXPECT_EQ(time->currentText(), Hm(8));
  date->SetCurDate(0);
  EXPECT_EQ(time->currentText(), "None");
  date->SetCurDate(Day(2026, 3, 4));
  EXPECT_EQ(time->currentText(), Hm(8));
  // Typed text is only taken when the line edit's editing finishes, and it is stored in the list's
  // own time format.
  time->setEditText("14.30");
  emit time->lineEdit()->editingFinished();
  EXPECT_EQ(time->currentText(), Hm(14, 30));
  Editor.SaveTask(*Task);
  EXPECT_TRUE(Task->Reminder());
  EXPECT_EQ(Task->ReminderDate(), Day(2026, 3, 4));
  EXPECT_EQ(Task->ReminderTime(), Hm(14, 30));
  // A saved reminder on 4 March at 14:30 makes the reminder component track the task.
  EXPECT_TRUE(Reminder.Contains(Task));
}

TEST_F(TaskEditorTest, NoneForTheReminderStoresNoReminder) {
  Find<QCheckBox>("chkReminder")->click();
  auto* time = Find<QComboBox>("cboRemindTime");
  // Choosing None also empties the remind date.
  Choose(time, "None");
  EXPECT_EQ(Find<TqkDateEdit>("dtRemindDate")->CurDate(), 0);
  // Even a checked box with "None" left in the list stores nothing.
  Find<QCheckBox>("chkReminder")->setChecked(true);
  ASSERT_TRUE(Editor.Validate());
  Editor.SaveTask(*Task);
  EXPECT_FALSE(Task->Reminder());
  EXPECT_EQ(Task->ReminderDate(), 0);
  EXPECT_EQ(Task->ReminderTime(), "");
  EXPECT_FALSE(Reminder.Contains(Task));
  Reminder.CheckReminders();
  EXPECT_TRUE(Reminder.Shown().empty());
}

TEST_F(TaskEditorTest, PassedReminderAsksAndNoKeepsTheEditorOpen) {
  // The default 8:00 today is earlier than the clock's 10:00, so Validate asks. No keeps the
  // editor open with the box checked; Yes switches the reminder off and lets Validate pass.
  Find<QCheckBox>("chkReminder")->click();  // today 8:00, already passed at 10:00
  Prompt.AnswerNo();
  EXPECT_FALSE(Editor.Validate());
  EXPECT_EQ(Prompt.Texts(),
            QStringList{"The reminder for this activity cannot be set\rbecause its time has passed. Is this OK?"});
  EXPECT_TRUE(Find<QCheckBox>("chkReminder")->isChecked());
  Prompt.AnswerYes();
  EXPECT_TRUE(Editor.Validate());
  EXPECT_FALSE(Find<QCheckBox>("chkReminder")->isChecked());
}

TEST_F(TaskEditorTest, StartAfterDueIsRefused) {
  auto* due = Find<TqkDateEdit>("dtDueDate");
  auto* start = Find<TqkDateEdit>("dtStartDate");
  start->SetCurDate(Day(2026, 3, 9));
  // The user's own due date before the start (no follow-up from the start).
  QSignalBlocker block(due);
  due->SetCurDate(Day(2026, 3, 5));
  EXPECT_FALSE(Editor.Validate());
  EXPECT_EQ(Prompt.Texts().last(), "Starting date/time must be before ending date/time!");
  EXPECT_EQ(Sound.Beeps, 1);
}

TEST_F(TaskEditorTest, LoadShowsTheStoredValues) {
  Task->SetDueDate(Day(2026, 3, 1));
  Task->SetStatus("Waiting on someone");
  Task->SetPriority("High");
  Task->SetPercentComplete(50);
  Task->SetEventOwner("Ann");
  Editor.LoadTask(*Task);
  // Load sets both controls as stored: "Waiting on someone" with 50 % is not turned into In
  // Progress.
  EXPECT_EQ(Find<QComboBox>("cboStatus")->currentText(), "Waiting on someone") << "load does not sync";
  EXPECT_EQ(Find<TqkSpinEdit>("spinComplete")->Value(), 50);
  EXPECT_EQ(Find<QComboBox>("cboPriority")->currentText(), "High");
  EXPECT_EQ(Find<QLineEdit>("edtTaskOwner")->text(), "Ann");
  EXPECT_EQ(Editor.DueText(), " Due yesterday.");
  EXPECT_EQ(Editor.DueImageKind(), "warning");
  EXPECT_EQ(Editor.windowTitle(), "Task");
}

}  // namespace
}  // namespace cal

namespace cal {
namespace {

// Recurrence... of a stored task opened as the goals page opens it: the
// recurrence editor without its time group; weekly, ending after 3; Save
// makes the series (one record, the master's), a reload makes three tasks
// a week apart. Cancel after Recurrence... leaves the task single.
class TaskRecurrenceTest : public testing::Test {
protected:
  TaskRecurrenceTest() : Clock(Day(2026, 3, 2) + 10 / 24.0) {
    Services.Clock = &Clock;
    // The prompt and the dialogs go into the services, so the editors that the collection opens
    // answer through the scripted prompt.
    Services.Prompt = &Prompt;
    Services.Dialogs = &Dialogs;
    Tasks.SetServices(Services);
    Tasks.SetDataAction(&Store);
    Task = Tasks.NewTask();
    Task->SetSubject("Report");
    Task->SetDueDate(Day(2026, 3, 4));
    Task->SetStartDate(Day(2026, 3, 4));
    // The task is stored first, so Recurrence... works on a task the store already holds.
    EXPECT_TRUE(Tasks.DoAfterCreate(Task));
  }
  std::vector<base::TDateTime> ReloadedDueDates() {
    TqkTasks fresh;
    fresh.SetServices(Services);
    // Loads March from the store into a new collection, so the dates come from the stored series
    // rather than from the objects in Tasks.
    Store.LoadInto(fresh, Day(2026, 3, 1), Day(2026, 3, 31));
    std::vector<base::TDateTime> days;
    for (int i = 0; i < fresh.Count(); ++i) days.push_back(static_cast<TqkTask*>(fresh.Event(i))->DueDate());
    std::sort(days.begin(), days.end());
    return days;
  }
  static QPushButton* OkOf(TfrmTaskEditor* editor) {
    return editor->findChild<QDialogButtonBox*>("btnsEditor")->button(QDialogButtonBox::Ok);
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  // Prompt is declared before Dialogs, so it already exists when Dialogs takes its address.
  TqkEditorDialogs Dialogs{nullptr, &Prompt};
  TqkServices Services;
  TqkMemoryDataAction Store;
  TqkTasks Tasks;
  TqkTask* Task = nullptr;
};

TEST_F(TaskRecurrenceTest, RecurrenceMakesAStoredSeriesOfTasks) {
  test::TModalDriver driver;
  bool timeGroupShown = true;
  QString summary;
  // Callbacks answer modals in the order they open. Clicking Recurrence... opens the recurrence
  // editor, which the second callback handles; after that this one goes on, reads the summary and
  // clicks OK.
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmTaskEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->btnRecurrence->isEnabled());
    editor->btnRecurrence->click();
    summary = editor->lblRecurrenceDesc->isVisibleTo(editor) ? editor->lblRecurrenceDesc->text() : QString();
    OkOf(editor)->click();
  });
  driver.Then([&](QWidget* modal) {
    auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
    ASSERT_NE(rec, nullptr);
    timeGroupShown = rec->gbApptTime->isVisible();
    // 4 March 2026, the due date, is a Wednesday.
    EXPECT_TRUE(rec->cbDay[3]->isChecked());  // the due day, a Wednesday
    rec->rbEndAfter->click();
    rec->spedtOccurrence->SetValue(3);
    rec->btnOK->click();
  });
  EXPECT_TRUE(Tasks.ShowEditor(Task));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_FALSE(timeGroupShown);
  EXPECT_TRUE(summary.startsWith(QStringLiteral("Recurrence: \n"))) << summary.toStdString();
  ASSERT_NE(Task->Recurrence(), nullptr);
  // Weekly, ending after 3, from 4 March: 4, 11 and 18 March. The store holds one series record
  // and one event record, the master's.
  EXPECT_EQ(Task->Recurrence()->Occurrences().size(), 3u);
  EXPECT_TRUE(Task->ExceptionFields().trimmed().isEmpty());
  EXPECT_EQ(Store.SeriesRecords.size(), 1u);
  EXPECT_EQ(Store.EventRecords.size(), 1u);
  EXPECT_EQ(ReloadedDueDates(),
            (std::vector<base::TDateTime>{Day(2026, 3, 4), Day(2026, 3, 11), Day(2026, 3, 18)}));
}

// The store refuses the new series: the editor stays open with the task's
// old values back; Cancel then leaves it single and unchanged.
TEST_F(TaskRecurrenceTest, ARefusedSeriesKeepsTheEditorOpenAndTheTaskAsItWas) {
  // The store refuses to create the series, so OK fails inside the modal editor and the editor
  // stays visible.
  Store.RefuseVerb(davCreate);
  test::TModalDriver driver;
  bool open = false;
  QString subjectWhileOpen;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmTaskEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit*>("txtSubject")->setText(QStringLiteral("Quarterly report"));
    editor->btnRecurrence->click();
    OkOf(editor)->click();
    open = editor->isVisible();
    // The edited subject is not left in the task: it still reads "Report" while the editor is open
    // and after Escape, and so does the stored record.
    subjectWhileOpen = Task->Subject();
    QTest::keyClick(editor, Qt::Key_Escape);
  });
  driver.Then([](QWidget* modal) {
    // Only reacts when the modal is the recurrence editor, confirming the pattern that Cancel must
    // then take back.
    if (auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal)) rec->btnOK->click();
  });
  EXPECT_FALSE(Tasks.ShowEditor(Task));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_TRUE(open);
  EXPECT_EQ(subjectWhileOpen, QStringLiteral("Report"));
  EXPECT_EQ(Task->Subject(), QStringLiteral("Report"));
  EXPECT_EQ(Task->Recurrence(), nullptr);
  EXPECT_TRUE(Store.SeriesRecords.empty());
  EXPECT_EQ(Store.EventRecords[Task->EventID()].value(QStringLiteral("Subject")).toString(), QStringLiteral("Report"));
}

TEST_F(TaskRecurrenceTest, CancelAfterRecurrenceLeavesTheTaskSingle) {
  test::TModalDriver driver;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmTaskEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->btnRecurrence->click();
    // Escape cancels the task editor after the recurrence editor was confirmed.
    QTest::keyClick(editor, Qt::Key_Escape);
  });
  driver.Then([&](QWidget* modal) {
    if (auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal)) rec->btnOK->click();
  });
  EXPECT_FALSE(Tasks.ShowEditor(Task));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_EQ(Task->Recurrence(), nullptr);
  EXPECT_TRUE(Task->RecurrenceID().isEmpty());
  EXPECT_TRUE(Store.SeriesRecords.empty());
  // The reload shows only the original due date: no series was stored.
  EXPECT_EQ(ReloadedDueDates(), std::vector<base::TDateTime>{Day(2026, 3, 4)});
}

}  // namespace
}  // namespace cal
