// Documents holding every format the editor supports survive
// TRtfWriter -> TRtfReader unchanged: text, character runs, paragraph
// formats, lists, tables, images, bookmarks and page set-up.
#include "app/richtext/RichTextTypes.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfTestSupport.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/TextBookmarks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <functional>

namespace {

using RtfTestSupport::Describe;

// Every run gets Arial 11 explicitly, the same as PrepareDocument's default font, so the family
// and size print the same whether they come from the run or from the default.
QTextCharFormat Plain() {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{QStringLiteral("Arial")});
  f.setFontPointSize(11);
  return f;
}

// Each run starts from Plain() and changes one thing, so a property that leaks into the next run
// shows up as a mismatched run line. "sup" and "sub " touch with no space, which puts a format
// boundary inside a word. The last run combines four properties.
void BuildCharacterFormats(QTextDocument& doc) {
  QTextCursor c(&doc);
  auto run = [&](const QString& text, const std::function<void(QTextCharFormat&)>& change) {
    QTextCharFormat f = Plain();
    change(f);
    c.insertText(text, f);
  };
  run("plain ", [](QTextCharFormat&) {});
  run("bold ", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
  run("italic ", [](QTextCharFormat& f) { f.setFontItalic(true); });
  run("under ", [](QTextCharFormat& f) { f.setFontUnderline(true); });
  run("strike ", [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
  run("sup", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
  run("sub ", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
  run("courier ", [](QTextCharFormat& f) {
    f.setFontFamilies(QStringList{QStringLiteral("Courier New")});
    // A fractional size that RTF's half-point \fs can still hold exactly.
    f.setFontPointSize(15.5);
  });
  run("red ", [](QTextCharFormat& f) { f.setForeground(QColor(200, 0, 0)); });
  run("marked ", [](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); });
  run("hidden ", [](QTextCharFormat& f) { f.setProperty(RichProps::kHidden, true); });
  run("locked ", [](QTextCharFormat& f) { f.setProperty(RichProps::kProtected, true); });
  run("link", [](QTextCharFormat& f) {
    f.setAnchor(true);
    f.setAnchorHref(QStringLiteral("https://example.org/a?b=c"));
  });
  run(" all", [](QTextCharFormat& f) {
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(true);
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 0, 255));
  });
}

// The first paragraph reuses the document's existing block (i == 0 skips insertBlock), so the
// document does not start with an empty paragraph.
void BuildParagraphFormats(QTextDocument& doc) {
  QTextCursor c(&doc);
  const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  for (int i = 0; i < 4; ++i) {
    QTextBlockFormat b;
    b.setAlignment(aligns[i]);
    if (i > 0) c.insertBlock();
    c.setBlockFormat(b);
    c.insertText(QStringLiteral("aligned %1").arg(i), Plain());
  }
  QTextBlockFormat b;
  b.setLeftMargin(48);
  b.setRightMargin(24);
  b.setTextIndent(-16);
  b.setTopMargin(8);
  b.setBottomMargin(12);
  b.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  // Margins, a negative first-line indent, spacing and a proportional line height, all in one
  // paragraph. The next two paragraphs use the fixed and minimum line-height modes.
  c.insertBlock(b);
  c.insertText("indented and spaced", Plain());
  b = QTextBlockFormat();
  b.setLineHeight(20, QTextBlockFormat::FixedHeight);
  c.insertBlock(b);
  c.insertText("exact line height", Plain());
  b = QTextBlockFormat();
  b.setLineHeight(18, QTextBlockFormat::MinimumHeight);
  c.insertBlock(b);
  c.insertText("at least", Plain());
  b = QTextBlockFormat();
  QList<QTextOption::Tab> tabs;
  // One tab of each QTextOption tab type at increasing positions, so both the type and the order
  // must survive.
  tabs << QTextOption::Tab(96, QTextOption::LeftTab) << QTextOption::Tab(192, QTextOption::CenterTab)
       << QTextOption::Tab(288, QTextOption::RightTab) << QTextOption::Tab(384, QTextOption::DelimiterTab, u'.');
  b.setTabPositions(tabs);
  c.insertBlock(b);
  c.insertText("a\tb\tc\td", Plain());
  b = QTextBlockFormat();
  // Checks that a page break before a paragraph and its background survive together.
  b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  b.setBackground(QColor(230, 230, 230));
  c.insertBlock(b);
  c.insertText("new page, shaded", Plain());
}

void BuildUnicode(QTextDocument& doc) {
  QTextCursor c(&doc);
  // Mixes Latin-1 letters, characters outside cp1252, CJK text and a four-byte UTF-8 sequence. The
  // last one becomes a surrogate pair in QString.
  c.insertText(QString::fromUtf8("Grüße, naïve café — «€» 日本語 \xF0\x9D\x84\x9E"), Plain());
  // Adds a tab, U+2028 (a line break inside the paragraph), braces and a backslash that need
  // escaping, and a no-break space.
  c.insertText(QString::fromUtf8("tab\there line") + QChar(0x2028) + "break {braces} back\\slash" + QChar(0xA0) + "nbsp",
               Plain());
  c.insertBlock();
  c.insertText(QString::fromUtf8("Ωμέγα Привет"), Plain());
}

// Six lists, one per style. Each begins with a block that has a fresh format, so it starts outside
// the previous list. The decimal list holds a nested lower-roman level and then returns to the
// outer list.
void BuildLists(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText("intro", Plain());
  const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc, QTextListFormat::ListDecimal,
                                           QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperRoman,
                                           QTextListFormat::ListCircle, QTextListFormat::ListSquare};
  for (QTextListFormat::Style style : styles) {
    // A default QTextBlockFormat carries no list object, so the new block is detached from the
    // previous list before createList.
    c.insertBlock(QTextBlockFormat());
    QTextListFormat lf;
    lf.setStyle(style);
    QTextList* list = c.createList(lf);
    c.insertText(QStringLiteral("item one %1").arg(int(style)), Plain());
    c.insertBlock();
    c.insertText("item two", Plain());
    if (style == QTextListFormat::ListDecimal) {
      // A nested level inside the numbered list, then back.
      c.insertBlock();
      QTextListFormat inner;
      inner.setStyle(QTextListFormat::ListLowerRoman);
      inner.setIndent(2);
      c.createList(inner);
      c.insertText("nested", Plain());
      c.insertBlock();
      // The block after "nested" inherits the inner list. add() moves it back to the outer list,
      // so "item three" is numbered "3.".
      list->add(c.block());
      c.insertText("item three", Plain());
    }
  }
  // "outro" again gets a fresh format so it ends up outside every list.
  c.insertBlock(QTextBlockFormat());
  c.insertText("outro", Plain());
}

// Three fixed column widths with collapsed borders. The border width of 1 is the value BlockPlace
// falls back to for any cell side with no border of its own.
QTextTableFormat BorderedTable() {
  QTextTableFormat tf;
  tf.setBorderCollapse(true);
  tf.setBorder(1);
  tf.setCellSpacing(0);
  tf.setCellPadding(4);
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 150),
                                QTextLength(QTextLength::FixedLength, 80)});
  return tf;
}

