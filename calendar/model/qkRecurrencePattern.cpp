#include "calendar/model/qkRecurrencePattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace cal {

namespace {

using i64 = std::int64_t;

// Validation messages.
constexpr const char* MsgUnknownRule = "The repeat rule is unknown.";
constexpr const char* MsgUnknownRuleType = "The kind of monthly or yearly pattern is unknown.";
constexpr const char* MsgYearlyRuleType =
    "A yearly pattern must repeat on a day of a month or on a position in a month.";
constexpr const char* MsgUnknownEndType = "The kind of end of the pattern is unknown.";
constexpr const char* MsgUnknownWeekStart = "The first day of the week is unknown.";
constexpr const char* MsgUnknownWeekEndMove = "The weekend rule is unknown.";
constexpr const char* MsgNoStartDate = "The pattern has no start date.";
constexpr const char* MsgStartOutside = "The start date must lie between the years 1 and 9999.";
constexpr const char* MsgBadEndDate = "The end date is not a valid date.";
constexpr const char* MsgEndBeforeStart = "The end date is before the start date.";
constexpr const char* MsgBadDuration =
    "The number of occurrences must be 0 or more (or -1 to end by date).";
constexpr const char* MsgInterval = "The repeat interval must be at least 1.";
constexpr const char* MsgNoWeekDay = "The day list names no day of the week.";
constexpr const char* MsgWeekDayList =
    "The day list may name only days of the week (SU, MO, TU, WE, TH, FR, SA).";
constexpr const char* MsgDayCode = "The kind of day is unknown (a day of the week, WD, WN or empty).";
constexpr const char* MsgDayOfMonth = "The day of the month must be a number from 1 to 31.";
constexpr const char* MsgMonth = "The month must be a number from 1 to 12.";
constexpr const char* MsgPosition = "The position must be first, second, third, fourth, fifth or last.";

constexpr const char* DayCodeTexts[10] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA", "WD", "WN"};

i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 FloorMod(i64 a, i64 b) { return a - FloorDiv(a, b) * b; }

// 1 = Sunday .. 7 = Saturday; day 0 (30 December 1899) was a Saturday.
int WeekDayOf(i64 day) { return static_cast<int>(FloorMod(day + 6, 7)) + 1; }

bool IsWeekend(int weekDay) { return weekDay == 1 || weekDay == 7; }

i64 DayFromCivil(int year, int month, int day) {
  return static_cast<i64>(base::EncodeDate(year, month, day));
}

void CivilFromDay(i64 day, int& year, int& month, int& dayOfMonth) {
  base::DecodeDate(static_cast<double>(day), year, month, dayOfMonth);
}

// Splits a Modifier or day list into its codes (blanks between them).
std::vector<std::string_view> SplitCodes(std::string_view text) {
  std::vector<std::string_view> codes;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) codes.push_back(text.substr(start, i - start));
  }
  return codes;
}

// A whole number of 1 or 2 digits (blanks around it allowed), else -1.
int ParseSmallNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 2) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool ValidDate(base::TDateTime dt) { return std::isfinite(dt) && std::fabs(dt) < 1e9; }

