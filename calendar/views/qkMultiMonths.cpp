/*
 * A widget that shows MonthsAcross x MonthsDown consecutive months starting at FYear/FMonth, lets
 * the user select days, page with arrows or keys, and pick a month from a popup list. Months()
 * rebuilds every month's grid and rectangle from FSizing on each call; painting, hit-testing and
 * UpdateVisibleRange all go through it, so any change to the starting month or the sizing must be
 * followed by UpdateVisibleRange to keep FFirstVisible/FLastVisible and the MonthRangeChanged
 * signal current. FSelected is a sorted list of whole days and FCalendarDate the focused one;
 * ChooseDate, SelectRange and SetCalendarDate are the only writers. Printing swaps in a temporary
 * sizing and restores the screen one afterwards. The popup is a frameless top-level window that
 * never takes focus; the owner keeps the mouse and forwards its moves and the release to it.
 */
#include "calendar/views/qkMultiMonths.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "base/FormatSettings.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

namespace {

// Pixels on each side of a month, so neighbouring months are 2 * kMargin apart.
constexpr int kMargin = 10;  // left and right of each month
// The first auto-repeat step of a held arrow comes after kRepeatDelay ms, the following ones every
// kRepeatInterval ms; the popup scrolls at kRepeatInterval too.
constexpr int kRepeatDelay = 500;
constexpr int kRepeatInterval = 100;
constexpr int kPopupEntries = 7;

// Falls back to the system clock when the widget was built without one.
const TqkClock& ClockOr(const TqkClock* clock) {
  return clock ? *clock : static_cast<const TqkClock&>(TqkSystemClock::Instance());
}

// A filled triangle inset 2 pixels in r, its point at the left or right edge's middle.
void DrawArrow(QPainter& p, const QRect& r, bool left) {
  QPolygon tri;
  const int cy = r.center().y();
  if (left) tri << QPoint(r.left() + 2, cy) << QPoint(r.right() - 2, r.top() + 2) << QPoint(r.right() - 2, r.bottom() - 2);
  else tri << QPoint(r.right() - 2, cy) << QPoint(r.left() + 2, r.top() + 2) << QPoint(r.left() + 2, r.bottom() - 2);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(tri);
  p.restore();
}

}  // namespace

