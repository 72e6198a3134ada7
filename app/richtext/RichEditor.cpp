/*
 * Wraps a QTextEdit in a word-processor widget: a grid with optional horizontal and vertical
 * rulers around the text view. It adds commands for characters, paragraphs, lists, tables,
 * bookmarks, search, images, zoom, pages and printing, and shows the modal dialogs that feed them.
 * Zoom works through an image paint device whose DPI is scaled, and the page layout through a
 * fixed wrap width, a document page size and root-frame margins taken from the page set-up stored
 * in the document. ApplyLayout puts these into effect and runs after each change of zoom, layout,
 * wrap, view font or page set-up. While FApplyingLayout is raised, format changes are not reported
 * through Changed. BeginUpdate and EndUpdate nest one undo block around several edits.
 */
#include "app/richtext/RichEditor.h"

#include "app/richtext/DialogsInsert.h"
#include "app/richtext/RtfReader.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/Ruler.h"
#include "app/richtext/TextBookmarks.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QScopedValueRollback>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>

// The text view: a QTextEdit that, in the page layout, keeps the document
// paginated (QTextEdit resets the page height on every relayout) and paints
// the pages as white sheets on a grey desk.
class TRichTextView : public QTextEdit {
public:
  explicit TRichTextView(QWidget* parent) : QTextEdit(parent) {}

  // `pageSize` in screen pixels; empty: normal layout.
  void SetPages(const QSizeF& pageSize) {
    FPageSize = pageSize;
    QPalette pal = viewport()->palette();
    // The grey desk colour goes on the viewport's Base role only in the page layout; an empty size
    // restores the view's own Base colour, so the normal layout shows the usual background.
    pal.setColor(QPalette::Base, FPageSize.isEmpty() ? palette().color(QPalette::Base) : QColor(128, 128, 128));
    viewport()->setPalette(pal);
    // The page size is applied at once, so the next layout paginates without waiting for a resize.
    KeepPages();
    viewport()->update();
  }
  void KeepPages() {
    // The page size has to be put back after QTextEdit resets it on relayout; comparing first
    // avoids a needless relayout when it is already right.
    if (!FPageSize.isEmpty() && document()->pageSize() != FPageSize) document()->setPageSize(FPageSize);
  }
  QSizeF PageSize() const { return FPageSize; }
  // Run after every resize and scroll so the owner can realign its rulers; it may be left empty.
  std::function<void()> OnScroll;

protected:
  void resizeEvent(QResizeEvent* event) override {
    QTextEdit::resizeEvent(event);
    // The base class runs first because it is what resets the page size.
    KeepPages();
    if (OnScroll) OnScroll();
  }
  void scrollContentsBy(int dx, int dy) override {
    QTextEdit::scrollContentsBy(dx, dy);
    if (OnScroll) OnScroll();
  }
  void paintEvent(QPaintEvent* event) override {
    // The sheets are painted under the text, and only the pages that meet the viewport are filled.
    if (!FPageSize.isEmpty()) {
      QPainter p(viewport());
      const int dx = horizontalScrollBar()->value();
      const int dy = verticalScrollBar()->value();
      const double h = FPageSize.height();
      // With a 1000-pixel page, a scroll offset of 2500 and a 600-pixel viewport, first is 2 and
      // last is int(3100/1000) = 3, so the sheets covering 2000..4000 are painted.
      const int first = std::max(0, static_cast<int>(dy / h));
      const int last = static_cast<int>((dy + viewport()->height()) / h);
      for (int i = first; i <= last; ++i) {
        // The sheet rectangle in viewport coordinates is its document position minus both scroll
        // offsets.
        const QRectF sheet(-dx, i * h - dy, FPageSize.width(), h);
        p.fillRect(sheet, Qt::white);
        p.setPen(QColor(90, 90, 90));
        p.drawLine(sheet.bottomLeft(), sheet.bottomRight());  // the edge between two sheets
        p.drawLine(sheet.topRight(), sheet.bottomRight());
      }
    }
    // The text is drawn after the sheets so it lies on top; in the normal layout only this runs.
    QTextEdit::paintEvent(event);
  }

private:
  // Page size in screen pixels; empty means the normal layout.
  QSizeF FPageSize;
};

namespace {

// Zoom percentages that ZoomIn and ZoomOut step through; both searches rely on the ascending
// order.
constexpr int kZoomSteps[] = {10, 25, 50, 75, 80, 90, 100, 125, 150, 200, 300, 400, 500};
constexpr double kNormalMargin = 4;  // document pixels around the text in the normal layout

// The format for new tables has collapsed solid 1-pixel borders, no cell spacing, 4-pixel padding
// and equal percentage widths. InsertTable passes columns already clamped to 1..63, so 4 columns
// get 25% each.
QTextTableFormat NewTableFormat(int columns) {
  QTextTableFormat format;
  format.setBorderCollapse(true);
  format.setBorder(1);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setCellSpacing(0);
  format.setCellPadding(4);
  QList<QTextLength> widths;
  for (int c = 0; c < columns; ++c) widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / columns));
  format.setColumnWidthConstraints(widths);
  return format;
}

} // namespace

// FZoomDevice is a 1x1 image used only as the layout's paint device; its dots per metre carry the
// zoom.
TRichEditor::TRichEditor(QWidget* parent) : QWidget(parent), FZoomDevice(1, 1, QImage::Format_RGB32) {
  setObjectName(QStringLiteral("txtJournal"));
  FEdit = new TRichTextView(this);
  FEdit->setObjectName(QStringLiteral("textView"));
  FEdit->setAcceptRichText(true);
  FEdit->setTabChangesFocus(false);
  FEdit->setUndoRedoEnabled(true);
  FHRuler = new TRuler(Qt::Horizontal, this);
  FVRuler = new TRuler(Qt::Vertical, this);
  FCorner = new QWidget(this);
  // The corner fills the top-left grid cell so the rulers line up with the text; its size comes
  // from the rulers' size hints.
  FCorner->setFixedSize(FVRuler->sizeHint().width(), FHRuler->sizeHint().height());
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(FCorner, 0, 0);
  grid->addWidget(FHRuler, 0, 1);
  grid->addWidget(FVRuler, 1, 0);
  grid->addWidget(FEdit, 1, 1);
  // The rulers and the corner start hidden; SetHorizontalRulerVisible and SetVerticalRulerVisible
  // show them.
  FHRuler->hide();
  FVRuler->hide();
  FCorner->hide();
  // Focus given to the editor goes on to the text view.
  setFocusProxy(FEdit);

  QTextDocument* doc = FEdit->document();
  // BeginUpdate and EndUpdate open their edit block on this cursor, which is bound to the view's
  // document.
  FUpdateCursor = QTextCursor(doc);
  TTextBookmarks* marks = TTextBookmarks::Of(doc);
  connect(marks, &TTextBookmarks::Changed, this, &TRichEditor::BookmarksChanged);
  connect(doc, &QTextDocument::modificationChanged, this, &TRichEditor::ModifiedChanged);
  // Layout changes (view mode, zoom, wrap) touch the root frame's format;
  // they are no change of the text.
  connect(doc, &QTextDocument::contentsChanged, this, [this] {
    if (!FApplyingLayout) emit Changed();
  });
  connect(FEdit, &QTextEdit::selectionChanged, this, &TRichEditor::SelectionChanged);
  // The rulers follow the caret because the horizontal ruler shows the indents of the caret's
  // paragraph.
  connect(FEdit, &QTextEdit::cursorPositionChanged, this, [this] {
    UpdateRulers();
    emit CursorPositionChanged();
  });
  connect(FEdit, &QTextEdit::currentCharFormatChanged, this, &TRichEditor::CurrentFormatChanged);
  FEdit->OnScroll = [this] { UpdateRulers(); };
  // The filter catches font changes of the view; see eventFilter.
  FEdit->installEventFilter(this);
  // The zoom device and the frame margins are put in place before any text is shown.
  ApplyLayout();
}

