// RTF as WordPad and Word write it loads with its text, formats, lists,
// tables, links and bookmarks intact.
#include "app/richtext/RichTextTypes.h"
#include "app/richtext/RtfFixtures.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfTestSupport.h"
#include "app/richtext/TextBookmarks.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace {

// Walks every block in document order, including the blocks inside table cells and the empty block
// after a closing \par. The result is therefore a flat list of paragraphs that a single comparison
// can check.
QStringList BlockTexts(const QTextDocument& doc) {
  QStringList texts;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) texts << b.text();
  return texts;
}

// Returns the first block whose text contains `text` as a substring, so callers must pick text
// that no earlier block also contains. When nothing matches it returns an invalid block, whose
// textList() is null and whose format is empty, so the later checks fail without crashing.
QTextBlock BlockWith(const QTextDocument& doc, const QString& text) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (b.text().contains(text)) return b;
  return {};
}

// The character format of the first character of the first occurrence of
// `text`.
QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text) {
  // A cursor's charFormat() is the format of the character before its position, so the position is
  // set one past the match start. For example, a match at 10 puts the cursor at 11, which reports
  // the format of character 10.
  const QTextCursor found = doc.find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  // The const_cast is needed only because QTextCursor takes a non-const document. The cursor just
  // moves and reads.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(found.selectionStart() + 1);
  return c.charFormat();
}

// Gives an empty string when the format sets no families, because QStringList::value(0) returns a
// default-constructed QString for an empty list.
QString Family(const QTextCharFormat& f) { return f.fontFamilies().toStringList().value(0); }

// Each test gets a fresh document parsed from the WordPad fixture. The ASSERT in SetUp stops the
// test when Read reports that it fell back to plain text.
class WordPadFixture : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(TRtfReader::Read(RtfFixtures::kWordPad, &FDoc)); }
  QTextDocument FDoc;
};

TEST_F(WordPadFixture, TextDecodesCodePagesAndUnicodeFallbacks) {
  const QStringList expected = {
      QString::fromUtf8("Café crème brûlée bold italic under gone red"),
      QString::fromUtf8("Centered €uro and αlpha"),
      "First bullet",
      "Second bullet",
      "Numbered one",
      "Numbered two",
      QString::fromUtf8("Привет x2 H2O"),
      "",  // the closing \par ends a last, empty paragraph
  };
  // Comparing the whole list catches paragraphs that were lost, merged or split, as well as stray
  // fallback characters.
  EXPECT_EQ(expected, BlockTexts(FDoc));
}

TEST_F(WordPadFixture, CharacterFormats) {
  EXPECT_EQ(QFont::Bold, FormatOf(FDoc, "bold").fontWeight());
  // "italic" follows "bold" in the same paragraph, so normal weight here shows that bold ended
  // where it should.
  EXPECT_EQ(QFont::Normal, FormatOf(FDoc, "italic").fontWeight());
  EXPECT_TRUE(FormatOf(FDoc, "italic").fontItalic());
  EXPECT_TRUE(FormatOf(FDoc, "under").fontUnderline());
  // Underline must stop before "gone", which carries strike-out instead.
  EXPECT_FALSE(FormatOf(FDoc, "gone").fontUnderline());
  EXPECT_TRUE(FormatOf(FDoc, "gone").fontStrikeOut());
  EXPECT_EQ(QColor(255, 0, 0), FormatOf(FDoc, "red").foreground().color());
  EXPECT_EQ("Calibri", Family(FormatOf(FDoc, "Caf")));
  EXPECT_EQ(11, FormatOf(FDoc, "Caf").fontPointSize());
  EXPECT_EQ(16, FormatOf(FDoc, "Centered").fontPointSize());
  EXPECT_EQ(QColor(0, 77, 187), FormatOf(FDoc, "Centered").foreground().color());
  EXPECT_EQ("Arial", Family(FormatOf(FDoc, QString::fromUtf8("Привет"))));
  QTextCursor c(&FDoc);
  // Offset 2 reads the character at offset 1, the digit itself: in "x2" the cursor lands after
  // '2', and in "H2O" it also reads the '2'.
  c.setPosition(FDoc.find("x2").selectionStart() + 2);
  EXPECT_EQ(QTextCharFormat::AlignSuperScript, c.charFormat().verticalAlignment());
  c.setPosition(FDoc.find("H2O").selectionStart() + 2);
  EXPECT_EQ(QTextCharFormat::AlignSubScript, c.charFormat().verticalAlignment());
}