TqkMultiMonths::TqkMultiMonths(const TqkClock* clock, QWidget* parent) : QWidget(parent), FClock(clock) {
  setObjectName(QStringLiteral("qkMultiMonths"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  int d = 0;
  // The starting month is the clock's current month; the day part is discarded.
  base::DecodeDate(ClockOr(FClock).Today(), FYear, FMonth, d);
  FSizing.MonthsAcross = 3;
  FSizing.MonthsDown = 1;
  resize(290, 130);
  // StartRepeat starts the timer with the long delay; the first timeout switches it to the short
  // interval, so a held arrow steps once at once, again after 500 ms, then every 100 ms.
  connect(&FRepeat, &QTimer::timeout, this, [this] {
    FRepeat.setInterval(kRepeatInterval);
    StepMonths(FRepeatDelta);
  });
  // Computes the first visible range and announces it when it differs from the initial values.
  UpdateVisibleRange();
}

TqkMultiMonths::~TqkMultiMonths() {
  // The popup is built without a parent, so no Qt parent deletes it; ClosePopup clears FPopup
  // before deleteLater, so only a popup still open at destruction is deleted here.
  if (FPopup) delete FPopup.data();
}

// --- months ----------------------------------------------------------------------------

void TqkMultiMonths::SetStartingMonth(int year, int month) {
  // Same month: neither the range nor the painting needs recomputing.
  if (year == FYear && month == FMonth) return;
  FYear = year;
  FMonth = month;
  UpdateVisibleRange();
  update();
}

void TqkMultiMonths::StepMonths(int delta) {
  // Zero would emit MonthsStepped for no move.
  if (delta == 0) return;
  int y = FYear, m = FMonth;
  AddMonths(y, m, delta);
  SetStartingMonth(y, m);
  // Emitted after the move, so listeners already see the new first month.
  emit MonthsStepped(delta);
}

bool TqkMultiMonths::SetMonths(int across, int down) {
  // A refused count (too many months, or unchanged) leaves range and geometry as they were.
  if (!FSizing.SetMonths(across, down)) return false;
  UpdateVisibleRange();
  updateGeometry();
  update();
  return true;
}

void TqkMultiMonths::SetMaxAcross(int value) {
  FSizing.SetMaxAcross(value);
  UpdateVisibleRange();
  update();
}

void TqkMultiMonths::SetMaxDown(int value) {
  FSizing.SetMaxDown(value);
  UpdateVisibleRange();
  update();
}

void TqkMultiMonths::SetCalendarSize(int width, int height) {
  // Each side is held to at least 60 pixels.
  FSizing.CalendarWidth = std::max(60, width);
  FSizing.CalendarHeight = std::max(60, height);
  updateGeometry();
  update();
}

QSize TqkMultiMonths::sizeHint() const {
  const QSize natural = FSizing.NaturalSize();
  // Natural width plus 3, height down x (height + 1) + 6; the defaults (3 x 1 of 124) give 436 x
  // 131.
  return QSize(natural.width() + 3, FSizing.MonthsDown * (FSizing.CalendarHeight + 1) + 6);
}

QSize TqkMultiMonths::minimumSizeHint() const {
  // Room for one month: 124 + 20 + 1 + 3 = 148 wide with the defaults, 131 high.
  return QSize(FSizing.CalendarWidth + 2 * kMargin + FSizing.Border() + 3, FSizing.CalendarHeight + 7);
}

void TqkMultiMonths::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // AutoSize fixed-size mode changes the number of months; size-to-client keeps it and stretches
  // the months instead.
  if (AutoSize) {
    if (SizingStyle == ssFixedSize) {
      // As many whole months as the size holds.
      TqkMultiMonthSizing fitted = FSizing;
      if (fitted.FitFixedSize(size()).isValid() && (fitted.MonthsAcross != FSizing.MonthsAcross ||
                                                    fitted.MonthsDown != FSizing.MonthsDown)) {
        FSizing.MonthsAcross = fitted.MonthsAcross;
        FSizing.MonthsDown = fitted.MonthsDown;
        updateGeometry();
      }
    } else {
      FSizing.FitToClient(size());
    }
  }
  // Runs in every case, since either branch may change what the months show.
  UpdateVisibleRange();
}

void TqkMultiMonths::SetActiveDates(const TqkDateList* list) {
  FActiveDates = list;
  update();
}

// --- dates -----------------------------------------------------------------------------

void TqkMultiMonths::SetCalendarDate(base::TDateTime date) {
  // Zero stands for no date; otherwise the time of day is dropped. A date outside the visible
  // range pages so its month comes first.
  date = date == 0 ? 0 : base::DateOf(date);
  if (date != 0 && (date < FFirstVisible || date > FLastVisible)) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(date, y, m, d);
    SetStartingMonth(y, m);
  }
  // Also true when the selection held several days or none, so collapsing a multi-day selection
  // onto its focused day still emits DateChanged.
  const bool changed = date != FCalendarDate || FSelected.size() != 1;
  FCalendarDate = date;
  FSelected.clear();
  if (date != 0) FSelected.push_back(date);
  update();
  if (changed) emit DateChanged();
}

std::vector<base::TDateTime> TqkMultiMonths::SelectedDates() const { return FSelected; }

bool TqkMultiMonths::IsSelected(base::TDateTime date) const {
  // Binary search: FSelected must stay sorted ascending, which every writer keeps.
  return std::binary_search(FSelected.begin(), FSelected.end(), base::DateOf(date));
}

// No focused date gives an invalid QDate.
QDate TqkMultiMonths::FirstSelectedDate() const { return FCalendarDate == 0 ? QDate() : DayToQDate(FCalendarDate); }

