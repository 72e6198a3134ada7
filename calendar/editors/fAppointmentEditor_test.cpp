// The appointment editor and the small date dialogs, driven through QTest:
// loading, the duration display and choice, validation and its messages,
// the all-day question, the reminder check, read-only mode, and Cancel
// leaving the appointment as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fAttachmentListEditor.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTypes.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// Drives the appointment editor and the small date dialogs through their widgets and QTest, the
// way a user would. The fixture fixes the clock at 10:00 on Today and routes the collection's
// prompt, clock and sound to a scripted prompt and a counting sound, so every question, message
// and beep can be checked. Each test makes appointments with Make, opens an editor on one, edits
// controls, then presses Save and Close or Cancel and compares the appointment's values. Answers
// to questions are queued with AnswerYes or AnswerNo before the action that asks them.
class EditorTest : public ::testing::Test {
protected:
  // A fixed day, so the past-time and reminder tests do not depend on the real date; SetUp puts
  // the clock at 10:00 on it, which is the "now" every past check below is measured against.
  const base::TDateTime Today = Day(2025, 6, 11);

  // The services are set on the collection before any appointment or editor exists, so every
  // editor made later reaches the scripted prompt, the fixed clock and the counting sound, never
  // real dialogs or the system clock.
  void SetUp() override {
    Clock.Set(At(Today, 10, 0));
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Appts.SetServices(Services);
  }

  // An endDay of 0 means the end falls on the start day; day values from Day() are never 0, so 0
  // can serve as "not given". For example, Make(Today, 22, 0, 2, 0, Today + 1) gives a span across
  // midnight. The subject is always "Dentist", which LoadsTheAppointment relies on.
  TqkAppointment* Make(base::TDateTime day, int h1, int m1, int h2, int m2, base::TDateTime endDay = 0) {
    TqkAppointment* a = Appts.NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h1, m1));
    a->SetEndDate(endDay ? endDay : day);
    a->SetEndTime(Hm(h2, m2));
    a->SetSubject(QStringLiteral("Dentist"));
    return a;
  }

  // Selecting all first makes the typed keys replace the shown time instead of appending to it.
  // editingFinished is emitted by hand because keyClicks does not leave the field, and the editor
  // only reads and completes a typed time once the entry is finished.
  static void SetTime(QComboBox* combo, const QString& text) {
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    emit combo->lineEdit()->editingFinished();
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkServices Services;
  TqkAppointments Appts;
};

// The editor is destroyed while its start field still holds unreadable, unfinished text; teardown
// must neither raise the unreadable-time error nor write anything to the appointment.
TEST_F(EditorTest, DestroyingTheEditorWithATimeBeingTypedCallsNothingBack) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  {
    auto editor = std::make_unique<TfrmAppointmentEditor>(*a, Min15);
    editor->show();
    QApplication::setActiveWindow(editor.get());
    editor->cboStartTime->lineEdit()->setFocus();
    // setEditText changes the text without finishing the entry, so the only moment the text could
    // be read is the destruction at the closing brace.
    editor->cboStartTime->setEditText(QStringLiteral("not a time"));
    QApplication::processEvents();
  }
  // No prompt record at all shows that no error dialog was raised while the widgets were torn
  // down.
  EXPECT_TRUE(Prompt.Records().empty());
  EXPECT_EQ(a->StartTime(), Hm(14));
}

TEST_F(EditorTest, LoadsTheAppointment) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  a->SetLocation(QStringLiteral("Main street"));
  a->SetNotes(QStringLiteral("Bring the card"));
  TfrmAppointmentEditor editor(*a, Min15);
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Appointment"));
  EXPECT_EQ(editor.pctlEditor->tabText(0), QStringLiteral("Appointment"));
  EXPECT_EQ(editor.edtSubject->text(), QStringLiteral("Dentist"));
  EXPECT_EQ(editor.edtLocation->text(), QStringLiteral("Main street"));
  EXPECT_EQ(editor.edtNotes->toPlainText(), QStringLiteral("Bring the card"));
  EXPECT_EQ(QDateToDay(editor.dtStartDate->date()), Today);
  EXPECT_EQ(editor.cboStartTime->currentText(), Hm(14));
  EXPECT_EQ(editor.cboEndTime->currentText(), Hm(15));
  EXPECT_EQ(editor.cboDuration->currentText(), QStringLiteral("1 hour"));
  // 24 * 60 / 15 = 96 entries, from FFirstMinute 0 up to FLastMinute 1440 in Min15 steps.
  EXPECT_EQ(editor.cboStartTime->count(), 96);  // the whole day at quarter hours
  EXPECT_EQ(editor.btnOK->text(), QStringLiteral("Save and Close"));
  EXPECT_EQ(editor.cboShowTimeAs->currentText(), QStringLiteral("Busy"));
  // The lead list offers every duration, but stays disabled because Make never turns the reminder
  // on.
  EXPECT_EQ(editor.cboReminderLead->count(), DurationCount);
  EXPECT_FALSE(editor.cboReminderLead->isEnabled());
}

