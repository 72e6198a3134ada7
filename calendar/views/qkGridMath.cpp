/*
 * Widget-free arithmetic for the grids. FitSizes splits pixels evenly across rows or columns.
 * TqkCellNumbering maps (row, column) to running numbers in row-major or column-major order, and
 * back, and gives the arrow-key neighbours. TqkSelectionRange keeps a normalised low..high range.
 * ScrollTarget and KeyScrollTarget compute new positions for the container's scroll bar.
 */
#include "calendar/views/qkGridMath.h"

#include <algorithm>

namespace cal {

std::vector<int> FitSizes(int total, int count) {
  count = std::max(count, 1);
  total = std::max(total, 0);
  // Example: 10 over 3 starts at 3 3 3. The remainder of 1 goes to the first entry, giving 4 3 3.
  std::vector<int> sizes(static_cast<size_t>(count), total / count);
  const int extra = total % count;
  for (int i = 0; i < extra; ++i) ++sizes[static_cast<size_t>(i)];
  return sizes;
}

void TqkCellNumbering::Reset(int rows, int columns, TCellOrder order) {
  FRows = std::max(rows, 1);
  FColumns = std::max(columns, 1);
  FOrder = order;
}

int TqkCellNumbering::Number(int row, int column) const {
  if (row < 0 || row >= FRows || column < 0 || column >= FColumns) return -1;
  // Example with 6 rows and 7 columns: cell (2, 3) is 2*7+3 = 17 in row-major order and 3*6+2 = 20
  // in column-major order.
  return FOrder == coRowMajor ? row * FColumns + column : column * FRows + row;
}

bool TqkCellNumbering::Position(int number, int& row, int& column) const {
  if (number < 0 || number >= Count()) return false;
  if (FOrder == coRowMajor) {
    row = number / FColumns;
    column = number % FColumns;
  } else {
    column = number / FRows;
    row = number % FRows;
  }
  return true;
}

int TqkCellNumbering::Horizontal(int number, int direction) const {
  if (number < 0 || number >= Count()) return -1;
  // In row-major order, a step of 1 wraps into the next row. With 7 columns, moving right from 6
  // gives 7.
  const int step = FOrder == coRowMajor ? 1 : FRows;
  const int target = number + (direction < 0 ? -step : step);
  return target >= 0 && target < Count() ? target : -1;
}

int TqkCellNumbering::Vertical(int number, int direction) const {
  int row = 0, column = 0;
  if (!Position(number, row, column)) return -1;
  // Number returns -1 when the moved row leaves the matrix.
  return Number(row + (direction < 0 ? -1 : 1), column);
}

void TqkSelectionRange::Set(int a, int b, bool multiSelect) {
  if (a < 0 || b < 0) {
    Clear();
    return;
  }
  Low = std::min(a, b);
  High = multiSelect ? std::max(a, b) : Low;
}

std::optional<int> ScrollTarget(int position, int range, int increment, TScrollRequest request,
                                int thumb) {
  increment = std::max(increment, 1);
  range = std::max(range, 0);
  int target = position;
  bool stepped = true;
  switch (request) {
    case srLineDown: target = position + increment; break;
    case srLineUp: target = position - increment; break;
    case srPageDown: target = position + 7 * increment; break;
    case srPageUp: target = position - 7 * increment; break;
    case srThumb:
      stepped = false;
      if (thumb < 0 || thumb > range) return std::nullopt;
      target = thumb;
      break;
    case srTop: stepped = false; target = 0; break;
    case srBottom: stepped = false; target = range; break;
  }
  if (stepped) {
    // Example with range 500 and increment 18: a line down from 480 reaches 498, which is within
    // 18 of the end, so it snaps to 500. A line up from 10 reaches -8, which is below 18, so it
    // snaps to 0. A page down from 100 gives 226, which stays as it is.
    if (target >= range || range - target < increment) target = range;
    else if (target < increment) target = 0;
  }
  if (target == position) return std::nullopt;
  return target;
}

int KeyScrollTarget(int position, int range, int delta) {
  // The upper bound is raised to at least 0 because std::clamp requires lo <= hi.
  return std::clamp(position + delta, 0, std::max(range, 0));
}

}  // namespace cal
