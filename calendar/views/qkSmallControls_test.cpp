/*
 * Google tests that drive the spin edit, combos, colour picker, brush combo and header control as
 * real widgets, with QTest sending keys, clicks and focus changes and QSignalSpy counting emitted
 * signals. Spin-edit beeps go to a counting sink so refused keys can be counted. Each test builds
 * its own widgets.
 */
#include "calendar/views/qkSmallControls.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

TEST(SpinEdit, ClampsUnlessTheBoundsAreEqual) {
  struct TCase {
    const char* Name;
    int Min, Max, Given;
    const char* Text;
  } cases[] = {{"above the range", 1, 10, 15, "10"},
               {"below the range", 1, 10, -3, "1"},
               {"equal bounds: no clamp", 0, 0, 15, "15"},
               {"inside", 0, 100, 25, "25"}};
  // The equal-bounds case keeps 15 because Clamp skips clamping when MinValue equals MaxValue.
  for (const TCase& c : cases) {
    TqkSpinEdit spin;
    spin.SetRange(c.Min, c.Max);
    spin.SetValue(c.Given);
    EXPECT_EQ(spin.text(), c.Text) << c.Name;
  }
}

TEST(SpinEdit, StepsRefusesLettersAndReadsEmptyAsMinimum) {
  TqkCountingSound sound;
  TqkSpinEdit spin;
  spin.OnBeep = [&sound] { sound.Beep(); };
  spin.SetRange(0, 100);
  spin.Increment = 25;
  // The constructor writes "0" and SetRange leaves the text alone.
  EXPECT_EQ(spin.text(), "0");
  QTest::keyClick(&spin, Qt::Key_Up);
  QTest::keyClick(&spin, Qt::Key_Up);
  // Two Up presses add Increment twice: 0 + 25 + 25 = 50.
  EXPECT_EQ(spin.Value(), 50);
  QTest::keyClick(&spin, Qt::Key_A);
  // The letter is refused with one beep and not inserted.
  EXPECT_EQ(sound.Beeps, 1);
  EXPECT_EQ(spin.Value(), 50);
  spin.setReadOnly(true);
  QTest::keyClick(&spin, Qt::Key_Up);
  // Read-only turns Up into a beep without stepping.
  EXPECT_EQ(sound.Beeps, 2);
  EXPECT_EQ(spin.Value(), 50);
  spin.setText("");
  // An empty text reads as MinValue, here 0.
  EXPECT_EQ(spin.Value(), 0);
}

// A number typed into the edit is reported while typing, once per value;
// leaving the edit reports a typed value put back into the range, and
// passing through the edit without typing reports nothing.
TEST(SpinEdit, TypedValuesAreReported) {
  QWidget window;
  auto* spin = new TqkSpinEdit(&window);
  auto* other = new QLineEdit(&window);
  spin->SetRange(1, 50);
  spin->SetValue(10);
  window.show();
  // Focus changes reach the widgets only once the window is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy changed(spin, &TqkSpinEdit::ValueChanged);
  spin->setFocus();
  other->setFocus();
  // Focus-in records 10 as already reported, so leaving with 10 unchanged emits nothing.
  EXPECT_EQ(changed.count(), 0) << "passing through";
  spin->setFocus();
  spin->selectAll();
  // selectAll makes "5" replace "10", and 5 is reported because it lies in 1..50.
  QTest::keyClicks(spin, "5");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).toInt(), 5);
  other->setFocus();
  EXPECT_EQ(changed.count(), 1) << "5 was reported already";
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "75");  // 7 is reported, 75 is outside the range
  EXPECT_EQ(changed.last().at(0).toInt(), 7);
  other->setFocus();
  // Leaving clamps 75 to 50, rewrites the text and reports 50.
  EXPECT_EQ(spin->text(), "50");
  EXPECT_EQ(changed.last().at(0).toInt(), 50);
}