// ---------------------------------------------------------------------------
// The expander.
//
// A pattern is first turned into a plan: one of three kinds of raw series
// (the days the rule names, from StartDate on, before the weekend move), an
// end (the last day a raw occurrence may fall on) and a limit (the most dates
// the list may hold). The list is the raw series moved by the weekend rule,
// each date once, cut after `limit` dates.
//
//   rule (fields)                      series      raw occurrence k (k >= 0; days before S dropped)
//   daily, no Modifier (N)             step        S + k*N
//   daily, any Modifier                week days   Mon..Fri of every week
//   weekly, no Modifier (N)            step        S + k*7N
//   weekly, day list L (N)             week days   the days of L in weeks 0, N, 2N ... counted
//                                                  from the week (per StartOfWeek) that holds S
//   monthly rtByDay (D, N)             months      day min(D, month length) of months 0, N, 2N ...
//                                                  counted from S's month, each from S, not chained
//   monthly other type (P, X, N)       months      the Pth X of months 0, N, 2N ... from S's month
//   yearly rtByMonth (M, D, N)         months      day min(D, month length) of month M of the years
//                                                  0, N, 2N ... from S's year (29 Feb -> 28 Feb)
//   yearly rtByDay (month Interval)    months      the Pth X of month Interval, every year from S's
//   yearly other types                 -           invalid
//   custom                             -           CustomDates, unchanged (no move, no limit)
//   none                               -           no dates
//
//   Pth X: "day" is day P (or the last day); a day of the week is the Pth such
//   day (a fifth one the month lacks gives nothing that month) or the last;
//   "WD" the Pth (last) of Monday-Friday; "WN" the Pth (last) Saturday/Sunday.
//
//   end: Duration >= 0 -> limit = Duration; Duration = -1 and EndDate = 0 ->
//   limit = 10; Duration = -1 -> no raw occurrence after EndDate's day. Never
//   more than MaxRecurrenceDates dates, never a raw day after 9999-12-31.
//
//   weekend move (applied to a raw day, which counts as on or after S even
//   when the move takes it before S): Saturday -1 / +2 / -1, Sunday -2 / +1 /
//   +1 for wemFriday / wemMonday / wemWeekDay. The move never reverses the
//   order of two days, so the moved series is still ascending; two raw days
//   of one weekend may land on one date, which then counts once.
//
// ExpandRange seeks: each series counts its raw occurrences before a day
// arithmetically (CountBefore) and places itself on the first one at or after
// a day (Seek), so the number of dates before the window (needed for the
// limit) is known without walking. Raw days that may merge under the move
// (daily every 1 or 2 days, weekly day lists) repeat with a period of whole
// weeks, so the number of distinct moved dates grows by the same amount each
// period: the count is the first period's, plus whole periods, plus a walk
// over the last part period.
// ---------------------------------------------------------------------------

enum TSeriesKind { skNothing, skCustom, skStep, skWeekDays, skMonths };

struct TPlan {
  TSeriesKind Kind = skNothing;
  i64 Start = 0;     // S: first day of the pattern
  i64 LastRaw = 0;   // no raw occurrence after this day
  i64 Limit = 0;     // most dates in the list
  TqkWeekEndMove Move = wemNothing;

  // skStep: raw days Start + k*Step.
  i64 Step = 1;

  // skWeekDays: raw days Origin + j*Period + Offsets[i] (Origin = first day of
  // the week that holds Start; Period = 7 * week interval).
  i64 Origin = 0;
  i64 Period = 7;
  int Offsets[7] = {};
  int OffsetCount = 0;

  // skMonths: month FirstMonth + k*MonthStep (months counted as year*12 +
  // month-1), on day min(DayOfMonth, length) or on the positional day.
  i64 FirstMonth = 0;
  i64 MonthStep = 1;
  bool Positional = false;
  int DayOfMonth = 1;
  TqkPosition Position = rpFirst;
  TqkDayCode DayCode = dcDay;
};

constexpr i64 PastEnd = static_cast<i64>(LastCalendarDay) + 1;
// A month without the positional day (day numbers may be 0 or negative).
constexpr i64 NoDay = std::numeric_limits<i64>::min();

bool WeekDayMatches(TqkDayCode code, int weekDay) {
  switch (code) {
    case dcDay: return true;
    case dcWeekday: return !IsWeekend(weekDay);
    case dcWeekendDay: return IsWeekend(weekDay);
    default: return weekDay == static_cast<int>(code);
  }
}

// Day of the month of the positional day, or 0 when the month has none.
int PositionalDay(int year, int month, TqkPosition position, TqkDayCode code) {
  const int length = base::DaysInMonth(year, month);
  if (code == dcDay) return position == rpLast ? length : static_cast<int>(position) + 1;
  const int firstWeekDay = WeekDayOf(DayFromCivil(year, month, 1));
  auto weekDayOf = [&](int dom) { return (firstWeekDay - 1 + dom - 1) % 7 + 1; };
  if (code >= dcSunday && code <= dcSaturday) {
    const int first = 1 + (static_cast<int>(code) - firstWeekDay + 7) % 7;
    if (position == rpLast) return first + 7 * ((length - first) / 7);
    const int day = first + 7 * static_cast<int>(position);
    return day <= length ? day : 0;
  }
  if (position == rpLast) {
    for (int dom = length; dom >= 1; --dom)
      if (WeekDayMatches(code, weekDayOf(dom))) return dom;
    return 0;
  }
  int seen = 0;
  for (int dom = 1; dom <= length; ++dom)
    if (WeekDayMatches(code, weekDayOf(dom)) && seen++ == static_cast<int>(position)) return dom;
  return 0;
}

