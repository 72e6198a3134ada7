// The recurrence editor, driven through its widgets: every kind of pattern
// survives load + OK unchanged, edits update the summary and the written
// pattern, invalid input keeps the form open and writes nothing, every way of
// closing without OK is Cancel, and the appointment editor's Recurrence...
// button makes a stored series.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QRadioButton>
#include <QTest>

#include "base/FormatSettings.h"
#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fEventDialogs.h"
#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkRecurrenceText.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkSpinEdit.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// The anchor day of most cases: a Monday, so Monday + 2 is that week's Wednesday and Monday + 7
// the next Monday, as MondaysAndWednesdays steps by 7. The fixture clock stands two days later at
// 8:00.
const base::TDateTime Monday = Day(2025, 6, 9);

// A pattern in the editor's own encoding (week from Monday), from user terms.
TqkRecurrencePattern Pattern(const TqkPatternTerms& terms, base::TDateTime start, base::TDateTime end,
                             TqkRecurrenceEndType endType, int count = -1, TqkWeekEndMove move = wemNothing) {
  // The editor's week starts on Monday, so the patterns it writes come back in this encoding;
  // SetTerms turns the user terms into the model's fields before the dates and end are set.
  TqkRecurrencePattern p;
  p.StartOfWeek = swMon;
  p.SetTerms(terms);
  p.StartDate = start;
  p.EndDate = end;
  p.RecurEndType = endType;
  // Only a count-ended pattern keeps its count in Duration; every other end type stores -1, which
  // is what the round trip compares against.
  p.Duration = endType == retCount ? count : -1;
  p.WeekEndMove = move;
  return p;
}

// Only the kind and the interval are set; the day, month, position and dates keep their defaults
// until a case sets them.
TqkPatternTerms Terms(TqkPatternKind kind, int every = 1) {
  TqkPatternTerms t;
  t.Kind = kind;
  t.Every = every;
  return t;
}

// What OK writes for a loaded pattern: unless it ends by date, the end date
// follows the last date of the expansion (with the end time).
TqkRecurrencePattern Written(TqkRecurrencePattern p) {
  // A pattern ending by date keeps its end. Any other end type has its end moved to the last
  // expanded date at the end's time of day: every 3 days from June 9 at 9-10, five times, gives
  // June 9, 12, 15, 18 and 21, so the end becomes June 21 at 10:00.
  if (p.RecurEndType != retEndDate) {
    const TqkDateList dates = p.Expand();
    // DateAt(Count() - 1) needs at least one date, so it is used only on patterns that expand to
    // some dates.
    p.EndDate = DayPlusMinutes(dates.DateAt(dates.Count() - 1), MinuteOfDay(p.EndDate));
  }
  return p;
}

// Each test gets a fixed clock (Wednesday June 11, 8:00), a prompt that records instead of asking,
// a beep counter, and an appointment collection wired to them, so editors opened through the
// collection use the same services.
class RecurrenceEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Clock.Set(At(Day(2025, 6, 11), 8, 0));
    Services.Prompt = &Prompt;
    Services.Clock = &Clock;
    Services.Sound = &Sound;
    Services.Dialogs = &Dialogs;
    Appts.SetServices(Services);
  }

  // The subject "Team meeting" is the value later tests check to see whether an edit was kept or
  // rolled back.
  TqkAppointment* Make(base::TDateTime day, int h1, int h2) {
    TqkAppointment* a = Appts.NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h1));
    a->SetEndDate(day);
    a->SetEndTime(Hm(h2));
    a->SetSubject(QStringLiteral("Team meeting"));
    return a;
  }

  // A recurrence of an appointment on `p.StartDate`'s day, holding `p`.
  TqkRecurrence* Recurring(const TqkRecurrencePattern& p) {
    // The appointment always runs 9-10 on the pattern's start day, whatever times the pattern
    // holds; the new recurrence's pattern is then replaced by `p` as given.
    TqkAppointment* a = Make(base::DateOf(p.StartDate), 9, 10);
    TqkRecurrence* rec = Appts.Recurrences()->AddRecurrence(a, p.Rule);
    rec->Pattern = p;
    return rec;
  }

  // The request carries what the appointment editor passes: the range start as a date and the two
  // times as text taken from the pattern's start and end.
  static TqkRecurrenceEditRequest RequestFor(const TqkRecurrencePattern& p, bool appointment = true) {
    TqkRecurrenceEditRequest r;
    r.IsAppointment = appointment;
    r.RangeStart = base::DateOf(p.StartDate);
    r.StartTime = TimeText(p.StartDate);
    r.EndTime = TimeText(p.EndDate);
    return r;
  }

  // The fixture's prompt, sound and clock are passed in, so messages land in Prompt.Records() and
  // beeps in Sound.Beeps rather than in the collection's services.
  std::unique_ptr<TfrmRecurrenceEditor> Open(TqkRecurrence& rec, bool appointment = true) {
    return std::make_unique<TfrmRecurrenceEditor>(rec, RequestFor(rec.Pattern, appointment), nullptr, &Prompt,
                                                  &Sound, &Clock);
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  // Members are destroyed in reverse order of declaration, so Appts goes before the prompt, sound,
  // clock and dialogs its services point to.
  TqkEditorDialogs Dialogs{nullptr, &Prompt, &Sound};
  TqkServices Services;
  TqkAppointments Appts;
};

// --- round trips -------------------------------------------------------------------------

struct TRoundTripCase {
  const char* Name;
  TqkRecurrencePattern Pattern;
  // Looked up with findChild, so it must match the radio button's object name exactly.
  const char* CheckedRadio;  // the sub-option the controls must show
};

