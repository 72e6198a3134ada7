/*
 * Tests the reminder component against one in-memory journal. Appointments and tasks register with
 * the component through their reminder list. A fixed clock decides which moments are due, and a
 * scripted prompt, a counting sound sink and a recording window capture the component's reactions.
 * Each test sets the clock, creates or saves events through the memory store, and then calls
 * CheckReminders, SetActive, Snooze, Dismiss, ShowReminder or OpenItem. It then checks Shown(),
 * the window caption, the sounds played and the prompt texts. The fixture wires every service
 * before any event exists, so each new event reaches the component as soon as it is stored.
 */
#include "calendar/model/qkReminder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkScriptedPrompt.h"

namespace cal {
// Prints a QString as quoted text in gtest's messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace {

using test::At;
using test::Day;
using test::Hm;

// A window that records what the component asks of it.
class TRecordingWindow : public IqkReminderWindow {
public:
  explicit TRecordingWindow(TqkReminder& owner) : Owner(owner) {}
  // Refresh and ShowWindow both rebuild the caption from the owner's current Shown() count, so
  // Caption always holds the text for the latest call.
  void Refresh() override {
    ++Refreshes;
    Caption = ReminderCaption(static_cast<int>(Owner.Shown().size()));
  }
  void ShowWindow() override {
    ++Shows;
    Caption = ReminderCaption(static_cast<int>(Owner.Shown().size()));
  }
  void Detach() override {}
  TqkReminder& Owner;
  int Refreshes = 0, Shows = 0;
  QString Caption;
};

// One journal: appointments and tasks in a memory store, a reminder
// component with a fixed clock, a recording window and a counting sink.
class ReminderTest : public testing::Test {
protected:
  // The clock starts at 2 March 2026 08:00. Tasks on that day with a time up to 08:00 are
  // therefore already due at the first CheckReminders.
  ReminderTest() : Clock(At(Day(2026, 3, 2), 8)) {
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    // Both collections share the same services, store and reminder list. The cast gives the
    // initializer list a single element type.
    for (TqkCustomEvents* c : {static_cast<TqkCustomEvents*>(&Appts), static_cast<TqkCustomEvents*>(&Tasks)}) {
      c->SetServices(Services);
      c->SetDataAction(&Store);
      c->SetReminderList(&Reminder);
    }
    // The component uses the same clock, prompt and sound sink as the collections, so scripted
    // answers and played sounds land in one place.
    Reminder.SetClock(&Clock);
    Reminder.SetPrompt(&Prompt);
    Reminder.SetSound(&Sound);
    // Every window the component asks for is owned by Windows. Window always points at the newest
    // one and stays nullptr until the first window is made.
    Reminder.SetWindowFactory([this](TqkReminder& r, TqkCustomEvent*) {
      Window = new TRecordingWindow(r);
      Windows.emplace_back(Window);
      return Window;
    });
  }
  // Detaches both collections from the component before any member is destroyed.
  ~ReminderTest() override {
    Appts.SetReminderList(nullptr);
    Tasks.SetReminderList(nullptr);
  }