i64 MoveDay(i64 day, TqkWeekEndMove move) {
  if (move == wemNothing) return day;
  const int weekDay = WeekDayOf(day);
  if (weekDay == 7) return day + (move == wemMonday ? 2 : -1);
  if (weekDay == 1) return day + (move == wemFriday ? -2 : 1);
  return day;
}

// The first day whose moved day is at or after `x` (a move is at most two days).
i64 FirstRawDayFor(i64 x, TqkWeekEndMove move) {
  for (i64 d = x - 2; d < x + 2; ++d)
    if (MoveDay(d, move) >= x) return d;
  return x + 2;
}

// One raw series: the days the rule names from Start on, up to 9999-12-31.
class TRawSeries {
 public:
  explicit TRawSeries(const TPlan& plan) : P(plan) {}

  // Places the series on its first raw day at or after max(day, Start).
  void Seek(i64 day) {
    const i64 d = std::max(day, P.Start);
    switch (P.Kind) {
      case skStep:
        FIndex = (d - P.Start + P.Step - 1) / P.Step;
        FDay = P.Start + FIndex * P.Step;
        break;
      case skWeekDays: {
        const i64 rel = d - P.Origin;
        FIndex = rel / P.Period;
        const i64 within = rel % P.Period;
        FSlot = 0;
        while (FSlot < P.OffsetCount && P.Offsets[FSlot] < within) ++FSlot;
        if (FSlot == P.OffsetCount) {
          FSlot = 0;
          ++FIndex;
        }
        FDay = P.Origin + FIndex * P.Period + P.Offsets[FSlot];
        break;
      }
      case skMonths: {
        const i64 month = MonthIndexOf(d);
        FIndex = month <= P.FirstMonth ? 0 : (month - P.FirstMonth) / P.MonthStep;
        FDay = MonthDay(FIndex);
        while (FDay < d) Next();
        break;
      }
      default: FDay = PastEnd;
    }
    if (FDay > LastCalendarDay) FDay = PastEnd;
  }

  // The current raw day; PastEnd after 9999-12-31.
  i64 Day() const { return FDay; }

  void Next() {
    if (FDay >= PastEnd) return;
    switch (P.Kind) {
      case skStep: FDay += P.Step; break;
      case skWeekDays:
        if (++FSlot == P.OffsetCount) {
          FSlot = 0;
          ++FIndex;
        }
        FDay = P.Origin + FIndex * P.Period + P.Offsets[FSlot];
        break;
      case skMonths:
        // A month without the day (a fifth Monday) is skipped; every such
        // pattern has one within a few years, and the calendar's end stops it.
        do {
          ++FIndex;
          FDay = MonthDay(FIndex);
        } while (FDay == NoDay);
        break;
      default: FDay = PastEnd;
    }
    if (FDay > LastCalendarDay) FDay = PastEnd;
  }

  // Raw occurrences in [Start, day).
  i64 CountBefore(i64 day) const {
    const i64 y = std::min(day, PastEnd);
    if (y <= P.Start) return 0;
    switch (P.Kind) {
      case skStep: return (y - P.Start + P.Step - 1) / P.Step;
      case skWeekDays: return WeekCountBefore(y) - WeekCountBefore(P.Start);
      case skMonths: return MonthCountBefore(y);
      default: return 0;
    }
  }

 private:
  const TPlan& P;
  i64 FIndex = 0;  // step k, week period j, or month k
  int FSlot = 0;   // skWeekDays: index into Offsets
  i64 FDay = PastEnd;

  static i64 MonthIndexOf(i64 day) {
    int year, month, dom;
    CivilFromDay(day, year, month, dom);
    return static_cast<i64>(year) * 12 + (month - 1);
  }

