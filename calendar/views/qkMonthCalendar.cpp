/*
 * Paints and handles clicks for a single month widget. The shown year and month are separate from
 * the selected CalendarDate. Grid() rebuilds the week layout from the current settings on each
 * call. CellArea, CellRect and the arrow rects give the geometry, which paintEvent and
 * mousePressEvent share, so drawing and hit-testing stay consistent. SetMonth emits MonthChanged
 * only on a real change, and SetCalendarDate emits nothing, while a click emits DateSelected or
 * WeekNumberClicked.
 */
#include "calendar/views/qkMonthCalendar.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/FormatSettings.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

TqkMonth::TqkMonth(const TqkClock* clock, QWidget* parent) : QWidget(parent), FClock(clock) {
  setObjectName(QStringLiteral("qkMonth"));
  resize(433, 257);
  // Without a clock, the system clock singleton supplies today, and its month becomes the shown
  // month.
  const base::TDateTime today = (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Today();
  int d = 0;
  base::DecodeDate(today, FYear, FMonth, d);
}

void TqkMonth::SetMonth(int year, int month) {
  // Setting the same month neither repaints nor emits MonthChanged.
  if (year == FYear && month == FMonth) return;
  FYear = year;
  FMonth = month;
  update();
  emit MonthChanged(FYear, FMonth);
}

void TqkMonth::StepMonth(int delta) {
  int y = FYear, m = FMonth;
  AddMonths(y, m, delta);
  SetMonth(y, m);
}

void TqkMonth::SetCalendarDate(base::TDateTime date) {
  // Zero clears the selection. Any other value has its time part dropped, so it compares equal to
  // the whole-day cell dates, and its month is brought into view.
  FCalendarDate = date == 0 ? 0 : base::DateOf(date);
  if (FCalendarDate != 0) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(FCalendarDate, y, m, d);
    SetMonth(y, m);
  }
  update();
}

TqkMonthGrid TqkMonth::Grid() const { return LayoutMonth(FYear, FMonth, StartOfWeek, TrailPrevMonth, TrailNextMonth); }

QString TqkMonth::Title() const {
  const base::TDateTime first = base::EncodeDate(FYear, FMonth, 1);
  if (!YearInHeader) return FormatDate("mmmm", first);
  // The year goes where the short date format puts it.
  const QString shortFormat = QString::fromStdString(base::FormatSettings().ShortDateFormat).toLower();
  // With a short format of yyyy/mm/dd, the four-digit year goes before the month name. With
  // m/d/yy, a two-digit year follows it. A format with no 'y' gives index -1, which puts the year
  // first.
  const QString year = FormatDate(shortFormat.contains(QLatin1String("yyyy")) ? "yyyy" : "yy", first);
  const bool yearFirst = shortFormat.indexOf(QLatin1Char('y')) < shortFormat.indexOf(QLatin1Char('m'));
  return yearFirst ? year + QLatin1Char(' ') + FormatDate("mmmm", first)
                   : FormatDate("mmmm", first) + QLatin1Char(' ') + year;
}

QRect TqkMonth::CellArea() const {
  // The area below both headings, inset by 2 pixels on every side.
  return QRect(0, MonthHeadingHeight + DayHeadingHeight, width(), height() - MonthHeadingHeight - DayHeadingHeight)
      .adjusted(2, 2, -2, -2);
}

std::vector<int> TqkMonth::ColumnWidths() const { return MonthColumnWidths(CellArea().width(), WeekNumbers); }

QRect TqkMonth::CellRect(int row, int column) const {
  const QRect area = CellArea();
  // Example: an area 200 pixels high gives rows of 34 34 33 33 33 33, so row 2 starts 68 pixels
  // below the top. With week numbers on, width entry 0 is the week column, so day column c uses
  // entry c+1.
  const std::vector<int> rows = FitSizes(area.height(), 6);
  const std::vector<int> cols = ColumnWidths();
  int y = area.top();
  for (int r = 0; r < row; ++r) y += rows[static_cast<size_t>(r)];
  int x = area.left();
  const int c0 = WeekNumbers ? 1 : 0;
  for (int c = 0; c < column + c0; ++c) x += cols[static_cast<size_t>(c)];
  return QRect(x, y, cols[static_cast<size_t>(column + c0)], rows[static_cast<size_t>(row)]);
}

QRect TqkMonth::PrevArrowRect() const { return QRect(1, (MonthHeadingHeight - 12) / 2, 10, 12); }
QRect TqkMonth::NextArrowRect() const { return QRect(width() - 11, (MonthHeadingHeight - 12) / 2, 10, 12); }

