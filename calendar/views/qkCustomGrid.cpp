/*
 * Implements a generic widget grid: a column-major matrix of TCell, numbered through FNumbering,
 * which maps row/column to a cell number in a chosen order, with the selection kept as a range of
 * those numbers. Geometry is computed lazily: setters clear FLayoutValid, and EnsureLayout
 * recomputes sizes (ComputeLayout) and then cell rectangles (PlaceCells) when the layout is
 * invalid or the client rectangle changed. Painting and hit testing call EnsureLayout first. Qt
 * event handlers run inside GuardHandler with the owner's error sink. Paging, scrolling and first
 * refusal of keys go to the nearest ancestor implementing IqkGridOwner. Derived grids plug in
 * through CellLayoutHook, RowsPerHour, the key hooks and OnDrawCell.
 */
#include "calendar/views/qkCustomGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "calendar/views/qkViewColors.h"

namespace cal {

// Codes 1 to 8 pick a fixed Qt alignment. Any other value, 0 included, gives left and vertically
// centred.
int CellAlignmentFlags(int alignment) {
  switch (alignment) {
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    case 3: return Qt::AlignRight | Qt::AlignTop;
    case 4: return Qt::AlignLeft | Qt::AlignTop;
    case 5: return Qt::AlignLeft | Qt::AlignBottom;
    case 6: return Qt::AlignRight | Qt::AlignBottom;
    case 7: return Qt::AlignHCenter | Qt::AlignTop;
    case 8: return Qt::AlignHCenter | Qt::AlignBottom;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

TqkCustomGrid::TqkCustomGrid(QWidget* parent) : QWidget(parent) {
  resize(250, 200);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Opaque painting holds because PaintContent fills the whole client rectangle before drawing
  // cells.
  setAttribute(Qt::WA_OpaquePaintEvent);
  RebuildCells();
}

TqkCustomGrid::~TqkCustomGrid() = default;

// --- matrix ---

void TqkCustomGrid::RebuildCells() {
  // Old cell numbers would point at different or missing cells after a reshape, so the selection,
  // anchor, current cell and key cell are all reset.
  FSelection.Clear();
  FAnchor = FCurrent = FKeyCell = -1;
  // FCells is indexed [column][row], sized from the numbering's current counts. SetCounts and
  // Reshape therefore reset FNumbering before calling this.
  FCells.assign(static_cast<size_t>(ColCount()), std::vector<TCell>(static_cast<size_t>(RowCount())));
  FLayoutValid = false;
}

void TqkCustomGrid::SetCounts(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  // Counts are clamped to at least 1. An unchanged shape returns early, keeping cells and
  // selection.
  if (rows == RowCount() && columns == ColCount()) return;
  FNumbering.Reset(rows, columns, FNumbering.Order());
  RebuildCells();
  update();
}

void TqkCustomGrid::Reshape(int rows, int columns, TCellOrder order) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == RowCount() && columns == ColCount() && order == CellOrder()) return;
  FNumbering.Reset(rows, columns, order);
  RebuildCells();
  update();
}

void TqkCustomGrid::SetColCount(int value) { SetCounts(RowCount(), value); }
void TqkCustomGrid::SetRowCount(int value) { SetCounts(value, ColCount()); }

// Existing cells and the selection are kept, and empty columns are appended. FColWidths is not
// grown here.
void TqkCustomGrid::AddColumns(int count) {
  if (count <= 0) return;
  FNumbering.Reset(RowCount(), ColCount() + count, FNumbering.Order());
  for (int i = 0; i < count; ++i) FCells.emplace_back(static_cast<size_t>(RowCount()));
  FLayoutValid = false;
  update();
}

// Only the numbering changes, so cell contents stay. The selection and indexes, which are numbers,
// are reset.
void TqkCustomGrid::SetCellOrder(TCellOrder order) {
  if (order == FNumbering.Order()) return;
  FNumbering.Reset(RowCount(), ColCount(), order);
  FSelection.Clear();
  FAnchor = FCurrent = FKeyCell = -1;
  FLayoutValid = false;
  update();
}

// Returns nullptr for any row or column out of range, so callers can pass unchecked positions.
TCell* TqkCustomGrid::Cell(int row, int column) {
  if (column < 0 || column >= static_cast<int>(FCells.size())) return nullptr;
  auto& col = FCells[static_cast<size_t>(column)];
  if (row < 0 || row >= static_cast<int>(col.size())) return nullptr;
  return &col[static_cast<size_t>(row)];
}

const TCell* TqkCustomGrid::Cell(int row, int column) const {
  return const_cast<TqkCustomGrid*>(this)->Cell(row, column);
}

TCell* TqkCustomGrid::CellByNumber(int number) {
  int row = 0, column = 0;
  if (!FNumbering.Position(number, row, column)) return nullptr;
  return Cell(row, column);
}

// Lays out first so the rectangles are current. Points in the header band, or on hidden cells,
// give nullptr.
TCell* TqkCustomGrid::CellAt(const QPoint& point) {
  EnsureLayout(rect());
  if (!FCellArea.contains(point)) return nullptr;
  for (auto& column : FCells) {
    for (auto& cell : column) {
      if (cell.Visible && cell.Rect.contains(point)) return &cell;
    }
  }
  return nullptr;
}

// Exact TDateTime equality; the first match in column-major order wins.
TCell* TqkCustomGrid::CellOfValue(base::TDateTime value) {
  for (auto& column : FCells) {
    for (auto& cell : column) {
      if (cell.Value == value) return &cell;
    }
  }
  return nullptr;
}

int TqkCustomGrid::CurrentRow() const {
  int row = 0, column = 0;
  return FNumbering.Position(FCurrent, row, column) ? row : -1;
}

void TqkCustomGrid::SetCurrentNumber(int number) {
  // A number outside 0..CellCount()-1 clears the current cell. The key cell always follows it.
  FCurrent = number >= 0 && number < CellCount() ? number : -1;
  FKeyCell = FCurrent;
  update();
}

// --- selection ---

void TqkCustomGrid::SetSelection(int low, int high) {
  // FSelection applies the multi-select option. Every cell's Selected flag is then recomputed from
  // the new range.
  FSelection.Set(low, high, (FOptions & goMultiSelect) != 0);
  for (auto& column : FCells) {
    for (auto& cell : column) cell.Selected = FSelection.Contains(cell.Number);
  }
  update();
}

void TqkCustomGrid::ClearSelection() {
  FSelection.Clear();
  for (auto& column : FCells) {
    for (auto& cell : column) cell.Selected = false;
  }
  update();
}

std::vector<TCell*> TqkCustomGrid::SelectedCells() {
  std::vector<TCell*> cells;
  if (FSelection.Empty()) return cells;
  // Walks the inclusive number range. Numbers with no cell, and hidden cells, are skipped.
  for (int n = FSelection.Low; n <= FSelection.High; ++n) {
    TCell* cell = CellByNumber(n);
    if (cell && cell->Visible) cells.push_back(cell);
  }
  return cells;
}

void TqkCustomGrid::SelectRow(int row) {
  // The row's column-0 cell stands for the row. A negative number means the row has none.
  const int number = FNumbering.Number(row, 0);
  if (number < 0) return;
  SetCurrentNumber(number);
  SetSelection(number, number);
}

void TqkCustomGrid::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  update();
}

