/*
 * Checks that TSpellHighlighter underlines exactly the words the checker rejects and follows
 * edits, checker changes and live checking, and that the context menu's spelling entries act on
 * the editor and the checker. Marks are read from each block's layout formats, since the
 * highlighter never puts them in the text. Both fixtures skip without an en_US dictionary;
 * SpellContextMenuTest reuses the highlighter fixture's checker and fills an editor holding one
 * misspelled word.
 */
#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellContextMenu.h"
#include "app/spelling/SpellHighlighter.h"
#include "app/spelling/SpellingPaths.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <memory>

namespace {

// A range marked by the highlighter: (position in the document, length).
using TMark = std::pair<int, int>;

// Collects every spell-check-underlined range as a document-wide (position, length) pair by adding
// the block's start. Any such range that is not red also fails the test.
std::vector<TMark> MisspelledMarks(const QTextDocument& document) {
  std::vector<TMark> marks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (range.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline) continue;
      EXPECT_EQ(range.format.underlineColor(), QColor(Qt::red));
      marks.emplace_back(block.position() + range.start, range.length);
    }
  }
  return marks;
}

class SpellHighlighterTest : public ::testing::Test {
protected:
  void SetUp() override {
    const SpellingPaths::TFilePair files =
        SpellingPaths::FindHunspellDictionary(SpellingPaths::DefaultDictionaryFolders());
    if (!files.IsFound()) GTEST_SKIP() << "no en_US Hunspell dictionary installed";
    FChecker = std::make_unique<TSpellChecker>(
        TSpellCheckerConfig{files.First, files.Second, FTemp.filePath("tester_sp.dic")});
  }

  QTemporaryDir FTemp;
  std::unique_ptr<TSpellChecker> FChecker;
};

TEST_F(SpellHighlighterTest, MarksExactlyTheMisspelledWords) {
  QTextDocument document;
  // The highlighter is a child of the document, so this raw new is freed with it.
  auto* highlighter = new TSpellHighlighter(&document, FChecker.get());
  // 0         1         2         3         4         5
  // 0123456789012345678901234567890123456789012345678901234
  // "Teh colr is red. NASA mp3 https://exampel.com it's\nwrod 42 good"
  document.setPlainText("Teh colr is red. NASA mp3 https://exampel.com it's\nwrod 42 good");
  document.setModified(false);
  // "wrod" starts at 51 because the line break after "it's" (0–49) takes position 50. The
  // capitals, the word with a digit, the address, "it's" and "42" get no mark.
  EXPECT_EQ(MisspelledMarks(document), (std::vector<TMark>{{0, 3}, {4, 4}, {51, 4}}));
  EXPECT_FALSE(document.isModified());  // marks are not edits

  // Typing re-checks the edited paragraph at once.
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(" speling");
  // The document was 63 long, so " speling" lands at 63 and the word itself at 64.
  EXPECT_EQ(MisspelledMarks(document), (std::vector<TMark>{{0, 3}, {4, 4}, {51, 4}, {64, 7}}));

  highlighter->SetLiveChecking(false);
  EXPECT_TRUE(MisspelledMarks(document).empty());
  highlighter->SetLiveChecking(true);
  // Switching back on rehighlights, which restores all four marks.
  EXPECT_EQ(MisspelledMarks(document).size(), 4u);
}

TEST_F(SpellHighlighterTest, LearningOrIgnoringAWordRemovesItsMarksEverywhere) {
  QTextDocument document;
  new TSpellHighlighter(&document, FChecker.get());
  document.setPlainText("colr wrod\nwrod colr");
  ASSERT_EQ(MisspelledMarks(document).size(), 4u);
  FChecker->IgnoreAll("colr");
  // Each change emits Changed, which rehighlights the whole document. Only the two "wrod" marks
  // remain, at 5 and 10.
  EXPECT_EQ(MisspelledMarks(document), (std::vector<TMark>{{5, 4}, {10, 4}}));
  FChecker->Learn("wrod");
  EXPECT_TRUE(MisspelledMarks(document).empty());
}