struct TDurationCase {
  const char* Name;
  int H1, M1, H2, M2;
  int EndDays;
  const char* Expected;
};

TEST_F(EditorTest, DurationDisplay) {
  // 9:00 to 10:30 is 90 minutes, which is not a list entry, so the text comes from
  // DurationDisplayText. Nine to twelve two days later is 2 * 1440 + 180 = 3060 minutes, giving "2
  // Days  3 hrs  0 mins". Nine to nine the next day is exactly 1440 minutes, which is a list
  // entry, "1 day".
  const TDurationCase cases[] = {
      {"an entry of the list", 9, 0, 9, 30, 0, "30 minutes"},
      {"between entries", 9, 0, 10, 30, 0, "1 hours  30 minutes"},
      {"days and hours", 9, 0, 12, 0, 2, "2 Days  3 hrs  0 mins"},
      {"one day", 9, 0, 9, 0, 1, "1 day"},
  };
  for (const auto& c : cases) {
    TqkAppointment* a = Make(Today, c.H1, c.M1, c.H2, c.M2, Today + c.EndDays);
    TfrmAppointmentEditor editor(*a, Min15);
    EXPECT_EQ(editor.cboDuration->currentText(), QString::fromLatin1(c.Expected)) << c.Name;
  }
  // A negative span puts the sign first and then spells out the absolute value, 90 minutes as 1
  // hour 30.
  EXPECT_EQ(TfrmAppointmentEditor::DurationDisplayText(-90), QStringLiteral("-1 hours  30 minutes"));
}

// 23:00 plus the chosen 2 hours is 25:00, which becomes 01:00 on the next day, so the end date
// control advances by one.
TEST_F(EditorTest, ChoosingADurationMovesTheEndPastMidnight) {
  TqkAppointment* a = Make(Today, 23, 0, 23, 30);
  TfrmAppointmentEditor editor(*a, Min15);
  const int twoHours = editor.cboDuration->findText(QStringLiteral("2 hours"));
  ASSERT_GE(twoHours, 0);
  editor.cboDuration->setCurrentIndex(twoHours);
  // setCurrentIndex does not emit activated, so the test emits it itself to make the change count
  // as a user's pick.
  emit editor.cboDuration->activated(twoHours);
  EXPECT_EQ(QDateToDay(editor.dtEndDate->date()), Today + 1);
  EXPECT_EQ(editor.cboEndTime->currentText(), Hm(1));
  // Nothing reached the appointment.
  EXPECT_EQ(a->EndDateTime(), At(Today, 23, 30));
}

// "3p" is completed to the PM designator and read as 15:00; 15:00 to 16:30 is 90 minutes, shown in
// the non-list form. Only the click on Save and Close writes anything to the appointment.
TEST_F(EditorTest, SaveWritesTheValuesAndTheSpan) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  editor.edtSubject->setText(QStringLiteral("Dentist, check-up"));
  editor.edtLocation->setText(QStringLiteral("Room 2"));
  SetTime(editor.cboStartTime, QStringLiteral("3p"));
  SetTime(editor.cboEndTime, QStringLiteral("16:30"));
  EXPECT_EQ(editor.cboStartTime->currentText(), Hm(15));
  EXPECT_EQ(editor.cboEndTime->currentText(), Hm(16, 30));
  EXPECT_EQ(editor.cboDuration->currentText(), QStringLiteral("1 hours  30 minutes"));
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(a->Subject(), QStringLiteral("Dentist, check-up"));
  EXPECT_EQ(a->Location(), QStringLiteral("Room 2"));
  EXPECT_EQ(a->StartDateTime(), At(Today, 15));
  EXPECT_EQ(a->EndDateTime(), At(Today, 16, 30));
  EXPECT_EQ(a->ShowTimeAs(), QStringLiteral("Busy"));
}