  // Day number of the occurrence in month k, NoDay when that month has none,
  // PastEnd beyond 9999.
  i64 MonthDay(i64 k) const {
    const i64 month = P.FirstMonth + k * P.MonthStep;
    const i64 year = month / 12;
    if (year > 9999) return PastEnd;
    const int y = static_cast<int>(year), m = static_cast<int>(month % 12) + 1;
    const int dom = P.Positional ? PositionalDay(y, m, P.Position, P.DayCode)
                                 : std::min(P.DayOfMonth, base::DaysInMonth(y, m));
    return dom == 0 ? NoDay : DayFromCivil(y, m, dom);
  }

  // Occurrences of the unclipped week series (from Origin) before `y`.
  i64 WeekCountBefore(i64 y) const {
    const i64 rel = y - P.Origin;
    i64 count = rel / P.Period * P.OffsetCount;
    const i64 within = rel % P.Period;
    for (int i = 0; i < P.OffsetCount; ++i)
      if (P.Offsets[i] < within) ++count;
    return count;
  }

  i64 MonthCountBefore(i64 y) const {
    int year, month, dom;
    CivilFromDay(y - 1, year, month, dom);
    const i64 lastMonth = static_cast<i64>(year) * 12 + (month - 1);
    if (lastMonth < P.FirstMonth) return 0;
    const i64 kMax = (lastMonth - P.FirstMonth) / P.MonthStep;
    const bool mayMiss =
        P.Positional && P.Position == rpFifth && P.DayCode >= dcSunday && P.DayCode <= dcSaturday;
    i64 count = 0;
    if (mayMiss) {
      // A fifth weekday of the month: count the months that have one.
      for (i64 k = 0; k <= kMax; ++k) {
        const i64 d = MonthDay(k);
        if (d != NoDay && d >= P.Start && d < y) ++count;
      }
      return count;
    }
    count = kMax + 1;
    if (MonthDay(kMax) >= y) --count;
    if (MonthDay(0) < P.Start) --count;  // then also below y, so it was counted
    return count;
  }
};

// Whether two raw days of the plan may land on one date.
bool MayMerge(const TPlan& plan) {
  if (plan.Move == wemNothing) return false;
  if (plan.Kind == skStep) return plan.Step <= 2;
  return plan.Kind == skWeekDays;
}

// Distinct moved dates below `x` from the raw days at or after `seekFrom`
// (ignoring the end and the limit).
i64 WalkDistinct(const TPlan& plan, i64 seekFrom, i64 x) {
  TRawSeries series(plan);
  series.Seek(seekFrom);
  i64 count = 0, last = 0;
  bool any = false;
  for (; series.Day() < PastEnd; series.Next()) {
    const i64 moved = MoveDay(series.Day(), plan.Move);
    if (moved >= x) break;
    if (!any || moved != last) ++count;
    last = moved;
    any = true;
  }
  return count;
}

// Number of distinct moved dates below `x` (ignoring the end and the limit).
i64 DistinctBefore(const TPlan& plan, i64 x) {
  if (!MayMerge(plan)) {
    TRawSeries series(plan);
    return series.CountBefore(FirstRawDayFor(x, plan.Move));
  }
  // The raw days repeat every `period` days (whole weeks, so the move does
  // too). From Start + 2 on, every window of one period holds the same number
  // of moved dates: its raw days all lie at or after Start.
  const i64 period = plan.Kind == skStep ? 7 * plan.Step : plan.Period;
  const i64 base = plan.Start + 2;
  if (x <= base + period) return WalkDistinct(plan, plan.Start, x);
  const i64 periods = (x - base) / period;
  const i64 lastBase = base + periods * period;
  const i64 atBase = WalkDistinct(plan, plan.Start, base);
  const i64 perPeriod = WalkDistinct(plan, plan.Start, base + period) - atBase;
  return atBase + periods * perPeriod +
         WalkDistinct(plan, FirstRawDayFor(lastBase, plan.Move), x);
}

