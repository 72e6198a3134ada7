/*
 * Builds report pictures as closures over a QPointer to a view. Each closure checks the pointer at
 * paint time, so a destroyed view draws nothing; otherwise the view paints itself into the target
 * rectangle on the report's painter.
 */
#include "calendar/printing/qkReportPictures.h"

#include <QPainter>
#include <QPointer>

#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkTaskGrid.h"

namespace cal {

TqkReportPicture DayViewPicture(TqkDayViewControl* control) {
  QPointer<TqkDayViewControl> guard(control);
  return [guard](QPainter& painter, const QRect& target) {
    if (!guard) return;
    std::vector<TqkDayViewGrid*> grids;
    for (TqkDayViewResource* resource : guard->VisibleResources())
      if (resource && resource->Grid()) grids.push_back(resource->Grid());
    if (grids.empty()) return;
    // Shares of the width as on screen; equal shares for grids never laid
    // out (a page not shown yet).
    int total = 0;
    // Example: a target 600 wide with grids 300 and 100 wide on screen gives a total of 400, so
    // the shares are 450 and 150. When every grid is 0 wide, three grids get 600 / 3 = 200 each.
    for (TqkDayViewGrid* grid : grids) total += std::max(0, grid->width());
    int x = target.left();
    for (size_t i = 0; i < grids.size(); ++i) {
      const bool last = i + 1 == grids.size();
      const int share = total > 0 ? target.width() * std::max(0, grids[i]->width()) / total
                                  : target.width() / static_cast<int>(grids.size());
      // The last grid takes whatever is left up to target.right(), so rounding in the shares never
      // leaves a gap.
      const int width = last ? target.right() + 1 - x : share;
      if (width > 0) grids[i]->Paint(painter, QRect(x, target.top(), width, target.height()));
      x += width;
    }
  };
}

TqkReportPicture TaskGridPicture(TqkTaskGridControl* grid) {
  QPointer<TqkTaskGridControl> guard(grid);
  return [guard](QPainter& painter, const QRect& target) {
    if (guard) guard->Paint(painter, target);
  };
}

TqkReportPicture MultiMonthsPicture(TqkMultiMonths* months) {
  QPointer<TqkMultiMonths> guard(months);
  return [guard](QPainter& painter, const QRect& target) {
    if (guard) guard->Paint(painter, target);
  };
}

}  // namespace cal