// --- settings ---

void TqkCustomGrid::SetGridOptions(TGridOptions value) {
  FOptions = value;
  FLayoutValid = false;
  update();
}

void TqkCustomGrid::SetColor(TColor value) {
  FColor = value;
  update();
}

void TqkCustomGrid::SetLineColor(TColor value) {
  FLineColor = value;
  update();
}

TColor TqkCustomGrid::HighlightColor() const {
  // An owner's highlight colour overrides the grid's own value.
  if (const IqkGridOwner* container = Owner()) return container->HighlightColor();
  return FHighlightColor;
}

void TqkCustomGrid::SetHighlightColor(TColor value) {
  FHighlightColor = value;
  update();
}

void TqkCustomGrid::SetShowGridLines(bool value) {
  FShowGridLines = value;
  update();
}

void TqkCustomGrid::SetDefaultRowHeight(int value) {
  FDefaultRowHeight = std::max(value, 1);
  FLayoutValid = false;
  update();
}

void TqkCustomGrid::SetDefaultColWidth(int value) {
  FDefaultColWidth = std::max(value, 1);
  FLayoutValid = false;
  update();
}

void TqkCustomGrid::SetHeaderHeight(int value) {
  FHeaderHeight = std::max(value, 0);
  FLayoutValid = false;
  update();
}