  // Makes a one-hour appointment on `day` and stores it with davCreate. The lead index is only
  // recorded here, and no reminder moment is computed until SetReminder(true).
  TqkAppointment* NewAppt(base::TDateTime day, int h, int m, int leadIndex, const QString& subject = "Meeting") {
    TqkAppointment* a = Appts.NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h, m));
    a->SetEndDate(day);
    a->SetEndTime(Hm(h + 1, m));
    a->SetSubject(subject);
    a->SetReminderLeadIndex(leadIndex);
    EXPECT_TRUE(Store.DataAction(a, davCreate));
    return a;
  }
  // Switches the reminder on and stores the event, as the host does after an edit.
  bool Remind(TqkCustomEvent* e) {
    // SetReminder returns false when the moment is refused. The event is saved either way, as the
    // host saves after an edit.
    const bool on = e->SetReminder(true);
    Save(e);
    return on;
  }
  void Save(TqkCustomEvent* e) { EXPECT_TRUE(Store.DataAction(e, davWrite)); }
  // Sets the reminder date and time directly, with no lead time, and switches the reminder on
  // before davCreate. The stored task therefore appears in Reminder.Events() right away.
  TqkTask* NewTask(base::TDateTime remindDay, const QString& remindTime, const QString& subject = "Goal") {
    TqkTask* t = Tasks.NewTask();
    t->SetSubject(subject);
    t->SetDueDate(remindDay);
    t->SetReminderDate(remindDay);
    t->SetReminderTime(remindTime);
    t->SetReminder(true);
    EXPECT_TRUE(Store.DataAction(t, davCreate));
    return t;
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkServices Services;
  TqkMemoryDataAction Store;
  std::vector<std::unique_ptr<TRecordingWindow>> Windows;  // outlive the component
  TqkReminder Reminder;
  TqkAppointments Appts;
  TqkTasks Tasks;
  TRecordingWindow* Window = nullptr;
};

// Lead index -> moment of a 14:00 appointment on 10 March.
TEST_F(ReminderTest, LeadTimesGiveTheReminderMoment) {
  // Each case gives the moment for a lead index. For example, lead 17 (half a day) moves 14:00
  // back twelve hours to 02:00 the same day, and lead 18 moves it to 9 March 14:00. An index of
  // 40, above the list, gives the start itself.
  struct TCase {
    const char* Name;
    int Lead;
    base::TDateTime Day;
    int H, M;
  } cases[] = {{"0 minutes", 0, Day(2026, 3, 10), 14, 0},  {"15 minutes", 3, Day(2026, 3, 10), 13, 45},
               {".5 day", 17, Day(2026, 3, 10), 2, 0},     {"1 day", 18, Day(2026, 3, 9), 14, 0},
               {"1 week", 24, Day(2026, 3, 3), 14, 0},     {"index above 27", 40, Day(2026, 3, 10), 14, 0}};
  for (const TCase& c : cases) {
    // Each case uses a fresh appointment. Every expected moment, even 3 March, lies after the
    // clock's 2 March 08:00, so no case reaches the passed-moment question.
    TqkAppointment* a = NewAppt(Day(2026, 3, 10), 14, 0, c.Lead);
    ASSERT_TRUE(a->SetReminder(true)) << c.Name;
    EXPECT_EQ(a->ReminderDate(), c.Day) << c.Name;
    EXPECT_EQ(a->ReminderTime(), Hm(c.H, c.M)) << c.Name;
  }
}

TEST_F(ReminderTest, PassedMomentAsksAndNoRefusesTheWholeChange) {
  // With a 15-minute lead the moment is 13:45, five minutes before the clock. The passed moment is
  // put to the user, and No leaves the reminder off and unregistered.
  Clock.Set(At(Day(2026, 3, 10), 13, 50));
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 14, 0, 3);
  Prompt.AnswerNo();
  EXPECT_FALSE(a->SetReminder(true));
  EXPECT_FALSE(a->Reminder());
  ASSERT_EQ(Prompt.Texts().size(), 1);
  // The \r in the expected text is the prompt's line break.
  EXPECT_EQ(Prompt.Texts()[0],
            "The reminder for this activity cannot be set\rbecause its time has passed. Is this OK?");
  EXPECT_FALSE(Reminder.Contains(a));
}

TEST_F(ReminderTest, FifteenMinuteLeadRaisesOneReminderAtItsMinuteWithTheDefaultSound) {
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 14, 0, 3);
  ASSERT_TRUE(Remind(a));
  // At 13:44 the moment is still one minute away. At 13:45:20 the clock is inside the reminder's
  // minute, so it is raised.
  Clock.Set(At(Day(2026, 3, 10), 13, 44));
  Reminder.CheckReminders();
  EXPECT_TRUE(Reminder.Shown().empty()) << "one minute early";
  EXPECT_TRUE(Sound.Played.isEmpty());
  Clock.Set(At(Day(2026, 3, 10), 13, 45) + 20 * base::OneSecond);
  Reminder.CheckReminders();
  ASSERT_EQ(Reminder.Shown().size(), 1u);
  EXPECT_EQ(Reminder.Shown()[0], a);
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->Caption, "1 Reminder");
  EXPECT_EQ(Sound.Played, QStringList{"MailBeep"});
  // The next tick does not raise it again.
  Clock.AdvanceMinutes(1);
  Reminder.CheckReminders();
  EXPECT_EQ(Reminder.Shown().size(), 1u);
  EXPECT_EQ(Sound.Played.size(), 1);
}