TEST_F(SpellHighlighterTest, UnavailableOrDestroyedCheckerMarksNothing) {
  QTextDocument document;
  // With all three paths empty the checker is unavailable, so highlightBlock returns before
  // marking anything.
  TSpellChecker missing({QString(), QString(), QString()});
  new TSpellHighlighter(&document, &missing);
  document.setPlainText("colr wrod");
  EXPECT_TRUE(MisspelledMarks(document).empty());

  QTextDocument other;
  auto* highlighter = new TSpellHighlighter(&other, FChecker.get());
  other.setPlainText("colr");
  ASSERT_EQ(MisspelledMarks(other).size(), 1u);
  // Destroying the checker clears the highlighter's QPointer, so the next rehighlight finds no
  // checker and removes the old mark.
  FChecker.reset();
  highlighter->rehighlight();
  EXPECT_TRUE(MisspelledMarks(other).empty());
}

// The context menu built for a position in "I saw a colr today".
class SpellContextMenuTest : public SpellHighlighterTest {
protected:
  void SetUp() override {
    SpellHighlighterTest::SetUp();
    // GTEST_SKIP in the base SetUp returns only from that function, so a skipped test must stop
    // here explicitly.
    if (IsSkipped()) return;
    FEdit.setPlainText("I saw a colr today");
  }
  std::unique_ptr<QMenu> MenuAt(int position) {
    return std::unique_ptr<QMenu>(CreateSpellingContextMenu(&FEdit, position, FChecker.get()));
  }
  static QAction* Find(QMenu& menu, const QString& name, const QString& text = QString()) {
    for (QAction* action : menu.actions())
      if (action->objectName() == name && (text.isEmpty() || action->text() == text)) return action;
    return nullptr;
  }

  QTextEdit FEdit;
};

TEST_F(SpellContextMenuTest, SuggestionReplacesTheWordUnderTheMouse) {
  auto menu = MenuAt(10);  // inside "colr"
  QAction* suggestion = Find(*menu, "actSpellSuggestion", "color");
  ASSERT_NE(suggestion, nullptr);
  EXPECT_EQ(menu->actions().first()->objectName(), "actSpellSuggestion");  // spelling entries come first
  ASSERT_NE(Find(*menu, "actSpellAddToDictionary"), nullptr);
  ASSERT_NE(Find(*menu, "actSpellIgnoreAll"), nullptr);
  EXPECT_GT(menu->actions().size(), 6);  // the editor's own entries follow
  suggestion->trigger();
  EXPECT_EQ(FEdit.toPlainText(), "I saw a color today");
  // "colr" (8–12) became "color", and the caret is left at the end of the replacement, position
  // 13.
  EXPECT_EQ(FEdit.textCursor().position(), 13);
}

TEST_F(SpellContextMenuTest, AddAndIgnoreAllTeachTheChecker) {
  auto menu = MenuAt(12);  // caret right after "colr"
  Find(*menu, "actSpellIgnoreAll")->trigger();
  EXPECT_TRUE(FChecker->IsIgnored("colr"));

  FEdit.setPlainText("a zorblax b");
  menu = MenuAt(4);
  Find(*menu, "actSpellAddToDictionary")->trigger();
  EXPECT_TRUE(FChecker->LearnedWords().contains("zorblax"));
  EXPECT_EQ(FEdit.toPlainText(), "a zorblax b");
}

TEST_F(SpellContextMenuTest, CorrectWordOrNoCheckerGivesTheStandardMenuOnly) {
  for (int position : {3, 15}) {  // "saw", "today"
    auto menu = MenuAt(position);
    EXPECT_EQ(Find(*menu, "actSpellAddToDictionary"), nullptr) << position;
  }
  // Without a checker the menu still carries the editor's standard entries.
  auto menu = std::unique_ptr<QMenu>(CreateSpellingContextMenu(&FEdit, 10, nullptr));
  EXPECT_EQ(Find(*menu, "actSpellAddToDictionary"), nullptr);
  EXPECT_GT(menu->actions().size(), 0);
}

} // namespace