// --- scrolling ---

void TqkCustomGrid::SetScrollOffset(int value) {
  if (value == FScrollOffset) return;
  // Negative offsets become 0. Only positions are recomputed, not sizes. When the layout is
  // invalid, the next EnsureLayout uses the new offset anyway.
  FScrollOffset = std::max(value, 0);
  if (FLayoutValid) PlaceCells();
  update();
}

bool TqkCustomGrid::IsRowVisible(int row) const {
  const TCell* cell = Cell(row, 0);
  // Tests the row's column-0 rectangle from the last placement against the cell area, so it is
  // only as current as that layout.
  return cell && cell->Rect.bottom() >= FCellArea.top() && cell->Rect.top() <= FCellArea.bottom();
}

IqkGridOwner* TqkCustomGrid::Owner() const {
  // Walks up the parent chain to the nearest ancestor implementing IqkGridOwner. It gives nullptr
  // for a standalone grid.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* owner = dynamic_cast<IqkGridOwner*>(w)) return owner;
  }
  return nullptr;
}

TqkErrorSink TqkCustomGrid::ErrorSink() const {
  const IqkGridOwner* container = Owner();
  return container ? container->ErrorSink() : TqkErrorSink();
}

// --- layout ---

QRect TqkCustomGrid::ComputeCellArea(const QRect& client) const {
  QRect area = client;
  // The top HeaderHeight pixels are left out of the cell area.
  area.setTop(client.top() + HeaderHeight());
  return area;
}

void TqkCustomGrid::ComputeLayout(const QRect& client) {
  FCellArea = ComputeCellArea(client);
  if (FFitRows) FRowHeights = FitSizes(FCellArea.height(), RowCount());
  else FRowHeights.assign(static_cast<size_t>(RowCount()), FDefaultRowHeight);
  const int width = FCellArea.width() - CellAreaIndent();
  // Fitted columns share the indented width minus 2 more pixels. Otherwise stored widths survive
  // relayout and are filled with the default only when empty.
  if (FFitColumns) FColWidths = FitSizes(width - 2, ColCount());
  else if (FColWidths.empty()) FColWidths.assign(static_cast<size_t>(ColCount()), FDefaultColWidth);
}

void TqkCustomGrid::PlaceCells() {
  int x = FCellArea.left() + CellAreaIndent();
  FFirstVisibleRow = -1;
  for (int c = 0; c < ColCount(); ++c) {
    // Columns beyond FColWidths reuse its last width, which covers columns added by AddColumns.
    const int w = FColWidths.empty()
                      ? FDefaultColWidth
                      : FColWidths[static_cast<size_t>(std::min<int>(c, static_cast<int>(FColWidths.size()) - 1))];
    // Rows start above the area by the scroll offset, so scrolled-off rows get rectangles above
    // it.
    int y = FCellArea.top() - FScrollOffset;
    for (int r = 0; r < RowCount(); ++r) {
      const int h = r < static_cast<int>(FRowHeights.size()) ? FRowHeights[static_cast<size_t>(r)] : FDefaultRowHeight;
      TCell& cell = FCells[static_cast<size_t>(c)][static_cast<size_t>(r)];
      cell.Row = r;
      cell.Column = c;
      cell.Rect = QRect(x, y, w, h);
      cell.Number = FNumbering.Number(r, c);
      // Selected is rebuilt here as well. Under goRowSelect it also marks every cell of the
      // current row.
      cell.Selected = FSelection.Contains(cell.Number) ||
                      ((FOptions & goRowSelect) != 0 && r == CurrentRow());
      // The first visible row is the first column-0 row whose bottom passes the area top. For
      // example, 20-pixel rows with offset 30 put row 1 at -10..10, so it is row 1. With no such
      // row it becomes 0.
      if (c == 0 && FFirstVisibleRow < 0 && y + h > FCellArea.top()) FFirstVisibleRow = r;
      // Called after geometry and number are set, so a derived grid can adjust each cell.
      CellLayoutHook(cell);
      y += h;
    }
    x += w;
  }
  if (FFirstVisibleRow < 0) FFirstVisibleRow = 0;
}

