// The editor component: view-mode rules, zoom, page layout, bookmarks,
// loading and saving, and the commands the journal's actions call.
#include "app/richtext/RichEditor.h"

#include "app/richtext/DialogsFormat.h"
#include "app/richtext/DialogsInsert.h"
#include "app/richtext/RtfTestSupport.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/Ruler.h"
#include "app/richtext/TextBookmarks.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

namespace {

// Records the emissions of one signal (TSignalLog without QtTest).
class TSignalLog {
public:
  // Template arguments are deduced from the member-function pointer, so one log type serves every
  // signal. The sender is also the connection's context object, so the connection lasts as long as
  // the sender does.
  template <typename TObject, typename... TArgs>
  TSignalLog(TObject* sender, void (TObject::*signal)(TArgs...)) {
    QObject::connect(sender, signal, sender, [this](TArgs... args) {
      // std::decay_t strips const and references (for example const QTextCharFormat& becomes
      // QTextCharFormat), so each argument is stored by value. Each emission becomes one list with
      // one QVariant per argument, so at(i).at(j) is argument j of emission i.
      FCalls.append(QVariantList{QVariant::fromValue(std::decay_t<TArgs>(args))...});
    });
  }
  // The number of emissions seen since the log was created; emissions from before the log existed
  // are not counted.
  int count() const { return static_cast<int>(FCalls.size()); }
  // QList::at does no range handling, so the tests ASSERT the count before they read an emission.
  const QVariantList& at(int i) const { return FCalls.at(i); }

private:
  QList<QVariantList> FCalls;
};

// The fixture editor is shown at a fixed size so QTextEdit has a real viewport to lay out, and
// isVisible() on the rulers can become true; isVisible() stays false while any ancestor is hidden.
class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    FEditor.resize(600, 400);
    FEditor.show();
  }
  // Goes through QTextEdit directly, not an editor command, so the typing lands on the document's
  // undo stack and sets the modified flag like user input.
  void Type(const QString& text) { FEditor.TextEdit()->insertPlainText(text); }
  // The anchor is at from and the position at to; setTextCursor makes this the editor's selection,
  // which every command reads.
  void Select(int from, int to) {
    QTextCursor c(FEditor.Document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    FEditor.TextEdit()->setTextCursor(c);
  }
  // An empty selection, so commands fall back to the caret's word, paragraph or cell.
  void Caret(int position) { Select(position, position); }
  TRichEditor FEditor;
};

// --- View-mode rules ----------------------------------------------------------

TEST_F(EditorTest, StartsNormalWrappedWithoutRulersAtFullSize) {
  EXPECT_EQ(TViewLayout::Normal, FEditor.ViewLayout());
  EXPECT_TRUE(FEditor.WordWrap());
  EXPECT_FALSE(FEditor.HorizontalRulerVisible());
  EXPECT_FALSE(FEditor.VerticalRulerVisible());
  EXPECT_FALSE(FEditor.HorizontalRuler()->isVisible());
  EXPECT_EQ(100, FEditor.Zoom());
  EXPECT_EQ("(100%)", FEditor.ZoomCaption());
}

// Word wrap is on by default, so entering the page layout must also emit exactly one
// WordWrapChanged, carrying false.
TEST_F(EditorTest, PrintLayoutTurnsWordWrapOff) {
  TSignalLog wrap(&FEditor, &TRichEditor::WordWrapChanged);
  TSignalLog layout(&FEditor, &TRichEditor::ViewLayoutChanged);
  FEditor.SetViewLayout(TViewLayout::Page);
  EXPECT_EQ(TViewLayout::Page, FEditor.ViewLayout());
  EXPECT_FALSE(FEditor.WordWrap());
  ASSERT_EQ(1, wrap.count());
  EXPECT_FALSE(wrap.at(0).at(0).toBool());
  EXPECT_EQ(1, layout.count());
}