void TqkMultiMonths::SetDate(const QDate& date) {
  if (!date.isValid()) return;
  SetCalendarDate(QDateToDay(date));
}

void TqkMultiMonths::ChooseDate(base::TDateTime date, bool add) {
  // Ctrl with MultiSelect adds the day at its sorted place without duplicating it; otherwise the
  // selection becomes the one day. DateChanged reports only a new focused day, not a grown
  // selection.
  if (add && MultiSelect) {
    if (!IsSelected(date)) {
      FSelected.insert(std::lower_bound(FSelected.begin(), FSelected.end(), date), date);
    }
    const bool changed = FCalendarDate != date;
    FCalendarDate = date;
    update();
    if (changed) emit DateChanged();
    return;
  }
  const bool changed = FCalendarDate != date;
  FCalendarDate = date;
  FSelected.assign(1, date);
  update();
  if (changed) emit DateChanged();
}

void TqkMultiMonths::SelectRange(base::TDateTime from, base::TDateTime to) {
  // Inclusive and in either order, one whole day per step; dragging from 10 back to 7 selects 7,
  // 8, 9, 10 with focus on 7, the day under the mouse.
  const base::TDateTime first = std::min(from, to), last = std::max(from, to);
  FSelected.clear();
  for (base::TDateTime d = first; d <= last; d += 1) FSelected.push_back(d);
  const bool changed = FCalendarDate != to;
  FCalendarDate = to;
  update();
  if (changed) emit DateChanged();
}

// --- layout ----------------------------------------------------------------------------

QRect TqkMultiMonths::MonthRect(int index) const {
  // Row-major placement; across is at least 1 so the modulo never divides by zero. Worked: border
  // 1, index 1 of 3 across, width 124 gives x = 1 + 144 + 10 = 155, y = 1.
  const int across = std::max(1, FSizing.MonthsAcross);
  const int col = index % across, row = index / across;
  const int border = FSizing.Border();
  return QRect(border + col * (FSizing.CalendarWidth + 2 * kMargin) + kMargin,
               border + row * (FSizing.CalendarHeight + 1), FSizing.CalendarWidth, FSizing.CalendarHeight);
}

QRect TqkMultiMonths::TitleRect(int index) const {
  const QRect m = MonthRect(index);
  // 12 pixels off each side keep the title clear of the 10-pixel arrows, so a press on an arrow
  // never opens the popup.
  return QRect(m.left() + 12, m.top(), m.width() - 24, MonthHeadingHeight);
}

QRect TqkMultiMonths::PrevArrowRect() const {
  const QRect m = MonthRect(0);
  // The back arrow sits at the left of the first month's heading, centred vertically in it.
  return QRect(m.left() + 1, m.top() + (MonthHeadingHeight - 12) / 2, 10, 12);
}

QRect TqkMultiMonths::NextArrowRect() const {
  // The forward arrow sits on the last month of the top row, not on the last month overall.
  const QRect m = MonthRect(std::max(1, FSizing.MonthsAcross) - 1);
  return QRect(m.right() - 10, m.top() + (MonthHeadingHeight - 12) / 2, 10, 12);
}

QRect TqkMultiMonths::CellArea(const QRect& month) const {
  // The cells start below both headings and are inset 2 pixels each way.
  return QRect(month.left(), month.top() + MonthHeadingHeight + DayHeadingHeight, month.width(),
               month.height() - MonthHeadingHeight - DayHeadingHeight)
      .adjusted(2, 2, -2, -2);
}

// column counts the week-number column when WeekNumbers is on, so callers add that offset to a day
// column; positions are sums of the preceding widths and heights.
QRect TqkMultiMonths::CellRect(const QRect& month, int row, int column) const {
  const QRect area = CellArea(month);
  const std::vector<int> rows = FitSizes(area.height(), 6);
  const std::vector<int> cols = MonthColumnWidths(area.width(), WeekNumbers);
  int y = area.top();
  for (int r = 0; r < row; ++r) y += rows[static_cast<size_t>(r)];
  int x = area.left();
  for (int c = 0; c < column; ++c) x += cols[static_cast<size_t>(c)];
  return QRect(x, y, cols[static_cast<size_t>(column)], rows[static_cast<size_t>(row)]);
}