void TqkCustomGrid::EnsureLayout(const QRect& client) {
  // Paint may pass a client rectangle other than rect(), so a size change also forces a full
  // relayout.
  if (FLayoutValid && client == FLayoutClient) return;
  FLayoutClient = client;
  ComputeLayout(client);
  PlaceCells();
  FLayoutValid = true;
}

void TqkCustomGrid::Relayout() {
  FLayoutValid = false;
  const IqkGridOwner* container = Owner();
  // While the owner is loading, the layout is only invalidated, without a repaint.
  if (container && container->Loading()) return;
  update();
}

// --- painting ---

void TqkCustomGrid::Paint(QPainter& painter, const QRect& target) {
  if (FPainting) return;  // a paint in progress is not re-entered
  FPainting = true;
  // The destructor clears FPainting even when PaintContent throws, so later paints are not refused
  // forever.
  struct TEnd {
    TqkCustomGrid* Grid;
    ~TEnd() { Grid->FPainting = false; }
  } end{this};
  const QRect client(QPoint(0, 0), target.size());
  const bool foreign = client != rect();
  EnsureLayout(client);
  painter.save();
  painter.translate(target.topLeft());
  painter.setClipRect(client);
  painter.setFont(font());
  PaintContent(painter, client);
  painter.restore();
  // A paint at a foreign size leaves rectangles for that size. Invalidating makes the next widget
  // paint or hit test lay out for rect() again.
  if (foreign) FLayoutValid = false;  // the widget lays itself out again
}

void TqkCustomGrid::HourLineColors(QColor& hourLine, QColor& partLine) const {
  hourLine = ResolveColor(FLineColor, palette());
  // Lines inside an hour are drawn 30% lighter than hour lines.
  partLine = hourLine.lighter(130);
}

void TqkCustomGrid::PaintContent(QPainter& painter, const QRect& client) {
  painter.fillRect(client, ResolveColor(FColor, palette()));
  for (auto& column : FCells) {
    for (auto& cell : column) {
      // Cells lying wholly above or below the cell area, whether scrolled out or under the header,
      // are not painted.
      if (cell.Rect.bottom() < FCellArea.top() || cell.Rect.top() > FCellArea.bottom()) continue;
      PaintCell(painter, cell);
    }
  }
}

QColor TqkCustomGrid::CellBackground(const TCell& cell) const {
  // First match wins. The highlight applies only while the grid is active, then the disabled
  // colour, then the grid colour, then the cell's own colour.
  if (cell.Selected && FActive) return ResolveColor(HighlightColor(), palette());
  if (!cell.Enabled) return ResolveColor(cell.DisabledColor, palette());
  if (cell.UsesGridColor) return ResolveColor(FColor, palette());
  return ResolveColor(cell.Color, palette());
}

