// Recurrence patterns and RFC 5545 RRULEs, both ways.
//
//   pattern (TqkPatternTerms)          RRULE (after FREQ)
//   every N days                       DAILY;INTERVAL=N
//   every weekday                      WEEKLY;BYDAY=MO,TU,WE,TH,FR (DAILY with
//                                      that BYDAY is read too)
//   every N weeks on days              WEEKLY;INTERVAL=N;BYDAY=<days>;WKST=<week start>
//   day D of every N months, D <= 28   MONTHLY;INTERVAL=N;BYMONTHDAY=D
//   day D of every N months, D 29-31   MONTHLY;INTERVAL=N;BYMONTHDAY=D,-1;BYSETPOS=1
//                                      (the last day of a shorter month)
//   the Pth X of every N months        MONTHLY;INTERVAL=N;BYDAY=<P><X>, or for
//                                      X = day BYMONTHDAY=<P>, weekday
//                                      BYDAY=MO,..,FR;BYSETPOS=<P>, weekend day
//                                      BYDAY=SA,SU;BYSETPOS=<P> (P 1..5, last -1)
//   month M day D, every N years       YEARLY;INTERVAL=N;BYMONTH=M;BYMONTHDAY=D
//                                      (D 29-31 as for months)
//   the Pth X of month M               YEARLY;BYMONTH=M;<the Pth X as above>
//   ended after C dates                ;COUNT=C
//   ended on a day                     ;UNTIL=<day> (a date: the rule's DTSTART
//                                      is written as a floating time or date)
//   neither (10 dates)                 ;COUNT=10
//   custom dates, a weekend move,      no RRULE: the dates are written as RDATE
//   a count of 0
//
// Reading goes the other way and also takes RFC 5545's defaults (no BYDAY in
// a weekly rule: the day of DTSTART; no BYMONTHDAY in a monthly or yearly
// rule: the day and month of DTSTART; no WKST: Monday). A rule with parts
// the planner has no field for (BYHOUR, BYWEEKNO, several months, ...) maps
// onto nothing; the importer then checks every mapped rule against libical's
// own expansion anyway.
#pragma once

#include <string>

#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

// The RRULE value (without "RRULE:") whose dates, started on the pattern's
// first date, are exactly the pattern's dates; empty when the pattern has
// none (see the table). UNTIL is a date for a rule of all-day events
// (`dateOnly`), else the last second of that day in floating time.
std::string PatternRRule(const TqkRecurrencePattern& pattern, bool dateOnly);

// The pattern terms and week start of an RRULE value whose DTSTART lies on
// `startDay`; false when no pattern fits or the text is not a rule. The end
// (COUNT/UNTIL) is not read here.
bool RRuleTerms(const std::string& rrule, TqkDay startDay, TqkPatternTerms& terms,
                TStartOfWeek& weekStart);

// How a kept series is named in the import summary: "a weekly pattern",
// "an every-weekday pattern", ...
std::string PatternKindWords(TqkPatternKind kind);

}  // namespace cal