// One case for each kind of pattern, each of the three end types, and several weekend moves. Most
// cases run from Monday 9:00 to 10:00.
std::vector<TRoundTripCase> RoundTripCases() {
  const base::TDateTime s = At(Monday, 9), e = At(Monday, 10);
  TqkPatternTerms weekly = Terms(pkWeekly, 2);
  // The weekly edit test builds the same bits and expects them to be written as "MO WE".
  weekly.WeekDays = WeekDayBit(2) | WeekDayBit(4);
  TqkPatternTerms monthDay = Terms(pkMonthlyByDay);
  monthDay.Day = 14;
  TqkPatternTerms monthPos = Terms(pkMonthlyByPosition, 2);
  monthPos.Position = rpLast;
  monthPos.DayCode = dcWeekendDay;
  TqkPatternTerms yearDay = Terms(pkYearlyByDay);
  yearDay.Month = 2;
  yearDay.Day = 29;
  TqkPatternTerms yearPos = Terms(pkYearlyByPosition);
  yearPos.Month = 3;
  yearPos.Position = rpSecond;
  yearPos.DayCode = dcTuesday;
  TqkPatternTerms custom = Terms(pkCustom);
  // The pattern's range runs from the first listed date to the last (Monday + 1 to Monday + 22),
  // so the expansion is just the three dates.
  custom.Dates = TqkDateList{static_cast<TqkDay>(Monday + 1), static_cast<TqkDay>(Monday + 11),
                             static_cast<TqkDay>(Monday + 22)};
  // February 29 repeated yearly with a count of four, moved to the nearest weekday, is the
  // yearly-by-day case where the day exists only in some years.
  const base::TDateTime leapDay = Day(2024, 2, 29);
  return {
      {"every 3 days, 5 times", Pattern(Terms(pkDaily, 3), s, e, retCount, 5), "rbDEveryDay"},
      {"every 2 days moved to Monday", Pattern(Terms(pkDaily, 2), s, e, retCount, 6, wemMonday), "rbDEveryDay"},
      {"every weekday until June 30",
       Pattern(Terms(pkWeekdays), s, At(Day(2025, 6, 30), 10), retEndDate), "rbDEveryWeekDay"},
      {"Monday and Wednesday every 2 weeks", Pattern(weekly, s, e, retCount, 6), "rbWeekly"},
      {"day 14 monthly to Friday, until December",
       Pattern(monthDay, s, At(Day(2025, 12, 31), 10), retEndDate, -1, wemFriday), "rbMonthByDay"},
      {"last weekend day every 2 months, for a period",
       Pattern(monthPos, s, At(Day(2026, 3, 31), 10), retPeriod), "rbMonthByPosition"},
      {"February 29 yearly, nearest weekday",
       Pattern(yearDay, At(leapDay, 9), At(leapDay, 10), retCount, 4, wemWeekDay), "rbYearByMonth"},
      {"second Tuesday of March", Pattern(yearPos, s, e, retCount, 3), "rbYearByDay"},
      {"custom dates", Pattern(custom, At(Monday + 1, 9), At(Monday + 22, 10), retEndDate), "rbCustom"},
  };
}

TEST_F(RecurrenceEditorTest, EveryKindOfPatternSurvivesLoadAndOk) {
  for (const TRoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.Name);
    // The case is checked first, so a bad case fails here with the model's own message instead of
    // as an editor difference.
    ASSERT_TRUE(c.Pattern.IsValid()) << c.Pattern.Validate();
    TqkRecurrence* rec = Recurring(c.Pattern);
    auto editor = Open(*rec);
    auto* radio = editor->findChild<QRadioButton*>(QString::fromLatin1(c.CheckedRadio));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(editor->CurrentRule(), c.Pattern.Rule);
    // The end radio follows the end type: by date shows End by, by count End after, and the
    // remaining type (a period) the For option.
    const char* endRadio = c.Pattern.RecurEndType == retEndDate ? "rbEndBy"
                           : c.Pattern.RecurEndType == retCount ? "rbEndAfter"
                                                                : "rbFor";
    EXPECT_TRUE(editor->findChild<QRadioButton*>(QString::fromLatin1(endRadio))->isChecked());
    // The preview must equal the model's own expansion, so the form and the model expand the same
    // way.
    EXPECT_EQ(editor->PreviewDates(), c.Pattern.Expand());
    if (c.Pattern.Rule == rrCustom) {
      EXPECT_EQ(editor->lbxCustomDates->count(), 3);
    }
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(rec->EditorResult, rerConfirmed);
    // Fields are compared one by one and dates to the minute, against Written because OK moves the
    // end date of patterns that do not end by date.
    const TqkRecurrencePattern expected = Written(c.Pattern);
    EXPECT_EQ(rec->Pattern.Rule, expected.Rule);
    EXPECT_EQ(rec->Pattern.RuleType, expected.RuleType);
    EXPECT_EQ(rec->Pattern.Interval, expected.Interval);
    EXPECT_EQ(rec->Pattern.Modifier, expected.Modifier);
    EXPECT_EQ(rec->Pattern.OccurSpecifier, expected.OccurSpecifier);
    EXPECT_EQ(rec->Pattern.Duration, expected.Duration);
    EXPECT_EQ(rec->Pattern.WeekEndMove, expected.WeekEndMove);
    EXPECT_EQ(MinutesBetween(expected.StartDate, rec->Pattern.StartDate), 0);
    EXPECT_EQ(MinutesBetween(expected.EndDate, rec->Pattern.EndDate), 0);
    // Moving the end date to the last occurrence must not add or drop any date.
    EXPECT_EQ(rec->Pattern.Expand(), c.Pattern.Expand());
    EXPECT_EQ(rec->ApptStartTime, TimeText(c.Pattern.StartDate));
  }
  // No case showed a message: OK accepted all nine patterns without complaint.
  EXPECT_TRUE(Prompt.Records().empty());
}

// --- editing -----------------------------------------------------------------------------

