// The year planner's dialogs: the event editor's date rules and what OK
// writes, the planner key's boxes, colours and captions, and both reached
// from the planner grid.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "calendar/editors/fPlannerEventEditor.h"
#include "calendar/editors/fPlannerKey.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"

namespace cal {
namespace {

// Dates as the whole-day TDateTime values the editors compare.
base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

// A three-day event from 3 to 5 Mar with type 5; EventID is set so the test can check Save keeps
// it.
TPlannerEvent Event() {
  TPlannerEvent e;
  e.EventID = QStringLiteral("E1");
  e.Description = QStringLiteral("Fair");
  e.StartDate = Day(2026, 3, 3);
  e.EndDate = Day(2026, 3, 5);
  e.EventTypeIndex = 5;
  return e;
}

TEST(PlannerEventEditor, LoadsTheEventWithTheGridsCaptions) {
  TqkPlannerGrid grid;
  // The -1 first members are given only to build the categories; only the captions are used here.
  grid.EventCategories = {{-1, QStringLiteral("Work")}, {-1, QStringLiteral("Home")}};
  TPlannerEvent e = Event();
  e.EventCategory = QStringLiteral("Home");
  e.Confidential = true;
  TfrmPlannerEventEditor editor(grid, e);
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Event Editor"));
  // The default grid has 15 types, and index 5 is shown by its caption "Trade Show".
  EXPECT_EQ(editor.cbEventTypes->count(), 15);
  EXPECT_EQ(editor.cbEventTypes->currentText(), QStringLiteral("Trade Show"));
  // Days = 5 - 3 + 1 = 3.
  EXPECT_EQ(editor.edtDays->Value(), 3);
  EXPECT_EQ(editor.cbCategories->currentText(), QStringLiteral("Home"));
  EXPECT_TRUE(editor.ckbConfidential->isChecked());
}

TEST(PlannerEventEditor, DaysMoveUntilAndDatesRecountDays) {
  TqkPlannerGrid grid;
  TqkScriptedPrompt prompt;
  TqkCountingSound sound;
  TfrmPlannerEventEditor editor(grid, Event(), &prompt, &sound);
  // Until = 3 + 10 - 1, which is 12 Mar.
  editor.edtDays->SetValue(10);
  EXPECT_EQ(QDateToDay(editor.deUntil->date()), Day(2026, 3, 12));
  // Moving From to 10 Mar recounts Days as 12 - 10 + 1 = 3.
  editor.deFrom->setDate(QDate(2026, 3, 10));
  EXPECT_EQ(editor.edtDays->Value(), 3);
  // A From after Until: beep, message, the From goes back.
  editor.deFrom->setDate(QDate(2026, 3, 20));
  EXPECT_EQ(sound.Beeps, 1);
  EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Starting date cannot be after ending date!")});
  EXPECT_EQ(editor.deFrom->date(), QDate(2026, 3, 10));
  EXPECT_EQ(editor.edtDays->Value(), 3);

  editor.edtDescription->setText(QStringLiteral("Trade fair"));
  editor.memNotes->setPlainText(QStringLiteral("Stand 12"));
  editor.cbEventTypes->setCurrentIndex(2);
  // A fresh copy is saved into, so the EventID check shows Save leaves that field alone.
  TPlannerEvent out = Event();
  editor.Save(out);
  EXPECT_EQ(out.Description, QStringLiteral("Trade fair"));
  EXPECT_EQ(out.StartDate, Day(2026, 3, 10));
  EXPECT_EQ(out.EndDate, Day(2026, 3, 12));
  EXPECT_EQ(out.Notes, QStringLiteral("Stand 12"));
  EXPECT_EQ(out.EventTypeIndex, 2);
  EXPECT_EQ(out.EventID, QStringLiteral("E1"));
}

TEST(PlannerKey, BoxesInColumnsOfTheKeyRows) {
  // (500 - 20 - 4) / 5 = 95, using integer division.
  EXPECT_EQ(PlannerKeyBoxWidth(500, 5), (500 - 20 - 4) / 5);
  // 15 types in 3 rows give 5 columns.
  TfrmPlannerKey key(DefaultEventTypes(), 3);
  EXPECT_EQ(key.windowTitle(), QStringLiteral("Planner Key"));
  EXPECT_EQ(key.grpKeyNames->title(), QStringLiteral(" Key names "));
  EXPECT_EQ(key.Columns(), 5);
  key.show();
  QApplication::processEvents();
  const int width = PlannerKeyBoxWidth(key.grpKeyNames->width(), 5);
  // Type 3 starts the second column, type 4 is under it 6 pixels lower.
  EXPECT_EQ(key.Box(3)->x(), 4 + width + 4);
  EXPECT_EQ(key.Box(3)->y(), key.Box(0)->y());
  EXPECT_EQ(key.Box(4)->y(), key.Box(3)->y() + key.Box(3)->height() + 6);
  EXPECT_EQ(key.Box(0)->width(), width);
  EXPECT_EQ(key.Box(0)->palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST(PlannerKey, ColoursAndCaptionsGoBackToTheTypes) {
  TfrmPlannerKey key(DefaultEventTypes(), 3);
  // A fixed chooser stands in for the colour dialog and always answers navy.
  key.ChooseColor = [](QColor& c) {
    c = QColor(0, 0, 128);
    return true;
  };
  key.ChooseBackground(1);
  key.ChooseFont(1);
  key.Box(1)->setText(QStringLiteral("Bank Holiday"));
  const std::vector<TEventType> types = key.Types();
  EXPECT_EQ(types[1].Caption, QStringLiteral("Bank Holiday"));
  EXPECT_EQ(types[1].Color, clNavy);
  EXPECT_EQ(types[1].FontColor, clNavy);
  EXPECT_EQ(types[0].Caption, QStringLiteral("Vacation"));
  // Cancelled colour choice changes nothing.
  key.ChooseColor = [](QColor&) { return false; };
  key.ChooseBackground(0);
  EXPECT_EQ(key.Types()[0].Color, clRed);
}

TEST(PlannerDialogs, TheGridsEditorSavesAndItsCancelMakesNothing) {
  TqkPlannerGrid grid;
  grid.SetYear(2026);
  TqkPlannerEditorDialogs dialogs;
  grid.SetDialogs(&dialogs);
  test::TModalDriver driver;
  // The driver answers the next modal dialog, here by typing a description and pressing OK.
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<TfrmPlannerEventEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->edtDescription->setText(QStringLiteral("Holiday"));
    QTest::mouseClick(editor->btnOk, Qt::LeftButton);
  });
  // CreateEvent returns the new event's index, 0 for the first. After Cancel it returns -1 and
  // adds nothing.
  EXPECT_EQ(grid.CreateEvent(Day(2026, 8, 3), Day(2026, 8, 14)), 0);
  ASSERT_EQ(grid.Events().size(), 1u);
  EXPECT_EQ(grid.Events()[0].Description, QStringLiteral("Holiday"));
  driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<TfrmPlannerEventEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(grid.CreateEvent(Day(2026, 9, 3), Day(2026, 9, 4)), -1);
  EXPECT_EQ(grid.Events().size(), 1u);
  driver.Then([](QWidget* modal) {
    // EditKey opens the planner key; renaming box 0 and pressing OK must rename the grid's type 0.
    auto* key = qobject_cast<TfrmPlannerKey*>(modal);
    ASSERT_NE(key, nullptr);
    key->Box(0)->setText(QStringLiteral("Leave"));
    QTest::mouseClick(key->btnOk, Qt::LeftButton);
  });
  EXPECT_TRUE(grid.EditKey());
  EXPECT_EQ(grid.EventTypes[0].Caption, QStringLiteral("Leave"));
}

}  // namespace
}  // namespace cal
