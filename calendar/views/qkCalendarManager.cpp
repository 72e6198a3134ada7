/*
 * Lays out a planner screen by hand and links its child widgets through signals. The constructor
 * builds the heading, the day view, a framed right pane holding the multi-month calendar, a
 * splitter and the task grid, then the pane splitter and the status bar, and wires them together.
 * Arrange recomputes every geometry from FOptions, the day view's kind, the widget size and three
 * shared sizes: FPaneWidth, FRememberedWidth and FCalendarHeight. The splitters ask the Snap
 * functions where their marker goes, and their Moved handlers turn the final position into those
 * sizes. FLinking stops the calendar and the day view from echoing each other's date changes, and
 * an event filter hands key presses from inner widgets to OnKeyDown.
 */
#include "calendar/views/qkCalendarManager.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkServices.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkMultiMonths.h"
#include "calendar/views/qkSplitter.h"
#include "calendar/views/qkTaskGrid.h"
#include "calendar/views/qkTextRoutines.h"
#include "calendar/views/qkViewColors.h"

namespace cal {
namespace {

// Vertical gap in pixels between the heading and everything below it.
constexpr int kSpacer = 5;
// Width a re-expanded pane gets when no real width was ever remembered.
constexpr int kDefaultPaneWidth = 297;
constexpr int kCalendarWithTasks = 150;

}  // namespace

// --- heading --------------------------------------------------------------------------

TqkCalMgrHeading::TqkCalMgrHeading(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qkCalMgrHeading"));
  // The range font starts as the widget's own font at 10 points; SetDateRangeFont replaces it
  // later.
  DateRangeFont = font();
  DateRangeFont.setPointSize(10);
}

void TqkCalMgrHeading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ResolveColor(Title.Color, palette()));
  QFont caption = font();
  caption.setBold(true);
  caption.setPointSize(12);
  painter.setPen(Qt::white);
  painter.setFont(caption);
  // Both texts share this rectangle, inset 6 pixels on each side: the caption sits at the left or
  // the centre, and the sub-caption is right-aligned over it.
  const QRect text = rect().adjusted(6, 0, -6, 0);
  painter.drawText(text, Qt::AlignVCenter | (Title.Alignment == taMiddle ? Qt::AlignHCenter : Qt::AlignLeft),
                   Title.Caption);
  painter.setFont(DateRangeFont);
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, SubCaption);
}

// Example: 29 February 2028 is day 60, and 365 - 60 + 1 gives 306 days left, so the text is
// "60/306". On 31 December of a common year the text is "365/0".
QString CalendarManagerDayText(base::TDateTime today) {
  int y = 0, m = 0, d = 0;
  base::DecodeDate(today, y, m, d);
  const int day = DayOfYear(today);
  const int left = 365 - day + (base::IsLeapYear(y) ? 1 : 0);
  return QStringLiteral("%1/%2").arg(day).arg(left);
}

// --- manager --------------------------------------------------------------------------

