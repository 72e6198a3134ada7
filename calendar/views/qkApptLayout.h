// Placing appointments in a day view, without widgets: the side-by-side
// layout of overlapping appointments in a day column, the lines of the
// week and month cells, and the lanes of the all-day panel.
//
// Boxes use the edge convention of the painting: a box covers the pixels
// Left .. Right-1 and Top .. Bottom-1, so its width is Right - Left and two
// boxes intersect only when they share a pixel.
#pragma once

#include <vector>

namespace cal {

struct TqkLayoutBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Sized = false;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Intersects(const TqkLayoutBox& o) const {
    return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
  }
  bool SameSpan(const TqkLayoutBox& o) const { return Top == o.Top && Bottom == o.Bottom; }
  void MoveLeftTo(int x) {
    Right += x - Left;
    Left = x;
  }
};

// Gap between neighbouring appointments.
inline constexpr int ApptGap = 4;

// Lays out the boxes of one day column from `columnLeft` (L) to
// `columnRight` (R). The boxes come with their tops and bottoms; their left
// and right are set here. The area runs from L + 1; its width W = R - L - 4
// holds n boxes side by side as n slots of a box and its 4-pixel gap.
//
//  1. Boxes in top order: the group of a box is the box and every box that
//     overlaps it in time (n boxes, in top order). Column width
//     w = (W - 4n) div n. Walking the group from the area's left: a box
//     already sized no wider than w is left alone and takes no place;
//     any other box is put at x with width w (one pixel more when its
//     1-based position is below (W - 4n) mod n and it was not sized
//     before), and x moves by w + 4.
//  2. Up to 5 rounds while anything moves: a box that intersects others is
//     moved right of the rightmost of them (4-pixel gap), or back to the
//     area's left when it would leave the area.
//  3. Boxes in top order: the free slot around the box reaches left to the
//     nearest box of another time span (its right + 4) or the area's left,
//     and right to the nearest box of another span (its left) or the area's
//     end (L + 1 + W); boxes of exactly the box's span are taken in. When
//     the slot is not exactly the box's own (left .. right + 4), the box and
//     every box overlapping the slot share it: width (slot - 4m) div m each,
//     left to right with 4-pixel gaps.
//
//   9:00-10:00 and 9:30-10:30, R - L = 210: both 99 wide, at L+1 and L+104
//   two boxes of the same span: equal widths
void LayoutDayColumn(std::vector<TqkLayoutBox>& boxes, int columnLeft, int columnRight);

// The lines of a week or month cell: line k starts at cellTop + firstOffset
// + k x lineHeight and is lineHeight high; a line that would end less than 9
// pixels above the cell's bottom is hidden, and so is every later one.
// Answers the tops of the `count` lines, -1 for a hidden line.
std::vector<int> LayoutCellLines(int cellTop, int cellBottom, int firstOffset, int lineHeight,
                                 int count);
// Pixels a cell keeps free below its last line.
inline constexpr int CellBottomReserve = 9;

// A bar of the all-day panel over the shown days First..Last (indexes).
struct TqkAllDayBar {
  int First = 0;
  int Last = 0;
  int Lane = 0;  // set by LayoutAllDayLanes
};
// Gives every bar the first lane in which it meets no bar placed before it,
// bars taken by first day (longer bars first); answers the number of lanes
// used.
int LayoutAllDayLanes(std::vector<TqkAllDayBar>& bars);
// Height of the all-day panel for `lanes` lanes of `rowHeight`: one lane at
// least, so that there is always room to click.
int AllDayPanelHeight(int lanes, int rowHeight);

}  // namespace cal