TEST_F(EditorTest, CancelLeavesTheAppointmentExactlyAsItWas) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  QVariantMap before;
  // Every stored property is snapshotted by name, so the final loop compares the whole
  // appointment, not just the fields this test touched.
  for (const QString& name : TqkCustomEvent::StoredPropertyNames()) before[name] = a->PropValue(name);
  {
    TfrmAppointmentEditor editor(*a, Min15);
    editor.edtSubject->setText(QStringLiteral("Changed"));
    SetTime(editor.cboStartTime, QStringLiteral("9:00"));
    editor.dtEndDate->setDate(editor.dtEndDate->date().addDays(3));
    editor.cbxAllDay->setChecked(true);
    editor.cbxReminder->setChecked(true);
    const int call = editor.cboType->findData(QStringLiteral("Call"));
    // Queued before the type change, so the question about overwriting with the type's settings is
    // answered Yes.
    Prompt.AnswerYes();  // overwrite with the type's settings
    editor.cboType->setCurrentIndex(call);
    emit editor.cboType->activated(call);
    // A failed save (end before start) must not move anything either.
    SetTime(editor.cboEndTime, QStringLiteral("8:00"));
    editor.cbxAllDay->setChecked(false);
    editor.dtEndDate->setDate(editor.dtStartDate->date());
    // With the reminder on and a start at 9:00, before the clock's 10:00, the first Save and Close
    // asks about the passed reminder; No keeps the editor open without writing anything.
    Prompt.AnswerNo();  // the reminder at 9:00 has passed: keep editing
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    editor.cbxReminder->setChecked(false);
    // With the reminder off, the second attempt passes the reminder check and reaches the date
    // check, which refuses an end before the start.
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // Cancel after two refused saves; the loop below proves that neither refused save nor Cancel
    // left any change behind.
    QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    EXPECT_EQ(editor.result(), QDialog::Rejected);
  }
  for (const QString& name : TqkCustomEvent::StoredPropertyNames())
    EXPECT_EQ(a->PropValue(name), before[name]) << name.toStdString();
}

TEST_F(EditorTest, StartAfterEndIsRefusedWithItsMessage) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  SetTime(editor.cboEndTime, QStringLiteral("13:00"));
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_NE(editor.result(), QDialog::Accepted);
  // A refusal shows its message through the prompt and beeps exactly once, while the appointment
  // keeps its 15:00 end.
  EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Starting date/time must be before ending date/time!"));
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_EQ(a->EndDateTime(), At(Today, 15));
}

TEST_F(EditorTest, ASpanOverTwoDaysAsksForAnAllDayEvent) {
  // 22:00 to 2:00 the next day crosses midnight, so Save and Close asks whether to make an all-day
  // event.
  TqkAppointment* a = Make(Today, 22, 0, 2, 0, Today + 1);
  TfrmAppointmentEditor editor(*a, Min15);
  // Answering No keeps the times; the save still goes through and the span is written unchanged.
  Prompt.AnswerNo();
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(Prompt.Texts().last(),
            QStringLiteral("This event spans multiple days.  Would\ryou like to make it an all day event?"));
  EXPECT_FALSE(a->AllDay());
  EXPECT_EQ(a->EndDateTime(), At(Today + 1, 2));
}