TEST(SmallCombos, MonthAndDayEntries) {
  const base::TFormatSettings us = base::UsEnglishFormatSettings();
  TqkMonthComboBox months(3, us);
  ASSERT_EQ(months.count(), 12);
  EXPECT_EQ(months.currentText(), "March");
  EXPECT_EQ(months.SelectedMonth(), 3);
  months.SetMonthFormat(jmfShort);
  // The rebuild reselects the construction month 3, now in short form.
  EXPECT_EQ(months.itemText(0), "Jan");
  EXPECT_EQ(months.SelectedMonth(), 3);
  months.SetSelectedMonth(12);
  EXPECT_EQ(months.currentText(), "Dec");

  TqkDayComboBoxEx days(2, us);
  // Seven weekdays plus three extended entries.
  ASSERT_EQ(days.count(), 10);
  const QStringList expected = {"day",     "weekday",  "weekend day", "Sunday",  "Monday",
                                "Tuesday", "Wednesday", "Thursday",   "Friday",  "Saturday"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(days.itemText(i), expected[i]);
  // Day 2 is Monday, found by name at index 4.
  EXPECT_EQ(days.SelectedDay(), 2);
  days.setCurrentIndex(1);
  // Index 1 is "weekday", whose data is 0.
  EXPECT_EQ(days.SelectedDay(), 0);
}

TEST(ColorPicker, ChoosingSetsTheColourAndReports) {
  TqkColorPicker picker;
  EXPECT_EQ(picker.size(), QSize(100, 27));
  // The button starts 2 + 23 pixels from the right; ColorRect stops 5 before it and 5 above the
  // bottom: (5,5)-(70,22).
  EXPECT_EQ(picker.ColorRect(), QRect(QPoint(5, 5), QPoint(100 - 2 - 23 - 5, 27 - 5)));
  QSignalSpy selected(&picker, &TqkColorPicker::SelectColor);
  picker.SetChooser([](QColor& c) {
    c = Qt::red;
    return true;
  });
  picker.Choose();
  EXPECT_EQ(picker.SelectedColor(), clRed);
  EXPECT_EQ(selected.size(), 1);
  picker.SetChooser([](QColor&) { return false; });
  picker.Choose();
  // The refusing chooser leaves the colour red.
  EXPECT_EQ(selected.size(), 1) << "Cancel changes nothing";
  picker.setEnabled(false);
  // changeEvent passes the disabled state to the button.
  EXPECT_FALSE(picker.findChild<QWidget*>("btnChooseColor")->isEnabled());
}

TEST(BrushCombo, EightStylesSolidFirst) {
  TqkComboBrushStyle combo;
  EXPECT_EQ(combo.count(), 8);
  EXPECT_EQ(TqkComboBrushStyle::BrushStyleOf(0), Qt::SolidPattern);
  EXPECT_EQ(TqkComboBrushStyle::BrushStyleOf(7), Qt::DiagCrossPattern);
}

TEST(HeaderControl, DragMovesAColumnToTheReleasedOne) {
  TqkHeaderControl header;
  std::vector<TqkHeaderColumn> cols(3);
  cols[0].Caption = "Subject";
  cols[1].Caption = "Due";
  cols[2].Caption = "Status";
  cols[2].Draggable = false;
  header.SetColumns(cols);
  // Default width 75 puts column edges at 75, 150 and 225.
  header.resize(300, 20);
  QSignalSpy selected(&header, &TqkHeaderControl::SelectColumn);
  QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(10, 5));
  // The press at x 10 grabs column 0; the release at x 160 lands in column 2, so Subject moves to
  // the end.
  QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(160, 5));
  EXPECT_EQ(header.HeaderColumns()[2].Caption, "Subject");
  EXPECT_EQ(selected.size(), 1);
  // Beyond the last column: to the last index.
  QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(10, 5));
  // Due is now first; x 290 is past 225, ColumnAt gives 3, which the release maps to the last
  // index.
  QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(290, 5));
  EXPECT_EQ(header.HeaderColumns()[2].Caption, "Due");
  // A column that may not be dragged stays.
  QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(10, 5));
  // Column 0 is now Status, not Draggable, so the press only selects it and the release moves
  // nothing.
  QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(160, 5));
  EXPECT_EQ(header.HeaderColumns()[0].Caption, "Status");
}

}  // namespace
}  // namespace cal