TqkCalendarManager::TqkCalendarManager(const TqkClock* clock, QWidget* parent)
    : QWidget(parent), FClock(clock ? clock : &FSystemClock) {
  setObjectName(QStringLiteral("qkCalendarManager"));
  FHeading = new TqkCalMgrHeading(this);
  FDayView = new TqkDayViewControl(this);
  FDayView->setObjectName(QStringLiteral("DayViewControl"));
  FPane = new QFrame(this);
  FPane->setObjectName(QStringLiteral("qkCalMgrPanel"));
  FPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FPane->setLineWidth(1);
  // Shares the manager's clock, so the calendar and the status bar agree on today.
  FCalendar = new TqkMultiMonths(FClock, FPane);
  FCalendar->setObjectName(QStringLiteral("MultiMonths"));
  FCalendar->SetMaxAcross(24);
  FCalendar->SetMaxDown(24);
  FCalendar->MultiSelect = true;
  // Two months fit the pane's 297 pixels in a smaller type.
  QFont small = FCalendar->font();
  // Example: a 9-point font becomes 7.5 points, and the result never goes below 6 points.
  small.setPointSizeF(std::max(small.pointSizeF() - 1.5, 6.0));
  FCalendar->setFont(small);
  FCalendarSplitter = new TqkSplitter(Qt::Horizontal, FPane);
  FCalendarSplitter->setObjectName(QStringLiteral("qkCalendarSplitter"));
  FTaskGrid = new TqkTaskGridControl(FPane);
  FTaskGrid->setObjectName(QStringLiteral("TaskControl"));
  FPaneSplitter = new TqkSplitter(Qt::Vertical, this);
  FPaneSplitter->setObjectName(QStringLiteral("qkPaneSplitter"));
  FStatusBar = new QStatusBar(this);
  FStatusBar->setObjectName(QStringLiteral("qkCalMgrStatusBar"));
  FStatusBar->setSizeGripEnabled(false);
  // The labels are created without a parent; QStatusBar::addWidget reparents them.
  FStatusToday = new QLabel;
  FStatusToday->setObjectName(QStringLiteral("lblStatusToday"));
  FStatusToday->setFixedWidth(175);
  FStatusDays = new QLabel;
  FStatusDays->setObjectName(QStringLiteral("lblStatusDays"));
  FStatusDays->setFixedWidth(55);
  FStatusRest = new QLabel;
  FStatusRest->setObjectName(QStringLiteral("lblStatusRest"));
  // The two fixed-width panels stay put, and the rest panel takes stretch factor 1 and all the
  // remaining room.
  FStatusBar->addWidget(FStatusToday);
  FStatusBar->addWidget(FStatusDays);
  FStatusBar->addWidget(FStatusRest, 1);

  // Snap gets the requested splitter x and returns the marker position. The snap function returns
  // -1 when no whole month fits.
  FPaneSplitter->Snap = [this](int x) { return SnapPaneSplitter(x); };
  connect(FPaneSplitter, &TqkSplitter::Moved, this, [this](int x) {
    // The pane lies right of the splitter, so its width is the manager width minus the splitter x
    // minus the splitter's thickness. Example: a snapped marker at 557 on a 1000-wide manager with
    // the tests' 5-pixel splitter gives 438.
    const int requested = width() - x - TqkSplitter::Thickness;
    // A drag that would leave 1 pixel or less is dropped, so FRememberedWidth never takes the
    // collapsed width.
    if (requested <= 1) return;
    // Both sizes are set, so a later collapse and restore brings back the dragged width.
    FPaneWidth = FRememberedWidth = requested;
    Arrange();
  });
  FCalendarSplitter->Snap = [this](int y) { return SnapCalendarSplitter(y); };
  connect(FCalendarSplitter, &TqkSplitter::Moved, this, [this](int y) {
    // The calendar splitter is a child of the pane, so y is in pane coordinates; the frame's
    // contents top is subtracted and the height is kept at least 20.
    FCalendarHeight = std::max(y - FPane->contentsRect().top(), 20);
    Arrange();
  });

  // The day view and the calendar follow each other.
  connect(FCalendar, &TqkMultiMonths::DateChanged, this, [this] { CalendarDatesChosen(); });
  // A mouse release also applies the selection, so a drag over several days reaches the day view
  // when the button comes up.
  connect(FCalendar, &TqkMultiMonths::MouseUp, this, [this] { CalendarDatesChosen(); });
  connect(FDayView, &TqkDayViewControl::ControlDateChanged, this, [this](double day) {
    // Skipped while the manager itself is pushing dates into the day view. Also skipped when the
    // day is already selected in the calendar, so a multi-day selection is not reset to one day.
    if (FLinking || FCalendar->IsSelected(day)) return;
    // The flag is raised around the call, so the calendar's resulting DateChanged does not bounce
    // back through CalendarDatesChosen.
    FLinking = true;
    FCalendar->SetCalendarDate(day);
    FLinking = false;
  });
  connect(FDayView, &TqkDayViewControl::DateRangeChanged, this,
          [this](const QString& text, double, double) { DayViewRangeChanged(text); });
  // A change of kind can collapse or restore the pane because of cmoHideCalendarWhenMonthView, so
  // the layout is redone.
  connect(FDayView, &TqkDayViewControl::ViewKindChanged, this, [this](int) { Arrange(); });
  // A new appointment selection can change the appointments, so the calendar's bold days are
  // rebuilt.
  connect(FDayView, &TqkDayViewControl::SelectedAppointmentChanged, this, [this] { RefreshActiveDates(); });

  // Runs after every child exists, so the recursive search reaches them all.
  WatchKeys();

  // Hands the task grid the day view's current resource, if there is one.
  ResourceChanged();
  // Seeds the heading's sub-caption, the status bar and the bold days before the first
  // DateRangeChanged arrives.
  DayViewRangeChanged(FDayView->DateRangeText());
  UpdateStatusBar();
  resize(900, 600);
  Arrange();
}

