// TqkCustomDayGrid: a matrix of day cells laid out by month, with a
// calendar date, selection of dates, special-day colouring and the
// selected-dates list. The month calendars and the planner grid derive
// from it.
//
// Layout (TqkDayGridLayout, no widget): each row is one month of Year from
// January, columns are day positions. For a month, first = weekday of the
// 1st counted from the grid's first day of the week (1..7); column c
// (1-based) holds day c - first + 1 when first <= c <= last (= days in month
// + first - 1); columns before `first` hold trailing days of the previous
// month, columns after `last` trailing days of the next one. Trailing cells
// are visible only with ShowTrailingDays.
//
// Selection. A range (a, b) is ordered a <= b; without multi-select b = a.
// The selected dates are a, a + step, ... up to b, step 1 day, or 7 days
// while the range is made with Ctrl held (a Ctrl-drag picks the same weekday
// in successive weeks). A disabled special day, or (with UseValidDates and a
// non-empty valid-dates list) a date not in that list, cannot be chosen.
//
// Day colours, first match wins: selected (not printing) -> HighlightColor;
// a special day -> its colour; not enabled -> the disabled colour; Saturday
// or Sunday (always these two, whatever the first day of the week) ->
// WeekEndColor; UseOddEvenColors -> OddMonthColor / EvenMonthColor by month
// number; else Color.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkDateList.h"
#include "calendar/views/qkHandlerGuard.h"

namespace cal {

class TSpecialDays;
class TSpecialDay;

// One laid-out day position.
struct TqkDayCellPlace {
  int Month = 0;            // row's month 1..12
  int Column = 0;           // 1-based
  base::TDateTime Date = 0; // the day shown (trailing days included)
  bool Trailing = false;    // a day of the previous or next month
};

class TqkDayGridLayout {
public:
  // `firstDayOfWeek` 1 = Sunday .. 7; `columns` day positions per row.
  TqkDayGridLayout(int year, int firstDayOfWeek, int columns = 37);
  int Year() const { return FYear; }
  int Columns() const { return FColumns; }
  // The first column (1-based) of `month`'s 1st.
  int FirstColumn(int month) const;
  // The day at (month, column); column 1..Columns().
  TqkDayCellPlace Place(int month, int column) const;
  // Month row and column of `date` in its own month (not trailing); false
  // for a date outside the year.
  bool Find(base::TDateTime date, int& month, int& column) const;

private:
  int FYear;
  int FFirstDayOfWeek;
  int FColumns;
};

class TqkCustomDayGrid : public QWidget {
  Q_OBJECT

public:
  explicit TqkCustomDayGrid(QWidget* parent = nullptr);

  // --- settings ---
  int Year() const { return FYear; }
  // Clears the selected days, repaints, fires OnYearChange.
  void SetYear(int year);
  int FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(int weekday);
  bool MultiSelect = true;
  bool ShowTrailingDays = false;
  bool UseValidDates = false;
  TqkDateList ValidDates;
  // The special days (not owned; nullptr: none).
  TSpecialDays* SpecialDays = nullptr;
  bool UseOddEvenColors = true;
  TColor Color = clWindow;
  TColor WeekEndColor = clBtnShadow;
  TColor WeekEndFontColor = clBlack;
  TColor OddMonthColor = clWindow;
  TColor EvenMonthColor = clBtnFace;
  TColor MonthBorderColor = 255;
  TColor HighlightColor = static_cast<TColor>(0xFF00000Du);  // clHighlight
  TColor DisabledDayColor = clInactiveBorder;
  TColor TrailDaysColor = static_cast<TColor>(0xFF000011u);  // clGrayText

  // --- the date and the selection ---
  base::TDateTime CalendarDate() const { return FCalendarDate; }
  // Nothing when equal; refused for a disabled special day, or by
  // OnBeforeCalendarDateChange; otherwise the date (and Year) is set, the
  // selection becomes that date, OnAfterCalendarDateChange fires and the
  // grid repaints. True when the date is (now) the calendar date.
  bool SetCalendarDate(base::TDateTime date);
  const TqkDateList& SelectedDates() const { return FSelectedDates; }
  // Replaces the selected dates, repaints, fires OnDatesSet.
  void SetSelectedDates(const std::vector<base::TDateTime>& dates);
  // Selects a..b (either order), every `step` days.
  void SelectRange(base::TDateTime a, base::TDateTime b, int step = 1);
  // Whether `date` may be chosen (special days, valid dates).
  bool Selectable(base::TDateTime date) const;
  void NextMonth();
  void PreviousMonth();

  // --- geometry and painting ---
  const TqkDayGridLayout& Layout() const { return FLayout; }
  // The visible day under a point; nullopt-like: Date 0 when none.
  TqkDayCellPlace DayAt(const QPoint& point) const;
  QRect CellRect(int month, int column) const;
  // The background of `date`'s cell (the colour rules above).
  QColor DayBackground(base::TDateTime date, bool trailing) const;
  void Paint(QPainter& painter, const QRect& target);
  bool Printing = false;

  // --- notifications (fired only when set) ---
  std::function<void(TqkCustomDayGrid&)> OnYearChange;
  std::function<void(TqkCustomDayGrid&)> OnSelectDays;
  std::function<void(TqkCustomDayGrid&)> OnAfterCalendarDateChange;
  std::function<void(TqkCustomDayGrid&, base::TDateTime newDate, bool& canChange)> OnBeforeCalendarDateChange;
  std::function<void(TqkCustomDayGrid&)> OnDatesSet;
  std::function<void(TqkCustomDayGrid&, base::TDateTime date)> OnMouseOverDayCell;
  TqkErrorSink ErrorSink;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  const TSpecialDay* SpecialDayOf(base::TDateTime date) const;
  void MoveTo(base::TDateTime target, bool extend, bool ctrl);

  int FYear;
  int FFirstDayOfWeek = 1;
  TqkDayGridLayout FLayout;
  base::TDateTime FCalendarDate = 0;
  base::TDateTime FAnchor = 0;
  TqkDateList FSelectedDates;
  bool FMouseDown = false;
};

}  // namespace cal