void TqkMonth::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QRect heading(0, 0, width(), MonthHeadingHeight);
  p.fillRect(heading, palette().button());
  p.drawText(heading, Qt::AlignCenter, Title());
  p.drawText(PrevArrowRect(), Qt::AlignCenter, QStringLiteral("<"));
  p.drawText(NextArrowRect(), Qt::AlignCenter, QStringLiteral(">"));
  const base::TFormatSettings& fs = base::FormatSettings();
  for (int c = 0; c < 7; ++c) {
    const QRect cell = CellRect(0, c);
    // Maps the display column to an index into the day-name tables, starting at StartOfWeek.
    const int weekday = (static_cast<int>(StartOfWeek) + c) % 7;
    const QRect head(cell.left(), MonthHeadingHeight, cell.width(), DayHeadingHeight);
    const QString longName = QString::fromStdString(fs.LongDayNames[weekday]);
    const QString shortName = QString::fromStdString(fs.ShortDayNames[weekday]);
    const QFontMetrics fm(font());
    // Chooses the long name, the short name or one letter, depending on which fits the cell with 3
    // pixels to spare.
    const QString name = cell.width() >= fm.horizontalAdvance(QStringLiteral("Wednesday")) + 3 ? longName
                         : cell.width() >= fm.horizontalAdvance(QStringLiteral("Wed")) + 3  ? shortName
                                                                                            : shortName.left(1) + QLatin1Char(' ');
    p.drawText(head, Qt::AlignCenter, name);
  }
  const TqkMonthGrid grid = Grid();
  const base::TDateTime today = (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Today();
  for (int r = 0; r < 6; ++r) {
    // A week number of 0 marks a row whose week is not shown, so no number is drawn for it.
    if (WeekNumbers && grid.WeekNumbers[static_cast<size_t>(r)] != 0) {
      const QRect first = CellRect(r, 0);
      const QRect wk(CellArea().left(), first.top(), 14, first.height());
      p.drawText(wk, Qt::AlignCenter, QString::number(grid.WeekNumbers[static_cast<size_t>(r)]));
    }
    for (int c = 0; c < 7; ++c) {
      const TqkMonthCell& cell = grid.At(r, c);
      if (!cell.Visible) continue;
      const QRect rc = CellRect(r, c);
      // The selected date is filled with the highlight colour. Dates in ActiveDates are bold,
      // trailing days are grey, and today gets a maroon frame.
      if (cell.Date == FCalendarDate) p.fillRect(rc, palette().highlight());
      QFont f = font();
      f.setBold(ActiveDates.Contains(DayOf(cell.Date)));
      p.setFont(f);
      p.setPen(cell.Trailing ? Qt::gray : Qt::black);
      int y = 0, m = 0, d = 0;
      base::DecodeDate(cell.Date, y, m, d);
      p.drawText(rc.adjusted(1, 1, -1, -1), Qt::AlignRight | Qt::AlignVCenter, QString::number(d) + QLatin1Char(' '));
      if (cell.Date == base::DateOf(today)) {
        p.setPen(QColor(128, 0, 0));
        p.drawRect(rc.adjusted(0, 0, -1, -1));
      }
    }
  }
}

void TqkMonth::mousePressEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  // The arrows are tested first, because they lie in the heading, above every cell.
  if (PrevArrowRect().contains(pt)) return StepMonth(-1);
  if (NextArrowRect().contains(pt)) return StepMonth(1);
  const TqkMonthGrid grid = Grid();
  for (int r = 0; r < 6; ++r) {
    if (WeekNumbers) {
      const QRect first = CellRect(r, 0);
      if (QRect(CellArea().left(), first.top(), 14, first.height()).contains(pt)) {
        // Emits the date of the row's first cell, and only for rows with a nonzero week number. A
        // click in the strip is consumed either way.
        if (grid.WeekNumbers[static_cast<size_t>(r)] != 0) emit WeekNumberClicked(grid.At(r, 0).Date);
        return;
      }
    }
    for (int c = 0; c < 7; ++c) {
      if (!CellRect(r, c).contains(pt)) continue;
      const TqkMonthCell& cell = grid.At(r, c);
      if (!cell.Visible) return;
      // A trailing day is taken only when NavigateOnTrailDays is on. SetCalendarDate then also
      // switches the shown month to that day's month.
      if (cell.Trailing && !NavigateOnTrailDays) return;
      SetCalendarDate(cell.Date);
      emit DateSelected(cell.Date);
      return;
    }
  }
}

}  // namespace cal
