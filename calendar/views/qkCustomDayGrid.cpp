/*
 * Draws a whole year as twelve rows, one per month, with each month shifted so that a column
 * always holds the same weekday. Cells outside a month show the neighbouring months' trailing
 * days. TqkDayGridLayout maps a month and column to a date and back for one year and one first day
 * of week. TqkCustomDayGrid rebuilds the layout whenever the year or the first weekday changes,
 * derives cell rectangles from its own size, and keeps the calendar date, the anchor for range
 * selection and the selected dates. Mouse and key handlers turn cells and arrow keys into
 * SetCalendarDate or SelectRange calls and report through the On callbacks, each handler running
 * inside GuardHandler with ErrorSink.
 */
#include "calendar/views/qkCustomDayGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "calendar/model/qkSpecialDays.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkViewColors.h"

namespace cal {

// --- layout ---------------------------------------------------------------------------

TqkDayGridLayout::TqkDayGridLayout(int year, int firstDayOfWeek, int columns)
    : FYear(std::clamp(year, 1, 9999)), FFirstDayOfWeek(std::clamp(firstDayOfWeek, 1, 7)),
      FColumns(std::max(columns, 7)) {}

int TqkDayGridLayout::FirstColumn(int month) const {
  const int dow = base::DayOfWeek(base::EncodeDate(FYear, month, 1));
  // Day 1's column, counted from 1, is how many weekdays it lies after the first day of the week,
  // plus 1. Example: day 1 on weekday 3 with weeks starting on weekday 2 goes to column 2; on
  // weekday 1 it goes to column 7.
  return (dow - FFirstDayOfWeek + 7) % 7 + 1;
}

TqkDayCellPlace TqkDayGridLayout::Place(int month, int column) const {
  TqkDayCellPlace place;
  place.Month = month;
  place.Column = column;
  const int first = FirstColumn(month);
  const int days = base::DaysInMonth(FYear, month);
  const base::TDateTime firstDay = base::EncodeDate(FYear, month, 1);
  // Dates run on across columns, so columns before day 1 hold the previous month's last days and
  // columns after the month hold the next month's first days.
  place.Date = firstDay + (column - first);
  // Example: first column 4 in a 30-day month means columns 4 to 33 belong to the month, while
  // columns 1 to 3 and 34 onward are trailing.
  place.Trailing = column < first || column > days + first - 1;
  return place;
}

bool TqkDayGridLayout::Find(base::TDateTime date, int& month, int& column) const {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(date, y, m, d);
  // A date in another year has no cell, and month and column are left untouched.
  if (y != FYear) return false;
  month = m;
  column = FirstColumn(m) + d - 1;
  return true;
}

// --- grid -----------------------------------------------------------------------------

TqkCustomDayGrid::TqkCustomDayGrid(QWidget* parent)
    : QWidget(parent), FYear(0), FLayout(2000, 1) {
  int y = 0, m = 0, d = 0;
  // floor drops the time of day.
  const base::TDateTime today = std::floor(base::Date());
  base::DecodeDate(today, y, m, d);
  FYear = y;
  // The layout is rebuilt for today's year, and the selection starts on today with the anchor on
  // today.
  FLayout = TqkDayGridLayout(FYear, FFirstDayOfWeek);
  FCalendarDate = today;
  FAnchor = today;
  FSelectedDates.AddDate(today);
  resize(185, 105);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void TqkCustomDayGrid::SetYear(int year) {
  if (year == FYear) return;
  FYear = std::clamp(year, 1, 9999);
  FLayout = TqkDayGridLayout(FYear, FFirstDayOfWeek);
  // Changing the year drops the selection. Setting the same year returns early, without the
  // callback.
  FSelectedDates.Clear();
  update();
  if (OnYearChange) OnYearChange(*this);
}

void TqkCustomDayGrid::SetFirstDayOfWeek(int weekday) {
  FFirstDayOfWeek = std::clamp(weekday, 1, 7);
  FLayout = TqkDayGridLayout(FYear, FFirstDayOfWeek);
  update();
}

const TSpecialDay* TqkCustomDayGrid::SpecialDayOf(base::TDateTime date) const {
  return SpecialDays ? SpecialDays->FindByDate(date) : nullptr;
}

bool TqkCustomDayGrid::Selectable(base::TDateTime date) const {
  if (const TSpecialDay* special = SpecialDayOf(date); special && !special->Enabled) return false;
  if (UseValidDates && !ValidDates.IsEmpty() && !ValidDates.Contains(DayOf(date))) return false;
  return true;
}

bool TqkCustomDayGrid::SetCalendarDate(base::TDateTime date) {
  const base::TDateTime day = std::floor(date);
  // An unchanged day counts as success, with no callbacks and no reset of the selection.
  if (day == FCalendarDate) return true;
  // A disabled special day refuses the move before any callback runs.
  if (const TSpecialDay* special = SpecialDayOf(day); special && !special->Enabled) return false;
  bool canChange = true;
  // The listener may set canChange to false to veto the move.
  if (OnBeforeCalendarDateChange) OnBeforeCalendarDateChange(*this, day, canChange);
  if (!canChange) return false;
  FCalendarDate = day;
  int y = 0, m = 0, d = 0;
  base::DecodeDate(day, y, m, d);
  // Crossing into another year rebuilds the layout here without firing OnYearChange, unlike
  // SetYear.
  if (y != FYear) {
    FYear = y;
    FLayout = TqkDayGridLayout(FYear, FFirstDayOfWeek);
  }
  FAnchor = day;
  FSelectedDates.Clear();
  // The selection shrinks to the new day and the anchor moves there, so later range selection
  // starts from it.
  FSelectedDates.AddDate(day);
  if (OnDatesSet) OnDatesSet(*this);
  if (OnAfterCalendarDateChange) OnAfterCalendarDateChange(*this);
  update();
  return true;
}

void TqkCustomDayGrid::SetSelectedDates(const std::vector<base::TDateTime>& dates) {
  FSelectedDates.Clear();
  for (const base::TDateTime d : dates) FSelectedDates.AddDate(d);
  update();
  // The dates go in as given, without flooring.
  if (OnDatesSet) OnDatesSet(*this);
}

void TqkCustomDayGrid::SelectRange(base::TDateTime a, base::TDateTime b, int step) {
  a = std::floor(a);
  b = std::floor(b);
  if (a > b) std::swap(a, b);
  // Without multi-select only the earlier of the two days remains.
  if (!MultiSelect) b = a;
  step = std::max(step, 1);
  FSelectedDates.Clear();
  // A step of 7 keeps one weekday. Example: 1 to 20 March with step 7 selects the 1st, 8th and
  // 15th. No callback fires here; the callers report.
  for (base::TDateTime d = a; d <= b; d += step) FSelectedDates.AddDate(d);
  update();
}

// These go through SetCalendarDate, so the veto and disabled-day rules apply.
void TqkCustomDayGrid::NextMonth() { SetCalendarDate(base::IncMonth(FCalendarDate, 1)); }
void TqkCustomDayGrid::PreviousMonth() { SetCalendarDate(base::IncMonth(FCalendarDate, -1)); }

QRect TqkCustomDayGrid::CellRect(int month, int column) const {
  // Row heights and column widths come from FitSizes over the area inside a one-pixel border.
  const std::vector<int> heights = FitSizes(height() - 2, 12);
  const std::vector<int> widths = FitSizes(width() - 2, FLayout.Columns());
  int y = 1, x = 1;
  // A cell's origin adds up the sizes of the rows and columns before it; month and column count
  // from 1.
  for (int r = 0; r < month - 1; ++r) y += heights[static_cast<size_t>(r)];
  for (int c = 0; c < column - 1; ++c) x += widths[static_cast<size_t>(c)];
  return QRect(x, y, widths[static_cast<size_t>(column - 1)], heights[static_cast<size_t>(month - 1)]);
}

TqkDayCellPlace TqkCustomDayGrid::DayAt(const QPoint& point) const {
  for (int month = 1; month <= 12; ++month) {
    for (int column = 1; column <= FLayout.Columns(); ++column) {
      // Searches all 12 × Columns cells in turn.
      if (!CellRect(month, column).contains(point)) continue;
      TqkDayCellPlace place = FLayout.Place(month, column);
      // A hidden trailing day counts as empty space: a default place whose Date the handlers
      // compare against 0.
      if (place.Trailing && !ShowTrailingDays) return {};
      return place;
    }
  }
  return {};
}

QColor TqkCustomDayGrid::DayBackground(base::TDateTime date, bool trailing) const {
  const QPalette& pal = palette();
  // Precedence: selection (not for trailing days or when printing), then special day, unselectable
  // day, weekday 1 or 7, odd/even month colour, and finally Color.
  if (FSelectedDates.Contains(DayOf(date)) && !trailing && !Printing) return ResolveColor(HighlightColor, pal);
  if (const TSpecialDay* special = SpecialDayOf(date)) return ResolveColor(special->Color(), pal);
  if (!Selectable(date)) return ResolveColor(DisabledDayColor, pal);
  const int dow = base::DayOfWeek(date);
  if (dow == 1 || dow == 7) return ResolveColor(WeekEndColor, pal);
  if (UseOddEvenColors) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(date, y, m, d);
    return ResolveColor(m % 2 == 1 ? OddMonthColor : EvenMonthColor, pal);
  }
  return ResolveColor(Color, pal);
}

void TqkCustomDayGrid::Paint(QPainter& painter, const QRect& target) {
  painter.save();
  painter.translate(target.topLeft());
  const QPalette& pal = palette();
  // The whole target is filled with Color first, so hidden trailing cells keep the plain
  // background.
  painter.fillRect(QRect(QPoint(0, 0), target.size()), ResolveColor(Color, pal));
  for (int month = 1; month <= 12; ++month) {
    for (int column = 1; column <= FLayout.Columns(); ++column) {
      const TqkDayCellPlace place = FLayout.Place(month, column);
      if (place.Trailing && !ShowTrailingDays) continue;
      const QRect r = CellRect(month, column);
      painter.fillRect(r, DayBackground(place.Date, place.Trailing));
      QColor text = ResolveColor(clWindowText, pal);
      const int dow = base::DayOfWeek(place.Date);
      // Text colour follows a similar order: selection, special day (grey when disabled), trailing
      // day, then weekday 1 or 7.
      if (FSelectedDates.Contains(DayOf(place.Date)) && !Printing) text = ResolveColor(clHighlightText, pal);
      else if (const TSpecialDay* special = SpecialDayOf(place.Date))
        text = special->Enabled ? ResolveColor(special->Font().Color(), pal) : ResolveColor(clGrayText, pal);
      else if (place.Trailing) text = ResolveColor(TrailDaysColor, pal);
      else if (dow == 1 || dow == 7) text = ResolveColor(WeekEndFontColor, pal);
      painter.setPen(text);
      int y = 0, m = 0, d = 0;
      base::DecodeDate(place.Date, y, m, d);
      painter.drawText(r, Qt::AlignCenter, QString::number(d));
    }
    // The month's frame.
    const int first = FLayout.FirstColumn(month);
    const int last = first + base::DaysInMonth(FYear, month) - 1;
    // The frame spans the month's own cells from its first column to its last, leaving out
    // trailing cells.
    const QRect frame = CellRect(month, first).united(CellRect(month, last));
    painter.setPen(ResolveColor(MonthBorderColor, pal));
    // Shrunk by one pixel, since a 1-pixel pen draws a QRect one pixel wider and taller.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
  }
  painter.restore();
}

void TqkCustomDayGrid::paintEvent(QPaintEvent*) {
  // Paint takes any painter and target rectangle; here it draws into the widget's own rect.
  GuardHandler(this, "TqkCustomDayGrid.Paint", ErrorSink, [&] {
    QPainter painter(this);
    Paint(painter, rect());
  });
}

void TqkCustomDayGrid::MoveTo(base::TDateTime target, bool extend, bool ctrl) {
  // An unselectable target is ignored, so arrow keys stop at a disabled day instead of jumping
  // over it.
  if (!Selectable(target)) return;
  if (extend && MultiSelect) {
    // Extending keeps the anchor fixed; otherwise the date moves and SetCalendarDate moves the
    // anchor with it.
    SelectRange(FAnchor, target, ctrl ? 7 : 1);
  } else {
    SetCalendarDate(target);
  }
  update();
  if (OnSelectDays) OnSelectDays(*this);
}

void TqkCustomDayGrid::mousePressEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomDayGrid.MouseDown", ErrorSink, [&] {
    const TqkDayCellPlace place = DayAt(event->position().toPoint());
    // Clicks on empty space, on hidden trailing days or on unselectable days do nothing.
    if (place.Date == 0 || !Selectable(place.Date)) return;
    FMouseDown = true;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (MultiSelect && ctrl) {
      // With multi-select, Ctrl-click selects the same weekday each week from the anchor to the
      // clicked day and leaves the anchor where it was.
      SelectRange(FAnchor, place.Date, 7);
    } else {
      SetCalendarDate(place.Date);
      // A plain click makes the clicked day the anchor and the only selected day.
      FAnchor = place.Date;
      FSelectedDates.Clear();
      FSelectedDates.AddDate(place.Date);
    }
    update();
  });
}