// Builds the plan of `p`; returns the validation message (empty when valid).
std::string MakePlan(const TqkRecurrencePattern& p, TPlan& plan) {
  if (p.Rule < rrDaily || p.Rule > rrNone) return MsgUnknownRule;
  if (p.RecurEndType < retEndDate || p.RecurEndType > retPeriod) return MsgUnknownEndType;
  if (p.StartOfWeek < swSun || p.StartOfWeek > swSat) return MsgUnknownWeekStart;
  if (p.WeekEndMove < wemNothing || p.WeekEndMove > wemWeekDay) return MsgUnknownWeekEndMove;
  if (p.Rule == rrNone) {
    plan.Kind = skNothing;
    return {};
  }
  if (p.Rule == rrCustom) {
    plan.Kind = skCustom;
    return {};
  }

  if (!ValidDate(p.StartDate)) return MsgStartOutside;
  const i64 start = static_cast<i64>(std::trunc(p.StartDate));
  if (start == 0) return MsgNoStartDate;
  if (start < FirstCalendarDay || start > LastCalendarDay) return MsgStartOutside;
  if (!ValidDate(p.EndDate)) return MsgBadEndDate;
  const i64 endDay = static_cast<i64>(std::trunc(p.EndDate));
  if (p.Duration < -1) return MsgBadDuration;

  plan.Start = start;
  plan.Move = p.WeekEndMove;
  plan.LastRaw = LastCalendarDay;
  plan.Limit = MaxRecurrenceDates;
  if (p.Duration >= 0) {
    plan.Limit = std::min<i64>(p.Duration, MaxRecurrenceDates);
  } else if (endDay == 0) {
    plan.Limit = DefaultRecurrenceCount;
  } else {
    if (endDay < start) return MsgEndBeforeStart;
    plan.LastRaw = std::min<i64>(endDay, LastCalendarDay);
  }

  int startYear, startMonth, startDom;
  CivilFromDay(start, startYear, startMonth, startDom);
  const int startWeekDay = WeekDayOf(start);

  auto positional = [&](TPlan& out) -> std::string {
    TqkPosition position;
    TqkDayCode code;
    if (!ParsePosition(p.OccurSpecifier, position)) return MsgPosition;
    if (!ParseDayCode(p.Modifier, code)) return MsgDayCode;
    out.Positional = true;
    out.Position = position;
    out.DayCode = code;
    return {};
  };

  switch (p.Rule) {
    case rrDaily:
      if (!p.Modifier.empty()) {
        // Every weekday, whatever codes were stored for it.
        for (std::string_view code : SplitCodes(p.Modifier)) {
          TqkDayCode c;
          if (!ParseDayCode(code, c)) return MsgDayCode;
        }
        plan.Kind = skWeekDays;
        plan.Period = 7;
        plan.Origin = start - FloorMod(startWeekDay - 2, 7);  // the Monday of S's week
        plan.OffsetCount = 5;
        for (int i = 0; i < 5; ++i) plan.Offsets[i] = i;
        return {};
      }
      if (p.Interval < 1) return MsgInterval;
      plan.Kind = skStep;
      plan.Step = p.Interval;
      return {};

    case rrWeekly: {
      if (p.Interval < 1) return MsgInterval;
      if (p.Modifier.empty()) {
        plan.Kind = skStep;
        plan.Step = 7 * static_cast<i64>(p.Interval);
        return {};
      }
      std::uint8_t days = 0;
      for (std::string_view code : SplitCodes(p.Modifier)) {
        TqkDayCode c;
        if (!ParseDayCode(code, c)) return MsgDayCode;
        if (c < dcSunday || c > dcSaturday) return MsgWeekDayList;
        days |= WeekDayBit(c);
      }
      if (days == 0) return MsgNoWeekDay;
      const int weekStart = static_cast<int>(p.StartOfWeek) + 1;  // day number
      plan.Kind = skWeekDays;
      plan.Period = 7 * static_cast<i64>(p.Interval);
      plan.Origin = start - FloorMod(startWeekDay - weekStart, 7);
      for (int offset = 0; offset < 7; ++offset)
        if (days & WeekDayBit((weekStart - 1 + offset) % 7 + 1)) plan.Offsets[plan.OffsetCount++] = offset;
      return {};
    }

    case rrMonthly:
      if (p.RuleType < rtByNone || p.RuleType > rtByMonth) return MsgUnknownRuleType;
      if (p.Interval < 1) return MsgInterval;
      plan.Kind = skMonths;
      plan.FirstMonth = static_cast<i64>(startYear) * 12 + (startMonth - 1);
      plan.MonthStep = p.Interval;
      if (p.RuleType == rtByDay) {
        const int day = ParseSmallNumber(p.Modifier);
        if (day < 1 || day > 31) return MsgDayOfMonth;
        plan.DayOfMonth = day;
        return {};
      }
      return positional(plan);

    case rrYearly:
      if (p.RuleType < rtByNone || p.RuleType > rtByMonth) return MsgUnknownRuleType;
      plan.Kind = skMonths;
      if (p.RuleType == rtByMonth) {
        if (p.Interval < 1) return MsgInterval;
        const int month = ParseSmallNumber(p.Modifier);
        if (month < 1 || month > 12) return MsgMonth;
        const int day = ParseSmallNumber(p.OccurSpecifier);
        if (day < 1 || day > 31) return MsgDayOfMonth;
        plan.FirstMonth = static_cast<i64>(startYear) * 12 + (month - 1);
        plan.MonthStep = 12 * static_cast<i64>(p.Interval);
        plan.DayOfMonth = day;
        return {};
      }
      if (p.RuleType == rtByDay) {
        if (p.Interval < 1 || p.Interval > 12) return MsgMonth;
        plan.FirstMonth = static_cast<i64>(startYear) * 12 + (p.Interval - 1);
        plan.MonthStep = 12;
        return positional(plan);
      }
      return MsgYearlyRuleType;

    default: return MsgUnknownRule;
  }
}