TEST_F(RecurrenceEditorTest, WeeklyEditUpdatesSummaryAndWrittenPattern) {
  // As a new recurrence for a Monday 9-10 appointment is opened.
  TqkRecurrencePattern fresh;
  // Only the rule, the times and the end type are set, as for a recurrence that has just been
  // made; the form supplies the rest, checking the start's weekday.
  fresh.Rule = rrWeekly;
  fresh.StartDate = At(Monday, 9);
  fresh.EndDate = At(Monday, 10);
  fresh.RecurEndType = retCount;
  TqkRecurrence* rec = Recurring(fresh);
  auto editor = Open(*rec);
  EXPECT_TRUE(editor->rbWeekly->isChecked());
  EXPECT_TRUE(editor->pnlWeekly->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->pnlDaily->isVisibleTo(editor.get()));
  // cbDay runs Sunday to Saturday, so index 1 is Monday (the start's day) and index 3 is
  // Wednesday.
  EXPECT_TRUE(editor->cbDay[1]->isChecked());  // the start's day
  // The weekend handling combo is disabled for weekly patterns.
  EXPECT_FALSE(editor->cboHandleWeekend->isEnabled());

  // The click goes near the left edge, where the check box draws its box, rather than at the
  // widget's centre.
  QTest::mouseClick(editor->cbDay[3], Qt::LeftButton, {}, QPoint(5, editor->cbDay[3]->height() / 2));
  ASSERT_TRUE(editor->cbDay[3]->isChecked());
  editor->spedtWeekInterval->SetValue(2);
  // The count typed as a user types it: the end date and the sentence follow.
  editor->spedtOccurrence->selectAll();
  QTest::keyClicks(editor->spedtOccurrence, "6");

  TqkPatternTerms weekly = Terms(pkWeekly, 2);
  weekly.WeekDays = WeekDayBit(2) | WeekDayBit(4);
  // Monday and Wednesday every two weeks from June 9, six times: June 9, 11, 23, 25, July 7 and 9;
  // Written moves the end to July 9 at 10:00.
  const TqkRecurrencePattern expected = Written(Pattern(weekly, At(Monday, 9), At(Monday, 10), retCount, 6));
  const TqkDateList dates = expected.Expand();
  ASSERT_EQ(dates.Count(), 6);
  EXPECT_EQ(editor->PreviewDates(), dates);
  // The summary must be exactly the model's sentence for the expected pattern under default format
  // settings.
  EXPECT_EQ(editor->memOccurDescription->toPlainText().toStdString(),
            GetPatternText(expected, base::FormatSettings()));
  EXPECT_NE(editor->memOccurDescription->toPlainText().indexOf(QStringLiteral("every 2 weeks on Monday and Wednesday")),
            -1);
  // The End by date follows the sixth date even though the pattern ends after a count.
  EXPECT_EQ(editor->dtEndBy->CurDate(), dates.DateAt(5));

  QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  EXPECT_EQ(rec->Pattern.Modifier, "MO WE");
  EXPECT_EQ(rec->Pattern.Interval, 2);
  EXPECT_EQ(rec->Pattern.Duration, 6);
  EXPECT_EQ(rec->Pattern.RecurEndType, retCount);
  EXPECT_EQ(MinutesBetween(rec->Pattern.EndDate, At(dates.DateAt(5), 10)), 0);
}