TEST_F(EditorTest, APassedReminderIsPutToTheUser) {
  // A start at 10:30 with the clock at 10:00 and a one-hour lead puts the reminder at 9:30, which
  // has already passed.
  TqkAppointment* a = Make(Today, 10, 30, 11, 0);  // starts in 30 minutes
  TfrmAppointmentEditor editor(*a, Min15);
  // Shown so that focusWidget reports where the refused save put the focus.
  editor.show();
  editor.cbxReminder->setChecked(true);
  EXPECT_TRUE(editor.cboReminderLead->isEnabled());
  editor.cboReminderLead->setCurrentIndex(editor.cboReminderLead->findText(QStringLiteral("1 hour")));
  Prompt.AnswerNo();
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_NE(editor.result(), QDialog::Accepted);
  EXPECT_EQ(Prompt.Texts().last(),
            QStringLiteral("The reminder for this activity cannot be set\rbecause its time has passed. Is this OK?"));
  // Answering No leaves the editor open with the lead list focused, so the user can pick a shorter
  // lead.
  EXPECT_EQ(editor.focusWidget(), editor.cboReminderLead);
  EXPECT_FALSE(a->Reminder());
  // Accepted: the reminder goes off and the appointment is saved.
  Prompt.AnswerYes();
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_FALSE(editor.cbxReminder->isChecked());
  // After a Yes, the save goes through with the reminder turned off and the lead reset to its zero
  // entry.
  EXPECT_EQ(editor.cboReminderLead->currentText(), QStringLiteral("0 minutes"));
}

TEST_F(EditorTest, PastMessage) {
  // Yesterday is past. Today from 9:00 to 9:30 has ended before the clock's 10:00, so it is past
  // too. 11:00 to 12:00 has not, so it shows no message.
  TqkAppointment* yesterday = Make(Today - 1, 9, 0, 10, 0);
  TfrmAppointmentEditor a(*yesterday, Min15);
  EXPECT_EQ(a.Message(), QStringLiteral("This appointment occurs in the past."));
  TqkAppointment* earlierToday = Make(Today, 9, 0, 9, 30);
  TfrmAppointmentEditor b(*earlierToday, Min15);
  EXPECT_EQ(b.Message(), QStringLiteral("This appointment occurs in the past."));
  TqkAppointment* later = Make(Today, 11, 0, 12, 0);
  TfrmAppointmentEditor c(*later, Min15);
  EXPECT_EQ(c.Message(), QString());
  // isVisibleTo is used because the editor is never shown; a plain isVisible would always be false
  // here.
  EXPECT_FALSE(c.pnlMessage->isVisibleTo(&c));
  // Moving the start date back two days makes the message appear at once, before any save.
  c.dtStartDate->setDate(c.dtStartDate->date().addDays(-2));
  EXPECT_EQ(c.Message(), QStringLiteral("This appointment occurs in the past."));
  EXPECT_TRUE(c.pnlMessage->isVisibleTo(&c));
  EXPECT_FALSE(c.imgMessage->pixmap().isNull());
}

TEST_F(EditorTest, AllDayHidesTheTimesAndTakesTheDayHours) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  editor.show();
  // Turning on all-day hides the times and the duration and replaces the times with the day hours,
  // 8:00 to 18:00.
  editor.cbxAllDay->setChecked(true);
  EXPECT_FALSE(editor.cboStartTime->isVisible());
  EXPECT_FALSE(editor.cboDuration->isVisible());
  EXPECT_EQ(editor.cboStartTime->currentText(), Hm(8));
  EXPECT_EQ(editor.cboEndTime->currentText(), Hm(18));
  // Different days: the box is disabled.
  editor.cbxAllDay->setChecked(false);
  // Once the dates differ the box is disabled; the order matters, because it is unchecked before
  // the end date moves.
  editor.dtEndDate->setDate(editor.dtEndDate->date().addDays(1));
  EXPECT_FALSE(editor.cbxAllDay->isEnabled());
}

TEST_F(EditorTest, ReadOnlyAppointmentsOpenDisabled) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  a->SetReadonly(true);
  TfrmAppointmentEditor editor(*a, Min15);
  editor.show();
  // Lets the work queued by showing the dialog run, so the read-only state and the initial focus
  // are in place before they are checked.
  QApplication::processEvents();
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Appointment - (READ-ONLY)"));
  EXPECT_FALSE(editor.edtSubject->isEnabled());
  EXPECT_FALSE(editor.btnOK->isEnabled());
  EXPECT_FALSE(editor.cboStartTime->isEnabled());
  EXPECT_TRUE(editor.btnCancel->isEnabled());
  // With every input disabled, the focus lands on Cancel, the only button left that can close the
  // dialog.
  EXPECT_EQ(editor.focusWidget(), editor.btnCancel);
}