TEST_F(ReminderTest, AlarmFileThenDefaultFileThenSystemSound) {
  // The task is due exactly at the clock's 08:00. Its own alarm file wins over
  // DefaultAlarmFilename.
  TqkTask* t = NewTask(Day(2026, 3, 2), Hm(8));
  t->SetAlarmFile("/sounds/bell.wav");
  Save(t);
  Reminder.DefaultAlarmFilename.SetFilename("/sounds/default.wav");
  Reminder.CheckReminders();
  EXPECT_EQ(Sound.Played, QStringList{"/sounds/bell.wav"});
  // After the window is gone the still-due task is raised again on the next check. With its own
  // file cleared, the default file is played.
  Reminder.WindowDestroyed();
  t->SetAlarmFile("");
  Save(t);
  Reminder.CheckReminders();
  EXPECT_EQ(Sound.Played.last(), "/sounds/default.wav");
}

TEST_F(ReminderTest, LateStartShowsEveryEarlierReminderOfTheDayAsOverdue) {
  // 09:05 sorts after 10:00 as text ("10:00 AM" < "9:05 AM"): the list must
  // compare moments, not texts.
  TqkTask* early = NewTask(Day(2026, 3, 10), Hm(9, 5), "Early");
  TqkTask* later = NewTask(Day(2026, 3, 10), Hm(10), "Later");
  TqkTask* tomorrow = NewTask(Day(2026, 3, 11), Hm(7), "Tomorrow");
  TqkTask* done = NewTask(Day(2026, 3, 10), Hm(8), "Done");
  done->SetComplete(true);
  Save(done);
  // Events() is ordered by moment (08:00, 09:05, 10:00, next day), and a completed task keeps its
  // entry.
  EXPECT_EQ(Reminder.Events(), (std::vector<TqkCustomEvent*>{done, early, later, tomorrow}));
  Clock.Set(At(Day(2026, 3, 10), 16, 30));
  // Activating at 16:30 raises every earlier item of the day at once. The completed task and
  // tomorrow's task are not shown.
  Reminder.SetActive(true);
  EXPECT_EQ(Reminder.Shown(), (std::vector<TqkCustomEvent*>{early, later}));
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->Caption, "2 Reminders");
  EXPECT_GE(Window->Shows, 1);
  EXPECT_EQ(ReminderDueMoment(*early), At(Day(2026, 3, 10), 9, 5));
  Reminder.SetActive(false);
}

TEST_F(ReminderTest, ActivatingThirtyMinutesLateShowsTheReminderAtOnce) {
  TqkAppointment* a = NewAppt(Day(2026, 3, 10), 14, 0, 3);
  ASSERT_TRUE(Remind(a));
  Clock.Set(At(Day(2026, 3, 10), 14, 15));
  // The moment was 13:45, half an hour before activation, so the item is shown during SetActive
  // itself.
  Reminder.SetActive(true);
  EXPECT_EQ(Reminder.Shown(), (std::vector<TqkCustomEvent*>{a}));
  // The first tick comes one second after activation.
  EXPECT_EQ(Reminder.TimerInterval(), 1000);
  Reminder.CheckReminders();
  EXPECT_EQ(Reminder.TimerInterval(), 60000) << "after the first check: Interval minutes";
  Reminder.SetActive(false);
  EXPECT_FALSE(Reminder.TimerRunning());
}