// Starting from a weekly recurrence, clicking Monthly presets both monthly options from the range
// start's day.
TEST_F(RecurrenceEditorTest, SwitchingToMonthlyPresetsThePositionOfTheRangeStart) {
  // The expected index is (day - 1) / 7 except when the same weekday a week later is in the next
  // month, which expects last (4): May 25 gives 4 though (25 - 1) / 7 is 3, June 22 gives 3 since
  // June 29 follows, and June 24 gives 4 since June has 30 days.
  struct {
    base::TDateTime Start;
    int Position;  // first .. fourth, 4 = last
  } cases[] = {{Day(2025, 5, 14), 1}, {Day(2025, 5, 7), 0}, {Day(2025, 5, 25), 4}, {Day(2025, 6, 22), 3}, {Day(2025, 6, 24), 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    TqkRecurrencePattern p;
    p.Rule = rrWeekly;
    p.StartDate = At(c.Start, 9);
    p.EndDate = At(c.Start, 10);
    TqkRecurrence* rec = Recurring(p);
    auto editor = Open(*rec);
    // The click goes through the radio button, as a user switches the rule.
    QTest::mouseClick(editor->rbMonthly, Qt::LeftButton, {}, QPoint(5, editor->rbMonthly->height() / 2));
    EXPECT_TRUE(editor->pnlMonthly->isVisibleTo(editor.get()));
    EXPECT_EQ(editor->cboMonthPosition->currentIndex(), c.Position);
    int y = 0, m = 0, d = 0;
    base::DecodeDate(c.Start, y, m, d);
    // The by-day option shows the start's day of the month and is the option left checked.
    EXPECT_EQ(editor->spedtMonthDay->Value(), d);
    EXPECT_TRUE(editor->rbMonthByDay->isChecked());
  }
}

TEST_F(RecurrenceEditorTest, TheLastWeeklyDayCannotBeUnchecked) {
  TqkRecurrencePattern p;
  p.Rule = rrWeekly;
  p.StartDate = At(Monday, 9);
  p.EndDate = At(Monday, 10);
  p.RecurEndType = retCount;
  TqkRecurrence* rec = Recurring(p);
  auto editor = Open(*rec);
  ASSERT_TRUE(editor->cbDay[1]->isChecked());
  // click() toggles the box as a user would; the form must turn it back on.
  editor->cbDay[1]->click();
  EXPECT_TRUE(editor->cbDay[1]->isChecked());
  // The refusal is signalled by exactly one beep and no message.
  EXPECT_EQ(Sound.Beeps, 1);
  // The form shows ten dates for a recurrence made without a count, and the refused uncheck leaves
  // them unchanged.
  EXPECT_EQ(editor->PreviewDates().Count(), 10);
}

TEST_F(RecurrenceEditorTest, EndByBeforeStartIsRefusedAndCancelKeepsThePattern) {
  TqkPatternTerms daily = Terms(pkDaily, 1);
  const TqkRecurrencePattern original = Pattern(daily, At(Monday, 9), At(Monday + 4, 10), retEndDate);
  TqkRecurrence* rec = Recurring(original);
  // Not edited before, so Cancel must write CancelledEditorResult rather than keep a confirmation.
  rec->EditorResult = rerNotEdited;
  auto editor = Open(*rec);
  // Shown, so isVisible() tells whether the refused OK left the form open.
  editor->show();
  // An end five days before the start, together with a new interval, so a written pattern would
  // differ from the original.
  editor->dtEndBy->SetCurDate(Monday - 5);
  editor->spedtDDayCount->SetValue(3);
  QTest::mouseClick(editor->btnOK, Qt::LeftButton);
  // The refusal is exactly one message with this text.
  EXPECT_EQ(Prompt.Texts(), QStringList{QStringLiteral("The end date is before the start date.")});
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(rec->Pattern, original);
  QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(editor->result(), QDialog::Rejected);
  EXPECT_EQ(rec->Pattern, original);
  EXPECT_EQ(rec->EditorResult, TfrmRecurrenceEditor::CancelledEditorResult);
}

// --- closing -----------------------------------------------------------------------------

TEST_F(RecurrenceEditorTest, EscapeAndTheCloseButtonAreCancel) {
  const TqkRecurrencePattern original =
      Pattern(Terms(pkDaily, 2), At(Monday, 9), At(Monday, 10), retCount, 4);
  // Two ways of closing times two earlier editor results make four runs, each on a new recurrence.
  for (int way = 0; way < 2; ++way) {
    for (int before : {int(rerNotEdited), int(rerConfirmed)}) {
      SCOPED_TRACE(way == 0 ? "Escape" : "close");
      TqkRecurrence* rec = Recurring(original);
      rec->EditorResult = before;
      auto editor = Open(*rec);
      editor->show();
      // Edits that would change the pattern if anything were written.
      editor->spedtDDayCount->SetValue(5);
      editor->rbWeekly->click();
      // Escape and close() both reach done() with Rejected, so both must act as Cancel.
      if (way == 0) QTest::keyClick(editor.get(), Qt::Key_Escape);
      else editor->close();
      EXPECT_FALSE(editor->isVisible());
      EXPECT_EQ(editor->result(), QDialog::Rejected);
      EXPECT_EQ(rec->Pattern, original);
      // A pattern confirmed earlier stays confirmed; else it is cancelled.
      EXPECT_EQ(rec->EditorResult, before == rerConfirmed ? int(rerConfirmed)
                                                          : TfrmRecurrenceEditor::CancelledEditorResult);
    }
  }
}

TEST_F(RecurrenceEditorTest, RemoveRecurrenceAnswersThree) {
  TqkRecurrence* rec = Recurring(Pattern(Terms(pkDaily, 1), At(Monday, 9), At(Monday, 10), retCount, 3));
  rec->EditorResult = rerNotEdited;
  auto editor = Open(*rec);
  // Remove Recurrence is enabled for a recurrence that already has a pattern.
  ASSERT_TRUE(editor->btnRemoveRecurrence->isEnabled());
  editor->show();
  QTest::mouseClick(editor->btnRemoveRecurrence, Qt::LeftButton);
  EXPECT_EQ(editor->result(), TfrmRecurrenceEditor::RemoveResult);
  EXPECT_EQ(rec->EditorResult, rerRemoved);
}

TEST_F(RecurrenceEditorTest, NewTimesMoveThePatternTimesAndTheDuration) {
  TqkRecurrence* rec = Recurring(Pattern(Terms(pkDaily, 1), At(Monday, 9), At(Monday, 10), retCount, 3));
  auto editor = Open(*rec);
  // 9:00 to 10:00 shows the 60-minute entry of the duration list.
  EXPECT_EQ(editor->cboAppDuration->currentText(), DurationText(DurationIndexOf(60)));
  // setEditText alone does not commit a time; the form acts on editingFinished, emitted here as
  // when the field loses focus.
  editor->cboAppStartTime->setEditText(Hm(13, 30));
  emit editor->cboAppStartTime->lineEdit()->editingFinished();
  EXPECT_EQ(editor->cboAppEndTime->itemText(0), Hm(13, 30));  // the end list starts at the start
  editor->cboAppDuration->setCurrentIndex(DurationIndexOf(120));
  // activated is emitted by hand because setCurrentIndex alone does not emit it, and the form
  // reacts to the user's choice.
  emit editor->cboAppDuration->activated(DurationIndexOf(120));
  // 13:30 plus the 120-minute entry gives 15:30.
  EXPECT_EQ(editor->cboAppEndTime->currentText(), Hm(15, 30));
  editor->cboAppEndTime->setEditText(QStringLiteral("half past"));
  emit editor->cboAppEndTime->lineEdit()->editingFinished();
  // Text that is no time gets one message and is not taken as the end.
  ASSERT_EQ(Prompt.Records().size(), 1u);  // not a time
  editor->cboAppEndTime->setEditText(Hm(14, 10));
  emit editor->cboAppEndTime->lineEdit()->editingFinished();
  // 14:10 minus 13:30 is 40 minutes; that is not a list entry, so the text is built from hours and
  // minutes.
  EXPECT_EQ(editor->cboAppDuration->currentText(), QStringLiteral("0 hours  40 minutes"));
  editor->btnOK->click();
  // OK writes the new times into both the pattern's dates and the recurrence's time texts.
  EXPECT_EQ(MinuteOfDay(rec->Pattern.StartDate), 13 * 60 + 30);
  EXPECT_EQ(MinuteOfDay(rec->Pattern.EndDate), 14 * 60 + 10);
  EXPECT_EQ(rec->ApptStartTime, Hm(13, 30));
  EXPECT_EQ(rec->ApptEndTime, Hm(14, 10));
}

// Destroying the form while a bad time is still in an edit field must raise no message and change
// no pattern.
TEST_F(RecurrenceEditorTest, DestroyingTheFormWithATimeBeingTypedCallsNothingBack) {
  TqkRecurrence* rec = Recurring(Pattern(Terms(pkDaily, 1), At(Monday, 9), At(Monday, 10), retCount, 3));
  const TqkRecurrencePattern before = rec->Pattern;
  auto editor = Open(*rec);
  editor->show();
  // The window is made active so the edit field really holds focus when the form is destroyed.
  QApplication::setActiveWindow(editor.get());
  editor->cboAppStartTime->lineEdit()->setFocus();
  editor->cboAppStartTime->setEditText(QStringLiteral("not a time"));
  // Pending focus events are handled before the reset, so only the destruction itself could
  // trigger a callback.
  QApplication::processEvents();
  editor.reset();
  EXPECT_TRUE(Prompt.Records().empty());
  EXPECT_EQ(rec->Pattern, before);
}

TEST_F(RecurrenceEditorTest, ATaskHasNoAppointmentTimeGroup) {
  // A task's pattern has dates without times, and both forms are opened on the same recurrence.
  TqkRecurrence* rec = Recurring(Pattern(Terms(pkDaily, 1), Monday, Monday, retCount, 3));
  auto withTimes = Open(*rec, true);
  auto withoutTimes = Open(*rec, false);
  withTimes->show();
  withoutTimes->show();
  EXPECT_TRUE(withTimes->gbApptTime->isVisible());
  EXPECT_FALSE(withoutTimes->gbApptTime->isVisible());
  // The hidden time group takes no room, so the form without it asks for less height.
  EXPECT_LT(withoutTimes->sizeHint().height(), withTimes->sizeHint().height());
  // For a task the summary sentence begins with "Due ".
  EXPECT_EQ(withoutTimes->memOccurDescription->toPlainText().left(4), QStringLiteral("Due "));
}

TEST_F(RecurrenceEditorTest, CustomDatesAreAddedDeletedAndCleared) {
  TqkRecurrencePattern p;
  p.Rule = rrWeekly;
  p.StartDate = At(Monday, 9);
  p.EndDate = At(Monday, 10);
  TqkRecurrence* rec = Recurring(p);
  auto editor = Open(*rec);
  // Custom hides weekend handling, and Clear is disabled while no date is listed.
  editor->rbCustom->click();
  EXPECT_FALSE(editor->pnlHandleWeekend->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->btnClearCustomDates->isEnabled());
  // Monday + 10 is chosen twice; the list keeps it once and sorts the dates: +3, +10, +20.
  for (base::TDateTime d : {Monday + 10, Monday + 3, Monday + 10, Monday + 20})
    editor->cldrCustomDates->SetCalendarDate(d);
  ASSERT_EQ(editor->lbxCustomDates->count(), 3);  // in date order, each once
  EXPECT_EQ(editor->lbxCustomDates->item(0)->text().toStdString(), base::DateToStr(Monday + 3));
  // Delete stays disabled until a row is current.
  EXPECT_FALSE(editor->btnDeleteCustomDate->isEnabled());
  editor->lbxCustomDates->setCurrentRow(2);
  editor->btnDeleteCustomDate->click();
  ASSERT_EQ(editor->lbxCustomDates->count(), 2);
  // Deleting the last row makes the row before it current.
  EXPECT_EQ(editor->lbxCustomDates->currentRow(), 1);  // the previous one
  EXPECT_EQ(editor->PreviewDates(), (TqkDateList{static_cast<TqkDay>(Monday + 3), static_cast<TqkDay>(Monday + 10)}));
  editor->btnOK->click();
  EXPECT_EQ(rec->Pattern.Rule, rrCustom);
  EXPECT_EQ(rec->Pattern.CustomDates, editor->PreviewDates());
  // For Custom, the pattern's start moves to the first listed date.
  EXPECT_EQ(base::DateOf(rec->Pattern.StartDate), Monday + 3);
}

// --- through the appointment editor ----------------------------------------------------

TEST_F(RecurrenceEditorTest, AppointmentEditorMakesAStoredWeeklySeries) {
  // Appointments are saved into a store that keeps records in memory, so the test can inspect what
  // was written.
  TqkMemoryDataAction store;
  Appts.SetDataAction(&store);
  TqkAppointment* a = Make(Monday, 9, 10);
  // The driver hands each modal widget to the handlers in the order they were added.
  test::TModalDriver driver;
  bool sawEditor = false;
  driver.Then([&](QWidget* modal) {
    auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
    if (!rec) return;
    sawEditor = true;
    // One click adds Wednesday to the Monday the form checked from the start.
    rec->cbDay[3]->click();  // Wednesday beside the start's Monday
    rec->btnOK->click();
  });
  // Not shown: the (modal) appointment editor would be the driver's first
  // modal widget.
  TfrmAppointmentEditor editor(*a, Min15);
  ASSERT_TRUE(editor.btnRecurrence->isEnabled());
  editor.btnRecurrence->click();
  ASSERT_TRUE(sawEditor);
  TqkRecurrence* rec = a->Recurrence();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->EditorResult, rerConfirmed);
  // Once a pattern is confirmed, the appointment editor shows its description label.
  EXPECT_TRUE(editor.lblRecurrenceDesc->isVisibleTo(&editor));
  editor.btnOK->click();
  EXPECT_EQ(editor.result(), QDialog::Accepted);

  ASSERT_EQ(store.SeriesRecords.size(), 1u);
  const TqkRecurrencePattern& stored = store.SeriesRecords.begin()->second.Pattern;
  EXPECT_EQ(stored.Rule, rrWeekly);
  EXPECT_EQ(stored.Modifier, "MO WE");
  EXPECT_EQ(stored.Interval, 1);
  // No count was typed, so the stored series keeps the default of ten occurrences, and ten
  // appointments result.
  EXPECT_EQ(stored.Duration, 10);
  EXPECT_EQ(store.SeriesRecords.begin()->second.RecurrenceID, a->RecurrenceID());
  ASSERT_TRUE(store.EventRecords.count(a->EventID()));
  EXPECT_EQ(rec->Occurrences().size(), 10u);
  EXPECT_EQ(Appts.Count(), 10);
}