TEST_F(WordPadFixture, ParagraphsAndWord6Lists) {
  // The mask drops any vertical flags, so only the horizontal alignment is compared.
  EXPECT_EQ(Qt::AlignHCenter, BlockWith(FDoc, "Centered").blockFormat().alignment() & Qt::AlignHorizontal_Mask);
  const QTextBlockFormat first = BlockWith(FDoc, "Caf").blockFormat();
  EXPECT_EQ(QTextBlockFormat::ProportionalHeight, first.lineHeightType());
  EXPECT_DOUBLE_EQ(115, first.lineHeight());
  // The expectation is a twip count divided by 15, which is not exact in floating point, hence the
  // tolerance.
  EXPECT_NEAR(200 / 15.0, first.bottomMargin(), 1e-9);

  QTextList* bullets = BlockWith(FDoc, "First bullet").textList();
  ASSERT_NE(nullptr, bullets);
  EXPECT_EQ(QTextListFormat::ListDisc, bullets->format().style());
  // Both bullet paragraphs must share one QTextList object, not two lists that merely look alike.
  EXPECT_EQ(bullets, BlockWith(FDoc, "Second bullet").textList());
  QTextList* numbers = BlockWith(FDoc, "Numbered one").textList();
  ASSERT_NE(nullptr, numbers);
  EXPECT_NE(bullets, numbers);
  EXPECT_EQ(QTextListFormat::ListDecimal, numbers->format().style());
  // "2." proves the numbering continues across the two paragraphs of the same list.
  EXPECT_EQ("2.", numbers->itemText(BlockWith(FDoc, "Numbered two")));
  // The paragraph after the lists must not inherit list membership.
  EXPECT_EQ(nullptr, BlockWith(FDoc, QString::fromUtf8("Привет")).textList());
}

// Same pattern as WordPadFixture, for the Word fixture.
class WordFixture : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(TRtfReader::Read(RtfFixtures::kWord, &FDoc)); }
  QTextDocument FDoc;
};

TEST_F(WordFixture, TextSkipsTablesOfStylesInfoAndThemes) {
  const QStringList expected = {
      "(Gratitude) What went well?",
      "A walk with a friend, see the map.",
      "Coffee",
      "Sunshine",
      "Warm",
      "One",
      "Two",
      "Before the table",
      "Mood",
      "Good",
      "Sleep",
      "8 h",
      QString::fromUtf8("日本日本 “quoted”— tail"),
      "",
  };
  // Table cells appear as separate entries ("Mood" through "8 h"), because each cell holds its own
  // block.
  EXPECT_EQ(expected, BlockTexts(FDoc));
}

TEST_F(WordFixture, HeadingLinkAndFonts) {
  const QTextCharFormat heading = FormatOf(FDoc, "(Gratitude)");
  EXPECT_EQ(QFont::Bold, heading.fontWeight());
  EXPECT_EQ(16, heading.fontPointSize());
  EXPECT_EQ("Calibri", Family(heading));
  const QTextCharFormat link = FormatOf(FDoc, "the map");
  // The hyperlink's display text becomes an anchor with the target taken from the field.
  EXPECT_TRUE(link.isAnchor());
  EXPECT_EQ("https://example.com/walk", link.anchorHref());
  EXPECT_TRUE(link.fontUnderline());
  EXPECT_EQ(QColor(0, 0, 255), link.foreground().color());
  // Text earlier in the same paragraph must not be swept into the link.
  EXPECT_FALSE(FormatOf(FDoc, "A walk").isAnchor());
  EXPECT_TRUE(FormatOf(FDoc, "Sunshine").fontItalic());
  EXPECT_EQ("MS Gothic", Family(FormatOf(FDoc, QString::fromUtf8("日本"))));
}

TEST_F(WordFixture, ListsFromListTableAndOverrides) {
  QTextList* bullets = BlockWith(FDoc, "Coffee").textList();
  ASSERT_NE(nullptr, bullets);
  EXPECT_EQ(QTextListFormat::ListDisc, bullets->format().style());
  // The top-level bullet has indent 1 and the nested item has indent 2, one level deeper.
  EXPECT_EQ(1, bullets->format().indent());
  EXPECT_EQ(bullets, BlockWith(FDoc, "Sunshine").textList());
  QTextList* nested = BlockWith(FDoc, "Warm").textList();
  ASSERT_NE(nullptr, nested);
  EXPECT_EQ(QTextListFormat::ListCircle, nested->format().style());
  EXPECT_EQ(2, nested->format().indent());
  QTextList* numbers = BlockWith(FDoc, "One").textList();
  ASSERT_NE(nullptr, numbers);
  EXPECT_EQ(QTextListFormat::ListDecimal, numbers->format().style());
  EXPECT_EQ("2.", numbers->itemText(BlockWith(FDoc, "Two")));
  // The paragraph after the numbered list, just before the table, leaves list membership.
  EXPECT_EQ(nullptr, BlockWith(FDoc, "Before the table").textList());
}