TqkDateList ExpandPlan(const TqkRecurrencePattern& p, const TPlan& plan, i64 from, i64 to) {
  TqkDateList out;
  if (plan.Kind == skNothing) return out;
  if (plan.Kind == skCustom) {
    for (TqkDay day : p.CustomDates)
      if (day >= from && day <= to) out.Add(day);
    return out;
  }
  from = std::max<i64>(from, FirstCalendarDay);
  to = std::min<i64>(to, LastCalendarDay);
  if (from > to || plan.Limit <= 0) return out;
  const i64 firstRaw = FirstRawDayFor(from, plan.Move);
  if (firstRaw > plan.LastRaw) return out;
  // Dates before the window: they count toward the limit.
  i64 count = DistinctBefore(plan, from);
  if (count >= plan.Limit) return out;
  TRawSeries series(plan);
  series.Seek(firstRaw);
  for (; series.Day() <= plan.LastRaw; series.Next()) {
    const i64 moved = MoveDay(series.Day(), plan.Move);
    if (moved > to) break;
    if (out.IsEmpty() || out.Days().back() != moved) {
      if (count >= plan.Limit) break;
      out.Add(static_cast<TqkDay>(moved));
      ++count;
    }
  }
  return out;
}

}  // namespace

const char* DayCodeText(TqkDayCode code) {
  const int i = static_cast<int>(code);
  return i >= 0 && i <= 9 ? DayCodeTexts[i] : "";
}

bool ParseDayCode(std::string_view text, TqkDayCode& code) {
  if (text.empty()) {
    code = dcDay;
    return true;
  }
  if (text.size() != 2) return false;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  for (int i = 1; i <= 9; ++i) {
    if (DayCodeTexts[i][0] == a && DayCodeTexts[i][1] == b) {
      code = static_cast<TqkDayCode>(i);
      return true;
    }
  }
  return false;
}

std::string PositionText(TqkPosition position) {
  if (position == rpLast) return "1-";
  return std::string(1, static_cast<char>('1' + static_cast<int>(position))) + "+";
}

bool ParsePosition(std::string_view text, TqkPosition& position) {
  if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '5') return false;
  if (text.size() == 2 && text[1] != '+' && text[1] != '-') return false;
  position = text.size() == 2 && text[1] == '-' ? rpLast : static_cast<TqkPosition>(text[0] - '1');
  return true;
}

std::string TqkRecurrencePattern::Validate() const {
  TPlan plan;
  return MakePlan(*this, plan);
}

TqkDateList TqkRecurrencePattern::Expand() const {
  return ExpandRange(FirstCalendarDay, LastCalendarDay);
}

TqkDateList TqkRecurrencePattern::ExpandRange(TqkDay from, TqkDay to) const {
  TPlan plan;
  if (!MakePlan(*this, plan).empty()) return {};
  return ExpandPlan(*this, plan, from, to);
}