void BuildTables(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText("before", Plain());
  // insertTable leaves the cursor in the first cell, which is why each table is followed by
  // movePosition(End) before text is added after it.
  QTextTable* table = c.insertTable(3, 3, BorderedTable());
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("r%1c%2").arg(r).arg(col), Plain());
  QTextCursor cell = table->cellAt(1, 1).lastCursorPosition();
  cell.insertBlock();
  cell.insertText("second paragraph", Plain());
  // Only cell (0,2) gets its own background and its own top and bottom borders. Its left and right
  // sides and every other cell keep the table border.
  QTextTableCellFormat shaded = table->cellAt(0, 2).format().toTableCellFormat();
  shaded.setBackground(QColor(255, 220, 220));
  shaded.setTopBorder(3);
  shaded.setBottomBorder(0);
  table->cellAt(0, 2).setFormat(shaded);
  c.movePosition(QTextCursor::End);
  c.insertText("between", Plain());
  // A second table with merged cells, directly followed by a third one.
  QTextTable* merged = c.insertTable(3, 3, BorderedTable());
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) merged->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("m%1%2").arg(r).arg(col), Plain());
  // (0,0) spans two columns in row 0, and (1,2) spans rows 1–2 in column 2.
  merged->mergeCells(0, 0, 1, 2);
  merged->mergeCells(1, 2, 2, 1);
  c.movePosition(QTextCursor::End);
  // The third table follows the merged one with no text between them, so the two tables must stay
  // separate.
  QTextTable* third = c.insertTable(1, 2, BorderedTable());
  third->cellAt(0, 1).firstCursorPosition().insertText("last", Plain());
  c.movePosition(QTextCursor::End);
  c.insertText("after", Plain());
}

