// TqkCalendarManager: a ready-made planner screen. A heading bar with the
// shown date range, the day view, a right pane with the multi-month
// calendar above the task grid, snapping splitters, and a status bar.
//
//   +-----------------------------------------------+
//   | heading (22): caption          date range      |
//   +-----------------------------------------------+  5 pixels spacer
//   | day view                     |s| calendar      |
//   |                              |p|---splitter----|
//   |                              |l| task grid     |
//   +-----------------------------------------------+
//   | status: today | day/left |                    |
//   +-----------------------------------------------+
//
// Pane arrangement, whenever the options or the day view's kind change:
//   status bar   shown with cmoShowStatusBar
//   day view     shown with cmoShowAppointmentGrid; hidden, the right pane
//                fills the manager
//   task grid    shown with cmoShowTaskGrid, filling the pane below the
//                calendar
//   calendar     shown with cmoShowCalendar: CalendarHeight (150) high
//                with the task grid, filling the pane without it
//   right pane   297 pixels wide (or as the splitter left it); collapsed to
//                1 pixel when it shows neither calendar nor task grid, or
//                with cmoHideCalendarWhenMonthView while the day view shows
//                a month; it comes back with the width it had
// Splitters snap: the vertical one to the width of whole months
// (TqkMultiMonthSizing::FitFixedSize), its marker at the manager's width
// minus that width minus 7; the horizontal one to the height of whole month
// rows.
//
// Links: choosing days in the calendar moves the day view there (several
// days: a custom view over them); the day view's date moves the calendar;
// the heading shows the day view's range; the task grid shows the tasks of
// the day view's selected resource.
#pragma once

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <functional>

#include "calendar/model/qkClock.h"
#include "calendar/model/qkColor.h"

class QLabel;
class QStatusBar;

namespace cal {

class TqkDayViewControl;
class TqkMultiMonths;
class TqkSplitter;
class TqkTaskGridControl;
class TqkDataAction;
struct TqkServices;

enum TCalendarManagerOption : unsigned {
  cmoShowAppointmentGrid = 1u << 0,
  cmoShowTaskGrid = 1u << 1,
  cmoShowCalendar = 1u << 2,
  cmoShowStatusBar = 1u << 3,
  cmoHideCalendarWhenMonthView = 1u << 4,
};
using TCalendarManagerOptions = unsigned;
inline constexpr TCalendarManagerOptions AllCalendarManagerOptions = (1u << 5) - 1;

enum TTitleAlignment { taLeft, taMiddle };

// The heading's settings.
struct TqkTitle {
  QString Caption = QStringLiteral("Calendar");
  int Height = 22;
  TColor Color = clBtnShadow;
  TTitleAlignment Alignment = taLeft;
  bool Visible = true;
};

// The heading bar: the caption (white, bold, 12 points) and the date range
// as its sub-caption on the right.
class TqkCalMgrHeading : public QWidget {
  Q_OBJECT
public:
  explicit TqkCalMgrHeading(QWidget* parent = nullptr);
  TqkTitle Title;
  QString SubCaption;
  QFont DateRangeFont;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The second status panel for `today`: "%d/%d" with the day of the year (1
// on 1 January) and the days left (365 minus it, one more in a leap year).
QString CalendarManagerDayText(base::TDateTime today);

class TqkCalendarManager : public QWidget {
  Q_OBJECT

public:
  // `clock` gives today for the status bar (the system clock when null).
  explicit TqkCalendarManager(const TqkClock* clock = nullptr, QWidget* parent = nullptr);
  ~TqkCalendarManager() override;

  TqkDayViewControl* DayView() const { return FDayView; }
  TqkMultiMonths* MultiMonths() const { return FCalendar; }
  TqkTaskGridControl* TaskGrid() const { return FTaskGrid; }
  TqkCalMgrHeading* Heading() const { return FHeading; }
  QStatusBar* StatusBar() const { return FStatusBar; }
  QFrame* RightPane() const { return FPane; }
  TqkSplitter* PaneSplitter() const { return FPaneSplitter; }
  TqkSplitter* CalendarSplitter() const { return FCalendarSplitter; }

  TCalendarManagerOptions Options() const { return FOptions; }
  void SetOptions(TCalendarManagerOptions options);
  // The right pane's width as laid out (1 when collapsed) and the width it
  // comes back with.
  int PaneWidth() const { return FPaneWidth; }
  int RememberedPaneWidth() const { return FRememberedWidth; }
  int CalendarHeight() const { return FCalendarHeight; }
  void SetHeadingCaption(const QString& caption);
  void SetDateRangeFont(const QFont& font);

  // Forwarded to the day view and the task grid.
  void SetServices(const TqkServices& services);
  void SetDataAction(TqkDataAction* action);

  // The status bar's texts (refreshed at creation and by the day view).
  void UpdateStatusBar();
  // Lays the parts out for the options, the kind and the size.
  void Arrange();
  // The calendar's bold days: every day from the start to the end of each
  // appointment of the day view's selected resource (run after loading and
  // whenever the shown range or the selection changes).
  void RefreshActiveDates();

  // Keys pressed in any inner control, after the control had them.
  std::function<void(QKeyEvent* event)> OnKeyDown;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void WatchKeys();
  bool PaneCollapsed() const;
  int SnapPaneSplitter(int requestedX) const;
  int SnapCalendarSplitter(int requestedY) const;
  void CalendarDatesChosen();
  void DayViewRangeChanged(const QString& text);
  void ResourceChanged();

  const TqkClock* FClock;
  TqkSystemClock FSystemClock;
  TCalendarManagerOptions FOptions = AllCalendarManagerOptions;
  int FPaneWidth = 297;
  int FRememberedWidth = 297;
  int FCalendarHeight = 150;
  bool FLinking = false;
  // The key press last handed on and where (to skip it on its way up).
  const QEvent* FLastKey = nullptr;
  QPointer<QWidget> FLastKeyReceiver;
  TqkCalMgrHeading* FHeading = nullptr;
  QFrame* FPane = nullptr;
  TqkSplitter* FPaneSplitter = nullptr;
  TqkSplitter* FCalendarSplitter = nullptr;
  TqkDayViewControl* FDayView = nullptr;
  TqkMultiMonths* FCalendar = nullptr;
  TqkTaskGridControl* FTaskGrid = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusToday = nullptr;
  QLabel* FStatusDays = nullptr;
  QLabel* FStatusRest = nullptr;
};

}  // namespace cal