void TqkRecurrencePattern::SetTerms(const TqkPatternTerms& terms) {
  RuleType = rtByNone;
  Interval = terms.Every;
  Modifier.clear();
  OccurSpecifier.clear();
  switch (terms.Kind) {
    case pkNone:
      Rule = rrNone;
      Interval = 0;
      break;
    case pkDaily: Rule = rrDaily; break;
    case pkWeekdays: {
      Rule = rrDaily;
      Interval = 0;
      // Day numbers StartOfWeek+1 .. StartOfWeek+5, not wrapped: 8 is "WD",
      // 9 "WN", beyond that nothing.
      for (int n = StartOfWeek + 1; n <= StartOfWeek + 5 && n <= 9; ++n) {
        if (!Modifier.empty()) Modifier += ' ';
        Modifier += DayCodeTexts[n];
      }
      break;
    }
    case pkWeekly:
      Rule = rrWeekly;
      for (int n = 1; n <= 7; ++n) {
        if (!(terms.WeekDays & WeekDayBit(n))) continue;
        if (!Modifier.empty()) Modifier += ' ';
        Modifier += DayCodeTexts[n];
      }
      break;
    case pkMonthlyByDay:
      Rule = rrMonthly;
      RuleType = rtByDay;
      Modifier = std::to_string(terms.Day);
      break;
    case pkMonthlyByPosition:
      Rule = rrMonthly;
      RuleType = rtByPosition;
      Modifier = DayCodeText(terms.DayCode);
      OccurSpecifier = PositionText(terms.Position);
      break;
    case pkYearlyByDay:
      Rule = rrYearly;
      RuleType = rtByMonth;
      Modifier = std::to_string(terms.Month);
      OccurSpecifier = std::to_string(terms.Day);
      break;
    case pkYearlyByPosition:
      Rule = rrYearly;
      RuleType = rtByDay;
      Interval = terms.Month;
      Modifier = DayCodeText(terms.DayCode);
      OccurSpecifier = PositionText(terms.Position);
      break;
    case pkCustom:
      Rule = rrCustom;
      Interval = 0;
      CustomDates = terms.Dates;
      break;
  }
}

bool TqkRecurrencePattern::GetTerms(TqkPatternTerms& terms) const {
  if (!IsValid()) return false;
  TqkPatternTerms t;
  switch (Rule) {
    case rrNone: t.Kind = pkNone; break;
    case rrCustom:
      t.Kind = pkCustom;
      t.Dates = CustomDates;
      break;
    case rrDaily:
      t.Kind = Modifier.empty() ? pkDaily : pkWeekdays;
      if (t.Kind == pkDaily) t.Every = Interval;
      break;
    case rrWeekly:
      t.Kind = pkWeekly;
      t.Every = Interval;
      if (Modifier.empty()) {
        t.WeekDays = WeekDayBit(WeekDayOf(static_cast<i64>(std::trunc(StartDate))));
      } else {
        for (std::string_view code : SplitCodes(Modifier)) {
          TqkDayCode c;
          ParseDayCode(code, c);
          t.WeekDays |= WeekDayBit(c);
        }
      }
      break;
    case rrMonthly:
      t.Every = Interval;
      if (RuleType == rtByDay) {
        t.Kind = pkMonthlyByDay;
        t.Day = ParseSmallNumber(Modifier);
      } else {
        t.Kind = pkMonthlyByPosition;
        ParsePosition(OccurSpecifier, t.Position);
        ParseDayCode(Modifier, t.DayCode);
      }
      break;
    case rrYearly:
      if (RuleType == rtByMonth) {
        t.Kind = pkYearlyByDay;
        t.Every = Interval;
        t.Month = ParseSmallNumber(Modifier);
        t.Day = ParseSmallNumber(OccurSpecifier);
      } else {
        t.Kind = pkYearlyByPosition;
        t.Month = Interval;
        ParsePosition(OccurSpecifier, t.Position);
        ParseDayCode(Modifier, t.DayCode);
      }
      break;
  }
  terms = t;
  return true;
}

void TqkRecurrencePattern::SetEndByCount(int count) {
  Duration = count;
  RecurEndType = retCount;
}

void TqkRecurrencePattern::SetEndByDate(base::TDateTime endDate) {
  Duration = -1;
  RecurEndType = retEndDate;
  EndDate = endDate;
}

}  // namespace cal