// Only the first month shows previous-month days and only the last shows next-month days, so the
// inner boundaries show each day once.
std::vector<TqkMultiMonths::TMonthView> TqkMultiMonths::Months() const {
  std::vector<TMonthView> months;
  const int count = MonthCount();
  for (int i = 0; i < count; ++i) {
    int y = FYear, m = FMonth;
    AddMonths(y, m, i);
    const bool prev = TrailPrevMonth && i == 0;
    const bool next = TrailNextMonth && i == count - 1;
    months.push_back({y, m, MonthRect(i), LayoutMonth(y, m, StartOfWeek, prev, next)});
  }
  return months;
}

QString TqkMultiMonths::MonthTitle(int year, int month) const {
  const base::TDateTime first = base::EncodeDate(year, month, 1);
  if (!YearInHeader) return FormatDate("mmmm", first);
  // The year goes where the short date format puts it.
  const QString shortFormat = QString::fromStdString(base::FormatSettings().ShortDateFormat).toLower();
  const QString yearText = FormatDate(shortFormat.contains(QLatin1String("yyyy")) ? "yyyy" : "yy", first);
  const bool yearFirst = shortFormat.indexOf(QLatin1Char('y')) < shortFormat.indexOf(QLatin1Char('m'));
  return yearFirst ? yearText + QLatin1Char(' ') + FormatDate("mmmm", first)
                   : FormatDate("mmmm", first) + QLatin1Char(' ') + yearText;
}

// A day's own cell wins over a trailing copy of it; a trailing cell is used only when the day has
// no own cell, and an empty rect means it is not shown at all.
QRect TqkMultiMonths::DayRect(base::TDateTime date) const {
  date = base::DateOf(date);
  const int c0 = WeekNumbers ? 1 : 0;
  QRect trailingHit;
  for (const TMonthView& m : Months()) {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 7; ++c) {
        const TqkMonthCell& cell = m.Grid.At(r, c);
        if (cell.Date != date || !cell.Visible) continue;
        if (!cell.Trailing) return CellRect(m.Area, r, c + c0);
        if (trailingHit.isEmpty()) trailingHit = CellRect(m.Area, r, c + c0);
      }
  }
  return trailingHit;
}

// Answers 0 for a point outside every cell area, in the week-number column or on a hidden cell;
// trailing is written only when a date is found.
base::TDateTime TqkMultiMonths::DateAt(const QPoint& point, bool* trailing) const {
  const int c0 = WeekNumbers ? 1 : 0;
  for (const TMonthView& m : Months()) {
    if (!CellArea(m.Area).contains(point)) continue;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 7; ++c) {
        if (!CellRect(m.Area, r, c + c0).contains(point)) continue;
        const TqkMonthCell& cell = m.Grid.At(r, c);
        if (!cell.Visible) return 0;
        if (trailing) *trailing = cell.Trailing;
        return cell.Date;
      }
  }
  return 0;
}

// The range spans the first month's first visible cell to the last month's last one, so it
// includes trailing days only where they are shown.
void TqkMultiMonths::UpdateVisibleRange() {
  const std::vector<TMonthView> months = Months();
  if (months.empty()) return;
  const base::TDateTime first = months.front().Grid.FirstVisible;
  const base::TDateTime last = months.back().Grid.LastVisible;
  // The signal fires only on an actual change.
  if (first == FFirstVisible && last == FLastVisible) return;
  FFirstVisible = first;
  FLastVisible = last;
  emit MonthRangeChanged(first, last);
}

// --- painting ----------------------------------------------------------------------------

