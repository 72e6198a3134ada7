/*
 * Converts between the planner's recurrence terms and RRULE text in both directions. PatternRRule
 * asks the pattern for its terms, builds FREQ and INTERVAL, adds BY parts from the position and
 * month-day helpers, and ends with COUNT or UNTIL. RRuleTerms parses the text with libical,
 * refuses rules with parts it cannot map, collects the BY lists through Values, and picks a kind
 * by frequency, taking missing days and months from the start day. The writing and reading helpers
 * are paired: ReadMonthDay accepts the two shapes MonthDayParts writes, and ReadPosition accepts
 * the shapes PositionParts writes.
 */
#include "calendar/ical/qkIcalRule.h"

#include <libical/ical.h>

#include <cstdio>
#include <vector>

namespace cal {
namespace {

// Index 0 is unused, so indexes 1 to 7 run Sunday to Saturday. libical's day of week, WeekDayBit
// and the day codes all use this numbering here.
const char* const IcalDays[8] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// rpLast becomes -1, the RFC's count from the end. Other positions count from 1, so rpSecond gives
// "2" and rpFourth gives "4".
std::string PositionNumber(TqkPosition pos) {
  return pos == rpLast ? "-1" : std::to_string(static_cast<int>(pos) + 1);
}

// The BYxxx parts of "the Pth X of a month".
std::string PositionParts(TqkPosition pos, TqkDayCode code) {
  const std::string n = PositionNumber(pos);
  // A day uses BYMONTHDAY alone. Weekday and weekend day pick the Pth member of a day set with
  // BYSETPOS. A single weekday code puts the position before the day, so rpLast with dcFriday
  // gives "BYDAY=-1FR".
  switch (code) {
    case dcDay: return "BYMONTHDAY=" + n;
    case dcWeekday: return "BYDAY=MO,TU,WE,TH,FR;BYSETPOS=" + n;
    case dcWeekendDay: return "BYDAY=SA,SU;BYSETPOS=" + n;
    default: return "BYDAY=" + n + IcalDays[code];
  }
}

// Day D of a month, clamped to the month's length: an RRULE skips a month
// without day D, so take the first of {D, last day}.
std::string MonthDayParts(int day) {
  // Days 1 to 28 exist in every month and need no clamp. For day 31 each month's set is {31, last
  // day}: April gives {30} and BYSETPOS=1 picks 30, while March's two values name the same day and
  // give 31.
  return day <= 28 ? "BYMONTHDAY=" + std::to_string(day)
                   : "BYMONTHDAY=" + std::to_string(day) + ",-1;BYSETPOS=1";
}

std::string DateText(TqkDay day) {
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  char text[16];
  // Zero-padded year, month and day with no separators, the DATE form; 20 March 2026 gives
  // "20260320".
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

// The values of a BY list up to its end mark.
std::vector<int> Values(const short* list, int size) {
  std::vector<int> out;
  // libical marks the end of the used part of each BY array with ICAL_RECURRENCE_ARRAY_MAX; `size`
  // stops the loop when the array is full.
  for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(list[i]);
  return out;
}

// Maps an RRULE ordinal onto a position. -1 is rpLast and 1 to 5 become the enum values from
// rpFirst on. Anything else, such as 0, -2 or 20, fails and leaves `pos` unchanged.
bool ToPosition(int n, TqkPosition& pos) {
  if (n == -1) {
    pos = rpLast;
    return true;
  }
  if (n < 1 || n > 5) return false;
  pos = static_cast<TqkPosition>(n - 1);
  return true;
}

// Reads "the Pth X" from BYDAY / BYMONTHDAY / BYSETPOS; false when they are
// something else.
bool ReadPosition(const std::vector<int>& byDay, const std::vector<int>& byMonthDay,
                  const std::vector<int>& bySetPos, TqkPosition& pos, TqkDayCode& code) {
  // Three shapes are tried in order: BYMONTHDAY alone, one BYDAY entry with its own ordinal, and a
  // plain day set narrowed by BYSETPOS.
  if (!byMonthDay.empty()) {
    // BYMONTHDAY=P: the Pth day (P 1..5 or -1).
    if (!byDay.empty() || !bySetPos.empty() || byMonthDay.size() != 1) return false;
    code = dcDay;
    // BYMONTHDAY=-1 reads as the last day; BYMONTHDAY=30 fails because 30 is no position.
    return ToPosition(byMonthDay[0], pos);
  }
  if (byDay.empty()) return false;
  if (bySetPos.empty()) {
    // BYDAY=nXX.
    if (byDay.size() != 1) return false;
    // libical packs the ordinal and the weekday into one value; these two calls split "-1FR" into
    // -1 and Friday.
    const int n = icalrecurrencetype_day_position(static_cast<short>(byDay[0]));
    code = static_cast<TqkDayCode>(icalrecurrencetype_day_day_of_week(static_cast<short>(byDay[0])));
    // A weekday outside Sunday to Saturday, or an ordinal that ToPosition refuses, leaves the rule
    // unmapped.
    return code >= dcSunday && code <= dcSaturday && ToPosition(n, pos);
  }
  if (bySetPos.size() != 1 || !ToPosition(bySetPos[0], pos)) return false;
  std::uint8_t days = 0;
  for (int d : byDay) {
    // With BYSETPOS, every BYDAY entry must be plain, so "BYDAY=1MO,FR;BYSETPOS=1" is refused.
    if (icalrecurrencetype_day_position(static_cast<short>(d)) != 0) return false;
    days |= WeekDayBit(icalrecurrencetype_day_day_of_week(static_cast<short>(d)));
  }
  // The day set names the kind. One day keeps that day, so BYDAY=FR;BYSETPOS=-1 is the last
  // Friday. MondayToFriday is a weekday, Saturday plus Sunday is a weekend day, and the mask 0x7F
  // is the day itself. Any other set fails.
  if (byDay.size() == 1) code = static_cast<TqkDayCode>(icalrecurrencetype_day_day_of_week(static_cast<short>(byDay[0])));
  else if (days == MondayToFriday) code = dcWeekday;
  else if (days == (WeekDayBit(1) | WeekDayBit(7))) code = dcWeekendDay;
  else if (days == 0x7F) code = dcDay;
  else return false;
  return true;
}

// Reads day D of a month: BYMONTHDAY=D, or D,-1 with BYSETPOS=1 for D 29-31.
bool ReadMonthDay(const std::vector<int>& byMonthDay, const std::vector<int>& bySetPos, int& day) {
  // The inverse of MonthDayParts: D from 1 to 28 alone, or D from 29 to 31 followed by -1 with
  // BYSETPOS=1. A lone BYMONTHDAY=29 is refused here because it would skip shorter months.
  if (byMonthDay.size() == 1 && bySetPos.empty() && byMonthDay[0] >= 1 && byMonthDay[0] <= 28) {
    day = byMonthDay[0];
    return true;
  }
  if (byMonthDay.size() == 2 && byMonthDay[0] >= 29 && byMonthDay[0] <= 31 && byMonthDay[1] == -1 &&
      bySetPos.size() == 1 && bySetPos[0] == 1) {
    day = byMonthDay[0];
    return true;
  }
  return false;
}

}  // namespace

std::string PatternRRule(const TqkRecurrencePattern& p, bool dateOnly) {
  TqkPatternTerms t;
  // Returns an empty string for an invalid pattern, a weekend move, a count of zero, or terms the
  // pattern cannot report.
  if (!p.IsValid() || p.WeekEndMove != wemNothing || p.Duration == 0 || !p.GetTerms(t)) return {};
  // INTERVAL appears only above 1, the RFC default; every 3 days gives "FREQ=DAILY;INTERVAL=3".
  const std::string every = t.Every > 1 ? ";INTERVAL=" + std::to_string(t.Every) : std::string();
  std::string rule;
  switch (t.Kind) {
    case pkDaily: rule = "FREQ=DAILY" + every; break;
    // The every-weekday kind writes no INTERVAL and no WKST.
    case pkWeekdays: rule = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"; break;
    case pkWeekly: {
      rule = "FREQ=WEEKLY" + every + ";BYDAY=";
      bool first = true;
      // Days go out in Sunday-to-Saturday order whatever the week start, so Monday, Wednesday and
      // Friday give "MO,WE,FR".
      for (int n = 1; n <= 7; ++n) {
        if (!(t.WeekDays & WeekDayBit(n))) continue;
        rule += (first ? "" : ",") + std::string(IcalDays[n]);
        first = false;
      }
      // StartOfWeek counts from 0 while IcalDays counts from 1, hence the +1; swSun gives
      // "WKST=SU" and swMon gives "WKST=MO".
      rule += ";WKST=" + std::string(IcalDays[p.StartOfWeek + 1]);
      break;
    }
    case pkMonthlyByDay: rule = "FREQ=MONTHLY" + every + ";" + MonthDayParts(t.Day); break;
    case pkMonthlyByPosition: rule = "FREQ=MONTHLY" + every + ";" + PositionParts(t.Position, t.DayCode); break;
    case pkYearlyByDay:
      rule = "FREQ=YEARLY" + every + ";BYMONTH=" + std::to_string(t.Month) + ";" + MonthDayParts(t.Day);
      break;
    case pkYearlyByPosition:
      // Yearly by position writes no INTERVAL; RRuleTerms reads this shape back only with interval
      // 1.
      rule = "FREQ=YEARLY;BYMONTH=" + std::to_string(t.Month) + ";" + PositionParts(t.Position, t.DayCode);
      break;
    default: return {};
  }
  // A non-negative Duration is the count, since zero was refused above. A negative one means an
  // end date. With no end day the rule gets DefaultRecurrenceCount dates, which is 10 in the
  // tests.
  if (p.Duration >= 0) rule += ";COUNT=" + std::to_string(p.Duration);
  else if (DayOf(p.EndDate) == 0) rule += ";COUNT=" + std::to_string(DefaultRecurrenceCount);
  else rule += ";UNTIL=" + DateText(DayOf(p.EndDate)) + (dateOnly ? "" : "T235959");
  return rule;
}

bool RRuleTerms(const std::string& rrule, TqkDay startDay, TqkPatternTerms& terms,
                TStartOfWeek& weekStart) {
  // libical reports parse errors through the global icalerrno, so it is cleared first; otherwise a
  // value left by an earlier call would refuse a good rule.
  icalerror_clear_errno();
  icalrecurrencetype r = icalrecurrencetype_from_string(rrule.c_str());
  if (r.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) return false;
  // The presence of RSCALE is noted before the text is freed, so the memory is released before the
  // refusal and before every later return.
  const bool rscale = r.rscale != nullptr;
  // icalrecurrencetype_from_string allocates RSCALE's text.
  free(r.rscale);
  r.rscale = nullptr;
  if (rscale) return false;
  // Seconds, minutes, hours, year days and week numbers have no field in the terms, so any of them
  // maps the rule onto nothing.
  if (!Values(r.by_second, ICAL_BY_SECOND_SIZE).empty() || !Values(r.by_minute, ICAL_BY_MINUTE_SIZE).empty() ||
      !Values(r.by_hour, ICAL_BY_HOUR_SIZE).empty() || !Values(r.by_year_day, ICAL_BY_YEARDAY_SIZE).empty() ||
      !Values(r.by_week_no, ICAL_BY_WEEKNO_SIZE).empty())
    return false;
  const std::vector<int> byDay = Values(r.by_day, ICAL_BY_DAY_SIZE);
  const std::vector<int> byMonthDay = Values(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  const std::vector<int> byMonth = Values(r.by_month, ICAL_BY_MONTH_SIZE);
  const std::vector<int> bySetPos = Values(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
  // An interval below 1 counts as 1.
  const int every = r.interval < 1 ? 1 : r.interval;
  int sy, sm, sd;
  base::DecodeDate(startDay, sy, sm, sd);
  const int startWeekDay = base::DayOfWeek(startDay);  // 1 = Sunday
  // libical numbers weekdays from Sunday=1 to Saturday=7, while TStartOfWeek counts from 0, hence
  // the -1; any other value falls back to Monday. weekStart is written before the checks below, so
  // it changes even when the call returns false.
  weekStart = r.week_start >= ICAL_SUNDAY_WEEKDAY && r.week_start <= ICAL_SATURDAY_WEEKDAY
                  ? static_cast<TStartOfWeek>(r.week_start - 1)
                  : swMon;

  std::uint8_t plainDays = 0;
  bool plain = true;  // BYDAY without positions
  // `plain` turns false if any BYDAY entry carries an ordinal; plainDays collects every entry's
  // day bit either way.
  for (int d : byDay) {
    if (icalrecurrencetype_day_position(static_cast<short>(d)) != 0) plain = false;
    plainDays |= WeekDayBit(icalrecurrencetype_day_day_of_week(static_cast<short>(d)));
  }

  TqkPatternTerms t;
  t.Every = every;
  switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
      if (!byMonthDay.empty() || !byMonth.empty() || !bySetPos.empty()) return false;
      // A daily rule maps only with no BYDAY, or as every weekday with interval 1. So
      // DAILY;BYDAY=MO,TU,WE,TH,FR reads the same as the weekly form written for that kind.
      if (byDay.empty()) t.Kind = pkDaily;
      else if (plain && plainDays == MondayToFriday && every == 1) t.Kind = pkWeekdays;
      else return false;
      break;
    case ICAL_WEEKLY_RECURRENCE:
      if (!byMonthDay.empty() || !byMonth.empty() || !bySetPos.empty() || !plain) return false;
      // Interval 1 with exactly Monday to Friday becomes pkWeekdays; interval 2 with those days
      // stays pkWeekly.
      if (plainDays == MondayToFriday && every == 1) {
        t.Kind = pkWeekdays;
      } else {
        t.Kind = pkWeekly;
        // No BYDAY means the start's weekday; a start on Wednesday 4 March 2026 gives
        // WeekDayBit(4).
        t.WeekDays = byDay.empty() ? WeekDayBit(startWeekDay) : plainDays;
      }
      break;
    case ICAL_MONTHLY_RECURRENCE:
      if (!byMonth.empty()) return false;
      // No BY parts means the start's day of month, so FREQ=MONTHLY starting on the 17th gives day
      // 17.
      if (byDay.empty() && byMonthDay.empty() && bySetPos.empty()) {
        t.Kind = pkMonthlyByDay;
        t.Day = sd;
      } else if (ReadMonthDay(byMonthDay, bySetPos, t.Day)) {
        t.Kind = pkMonthlyByDay;
      } else if (ReadPosition(byDay, byMonthDay, bySetPos, t.Position, t.DayCode)) {
        t.Kind = pkMonthlyByPosition;
      } else {
        return false;
      }
      break;
    case ICAL_YEARLY_RECURRENCE: {
      if (byMonth.size() > 1) return false;
      // Only one month is mapped, and with none the start's month is taken.
      // icalrecurrencetype_month_month takes the month number out of libical's encoded value.
      t.Month = byMonth.empty() ? sm : icalrecurrencetype_month_month(static_cast<short>(byMonth[0]));
      if (t.Month < 1 || t.Month > 12) return false;
      if (byDay.empty() && byMonthDay.empty() && bySetPos.empty()) {
        t.Kind = pkYearlyByDay;
        t.Day = sd;
      } else if (ReadMonthDay(byMonthDay, bySetPos, t.Day)) {
        t.Kind = pkYearlyByDay;
      } else if (!byMonth.empty() && every == 1 && ReadPosition(byDay, byMonthDay, bySetPos, t.Position, t.DayCode)) {
        // Without BYMONTH a yearly BYDAY=nXX counts in the whole year.
        t.Kind = pkYearlyByPosition;
      } else {
        return false;
      }
      break;
    }
    default: return false;  // SECONDLY, MINUTELY, HOURLY
  }
  // `terms` is written only on success; on false it keeps its old value.
  terms = t;
  return true;
}

// Gives the words for the import summary's "kept as ..." lines; an unknown kind gives "no
// pattern".
std::string PatternKindWords(TqkPatternKind kind) {
  switch (kind) {
    case pkDaily: return "a daily pattern";
    case pkWeekdays: return "an every-weekday pattern";
    case pkWeekly: return "a weekly pattern";
    case pkMonthlyByDay: return "a monthly pattern";
    case pkMonthlyByPosition: return "a monthly pattern by position";
    case pkYearlyByDay: return "a yearly pattern";
    case pkYearlyByPosition: return "a yearly pattern by position";
    case pkCustom: return "custom dates";
    default: return "no pattern";
  }
}

}  // namespace cal
