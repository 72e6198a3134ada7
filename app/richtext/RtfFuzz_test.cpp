// Truncated, garbled and hostile RTF never crashes or hangs the reader: it
// loads what it can, and what it loads can be written and read again.
#include "app/richtext/RtfFixtures.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/TextBookmarks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <random>

namespace {

// Builds a round-trip source that covers the reader's main paths: bold and plain runs, text
// outside ASCII, a decimal list, a 2x2 table whose first row is merged, and a bookmark over the
// first seven characters. The result is written out as RTF.
QByteArray RichSample() {
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  c.insertText("Heading ", bold);
  c.insertText(QString::fromUtf8("with ümlauts and 日本"));
  QTextListFormat list;
  list.setStyle(QTextListFormat::ListDecimal);
  c.insertBlock();
  c.createList(list);
  c.insertText("item");
  c.insertBlock(QTextBlockFormat());
  QTextTable* table = c.insertTable(2, 2);
  table->cellAt(1, 1).firstCursorPosition().insertText("cell");
  table->mergeCells(0, 0, 1, 2);
  TTextBookmarks::Of(&doc)->Add("mark", 0, 7);
  return TRtfWriter::Write(doc);
}

// Pieces that drive the reader into its less travelled paths.
const char* const kHostile[] = {
    "{", "}", "\\", "{\\*", "\\'", "\\'z", "\\bin2147483647 ", "\\bin-5 ", "\\u-99999999?", "\\uc99 ",
    "\\uc-3 ", "\\fs99999999999999999999 ", "\\cellx-40 ", "\\cellx99999999 ", "\\cell ", "\\row ",
    "\\trowd ", "\\intbl ", "\\pard ", "\\par ", "{\\*\\bkmkstart ", "{\\*\\bkmkend ", "\\ls999\\ilvl99 ",
    "{\\pict\\pngblip 89504e470d0a1a0a", "\\picscalex0 ", "{\\field{\\*\\fldinst HYPERLINK \"",
    "{\\fldrslt ", "{\\fonttbl{\\f0\\fcharset128 ", "{\\colortbl;\\red999;", "\\cf77 ", "\\f-1 ",
    "\\ansicpg999999 ", "\\'93", "\\clvmrg ", "\\clmgf ", "\\clmrg ", "\\clvmgf ", "\\page ", "\\tx-1 ",
    "{\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01", "\\listid5 ", "\\sl-99999 ",
    "\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz ", "\\-", "\\~", "\xff\xfe\x00\x01",
};

// Applies one to four random edits: truncation, a random byte, an inserted hostile piece, a
// deletion of up to 63 bytes, a copied slice of up to 199 bytes, or eight bytes replaced by RTF
// syntax characters. On empty data pos is 0, so each edit stays in range.
QByteArray Mutate(QByteArray data, std::mt19937& rng) {
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    const int size = data.size();
    const int pos = size > 0 ? static_cast<int>(rng() % size) : 0;
    switch (rng() % 6) {
      case 0: data.truncate(pos); break;
      case 1:
        if (size > 0) data[pos] = static_cast<char>(rng() % 256);
        break;
      case 2: data.insert(pos, kHostile[rng() % std::size(kHostile)]); break;
      case 3: data.remove(pos, static_cast<int>(rng() % 64)); break;
      // Duplicates a slice of the data at pos. std::max keeps the modulus from becoming zero when
      // the data is empty.
      case 4: data.insert(pos, data.mid(static_cast<int>(rng() % std::max(1, size)), static_cast<int>(rng() % 200))); break;
      case 5:
        for (int i = 0; i < 8 && size > 0; ++i) data[static_cast<int>(rng() % size)] = "{}\\;'0 a"[rng() % 8];
        break;
    }
  }
  return data;
}

// The fixed seed makes every run mutate the same inputs, so a failing iteration number can be
// reproduced. The iterations cycle through the three sources in turn.
TEST(RtfFuzz, GarbledDocumentsLoadWithoutCrashing) {
  const QByteArray sources[] = {RtfFixtures::kWordPad, RtfFixtures::kWord, RichSample()};
  std::mt19937 rng(20240301);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 3000; ++i) {
    const QByteArray input = Mutate(sources[i % 3], rng);
    QTextDocument doc;
    TRtfReader::Read(input, &doc);
    // Whatever was loaded is a consistent document: it can be walked and
    // written, and its own RTF reads back to the same text.
    const QString text = doc.toPlainText();
    // The check holds only if the reader's output is a fixed point: writing the loaded document
    // and reading it back must give the same plain text.
    QTextDocument again;
    TRtfReader::Read(TRtfWriter::Write(doc), &again);
    ASSERT_EQ(text, again.toPlainText()) << "iteration " << i << "\n" << input.toStdString();
  }
  // All 3000 mutated loads and round trips together must finish within 30 seconds.
  EXPECT_LT(timer.elapsed(), 30000);
}

struct THostileCase {
  const char* Name;
  QByteArray Rtf;
};

QByteArray Repeat(const char* piece, int times) { return QByteArray(piece).repeated(times); }

// Each case starts with "{\rtf", so Read must return true. Each case must also be written back
// out, and the whole case must finish within five seconds.
TEST(RtfFuzz, HostileInputsEndQuickly) {
  const THostileCase cases[] = {
      {"deep nesting", "{\\rtf1 " + Repeat("{a", 100000) + Repeat("}", 100000) + "}"},
      {"deep nesting unclosed", "{\\rtf1 " + Repeat("{\\b x", 50000)},
      {"many cells in one row", "{\\rtf1 \\intbl " + Repeat("x\\cell ", 5000) + "\\row}"},
      {"many rows", "{\\rtf1 \\trowd\\cellx100 " + Repeat("\\intbl x\\cell\\row ", 2000) + "}"},
      {"many cellx", "{\\rtf1 \\trowd" + Repeat("\\cellx100", 5000) + "\\intbl a\\cell\\row}"},
      {"long control word", "{\\rtf1 \\" + QByteArray(200000, 'a') + " x}"},
      {"long number", "{\\rtf1 \\fs" + QByteArray(200000, '9') + " x}"},
      {"huge bin", "{\\rtf1 \\bin2147483647 abc}"},
      {"only header", "{\\rtf1"},
      {"lone backslash", "{\\rtf1 \\"},
      {"many bookmarks", "{\\rtf1 " + Repeat("{\\*\\bkmkstart b}x{\\*\\bkmkend b}", 2000) + "}"},
      {"garbage pict", "{\\rtf1 {\\pict\\pngblip " + Repeat("zz01", 10000) + "}}"},
      {"unbalanced closes", "{\\rtf1 a}}}}}}}"},
  };
  for (const THostileCase& test : cases) {
    SCOPED_TRACE(test.Name);
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    EXPECT_TRUE(TRtfReader::Read(test.Rtf, &doc));
    TRtfWriter::Write(doc);
    EXPECT_LT(timer.elapsed(), 5000);
  }
}

// One row with 100 \cell words: the table stops at 63 columns, and every 'x' is still present
// because the surplus cells are appended to the last cell.
TEST(RtfFuzz, TooManyCellsGoIntoTheLastCell) {
  QTextDocument doc;
  TRtfReader::Read("{\\rtf1 \\intbl " + Repeat("x\\cell ", 100) + "\\row}", &doc);
  // The first two blocks are both checked for the table.
  QTextTable* table = QTextCursor(doc.begin()).currentTable();
  if (!table) table = QTextCursor(doc.begin().next()).currentTable();
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(63, table->columns());
  EXPECT_EQ(100, doc.toPlainText().count('x'));
}

} // namespace
