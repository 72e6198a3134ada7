#pragma once
// TRichEditor: the journal's rich-text editor component. A QWidget hosting a
// QTextEdit over one QTextDocument, with a horizontal and a vertical ruler
// (both hidden at first), named bookmarks (TTextBookmarks of the document),
// a normal and a page ("print") layout, zoom, word wrap and a measuring unit.
// Its text is loaded and saved as RTF (TRtfReader / TRtfWriter).
//
// View-mode rules (the journal's View menu relies on them):
// - switching to the page layout while word wrap is on turns word wrap off
//   first;
// - turning word wrap on while in the page layout returns to the normal
//   layout, and hides both rulers when they are shown.
// Every setter is a no-op, without signals, when the value does not change,
// so callers may apply the same rule again.
//
// Zoom: percent, 10..500, default 100; ZoomCaption() is "(" + percent +
// "%)". The zoom scales the document's layout device, so text, images,
// indents and tables all scale while the document itself is unchanged.
//
// The public slots are the targets of the editing, formatting, paragraph,
// table and character commands; the Show...Dialog slots open the dialogs of
// DialogsFormat.h / DialogsInsert.h (and Qt's font, file, print dialogs) and
// apply their result. All work on the current selection, or on the caret's
// word/paragraph/cell when nothing is selected.
#include "app/richtext/DialogsFormat.h"
#include "app/richtext/RichTextTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>
#include <QWidget>

#include <functional>

class QPrinter;
class QTextDocument;
class QTextEdit;
class QTextTable;
class TRichTextView;
class TRuler;
class TTextBookmarks;

enum class TViewLayout { Normal, Page };

// Table border commands: which edges of the selected cells they set.
enum TBorderSide : unsigned {
  bsTop = 1,
  bsLeft = 2,
  bsBottom = 4,
  bsRight = 8,
  bsAll = 15,
  bsOuter = 16,  // the outline of the selected block of cells
  bsInner = 32,  // the edges between selected cells
};

class TRichEditor : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMinZoom = 10;
  static constexpr int kMaxZoom = 500;

  explicit TRichEditor(QWidget* parent = nullptr);
  ~TRichEditor() override;

  QTextEdit* TextEdit() const;
  QTextDocument* Document() const;
  TTextBookmarks* Bookmarks() const;
  TRuler* HorizontalRuler() const { return FHRuler; }
  TRuler* VerticalRuler() const { return FVRuler; }

  // --- Content -------------------------------------------------------------
  // Replaces the text (and bookmarks, page set-up) with `rtf`; clears undo
  // and the modified flag. Returns false when `rtf` was not RTF (it is then
  // shown as plain text).
  bool SetRtf(const QByteArray& rtf);
  QByteArray Rtf() const;
  // Empties the text; the caret then writes in the default font and colour.
  void Clear();
  QString PlainText() const;
  bool IsEmpty() const;
  bool IsModified() const;
  void SetModified(bool modified);
  // Editor updates nest; the changes between the outermost pair form one
  // undo step.
  void BeginUpdate();
  void EndUpdate();
  // The font of new text and of the document's unformatted text.
  void SetDefaultFont(const QFont& font, const QColor& color = QColor());
  QFont DefaultFont() const;
  // The colour of new text given to SetDefaultFont (invalid: the palette's).
  QColor DefaultColor() const;
  QTextCharFormat CurrentCharFormat() const;

  // --- Bookmarks ------------------------------------------------------------
  bool AddBookmark(const QString& name, int start, int end);
  // Bookmarks the selection (or the caret's paragraph when nothing is
  // selected) as `name`.
  bool BookmarkSelection(const QString& name);
  // Selects bookmark `name` and scrolls to it; false (nothing happens) when
  // there is no such bookmark.
  bool GotoBookmark(const QString& name);
  QStringList BookmarkNames() const;
  // The narrowest bookmark around the caret, or "".
  QString BookmarkAtCaret() const;

  // --- View -----------------------------------------------------------------
  TViewLayout ViewLayout() const { return FLayout; }
  void SetViewLayout(TViewLayout layout);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool on);
  bool HorizontalRulerVisible() const { return FHRulerVisible; }
  void SetHorizontalRulerVisible(bool visible);
  bool VerticalRulerVisible() const { return FVRulerVisible; }
  void SetVerticalRulerVisible(bool visible);
  int Zoom() const { return FZoom; }
  void SetZoom(int percent);
  QString ZoomCaption() const;
  TMeasureUnit Unit() const { return FUnit; }
  void SetUnit(TMeasureUnit unit);
  TPageSetup PageSetup() const;
  void SetPageSetup(const TPageSetup& page);
  // Number of pages in the page layout (1 in the normal layout).
  int PageCount() const;
  // Page of the caret, from 1.
  int CurrentPage() const;