TEST_F(EditorTest, EndListOffersOnlyLaterTimesOnTheSameDay) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  editor.show();
  // Opening the end list refills it just before it drops down, starting at the 14:00 start time
  // instead of midnight, while the shown 15:00 stays selected.
  editor.cboEndTime->showPopup();
  EXPECT_EQ(editor.cboEndTime->itemText(0), Hm(14));
  EXPECT_EQ(editor.cboEndTime->currentText(), Hm(15));
  editor.cboEndTime->hidePopup();
}

TEST_F(EditorTest, TimeEntryCompletion) {
  // "3p" and "10:30am" are upper-cased and given the full designator. "14" is a bare number above
  // 1, so it gets ":00". "1" is not above 1, so it is left as typed.
  EXPECT_EQ(TfrmAppointmentEditor::CompleteTimeEntry(QStringLiteral("3p")), QStringLiteral("3 PM"));
  EXPECT_EQ(TfrmAppointmentEditor::CompleteTimeEntry(QStringLiteral("10:30am")), QStringLiteral("10:30 AM"));
  EXPECT_EQ(TfrmAppointmentEditor::CompleteTimeEntry(QStringLiteral("14")), QStringLiteral("14:00"));
  EXPECT_EQ(TfrmAppointmentEditor::CompleteTimeEntry(QStringLiteral("1")), QStringLiteral("1"));
}

TEST_F(EditorTest, AnUnreadableTimeKeepsTheEditorOpen) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  // An unreadable typed time is reported at once as an error prompt; afterwards Save and Close is
  // refused and the start stays at 14:00.
  SetTime(editor.cboStartTime, QStringLiteral("tea"));
  EXPECT_EQ(Prompt.Records().back().Kind, TqkPromptKind::pkError);
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_NE(editor.result(), QDialog::Accepted);
  EXPECT_EQ(a->StartDateTime(), At(Today, 14));
}

// --- the small dialogs ---

// The sound and program buttons keep the chosen paths; nothing is played
// or started; the program dialog offers this desktop's programs (not only
// "*.exe").
TEST_F(EditorTest, SoundAndProgramFilesAreOnlyStored) {
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TfrmAppointmentEditor editor(*a, Min15);
  QStringList asked;
  // Replaces the real file dialog. It returns the sound path when the filter mentions wav and the
  // program path otherwise, and records each title with its filter.
  editor.ChooseFile = [&](const QString& title, const QString& current, const QString& filter) {
    asked << title + QStringLiteral(" | ") + filter;
    return filter.contains(QStringLiteral("wav")) ? QStringLiteral("/home/u/bell.wav") : QStringLiteral("/home/u/bin/backup");
  };
  // The sound button is only enabled while the reminder is on.
  editor.cbxReminder->setChecked(true);
  ASSERT_TRUE(editor.btnAlarmFile->isEnabled());
  editor.btnAlarmFile->click();
  editor.btnProgramFile->click();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Select a file to play with this reminder | Wave File (*.wav)")));
  EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Select a file to start with this reminder | ")));
#ifndef Q_OS_WIN
  // Off Windows the program filter starts with all files, since programs there need not end in
  // .exe.
  EXPECT_TRUE(asked[1].contains(QStringLiteral("All Files (*);;Program File"))) << asked[1].toStdString();
#endif
  EXPECT_EQ(editor.edtProgramFile->text(), QStringLiteral("/home/u/bin/backup"));
  editor.btnOK->click();
  ASSERT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(a->RunFileName(), QStringLiteral("/home/u/bin/backup"));
  EXPECT_EQ(a->AlarmFile(), QStringLiteral("/home/u/bell.wav"));
  EXPECT_TRUE(a->PlayAlarmFile());
  // Choosing a sound stores its path but plays nothing.
  EXPECT_TRUE(Sound.Played.isEmpty());
}