void TqkMultiMonths::PaintMonth(QPainter& p, const TMonthView& month, int index) {
  const QRect area = month.Area;
  const QRect heading(area.left(), area.top(), area.width(), MonthHeadingHeight);
  // A raised look: white top and left edges, dark bottom and right.
  p.fillRect(heading, palette().button());
  p.setPen(Qt::white);
  p.drawLine(heading.topLeft(), heading.topRight());
  p.drawLine(heading.topLeft(), heading.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(heading.bottomLeft(), heading.bottomRight());
  p.drawLine(heading.topRight(), heading.bottomRight());
  QFont titleFont = font();
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(heading, Qt::AlignCenter, MonthTitle(month.Year, month.Month));
  if (index == 0) DrawArrow(p, PrevArrowRect(), true);
  // Arrows only on the first and last month of the top row, matching the rectangles tested in
  // mousePressEvent.
  if (index == std::max(1, FSizing.MonthsAcross) - 1) DrawArrow(p, NextArrowRect(), false);

  const base::TFormatSettings& fs = base::FormatSettings();
  const QFontMetrics fm(font());
  p.setFont(font());
  const int c0 = WeekNumbers ? 1 : 0;
  for (int c = 0; c < 7; ++c) {
    const QRect cell = CellRect(area, 0, c + c0);
    // The name index is StartOfWeek's value plus the column, wrapped at 7.
    const int weekday = (static_cast<int>(StartOfWeek) + c) % 7;
    const QRect head(cell.left(), area.top() + MonthHeadingHeight, cell.width(), DayHeadingHeight);
    const QString longName = QString::fromStdString(fs.LongDayNames[weekday]);
    const QString shortName = QString::fromStdString(fs.ShortDayNames[weekday]);
    // The long name when a cell fits Wednesday plus 3 pixels, the short one when it fits Wed, else
    // the short name's first letter.
    const QString name = cell.width() >= fm.horizontalAdvance(QStringLiteral("Wednesday")) + 3 ? longName
                         : cell.width() >= fm.horizontalAdvance(QStringLiteral("Wed")) + 3  ? shortName
                                                                                            : shortName.left(1) + QLatin1Char(' ');
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(head, Qt::AlignCenter, name);
  }
  p.setPen(palette().color(QPalette::Dark));
  const int headingBottom = area.top() + MonthHeadingHeight + DayHeadingHeight;
  p.drawLine(area.left() + 2, headingBottom, area.right() - 2, headingBottom);

  const base::TDateTime today = base::DateOf(ClockOr(FClock).Today());
  const TqkDateList& active = ActiveDates();
  for (int r = 0; r < 6; ++r) {
    // A row without a week number (a hidden row) gets neither number nor separator line.
    if (WeekNumbers && month.Grid.WeekNumbers[static_cast<size_t>(r)] != 0) {
      const QRect wk = CellRect(area, r, 0);
      QFont small = font();
      small.setPointSize(6);
      p.setFont(small);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(wk, Qt::AlignCenter, QString::number(month.Grid.WeekNumbers[static_cast<size_t>(r)]));
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(wk.topRight(), wk.bottomRight());
    }
    for (int c = 0; c < 7; ++c) {
      const TqkMonthCell& cell = month.Grid.At(r, c);
      if (!cell.Visible) continue;
      const QRect rc = CellRect(area, r, c + c0);
      // Trailing copies of selected days are not highlighted.
      const bool selected = IsSelected(cell.Date) && !cell.Trailing;
      if (selected) p.fillRect(rc, palette().highlight());
      QFont f = font();
      // Days in the active date list are drawn bold.
      f.setBold(active.Contains(DayOf(cell.Date)));
      p.setFont(f);
      p.setPen(selected ? palette().color(QPalette::HighlightedText)
                        : cell.Trailing ? palette().color(QPalette::Dark) : palette().color(QPalette::Text));
      int y = 0, m = 0, d = 0;
      base::DecodeDate(cell.Date, y, m, d);
      p.drawText(rc.adjusted(1, 1, -1, -1), Qt::AlignRight | Qt::AlignVCenter, QString::number(d) + QLatin1Char(' '));
      // Today gets a dark red frame, whether selected or not.
      if (cell.Date == today) {
        p.setPen(QColor(128, 0, 0));
        p.drawRect(rc.adjusted(0, 0, -1, -1));
      }
    }
  }
}

void TqkMultiMonths::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBody(p);
}