public slots:
  // --- Editing ----------------------------------------------------------------
  void Undo();
  void Redo();
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();
  void HideSelection();
  void DeleteText();
  // Finds `text` after the caret (wrapping round); false when absent.
  bool Find(const QString& text, bool caseSensitive = false);
  // Replaces every occurrence; returns how many were replaced (one undo step).
  int ReplaceAll(const QString& text, const QString& replacement, bool caseSensitive = false);
  void InsertText(const QString& text);

  // --- Characters -------------------------------------------------------------
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetStrikeOut(bool on);
  void SetSuperscript(bool on);
  void SetSubscript(bool on);
  void SetHidden(bool on);
  void SetProtected(bool on);
  // "Normal": plain text in the default font.
  void ClearCharFormat();
  void SetFontFamily(const QString& family);
  void SetFontSize(double points);
  void SetTextColor(const QColor& color);
  void SetHighlightColor(const QColor& color);  // invalid: none
  void MergeCharFormat(const QTextCharFormat& format);

  // --- Paragraphs -------------------------------------------------------------
  void SetAlignment(Qt::Alignment alignment);
  void AlignLeft() { SetAlignment(Qt::AlignLeft); }
  void AlignCenter() { SetAlignment(Qt::AlignHCenter); }
  void AlignRight() { SetAlignment(Qt::AlignRight); }
  void AlignJustify() { SetAlignment(Qt::AlignJustify); }
  // ListStyleUndefined removes the paragraphs from their list.
  void SetListStyle(QTextListFormat::Style style);
  void SetBullets(bool on);
  void SetNumbering(bool on);
  // "Next Level" / "Prior Level": list level, or paragraph indent outside
  // lists.
  void IncreaseIndent();
  void DecreaseIndent();
  void SetBlockFormat(const QTextBlockFormat& format);
  void SetTabs(const QList<QTextOption::Tab>& tabs);

  // --- Tables -----------------------------------------------------------------
  QTextTable* InsertTable(int rows, int columns);
  void InsertRow();
  void InsertColumn();
  void DeleteRow();
  void DeleteColumn();
  void SelectRow();
  void SelectColumn();
  void CombineCells();
  void SplitCell();
  // Sets (on) or clears the given edges of the selected cells.
  void SetCellBorders(unsigned sides, bool on);
  void BordersTop() { SetCellBorders(bsTop, true); }
  void BordersBottom() { SetCellBorders(bsBottom, true); }
  void BordersLeft() { SetCellBorders(bsLeft, true); }
  void BordersRight() { SetCellBorders(bsRight, true); }
  void BordersInner() { SetCellBorders(bsInner, true); }
  void BordersOuter() { SetCellBorders(bsOuter, true); }
  void BordersOn() { SetCellBorders(bsAll, true); }
  void BordersOff() { SetCellBorders(bsAll, false); }
  // Applies borders and shading of the Borders dialog to the selected cells,
  // or the shading to the paragraphs outside tables.
  void ApplyBorders(const TCellBorders& borders);
  TCellBorders CurrentBorders() const;

  // --- Insertions -------------------------------------------------------------
  void InsertSymbol(const QString& symbol, const QFont& font = QFont());
  // Inserts the picture file `path`; false when it cannot be read.
  bool InsertImageFile(const QString& path);
  void InsertImage(const QImage& image);

  // --- View commands ----------------------------------------------------------
  void ZoomIn();
  void ZoomOut();
  void FitPageWidth();
  void FitPageHeight();
  void PriorPage();
  void NextPage();
  void PrintTo(QPrinter* printer);

  // --- Dialogs ----------------------------------------------------------------
  void ShowFontDialog();
  void ShowParagraphDialog();
  void ShowBulletsDialog();
  void ShowBordersDialog();
  void ShowTabsDialog();
  void ShowInsertTableDialog();
  void ShowSymbolDialog();
  void ShowPageDialog();
  // `filter`: the file dialog's filter (Qt form); empty: BMP, JPEG, GIF,
  // PNG and WMF (WMF files cannot be decoded and are refused).
  void ShowInsertImageDialog(const QString& filter = QString());
  void ShowFindDialog();
  void ShowReplaceDialog();
  void ShowPrintDialog();
  void ShowPrinterSetupDialog();

signals:
  void ZoomChanged(int percent);
  void ViewLayoutChanged(TViewLayout layout);
  void WordWrapChanged(bool on);
  void RulerVisibilityChanged(Qt::Orientation orientation, bool visible);
  void ModifiedChanged(bool modified);
  // Any change of the text, its formats or its page set-up; not emitted
  // for changes of the view (layout, zoom, word wrap, rulers).
  void Changed();
  void SelectionChanged();
  void CursorPositionChanged();
  // The format at the caret changed (toolbar state: bold, font, alignment...).
  void CurrentFormatChanged(const QTextCharFormat& format);
  void BookmarksChanged();
  // The Find or Replace dialog found no `text` (the caller tells the user).
  void NotFound(const QString& text);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ApplyLayout();
  void UpdateRulers();
  QTextCursor Cursor() const;
  void ApplyToCells(const std::function<void(int row, int column, QTextTableCellFormat&)>& change);
  QTextTable* CurrentTable(int* row = nullptr, int* column = nullptr) const;

  TRichTextView* FEdit;
  TRuler* FHRuler;
  TRuler* FVRuler;
  QWidget* FCorner;
  QImage FZoomDevice;  // layout paint device whose DPI carries the zoom
  TViewLayout FLayout = TViewLayout::Normal;
  bool FWordWrap = true;
  bool FHRulerVisible = false;
  bool FVRulerVisible = false;
  int FZoom = 100;
  TMeasureUnit FUnit = TMeasureUnit::Inches;
  int FUpdateDepth = 0;
  bool FApplyingLayout = false;  // Changed is not emitted meanwhile
  QColor FDefaultColor;
  QTextCursor FUpdateCursor;
};