TEST_F(EditorTest, RescheduleMovesBothDatesByTheChosenRange) {
  TqkDateRangeList ranges;
  // Two ranges, one day and seven days. The dialog's row 1 picks the seven-day one.
  for (auto [caption, delta] : {std::pair{"Tomorrow", 1}, std::pair{"Next week", 7}}) {
    TqkDateRange* r = ranges.DateRanges().Add();
    r->Caption = QString::fromLatin1(caption);
    r->SetDelta(delta);
  }
  Appts.SetDateRangeList(&ranges);
  TqkAppointment* a = Make(Today, 22, 0, 2, 0, Today + 1);
  TfrmAppointmentEditor editor(*a, Min15);
  // The driver runs its callback on the next modal dialog; Pending() of 0 afterwards proves the
  // dialog really opened and was handled.
  test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* dialog = qobject_cast<TfrmQuickJump*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quick Reschedule"));
    dialog->lbxRanges->setCurrentRow(1);
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
  });
  editor.btnReschedule->click();
  EXPECT_EQ(driver.Pending(), 0);
  // The reschedule dialog is seeded with the start date shown in the editor.
  EXPECT_EQ(ranges.SeedDate, Today);
  EXPECT_EQ(QDateToDay(editor.dtStartDate->date()), Today + 7);
  // Both dates move by 7 days, so the one-day span across midnight is kept: Today + 1 becomes
  // Today + 8.
  EXPECT_EQ(QDateToDay(editor.dtEndDate->date()), Today + 8);
  EXPECT_EQ(a->StartDate(), Today);  // nothing written before Save and Close
  Prompt.AnswerNo();  // not an all-day event
  editor.btnOK->click();
  EXPECT_EQ(a->StartDateTime(), At(Today + 7, 22));
  EXPECT_EQ(a->EndDateTime(), At(Today + 8, 2));
  // The range list is a local, so the collection's pointer is cleared before the list goes out of
  // scope.
  Appts.SetDateRangeList(nullptr);
}

TEST_F(EditorTest, ContactListOffersTheCollectionsContacts) {
  // The other appointments' contacts include a duplicate "Mia" and an empty one.
  for (const char* contact : {"Mia", "anna", "", "Mia", "Bob"}) Make(Today, 9, 0, 10, 0)->SetContact(QString::fromLatin1(contact));
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  a->SetContact(QStringLiteral("Bob"));
  TfrmAppointmentEditor editor(*a, Min15);
  QStringList items;
  for (int i = 0; i < editor.cbxContact->count(); ++i) items << editor.cbxContact->itemText(i);
  // The list has each contact once, sorts "anna" before "Bob" regardless of case, and leaves out
  // the empty contact.
  EXPECT_EQ(items, (QStringList{QStringLiteral("anna"), QStringLiteral("Bob"), QStringLiteral("Mia")}));
  EXPECT_EQ(editor.cbxContact->currentText(), QStringLiteral("Bob"));
}

// Attachments... works on the editor's copy: the dialog's OK changes the
// editor's list, the appointment only on Save and Close; Cancel of the
// editor leaves the appointment's list as it was.
TEST_F(EditorTest, AttachmentsReachTheAppointmentOnlyOnSave) {
  // A real dialogs object, so Attachments... opens the attachment list editor. The services are
  // set on the collection again because Dialogs was assigned after SetUp.
  TqkEditorDialogs dialogs(nullptr, &Prompt, &Sound);
  Services.Dialogs = &dialogs;
  Appts.SetServices(Services);
  TqkAppointment* a = Make(Today, 14, 0, 15, 0);
  TqkAttachmentList files;
  files.Add(QStringLiteral("/tmp/a.txt"));
  files.Add(QStringLiteral("/tmp/b.txt"));
  a->SetAttachments(files);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "cancelled");
    TfrmAppointmentEditor editor(*a, Min15);
    test::TModalDriver driver;
    driver.Then([this](QWidget* modal) {
      auto* dialog = qobject_cast<TfrmAttachmentListEditor*>(modal);
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(dialog->grdAttachments->topLevelItemCount(), 2);
      dialog->grdAttachments->setCurrentItem(dialog->grdAttachments->topLevelItem(0));
      // Confirms the remove question that the Remove button asks.
      Prompt.AnswerYes();
      dialog->btnRemove->click();
      dialog->btnOk->click();
    });
    editor.btnAttachments->click();
    EXPECT_EQ(driver.Pending(), 0);
    // The dialog's OK changed only the editor's copy, so the appointment still has both files.
    EXPECT_EQ(a->Attachments().Count(), 2);
    if (save) editor.btnOK->click();
    else editor.btnCancel->click();
    EXPECT_EQ(a->Attachments().Files(),
              save ? QStringList{QStringLiteral("/tmp/b.txt")} : files.Files());
  }
}