// Every layout method reads FSizing and PaintBody reads FPrintSize, so swapping them here makes
// the whole drawing follow the target.
void TqkMultiMonths::Paint(QPainter& painter, const QRect& target) {
  // Laid out for the target: as many whole months of the natural size as it
  // holds (at least one), stretched to fill it; the screen's sizing comes
  // back afterwards.
  const TqkMultiMonthSizing screen = FSizing;
  TqkMultiMonthSizing print;
  print.Bevel = screen.Bevel;
  // Wider than on screen: paper shows two-digit days in every column.
  print.CalendarWidth = 170;
  // The default 124 height with width 170; a target too small for even one month still gets one.
  if (!print.FitFixedSize(target.size()).isValid()) print.MonthsAcross = print.MonthsDown = 1;
  // The months are then stretched to fill the target exactly.
  print.FitToClient(target.size());
  FSizing = print;
  // At least 1 x 1, so PaintBody never mistakes an empty target for the screen and falls back to
  // the widget size.
  FPrintSize = target.size().expandedTo(QSize(1, 1));
  // The guard restores the screen sizing and clears FPrintSize when the method leaves, whichever
  // way it leaves.
  struct TEnd {
    TqkMultiMonths* Self;
    TqkMultiMonthSizing Screen;
    ~TEnd() {
      Self->FSizing = Screen;
      Self->FPrintSize = QSize();
    }
  } end{this, screen};
  painter.save();
  painter.translate(target.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), FPrintSize));
  painter.setFont(font());
  PaintBody(painter);
  painter.restore();
}

void TqkMultiMonths::PaintBody(QPainter& p) {
  // The client is the print target while printing, the widget otherwise.
  const QRect client(QPoint(0, 0), FPrintSize.isEmpty() ? size() : FPrintSize);
  p.fillRect(client, palette().base());
  const std::vector<TMonthView> months = Months();
  for (size_t i = 0; i < months.size(); ++i) PaintMonth(p, months[i], static_cast<int>(i));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(client.adjusted(0, 0, -1, -1));
}

// --- input --------------------------------------------------------------------------------

void TqkMultiMonths::StartRepeat(int delta) {
  // One step right away, then the timer takes over until StopRepeat.
  FRepeatDelta = delta;
  StepMonths(delta);
  FRepeat.start(kRepeatDelay);
}

void TqkMultiMonths::StopRepeat() {
  FRepeat.stop();
  FRepeatDelta = 0;
}

void TqkMultiMonths::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pt = event->position().toPoint();
  // Order matters: arrows, then titles, then week numbers, then days; the first hit takes the
  // click.
  if (PrevArrowRect().contains(pt)) return StartRepeat(-1);
  if (NextArrowRect().contains(pt)) return StartRepeat(1);
  if (PopupSelection) {
    for (int i = 0; i < MonthCount(); ++i)
      if (TitleRect(i).contains(pt)) return OpenPopup(i);
  }
  // A week number: its row's first day.
  if (WeekNumbers) {
    for (const TMonthView& m : Months()) {
      for (int r = 0; r < 6; ++r) {
        if (!CellRect(m.Area, r, 0).contains(pt)) continue;
        // The row's first day is emitted; a press on a hidden row's number is swallowed without a
        // signal.
        if (m.Grid.WeekNumbers[static_cast<size_t>(r)] != 0) emit WeekNumberClicked(m.Grid.At(r, 0).Date);
        return;
      }
    }
  }
  bool trailing = false;
  const base::TDateTime date = DateAt(pt, &trailing);
  if (date == 0) return;
  FSelecting = true;
  emit MouseDown();
  // A trailing day never starts a selection; with NavigateOnTrailDays it moves the calendar to its
  // month, otherwise nothing happens.
  if (trailing) {
    if (NavigateOnTrailDays) {
      // The day's month comes first, then the day is chosen there.
      int y = 0, m = 0, d = 0;
      base::DecodeDate(date, y, m, d);
      // Paging first is needed because a shown trailing day lies inside the visible range, where
      // SetCalendarDate alone would not page.
      SetStartingMonth(y, m);
      SetCalendarDate(date);
    }
    FSelecting = false;
    return;
  }
  // The anchor is where a MultiSelect drag range starts.
  FAnchor = date;
  ChooseDate(date, (event->modifiers() & Qt::ControlModifier) != 0);
}