TqkCalendarManager::~TqkCalendarManager() = default;

void TqkCalendarManager::SetOptions(TCalendarManagerOptions options) {
  // Bits outside the five defined flags are dropped.
  FOptions = options & AllCalendarManagerOptions;
  Arrange();
}

void TqkCalendarManager::SetHeadingCaption(const QString& caption) {
  FHeading->Title.Caption = caption;
  FHeading->update();
}

void TqkCalendarManager::SetDateRangeFont(const QFont& font) {
  FHeading->DateRangeFont = font;
  FHeading->update();
}

void TqkCalendarManager::SetServices(const TqkServices& services) {
  FDayView->SetServices(services);
  FTaskGrid->SetServices(services);
}

void TqkCalendarManager::SetDataAction(TqkDataAction* action) {
  FDayView->SetDataAction(action);
  FTaskGrid->SetDataAction(action);
}

void TqkCalendarManager::UpdateStatusBar() {
  const base::TDateTime today = FClock->Today();
  FStatusToday->setText(QStringLiteral(" ") + ShortDateText(today));
  FStatusDays->setText(CalendarManagerDayText(today));
  FStatusRest->clear();
}

bool TqkCalendarManager::PaneCollapsed() const {
  // With neither the calendar nor the task grid enabled, the pane collapses whatever the view
  // kind.
  if (!(FOptions & (cmoShowCalendar | cmoShowTaskGrid))) return true;
  return (FOptions & cmoHideCalendarWhenMonthView) && FDayView->Kind() == vkMonth;
}