TRichEditor::~TRichEditor() {
  // The layout must not keep pointing at our zoom device once we are gone.
  if (QAbstractTextDocumentLayout* layout = FEdit->document()->documentLayout()) layout->setPaintDevice(nullptr);
}

QTextEdit* TRichEditor::TextEdit() const { return FEdit; }
QTextDocument* TRichEditor::Document() const { return FEdit->document(); }
TTextBookmarks* TRichEditor::Bookmarks() const { return TTextBookmarks::Of(FEdit->document()); }
QTextCursor TRichEditor::Cursor() const { return FEdit->textCursor(); }

bool TRichEditor::eventFilter(QObject* watched, QEvent* event) {
  // A font change of the view goes through ApplyLayout again; the base class decides the return
  // value, so the event still reaches the view.
  if (watched == FEdit && event->type() == QEvent::FontChange) ApplyLayout();
  return QWidget::eventFilter(watched, event);
}

// --- Content -----------------------------------------------------------------

bool TRichEditor::SetRtf(const QByteArray& rtf) {
  QTextDocument* doc = Document();
  // The return value is the reader's verdict on the data. Afterwards the layout is reapplied, the
  // undo history is emptied so the load cannot be undone, the document is marked unmodified and
  // the caret goes to the start.
  const bool isRtf = TRtfReader::Read(rtf, doc);
  ApplyLayout();
  doc->clearUndoRedoStacks();
  doc->setModified(false);
  FEdit->moveCursor(QTextCursor::Start);
  return isRtf;
}

QByteArray TRichEditor::Rtf() const { return TRtfWriter::Write(*Document()); }

void TRichEditor::Clear() {
  // An empty byte array goes through SetRtf, which also resets the undo history and the modified
  // flag.
  SetRtf(QByteArray());
  // An empty text starts in the default font and colour, not in whatever
  // the caret's format was reset to.
  QTextCharFormat format;
  const QFont font = DefaultFont();
  format.setFontFamilies(QStringList{font.family()});
  // A point size is set only when the font has one; a pixel-sized font reports -1.
  if (font.pointSizeF() > 0) format.setFontPointSize(font.pointSizeF());
  if (FDefaultColor.isValid()) format.setForeground(FDefaultColor);
  // The empty paragraph's own format holds it, so the caret keeps it when
  // it moves before the first letter is typed.
  const QScopedValueRollback<bool> applying(FApplyingLayout, true);
  QTextDocument* doc = Document();
  QTextCursor(doc).setBlockCharFormat(format);
  FEdit->setCurrentCharFormat(format);
  // The undo history is cleared again because the format change added a step to it.
  doc->clearUndoRedoStacks();
  doc->setModified(false);
}

QString TRichEditor::PlainText() const { return Document()->toPlainText(); }
bool TRichEditor::IsEmpty() const { return Document()->isEmpty(); }
bool TRichEditor::IsModified() const { return Document()->isModified(); }
void TRichEditor::SetModified(bool modified) { Document()->setModified(modified); }

void TRichEditor::BeginUpdate() {
  // Nested calls only count the depth: only the outermost call opens the edit block, so every edit
  // up to the matching EndUpdate undoes as one step.
  if (FUpdateDepth++ == 0) FUpdateCursor.beginEditBlock();
}

void TRichEditor::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the depth never goes below zero.
  if (FUpdateDepth == 0) return;
  if (--FUpdateDepth == 0) FUpdateCursor.endEditBlock();
}

void TRichEditor::SetDefaultFont(const QFont& font, const QColor& color) {
  // The colour is stored and the font becomes the document default. Family, size and colour are
  // merged into the caret's format so the next typed text uses them.
  FDefaultColor = color;
  Document()->setDefaultFont(font);
  QTextCharFormat format;
  format.setFontFamilies(QStringList{font.family()});
  if (font.pointSizeF() > 0) format.setFontPointSize(font.pointSizeF());
  if (color.isValid()) format.setForeground(color);
  FEdit->mergeCurrentCharFormat(format);
  // ApplyLayout follows, as it does for every font change of the view.
  ApplyLayout();
}

QFont TRichEditor::DefaultFont() const { return Document()->defaultFont(); }
QColor TRichEditor::DefaultColor() const { return FDefaultColor; }
QTextCharFormat TRichEditor::CurrentCharFormat() const { return FEdit->currentCharFormat(); }

// --- Bookmarks -----------------------------------------------------------------

bool TRichEditor::AddBookmark(const QString& name, int start, int end) { return Bookmarks()->Add(name, start, end); }