void TqkMultiMonths::mouseMoveEvent(QMouseEvent* event) {
  // The popup takes no focus and does not grab the mouse, so the owner forwards moves while the
  // button is held.
  if (FPopup) {
    FPopup->Track(event->globalPosition().toPoint());
    return;
  }
  if (!FSelecting || !(event->buttons() & Qt::LeftButton)) return;
  bool trailing = false;
  const base::TDateTime date = DateAt(event->position().toPoint(), &trailing);
  // Hidden, trailing and unchanged days are skipped, so a drag only reacts when the focused day
  // would change.
  if (date == 0 || trailing || date == FCalendarDate) return;
  if (MultiSelect) SelectRange(FAnchor, date);
  else ChooseDate(date, false);
}

void TqkMultiMonths::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Any release ends arrow repeat, whether or not it started on an arrow.
  StopRepeat();
  if (FPopup) {
    // The last position picks the popup entry; the release then chooses it.
    FPopup->Track(event->globalPosition().toPoint());
    ClosePopup(true);
    return;
  }
  if (FSelecting) {
    FSelecting = false;
    emit MouseUp();
  }
}

void TqkMultiMonths::keyPressEvent(QKeyEvent* event) {
  // Without a focused date the keys pass on to the base class.
  if (FCalendarDate == 0) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    // One day back or forward; SetCalendarDate pages when the day leaves the visible range.
    case Qt::Key_Left: SetCalendarDate(FCalendarDate - 1); return;
    case Qt::Key_Right: SetCalendarDate(FCalendarDate + 1); return;
    case Qt::Key_PageUp: StepMonths(-1); return;
    case Qt::Key_PageDown: StepMonths(1); return;
    case Qt::Key_Up:
    case Qt::Key_Down: return;  // only focus the calendar
    default: QWidget::keyPressEvent(event);
  }
}

// --- month/year popup -------------------------------------------------------------------------

void TqkMultiMonths::OpenPopup(int index) {
  ClosePopup(false);
  int y = FYear, m = FMonth;
  // The list starts three months before the clicked month, so entry 3 of 7, the middle one, is
  // that month. Clicking the second title when November 2026 comes first lists September 2026 to
  // March 2027.
  AddMonths(y, m, index - 3);
  FPopup = new TqkMonthYearPopup(this, y, m);
  // Entry 3 over the title, kept on the screen.
  const QRect title = TitleRect(index);
  // Raised by three entry heights so the middle entry lies over the title.
  QPoint topLeft = mapToGlobal(QPoint(title.center().x() - FPopup->width() / 2, title.top() - 3 * FPopup->EntryHeight()));
  if (const QScreen* screen = QGuiApplication::screenAt(mapToGlobal(title.center()))) {
    const QRect avail = screen->availableGeometry();
    // Kept inside the screen's available area; max() makes a popup wider or taller than that area
    // stick to its left or top edge.
    topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() - FPopup->width())));
    topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() - FPopup->height())));
  }
  FPopup->move(topLeft);
  FPopup->show();
}

