/*
 * Computes positions for appointment boxes, cell lines and all-day lanes as plain numbers, with no
 * widgets involved. LayoutDayColumn sets the left and right edges of boxes whose tops and bottoms
 * are given, in three passes over the same top order. The first pass sizes groups that overlap in
 * time, the second moves boxes that still intersect, and the third widens boxes into free room.
 * LayoutCellLines and LayoutAllDayLanes answer tops and lane numbers, and AllDayPanelHeight turns
 * a lane count into pixels.
 */
#include "calendar/views/qkApptLayout.h"

#include <algorithm>
#include <numeric>

namespace cal {
namespace {

// Indices sorted by top; the stable sort keeps the input order for equal tops.
std::vector<int> ByTop(const std::vector<TqkLayoutBox>& boxes) {
  std::vector<int> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return boxes[static_cast<size_t>(a)].Top < boxes[static_cast<size_t>(b)].Top;
  });
  return order;
}

bool OverlapInTime(const TqkLayoutBox& a, const TqkLayoutBox& b) {
  // The comparison is strict: a box ending at 10:00 and one starting at 10:00 do not overlap.
  return a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

void LayoutDayColumn(std::vector<TqkLayoutBox>& boxes, int columnLeft, int columnRight) {
  if (boxes.empty()) return;
  const int areaLeft = columnLeft + 1;
  const int areaRight = columnRight - 5;
  // Example with R - L = 210: W = 206, areaLeft = L + 1, areaRight = L + 205 and slotEnd = L +
  // 207. W is 0 for a column narrower than 4.
  const int W = std::max(columnRight - columnLeft - 4, 0);
  const int slotEnd = areaLeft + W;
  for (auto& b : boxes) {
    b.Sized = false;
    b.Left = areaLeft;
    b.Right = areaRight;
  }
  const std::vector<int> order = ByTop(boxes);

  // 1. Groups of boxes that overlap in time.
  for (const int i : order) {
    // The group holds box i and every box overlapping it in time, in top order.
    std::vector<int> group;
    for (const int j : order) {
      if (j == i || OverlapInTime(boxes[static_cast<size_t>(i)], boxes[static_cast<size_t>(j)]))
        group.push_back(j);
    }
    const int n = static_cast<int>(group.size());
    const int free = std::max(W - n * ApptGap, 0);
    // Two boxes with W = 206 give free = 198, w = 99 and rest = 0, so they span L+1..L+100 and
    // L+104..L+203.
    const int w = free / n;
    const int rest = free % n;
    int x = areaLeft;
    for (int p = 0; p < n; ++p) {
      TqkLayoutBox& b = boxes[static_cast<size_t>(group[static_cast<size_t>(p)])];
      // A box already sized no wider than w keeps its place, and x does not advance for it.
      if (b.Sized && b.Width() <= w) continue;
      const bool wasSized = b.Sized;
      b.Left = x;
      b.Right = x + w + ((p + 1 < rest && !wasSized) ? 1 : 0);
      b.Sized = true;
      x += w + ApptGap;
    }
  }

  // 2. Boxes that still overlap move right of the others.
  for (int round = 0; round < 5; ++round) {
    bool moved = false;
    for (const int i : order) {
      TqkLayoutBox& b = boxes[static_cast<size_t>(i)];
      int rightmost = -1;
      bool any = false;
      for (const int j : order) {
        if (j == i || !b.Intersects(boxes[static_cast<size_t>(j)])) continue;
        rightmost = any ? std::max(rightmost, boxes[static_cast<size_t>(j)].Right)
                        : boxes[static_cast<size_t>(j)].Right;
        any = true;
      }
      if (!any) continue;
      int x = rightmost + ApptGap;
      // A box that would pass areaRight goes back to the area's left. The cap of 5 rounds ends the
      // pass even when boxes keep moving.
      if (x + b.Width() > areaRight) x = areaLeft;
      if (x != b.Left) {
        b.MoveLeftTo(x);
        moved = true;
      }
    }
    if (!moved) break;
  }

  // 3. Widen into free room; boxes of one span share theirs equally.
  for (const int i : order) {
    // A copy, so the bounds are measured against the box's position before this pass changes it.
    const TqkLayoutBox self = boxes[static_cast<size_t>(i)];
    // Nearest other span to the left: the largest right edge among the
    // overlapping boxes that end left of this one.
    int leftBound = areaLeft;
    int rightBound = slotEnd;
    int bestLeft = -1, bestRight = -1;
    for (const int j : order) {
      if (j == i) continue;
      const TqkLayoutBox& o = boxes[static_cast<size_t>(j)];
      if (!OverlapInTime(self, o) || o.SameSpan(self)) continue;
      if (o.Right <= self.Left && (bestLeft < 0 || o.Right > boxes[static_cast<size_t>(bestLeft)].Right))
        bestLeft = j;
      if (o.Left >= self.Right && (bestRight < 0 || o.Left < boxes[static_cast<size_t>(bestRight)].Left))
        bestRight = j;
    }
    if (bestLeft >= 0) leftBound = boxes[static_cast<size_t>(bestLeft)].Right + ApptGap;
    if (bestRight >= 0) rightBound = boxes[static_cast<size_t>(bestRight)].Left;
    // When the slot is exactly the box's own place plus its gap, there is nothing to widen.
    if (leftBound == self.Left && rightBound == self.Right + ApptGap) continue;
    if (rightBound - leftBound < ApptGap + 1) continue;

    TqkLayoutBox slot = self;
    slot.Left = leftBound;
    slot.Right = rightBound;
    std::vector<int> members;
    for (const int j : order) {
      if (j == i || slot.Intersects(boxes[static_cast<size_t>(j)])) members.push_back(j);
    }
    std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
      return boxes[static_cast<size_t>(a)].Left < boxes[static_cast<size_t>(b)].Left;
    });
    const int m = static_cast<int>(members.size());
    // A slot 100 wide with m = 2 gives w = 46, at leftBound and leftBound + 50. The width is never
    // below 1.
    const int w = std::max((rightBound - leftBound - m * ApptGap) / m, 1);
    int x = leftBound;
    for (const int j : members) {
      TqkLayoutBox& b = boxes[static_cast<size_t>(j)];
      b.Left = x;
      b.Right = x + w;
      x += w + ApptGap;
    }
  }
}