void TqkCustomGrid::PaintCell(QPainter& painter, TCell& cell) {
  if (!cell.Visible) return;
  QFont f = font();
  if (cell.FontStyle & fsBold) f.setBold(true);
  if (cell.FontStyle & fsItalic) f.setItalic(true);
  if (cell.FontStyle & fsUnderline) f.setUnderline(true);
  if (cell.FontStyle & fsStrikeOut) f.setStrikeOut(true);
  painter.setFont(f);
  const QColor background = CellBackground(cell);
  // A selected cell with a SubRect keeps its normal background, and only the sub-rectangle gets
  // the highlight.
  if (cell.Selected && FActive && !cell.SubRect.isNull()) {
    painter.fillRect(cell.Rect, cell.UsesGridColor ? ResolveColor(FColor, palette())
                                                   : ResolveColor(cell.Color, palette()));
    painter.fillRect(cell.SubRect, background);
  } else {
    painter.fillRect(cell.Rect, background);
  }
  if (FShowGridLines && cell.DrawsLines) {
    painter.setPen(ResolveColor(FLineColor, palette()));
    // Each cell draws only its right and bottom edges, so an edge shared with a neighbour is drawn
    // once.
    painter.drawLine(cell.Rect.topRight(), cell.Rect.bottomRight());
    painter.drawLine(cell.Rect.bottomLeft(), cell.Rect.bottomRight());
  }
  if (const int perHour = RowsPerHour(); perHour > 0) {
    QColor hourLine, partLine;
    HourLineColors(hourLine, partLine);
    // Every row gets a top line. For example, with 4 rows per hour, rows 0, 4 and 8 get the hour
    // colour and the rest the lighter part colour.
    painter.setPen(cell.Row % perHour == 0 ? hourLine : partLine);
    painter.drawLine(cell.Rect.topLeft(), cell.Rect.topRight());
  }
  QColor text = ResolveColor(cell.FontColor, palette());
  if (cell.Selected && FActive) text = ResolveColor(clHighlightText, palette());
  QRect textRect = cell.Rect.adjusted(2, 0, -2, 0);
  if (!cell.Bitmap.isNull()) {
    painter.drawPixmap(textRect.left(), textRect.top() + (textRect.height() - cell.Bitmap.height()) / 2,
                       cell.Bitmap);
    textRect.setLeft(textRect.left() + cell.Bitmap.width() + 2);
  }
  // Handled is reset before each OnDrawCell call. A handler that sets it, or an empty text, skips
  // the default text drawing.
  cell.Handled = false;
  if (OnDrawCell) OnDrawCell(*this, cell);
  if (cell.Handled || cell.Text.isEmpty()) return;
  if (cell.Fill) painter.fillRect(cell.Rect, background);
  painter.setPen(text);
  // The text is elided to the width left after 2-pixel padding and any bitmap.
  const QString elided = painter.fontMetrics().elidedText(cell.Text, Qt::ElideRight, textRect.width());
  painter.drawText(textRect, CellAlignmentFlags(cell.Alignment) | Qt::TextSingleLine, elided);
}

// --- input ---

void TqkCustomGrid::MouseDown(QMouseEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // Focus is taken first so later keys reach the grid. Buttons other than left are ignored unless
  // AnyButtonSelects.
  if (event->button() != Qt::LeftButton && !AnyButtonSelects()) return;
  TCell* cell = CellAt(event->position().toPoint());
  // Recorded so MouseUp notifies only for presses that began on a cell.
  FMouseDownOnCell = cell != nullptr;
  if (!cell) return;
  FAnchor = cell->Number;
  FDownRect = cell->Rect;
  if (FSelectionEnabled) {
    // Shift extends from the existing current cell when allowed. Otherwise just the pressed cell
    // is selected.
    if ((event->modifiers() & Qt::ShiftModifier) && FShiftExtends && FCurrent >= 0)
      SetSelection(FCurrent, FAnchor);
    else
      SetSelection(FAnchor, FAnchor);
  }
  // Set after SetSelection, which used the previous current cell as the other end.
  FCurrent = FKeyCell = FAnchor;
  FSelecting = true;
  update();
}

