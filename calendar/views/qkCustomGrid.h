// TqkCustomGrid: a matrix of rectangular cells under a header strip, with
// cell selection by running cell number, keyboard and mouse navigation and
// a per-cell drawing hook. The day view grid derives from it.
//
// Three parts, kept apart:
//   layout    ComputeLayout / PlaceCells: row heights and column widths
//             (qkGridMath.h's fit rule), each cell's rectangle, number and
//             selection mark. Depends only on the size it is given.
//   painting  Paint(QPainter&, QRect): the whole grid into any rectangle of
//             any device; the screen (paintEvent), quick print and the
//             report engine all come through here.
//   input     one handler per kind (MouseDown, MouseMove, MouseUp,
//             DoubleClick, KeyDown), each run under GuardHandler so nothing
//             thrown reaches Qt's event loop.
//
// Cells are numbered row-major (default) or column-major (day views). The
// vertical scroll offset is set by the hosting container (qkGridContainer.h):
// rows move up by it, the header stays.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkFont.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkHandlerGuard.h"

class QPainter;

namespace cal {

class TqkCustomGrid;

// What a grid asks of the container that hosts it (qkGridContainer.h).
class IqkGridOwner {
public:
  virtual ~IqkGridOwner() = default;
  virtual TColor HighlightColor() const = 0;
  // While loading, the grids do not repaint on invalidation.
  virtual bool Loading() const = 0;
  virtual TqkErrorSink ErrorSink() const = 0;
  // The container sees each key of a grid first; `handled` keeps the grid's
  // own handling from running.
  virtual void GridKeyDown(TqkCustomGrid* grid, QKeyEvent* event, bool& handled) = 0;
  virtual bool Scroll(TScrollRequest request, int thumb = 0) = 0;
  virtual void KeyScroll(int delta) = 0;
};

enum TGridOption : unsigned { goMultiSelect = 1, goRowSelect = 2, goSizeToFit = 4 };
using TGridOptions = unsigned;

// Text placement codes of a cell:
//   0 left, vertically centred    1 centred both ways    2 right, centred
//   3 right top    4 left top    5 left bottom    6 right bottom
//   7 centre top   8 centre bottom
int CellAlignmentFlags(int alignment);

struct TCell {
  bool Visible = true;        // takes part: painted and selectable
  int ImageIndex = -1;        // -1: no image
  TColor Color = clWindow;    // used when UsesGridColor is false
  bool Selected = false;
  bool Enabled = true;        // false: drawn in DisabledColor
  TColor FontColor = clWindowText;
  bool UsesGridColor = true;  // background follows the grid's Color
  int Row = 0, Column = 0;    // assigned at each layout
  QRect Rect;                 // client coordinates, assigned at each layout
  int Number = 0;             // running cell number
  base::TDateTime Value = 0;  // what the cell stands for (day views: slot start)
  QString Text;
  bool DrawsLines = true;
  QPixmap Bitmap;             // drawn instead of an image-list image
  TFontStyles FontStyle = 0;  // 0: the grid font's style
  QRect SubRect;              // optional header part, highlighted when selected
  int Index1 = -1, Index2 = -1;
  bool Handled = false;       // set by OnDrawCell to suppress the text
  int Alignment = 0;
  bool Fill = false;
  TColor DisabledColor = clBtnShadow;

  void SetColor(TColor value) {
    Color = value;
    UsesGridColor = false;
  }
};

class TqkCustomGrid : public QWidget {
  Q_OBJECT

public:
  explicit TqkCustomGrid(QWidget* parent = nullptr);
  ~TqkCustomGrid() override;

  // --- matrix ---
  int ColCount() const { return FNumbering.Columns(); }
  int RowCount() const { return FNumbering.Rows(); }
  // Counts below 1 become 1; a change rebuilds the cells (clearing the
  // selection) and repaints.
  void SetColCount(int value);
  void SetRowCount(int value);
  void SetCounts(int rows, int columns);
  // Counts and numbering order at once; the cells are rebuilt when any
  // changed.
  void Reshape(int rows, int columns, TCellOrder order);
  // New cells appended at the right of every row.
  void AddColumns(int count);
  int CellCount() const { return FNumbering.Count(); }
  TCellOrder CellOrder() const { return FNumbering.Order(); }
  void SetCellOrder(TCellOrder order);

  // --- cells (nullptr outside the matrix) ---
  TCell* Cell(int row, int column);
  const TCell* Cell(int row, int column) const;
  TCell* CellByNumber(int number);
  // The visible cell under a client point (as laid out for the widget).
  TCell* CellAt(const QPoint& point);
  // The first cell whose Value equals `value`.
  TCell* CellOfValue(base::TDateTime value);
  TCell* CurrentCell() { return CellByNumber(FCurrent); }
  int CurrentNumber() const { return FCurrent; }
  int CurrentRow() const;
  int AnchorNumber() const { return FAnchor; }
  void SetCurrentNumber(int number);

  // --- selection ---
  const TqkSelectionRange& Selection() const { return FSelection; }
  // low..high (either order); without goMultiSelect only the lower number.
  void SetSelection(int low, int high);
  void ClearSelection();
  // The selected visible cells, by number.
  std::vector<TCell*> SelectedCells();
  // Makes the first cell of row `row` current and selects it.
  virtual void SelectRow(int row);
  bool SelectionEnabled() const { return FSelectionEnabled; }
  void SetSelectionEnabled(bool value) { FSelectionEnabled = value; }
  bool ShiftExtends() const { return FShiftExtends; }
  void SetShiftExtends(bool value) { FShiftExtends = value; }
  bool Active() const { return FActive; }
  void SetActive(bool value);