// The dates Monday and Wednesday from `Monday` on, `count` of them.
std::vector<base::TDateTime> MondaysAndWednesdays(int count) {
  std::vector<base::TDateTime> days;
  for (base::TDateTime d = Monday; static_cast<int>(days.size()) < count; d += 7) {
    days.push_back(d);
    // The inner check keeps an odd count from adding one Wednesday too many.
    if (static_cast<int>(days.size()) < count) days.push_back(d + 2);
  }
  return days;
}

// The days of the appointments a reload from `store` makes for June 2025.
std::vector<base::TDateTime> ReloadedDays(TqkMemoryDataAction& store, const TqkServices& services,
                                          int* records = nullptr) {
  // A fresh collection loaded from the store for June shows what was saved, not what is still in
  // memory.
  TqkAppointments reloaded;
  reloaded.SetServices(services);
  store.LoadInto(reloaded, Day(2025, 6, 1), Day(2025, 6, 30));
  std::vector<base::TDateTime> days;
  for (int i = 0; i < reloaded.Count(); ++i) days.push_back(reloaded.Appointment(i)->StartDate());
  // Sorted, so the order in which the store loads records does not matter.
  std::sort(days.begin(), days.end());
  if (records) *records = static_cast<int>(store.EventRecords.size());
  return days;
}