void TqkCalendarManager::Arrange() {
  // The pane's width: collapsed to 1 pixel (the width kept), or back.
  if (PaneCollapsed()) {
    // The width is saved only while it is real, so repeated Arrange calls while collapsed do not
    // overwrite it with 1.
    if (FPaneWidth > 1) FRememberedWidth = FPaneWidth;
    FPaneWidth = 1;
  } else if (FPaneWidth <= 1) {
    // Restores the remembered width, or 297 when none above 1 was ever kept.
    FPaneWidth = FRememberedWidth > 1 ? FRememberedWidth : kDefaultPaneWidth;
  }

  const int w = width();
  int top = 0;
  FHeading->setVisible(FHeading->Title.Visible);
  if (FHeading->Title.Visible) {
    FHeading->setGeometry(0, 0, w, FHeading->Title.Height);
    // Parts below start after the heading plus the spacer (22 + 5 = 27 by default). With the
    // heading hidden they start at 0.
    top = FHeading->Title.Height + kSpacer;
  }
  int bottom = height();
  const bool status = FOptions & cmoShowStatusBar;
  FStatusBar->setVisible(status);
  if (status) {
    const int h = FStatusBar->sizeHint().height();
    FStatusBar->setGeometry(0, bottom - h, w, h);
    bottom -= h;
  }
  // Kept at least 1 pixel, even when the heading and the status bar take the whole height.
  const int h = std::max(bottom - top, 1);
  const bool dayView = FOptions & cmoShowAppointmentGrid;
  FDayView->setVisible(dayView);
  if (dayView) {
    // The pane is capped so that the splitter and a 1-pixel day view still fit. Example: at w =
    // 1000 with a width of 297 and a 5-pixel splitter, the pane starts at 703, the splitter at
    // 698, and the day view is 698 wide.
    const int pane = std::min(FPaneWidth, std::max(w - TqkSplitter::Thickness - 1, 1));
    FPane->setGeometry(w - pane, top, pane, h);
    FPaneSplitter->setGeometry(w - pane - TqkSplitter::Thickness, top, TqkSplitter::Thickness, h);
    // A collapsed pane keeps its 1-pixel column, but the splitter is hidden so the pane cannot be
    // dragged open.
    FPaneSplitter->setVisible(!PaneCollapsed());
    FDayView->setGeometry(0, top, std::max(w - pane - TqkSplitter::Thickness, 1), h);
  } else {
    // Without the day view the pane takes the full width, whatever FPaneWidth holds.
    FPane->setGeometry(0, top, w, h);
    FPaneSplitter->hide();
  }
  // The 1-pixel collapsed pane is hidden entirely.
  FPane->setVisible(FPane->width() > 1);

  // Inside the pane: the calendar above the task grid.
  const QRect inner = FPane->contentsRect();
  const bool calendar = FOptions & cmoShowCalendar;
  const bool tasks = FOptions & cmoShowTaskGrid;
  FCalendar->setVisible(calendar);
  FTaskGrid->setVisible(tasks);
  FCalendarSplitter->setVisible(calendar && tasks);
  if (calendar && tasks) {
    // The calendar height stays between 20 and a maximum that leaves room for the splitter and 20
    // pixels of task grid. Example: an inner height of 500 allows at most 475.
    const int calH = std::clamp(FCalendarHeight, 20, std::max(inner.height() - TqkSplitter::Thickness - 20, 20));
    FCalendar->setGeometry(inner.left(), inner.top(), inner.width(), calH);
    FCalendarSplitter->setGeometry(inner.left(), inner.top() + calH, inner.width(), TqkSplitter::Thickness);
    const int taskTop = inner.top() + calH + TqkSplitter::Thickness;
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row below the pane's contents.
    FTaskGrid->setGeometry(inner.left(), taskTop, inner.width(), std::max(inner.bottom() + 1 - taskTop, 1));
  } else if (calendar) {
    FCalendar->setGeometry(inner);
  } else if (tasks) {
    FTaskGrid->setGeometry(inner);
  }
}

void TqkCalendarManager::WatchKeys() {
  // The inner controls and everything in them (the day view's grids come
  // and go with its resources).
  for (QWidget* inner : {static_cast<QWidget*>(FDayView), static_cast<QWidget*>(FCalendar),
                         static_cast<QWidget*>(FTaskGrid)}) {
    // Also catches ChildAdded on these widgets, so children added later get watched.
    inner->installEventFilter(this);
    // findChildren searches recursively, so every existing descendant gets the filter as well.
    for (QWidget* child : inner->findChildren<QWidget*>()) child->installEventFilter(this);
  }
}

void TqkCalendarManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

int TqkCalendarManager::SnapPaneSplitter(int requestedX) const {
  TqkMultiMonthSizing sizing = FCalendar->Sizing();
  // Requested pane width: the same formula as the Moved handler, minus 2 more. Example: x = 643 on
  // width 1000 asks for 1000 - 643 - 5 - 2 = 350 pixels.
  const int requested = width() - requestedX - TqkSplitter::Thickness - 2;
  const QSize snapped = sizing.FitFixedSize(QSize(std::max(requested, 1), std::max(FCalendar->height(), 1)));
  // An invalid size from FitFixedSize means no whole month fits, which is reported as -1.
  if (!snapped.isValid()) return -1;
  // Example: a snapped width of 292 puts the marker at 1000 - 292 - 7 = 701, and the Moved handler
  // then gives 1000 - 701 - 5 = 294.
  return width() - snapped.width() - 7;
}

