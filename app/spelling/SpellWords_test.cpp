/*
 * Checks the splitting rules on one table of texts, the caret-touching rule of SpellWordAt, and
 * that ReplaceKeepingFormat keeps bold formatting and undoes as a single step.
 */
#include "app/spelling/SpellWords.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Turns the spans back into strings, so expectations read as words rather than offsets.
QStringList WordsOf(const QString& text) {
  QStringList words;
  for (const TSpellWord& word : SplitSpellWords(text)) words << text.mid(word.Start, word.Length);
  return words;
}

TEST(SpellWordsTest, SplitsTextIntoCheckableWords) {
  struct TCase {
    const char* Name;
    QString Text;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"plain words and punctuation", "Hello, world! How are you?", {"Hello", "world", "How", "are", "you"}},
      {"apostrophe inside a word", "don't o\u2019clock", {"don't", "o\u2019clock"}},
      {"apostrophes at the edges", "'quoted' the dogs' bones", {"quoted", "the", "dogs", "bones"}},
      {"numbers are skipped", "In 2024 pi is 3.14 or 1,000", {"In", "pi", "is", "or"}},
      {"letters with digits stay", "the 3rd mp3", {"the", "3rd", "mp3"}},
      {"hyphen splits", "well-known", {"well", "known"}},
      {"web address skipped whole", "see https://exampel.com/some/pathh?q=wrod now", {"see", "now"}},
      {"www address skipped whole", "at www.exampel.org today", {"at", "today"}},
      {"e-mail skipped whole", "mail jon.doe@exampel.com please", {"mail", "please"}},
      {"identifier with underscore skipped", "the file_name here", {"the", "here"}},
      {"non-ASCII letters", "na\u00efve caf\u00e9", {"na\u00efve", "caf\u00e9"}},
      {"empty", "", {}},
  };
  for (const TCase& c : cases) {
    // Labels any failure with the case's name, since all cases share one EXPECT.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WordsOf(c.Text), c.Expected);
  }
}

TEST(SpellWordsTest, WordAtFindsTheWordTouchingThePosition) {
  const QString text = "ab cd";
  EXPECT_EQ(SpellWordAt(text, 0), (TSpellWord{0, 2}));
  EXPECT_EQ(SpellWordAt(text, 1), (TSpellWord{0, 2}));
  EXPECT_EQ(SpellWordAt(text, 2), (TSpellWord{0, 2}));  // caret right after "ab"
  EXPECT_EQ(SpellWordAt(text, 3), (TSpellWord{3, 2}));
  // Position 2 lies between the two blanks, touching neither "a" (ends at 1) nor "b" (starts at
  // 3).
  EXPECT_EQ(SpellWordAt("a  b", 2).Length, 0);          // between blanks
}

TEST(SpellWordsTest, ReplaceKeepsTheFormatOfTheReplacedWord) {
  QTextDocument document;
  QTextCursor cursor(&document);
  cursor.insertText("a ");
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.insertText("colr", bold);
  // An empty format stops the trailing " b" from inheriting bold from the text before it.
  cursor.insertText(" b", QTextCharFormat());

  QTextCursor range(&document);
  range.setPosition(2);
  // Selects "colr", positions 2 to 6.
  range.setPosition(6, QTextCursor::KeepAnchor);
  ReplaceKeepingFormat(range, "color");

  EXPECT_EQ(document.toPlainText(), "a color b");
  // The cursor ends after the inserted "color": 2 + 5 = 7.
  EXPECT_EQ(range.position(), 7);
  EXPECT_FALSE(range.hasSelection());
  QTextCursor probe(&document);
  for (int position : {3, 7}) {  // first and last character of "color"
    probe.setPosition(position);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold) << position;
  }
  // charFormat at 9 is the format of "b", the last character, which must not have become bold.
  probe.setPosition(9);
  EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
  // A single undo restores "colr", showing that the removal and the insertion form one edit block.
  document.undo();
  EXPECT_EQ(document.toPlainText(), "a colr b");
}

} // namespace