void TqkCustomGrid::MouseMove(QMouseEvent* event) {
  if (!FSelecting || !(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) return;
  const QPoint pos = event->position().toPoint();
  // Moves inside the pressed cell do nothing. Once the pointer leaves, FDownRect is cleared so
  // returning to that cell extends normally.
  if (FDownRect.contains(pos)) return;
  TCell* cell = CellAt(pos);
  if (!cell || !FSelectionEnabled) return;
  FDownRect = QRect();
  SetSelection(FCurrent, cell->Number);
}

void TqkCustomGrid::MouseUp(QMouseEvent* event) {
  const bool wasSelecting = FSelecting;
  FSelecting = false;
  unsetCursor();
  if (wasSelecting && FMouseDownOnCell) SelectCellsNotify();
  FMouseDownOnCell = false;
}

void TqkCustomGrid::SelectCellsNotify() {
  if (OnSelectCells) OnSelectCells(*this);
}

void TqkCustomGrid::MoveByKey(int target, bool extend) {
  if (target < 0) return;
  // When extending, FCurrent stays the fixed end and only the key cell moves, so repeated
  // Shift+arrows grow from one start.
  if (extend && FCurrent >= 0) {
    SetSelection(FCurrent, target);
    FKeyCell = target;
  } else {
    FCurrent = FKeyCell = target;
    SetSelection(target, target);
  }
  KeyboardSelectionChanged();
  update();
}

void TqkCustomGrid::KeyDown(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  IqkGridOwner* container = Owner();
  // Key moves start from the key cell, the moving end of a Shift extension.
  const int from = FKeyCell >= 0 ? FKeyCell : FCurrent;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: EnterKey(); return;
    case Qt::Key_PageUp:
      // Paging and Ctrl+Home/End act only through an owner and do nothing without one.
      if (container) container->KeyScroll(-KeyPageScroll);
      return;
    case Qt::Key_PageDown:
      if (container) container->KeyScroll(KeyPageScroll);
      return;
    case Qt::Key_Home:
      if (ctrl) {
        if (container) container->Scroll(srTop);
      } else {
        HomeKey();
      }
      return;
    case Qt::Key_End:
      if (ctrl) {
        if (container) container->Scroll(srBottom);
      } else {
        EndKey();
      }
      return;
    case Qt::Key_Insert: InsertKey(); return;
    case Qt::Key_Delete: DeleteKey(); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // With no cell yet, an arrow selects cell 0. A negative neighbour at the edge keeps the
      // position.
      if (from < 0) return MoveByKey(0, false);
      const int target = FNumbering.Horizontal(from, event->key() == Qt::Key_Left ? -1 : 1);
      MoveByKey(target >= 0 ? target : from, shift);
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int direction = event->key() == Qt::Key_Up ? -1 : 1;
      if (from < 0) return MoveByKey(0, false);
      int target = FNumbering.Vertical(from, direction);
      // Hidden cells are skipped. Running off the end hands over to MoveAboveFirst or
      // MoveBelowLast.
      while (target >= 0 && CellByNumber(target) && !CellByNumber(target)->Visible)
        target = FNumbering.Vertical(target, direction);
      if (target < 0) {
        if (direction < 0) MoveAboveFirst();
        else MoveBelowLast();
        return;
      }
      MoveByKey(target, shift);
      return;
    }
    // Other keys are ignored so they propagate to the parent.
    default: event->ignore(); return;
  }
}

void TqkCustomGrid::paintEvent(QPaintEvent*) {
  GuardHandler(this, "TqkCustomGrid.Paint", ErrorSink(), [&] {
    QPainter painter(this);
    Paint(painter, rect());
  });
}

// A resize only invalidates the layout; the next paint or hit test rebuilds it.
void TqkCustomGrid::resizeEvent(QResizeEvent*) { FLayoutValid = false; }

void TqkCustomGrid::mousePressEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomGrid.MouseDown", ErrorSink(), [&] { MouseDown(event); });
}

void TqkCustomGrid::mouseMoveEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomGrid.MouseMove", ErrorSink(), [&] { MouseMove(event); });
}

void TqkCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomGrid.MouseUp", ErrorSink(), [&] { MouseUp(event); });
}

void TqkCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomGrid.DoubleClick", ErrorSink(), [&] { DoubleClick(event); });
}

void TqkCustomGrid::keyPressEvent(QKeyEvent* event) {
  GuardHandler(this, "TqkCustomGrid.KeyDown", ErrorSink(), [&] {
    bool handled = false;
    // The owner sees the key first. Setting handled suppresses the grid's own handling.
    if (IqkGridOwner* container = Owner()) container->GridKeyDown(this, event, handled);
    if (!handled) KeyDown(event);
  });
}

void TqkCustomGrid::wheelEvent(QWheelEvent* event) {
  GuardHandler(this, "TqkCustomGrid.Wheel", ErrorSink(), [&] {
    IqkGridOwner* container = Owner();
    // Without an owner the wheel is ignored and propagates. Any nonzero vertical delta scrolls one
    // line, whatever its size.
    if (!container) return event->ignore();
    const int delta = event->angleDelta().y();
    if (delta != 0) container->Scroll(delta < 0 ? srLineDown : srLineUp);
  });
}

}  // namespace cal