// The document starts directly with a table, and cell (0,1) is left empty.
void BuildTableAtStart(QTextDocument& doc) {
  QTextCursor c(&doc);
  QTextTable* table = c.insertTable(1, 2, BorderedTable());
  table->cellAt(0, 0).firstCursorPosition().insertText("first", Plain());
}

// Left half blue and right half white, so a mirrored or cropped image would compare unequal.
QImage TestImage() {
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(0, 0, 10, 10, QColor(10, 120, 200));
  p.end();
  return image;
}

// Two uses of one resource: one with an explicit 40×20 size (twice the natural size) and one with
// no size, for which Describe falls back to the image's pixel size.
void BuildImages(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText("picture: ", Plain());
  doc.addResource(QTextDocument::ImageResource, QUrl("image:test"), TestImage());
  QTextImageFormat img;
  img.setName("image:test");
  img.setWidth(40);
  img.setHeight(20);
  c.insertImage(img);
  c.insertText(" natural size: ", Plain());
  QTextImageFormat natural;
  natural.setName("image:test");
  c.insertImage(natural);
}

// toPlainText() indexes equal document positions here because the text searched comes before the
// table. "Gratitude" 0–33 covers the whole first paragraph, "inner" 1–10 is the word inside the
// parentheses, and "empty" has zero length.
void BuildBookmarks(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText("(Gratitude) What went well today?", Plain());
  c.insertBlock();
  c.insertText("Answer text here.", Plain());
  c.insertBlock();
  c.insertText("Spans two", Plain());
  c.insertBlock();
  c.insertText("paragraphs.", Plain());
  QTextTable* table = c.insertTable(1, 2, BorderedTable());
  table->cellAt(0, 1).firstCursorPosition().insertText("in a cell", Plain());
  c.movePosition(QTextCursor::End);
  c.insertText("tail", Plain());
  TTextBookmarks* marks = TTextBookmarks::Of(&doc);
  const QString text = doc.toPlainText();
  marks->Add("Gratitude", 0, 33);
  marks->Add("inner", 1, 10);
  marks->Add("empty", 40, 40);
  const int spans = text.indexOf("Spans");
  marks->Add("two paragraphs", spans, text.indexOf("paragraphs.") + 11);
  // Places a bookmark over "in a cell", nine characters starting at the cell's first position.
  const int cellPos = table->cellAt(0, 1).firstPosition();
  marks->Add("cell", cellPos, cellPos + 9);
  // characterCount() includes the final paragraph separator, so -5 to -1 is exactly "tail". The
  // name has a non-ASCII letter and braces, which the writer must escape.
  marks->Add(QString::fromUtf8("Ärger {x}"), doc.characterCount() - 5, doc.characterCount() - 1);
}

// Width and height are swapped relative to the portrait sizes, with Landscape set, so both the
// orientation flag and the dimensions must survive.
void BuildPageSetup(QTextDocument& doc) {
  QTextCursor(&doc).insertText("A4 landscape", Plain());
  TPageSetup page;
  page.PaperWidth = 16838;
  page.PaperHeight = 11906;
  page.MarginLeft = 1134;
  page.MarginRight = 1134;
  page.MarginTop = 850;
  page.MarginBottom = 850;
  page.Landscape = true;
  RichPage::Set(&doc, page);
}

// Two empty paragraphs before "middle" and two after it, five blocks in all. Empty paragraphs must
// be neither dropped nor merged.
void BuildEmptyParagraphs(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertBlock();
  c.insertBlock();
  c.insertText("middle", Plain());
  c.insertBlock();
  c.insertBlock();
}

struct TRoundTripCase {
  const char* Name;
  void (*Build)(QTextDocument&);
};

