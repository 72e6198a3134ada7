// Faults a user met in the journal, each driven through the main window's
// widgets: the font box, Format > Font, the modified flag of an entry, and
// failures that must stay at the slot where they happen.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFontComboBox>
#include <QFontDialog>
#include <QMenu>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include "app/DataSetModels.h"
#include "app/DataViews.h"
#include "app/MainWindowTestSupport.h"
#include "app/dOptions.h"
#include "app/dWPActions.h"

namespace {

using testsupport::TModalDriver;
using testsupport::TOtherConnection;

class JournalFaultsTest : public testsupport::TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Path = CreateJournal();
    ASSERT_NE(Project(), nullptr);
    Today = dmUser()->CurrentDate();
    Other = Today.day() > 10 ? Today.addDays(-3) : Today.addDays(3);
    dmMain()->dbMain.SetLockRetryMaximum(2);
    dmMain()->dbMain.SetLockRetryInterval(10);
  }
  QTextEdit* Edit() const { return Editor()->TextEdit(); }
  void Type(const QString& text) {
    QTest::keyClick(Edit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Edit(), text);
  }
  QTextCharFormat FormatAt(int position) const {
    QTextCursor cursor(Editor()->Document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
  }
  void Select(int from, int to) {
    QTextCursor cursor(Editor()->Document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
  }
  // The Reopen submenu's entry of `fileName`.
  QAction* ReopenEntry(const QString& fileName) const {
    for (QAction* action : Window->mnuFileReopen->actions())
      if (action->data().toString() == fileName) return action;
    return nullptr;
  }
  // Closes the journal and opens `fileName` again through File > Reopen,
  // answering the (empty) password prompt.
  void Reopen(const QString& fileName) {
    Window->actFileClose->trigger();
    TModalDriver prompt([](QWidget* modal) {
      if (auto* ok = modal->findChild<QPushButton*>("btnOK")) QTest::mouseClick(ok, Qt::LeftButton);
    });
    QAction* entry = ReopenEntry(fileName);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
  }

  QString Path;
  QDate Today;
  QDate Other;
};

TEST_F(JournalFaultsTest, TypingAFontNameKeepsTheFocusAndTheTextUntilTheFontIsChosen) {
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  Edit()->setFocus();
  Type("Hello world");
  QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);  // select all
  ASSERT_EQ(Edit()->textCursor().selectedText(), "Hello world");
  const QString familyBefore = FormatAt(1).fontFamilies().toStringList().value(0);

  auto* fontName = Window->findChild<QFontComboBox*>("cbxFontName");
  ASSERT_NE(fontName, nullptr);
  QLineEdit* box = fontName->lineEdit();
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "DejaVu");
  EXPECT_TRUE(QApplication::focusWidget() == box || QApplication::focusWidget() == fontName)
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  EXPECT_EQ(Editor()->PlainText(), "Hello world");
  EXPECT_EQ(FormatAt(1).fontFamilies().toStringList().value(0), familyBefore);

  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(Editor()->PlainText(), "Hello world");
  EXPECT_TRUE(FormatAt(1).fontFamilies().toStringList().value(0).startsWith("DejaVu"))
      << FormatAt(1).fontFamilies().toStringList().join(",").toStdString();
  EXPECT_TRUE(FormatAt(9).fontFamilies().toStringList().value(0).startsWith("DejaVu"));
  EXPECT_EQ(QApplication::focusWidget(), Edit());
}