// A stored single appointment opened as the planner opens it (ShowEditor)
// becomes a series through Recurrence...: weekly on Monday and Wednesday,
// ending after 5 (the fifth date shows in End by). Save and Close closes;
// its record is the series' master (one record, no exception fields), and a
// reload makes the five occurrences.
TEST_F(RecurrenceEditorTest, AStoredSingleAppointmentBecomesASeriesOfFive) {
  TqkMemoryDataAction store;
  Appts.SetDataAction(&store);
  TqkAppointment* a = Make(Monday, 9, 10);
  // Stored first as a single appointment, so the test covers turning an existing record into a
  // series; its id must survive.
  ASSERT_TRUE(Appts.DoAfterCreate(a));
  const QString id = a->EventID();
  test::TModalDriver driver;
  base::TDateTime endByShown = 0;
  bool closed = false;
  // The first handler gets the appointment editor that ShowEditor opens; its Recurrence... click
  // opens the recurrence editor, which the second handler gets.
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->btnRecurrence->isEnabled());
    editor->btnRecurrence->click();  // the recurrence editor: the next step
    EXPECT_TRUE(editor->lblRecurrenceDesc->isVisibleTo(editor));
    editor->btnOK->click();
    // The appointment editor is hidden after OK only when the save went through.
    closed = !editor->isVisible();
  });
  driver.Then([&](QWidget* modal) {
    auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->rbWeekly->isChecked());
    rec->cbDay[3]->click();  // Wednesday beside the start's Monday
    rec->rbEndAfter->click();
    rec->spedtOccurrence->SetValue(5);
    // With Monday and Wednesday, five times from June 9, the fifth date is June 23, shown in End
    // by.
    endByShown = rec->dtEndBy->CurDate();
    rec->btnOK->click();
  });
  EXPECT_TRUE(Appts.ShowEditor(a));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(endByShown, Day(2025, 6, 23));
  EXPECT_TRUE(Prompt.Records().empty()) << Prompt.Texts().join(QLatin1Char('|')).toStdString();

  // In memory: the appointment is the master of five.
  TqkRecurrence* rec = a->Recurrence();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Occurrences().size(), 5u);
  // The master has no exception fields, as it is not an exception of the series.
  EXPECT_TRUE(a->ExceptionFields().trimmed().isEmpty());
  EXPECT_EQ(a->EventID(), id);
  EXPECT_FALSE(rec->EditSeries());
  // In the store: one record (the master's, the same id), one series, no
  // exception fields, no day entry left from the single appointment.
  ASSERT_EQ(store.SeriesRecords.size(), 1u);
  const auto& series = store.SeriesRecords.begin()->second;
  EXPECT_EQ(series.EventID, id);
  EXPECT_EQ(series.Pattern.Modifier, "MO WE");
  EXPECT_EQ(series.Pattern.Duration, 5);
  ASSERT_EQ(store.EventRecords.size(), 1u);
  EXPECT_EQ(store.EventRecords.begin()->first, id);
  EXPECT_TRUE(store.EventRecords[id].value(QStringLiteral("ExceptionFields")).toString().trimmed().isEmpty());
  // No day entry of the single appointment is left in the store.
  EXPECT_TRUE(store.DayEntries.empty());
  int records = 0;
  EXPECT_EQ(ReloadedDays(store, Services, &records), MondaysAndWednesdays(5));
  // The five appointments of the reload come from one stored event record.
  EXPECT_EQ(records, 1);
}

// Escape in the recurrence editor: the appointment stays single, in memory
// and in the store, and Save and Close still saves it.
TEST_F(RecurrenceEditorTest, EscapeInTheRecurrenceEditorLeavesTheAppointmentSingle) {
  TqkMemoryDataAction store;
  Appts.SetDataAction(&store);
  TqkAppointment* a = Make(Monday, 9, 10);
  ASSERT_TRUE(Appts.DoAfterCreate(a));
  test::TModalDriver driver;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->btnRecurrence->click();
    // After Escape the appointment editor shows no recurrence description and keeps its date
    // fields.
    EXPECT_FALSE(editor->lblRecurrenceDesc->isVisibleTo(editor));
    EXPECT_TRUE(editor->pnlDates->isVisibleTo(editor));
    // A later edit shows that Save and Close still saves the appointment as a single one.
    editor->edtSubject->setText(QStringLiteral("Team lunch"));
    editor->btnOK->click();
  });
  driver.Then([&](QWidget* modal) {
    auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
    ASSERT_NE(rec, nullptr);
    rec->cbDay[3]->click();
    QTest::keyClick(rec, Qt::Key_Escape);
  });
  EXPECT_TRUE(Appts.ShowEditor(a));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_EQ(a->Recurrence(), nullptr);
  EXPECT_TRUE(a->RecurrenceID().isEmpty());
  EXPECT_EQ(Appts.Recurrences()->Count(), 0);
  EXPECT_TRUE(store.SeriesRecords.empty());
  EXPECT_EQ(store.EventRecords[a->EventID()].value(QStringLiteral("Subject")).toString(), QStringLiteral("Team lunch"));
  EXPECT_EQ(ReloadedDays(store, Services), std::vector<base::TDateTime>{Monday});
}