// The captureless lambda for the empty document converts to the plain function pointer that Build
// expects.
const TRoundTripCase kCases[] = {
    {"character formats", BuildCharacterFormats},
    {"paragraph formats", BuildParagraphFormats},
    {"unicode text", BuildUnicode},
    {"lists", BuildLists},
    {"tables", BuildTables},
    {"table at start", BuildTableAtStart},
    {"images", BuildImages},
    {"bookmarks", BuildBookmarks},
    {"page setup", BuildPageSetup},
    {"empty paragraphs", BuildEmptyParagraphs},
    {"empty document", [](QTextDocument&) {}},
};

// Both documents get the same default font, so Describe's fallbacks for an unset family or size
// produce the same text in each.
void PrepareDocument(QTextDocument& doc) { doc.setDefaultFont(QFont(QStringLiteral("Arial"), 11)); }

TEST(RtfRoundTrip, EveryFormatSurvivesWriteAndRead) {
  for (const TRoundTripCase& test : kCases) {
    SCOPED_TRACE(test.Name);
    QTextDocument original;
    PrepareDocument(original);
    test.Build(original);
    const QByteArray rtf = TRtfWriter::Write(original);
    QTextDocument loaded;
    PrepareDocument(loaded);
    ASSERT_TRUE(TRtfReader::Read(rtf, &loaded));
    // Describe lines are compared as one string, and on failure the RTF is printed so the control
    // words can be inspected.
    EXPECT_EQ(Describe(original).join('\n').toStdString(), Describe(loaded).join('\n').toStdString())
        << rtf.toStdString();
    // Writing the loaded document again gives the same bytes (image names
    // aside, nothing in the output depends on object identity).
    EXPECT_EQ(rtf, TRtfWriter::Write(loaded));
  }
}

// All content is in the first block, so only that block is scanned. Both images are converted to
// ARGB32 so that pixels compare regardless of the format a decoder produced.
TEST(RtfRoundTrip, ImagePixelsSurvive) {
  QTextDocument original;
  BuildImages(original);
  QTextDocument loaded;
  TRtfReader::Read(TRtfWriter::Write(original), &loaded);
  QTextBlock block = loaded.begin();
  int images = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    if (!it.fragment().charFormat().isImageFormat()) continue;
    ++images;
    const QString name = it.fragment().charFormat().toImageFormat().name();
    const QImage image = loaded.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    EXPECT_EQ(TestImage().convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
  }
  EXPECT_EQ(2, images);
}

TEST(RtfRoundTrip, WriterUsesDocumentedControlWords) {
  QTextDocument doc;
  PrepareDocument(doc);
  BuildBookmarks(doc);
  BuildLists(doc);
  const QByteArray rtf = TRtfWriter::Write(doc);
  for (const char* word : {"{\\rtf1\\ansi\\ansicpg1252\\deff0", "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}",
                           "{\\colortbl;", "{\\*\\listtable", "{\\*\\listoverridetable", "\\ls1\\ilvl0",
                           "{\\pntext", "{\\*\\bkmkstart Gratitude}", "{\\*\\bkmkend Gratitude}", "\\trowd",
                           "\\cellx", "\\intbl", "\\cell ", "\\row", "\\paperw12240", "\\u196\\'c4rger"}) {
    EXPECT_TRUE(rtf.contains(word)) << word;
  }
}

// Input without "{\rtf" returns false and keeps its text, newline included. Empty input returns
// true and leaves the document empty.
TEST(RtfRoundTrip, PlainTextInputLoadsAsText) {
  QTextDocument doc;
  EXPECT_FALSE(TRtfReader::Read(QByteArray("just some text\nsecond line"), &doc));
  EXPECT_EQ(QStringLiteral("just some text\nsecond line"), doc.toPlainText());
  EXPECT_TRUE(TRtfReader::Read(QByteArray(), &doc));
  EXPECT_TRUE(doc.isEmpty());
}

TEST(RtfRoundTrip, ReadingReplacesContentAndBookmarks) {
  QTextDocument doc;
  BuildBookmarks(doc);
  QTextDocument other;
  QTextCursor(&other).insertText("fresh");
  // Reading over a document that already has bookmarks must drop them along with its old text.
  TRtfReader::Read(TRtfWriter::Write(other), &doc);
  EXPECT_EQ(QStringLiteral("fresh"), doc.toPlainText());
  EXPECT_EQ(0, TTextBookmarks::Of(&doc)->Count());
}

} // namespace