void TqkCustomDayGrid::mouseMoveEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkCustomDayGrid.MouseMove", ErrorSink, [&] {
    const TqkDayCellPlace place = DayAt(event->position().toPoint());
    // Hover is reported over any visible cell, whether or not a button is down.
    if (place.Date != 0 && OnMouseOverDayCell) OnMouseOverDayCell(*this, place.Date);
    // Dragging extends only after a press that landed on a cell.
    if (!FMouseDown || place.Date == 0 || !MultiSelect) return;
    // Dragging extends from the anchor; with Ctrl the same weekday each week.
    SelectRange(FAnchor, place.Date, (event->modifiers() & Qt::ControlModifier) ? 7 : 1);
  });
}

void TqkCustomDayGrid::mouseReleaseEvent(QMouseEvent*) {
  GuardHandler(this, "TqkCustomDayGrid.MouseUp", ErrorSink, [&] {
    if (!FMouseDown) return;
    FMouseDown = false;
    // OnSelectDays fires once per click or drag, on release.
    if (OnSelectDays) OnSelectDays(*this);
  });
}

void TqkCustomDayGrid::keyPressEvent(QKeyEvent* event) {
  GuardHandler(this, "TqkCustomDayGrid.KeyDown", ErrorSink, [&] {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    base::TDateTime target = FCalendarDate;
    switch (event->key()) {
      case Qt::Key_Left: target -= 1; break;
      case Qt::Key_Right: target += 1; break;
      // The same column of the month above / below.
      case Qt::Key_Up: target = base::IncMonth(FCalendarDate, -1); break;
      // Down moves one month later.
      case Qt::Key_Down: target = base::IncMonth(FCalendarDate, 1); break;
      // Other keys are ignored, so Qt passes them on to the parent widget.
      default: event->ignore(); return;
    }
    // Shift extends the selection from the anchor to the target; Ctrl plays no part for keys.
    MoveTo(target, shift, false);
  });
}

}  // namespace cal