TEST_F(ReminderTest, TaskWithoutAReminderMomentRaisesNothing) {
  // "None" goes in as the reminder time, and undated has date 0. Both are registered, but neither
  // has a moment.
  TqkTask* none = NewTask(Day(2026, 3, 2), "None");
  TqkTask* undated = NewTask(0, Hm(8));
  ASSERT_EQ(Reminder.Events().size(), 2u);
  // A dated entry sorts ahead of the two entries that have no moment.
  TqkTask* dated = NewTask(Day(2026, 3, 20), Hm(8));
  EXPECT_EQ(Reminder.Events().front(), dated) << "entries without a moment stay at the end";
  // Three daily checks cover three days without raising anything or playing a sound.
  for (int i = 0; i < 3; ++i) {
    Reminder.CheckReminders();
    Clock.AdvanceMinutes(60 * 24);
  }
  EXPECT_TRUE(Reminder.Shown().empty());
  EXPECT_TRUE(Sound.Played.isEmpty());
  EXPECT_FALSE(none->Complete());
  EXPECT_NE(undated, nullptr);
}

TEST_F(ReminderTest, SnoozeTwoHoursAtHalfPastElevenStoresHalfPastOneNextDay) {
  TqkTask* t = NewTask(Day(2026, 3, 10), Hm(23, 30));
  // The snooze counts from the clock: 23:30 plus 120 minutes crosses midnight to 11 March 01:30.
  Clock.Set(At(Day(2026, 3, 10), 23, 30));
  Reminder.CheckReminders();
  ASSERT_EQ(Reminder.Shown().size(), 1u);
  ASSERT_TRUE(Reminder.Snooze(t, 120));
  EXPECT_EQ(t->ReminderDate(), Day(2026, 3, 11));
  EXPECT_EQ(t->ReminderTime(), Hm(1, 30));
  EXPECT_TRUE(Reminder.Shown().empty());
  // Snoozing this non-recurring task leaves no exception fields behind.
  EXPECT_TRUE(t->ExceptionFields().isEmpty());
  // Stored: a fresh copy read from the store has the new moment.
  TqkTasks elsewhere;  // not watched by the component
  TqkTask* copy = elsewhere.NewTask();
  copy->SetEventID(t->EventID());
  // Reading through an unwatched collection proves that the new moment was written to the store.
  ASSERT_TRUE(Store.DataAction(copy, davRead));
  EXPECT_EQ(copy->ReminderTime(), Hm(1, 30));
  // And it comes back at 01:30.
  Clock.Set(At(Day(2026, 3, 11), 1, 30));
  Reminder.CheckReminders();
  EXPECT_EQ(Reminder.Shown().size(), 1u);
}

TEST_F(ReminderTest, SnoozeChoicesAreTheWindowsList) {
  const auto& c = SnoozeChoices();
  // Seventeen choices. Entry 6 is two hours, and the last is one week, 7 × 24 × 60 = 10080
  // minutes.
  ASSERT_EQ(c.size(), 17u);
  EXPECT_STREQ(c.front().Caption, "5 minutes");
  EXPECT_EQ(c[6].Minutes, 120);
  EXPECT_STREQ(c.back().Caption, "1 week");
  EXPECT_EQ(c.back().Minutes, 10080);
}

TEST_F(ReminderTest, DismissTurnsTheReminderOffAndDismissAllEmptiesTheWindow) {
  TqkTask* a = NewTask(Day(2026, 3, 2), Hm(7), "A");
  TqkTask* b = NewTask(Day(2026, 3, 2), Hm(7, 30), "B");
  // All three tasks fall before the clock's 08:00, so one check shows all three in order of their
  // moments.
  TqkTask* c = NewTask(Day(2026, 3, 2), Hm(7, 45), "C");
  Reminder.CheckReminders();
  ASSERT_EQ(Reminder.Shown().size(), 3u);
  // Dismiss switches the reminder off and removes the item from both the list and the shown items.
  // The others keep their order.
  ASSERT_TRUE(Reminder.Dismiss(b));
  EXPECT_FALSE(b->Reminder());
  EXPECT_FALSE(Reminder.Contains(b));
  EXPECT_EQ(Reminder.Shown(), (std::vector<TqkCustomEvent*>{a, c}));
  Reminder.DismissAll();
  EXPECT_TRUE(Reminder.Shown().empty());
  EXPECT_FALSE(a->Reminder());
  EXPECT_FALSE(c->Reminder());
}

