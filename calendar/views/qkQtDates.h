// Day counts (base/DateTime.h) to and from QDate, for the date controls.
#pragma once

#include <QDate>
#include <cmath>

#include "base/DateTime.h"

namespace cal {

inline QDate DayToQDate(base::TDateTime day) {
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(day)));
}

inline base::TDateTime QDateToDay(const QDate& date) {
  return date.isValid() ? static_cast<base::TDateTime>(QDate(1899, 12, 30).daysTo(date)) : 0;
}

}  // namespace cal