TEST_F(WordFixture, TableCellsWidthsBordersAndShading) {
  // The cursor is placed in the "Mood" block so that currentTable() finds the enclosing table.
  QTextCursor c(BlockWith(FDoc, "Mood"));
  QTextTable* table = c.currentTable();
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(2, table->rows());
  EXPECT_EQ(2, table->columns());
  // Selects from the first to the last cursor position of a cell. A cell with several paragraphs
  // would show U+2029 between them, since selectedText() uses that character for paragraph breaks.
  auto cellText = [&](int r, int col) {
    QTextCursor cc = table->cellAt(r, col).firstCursorPosition();
    cc.setPosition(table->cellAt(r, col).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cc.selectedText();
  };
  EXPECT_EQ("Mood", cellText(0, 0));
  EXPECT_EQ("Good", cellText(0, 1));
  EXPECT_EQ("Sleep", cellText(1, 0));
  EXPECT_EQ("8 h", cellText(1, 1));
  EXPECT_EQ(QFont::Bold, FormatOf(FDoc, "Mood").fontWeight());
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(2, widths.size());
  // Widths are checked as twip counts divided by 15, with a tolerance.
  EXPECT_NEAR(4400 / 15.0, widths[0].rawValue(), 1e-6);
  EXPECT_NEAR(4508 / 15.0, widths[1].rawValue(), 1e-6);
  const QTextTableCellFormat shaded = table->cellAt(0, 1).format().toTableCellFormat();
  EXPECT_EQ(QColor(255, 255, 0), shaded.background().color());
  EXPECT_NEAR(10 / 15.0, shaded.topBorder(), 1e-6);
  // Only cell (0,1) is shaded. Cell (1,1) must not carry a background property at all, so shading
  // does not leak into other cells.
  EXPECT_FALSE(table->cellAt(1, 1).format().hasProperty(QTextFormat::BackgroundBrush));
}

TEST_F(WordFixture, BookmarksAndPageSetup) {
  EXPECT_EQ("(Gratitude) What went well?", RtfTestSupport::BookmarkText(FDoc, "Gratitude"));
  EXPECT_EQ("8 h", RtfTestSupport::BookmarkText(FDoc, "hours"));
  EXPECT_EQ("tail", RtfTestSupport::BookmarkText(FDoc, "end"));
  // Names() is expected in document order, the order in which the bookmarks start.
  EXPECT_EQ((QStringList{"Gratitude", "hours", "end"}), TTextBookmarks::Of(&FDoc)->Names());
  const TPageSetup page = RichPage::Of(&FDoc);
  // Page values are compared as exact integers, with no unit conversion in the test.
  EXPECT_EQ(11906, page.PaperWidth);
  EXPECT_EQ(16838, page.PaperHeight);
  EXPECT_EQ(1440, page.MarginLeft);
  EXPECT_EQ(1440, page.MarginBottom);
}

// Small hand-written cases of reader rules the fixtures do not reach.
struct TReaderCase {
  const char* Name;
  const char* Rtf;
  const char* Text;  // blocks joined with '|'
};

const TReaderCase kReaderCases[] = {
    {"\\uc0 has no fallback", R"({\rtf1\uc0\u233 x})", "\u00e9x"},
    {"\\uc2 skips two bytes", R"({\rtf1\uc2\u233\'65\'65x})", "\u00e9x"},
    {"skip ends at group end", R"({\rtf1{\uc3\u233 a}bc})", "\u00e9bc"},
    {"surrogate pair", R"({\rtf1\u-10188?\u-8930?})", "\U0001D11E"},
    {"unknown destination skipped", R"({\rtf1 a{\*\unknown text {nested} more}b})", "ab"},
    {"unknown word ignored", R"({\rtf1 a\foobar12 b})", "ab"},
    {"escaped braces and backslash", R"({\rtf1 \{x\}\\})", "{x}\\"},
    {"old newline par", "{\\rtf1 a\\\nb}", "a|b"},
    {"line and tab", R"({\rtf1 a\line b\tab c})", "a\u2028b\tc"},
    {"symbols", R"({\rtf1\~\-\_\bullet\endash})", "\u00a0\u00ad\u2011\u2022\u2013"},
    {"field without result shows nothing", R"({\rtf1 a{\field{\*\fldinst PAGE}}b})", "ab"},
    {"cp1251 document", R"({\rtf1\ansi\ansicpg1251 \'c4\'e0})", "\u0414\u0430"},
    {"pict of unknown kind skipped", R"({\rtf1 a{\pict\wmetafile8 0102}b})", "ab"},
    {"binary data skipped", "{\\rtf1 a{\\*\\x \\bin3 }}}b}c}", "ac"},
    {"text after end ignored", R"({\rtf1 a}b)", "a"},
    {"page break starts a paragraph", R"({\rtf1 a\page b})", "a|b"},
};

// Only the text is checked; the return value of Read is ignored. Converting to std::string gives
// gtest a type it prints as text, and SCOPED_TRACE names the failing case.
TEST(RtfReaderRules, SmallCases) {
  for (const TReaderCase& test : kReaderCases) {
    SCOPED_TRACE(test.Name);
    QTextDocument doc;
    TRtfReader::Read(test.Rtf, &doc);
    EXPECT_EQ(QString::fromUtf8(test.Text).toStdString(), BlockTexts(doc).join('|').toStdString());
  }
}

} // namespace