TEST_F(ReminderTest, RefusedEditKeepsTheItemShown) {
  TqkTask* t = NewTask(Day(2026, 3, 2), Hm(7));
  Reminder.CheckReminders();
  // A refused edit makes both Dismiss and Snooze return false and leaves the reminder on and
  // shown.
  Tasks.OnBeforeEdit = [](TqkCustomEvents&, TqkCustomEvent*, bool& allow) { allow = false; };
  EXPECT_FALSE(Reminder.Dismiss(t));
  EXPECT_FALSE(Reminder.Snooze(t, 5));
  EXPECT_TRUE(t->Reminder());
  EXPECT_EQ(Reminder.Shown().size(), 1u);
}

TEST_F(ReminderTest, RunFileOpensOnlyAfterTheUserConfirms) {
  QStringList opened;
  // The opener records each file and throws for one ending in "broken". This tests how a failed
  // open is reported.
  Reminder.SetFileOpener([&](const QString& f) {
    opened << f;
    if (f.endsWith("broken")) throw std::runtime_error("No program is associated with this file.");
  });
  TqkTask* t = NewTask(Day(2026, 3, 2), Hm(7));
  t->SetRunFileName("/home/me/notes.txt");
  Save(t);
  // Raising the reminder asks whether to open the run file, and No opens nothing.
  Prompt.AnswerNo();
  Reminder.CheckReminders();
  EXPECT_TRUE(opened.isEmpty()) << "No must not start anything";
  Reminder.WindowDestroyed();
  Prompt.AnswerYes();
  // ShowReminder with true raises the reminder again after the window is gone. This time Yes opens
  // the file.
  Reminder.ShowReminder(t, true);
  EXPECT_EQ(opened, QStringList{"/home/me/notes.txt"});
  Reminder.WindowDestroyed();
  t->SetRunFileName("/home/me/broken");
  Save(t);
  Prompt.AnswerYes();
  Reminder.ShowReminder(t, true);
  // The exception's message is passed to the prompt as the last text.
  EXPECT_EQ(Prompt.Texts().last(), "No program is associated with this file.");
}

TEST_F(ReminderTest, ShowReminderCanBeRefusedAndTheNotificationCarriesTheSubject) {
  QStringList notes;
  // The notification's title is the window caption, and its text is the event's subject.
  Reminder.OnDesktopNotify = [&](const QString& title, const QString& text) { notes << title + "|" + text; };
  NewTask(Day(2026, 3, 2), Hm(7), "Call Ann");
  Reminder.CheckReminders();
  EXPECT_EQ(notes, QStringList{"1 Reminder|Call Ann"});
  Reminder.WindowDestroyed();
  // A handler that sets canShow to false stops the reminder before any window is made. Window is
  // reset so that a new window would be noticed.
  Reminder.OnShowReminder = [](TqkReminder&, TqkCustomEvent*, bool& canShow) { canShow = false; };
  Window = nullptr;
  NewTask(Day(2026, 3, 2), Hm(7, 30), "Hidden");
  Clock.AdvanceMinutes(1);
  Reminder.CheckReminders();
  EXPECT_EQ(Window, nullptr);
}