TEST_F(JournalFaultsTest, FormatFontAppliesOnlyWhatTheUserChanged) {
  Type("Bold words, plain words.");
  Select(0, 10);
  dmWPActions()->Action("actWPBold")->trigger();
  ASSERT_EQ(FormatAt(2).fontWeight(), QFont::Bold);
  QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);

  TModalDriver dialog([](QWidget* modal) {
    auto* fonts = qobject_cast<QFontDialog*>(modal);
    if (!fonts) return;
    QFont font = fonts->currentFont();
    font.setPointSize(16);
    fonts->setCurrentFont(font);
    QTest::mouseClick(fonts->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  dmWPActions()->actFormatFont->trigger();
  ASSERT_TRUE(dialog.Done);

  for (const int position : {2, 15}) {
    SCOPED_TRACE(position);
    const QTextCharFormat format = FormatAt(position);
    EXPECT_EQ(format.fontPointSize(), 16);
    EXPECT_FALSE(format.fontItalic());
    EXPECT_EQ(format.fontWeight() >= QFont::Bold, position < 10);
  }
}

// The entry counts as modified exactly when its text or page set-up
// changed: view changes write nothing, a page set-up change in the normal
// view is saved, and the default colour survives a day without an entry.
TEST_F(JournalFaultsTest, ModifiedFollowsTheEntryNotTheView) {
  TOtherConnection second(Path);
  GoTo(Other);
  ASSERT_FALSE(dmUser()->Modified());
  for (QAction* view : {dmWPActions()->actViewPrintLayout, dmWPActions()->actViewNormal,
                        dmWPActions()->actViewWordwrap, dmWPActions()->actViewWordwrap, dmWPActions()->actZoom150,
                        dmWPActions()->actZoom100, dmWPActions()->actViewRuler}) {
    view->trigger();
    EXPECT_FALSE(dmUser()->Modified()) << view->objectName().toStdString();
  }
  GoTo(Today);
  EXPECT_EQ(second.RecordCount(Other), 0) << "switching views wrote an entry";

  // Landscape in the normal view: modified, saved, and back when the day is
  // shown again.
  GoTo(Other);
  dmWPActions()->actViewNormal->trigger();
  ASSERT_EQ(Editor()->ViewLayout(), TViewLayout::Normal);
  TModalDriver page([](QWidget* modal) {
    if (modal->objectName() != "dlgPage") return;
    QTest::mouseClick(modal->findChild<QRadioButton*>("rbLandscape"), Qt::LeftButton);
    QTest::mouseClick(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  dmWPActions()->actFormatPage->trigger();
  ASSERT_TRUE(page.Done);
  EXPECT_TRUE(Editor()->PageSetup().Landscape);
  EXPECT_TRUE(dmUser()->Modified());
  GoTo(Today);
  EXPECT_EQ(second.RecordCount(Other), 1);
  GoTo(Other);
  EXPECT_TRUE(Editor()->PageSetup().Landscape);
  EXPECT_FALSE(dmUser()->Modified());
  GoTo(Today);

  // A font colour written in once stays the colour of new text, also on a
  // day without an entry, and a save keeps it.
  const int red = 0x0000FF;  // 0x00BBGGRR
  QTest::keyClick(Edit(), Qt::Key_End, Qt::ControlModifier);
  Editor()->SetTextColor(QColor(Qt::red));
  QTest::keyClicks(Edit(), "Red words.");
  Reopen(Path);
  ASSERT_EQ(dmOptions()->FontColor(), red);
  ASSERT_NE(Project(), nullptr);
  const QDate empty = Other.addDays(Other < Today ? -1 : 1);
  GoTo(empty);
  Type("Red words.");
  EXPECT_EQ(FormatAt(2).foreground().color(), QColor(Qt::red));
  GoTo(Today);
  EXPECT_EQ(dmOptions()->FontColor(), red);
}

// Bad files chosen through File > Reopen: told in words, nothing left open,
// and no exception reaches Qt's signal code.
TEST_F(JournalFaultsTest, AFileThatIsNoJournalIsToldInWords) {
  Window->actFileClose->trigger();
  QFile journal(Path);
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QByteArray journalBytes = journal.readAll();
  journal.close();
  QByteArray random(16384, '\0');
  QRandomGenerator generator(42);
  for (char& byte : random) byte = static_cast<char>(generator.bounded(256));

  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"text renamed", "Dear diary, today I renamed a text file.\n"},
      {"empty", QByteArray()},
      {"truncated journal", journalBytes.left(journalBytes.size() / 3)},
      {"random bytes", random},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = Dir.filePath(QString::fromLatin1(c.Name) + ".qy");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.Bytes);
    file.close();
    Window->AddRecentFile(path);
    Messages.clear();
    QAction* entry = ReopenEntry(path);
    ASSERT_NE(entry, nullptr);
    EXPECT_NO_THROW(entry->trigger());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains("is not a Quillory journal, or it is damaged")) << Messages[0].toStdString();
    EXPECT_EQ(Project(), nullptr);
    EXPECT_FALSE(dmMain()->IsJournalOpen());
    EXPECT_TRUE(Window->actFileOpen->isEnabled());
    EXPECT_FALSE(Window->actFileClose->isEnabled());
  }
}

// A model edit the engine refuses (the record is held by another process)
// is told to the user; the tree keeps its old value and works on.
TEST_F(JournalFaultsTest, ARefusedModelEditStaysAtTheSlot) {
  dmWPActions()->actViewCollections->trigger();
  TDataTreeView* tree = Project()->tlstCollections;
  // New Collection posts the node and opens its name editor; meanwhile
  // another process takes the record.
  Project()->actNewCollection->trigger();
  auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
  ASSERT_NE(editor, nullptr);
  TOtherConnection second(Path);
  udb::TUdbTable& collections = second.Table("collections");
  ASSERT_FALSE(collections.IsEmpty());
  collections.Edit();

  Messages.clear();
  editor->selectAll();
  QTest::keyClicks(editor, "Trips");
  EXPECT_NO_THROW({
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits from the event loop
  });
  EXPECT_TRUE(MessageContains("The change could not be saved.")) << Messages.join("|").toStdString();
  EXPECT_EQ(tree->DataModel()->index(0, 0).data().toString(), "New Collection");
  EXPECT_EQ(dmUser()->tblCollections.State(), udb::dsBrowse);

  // Released: renaming with F2 works.
  collections.Cancel();
  Messages.clear();
  tree->setFocus();
  tree->setCurrentIndex(tree->DataModel()->index(0, 0));
  QTest::keyClick(tree, Qt::Key_F2);
  editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Trips");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
  EXPECT_EQ(tree->DataModel()->index(0, 0).data().toString(), "Trips");
}

}  // namespace
