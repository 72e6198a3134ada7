// The arithmetic of the cell grids, without widgets: sizes that fill an
// area, cell numbering, the selection range, arrow-key targets and the
// scroll positions of the grid container. The grid widgets
// (qkCustomGrid.h, qkGridContainer.h) and the day view use these.
#pragma once

#include <optional>
#include <vector>

namespace cal {

// Sizes of `count` rows (or columns) that fill `total` pixels: total div
// count each, the first (total mod count) one pixel more. A count below 1
// counts as 1; a negative total counts as 0.
//   200 over 6 -> 34 34 33 33 33 33
std::vector<int> FitSizes(int total, int count);

// Running numbers of the cells of a rows x columns matrix.
//   row-major (default)  row 0 is 0..columns-1, row 1 continues ...
//   column-major (day views) column 0 is 0..rows-1 top to bottom, then
//                        column 1 ...
enum TCellOrder { coRowMajor, coColumnMajor };

class TqkCellNumbering {
public:
  TqkCellNumbering() = default;
  TqkCellNumbering(int rows, int columns, TCellOrder order) { Reset(rows, columns, order); }
  // Counts below 1 become 1.
  void Reset(int rows, int columns, TCellOrder order);

  int Rows() const { return FRows; }
  int Columns() const { return FColumns; }
  TCellOrder Order() const { return FOrder; }
  int Count() const { return FRows * FColumns; }
  // -1 when (row, column) lies outside the matrix.
  int Number(int row, int column) const;
  // False (and nothing set) for a number outside 0..Count()-1.
  bool Position(int number, int& row, int& column) const;
  // The number Left (-1) or Right (+1) moves to: one number in row-major
  // order, one column (Rows() numbers) in column-major order; -1 when that
  // leaves the matrix.
  int Horizontal(int number, int direction) const;
  // The number Up (-1) or Down (+1) moves to in the same column; -1 from
  // the first (last) row.
  int Vertical(int number, int direction) const;

private:
  int FRows = 1;
  int FColumns = 1;
  TCellOrder FOrder = coRowMajor;
};

// The selected cells as a range of cell numbers low..high (both -1: none).
struct TqkSelectionRange {
  int Low = -1;
  int High = -1;
  bool Empty() const { return Low < 0; }
  bool Contains(int number) const { return !Empty() && number >= Low && number <= High; }
  void Clear() { Low = High = -1; }
  // The range a..b in either order; without multi-select only the lower
  // number. A negative end clears the selection.
  //   (8, 3) multi -> 3..8     (8, 3) single -> 3..3
  void Set(int a, int b, bool multiSelect);
  int Count() const { return Empty() ? 0 : High - Low + 1; }
};

// Scroll requests of the grid container.
enum TScrollRequest { srLineDown, srLineUp, srPageDown, srPageUp, srThumb, srTop, srBottom };

// The new position for a request on a scroll bar at `position` with the
// range 0..`range` and one line of `increment` pixels (values below 1 count
// as 1):
//   line down / up        +1 / -1 increment
//   page down / up        +7 / -7 increments
//   thumb                 `thumb`; a position outside 0..range is refused
//   top / bottom          0 / range
// A stepped position that lands within one increment below the range end
// snaps to the end, one strictly between 0 and one increment snaps to 0,
// and one beyond either end is clamped to it (so the last rows can always
// be reached). Answers nothing when the request is refused or changes
// nothing.
std::optional<int> ScrollTarget(int position, int range, int increment, TScrollRequest request,
                                int thumb = 0);

// The container's key scroll (Page Up / Page Down): 126 pixels, clamped to
// 0..range.
inline constexpr int KeyPageScroll = 126;
int KeyScrollTarget(int position, int range, int delta);

}  // namespace cal