int TqkCalendarManager::SnapCalendarSplitter(int requestedY) const {
  TqkMultiMonthSizing sizing = FCalendar->Sizing();
  // The request is measured from the pane's contents top, the same origin the Moved handler uses.
  const int top = FPane->contentsRect().top();
  const QSize snapped =
      sizing.FitFixedSize(QSize(std::max(FCalendar->width(), 1), std::max(requestedY - top, 1)));
  if (!snapped.isValid()) return -1;
  // Returns the snapped bottom in pane coordinates. Example: two month rows give top + 256, which
  // Moved turns into a height of 256.
  return top + snapped.height();
}

void TqkCalendarManager::CalendarDatesChosen() {
  // Ignored while the manager is itself moving the calendar from the day view.
  if (FLinking) return;
  const std::vector<base::TDateTime> dates = FCalendar->SelectedDates();
  if (dates.empty()) return;
  FLinking = true;
  // Several days become a custom range that starts at the first listed date and spans back minus
  // front plus one days. Example: 3 to 5 March gives 3 days. A single day just moves the view.
  if (dates.size() > 1) FDayView->SetCustomRange(dates.front(), static_cast<int>(dates.back() - dates.front()) + 1);
  else FDayView->GoToDate(dates.front());
  FLinking = false;
}

// Runs on each DateRangeChanged and once from the constructor. The heading, the status bar and the
// bold days all refresh together.
void TqkCalendarManager::DayViewRangeChanged(const QString& text) {
  FHeading->SubCaption = text + QLatin1Char(' ');
  FHeading->update();
  UpdateStatusBar();
  RefreshActiveDates();
}

void TqkCalendarManager::RefreshActiveDates() {
  // Rebuilt from scratch each time, so days from an earlier range or an earlier appointment list
  // disappear.
  TqkDateList& dates = FCalendar->OwnActiveDates();
  dates.Clear();
  if (TqkAppointments* appointments = FDayView->Appointments()) {
    for (int i = 0; i < appointments->Count(); ++i) {
      const TqkAppointment* a = appointments->Appointment(i);
      // Null and hidden appointments add no days.
      if (!a || !a->Visible()) continue;
      // A long event marks at most a year of days.
      const base::TDateTime last = std::min(std::floor(a->EndDate()), std::floor(a->StartDate()) + 366);
      // Adds whole days from the start's day through the end's day, inclusive. Example: 14 January
      // 9:00 to 16 January 10:00 adds the 14th, 15th and 16th.
      for (base::TDateTime d = std::floor(a->StartDate()); d <= last; d += 1) dates.AddDate(d);
    }
  }
  FCalendar->update();
}

void TqkCalendarManager::ResourceChanged() {
  // With no selected resource the task grid keeps its previous resource.
  if (TqkDayViewResource* r = FDayView->SelectedResource()) FTaskGrid->SetResourceID(r->ResourceID());
}

bool TqkCalendarManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && OnKeyDown) {
    // A key the receiver ignored travels on to its parents: once is enough.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt hands an ignored key press on to the parent, and the filter sits on both widgets. The
    // same QEvent then reappears at an ancestor of the last receiver, and that repeat is not
    // reported again.
    const bool travelling = event == FLastKey && widget && FLastKeyReceiver && widget->isAncestorOf(FLastKeyReceiver);
    // The receiver is held in a QPointer, which turns null if the widget is destroyed before the
    // next key.
    FLastKey = event;
    FLastKeyReceiver = widget;
    if (!travelling) OnKeyDown(static_cast<QKeyEvent*>(event));
  }
  // A grid added for a new resource is watched as well.
  if (event->type() == QEvent::ChildAdded)
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
  // ChildAdded only arrives for direct children of a watched widget. The base eventFilter lets
  // every event continue to its target, so OnKeyDown observes keys but never consumes them.
  return QWidget::eventFilter(watched, event);
}

}  // namespace cal
