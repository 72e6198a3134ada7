#include "app/DateSelector.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/FormatSettings.h"

TMonthCalendar::TMonthCalendar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qkMultiMonths1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FCalendar = new QCalendarWidget(this);
  FCalendar->setObjectName(QStringLiteral("calendar"));
  FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  FCalendar->setNavigationBarVisible(true);
  FCalendar->setGridVisible(false);
  layout->addWidget(FCalendar);
  setFocusProxy(FCalendar);

  // The day grid is the calendar's table view; its viewport gets the clicks.
  FView = FCalendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  if (!FView) FView = FCalendar->findChild<QTableView*>();
  if (FView) {
    FDayGrid = FView->viewport();
    FDayGrid->installEventFilter(this);
  }
  connect(FCalendar, &QCalendarWidget::selectionChanged, this, &TMonthCalendar::DateChanged);
}

QDate TMonthCalendar::FirstSelectedDate() const { return FCalendar->selectedDate(); }

void TMonthCalendar::SetDate(const QDate& date) {
  if (!date.isValid()) return;
  FCalendar->setSelectedDate(date);
  FCalendar->setCurrentPage(date.year(), date.month());
}

void TMonthCalendar::SetStartMonth(int year, int month) { FCalendar->setCurrentPage(year, month); }

bool TMonthCalendar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FDayGrid || FForwardingRelease) return QWidget::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      FButtonDown = true;
      emit MouseDown();
      break;
    case QEvent::MouseMove:
      // The calendar itself chooses a day only on release; dragging chooses
      // each day the mouse reaches, as a multi-month calendar does.
      if (FButtonDown && (mouse->buttons() & Qt::LeftButton)) {
        const QDate date = ShownMonthDayAt(mouse->position().toPoint());
        if (date.isValid() && date != FirstSelectedDate()) SetDate(date);
      }
      break;
    case QEvent::MouseButtonRelease: {
      if (mouse->button() != Qt::LeftButton) break;
      // Let the calendar handle the release first (it may choose the day
      // under the mouse), then report the button as up.
      FForwardingRelease = true;
      QCoreApplication::sendEvent(watched, event);
      FForwardingRelease = false;
      const bool wasDown = FButtonDown;
      FButtonDown = false;
      if (wasDown) emit MouseUp();
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

QDate TMonthCalendar::ShownMonthDayAt(const QPoint& position) const {
  if (!FView) return QDate();
  const QModelIndex cell = FView->indexAt(position);
  // Below the row of day names (when shown) come six rows of weeks.
  const int firstWeekRow = FCalendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
  if (!cell.isValid() || cell.row() < firstWeekRow) return QDate();
  bool isNumber = false;
  const int day = cell.data().toInt(&isNumber);
  if (!isNumber || day <= 0) return QDate();
  // The first week row may begin with the end of the previous month, the
  // last two rows may end with the start of the next one.
  const int week = cell.row() - firstWeekRow;
  if ((week == 0 && day > 7) || (week >= 4 && day < 15)) return QDate();
  return QDate(FCalendar->yearShown(), FCalendar->monthShown(), day);
}

QString QtDateFormat(const base::TFormatSettings& settings) {
  const std::string& source = settings.ShortDateFormat;
  QString format;
  for (std::size_t i = 0; i < source.size();) {
    const char c = source[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t run = 1;
    while (i + run < source.size() && std::tolower(static_cast<unsigned char>(source[i + run])) == lower) ++run;
    if (lower == 'd') {
      format += QString(static_cast<qsizetype>(std::min<std::size_t>(run, 4)), QLatin1Char('d'));
    } else if (lower == 'm') {
      format += QString(static_cast<qsizetype>(std::min<std::size_t>(run, 4)), QLatin1Char('M'));
    } else if (lower == 'y') {
      format += QStringLiteral("yyyy");
    } else if (c == '/') {
      format += QLatin1Char(settings.DateSeparator);
      run = 1;
    } else if (c == '\'' || c == '"') {
      // Quoted literal text.
      const std::size_t end = source.find(c, i + 1);
      const std::size_t stop = end == std::string::npos ? source.size() : end;
      QString literal = QString::fromUtf8(source.substr(i + 1, stop - i - 1));
      literal.replace(QLatin1Char('\''), QStringLiteral("''"));
      format += QLatin1Char('\'') + literal + QLatin1Char('\'');
      run = stop - i + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      format += QLatin1Char('\'') + QString::fromUtf8(source.substr(i, run)) + QLatin1Char('\'');
    } else {
      format += QString::fromUtf8(source.substr(i, run));
    }
    i += run;
  }
  return format.isEmpty() ? QStringLiteral("M/d/yyyy") : format;
}