void TqkMultiMonths::ClosePopup(bool choose) {
  if (!FPopup) return;
  // FPopup is cleared first so mouse handlers that check it stop forwarding at once.
  TqkMonthYearPopup* popup = FPopup;
  FPopup = nullptr;
  const int index = popup->ItemIndex();
  int y = 0, m = 0;
  if (index >= 0) popup->EntryMonth(index, y, m);
  popup->hide();
  // deleteLater because the popup may still be in its own event handling.
  popup->deleteLater();
  // Closing without a choice, or with the mouse beside the list (index -1), only dismisses it.
  if (!choose || index < 0) return;
  // The chosen month comes first and its first day is chosen (no paging
  // signal: the date itself moves).
  SetStartingMonth(y, m);
  // Explicit paging makes the chosen month the first even when its 1st is already visible.
  SetCalendarDate(base::EncodeDate(y, m, 1));
}

TqkMonthYearPopup::TqkMonthYearPopup(TqkMultiMonths* owner, int year, int month)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FOwner(owner), FYear(year), FMonth(month) {
  setObjectName(QStringLiteral("qkMonthYearPopup"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  const QFontMetrics fm(font());
  int widest = 0;
  for (int i = 0; i < kPopupEntries; ++i) widest = std::max(widest, fm.horizontalAdvance(EntryText(i)));
  // Widest entry text plus 70, and seven entries high plus 1 pixel of frame above and below.
  resize(widest + 70, kPopupEntries * EntryHeight() + 2);
  connect(&FScrollTimer, &QTimer::timeout, this, &TqkMonthYearPopup::Scroll);
}

// Font height plus 1 per entry; positions in Track and paintEvent use the same value.
int TqkMonthYearPopup::EntryHeight() const { return QFontMetrics(font()).height() + 1; }

void TqkMonthYearPopup::EntryMonth(int index, int& year, int& month) const {
  year = FYear;
  month = FMonth;
  AddMonths(year, month, index);
}

QString TqkMonthYearPopup::EntryText(int index) const {
  int y = 0, m = 0;
  EntryMonth(index, y, m);
  const base::TDateTime first = base::EncodeDate(y, m, 1);
  return FormatDate("mmmm", first) + QLatin1Char(' ') + FormatDate("yyyy", first);
}

// Above or below the popup starts scrolling; inside it the entry under the pointer is highlighted.
// Worked: entry height 16, local y 40 gives (40 - 1) / 16 = entry 2; a pointer beside the list
// gives -1.
void TqkMonthYearPopup::Track(const QPoint& global) {
  const QPoint local = mapFromGlobal(global);
  if (local.y() < 0) FScrollDirection = -1;
  else if (local.y() >= height()) FScrollDirection = 1;
  else FScrollDirection = 0;
  // The timer is only started when idle, so tracking while scrolling does not reset its period.
  if (FScrollDirection != 0) {
    if (!FScrollTimer.isActive()) FScrollTimer.start(kRepeatInterval);
  } else {
    FScrollTimer.stop();
    FItemIndex = local.x() >= 0 && local.x() < width() ? std::clamp((local.y() - 1) / EntryHeight(), 0, kPopupEntries - 1) : -1;
  }
  update();
}

void TqkMonthYearPopup::Scroll() {
  // Below the list the highlight moves on, past the last entry the list
  // moves one month later; above it the reverse.
  if (FScrollDirection > 0) {
    // While scrolling FItemIndex keeps moving even though Track is not updating it.
    if (FItemIndex < kPopupEntries - 1) ++FItemIndex;
    else AddMonths(FYear, FMonth, 1);
  } else if (FScrollDirection < 0) {
    if (FItemIndex > 0) --FItemIndex;
    else AddMonths(FYear, FMonth, -1);
  }
  update();
}

void TqkMonthYearPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  for (int i = 0; i < kPopupEntries; ++i) {
    const QRect r(1, 1 + i * EntryHeight(), width() - 2, EntryHeight());
    if (i == FItemIndex) {
      // The highlighted entry gets a black band, its text in the highlighted-text colour.
      p.fillRect(r, Qt::black);
      p.setPen(palette().color(QPalette::HighlightedText));
    } else {
      p.setPen(palette().color(QPalette::Text));
    }
    p.drawText(r, Qt::AlignCenter, EntryText(i));
  }
}

}  // namespace cal