bool TRichEditor::BookmarkSelection(const QString& name) {
  QTextCursor c = Cursor();
  // Without a selection the caret's whole paragraph is bookmarked: a caret in a block spanning
  // 10..25 gives a bookmark from 10 to 25.
  if (!c.hasSelection()) {
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  // Returns the result of Bookmarks()->Add.
  return Bookmarks()->Add(name, c.selectionStart(), c.selectionEnd());
}

bool TRichEditor::GotoBookmark(const QString& name) {
  // An unknown name returns false and leaves the caret alone; otherwise the range is selected with
  // the anchor at Start and the caret at End, then scrolled into view.
  const auto mark = Bookmarks()->Get(name);
  if (!mark) return false;
  QTextCursor c(Document());
  c.setPosition(mark->Start);
  c.setPosition(mark->End, QTextCursor::KeepAnchor);
  FEdit->setTextCursor(c);
  FEdit->ensureCursorVisible();
  return true;
}

QStringList TRichEditor::BookmarkNames() const { return Bookmarks()->Names(); }
// The bookmark that NameAt reports for the caret position.
QString TRichEditor::BookmarkAtCaret() const { return Bookmarks()->NameAt(Cursor().position()); }

// --- View ----------------------------------------------------------------------

void TRichEditor::SetViewLayout(TViewLayout layout) {
  if (FLayout == layout) return;
  // The page layout and word wrap exclude each other, so turning pages on turns wrap off first.
  if (layout == TViewLayout::Page && FWordWrap) SetWordWrap(false);
  FLayout = layout;
  ApplyLayout();
  emit ViewLayoutChanged(layout);
}

void TRichEditor::SetWordWrap(bool on) {
  if (FWordWrap == on) return;
  FWordWrap = on;
  ApplyLayout();
  emit WordWrapChanged(on);
  // Turning wrap on leaves the page layout and hides both rulers. This does not recurse further,
  // because SetViewLayout with Normal never touches wrap.
  if (!on) return;
  if (FLayout == TViewLayout::Page) SetViewLayout(TViewLayout::Normal);
  SetHorizontalRulerVisible(false);
  SetVerticalRulerVisible(false);
}

void TRichEditor::SetHorizontalRulerVisible(bool visible) {
  if (FHRulerVisible == visible) return;
  FHRulerVisible = visible;
  FHRuler->setVisible(visible);
  // The corner shows only when both rulers do.
  FCorner->setVisible(FHRulerVisible && FVRulerVisible);
  // The rulers are recomputed here because UpdateRulers skips them while they are hidden.
  UpdateRulers();
  emit RulerVisibilityChanged(Qt::Horizontal, visible);
}

void TRichEditor::SetVerticalRulerVisible(bool visible) {
  if (FVRulerVisible == visible) return;
  FVRulerVisible = visible;
  FVRuler->setVisible(visible);
  FCorner->setVisible(FHRulerVisible && FVRulerVisible);
  UpdateRulers();
  emit RulerVisibilityChanged(Qt::Vertical, visible);
}

void TRichEditor::SetZoom(int percent) {
  // The value is clamped to kMinZoom..kMaxZoom; an unchanged value relayouts nothing and emits
  // nothing.
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (FZoom == percent) return;
  FZoom = percent;
  ApplyLayout();
  emit ZoomChanged(percent);
}

// A zoom of 150 gives "(150%)".
QString TRichEditor::ZoomCaption() const { return QStringLiteral("(%1%)").arg(FZoom); }

void TRichEditor::SetUnit(TMeasureUnit unit) {
  // The unit only reaches the rulers here; the paragraph, tabs and page dialogs receive FUnit
  // later.
  FUnit = unit;
  FHRuler->SetUnit(unit);
  FVRuler->SetUnit(unit);
}

// The set-up is read from the document through RichPage::Of, so it always follows the document the
// view holds.
TPageSetup TRichEditor::PageSetup() const { return RichPage::Of(Document()); }

void TRichEditor::SetPageSetup(const TPageSetup& page) {
  // An equal set-up is no edit: the modified flag is not set and Changed is not emitted.
  if (page == PageSetup()) return;
  RichPage::Set(Document(), page);
  // ApplyLayout puts back whatever modified state it finds, so the flag set here survives it.
  Document()->setModified(true);
  ApplyLayout();
  // The page set-up is stored with the text: a change of it is an edit,
  // also in the normal layout, where nothing on screen moves.
  emit Changed();
}

// The normal layout is not paginated and reports one page; the page layout reports at least 1.
int TRichEditor::PageCount() const { return FLayout == TViewLayout::Page ? std::max(1, Document()->pageCount()) : 1; }

int TRichEditor::CurrentPage() const {
  if (FLayout != TViewLayout::Page) return 1;
  // The page comes from the top of the caret's block in layout coordinates. With 1100-pixel pages
  // and the block at y 2350, it is int(2350/1100)+1 = 3; a block crossing a break counts on the
  // page where it starts.
  const QRectF r = Document()->documentLayout()->blockBoundingRect(Cursor().block());
  const double h = FEdit->PageSize().height();
  return h > 0 ? static_cast<int>(r.top() / h) + 1 : 1;
}

// Puts zoom, layout and wrap into effect: the zoom through the DPI of the
// layout's paint device (Qt scales fonts, images, indents and frame margins
// by it), the page layout through a fixed text width, the page size and
// per-page margins of the root frame.
void TRichEditor::ApplyLayout() {
  // Every format change below is a layout change, not an edit, so the flag suppresses Changed
  // until return.
  const QScopedValueRollback<bool> applying(FApplyingLayout, true);
  QTextDocument* doc = Document();
  const double scale = FZoom / 100.0;
  // Dots per metre are pixels per inch times the zoom, divided by 0.0254 metres per inch; at 200%
  // the device reports twice the base DPI, so Qt draws everything twice as large.
  const int dpm = static_cast<int>(std::lround(RichUnits::kPixelsPerInch * scale / 0.0254));
  FZoomDevice.setDotsPerMeterX(dpm);
  FZoomDevice.setDotsPerMeterY(dpm);
  // deviceScale is read back from the device instead of being taken as FZoom/100, so it matches
  // the DPI after rounding to whole dots per metre.
  const double deviceScale = FZoomDevice.logicalDpiX() / RichUnits::kPixelsPerInch;
  // The device is set on every call; the destructor detaches it again.
  doc->documentLayout()->setPaintDevice(&FZoomDevice);

  const TPageSetup page = PageSetup();
  QTextFrameFormat root = doc->rootFrame()->frameFormat();
  QTextFrameFormat wanted = root;
  // In the page layout the root frame's margins are the page margins converted from twips; in the
  // normal layout every side gets the small fixed margin. Both are document pixels that the device
  // then zooms.
  if (FLayout == TViewLayout::Page) {
    wanted.setLeftMargin(RichUnits::TwipsToPixels(page.MarginLeft));
    wanted.setRightMargin(RichUnits::TwipsToPixels(page.MarginRight));
    wanted.setTopMargin(RichUnits::TwipsToPixels(page.MarginTop));
    wanted.setBottomMargin(RichUnits::TwipsToPixels(page.MarginBottom));
  } else {
    wanted.setMargin(kNormalMargin);
  }
  // Only a real difference is written, so repeated calls leave the document's format untouched.
  if (wanted != root) {
    // Frame margins are a format change of the document; the layout switch
    // must not count as an edit.
    const bool modified = doc->isModified();
    doc->rootFrame()->setFrameFormat(wanted);
    doc->setModified(modified);
  }
  if (FLayout == TViewLayout::Page) {
    // The sheet is in screen pixels: paper size in twips, then document pixels, then times the
    // device scale. The wrap width is the whole sheet, and the root frame's left and right margins
    // cut the text column out of it.
    const QSizeF sheet(RichUnits::TwipsToPixels(page.PaperWidth) * deviceScale,
                       RichUnits::TwipsToPixels(page.PaperHeight) * deviceScale);
    FEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    FEdit->setLineWrapColumnOrWidth(static_cast<int>(std::lround(sheet.width())));
    FEdit->SetPages(sheet);
  } else {
    FEdit->SetPages(QSizeF());
    FEdit->setLineWrapMode(FWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // Without wrap, a page size of -1 lets lines run as long as they are; with WidgetWidth,
    // QTextEdit sets the width itself.
    if (!FWordWrap) doc->setPageSize(QSizeF(-1, -1));
  }
  // This forces a full relayout, so the new DPI and margins reach every block even when no format
  // changed.
  doc->markContentsDirty(0, doc->characterCount());
  UpdateRulers();
}

void TRichEditor::UpdateRulers() {
  // Nothing is done while both rulers are hidden; showing a ruler calls this again.
  if (!FHRulerVisible && !FVRulerVisible) return;
  // The same scale as ApplyLayout's deviceScale, read from the zoom device.
  const double scale = FZoomDevice.logicalDpiX() / RichUnits::kPixelsPerInch;
  const double pixelsPerInch = RichUnits::kPixelsPerInch * scale;
  // The viewport's top-left in this widget's coordinates; subtracting a ruler's own position gives
  // the offset inside that ruler.
  const QPoint viewport = FEdit->viewport()->mapTo(this, QPoint(0, 0));
  const TPageSetup page = PageSetup();
  const int dx = FEdit->horizontalScrollBar()->value();
  const int dy = FEdit->verticalScrollBar()->value();
  const QTextBlockFormat block = Cursor().blockFormat();
  if (FHRulerVisible) {
    FHRuler->SetPixelsPerInch(pixelsPerInch);
    const int viewportX = viewport.x() - FHRuler->x();
    if (FLayout == TViewLayout::Page) {
      // Page layout: ruler 0 sits at the left text margin, scrolled with the view. The margins run
      // from the paper's left edge (-left) through the text's end to the paper's right edge, all
      // zoomed.
      const int left = static_cast<int>(RichUnits::TwipsToPixels(page.MarginLeft) * scale);
      const int paper = static_cast<int>(RichUnits::TwipsToPixels(page.PaperWidth) * scale);
      const int text = static_cast<int>(RichUnits::TwipsToPixels(page.TextWidth()) * scale);
      FHRuler->SetOrigin(viewportX - dx + left);
      FHRuler->SetMargins(-left, text, paper - left);
      // Indents are the block's left margin, the first line (left margin plus text indent) and the
      // right indent counted back from the text width, scaled like the margins.
      FHRuler->SetIndents(static_cast<int>(block.leftMargin() * scale),
                          static_cast<int>((block.leftMargin() + block.textIndent()) * scale),
                          static_cast<int>(text - block.rightMargin() * scale));
    } else {
      const int margin = static_cast<int>(kNormalMargin * scale);
      FHRuler->SetOrigin(viewportX - dx + margin);
      FHRuler->SetMargins(0, 0, 0);
      // Normal layout: the text width is the viewport width less the zoomed margin on each side.
      const int text = FEdit->viewport()->width() - 2 * margin;
      FHRuler->SetIndents(static_cast<int>(block.leftMargin() * scale),
                          static_cast<int>((block.leftMargin() + block.textIndent()) * scale),
                          static_cast<int>(text - block.rightMargin() * scale));
    }
  }
  if (FVRulerVisible) {
    FVRuler->SetPixelsPerInch(pixelsPerInch);
    const int viewportY = viewport.y() - FVRuler->y();
    if (FLayout == TViewLayout::Page) {
      const int top = static_cast<int>(RichUnits::TwipsToPixels(page.MarginTop) * scale);
      // The paper height comes from the sheet the view paints, which is already zoomed.
      const int paper = static_cast<int>(std::lround(FEdit->PageSize().height()));
      const int text = static_cast<int>(RichUnits::TwipsToPixels(page.TextHeight()) * scale);
      FVRuler->SetOrigin(viewportY - dy + top);
      // The page height is passed as the ruler's period; the normal layout passes 0.
      FVRuler->SetPeriod(paper);
      FVRuler->SetMargins(-top, text, paper - top);
    } else {
      FVRuler->SetOrigin(viewportY - dy + static_cast<int>(kNormalMargin * scale));
      FVRuler->SetPeriod(0);
      FVRuler->SetMargins(0, 0, 0);
    }
  }
}

// --- Editing -------------------------------------------------------------------

void TRichEditor::Undo() { FEdit->undo(); }
void TRichEditor::Redo() { FEdit->redo(); }
void TRichEditor::Copy() { FEdit->copy(); }
void TRichEditor::Cut() { FEdit->cut(); }
void TRichEditor::Paste() { FEdit->paste(); }
void TRichEditor::SelectAll() { FEdit->selectAll(); }

void TRichEditor::HideSelection() {
  // Collapses the selection onto the caret's position without changing any text.
  QTextCursor c = Cursor();
  c.clearSelection();
  FEdit->setTextCursor(c);
}

void TRichEditor::DeleteText() {
  QTextCursor c = Cursor();
  // Removes the selection, or without one the character after the caret; setTextCursor then hands
  // the changed cursor back to the view.
  if (c.hasSelection()) c.removeSelectedText();
  else c.deleteChar();
  FEdit->setTextCursor(c);
}

bool TRichEditor::Find(const QString& text, bool caseSensitive) {
  // An empty search finds nothing. Otherwise the search starts at the caret (after any selection)
  // and wraps to the document start when nothing follows; the match becomes the selection.
  if (text.isEmpty()) return false;
  const QTextDocument::FindFlags flags = caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  QTextCursor found = Document()->find(text, Cursor(), flags);
  if (found.isNull()) found = Document()->find(text, 0, flags);
  if (found.isNull()) return false;
  FEdit->setTextCursor(found);
  FEdit->ensureCursorVisible();
  return true;
}

int TRichEditor::ReplaceAll(const QString& text, const QString& replacement, bool caseSensitive) {
  if (text.isEmpty()) return 0;
  const QTextDocument::FindFlags flags = caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  int count = 0;
  // All replacements sit inside one BeginUpdate/EndUpdate block, so a single undo reverts them.
  BeginUpdate();
  QTextCursor found = Document()->find(text, 0, flags);
  while (!found.isNull()) {
    found.insertText(replacement);
    ++count;
    // Each search resumes after the inserted replacement, so text inside a replacement is not
    // matched again: replacing "a" with "aa" in "aaa" counts 3.
    found = Document()->find(text, found, flags);
  }
  EndUpdate();
  return count;
}

// The text is inserted as plain text in the caret's current format.
void TRichEditor::InsertText(const QString& text) { FEdit->insertPlainText(text); }

// --- Characters ------------------------------------------------------------------

void TRichEditor::MergeCharFormat(const QTextCharFormat& format) {
  QTextCursor c = Cursor();
  if (!c.hasSelection()) {
    // Without a selection the change applies to the word at the caret, as
    // word processors do, and to what is typed next.
    QTextCursor word = c;
    word.select(QTextCursor::WordUnderCursor);
    // The word is formatted only when the caret is strictly inside it; at either edge, such as
    // just after its last letter, only the typing format changes.
    if (word.hasSelection() && word.selectionStart() < c.position() && c.position() < word.selectionEnd())
      word.mergeCharFormat(format);
  }
  // The caret's format gets the change in every case; with a selection, the selected text gets it
  // too.
  FEdit->mergeCurrentCharFormat(format);
}

void TRichEditor::SetBold(bool on) {
  QTextCharFormat f;
  f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  MergeCharFormat(f);
}

void TRichEditor::SetItalic(bool on) {
  QTextCharFormat f;
  f.setFontItalic(on);
  MergeCharFormat(f);
}

void TRichEditor::SetUnderline(bool on) {
  QTextCharFormat f;
  f.setFontUnderline(on);
  MergeCharFormat(f);
}

void TRichEditor::SetStrikeOut(bool on) {
  QTextCharFormat f;
  f.setFontStrikeOut(on);
  MergeCharFormat(f);
}

void TRichEditor::SetSuperscript(bool on) {
  QTextCharFormat f;
  f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
  MergeCharFormat(f);
}

void TRichEditor::SetSubscript(bool on) {
  QTextCharFormat f;
  f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
  MergeCharFormat(f);
}

void TRichEditor::SetHidden(bool on) {
  QTextCharFormat f;
  // Hidden and protected are custom RichProps properties kept in the character format beside Qt's
  // own.
  f.setProperty(RichProps::kHidden, on);
  MergeCharFormat(f);
}

void TRichEditor::SetProtected(bool on) {
  QTextCharFormat f;
  f.setProperty(RichProps::kProtected, on);
  MergeCharFormat(f);
}

void TRichEditor::ClearCharFormat() {
  const QFont font = DefaultFont();
  QTextCharFormat f;
  f.setFontFamilies(QStringList{font.family()});
  if (font.pointSizeF() > 0) f.setFontPointSize(font.pointSizeF());
  f.setFontWeight(QFont::Normal);
  f.setFontItalic(false);
  f.setFontUnderline(false);
  f.setFontStrikeOut(false);
  f.setVerticalAlignment(QTextCharFormat::AlignNormal);
  // setCharFormat replaces the whole format: colours, links and our own
  // properties go too.
  QTextCursor c = Cursor();
  // Without a selection only the typing format is reset; text already written keeps its format.
  if (c.hasSelection()) c.setCharFormat(f);
  FEdit->setCurrentCharFormat(f);
}

void TRichEditor::SetFontFamily(const QString& family) {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{family});
  MergeCharFormat(f);
}

void TRichEditor::SetFontSize(double points) {
  // Sizes of zero or less are ignored; the rest are clamped to 1..1638 points.
  if (points <= 0) return;
  QTextCharFormat f;
  f.setFontPointSize(std::clamp(points, 1.0, 1638.0));
  MergeCharFormat(f);
}

void TRichEditor::SetTextColor(const QColor& color) {
  QTextCharFormat f;
  f.setForeground(color);
  MergeCharFormat(f);
}

void TRichEditor::SetHighlightColor(const QColor& color) {
  QTextCharFormat f;
  // An invalid colour stores an empty brush, which removes the highlight instead of leaving the
  // old background merged in.
  if (color.isValid()) f.setBackground(color);
  else f.setBackground(Qt::NoBrush);
  MergeCharFormat(f);
}

// --- Paragraphs ------------------------------------------------------------------

void TRichEditor::SetAlignment(Qt::Alignment alignment) {
  QTextBlockFormat f;
  f.setAlignment(alignment);
  // Merged through a copy of the view's cursor, so every block touched by the selection is
  // aligned.
  Cursor().mergeBlockFormat(f);
}

void TRichEditor::SetBlockFormat(const QTextBlockFormat& format) {
  QTextCursor c = Cursor();
  // The edit block makes the whole merge one undo step.
  c.beginEditBlock();
  c.mergeBlockFormat(format);
  c.endEditBlock();
}

void TRichEditor::SetTabs(const QList<QTextOption::Tab>& tabs) {
  QTextBlockFormat f;
  // The tab list is replaced on every paragraph the selection touches.
  f.setTabPositions(tabs);
  Cursor().mergeBlockFormat(f);
}

void TRichEditor::SetListStyle(QTextListFormat::Style style) {
  QTextCursor c = Cursor();
  c.beginEditBlock();
  // ListStyleUndefined means no list. A caret without a selection inside a list restyles the whole
  // list. Otherwise a new list is made from the selection, keeping the indent level of any list
  // the caret is in.
  if (style == QTextListFormat::ListStyleUndefined) {
    // Take every selected paragraph out of its list.
    QTextBlock block = Document()->findBlock(c.selectionStart());
    const QTextBlock end = Document()->findBlock(c.selectionEnd());
    for (;; block = block.next()) {
      if (QTextList* list = block.textList()) {
        list->remove(block);
        QTextBlockFormat f = block.blockFormat();
        // After removal the indent level is reset to 0 so the paragraph does not keep the list's
        // level.
        f.setIndent(0);
        QTextCursor(block).setBlockFormat(f);
      }
      if (!block.isValid() || block == end) break;
    }
  } else if (QTextList* list = c.currentList(); list && !c.hasSelection()) {
    QTextListFormat f = list->format();
    f.setStyle(style);
    list->setFormat(f);
  } else {
    QTextListFormat f;
    f.setStyle(style);
    if (QTextList* current = c.currentList()) f.setIndent(current->format().indent());
    c.createList(f);
  }
  c.endEditBlock();
}

void TRichEditor::SetBullets(bool on) { SetListStyle(on ? QTextListFormat::ListDisc : QTextListFormat::ListStyleUndefined); }
void TRichEditor::SetNumbering(bool on) { SetListStyle(on ? QTextListFormat::ListDecimal : QTextListFormat::ListStyleUndefined); }

void TRichEditor::IncreaseIndent() {
  QTextCursor c = Cursor();
  c.beginEditBlock();
  // Inside a list, createList with a deeper indent (at most 9) moves the selected paragraphs into
  // a new list one level down. Outside a list the block indent grows by one, with no upper limit.
  if (QTextList* list = c.currentList()) {
    QTextListFormat f = list->format();
    f.setIndent(std::min(9, f.indent() + 1));
    c.createList(f);
  } else {
    QTextBlockFormat f;
    f.setIndent(c.blockFormat().indent() + 1);
    c.mergeBlockFormat(f);
  }
  c.endEditBlock();
}

void TRichEditor::DecreaseIndent() {
  QTextCursor c = Cursor();
  c.beginEditBlock();
  if (QTextList* list = c.currentList()) {
    QTextListFormat f = list->format();
    // At list level 1 or below the paragraphs leave the list altogether; plain paragraphs stop at
    // indent 0.
    if (f.indent() <= 1) {
      // SetListStyle opens its own edit block on its own cursor; the outer block here keeps both
      // in one undo step.
      SetListStyle(QTextListFormat::ListStyleUndefined);
    } else {
      f.setIndent(f.indent() - 1);
      c.createList(f);
    }
  } else {
    QTextBlockFormat f;
    f.setIndent(std::max(0, c.blockFormat().indent() - 1));
    c.mergeBlockFormat(f);
  }
  c.endEditBlock();
}

// --- Tables ----------------------------------------------------------------------

QTextTable* TRichEditor::CurrentTable(int* row, int* column) const {
  // Either pointer may be null. The row and column are written only when the caret is in a table;
  // otherwise null is returned and the outputs keep the caller's values.
  const QTextCursor c = Cursor();
  QTextTable* table = c.currentTable();
  if (table) {
    const QTextTableCell cell = table->cellAt(c);
    if (row) *row = cell.row();
    if (column) *column = cell.column();
  }
  return table;
}

QTextTable* TRichEditor::InsertTable(int rows, int columns) {
  // Clamped to the dialog's ranges of 1..500 rows and 1..63 columns; the caret is then placed in
  // the first cell.
  rows = std::clamp(rows, 1, 500);
  columns = std::clamp(columns, 1, 63);
  QTextCursor c = Cursor();
  QTextTable* table = c.insertTable(rows, columns, NewTableFormat(columns));
  FEdit->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  return table;
}

void TRichEditor::InsertRow() {
  int row = 0;
  // The new row goes below the caret's row; outside a table nothing happens.
  if (QTextTable* table = CurrentTable(&row)) table->insertRows(row + 1, 1);
}

void TRichEditor::InsertColumn() {
  int column = 0;
  // The new column goes right of the caret's column; outside a table nothing happens.
  if (QTextTable* table = CurrentTable(nullptr, &column)) table->insertColumns(column + 1, 1);
}

void TRichEditor::DeleteRow() {
  int row = 0;
  QTextTable* table = CurrentTable(&row);
  if (!table) return;
  // A one-row table is removed whole: the selection runs from just before its first position to
  // just after its last, taking the table frame with it.
  if (table->rows() == 1) {
    QTextCursor c = table->firstCursorPosition();
    c.setPosition(table->firstPosition() - 1);
    c.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    return;
  }
  table->removeRows(row, 1);
}

void TRichEditor::DeleteColumn() {
  int column = 0;
  QTextTable* table = CurrentTable(nullptr, &column);
  if (!table) return;
  // Removing the only column removes the table. Rows are deleted until the caret is no longer in
  // this table, and the last deletion takes the table itself.
  if (table->columns() == 1) {
    DeleteRow();
    while (QTextTable* t = CurrentTable()) {
      if (t != table) break;
      DeleteRow();
    }
    return;
  }
  table->removeColumns(column, 1);
}

void TRichEditor::SelectRow() {
  int row = 0;
  QTextTable* table = CurrentTable(&row);
  if (!table) return;
  // The selection runs from the start of the row's first cell to the end of its last cell.
  QTextCursor c = table->cellAt(row, 0).firstCursorPosition();
  c.setPosition(table->cellAt(row, table->columns() - 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  FEdit->setTextCursor(c);
}

void TRichEditor::SelectColumn() {
  int column = 0;
  QTextTable* table = CurrentTable(nullptr, &column);
  if (!table) return;
  QTextCursor c = table->cellAt(0, column).firstCursorPosition();
  c.setPosition(table->cellAt(table->rows() - 1, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  FEdit->setTextCursor(c);
}

void TRichEditor::CombineCells() {
  const QTextCursor c = Cursor();
  // Merges the cells the caret's selection covers.
  if (QTextTable* table = c.currentTable()) table->mergeCells(c);
}

void TRichEditor::SplitCell() {
  int row = 0, column = 0;
  QTextTable* table = CurrentTable(&row, &column);
  if (!table) return;
  // cellAt returns the merged cell covering the caret, whose row and column are its top-left; only
  // a cell spanning more than one row or column is split back into single cells.
  const QTextTableCell cell = table->cellAt(row, column);
  if (cell.rowSpan() > 1 || cell.columnSpan() > 1) table->splitCell(cell.row(), cell.column(), 1, 1);
}

// Calls `change` for every selected cell (the caret's cell without a cell
// selection) with its position relative to the selected block.
void TRichEditor::ApplyToCells(const std::function<void(int, int, QTextTableCellFormat&)>& change) {
  QTextCursor c = Cursor();
  QTextTable* table = c.currentTable();
  if (!table) return;
  int firstRow, rows, firstColumn, columns;
  // hasComplexSelection means whole cells are selected; the block's bounds then come from
  // selectedTableCells.
  if (c.hasComplexSelection()) {
    c.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
  } else {
    const QTextTableCell cell = table->cellAt(c);
    firstRow = cell.row();
    firstColumn = cell.column();
    rows = columns = 1;
  }
  // One edit block, so all cells change as one undo step.
  c.beginEditBlock();
  for (int r = firstRow; r < firstRow + rows; ++r) {
    for (int col = firstColumn; col < firstColumn + columns; ++col) {
      QTextTableCell cell = table->cellAt(r, col);
      if (cell.row() != r || cell.column() != col) continue;  // covered by a merged cell
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      // Edges flags relative to the block: which sides are on its outline.
      unsigned flags = 0;
      if (r == firstRow) flags |= bsTop;
      if (col == firstColumn) flags |= bsLeft;
      // Bottom and right include the span. A cell at row 2 spanning 2 rows, in a block with
      // firstRow 1 and 3 rows, gives 2+2 >= 4, so it lies on the bottom edge.
      if (r + cell.rowSpan() >= firstRow + rows) flags |= bsBottom;
      if (col + cell.columnSpan() >= firstColumn + columns) flags |= bsRight;
      // The edge flags reach `change` in a spare user property and are removed before the format
      // is stored, so they never land in the document.
      f.setProperty(QTextFormat::UserProperty + 100, int(flags));
      change(r, col, f);
      f.clearProperty(QTextFormat::UserProperty + 100);
      cell.setFormat(f);
    }
  }
  c.endEditBlock();
}

void TRichEditor::SetCellBorders(unsigned sides, bool on) {
  const double width = 1;
  // `sides` holds bs* flags. A plain side applies to that side of every cell, bsOuter to sides on
  // the block's outline, bsInner to sides inside it. Chosen sides get width 1 when on and 0 when
  // off; on a 2x2 block bsOuter sets the top-left cell's top and left but not its bottom or right.
  ApplyToCells([&](int, int, QTextTableCellFormat& f) {
    const int outline = f.intProperty(QTextFormat::UserProperty + 100);
    auto apply = [&](unsigned side, QTextFormat::Property property) {
      const bool onOutline = outline & side;
      const bool wanted = (sides & side) || ((sides & bsOuter) && onOutline) || ((sides & bsInner) && !onOutline);
      if (wanted) f.setProperty(property, on ? width : 0.0);
    };
    apply(bsTop, QTextFormat::TableCellTopBorder);
    apply(bsLeft, QTextFormat::TableCellLeftBorder);
    apply(bsBottom, QTextFormat::TableCellBottomBorder);
    apply(bsRight, QTextFormat::TableCellRightBorder);
  });
}

TCellBorders TRichEditor::CurrentBorders() const {
  TCellBorders b;
  const QTextCursor c = Cursor();
  if (QTextTable* table = c.currentTable()) {
    const QTextTableCellFormat f = table->cellAt(c).format().toTableCellFormat();
    const double tableBorder = table->format().border();
    // A side counts as on when its width is above zero, falling back to the table's border when
    // the cell sets none. Width is the largest of the four and at least 1; outside a table only
    // the paragraph's shading is read.
    auto width = [&](QTextFormat::Property p) { return f.hasProperty(p) ? f.doubleProperty(p) : tableBorder; };
    b.Top = width(QTextFormat::TableCellTopBorder) > 0;
    b.Left = width(QTextFormat::TableCellLeftBorder) > 0;
    b.Bottom = width(QTextFormat::TableCellBottomBorder) > 0;
    b.Right = width(QTextFormat::TableCellRightBorder) > 0;
    b.Width = std::max({width(QTextFormat::TableCellTopBorder), width(QTextFormat::TableCellLeftBorder),
                        width(QTextFormat::TableCellBottomBorder), width(QTextFormat::TableCellRightBorder), 1.0});
    if (f.hasProperty(QTextFormat::BackgroundBrush)) b.Shading = f.background().color();
  } else if (c.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) {
    b.Shading = c.blockFormat().background().color();
  }
  return b;
}

void TRichEditor::ApplyBorders(const TCellBorders& borders) {
  // Outside a table only shading applies, as the paragraph background, and an invalid colour
  // clears it. In a table each selected cell has all four sides, the border colour and the shading
  // replaced.
  if (!Cursor().currentTable()) {
    QTextBlockFormat f;
    if (borders.Shading.isValid()) f.setBackground(borders.Shading);
    else f.setBackground(Qt::NoBrush);
    Cursor().mergeBlockFormat(f);
    return;
  }
  ApplyToCells([&](int, int, QTextTableCellFormat& f) {
    f.setTopBorder(borders.Top ? borders.Width : 0);
    f.setLeftBorder(borders.Left ? borders.Width : 0);
    f.setBottomBorder(borders.Bottom ? borders.Width : 0);
    f.setRightBorder(borders.Right ? borders.Width : 0);
    f.setBorderBrush(borders.Color);
    if (borders.Shading.isValid()) f.setBackground(borders.Shading);
    else f.clearBackground();
  });
}

// --- Insertions ------------------------------------------------------------------

void TRichEditor::InsertSymbol(const QString& symbol, const QFont& font) {
  if (symbol.isEmpty()) return;
  QTextCharFormat f = FEdit->currentCharFormat();
  // The symbol keeps the caret's format; a font other than a default QFont changes only the
  // family, so size and style stay.
  if (font != QFont()) f.setFontFamilies(QStringList{font.family()});
  Cursor().insertText(symbol, f);
}

void TRichEditor::InsertImage(const QImage& image) {
  if (image.isNull()) return;
  // Each insertion registers its picture under a fresh UUID resource name.
  const QString name = QStringLiteral("image:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  Document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  // Pictures wider than the text column are shown at the column's width.
  double width = image.width(), height = image.height();
  // The column width comes from the page set-up in document pixels, in both layouts. An 1800-pixel
  // image in a 600-pixel column is shown 600 wide, with its height divided by 3.
  const double column = RichUnits::TwipsToPixels(PageSetup().TextWidth());
  if (width > column) {
    height = height * column / width;
    width = column;
  }
  QTextImageFormat f;
  f.setName(name);
  f.setWidth(width);
  f.setHeight(height);
  Cursor().insertImage(f);
}

bool TRichEditor::InsertImageFile(const QString& path) {
  QImage image;
  // Returns false and inserts nothing when the file cannot be loaded as an image.
  if (!image.load(path)) return false;
  InsertImage(image);
  return true;
}

// --- View commands ---------------------------------------------------------------

void TRichEditor::ZoomIn() {
  // Moves to the next step above the current zoom; from 110% (reachable by fitting) it goes to
  // 125%, and at 500% nothing happens.
  for (int step : kZoomSteps)
    if (step > FZoom) return SetZoom(step);
}

void TRichEditor::ZoomOut() {
  // The reverse search picks the next step below, so 110% goes to 100%; at 10% or below nothing
  // happens.
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < FZoom) return SetZoom(*it);
}

void TRichEditor::FitPageWidth() {
  const double paper = RichUnits::TwipsToPixels(PageSetup().PaperWidth);
  // The zoom at which the paper width fills the viewport: a 600-pixel viewport and an 800-pixel
  // paper give 75%. SetZoom clamps the result.
  SetZoom(static_cast<int>(FEdit->viewport()->width() * 100 / paper));
}

void TRichEditor::FitPageHeight() {
  const double paper = RichUnits::TwipsToPixels(PageSetup().PaperHeight);
  SetZoom(static_cast<int>(FEdit->viewport()->height() * 100 / paper));
}

void TRichEditor::PriorPage() {
  if (FLayout != TViewLayout::Page) return;
  const double h = FEdit->PageSize().height();
  // Scrolls the page before the caret's page to the top, so page 3 gives (3-2)*h, the top of page
  // 2; on page 1 the value clamps to 0.
  FEdit->verticalScrollBar()->setValue(std::max(0, static_cast<int>((CurrentPage() - 2) * h)));
  // The caret moves near the viewport's top-left so CurrentPage follows the scroll.
  FEdit->setTextCursor(FEdit->cursorForPosition(QPoint(10, 10)));
}

void TRichEditor::NextPage() {
  if (FLayout != TViewLayout::Page) return;
  const double h = FEdit->PageSize().height();
  // Scrolls to the top of the page after the caret's page: on page 3 this is 3*h, the start of
  // page 4.
  FEdit->verticalScrollBar()->setValue(static_cast<int>(CurrentPage() * h));
  FEdit->setTextCursor(FEdit->cursorForPosition(QPoint(10, 10)));
}

void TRichEditor::PrintTo(QPrinter* printer) {
  if (!printer) return;
  const TPageSetup page = PageSetup();
  // The margins go from twips to points (20 twips per point) and are set before the document is
  // printed.
  printer->setPageMargins(QMarginsF(page.MarginLeft / 20.0, page.MarginTop / 20.0, page.MarginRight / 20.0,
                                    page.MarginBottom / 20.0),
                          QPageLayout::Point);
  Document()->print(printer);
}

// --- Dialogs ---------------------------------------------------------------------

void TRichEditor::ShowFontDialog() {
  QFontDialog dialog(FEdit->currentFont(), this);
  dialog.setObjectName(QStringLiteral("dlgFont"));
  dialog.setWindowTitle(QStringLiteral("Font"));
  // The Qt font dialog is used instead of the platform's native one.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  // What the dialog shows at first (a missing family already replaced by
  // the one drawn instead): only what the user changes from it is applied,
  // so a selection of mixed fonts keeps everything else it had.
  const QFont shown = dialog.currentFont();
  if (dialog.exec() != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  QTextCharFormat f;
  if (chosen.family() != shown.family()) f.setFontFamilies(QStringList{chosen.family()});
  // Sizes are compared fuzzily so floating-point round-off does not count as a change, and a
  // pixel-sized choice (size -1) leaves the size alone.
  if (chosen.pointSizeF() > 0 && !qFuzzyCompare(chosen.pointSizeF(), shown.pointSizeF()))
    f.setFontPointSize(chosen.pointSizeF());
  if (chosen.weight() != shown.weight()) f.setFontWeight(chosen.weight());
  if (chosen.italic() != shown.italic()) f.setFontItalic(chosen.italic());
  if (chosen.underline() != shown.underline()) f.setFontUnderline(chosen.underline());
  if (chosen.strikeOut() != shown.strikeOut()) f.setFontStrikeOut(chosen.strikeOut());
  // When nothing was changed there is no merge, so the selection stays untouched.
  if (!f.properties().isEmpty()) MergeCharFormat(f);
}

void TRichEditor::ShowParagraphDialog() {
  TParagraphDialog dialog(Cursor().blockFormat(), FUnit, this);
  if (dialog.exec() == QDialog::Accepted) SetBlockFormat(dialog.Format());
}

void TRichEditor::ShowBulletsDialog() {
  QTextList* list = Cursor().currentList();
  TBulletsDialog dialog(list ? list->format().style() : QTextListFormat::ListStyleUndefined, this);
  if (dialog.exec() == QDialog::Accepted) SetListStyle(dialog.Style());
}

void TRichEditor::ShowBordersDialog() {
  // The dialog is told whether the caret is in a table, since outside one only shading applies.
  TBordersDialog dialog(CurrentBorders(), Cursor().currentTable() != nullptr, this);
  if (dialog.exec() == QDialog::Accepted) ApplyBorders(dialog.Borders());
}

void TRichEditor::ShowTabsDialog() {
  TTabsDialog dialog(Cursor().blockFormat().tabPositions(), FUnit, this);
  if (dialog.exec() == QDialog::Accepted) SetTabs(dialog.Tabs());
}

void TRichEditor::ShowInsertTableDialog() {
  TInsertTableDialog dialog(this);
  // The dialog's values go through InsertTable, which clamps them again.
  if (dialog.exec() == QDialog::Accepted) InsertTable(dialog.Rows(), dialog.Columns());
}

void TRichEditor::ShowSymbolDialog() {
  TSymbolDialog dialog(FEdit->currentFont(), this);
  // An empty choice inserts nothing, because InsertSymbol checks for it.
  if (dialog.exec() == QDialog::Accepted) InsertSymbol(dialog.Symbol(), dialog.SymbolFont());
}

void TRichEditor::ShowPageDialog() {
  TPageDialog dialog(PageSetup(), FUnit, this);
  if (dialog.exec() == QDialog::Accepted) SetPageSetup(dialog.PageSetup());
}

void TRichEditor::ShowInsertImageDialog(const QString& filter) {
  // The built-in filter is used when the caller passes an empty one; a cancelled dialog gives an
  // empty path, which is skipped.
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Insert Image"), QString(),
      filter.isEmpty() ? QStringLiteral("Graphic files (*.bmp *.jpg *.jpeg *.gif *.png *.wmf);;All files (*)") : filter);
  if (!path.isEmpty()) InsertImageFile(path);
}

void TRichEditor::ShowFindDialog() {
  bool ok = false;
  // The current selection is offered as the search text. NotFound is emitted only when a real
  // search fails, not on cancel or empty input.
  const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                             QLineEdit::Normal, Cursor().selectedText(), &ok);
  if (ok && !text.isEmpty() && !Find(text)) emit NotFound(text);
}

void TRichEditor::ShowReplaceDialog() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Replace"));
  // The widgets are children of the dialog on the stack, so they are deleted with it.
  auto* what = new QLineEdit(Cursor().selectedText(), &dialog);
  auto* with = new QLineEdit(&dialog);
  auto* matchCase = new QCheckBox(QStringLiteral("Match case"), &dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Replace &All"));
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QStringLiteral("Find what:"), what);
  form->addRow(QStringLiteral("Replace with:"), with);
  form->addRow(matchCase);
  form->addRow(buttons);
  // NotFound is emitted when Replace All replaced nothing.
  if (dialog.exec() == QDialog::Accepted && !what->text().isEmpty() &&
      ReplaceAll(what->text(), with->text(), matchCase->isChecked()) == 0)
    emit NotFound(what->text());
}

void TRichEditor::ShowPrintDialog() {
  // A local printer; PrintTo prints on it right away when the dialog is accepted.
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintTo(&printer);
}

void TRichEditor::ShowPrinterSetupDialog() {
  QPrinter printer(QPrinter::HighResolution);
  const TPageSetup page = PageSetup();
  // The printer starts with the document's paper size in points. After the dialog, paper size,
  // margins and orientation come back as twips (points times 20) into a copy of the set-up, which
  // SetPageSetup records only if it differs.
  printer.setPageSize(QPageSize(QSizeF(page.PaperWidth / 20.0, page.PaperHeight / 20.0), QPageSize::Point));
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QPageLayout layout = printer.pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  const QMarginsF margins = layout.margins(QPageLayout::Point);
  TPageSetup changed = page;
  changed.PaperWidth = static_cast<int>(std::lround(paper.width() * 20));
  changed.PaperHeight = static_cast<int>(std::lround(paper.height() * 20));
  changed.MarginLeft = static_cast<int>(std::lround(margins.left() * 20));
  changed.MarginRight = static_cast<int>(std::lround(margins.right() * 20));
  changed.MarginTop = static_cast<int>(std::lround(margins.top() * 20));
  changed.MarginBottom = static_cast<int>(std::lround(margins.bottom() * 20));
  changed.Landscape = layout.orientation() == QPageLayout::Landscape;
  SetPageSetup(changed);
}
