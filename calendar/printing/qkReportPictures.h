// The pictures of the calendar's views for a report: each is the view's own
// painting (the path the screen uses), run on the report's painter, so text
// stays text on paper and in PDF files. A picture holds a guarded pointer:
// a view destroyed before the report runs paints nothing.
#pragma once

#include "calendar/printing/qkReportDefs.h"

namespace cal {

class TqkDayViewControl;
class TqkMultiMonths;
class TqkTaskGridControl;

// The day view's shown grids side by side, each laid out for its share of
// the target (shares follow the grids' widths on screen).
TqkReportPicture DayViewPicture(TqkDayViewControl* control);
// The task grid laid out for the target, from its first task.
TqkReportPicture TaskGridPicture(TqkTaskGridControl* grid);
// The month calendar laid out for the target, from its first month.
TqkReportPicture MultiMonthsPicture(TqkMultiMonths* months);

}  // namespace cal
