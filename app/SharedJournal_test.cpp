// One journal file open in two Quillory processes. The second process is a
// second engine connection in this test (the engine's locks and change
// checks work between connections as between processes); the first is the
// main window, driven through its widgets.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextEdit>

#include "app/MainWindowTestSupport.h"
#include "app/dWPActions.h"

namespace {

using testsupport::TOtherConnection;

class SharedJournalTest : public testsupport::TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Path = CreateJournal();
    ASSERT_NE(Project(), nullptr);
    Today = dmUser()->CurrentDate();
    // A day of the same month other than today, so one month node holds both.
    Other = Today.day() > 10 ? Today.addDays(-3) : Today.addDays(3);
    // A refused lock is retried briefly here; the program retries for seconds.
    dmMain()->dbMain.SetLockRetryMaximum(2);
    dmMain()->dbMain.SetLockRetryInterval(10);
  }
  void Type(const QString& text) {
    QTextEdit* edit = Editor()->TextEdit();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  }

  QString Path;
  QDate Today;
  QDate Other;
};

TEST_F(SharedJournalTest, AnEntryChangedElsewhereIsReReadWhenItsDayIsShown) {
  TOtherConnection second(Path);
  GoTo(Other);
  EXPECT_TRUE(Editor()->PlainText().trimmed().isEmpty());
  GoTo(Today);

  second.Write(Other, "Written in the second window.");
  GoTo(Other);
  EXPECT_EQ(Editor()->PlainText().trimmed(), "Written in the second window.");
  GoTo(Today);

  second.Write(Other, "Changed again in the second window.");
  GoTo(Other);
  EXPECT_EQ(Editor()->PlainText().trimmed(), "Changed again in the second window.");
  ExpectWorkspaceOn(Other);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
}

// The tester's case: the second window edits a day, the first moves there,
// edits, and moves on; the first must neither fail on every date change nor
// lose either text.
TEST_F(SharedJournalTest, SavingOverAChangeMadeElsewhereLosesNeitherText) {
  struct TCase {
    const char* Name;
    int Choice;  // 0 keep mine, 1 take theirs, 2 keep both
    bool HasMine, HasTheirs;
  };
  const TCase cases[] = {
      {"keep mine", 0, true, false},
      {"take theirs", 1, false, true},
      {"keep both", 2, true, true},
  };
  TOtherConnection second(Path);
  int round = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QDate day = Other.addDays(round++ * 7 % 21);  // a fresh day each round
    second.Write(day, "Base text.");
    GoTo(day);
    ASSERT_EQ(Editor()->PlainText().trimmed(), "Base text.");
    Type(" Mine.");
    second.Write(day, "Theirs.");

    QStringList questions;
    SetChoiceHook([&](const QString& text, const QStringList&) {
      questions << text;
      return c.Choice;
    });
    Messages.clear();
    GoTo(Today);
    SetChoiceHook(nullptr);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
    ExpectWorkspaceOn(Today);

    const QString stored = second.Text(day);
    EXPECT_EQ(stored.contains("Base text. Mine."), c.HasMine) << stored.toStdString();
    EXPECT_EQ(stored.contains("Theirs."), c.HasTheirs) << stored.toStdString();
    if (c.HasMine && c.HasTheirs) EXPECT_LT(stored.indexOf("Mine."), stored.indexOf("Theirs."));
    EXPECT_EQ(second.RecordCount(day), 1);

    // Moving on works without errors; the day shows what was stored.
    GoTo(day);
    EXPECT_EQ(Editor()->PlainText(), stored);
    EXPECT_FALSE(dmUser()->Modified());
    GoTo(Today);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  }
}

// Two windows both start the entry of a day that had none: the second new
// record must not hide the first.
TEST_F(SharedJournalTest, TwoNewEntriesOfOneDayBecomeOne) {
  TOtherConnection second(Path);
  GoTo(Other);
  Type("First window.");
  second.Write(Other, "Second window.");
  GoTo(Today);
  EXPECT_EQ(second.RecordCount(Other), 1);
  const QString stored = second.Text(Other);
  EXPECT_TRUE(stored.contains("First window.")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("Second window.")) << stored.toStdString();
}

TEST_F(SharedJournalTest, ALockHeldElsewhereKeepsTheEntryInTheEditor) {
  TOtherConnection second(Path);
  second.Write(Other, "Base text.");
  GoTo(Other);
  Type(" Unsaved words.");
  second.Lock(Other);

  GoTo(Today);
  // Reported in words; the day did not change and the text is still there.
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains("could not be saved")) << Messages[0].toStdString();
  EXPECT_TRUE(Messages[0].contains("another Quillory window")) << Messages[0].toStdString();
  ExpectWorkspaceOn(Other);
  EXPECT_TRUE(Editor()->PlainText().contains("Base text. Unsaved words."));
  EXPECT_TRUE(dmUser()->Modified());
  EXPECT_TRUE(dmWPActions()->actFileSave->isEnabled());

  // Save while still locked: the same report, nothing lost.
  Messages.clear();
  dmWPActions()->actFileSave->trigger();
  EXPECT_EQ(Messages.size(), 1);
  EXPECT_TRUE(dmUser()->Modified());

  // Once the other window lets go, moving on saves the entry.
  second.Release();
  Messages.clear();
  GoTo(Today);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  ExpectWorkspaceOn(Today);
  EXPECT_EQ(second.Text(Other).trimmed(), "Base text. Unsaved words.");
  GoTo(Other);
  EXPECT_EQ(Editor()->PlainText().trimmed(), "Base text. Unsaved words.");
}

TEST_F(SharedJournalTest, ExitWithALockHeldElsewhereAsksBeforeDroppingTheEntry) {
  TOtherConnection second(Path);
  second.Write(Today, "Base text.");
  GoTo(Other);
  GoTo(Today);
  Type(" Last words.");
  second.Lock(Today);

  // The user keeps the window: nothing is lost.
  Answer = [](TMessageKind kind, const QString&) { return kind != TMessageKind::Confirmation; };
  Window->actFileExit->trigger();
  QApplication::processEvents();
  ASSERT_NE(Project(), nullptr);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(Editor()->PlainText().contains("Last words."));
  EXPECT_TRUE(MessageContains("could not be saved"));

  // Released: Exit saves.
  second.Release();
  Messages.clear();
  Answer = nullptr;
  Window->actFileExit->trigger();
  Window.reset();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  EXPECT_EQ(second.Text(Today).trimmed(), "Base text. Last words.");
}

}  // namespace
