// TqkMultiMonths: several months side by side and in rows (qkMonthLayout.h
// holds the arithmetic); the planner's navigation calendar.
//
//   - months: StartingMonth of StartingYear first, MonthsAcross per row,
//     MonthsDown rows; only the first month shows the previous arrow and
//     the previous month's trailing days, only the last month of the first
//     row the next arrow, only the last month the next month's trailing days
//   - AutoSize (fixed-size months): a new size becomes whole months, as many
//     as fit (at most MaxAcross x MaxDown, or 12)
//   - arrows step the months at once, then after 500 ms every 100 ms while
//     the button stays down; stepping does not change CalendarDate
//   - a click on a month's title opens the month/year popup (7 months, the
//     clicked one in the middle); the release chooses
//   - a click selects a day (CalendarDate); dragging with the left button
//     follows the pointer (CalendarDate is the day under it, the days from
//     the pressed one to it are selected); Ctrl-click adds a day; a trailing
//     day moves the calendar to its month
//   - days in ActiveDates are bold; today is framed in maroon
//   - after a layout that changed the first or last visible date,
//     MonthRangeChanged
#pragma once

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkDateList.h"
#include "calendar/views/qkMonthLayout.h"

namespace cal {

class TqkMonthYearPopup;

enum TSizingStyle { ssFixedSize, ssSizeToClient };

class TqkMultiMonths : public QWidget {
  Q_OBJECT
public:
  // Starts on the month of today (`clock`, the system clock when null).
  explicit TqkMultiMonths(const TqkClock* clock = nullptr, QWidget* parent = nullptr);
  ~TqkMultiMonths() override;

  // --- months ---
  int StartingYear() const { return FYear; }
  int StartingMonth() const { return FMonth; }
  void SetStartingMonth(int year, int month);
  // Steps the first month by `delta` months; CalendarDate stays.
  void StepMonths(int delta);
  int MonthsAcross() const { return FSizing.MonthsAcross; }
  int MonthsDown() const { return FSizing.MonthsDown; }
  int MonthCount() const { return FSizing.MonthsAcross * FSizing.MonthsDown; }
  // False (nothing changed) when refused: more months than allowed, or the
  // same number.
  bool SetMonths(int across, int down);
  void SetMaxAcross(int value);
  void SetMaxDown(int value);
  const TqkMultiMonthSizing& Sizing() const { return FSizing; }
  void SetCalendarSize(int width, int height);
  bool AutoSize = true;
  TSizingStyle SizingStyle = ssFixedSize;

  // --- look ---
  TStartOfWeek StartOfWeek = swSun;
  bool WeekNumbers = false;
  bool YearInHeader = true;
  bool MultiSelect = true;
  bool PopupSelection = true;
  bool NavigateOnTrailDays = true;
  bool TrailPrevMonth = true;
  bool TrailNextMonth = true;
  int MonthHeadingHeight = 18;
  int DayHeadingHeight = 18;
  // Dates drawn bold: the calendar's own list unless another is given (not
  // owned; nullptr goes back to the own list).
  const TqkDateList& ActiveDates() const { return FActiveDates ? *FActiveDates : FOwnActiveDates; }
  TqkDateList& OwnActiveDates() { return FOwnActiveDates; }
  void SetActiveDates(const TqkDateList* list);

  // --- dates ---
  base::TDateTime CalendarDate() const { return FCalendarDate; }
  // Selects the date alone; shows its month first when it is not visible.
  void SetCalendarDate(base::TDateTime date);
  // The selected dates, ascending.
  std::vector<base::TDateTime> SelectedDates() const;
  bool IsSelected(base::TDateTime date) const;
  base::TDateTime FirstVisibleDate() const { return FFirstVisible; }
  base::TDateTime LastVisibleDate() const { return FLastVisible; }

  // The workspace's calendar interface, in QDate.
  QDate FirstSelectedDate() const;
  void SetDate(const QDate& date);
  void SetStartMonth(int year, int month) { SetStartingMonth(year, month); }
  QWidget* DayGrid() { return this; }

  // --- layout (for painting and tests) ---
  QRect MonthRect(int index) const;   // the whole month, headings included
  QRect TitleRect(int index) const;
  QRect PrevArrowRect() const;
  QRect NextArrowRect() const;
  QString MonthTitle(int year, int month) const;
  // The cell of `date` in the first month that shows it (trailing cells
  // count only when visible); an empty rectangle when none does.
  QRect DayRect(base::TDateTime date) const;
  // The date under `point` (0 when none); `trailing` tells whether it is a
  // trailing day.
  base::TDateTime DateAt(const QPoint& point, bool* trailing = nullptr) const;
  TqkMonthYearPopup* Popup() const { return FPopup; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The months laid out for `target` on any painter, from the first shown
  // month (the printed picture); the screen's layout is left as it was.
  void Paint(QPainter& painter, const QRect& target);

signals:
  // The chosen day (CalendarDate) changed.
  void DateChanged();
  void MouseDown();
  void MouseUp();
  // The first shown month moved by `delta` months with the arrows or keys
  // (the chosen day stays).
  void MonthsStepped(int delta);
  void MonthRangeChanged(double first, double last);
  void WeekNumberClicked(double rowFirstDay);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  struct TMonthView {
    int Year, Month;
    QRect Area;  // the whole month
    TqkMonthGrid Grid;
  };
  std::vector<TMonthView> Months() const;
  QRect CellArea(const QRect& month) const;
  QRect CellRect(const QRect& month, int row, int column) const;
  void PaintBody(QPainter& painter);
  void PaintMonth(QPainter& painter, const TMonthView& month, int index);
  void UpdateVisibleRange();
  void ChooseDate(base::TDateTime date, bool add);
  void SelectRange(base::TDateTime from, base::TDateTime to);
  void StartRepeat(int delta);
  void StopRepeat();
  void OpenPopup(int index);
  void ClosePopup(bool choose);

  const TqkClock* FClock;
  TqkMultiMonthSizing FSizing;
  int FYear = 2000, FMonth = 1;
  base::TDateTime FCalendarDate = 0;
  std::vector<base::TDateTime> FSelected;  // ascending
  TqkDateList FOwnActiveDates;
  const TqkDateList* FActiveDates = nullptr;
  base::TDateTime FFirstVisible = 0, FLastVisible = 0;
  // Mouse.
  bool FSelecting = false;
  base::TDateTime FAnchor = 0;
  QTimer FRepeat;
  int FRepeatDelta = 0;
  QPointer<TqkMonthYearPopup> FPopup;
  QSize FPrintSize;  // empty except while Paint runs
};

// The month/year chooser dropped from a month's title: 7 months from
// StartDate, the entry under the pointer highlighted; held above or below
// the list it scrolls one month every 100 ms.
class TqkMonthYearPopup : public QWidget {
  Q_OBJECT
public:
  TqkMonthYearPopup(TqkMultiMonths* owner, int year, int month);
  int StartYear() const { return FYear; }
  int StartMonth() const { return FMonth; }
  int ItemIndex() const { return FItemIndex; }
  // The year and month of entry `index`.
  void EntryMonth(int index, int& year, int& month) const;
  QString EntryText(int index) const;
  int EntryHeight() const;
  // The pointer moved to `global`.
  void Track(const QPoint& global);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Scroll();
  TqkMultiMonths* FOwner;
  int FYear, FMonth;
  int FItemIndex = 3;
  int FScrollDirection = 0;
  QTimer FScrollTimer;
};

}  // namespace cal
