// The options dialog over a real journal file's options record: it loads
// the four values, keeps "Require password to restore" usable only with
// "Minimize to the System Tray", and writes all four back however it closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "app/JournalTestSupport.h"
#include "app/dOptions.h"
#include "app/fOptions.h"
#include "app/testsupport/InputSimulation.h"

namespace {

using testsupport::KeyClick;
using testsupport::MouseClick;

// Each test runs on a freshly opened journal file, so the options record the dialog reads and
// writes starts anew per test.
class OptionsDialogTest : public ::testing::Test {
protected:
  // Stops the test unless the fixture's OpenNewJournal returns a non-empty result; the dialogs
  // below need that open journal behind their options.
  void SetUp() override { ASSERT_FALSE(FJournal.OpenNewJournal().isEmpty()); }

  // Writes the four values through the setters in the same order the dialog writes them back.
  void Store(const QString& unit, bool autoSelect, bool minToTray, bool requirePassword) {
    TdmOptions& options = *FJournal.Options;
    options.SetUnitOfMeasure(unit);
    options.SetAutoSelectTab(autoSelect);
    options.SetMinToTray(minToTray);
    options.SetRequirePassword(requirePassword);
  }

  testsupport::TJournalFixture FJournal;
};

TEST_F(OptionsDialogTest, ShowsItsCaptionGroupAndChoices) {
  TfrmOptions dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(dialog.grpGeneral->title(), QStringLiteral("General"));
  const auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblUnitOfMeasure"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Unit of Measure:"));
  ASSERT_EQ(dialog.cboUnitOfMeasure->count(), 2);
  EXPECT_EQ(dialog.cboUnitOfMeasure->itemText(0), QStringLiteral("Centimeters"));
  EXPECT_EQ(dialog.cboUnitOfMeasure->itemText(1), QStringLiteral("Inches"));
  EXPECT_FALSE(dialog.cboUnitOfMeasure->isEditable());
  EXPECT_EQ(dialog.chkAutoSelectTab->text(), QStringLiteral("Auto-select journal/planner on date change"));
  EXPECT_EQ(dialog.chkMinToTray->text(), QStringLiteral("Minimize to the System Tray"));
  EXPECT_EQ(dialog.chkRequirePassword->text(), QStringLiteral("Require password to restore"));
  EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("&OK"));
  EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(OptionsDialogTest, LoadsTheFourValues) {
  const struct {
    const char* unit;
    bool autoSelect, minToTray, requirePassword;
    const char* shownUnit;
  } cases[] = {
      {"Inches", false, false, false, "Inches"},
      {"Centimeters", true, true, true, "Centimeters"},
      {"Inches", false, true, false, "Inches"},
      {"Centimeters", true, false, true, "Centimeters"},
      {"cm", false, false, false, "Centimeters"},  // any text but "Inches" means centimetres
  };
  // A new dialog per case, because the values are loaded only when the dialog is created.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    Store(QString::fromLatin1(c.unit), c.autoSelect, c.minToTray, c.requirePassword);
    TfrmOptions dialog;
    EXPECT_EQ(dialog.cboUnitOfMeasure->currentText(), QString::fromLatin1(c.shownUnit));
    EXPECT_EQ(dialog.chkAutoSelectTab->isChecked(), c.autoSelect);
    EXPECT_EQ(dialog.chkMinToTray->isChecked(), c.minToTray);
    EXPECT_EQ(dialog.chkRequirePassword->isChecked(), c.requirePassword);
    // The enabled state follows the stored MinToTray alone: in the fourth case RequirePassword is
    // checked but still disabled.
    EXPECT_EQ(dialog.chkRequirePassword->isEnabled(), c.minToTray);
  }
}

// Starts with MinToTray unchecked, so the three clicks give checked, unchecked, checked, and
// RequirePassword's enabled state must follow each one.
TEST_F(OptionsDialogTest, RequirePasswordIsUsableOnlyWhileMinimizeIsChecked) {
  Store(QStringLiteral("Inches"), false, false, false);
  TfrmOptions dialog;
  dialog.show();
  for (bool expected : {true, false, true}) {
    MouseClick(dialog.chkMinToTray);
    EXPECT_EQ(dialog.chkMinToTray->isChecked(), expected);
    EXPECT_EQ(dialog.chkRequirePassword->isEnabled(), expected);
  }
}

TEST_F(OptionsDialogTest, EveryWayOfClosingWritesTheValuesBack) {
  // Four ways to close, all expected to have the same effect on the stored values.
  const struct {
    const char* name;
    std::function<void(TfrmOptions&)> close;
  } cases[] = {
      {"OK", [](TfrmOptions& d) { MouseClick(d.btnOK); }},
      {"Cancel", [](TfrmOptions& d) { MouseClick(d.btnCancel); }},
      {"Escape", [](TfrmOptions& d) { KeyClick(d.chkAutoSelectTab, Qt::Key_Escape); }},
      {"close box", [](TfrmOptions& d) { d.close(); }},
  };
  TdmOptions& options = *FJournal.Options;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the record before each case, so every case starts from Inches and three unchecked
    // boxes, and each edit below changes one value.
    Store(QStringLiteral("Inches"), false, false, false);
    // Records the order in which the options record announces the unit and tray changes.
    QStringList signalsSeen;
    auto unitConnection =
        QObject::connect(&options, &TdmOptions::UnitOfMeasureChanged, [&] { signalsSeen << QStringLiteral("unit"); });
    auto trayConnection = QObject::connect(&options, &TdmOptions::MinToTrayChanged, [&](bool on) {
      signalsSeen << (on ? QStringLiteral("tray on") : QStringLiteral("tray off"));
    });

    TfrmOptions dialog;
    dialog.show();
    dialog.cboUnitOfMeasure->setFocus();
    // With Inches current at index 1, Key_Up moves the non-editable combo to index 0, Centimeters.
    KeyClick(dialog.cboUnitOfMeasure, Qt::Key_Up);  // Inches -> Centimeters
    MouseClick(dialog.chkAutoSelectTab);
    MouseClick(dialog.chkMinToTray);
    // This click only takes effect because the previous click enabled the check box, so these
    // clicks must stay in this order.
    MouseClick(dialog.chkRequirePassword);
    c.close(dialog);
    // The lambdas hold references to this iteration's signalsSeen; disconnecting keeps the next
    // case's Store from reaching a list that no longer exists.
    QObject::disconnect(unitConnection);
    QObject::disconnect(trayConnection);

    // Closing must hide the dialog whichever way it is closed, including Cancel and Escape.
    EXPECT_FALSE(dialog.isVisible());
    // All four edited values are stored even for Cancel, Escape and the close box.
    EXPECT_EQ(options.UnitOfMeasure(), QStringLiteral("Centimeters"));
    EXPECT_TRUE(options.AutoSelectTab());
    EXPECT_TRUE(options.MinToTray());
    EXPECT_TRUE(options.RequirePassword());
    // UnitOfMeasure is written before MinToTray.
    EXPECT_EQ(signalsSeen, QStringList({QStringLiteral("unit"), QStringLiteral("tray on")}));
  }
}

}  // namespace