TEST_F(EditorTest, WordWrapReturnsToNormalAndHidesRulers) {
  struct TCase {
    const char* Name;
    TViewLayout Layout;
    bool HRuler, VRuler;
  };
  const TCase cases[] = {
      {"page layout, both rulers", TViewLayout::Page, true, true},
      {"page layout, no rulers", TViewLayout::Page, false, false},
      {"normal layout, horizontal ruler", TViewLayout::Normal, true, false},
      {"normal layout, vertical ruler", TViewLayout::Normal, false, true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Each case gets a fresh editor, so view state from the previous case cannot leak into it.
    TRichEditor editor;
    // Word wrap is turned off first so that the later SetWordWrap(true) is a real change, and the
    // page layout can be entered without its wrap rule firing.
    editor.SetWordWrap(false);
    editor.SetViewLayout(test.Layout);
    editor.SetHorizontalRulerVisible(test.HRuler);
    editor.SetVerticalRulerVisible(test.VRuler);
    // The logs are created after the set-up, so they count only the reaction to SetWordWrap(true).
    TSignalLog rulers(&editor, &TRichEditor::RulerVisibilityChanged);
    TSignalLog layout(&editor, &TRichEditor::ViewLayoutChanged);
    editor.SetWordWrap(true);
    EXPECT_TRUE(editor.WordWrap());
    EXPECT_EQ(TViewLayout::Normal, editor.ViewLayout());
    EXPECT_FALSE(editor.HorizontalRulerVisible());
    EXPECT_FALSE(editor.VerticalRulerVisible());
    // One RulerVisibilityChanged for each ruler that was shown. For example, both rulers shown
    // gives 2, and no rulers shown gives 0, because hiding a hidden ruler is a silent no-op.
    EXPECT_EQ(int(test.HRuler) + int(test.VRuler), rulers.count());
    // A layout signal is expected only when the editor had to leave the page layout.
    EXPECT_EQ(test.Layout == TViewLayout::Page ? 1 : 0, layout.count());
  }
}

TEST_F(EditorTest, WordWrapOffKeepsLayoutAndRulers) {
  FEditor.SetHorizontalRulerVisible(true);
  FEditor.SetWordWrap(false);
  EXPECT_TRUE(FEditor.HorizontalRulerVisible());
  // Word wrap off maps to QTextEdit::NoWrap and leaves the horizontal ruler shown.
  EXPECT_EQ(QTextEdit::NoWrap, FEditor.TextEdit()->lineWrapMode());
  FEditor.SetViewLayout(TViewLayout::Page);
  FEditor.SetVerticalRulerVisible(true);
  // These are true only because the fixture showed the editor; the ruler widgets follow the flags.
  EXPECT_TRUE(FEditor.HorizontalRuler()->isVisible());
  EXPECT_TRUE(FEditor.VerticalRuler()->isVisible());
}

// Each setter gets the value already in force, so none of the four signals may fire.
TEST_F(EditorTest, UnchangedSettingsEmitNothing) {
  TSignalLog wrap(&FEditor, &TRichEditor::WordWrapChanged);
  TSignalLog layout(&FEditor, &TRichEditor::ViewLayoutChanged);
  TSignalLog zoom(&FEditor, &TRichEditor::ZoomChanged);
  TSignalLog rulers(&FEditor, &TRichEditor::RulerVisibilityChanged);
  FEditor.SetWordWrap(true);
  FEditor.SetViewLayout(TViewLayout::Normal);
  FEditor.SetZoom(100);
  FEditor.SetHorizontalRulerVisible(false);
  EXPECT_EQ(0, wrap.count() + layout.count() + zoom.count() + rulers.count());
}

// --- Zoom ----------------------------------------------------------------------

TEST_F(EditorTest, ZoomCaptionAndSignal) {
  TSignalLog zoom(&FEditor, &TRichEditor::ZoomChanged);
  FEditor.SetZoom(150);
  EXPECT_EQ("(150%)", FEditor.ZoomCaption());
  ASSERT_EQ(1, zoom.count());
  EXPECT_EQ(150, zoom.at(0).at(0).toInt());
  // Out-of-range zoom values are clamped: 1 becomes kMinZoom (10) and 100000 becomes kMaxZoom
  // (500).
  FEditor.SetZoom(1);
  EXPECT_EQ(TRichEditor::kMinZoom, FEditor.Zoom());
  FEditor.SetZoom(100000);
  EXPECT_EQ(TRichEditor::kMaxZoom, FEditor.Zoom());
  FEditor.SetZoom(100);
  // From 100, ZoomIn gives 125; two ZoomOuts from 125 give 90.
  FEditor.ZoomIn();
  EXPECT_EQ(125, FEditor.Zoom());
  FEditor.ZoomOut();
  FEditor.ZoomOut();
  EXPECT_EQ(90, FEditor.Zoom());
}

TEST_F(EditorTest, ZoomScalesTheLayoutNotTheDocument) {
  // With wrap off, the layout width is the text's own width rather than the viewport's, so the
  // width can double as well as the height.
  FEditor.SetWordWrap(false);
  Type("Some text to measure");
  // The flag is cleared here so the final check proves that zooming is not an edit.
  FEditor.SetModified(false);
  const QByteArray before = FEditor.Rtf();
  const QSizeF normal = FEditor.Document()->documentLayout()->documentSize();
  FEditor.SetZoom(200);
  const QSizeF doubled = FEditor.Document()->documentLayout()->documentSize();
  // The 0.15 tolerance absorbs font hinting and rounding at the scaled DPI.
  EXPECT_NEAR(2.0, doubled.height() / normal.height(), 0.15);
  EXPECT_NEAR(2.0, doubled.width() / normal.width(), 0.15);
  EXPECT_EQ(before, FEditor.Rtf());
  EXPECT_FALSE(FEditor.IsModified());
}

// --- Page layout ---------------------------------------------------------------

TEST_F(EditorTest, PageLayoutPaginatesAtPaperSize) {
  // 120 lines are typed so the text cannot fit on one page.
  for (int i = 0; i < 120; ++i) Type(QStringLiteral("Line %1\n").arg(i));
  FEditor.SetModified(false);
  FEditor.SetViewLayout(TViewLayout::Page);
  const TPageSetup page = FEditor.PageSetup();
  QTextDocument* doc = FEditor.Document();
  // Paper sizes are in twips; 1440 twips per inch over 96 pixels per inch gives 15 twips per
  // pixel. For example, 16838 / 15 is about 1122.5 px.
  EXPECT_NEAR(page.PaperHeight / 15.0, doc->pageSize().height(), 1);
  EXPECT_NEAR(page.PaperWidth / 15.0, doc->pageSize().width(), 1);
  EXPECT_GE(FEditor.PageCount(), 2);
  // Resizing makes QTextEdit relayout the document; the page size must still be the paper's, not
  // the viewport's.
  FEditor.resize(700, 500);  // QTextEdit relayouts on resize; the pages stay
  QApplication::processEvents();
  EXPECT_NEAR(page.PaperHeight / 15.0, doc->pageSize().height(), 1);
  EXPECT_FALSE(FEditor.IsModified());  // a layout switch is not an edit
  FEditor.SetViewLayout(TViewLayout::Normal);
  // The normal layout reports a single page whatever the text length.
  EXPECT_EQ(1, FEditor.PageCount());
  EXPECT_FALSE(FEditor.IsModified());
}

TEST_F(EditorTest, PageSetupChangesThePagesAndIsSaved) {
  TPageSetup a4;
  a4.PaperWidth = 11906;
  a4.PaperHeight = 16838;
  FEditor.SetViewLayout(TViewLayout::Page);
  // A page set-up change counts as a content change: it sets the modified flag and reaches the RTF
  // as twips.
  FEditor.SetPageSetup(a4);
  EXPECT_NEAR(16838 / 15.0, FEditor.Document()->pageSize().height(), 1);
  EXPECT_TRUE(FEditor.IsModified());
  EXPECT_TRUE(FEditor.Rtf().contains("\\paperw11906\\paperh16838"));
}

TEST_F(EditorTest, UnitReachesTheRulers) {
  // The unit is forwarded to both rulers, whether or not they are visible.
  FEditor.SetUnit(TMeasureUnit::Centimetres);
  EXPECT_EQ(TMeasureUnit::Centimetres, FEditor.HorizontalRuler()->Unit());
  EXPECT_EQ(TMeasureUnit::Centimetres, FEditor.VerticalRuler()->Unit());
  FEditor.SetHorizontalRulerVisible(true);
  FEditor.SetZoom(200);
  // At 200% zoom the ruler scales with the layout: 96 × 2 = 192 pixels per inch.
  EXPECT_NEAR(192, FEditor.HorizontalRuler()->PixelsPerInch(), 1);
}

// --- Content and bookmarks -----------------------------------------------------------

TEST_F(EditorTest, LoadingResetsModifiedAndUndo) {
  Type("draft");
  EXPECT_TRUE(FEditor.IsModified());
  TSignalLog modified(&FEditor, &TRichEditor::ModifiedChanged);
  QTextDocument source;
  // The source text is built in a separate document and written with TRtfWriter, so SetRtf reads
  // real RTF together with its bookmark.
  QTextCursor(&source).insertText("saved entry");
  TTextBookmarks::Of(&source)->Add("saved", 0, 5);
  EXPECT_TRUE(FEditor.SetRtf(TRtfWriter::Write(source)));
  EXPECT_EQ("saved entry", FEditor.PlainText());
  EXPECT_FALSE(FEditor.IsModified());
  EXPECT_FALSE(FEditor.Document()->isUndoAvailable());
  EXPECT_EQ(QStringList{"saved"}, FEditor.BookmarkNames());
  // At least one, because loading may change the flag more than once.
  EXPECT_GE(modified.count(), 1);
  // Clear drops the bookmarks as well as the text.
  FEditor.Clear();
  EXPECT_TRUE(FEditor.IsEmpty());
  EXPECT_TRUE(FEditor.BookmarkNames().isEmpty());
}

TEST_F(EditorTest, BookmarksGotoAndCaret) {
  // The first paragraph spans positions 0 to 27 and the newline is at 27, so "Answer" starts at
  // 28.
  Type("(Gratitude) What went well?\nAnswer");
  Select(0, 5);
  EXPECT_TRUE(FEditor.BookmarkSelection("sel"));
  Caret(3);
  // Caret(3) sits inside both "sel" (0 to 5) and the paragraph (0 to 27).
  EXPECT_TRUE(FEditor.BookmarkSelection("Gratitude"));  // the caret's paragraph
  EXPECT_EQ("(Gratitude) What went well?", RtfTestSupport::BookmarkText(*FEditor.Document(), "Gratitude"));
  // The narrowest bookmark wins: "sel" is 5 characters wide, against 27.
  EXPECT_EQ("sel", FEditor.BookmarkAtCaret());
  Caret(30);
  // Position 30 is in "Answer", which no bookmark covers.
  EXPECT_EQ("", FEditor.BookmarkAtCaret());
  EXPECT_TRUE(FEditor.GotoBookmark("Gratitude"));
  EXPECT_EQ("(Gratitude) What went well?", FEditor.TextEdit()->textCursor().selectedText());
  // A failed goto must leave the current selection untouched.
  EXPECT_FALSE(FEditor.GotoBookmark("missing"));
  EXPECT_EQ("(Gratitude) What went well?", FEditor.TextEdit()->textCursor().selectedText());
}

TEST_F(EditorTest, EditorUpdateIsOneUndoStep) {
  Type("a");
  FEditor.BeginUpdate();
  FEditor.BeginUpdate();
  // Updates nest, so only the outermost EndUpdate closes the undo step. The single Undo therefore
  // removes both "b" and "c", but not the "a" typed before.
  FEditor.InsertText("b");
  FEditor.EndUpdate();
  FEditor.InsertText("c");
  FEditor.EndUpdate();
  EXPECT_EQ("abc", FEditor.PlainText());
  FEditor.Undo();
  EXPECT_EQ("a", FEditor.PlainText());
}

// --- Commands ------------------------------------------------------------------------

TEST_F(EditorTest, CharacterCommandsFormatTheSelection) {
  Type("plain bold text");
  // Positions 6 to 10 are the word "bold".
  Select(6, 10);
  FEditor.SetBold(true);
  FEditor.SetItalic(true);
  FEditor.SetUnderline(true);
  FEditor.SetStrikeOut(true);
  FEditor.SetSuperscript(true);
  FEditor.SetFontFamily("Courier New");
  FEditor.SetFontSize(18);
  FEditor.SetTextColor(Qt::red);
  QTextCursor c(FEditor.Document());
  // A cursor's charFormat is that of the character before its position, so position 8 reads a
  // character inside "bold".
  c.setPosition(8);
  const QTextCharFormat f = c.charFormat();
  EXPECT_EQ(QFont::Bold, f.fontWeight());
  EXPECT_TRUE(f.fontItalic());
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_TRUE(f.fontStrikeOut());
  EXPECT_EQ(QTextCharFormat::AlignSuperScript, f.verticalAlignment());
  EXPECT_EQ("Courier New", f.fontFamilies().toStringList().value(0));
  EXPECT_EQ(18, f.fontPointSize());
  EXPECT_EQ(QColor(Qt::red), f.foreground().color());
  c.setPosition(3);
  EXPECT_NE(QFont::Bold, c.charFormat().fontWeight());
  Select(6, 10);
  FEditor.ClearCharFormat();
  c.setPosition(8);
  EXPECT_NE(QFont::Bold, c.charFormat().fontWeight());
  // ClearCharFormat removes the colour property outright rather than setting a default colour.
  EXPECT_FALSE(c.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

TEST_F(EditorTest, ParagraphAndListCommands) {
  Type("one\ntwo\nthree");
  // The text is one (0–2), two (4–6), three (8–12); the selection covers the first two paragraphs,
  // hence a list of two items.
  Select(0, 6);
  FEditor.AlignCenter();
  EXPECT_EQ(Qt::AlignHCenter, FEditor.Document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask);
  FEditor.SetBullets(true);
  QTextList* list = FEditor.Document()->begin().textList();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(QTextListFormat::ListDisc, list->format().style());
  EXPECT_EQ(2, list->count());
  // Position 5 is in "two"; inside a list, the indent commands change that paragraph's list level.
  Caret(5);
  FEditor.IncreaseIndent();
  EXPECT_EQ(2, FEditor.Document()->begin().next().textList()->format().indent());
  FEditor.DecreaseIndent();
  EXPECT_EQ(1, FEditor.Document()->begin().next().textList()->format().indent());
  Select(0, 6);
  FEditor.SetBullets(false);
  EXPECT_EQ(nullptr, FEditor.Document()->begin().textList());
  EXPECT_EQ(nullptr, FEditor.Document()->begin().next().textList());
  // Position 10 is in "three", which is now outside any list, so numbering starts a new list at
  // "1.".
  Caret(10);
  FEditor.SetNumbering(true);
  EXPECT_EQ("1.", FEditor.Document()->lastBlock().textList()->itemText(FEditor.Document()->lastBlock()));
}

TEST_F(EditorTest, TableCommands) {
  QTextTable* table = FEditor.InsertTable(2, 2);
  ASSERT_NE(nullptr, table);
  // The row and column are inserted at the caret's cell, so 2×2 becomes 3×3.
  FEditor.InsertRow();
  FEditor.InsertColumn();
  EXPECT_EQ(3, table->rows());
  EXPECT_EQ(3, table->columns());
  FEditor.DeleteColumn();
  FEditor.DeleteRow();
  EXPECT_EQ(2, table->rows());
  EXPECT_EQ(2, table->columns());
  FEditor.TextEdit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  // Selecting row 0 of a 2-column table and combining it gives one cell spanning 2 columns.
  FEditor.SelectRow();
  FEditor.CombineCells();
  EXPECT_EQ(2, table->cellAt(0, 0).columnSpan());
  FEditor.TextEdit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  FEditor.SplitCell();
  EXPECT_EQ(1, table->cellAt(0, 0).columnSpan());
  // Outer borders of the whole 2x2 block: outline edges only.
  FEditor.TextEdit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  // With only a caret, the border command acts on the caret's cell.
  FEditor.BordersOff();
  QTextCursor all = table->cellAt(0, 0).firstCursorPosition();
  // This selection runs from cell (0,0) to cell (1,1), so it covers the whole 2×2 block.
  all.setPosition(table->cellAt(1, 1).firstPosition(), QTextCursor::KeepAnchor);
  FEditor.TextEdit()->setTextCursor(all);
  FEditor.BordersOff();
  // Outer sets only the outline of the block, so cell (0,0) gets a top and a left border; its
  // right and bottom edges face other selected cells.
  FEditor.BordersOuter();
  const QTextTableCellFormat topLeft = table->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(1, topLeft.topBorder());
  EXPECT_EQ(1, topLeft.leftBorder());
  EXPECT_EQ(0, topLeft.rightBorder());
  EXPECT_EQ(0, topLeft.bottomBorder());
  // Inner sets the edges between selected cells, such as the right edge of cell (0,0).
  FEditor.BordersInner();
  EXPECT_EQ(1, table->cellAt(0, 0).format().toTableCellFormat().rightBorder());
  FEditor.TextEdit()->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
  // Deleting row 1 leaves a single row, so the next DeleteRow removes the table.
  FEditor.DeleteRow();
  FEditor.TextEdit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  FEditor.DeleteRow();  // the last row takes the table with it
  EXPECT_EQ(nullptr, QTextCursor(FEditor.Document()->begin()).currentTable());
}

TEST_F(EditorTest, BordersDialogValuesApplyToCells) {
  QTextTable* table = FEditor.InsertTable(1, 2);
  TCellBorders borders;
  borders.Left = false;
  borders.Width = 2;
  borders.Shading = QColor(10, 20, 30);
  // The Width value becomes every enabled edge's border width; the edge with Left false gets 0.
  FEditor.ApplyBorders(borders);
  const QTextTableCellFormat f = table->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(0, f.leftBorder());
  EXPECT_EQ(2, f.topBorder());
  EXPECT_EQ(QColor(10, 20, 30), f.background().color());
  // CurrentBorders reads the values back from the caret's cell.
  EXPECT_EQ(borders.Shading, FEditor.CurrentBorders().Shading);
  EXPECT_FALSE(FEditor.CurrentBorders().Left);
}

TEST_F(EditorTest, InsertionsAndSearch) {
  Type("cat and cat");
  // The symbol is inserted at the caret, which is after the typed text.
  FEditor.InsertSymbol(QString(QChar(0x03A9)));
  EXPECT_EQ(QString("cat and cat") + QChar(0x03A9), FEditor.PlainText());
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::blue);
  FEditor.InsertImage(image);
  int images = 0;
  // Walks the fragments of the first block and counts the image fragments; the image must keep its
  // 400-pixel width.
  for (auto it = FEditor.Document()->begin().begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) {
      ++images;
      EXPECT_EQ(400, it.fragment().charFormat().toImageFormat().width());
    }
  EXPECT_EQ(1, images);
  // Images are embedded in the RTF as PNG with their pixel size.
  EXPECT_TRUE(FEditor.Rtf().contains("\\pict\\pngblip\\picw400\\pich100"));
  EXPECT_FALSE(FEditor.InsertImageFile("/nonexistent/picture.png"));
  // The search is case-insensitive by default, so "CAT" selects "cat".
  EXPECT_TRUE(FEditor.Find("CAT"));
  EXPECT_EQ("cat", FEditor.TextEdit()->textCursor().selectedText());
  EXPECT_FALSE(FEditor.Find("dog"));
  EXPECT_EQ(2, FEditor.ReplaceAll("cat", "dog"));
  EXPECT_TRUE(FEditor.PlainText().startsWith("dog and dog"));
  // ReplaceAll is one undo step, so a single Undo restores both words.
  FEditor.Undo();
  EXPECT_TRUE(FEditor.PlainText().startsWith("cat and cat"));
}

// --- Dialogs -----------------------------------------------------------------------------

TEST(RichDialogs, ValuesRoundTrip) {
  QTextBlockFormat block;
  block.setAlignment(Qt::AlignRight);
  // 96 px is 1 in, which is 2.54 cm, so converting to cm and back stays within 0.1 px.
  block.setLeftMargin(96);   // 1 in = 2.54 cm
  block.setTextIndent(-48);
  // At 96 DPI, 8 px × 72 / 96 = 6 pt.
  block.setTopMargin(8);     // 6 pt
  block.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
  const QTextBlockFormat back = TParagraphDialog(block, TMeasureUnit::Centimetres).Format();
  EXPECT_EQ(Qt::AlignRight, back.alignment() & Qt::AlignHorizontal_Mask);
  EXPECT_NEAR(96, back.leftMargin(), 0.1);
  EXPECT_NEAR(-48, back.textIndent(), 0.1);
  EXPECT_NEAR(8, back.topMargin(), 0.01);
  EXPECT_EQ(200, back.lineHeight());

  TPageSetup page;
  page.PaperWidth = 16838;
  page.PaperHeight = 11906;
  // 1134 twips is 1134 / 1440 × 2.54, about 2.00 cm; the 2-twip tolerance allows for rounding in
  // cm.
  page.MarginLeft = 1134;
  page.Landscape = true;
  const TPageSetup pageBack = TPageDialog(page, TMeasureUnit::Centimetres).PageSetup();
  EXPECT_NEAR(page.PaperWidth, pageBack.PaperWidth, 2);
  EXPECT_NEAR(page.MarginLeft, pageBack.MarginLeft, 2);
  EXPECT_TRUE(pageBack.Landscape);

  TTabsDialog tabs({QTextOption::Tab(96, QTextOption::RightTab)}, TMeasureUnit::Inches);
  tabs.AddTab(48, QTextOption::LeftTab);
  // A stop at a position that already has one replaces it, and the stops come back ordered by
  // position, so the one at 48 is first.
  tabs.AddTab(96, QTextOption::CenterTab);  // replaces the stop at 1 in
  ASSERT_EQ(2, tabs.Tabs().size());
  EXPECT_EQ(48, tabs.Tabs()[0].position);
  EXPECT_EQ(QTextOption::CenterTab, tabs.Tabs()[1].type);

  TBulletsDialog bullets(QTextListFormat::ListLowerRoman);
  EXPECT_EQ(QTextListFormat::ListLowerRoman, bullets.Style());
  bullets.SetStyle(QTextListFormat::ListStyleUndefined);
  EXPECT_EQ(QTextListFormat::ListStyleUndefined, bullets.Style());

  TInsertTableDialog table;
  // Asking for 500 columns yields 63, so the dialog caps the column count there.
  table.SetSize(4, 500);
  EXPECT_EQ(4, table.Rows());
  EXPECT_EQ(63, table.Columns());

  TSymbolDialog symbol(QFont("Arial"));
  EXPECT_TRUE(symbol.Select(QString(QChar(0x03A9))));
  EXPECT_EQ(QString(QChar(0x03A9)), symbol.Symbol());
  // U+20AC is the euro sign.
  EXPECT_TRUE(TSymbolDialog::Characters().contains(QChar(0x20AC)));

  TCellBorders borders;
  borders.Top = false;
  borders.Shading = Qt::yellow;
  EXPECT_EQ(borders, TBordersDialog(borders, true).Borders());
}

} // namespace