std::vector<int> LayoutCellLines(int cellTop, int cellBottom, int firstOffset, int lineHeight,
                                 int count) {
  // Hidden lines keep -1; a negative count gives an empty vector.
  std::vector<int> tops(static_cast<size_t>(std::max(count, 0)), -1);
  for (int k = 0; k < count; ++k) {
    const int top = cellTop + firstOffset + k * lineHeight;
    // Example: cell 0..100, offset 20, line height 16, count 5 gives tops 20, 36, 52, 68 and -1,
    // because 84 + 16 = 100 ends inside the last 9 pixels.
    if (top + lineHeight > cellBottom - CellBottomReserve) break;
    tops[static_cast<size_t>(k)] = top;
  }
  return tops;
}

int LayoutAllDayLanes(std::vector<TqkAllDayBar>& bars) {
  std::vector<int> order(bars.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TqkAllDayBar& x = bars[static_cast<size_t>(a)];
    const TqkAllDayBar& y = bars[static_cast<size_t>(b)];
    if (x.First != y.First) return x.First < y.First;
    // Bars on the same first day put the longer one first.
    return x.Last > y.Last;
  });
  // laneEnds[k]: the last day taken in lane k so far.
  std::vector<int> laneEnds;
  for (const int i : order) {
    TqkAllDayBar& bar = bars[static_cast<size_t>(i)];
    size_t lane = 0;
    while (lane < laneEnds.size() && laneEnds[lane] >= bar.First) ++lane;
    if (lane == laneEnds.size()) laneEnds.push_back(bar.Last);
    else laneEnds[lane] = bar.Last;
    bar.Lane = static_cast<int>(lane);
  }
  return static_cast<int>(laneEnds.size());
}

// Example: 3 lanes of 20 give 70, and 0 lanes still give 30.
int AllDayPanelHeight(int lanes, int rowHeight) { return rowHeight * std::max(lanes, 1) + 10; }

}  // namespace cal