TEST_F(EditorTest, AResourcesAppointmentNamesItsResource) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    // A fresh resource on each pass, read-only on the second, so that its events pick up its name
    // and its read-only state.
    test::TTestResource room(QStringLiteral("Room 1"));
    room.IsReadonly = readOnly;
    room.Events.SetServices(Services);
    TqkAppointment* a = room.Events.NewAppointment();
    a->SetStartDate(Today);
    a->SetEndDate(Today);
    a->SetStartTime(Hm(9));
    a->SetEndTime(Hm(10));
    TfrmAppointmentEditor editor(*a, Min15);
    // The resource's name is added in brackets after the read-only mark; a read-only resource
    // disables the inputs just as a read-only event does.
    EXPECT_EQ(editor.windowTitle(), readOnly ? QStringLiteral("Appointment - (READ-ONLY) - [ Room 1 ]")
                                             : QStringLiteral("Appointment - [ Room 1 ]"));
    EXPECT_EQ(editor.edtSubject->isEnabled(), !readOnly);
    EXPECT_EQ(editor.btnAttachments->isEnabled(), !readOnly);
    EXPECT_TRUE(editor.btnCancel->isEnabled());
  }
}

TEST(DateDialogs, DateRangeKeepsFromToAndDaysTogether) {
  TqkScriptedPrompt prompt;
  TqkCountingSound sound;
  // Ten days from the 3rd end on the 12th, because both ends are counted: To = From + Days - 1.
  TfrmQkDateRange dialog(Day(2025, 3, 3), 10, &prompt, &sound);
  EXPECT_EQ(dialog.To(), Day(2025, 3, 12));
  dialog.edtDays->SetValue(3);
  EXPECT_EQ(QDateToDay(dialog.dtTo->date()), Day(2025, 3, 5));
  dialog.dtTo->setDate(DayToQDate(Day(2025, 3, 20)));
  // An end on the 20th, counted from the 3rd, gives 20 - 3 + 1 = 18 days, and the days control
  // follows it.
  EXPECT_EQ(dialog.Days(), 18);
  EXPECT_EQ(dialog.edtDays->Value(), 18);
  // From after To: refused, the changed date restored.
  dialog.dtFrom->setDate(DayToQDate(Day(2025, 4, 1)));
  EXPECT_EQ(prompt.Texts().last(), QStringLiteral("Starting date cannot be after ending date!"));
  EXPECT_EQ(sound.Beeps, 1);
  EXPECT_EQ(QDateToDay(dialog.dtFrom->date()), Day(2025, 3, 3));
  EXPECT_EQ(dialog.From(), Day(2025, 3, 3));
}

TEST(DateDialogs, QuickJumpShowsTheDeltaOfTheChosenRange) {
  TqkDateRangeList ranges;
  TqkDateRange* week = ranges.DateRanges().Add();
  week->Caption = QStringLiteral("Next week");
  week->SetDelta(7);
  TqkDateRange* month = ranges.DateRanges().Add();
  month->Caption = QStringLiteral("In a month");
  month->SetDelta(30);
  TfrmQuickJump dialog(TfrmQuickJump::Jump, &ranges);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quick Jump"));
  // DaysValue follows the selected row, starting on the first one.
  EXPECT_EQ(dialog.DaysValue(), 7);
  dialog.lbxRanges->setCurrentRow(1);
  EXPECT_EQ(dialog.DaysValue(), 30);
  // Without a range list, the reschedule dialog still opens and reports 0 days.
  TfrmQuickJump empty(TfrmQuickJump::Reschedule, nullptr);
  EXPECT_EQ(empty.windowTitle(), QStringLiteral("Quick Reschedule"));
  EXPECT_EQ(empty.DaysValue(), 0);
}

TEST(DateDialogs, GoToDateOffersTheViews) {
  // vk7Days is shown as "Week Calendar"; row 4 of the list stands for vkMonth, and changing the
  // view leaves the chosen date as it was.
  TfrmDateSelector dialog(Day(2025, 6, 11), vk7Days);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Go to Date"));
  EXPECT_EQ(dialog.cboShowIn->currentText(), QStringLiteral("Week Calendar"));
  dialog.cboShowIn->setCurrentIndex(4);
  EXPECT_EQ(dialog.Kind(), vkMonth);
  EXPECT_EQ(dialog.Date(), Day(2025, 6, 11));
}

}  // namespace
}  // namespace cal
