// TqkMonth: one month as a grid of weeks (qkMonthLayout.h) with a title,
// previous/next arrows, weekday headings and optional week numbers. Dates in
// ActiveDates are bold, today is framed in maroon. A click selects a day
// (CalendarDate); a click on a trailing day moves to its month when
// NavigateOnTrailDays is on; the arrows step the month without changing
// CalendarDate.
#pragma once

#include <QWidget>

#include "base/DateTime.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkDateList.h"
#include "calendar/views/qkMonthLayout.h"

namespace cal {

class TqkMonth : public QWidget {
  Q_OBJECT
public:
  // The month of today (from `clock`, the system clock when null).
  explicit TqkMonth(const TqkClock* clock = nullptr, QWidget* parent = nullptr);

  int Year() const { return FYear; }
  int Month() const { return FMonth; }
  void SetMonth(int year, int month);
  // Steps the shown month; CalendarDate stays.
  void StepMonth(int delta);
  base::TDateTime CalendarDate() const { return FCalendarDate; }
  // Also shows the date's month.
  void SetCalendarDate(base::TDateTime date);

  TqkDateList ActiveDates;
  TStartOfWeek StartOfWeek = swSun;
  bool WeekNumbers = false;
  bool TrailPrevMonth = true;
  bool TrailNextMonth = true;
  bool NavigateOnTrailDays = true;
  bool YearInHeader = true;
  int MonthHeadingHeight = 18;
  int DayHeadingHeight = 18;

  // Layout, for painting and for tests.
  TqkMonthGrid Grid() const;
  QRect CellRect(int row, int column) const;  // column 0..6 (day columns)
  QRect PrevArrowRect() const;
  QRect NextArrowRect() const;
  QString Title() const;

signals:
  void DateSelected(double date);
  void MonthChanged(int year, int month);
  void WeekNumberClicked(double rowFirstDay);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QRect CellArea() const;
  std::vector<int> ColumnWidths() const;
  const TqkClock* FClock;
  int FYear = 2000, FMonth = 1;
  base::TDateTime FCalendarDate = 0;
};

}  // namespace cal