// Save and Close refused half-way (the new series conflicts and the user
// cancels the conflict dialog): the editor stays open, the appointment has
// its old values back, and Cancel then leaves it exactly as it was, in
// memory and in the store.
TEST_F(RecurrenceEditorTest, ARefusedSeriesLeavesTheAppointmentWhereItWas) {
  TqkMemoryDataAction store;
  Appts.SetDataAction(&store);
  // With warnings on, saving checks for conflicts and shows the conflict dialog.
  Appts.ConflictingAppt = caWarning;
  // The Dentist appointment takes the series' Wednesday slot, 9-10.
  TqkAppointment* dentist = Make(Monday + 2, 9, 10);
  dentist->SetSubject(QStringLiteral("Dentist"));
  ASSERT_TRUE(Appts.DoAfterCreate(dentist));
  TqkAppointment* a = Make(Monday, 9, 10);
  ASSERT_TRUE(Appts.DoAfterCreate(a));
  test::TModalDriver driver;
  bool stayedOpen = false;
  QString subjectWhileOpen;
  base::TDateTime startWhileOpen = 0;
  QStringList conflictRows;
  driver.Then([&](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->edtSubject->setText(QStringLiteral("Planning"));
    editor->cboStartTime->setEditText(Hm(8, 30));
    editor->btnRecurrence->click();
    // The conflict dialog's handler cancels, so this OK returns with the editor still open.
    editor->btnOK->click();  // the conflict dialog; Cancel there
    stayedOpen = editor->isVisible();
    // Read while the editor is open: the subject and start typed there must not be on the
    // appointment yet.
    subjectWhileOpen = a->Subject();
    startWhileOpen = a->StartDateTime();
    editor->btnCancel->click();
  });
  driver.Then([](QWidget* modal) {
    auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
    ASSERT_NE(rec, nullptr);
    rec->cbDay[3]->click();
    rec->rbEndAfter->click();
    rec->spedtOccurrence->SetValue(3);
    rec->btnOK->click();
  });
  driver.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<TfrmConflictDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    for (int row = 0; row < dialog->grdConflicts->rowCount(); ++row)
      conflictRows << dialog->grdConflicts->item(row, 2)->text();
    dialog->btnCancel->click();
  });
  // ShowEditor answers false because the editor was cancelled in the end.
  EXPECT_FALSE(Appts.ShowEditor(a));
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_EQ(conflictRows, QStringList{QStringLiteral("Dentist")});
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(subjectWhileOpen, QStringLiteral("Team meeting"));
  EXPECT_EQ(startWhileOpen, At(Monday, 9));
  EXPECT_EQ(a->Subject(), QStringLiteral("Team meeting"));
  EXPECT_EQ(a->StartDateTime(), At(Monday, 9));
  EXPECT_EQ(a->EndDateTime(), At(Monday, 10));
  EXPECT_EQ(a->Recurrence(), nullptr);
  EXPECT_TRUE(a->ExceptionFields().isEmpty());
  EXPECT_TRUE(store.SeriesRecords.empty());
  EXPECT_EQ(store.EventRecords[a->EventID()].value(QStringLiteral("Subject")).toString(),
            QStringLiteral("Team meeting"));
  // Only the single Monday and the Dentist's Wednesday come back from the store.
  EXPECT_EQ(ReloadedDays(store, Services), (std::vector<base::TDateTime>{Monday, Monday + 2}));
}

// Each answer of the conflict dialog for a new series of three (Monday,
// Wednesday, next Monday) whose Wednesday is taken: what Save and Close then
// stores.
TEST_F(RecurrenceEditorTest, TheConflictDialogsAnswerDecidesTheSeries) {
  struct TCase {
    const char* Name;
    const char* Radio;  // nullptr: Cancel
    bool Saved;
    // Create anyway keeps both Wednesdays; cancelling the affected date drops the series'
    // Wednesday from its three dates.
    std::vector<base::TDateTime> Days;  // the reload, "Dentist" included
  };
  const TCase cases[] = {
      {"Cancel", nullptr, false, {Monday, Monday + 2}},
      {"do not create", "rbDoNotCreate", false, {Monday, Monday + 2}},
      {"create anyway", "rbCreateAnyway", true, {Monday, Monday + 2, Monday + 2, Monday + 7}},
      {"cancel the affected", "rbCancelAffected", true, {Monday, Monday + 2, Monday + 7}},
  };
  // Each answer gets its own store and collection, so no case sees another's records.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TqkMemoryDataAction store;
    TqkAppointments appts;
    appts.SetServices(Services);
    appts.SetDataAction(&store);
    appts.ConflictingAppt = caWarning;
    auto make = [&](base::TDateTime day, const char* subject) {
      TqkAppointment* a = appts.NewAppointment();
      a->SetStartDate(day);
      a->SetEndDate(day);
      a->SetStartTime(Hm(9));
      a->SetEndTime(Hm(10));
      a->SetSubject(QString::fromLatin1(subject));
      EXPECT_TRUE(appts.DoAfterCreate(a));
      return a;
    };
    make(Monday + 2, "Dentist");
    TqkAppointment* a = make(Monday, "Team meeting");
    test::TModalDriver driver;
    bool open = false;
    driver.Then([&](QWidget* modal) {
      auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      editor->btnRecurrence->click();
      editor->btnOK->click();
      // Still open after OK means the save was refused; Cancel then lets ShowEditor return.
      open = editor->isVisible();
      if (open) editor->btnCancel->click();
    });
    driver.Then([](QWidget* modal) {
      auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal);
      ASSERT_NE(rec, nullptr);
      rec->cbDay[3]->click();
      rec->rbEndAfter->click();
      rec->spedtOccurrence->SetValue(3);
      rec->btnOK->click();
    });
    driver.Then([&](QWidget* modal) {
      auto* dialog = qobject_cast<TfrmConflictDlg*>(modal);
      ASSERT_NE(dialog, nullptr);
      // A case without a radio button answers with the dialog's Cancel.
      if (!c.Radio) {
        dialog->btnCancel->click();
        return;
      }
      dialog->findChild<QRadioButton*>(QLatin1String(c.Radio))->click();
      dialog->btnOk->click();
    });
    EXPECT_EQ(appts.ShowEditor(a), c.Saved);
    EXPECT_EQ(driver.Pending(), 0);
    // The appointment editor stays open exactly when nothing was saved.
    EXPECT_EQ(open, !c.Saved);
    EXPECT_EQ(store.SeriesRecords.size(), c.Saved ? 1u : 0u);
    EXPECT_EQ(ReloadedDays(store, Services), c.Days);
  }
}

