#pragma once
// TMonthCalendar: the workspace's month calendar (qkMultiMonths1): one month
// across with previous/next buttons and the neighbouring months' trailing
// days, over a QCalendarWidget. The workspace uses only this interface, so
// the calendar layer's multi-month calendar can take its place:
// - FirstSelectedDate / SetDate: the chosen day;
// - DateChanged: the chosen day changed (by the user or by SetDate);
// - MouseDown / MouseUp: the left button went down on the day grid / came up
//   again. While it is down the user may drag over several days of the shown
//   month; each day dragged onto becomes the chosen day (DateChanged).
//   MouseUp comes after the calendar has handled the release (and any date
//   change it makes).
#include <QDate>
#include <QString>
#include <QWidget>

namespace base {
struct TFormatSettings;
}

class QCalendarWidget;
class QTableView;

class TMonthCalendar : public QWidget {
  Q_OBJECT
public:
  explicit TMonthCalendar(QWidget* parent = nullptr);

  QDate FirstSelectedDate() const;
  // Selects `date` and shows its month. Emits DateChanged when the chosen
  // day changes; an invalid date is ignored.
  void SetDate(const QDate& date);
  // Shows `month` (1..12) of `year` without changing the chosen day.
  void SetStartMonth(int year, int month);

  QCalendarWidget* Calendar() const { return FCalendar; }
  // The widget receiving the day grid's mouse input.
  QWidget* DayGrid() const { return FDayGrid; }

signals:
  void DateChanged();
  void MouseDown();
  void MouseUp();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The day of the shown month under `position` of the day grid, or an
  // invalid date (header, neighbouring months' days, outside the grid).
  QDate ShownMonthDayAt(const QPoint& position) const;

  QCalendarWidget* FCalendar;
  QTableView* FView = nullptr;
  QWidget* FDayGrid = nullptr;
  bool FForwardingRelease = false;
  bool FButtonDown = false;  // the left button went down on the day grid
};

// The short date format of `settings` (the engine's notation, as
// TdmUser::ShortDateText uses it) in Qt's notation, for the date edit beside
// the calendar: d/dd/ddd/dddd and m..mmmm become Qt's d.. and M..; "/" the
// date separator; quoted text stays literal. The year is always written with
// four digits: a typed two-digit year would leave the century to guesswork.
// An empty format gives "M/d/yyyy".
QString QtDateFormat(const base::TFormatSettings& settings);
