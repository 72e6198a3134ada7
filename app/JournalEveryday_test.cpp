// Everyday use of the journal through the main window: the status bar, the
// Reopen list, the date box, the planner and goals pages, menus and search.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include "app/MainWindowTestSupport.h"
#include "app/DataViews.h"
#include "app/dWPActions.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkTaskGrid.h"

namespace {

using testsupport::TModalDriver;

// Each test starts with a freshly created journal open in the main window; Path keeps its file for
// the Reopen test.
class JournalEverydayTest : public testsupport::TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Path = CreateJournal();
    ASSERT_NE(Project(), nullptr);
  }
  QTextEdit* Edit() const { return Editor()->TextEdit(); }
  // Reads a status bar panel's text, looked up by its object name.
  QString Panel(const char* name) const { return Project()->sbarJournal->findChild<QLabel*>(name)->text(); }

  QString Path;
};

TEST_F(JournalEverydayTest, TheStatusBarFollowsTheCaret) {
  QTest::keyClicks(Edit(), "First line");
  QTest::keyClick(Edit(), Qt::Key_Return);
  QTest::keyClicks(Edit(), "abc");
  // After "abc" on the second line the caret follows the third character, so the panels show
  // column 4 and row 2; both count from 1.
  EXPECT_EQ(Panel("sbpColumn"), "Column:  4");
  EXPECT_EQ(Panel("sbpRow"), "Row:  2");
  // Ctrl+Home moves the caret to the start of the document, so both panels go back to 1.
  QTest::keyClick(Edit(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Panel("sbpColumn"), "Column:  1");
  EXPECT_EQ(Panel("sbpRow"), "Row:  1");
}

TEST_F(JournalEverydayTest, ANewJournalIsInTheReopenListAfterItIsClosed) {
  // After closing, the Reopen menu must hold exactly one action whose data is this journal's path.
  Window->actFileClose->trigger();
  QStringList entries;
  for (QAction* action : Window->mnuFileReopen->actions()) entries << action->data().toString();
  EXPECT_EQ(entries, QStringList{Path});
  // And the entry opens it.
  TModalDriver prompt([](QWidget* modal) {
    if (auto* ok = modal->findChild<QPushButton*>("btnOK")) QTest::mouseClick(ok, Qt::LeftButton);
  });
  Window->mnuFileReopen->actions().value(0)->trigger();
  EXPECT_NE(Project(), nullptr);
}

TEST_F(JournalEverydayTest, TypingAWholeDateInTheDateBoxMovesThere) {
  // Twenty days before the user's current date, so the target differs from the date shown.
  const QDate target = dmUser()->CurrentDate().addDays(-20);
  QDateEdit* box = Project()->txtDate;
  box->setFocus();
  box->setSelectedSection(QDateTimeEdit::NoSection);
  // Ctrl+A selects all of the box's text so that the typed date replaces it.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  // As typed by hand: two digits each for day and month, four for the year.
  QString text = box->displayFormat();
  // The text is built from the box's own display format, so the order and separators match it.
  // Each section becomes zero-padded digits whether the format uses one letter or two.
  text.replace("yyyy", target.toString("yyyy"));
  text.replace(QRegularExpression("M+"), target.toString("MM"));
  text.replace(QRegularExpression("d+"), target.toString("dd"));
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
  // ExpectWorkspaceOn checks that the workspace moved to the target date.
  ExpectWorkspaceOn(target);
}

TEST_F(JournalEverydayTest, FindSaysWhenNothingWasFound) {
  QTest::keyClicks(Edit(), "The quick brown fox.");
  TModalDriver find([](QWidget* modal) {
    auto* what = modal->findChild<QLineEdit*>();
    if (!what) return;
    what->setText("zebra");
    // accept is queued so it runs once the dialog's event loop is running, after the search text
    // has been set.
    QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
  });
  dmWPActions()->Action("actWPFind")->trigger();
  // Done shows that the dialog was really seen and answered.
  ASSERT_TRUE(find.Done);
  EXPECT_TRUE(MessageContains("\"zebra\" was not found")) << Messages.join("|").toStdString();
}

TEST_F(JournalEverydayTest, PlannerShowsTheDayViewAndGoalsTheTaskGrid) {
  // The toolbar's bottom edge is recorded before any page switch, to compare against after each
  // one.
  const int toolbarBottom = Window->tbrStyles->geometry().bottom();
  for (QWidget* page : {Project()->tsPlans, Project()->tsGoals}) {
    Project()->pctlMain->setCurrentWidget(page);
    // processEvents lets the page show and lay out before its visibility and size are checked.
    QApplication::processEvents();
    if (page == Project()->tsPlans) {
      ASSERT_NE(Project()->qkDayViewControl1, nullptr);
      EXPECT_TRUE(Project()->qkDayViewControl1->isVisible());
    } else {
      ASSERT_NE(Project()->qkTaskGridControl1, nullptr);
      EXPECT_TRUE(Project()->qkTaskGridControl1->isVisible());
      EXPECT_GT(Project()->qkTaskGridControl1->height(), Project()->tsGoals->height() / 2) << "it fills the page";
    }
    // No jump: the toolbars stay where they were.
    EXPECT_TRUE(Window->tbrStyles->isVisible());
    EXPECT_EQ(Window->tbrStyles->geometry().bottom(), toolbarBottom);
  }
}

TEST_F(JournalEverydayTest, ApplyingATemplateToAnEmptyDayDoesNotWarn) {
  QTest::keyClicks(Edit(), "Morning pages.");
  dmWPActions()->actViewCollections->trigger();
  // Saves the typed text as a template; FinishEdit then commits the grid's pending edit of the new
  // row.
  Project()->actSaveTemplate->trigger();
  Project()->gridTemplates->FinishEdit();
  const QDate empty = dmUser()->CurrentDate().addDays(-1);
  GoTo(empty);
  // Messages are cleared so that only those raised by applying the template count.
  Messages.clear();
  Project()->gridTemplates->selectRow(0);
  Project()->actApplyTemplate->trigger();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  EXPECT_EQ(Editor()->PlainText().trimmed(), "Morning pages.");
  // Over text it still asks.
  Project()->actApplyTemplate->trigger();
  EXPECT_TRUE(MessageContains("This will overwrite any existing information."));
}

TEST_F(JournalEverydayTest, ClosingAMenuGivesTheFocusBackToTheEditor) {
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  Edit()->setFocus();
  QMenu* menu = Window->mnuEdit;
  // exec blocks, so Escape is sent from a timer 50 ms later to close the menu.
  QTimer::singleShot(50, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
  menu->exec(Window->mapToGlobal(QPoint(20, 20)));
  QApplication::processEvents();
  // With the menu closed, focus must be back in the editor.
  EXPECT_EQ(QApplication::focusWidget(), Edit());
}

TEST_F(JournalEverydayTest, NewShelfSaysTheSameInItsTipAndStatus) {
  // The action's tooltip and status tip must hold the same text.
  EXPECT_EQ(Project()->actNewShelf->toolTip(), Project()->actNewShelf->statusTip());
}

}  // namespace