// Two processes on one journal: each has its own collection and component
// over the same store; the claims stand for the journal's shared mark.
TEST_F(ReminderTest, TwoProcessesOnOneJournalRaiseAReminderOnce) {
  TqkTask* mine = NewTask(Day(2026, 3, 2), Hm(7, 50));
  TqkMemoryReminderClaims claims;
  // Both components share one claim store. The first component to check a due item claims it, and
  // the second one skips it.
  Reminder.SetClaims(&claims);

  TqkReminder other;
  TqkTasks otherTasks;
  otherTasks.SetServices(Services);
  otherTasks.SetDataAction(&Store);
  otherTasks.SetReminderList(&other);
  other.SetClock(&Clock);
  other.SetClaims(&claims);
  TqkTask* theirs = otherTasks.NewTask();
  theirs->SetEventID(mine->EventID());
  ASSERT_TRUE(Store.DataAction(theirs, davRead));
  ASSERT_TRUE(other.Contains(theirs));

  Reminder.CheckReminders();
  other.CheckReminders();
  EXPECT_EQ(Reminder.Shown().size(), 1u);
  EXPECT_TRUE(other.Shown().empty()) << "the second process must not raise it again";

  // The first process snoozes it; the second re-reads the stored moment and
  // does not raise the old one.
  ASSERT_TRUE(Reminder.Snooze(mine, 30));
  // A further due task is added after the snooze.
  TqkTask* third = NewTask(Day(2026, 3, 2), Hm(7, 55));
  (void)third;
  // The third component has no claims. Its stale copy is registered with the old 07:50 moment.
  TqkReminder late;
  TqkTasks lateTasks;
  lateTasks.SetServices(Services);
  lateTasks.SetDataAction(&Store);
  lateTasks.SetReminderList(&late);
  late.SetClock(&Clock);
  TqkTask* stale = lateTasks.NewTask();
  stale->SetSubject("stale copy");
  stale->SetEventID(mine->EventID());
  stale->SetReminderDate(Day(2026, 3, 2));
  stale->SetReminderTime(Hm(7, 50));
  stale->SetReminder(true);
  // The check re-reads the stored moment, 08:00 plus the 30-minute snooze, so the stale 07:50
  // moment is not raised.
  late.CheckReminders();
  EXPECT_EQ(std::count(late.Shown().begin(), late.Shown().end(), stale), 0);
  EXPECT_EQ(stale->ReminderTime(), Hm(8, 30));
  // Detaches the extra collections before their components go out of scope.
  otherTasks.SetReminderList(nullptr);
  lateTasks.SetReminderList(nullptr);
}

TEST(ReminderTexts, CaptionCountsTheShownItems) {
  // Zero takes the singular form, like one.
  EXPECT_EQ(ReminderCaption(0), "0 Reminder");
  EXPECT_EQ(ReminderCaption(1), "1 Reminder");
  EXPECT_EQ(ReminderCaption(2), "2 Reminders");
}

}  // namespace
}  // namespace cal

namespace cal {
namespace {

TEST_F(ReminderTest, OpenItemOpensTheEditorInOccurrenceMode) {
  test::TTestDialogs dialogs;
  Services.Dialogs = &dialogs;
  // The task collection gets the services again once Dialogs is set, before the task is created.
  Tasks.SetServices(Services);
  TqkTask* t = NewTask(Day(2026, 3, 2), Hm(7));
  Reminder.CheckReminders();
  bool occurrenceMode = false;
  dialogs.EditAnswers.push_back(false);
  dialogs.OnEdit = [&](TqkCustomEvent&) {};
  // The handler records the collection's occurrence mode while the editor is being shown.
  Tasks.OnBeforeShowEditor = [&](TqkCustomEvent*, bool&, bool&) { occurrenceMode = Tasks.Modes.OccurrenceMode; };
  // The scripted edit answer is false, so OpenItem returns false. The item stays shown.
  EXPECT_FALSE(Reminder.OpenItem(t));
  ASSERT_EQ(dialogs.Opened.size(), 1u);
  EXPECT_EQ(dialogs.Opened[0], t);
  EXPECT_TRUE(occurrenceMode);
  EXPECT_FALSE(Tasks.Modes.OccurrenceMode) << "the collection's mode is restored";
  EXPECT_EQ(Reminder.Shown().size(), 1u) << "opening does not dismiss";
}

}  // namespace
}  // namespace cal
