// Helpers shared by the iCalendar export and import (not part of the
// library's interface).
#pragma once

#include <libical/ical.h>

#include <QString>
#include <memory>

#include "calendar/model/qkDateList.h"

namespace cal::ical {

// Owns a libical component tree.
struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponentPtr = std::unique_ptr<icalcomponent, TComponentFree>;

// A floating local time (or a date) of the planner's day and minute.
inline icaltimetype LocalTime(TqkDay day, int minute, bool dateOnly) {
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  icaltimetype t = icaltime_null_time();
  t.year = y;
  t.month = m;
  t.day = d;
  t.is_date = dateOnly ? 1 : 0;
  if (!dateOnly) {
    t.hour = minute / 60;
    t.minute = minute % 60;
  }
  return t;
}

inline QString Text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

}  // namespace cal::ical