  // --- settings ---
  TGridOptions GridOptions() const { return FOptions; }
  void SetGridOptions(TGridOptions value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TColor LineColor() const { return FLineColor; }
  void SetLineColor(TColor value);
  // The container's highlight colour when in one, else the grid's own.
  TColor HighlightColor() const;
  void SetHighlightColor(TColor value);
  bool ShowGridLines() const { return FShowGridLines; }
  void SetShowGridLines(bool value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  virtual void SetDefaultRowHeight(int value);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int value);
  bool FitRows() const { return FFitRows; }
  void SetFitRows(bool value) { FFitRows = value; }
  bool FitColumns() const { return FFitColumns; }
  void SetFitColumns(bool value) { FFitColumns = value; }
  void SetHeaderHeight(int value);

  // --- scrolling (set by the container) ---
  int ScrollOffset() const { return FScrollOffset; }
  void SetScrollOffset(int value);
  int FirstVisibleRow() const { return FFirstVisibleRow; }
  virtual bool IsRowVisible(int row) const;

  // The container the grid sits in; nullptr when none.
  IqkGridOwner* Owner() const;
  // Where exceptions caught in the handlers are reported.
  TqkErrorSink ErrorSink() const;

  // --- painting ---
  // The whole grid into `target` (client coordinates of the device).
  // A target of another size than the widget is laid out for that size and
  // the widget's own layout is restored afterwards.
  virtual void Paint(QPainter& painter, const QRect& target);
  bool Printing() const { return FPrinting; }
  // Lays the grid out again for its own size and repaints (not while the
  // container is loading).
  void Relayout();
  // The cell area of the last layout (below the header).
  QRect CellArea() const { return FCellArea; }

  // Notifications (fired only when set).
  std::function<void(TqkCustomGrid& sender)> OnSelectCells;
  std::function<void(TqkCustomGrid& sender, TCell& cell)> OnDrawCell;

protected:
  // --- layout hooks ---
  virtual int HeaderHeight() const { return FHeaderHeight; }
  // The rectangle the cells fill: the client below the header.
  virtual QRect ComputeCellArea(const QRect& client) const;
  // Row heights and column widths for the cell area (the fit rule when the
  // switches are on).
  virtual void ComputeLayout(const QRect& client);
  // Rectangles, numbers and selection marks of every cell.
  void PlaceCells();
  virtual void CellLayoutHook(TCell& cell) {}
  // Left edge of the cell columns inside the cell area (room for a time
  // bar).
  virtual int CellAreaIndent() const { return 0; }
  // Lays out for `client` when that differs from the last layout.
  void EnsureLayout(const QRect& client);
  void InvalidateLayout() { FLayoutValid = false; }

  // --- painting hooks ---
  // 0: no hour lines.
  virtual int RowsPerHour() const { return 0; }
  virtual void HourLineColors(QColor& hourLine, QColor& partLine) const;
  virtual void PaintContent(QPainter& painter, const QRect& client);
  virtual void PaintCell(QPainter& painter, TCell& cell);
  virtual QColor CellBackground(const TCell& cell) const;

  // --- input hooks ---
  virtual void MouseDown(QMouseEvent* event);
  virtual void MouseMove(QMouseEvent* event);
  virtual void MouseUp(QMouseEvent* event);
  virtual void DoubleClick(QMouseEvent* event) {}
  // The grid framework's keys (after the container had its turn).
  virtual void KeyDown(QKeyEvent* event);
  virtual void EnterKey() {}
  virtual void InsertKey() {}
  virtual void DeleteKey() {}
  virtual void HomeKey() {}
  virtual void EndKey() {}
  virtual void MoveAboveFirst() {}
  virtual void MoveBelowLast() {}
  virtual void KeyboardSelectionChanged() {}
  // An arrow key's target number, or -1; Shift-extension as the framework
  // does it.
  void MoveByKey(int target, bool extend);
  virtual void SelectCellsNotify();
  // Left button starts a cell selection; descendants may let every button.
  virtual bool AnyButtonSelects() const { return false; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

  std::vector<std::vector<TCell>> FCells;  // [column][row]
  std::vector<int> FRowHeights;
  std::vector<int> FColWidths;
  TqkCellNumbering FNumbering{5, 5, coRowMajor};
  TqkSelectionRange FSelection;
  int FAnchor = -1;
  int FCurrent = -1;
  int FKeyCell = -1;  // the cell reached by the last keyboard move
  bool FSelecting = false;
  bool FShiftExtends = true;
  bool FSelectionEnabled = true;
  bool FActive = true;
  bool FMouseDownOnCell = false;
  QRect FDownRect;
  QRect FCellArea;
  QRect FLayoutClient;
  bool FLayoutValid = false;
  int FScrollOffset = 0;
  int FFirstVisibleRow = 0;
  bool FPrinting = false;
  bool FPainting = false;

  TGridOptions FOptions = goMultiSelect | goSizeToFit;
  TColor FColor = clWindow;
  TColor FLineColor = clBtnShadow;
  TColor FHighlightColor = static_cast<TColor>(0xFF00000Du);  // clHighlight
  bool FShowGridLines = true;
  int FDefaultRowHeight = 18;
  int FDefaultColWidth = 64;
  bool FFitRows = true;
  bool FFitColumns = true;
  int FHeaderHeight = 0;

private:
  void RebuildCells();
};

}  // namespace cal