TEST_F(RecurrenceEditorTest, CancellingTheAppointmentEditorDropsARecurrenceMadeThere) {
  TqkAppointment* a = Make(Monday, 9, 10);
  test::TModalDriver driver;
  // Only the recurrence editor is handled; any other modal widget is passed over.
  driver.Then([](QWidget* modal) {
    if (auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal)) rec->btnOK->click();
  });
  // Not shown: the (modal) appointment editor would be the driver's first
  // modal widget.
  TfrmAppointmentEditor editor(*a, Min15);
  editor.btnRecurrence->click();
  ASSERT_NE(a->Recurrence(), nullptr);
  // Escape rejects the appointment editor, which drops the recurrence made in it and clears the
  // recurrence ID.
  QTest::keyClick(&editor, Qt::Key_Escape);
  EXPECT_EQ(a->Recurrence(), nullptr);
  EXPECT_TRUE(a->RecurrenceID().isEmpty());
  EXPECT_EQ(Appts.Recurrences()->Count(), 0);
}

// A new appointment (not stored yet) given a recurrence and then cancelled:
// nothing at all reaches the store.
TEST_F(RecurrenceEditorTest, CancellingANewAppointmentsSeriesAsksNothingOfTheStore) {
  TqkMemoryDataAction store;
  Appts.SetDataAction(&store);
  test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->btnRecurrence->click();
    editor->btnCancel->click();
  });
  driver.Then([](QWidget* modal) {
    if (auto* rec = qobject_cast<TfrmRecurrenceEditor*>(modal)) rec->btnOK->click();
  });
  // Made through the collection, which opens the appointment editor itself; cancelling it makes
  // the call return nullptr.
  TqkAppointment* a = Appts.CreateAppointment(Hm(9), Hm(10), Monday, Monday, QStringLiteral("Lunch"), QString(), true, false,
                                                 false, -1, false, false);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(driver.Pending(), 0);
  EXPECT_EQ(Appts.Count(), 0);
  EXPECT_EQ(Appts.Recurrences()->Count(), 0);
  // The streamed message runs only when the check fails, so front() is read only when the list has
  // a request.
  EXPECT_TRUE(store.Requests().empty()) << store.Requests().front().Verb;
  EXPECT_TRUE(store.EventRecords.empty());
}

TEST_F(RecurrenceEditorTest, CancellingTheAppointmentEditorRestoresAnEditedPattern) {
  const TqkRecurrencePattern original = Pattern(Terms(pkDaily, 1), At(Monday, 9), At(Monday, 10), retCount, 5);
  TqkRecurrence* rec = Recurring(original);
  // The first occurrence is the master; with EditSeries on, the appointment editor edits the whole
  // series.
  TqkCustomEvent* master = rec->Occurrences().front();
  rec->SetEditSeries(true);
  test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<TfrmRecurrenceEditor*>(modal);
    if (!editor) return;
    editor->spedtDDayCount->SetValue(3);
    editor->btnOK->click();
  });
  TfrmAppointmentEditor editor(*static_cast<TqkAppointment*>(master), Min15);
  ASSERT_TRUE(editor.btnRecurrence->isEnabled());
  editor.btnRecurrence->click();
  // OK in the recurrence editor writes the new interval at once, before the appointment editor
  // closes.
  EXPECT_EQ(rec->Pattern.Interval, 3);
  EXPECT_EQ(rec->EditorResult, rerConfirmed);
  EXPECT_TRUE(editor.lblRecurrenceDesc->isVisibleTo(&editor));
  EXPECT_NE(editor.lblRecurrenceDesc->text().indexOf(QStringLiteral("every 3 days")), -1);
  QTest::keyClick(&editor, Qt::Key_Escape);
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  // Escape in the appointment editor restores the original pattern, turns series editing off and
  // keeps the master linked.
  EXPECT_EQ(rec->Pattern, original);
  EXPECT_NE(rec->EditorResult, rerConfirmed);
  EXPECT_FALSE(rec->EditSeries());
  EXPECT_EQ(master->Recurrence(), rec);
}

TEST_F(RecurrenceEditorTest, RemoveRecurrenceThroughTheAppointmentEditorEndsTheSeries) {
  TqkRecurrence* rec = Recurring(Pattern(Terms(pkDaily, 1), At(Monday, 9), At(Monday, 10), retCount, 5));
  auto* master = static_cast<TqkAppointment*>(rec->Occurrences().front());
  // The series is generated first, so five appointments exist before Remove Recurrence.
  ASSERT_TRUE(Appts.Recurrences()->GenerateSeries(rec, master, rgsNew, 0, 0));
  ASSERT_EQ(Appts.Count(), 5);
  rec->SetEditSeries(true);
  test::TModalDriver driver;
  driver.Then([](QWidget* modal) {
    if (auto* editor = qobject_cast<TfrmRecurrenceEditor*>(modal)) editor->btnRemoveRecurrence->click();
  });
  TfrmAppointmentEditor editor(*master, Min15);
  editor.btnRecurrence->click();
  EXPECT_EQ(rec->EditorResult, rerRemoved);
  // A removed recurrence hides the description label.
  EXPECT_FALSE(editor.lblRecurrenceDesc->isVisibleTo(&editor));
  editor.btnOK->click();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(master->Recurrence(), nullptr);
  EXPECT_TRUE(master->RecurrenceID().isEmpty());
  // OK in the appointment editor ends the series: the master is single again and its four other
  // occurrences are gone.
  EXPECT_EQ(Appts.Count(), 1);
  EXPECT_EQ(Appts.Recurrences()->Count(), 0);
}

}  // namespace
}  // namespace cal
