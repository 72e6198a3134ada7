/*
 * Turns a recurrence pattern into the summary sentence shown to the user. GetPatternText expands
 * the pattern and picks the "Due" or "Occurs" lead from EndDate's time of day. It then either
 * lists custom dates through JoinWithAnd, or joins GetPatternRuleText with the start date and, for
 * appointments, the until date and the start and end times. GetPatternRuleText reads the pattern's
 * terms and fills one of the fixed English templates through FormatText. Day and month names and
 * the date and time formats come from the settings passed in.
 */
#include "calendar/model/qkRecurrenceText.h"

#include <cmath>

namespace cal {

namespace {

// Texts the user sees (%d an integer, %s a text).
constexpr const char* TxtEveryWeekday = "every weekday";
constexpr const char* TxtEveryNDays = "every %d days";
constexpr const char* TxtEveryDay = "every day";
constexpr const char* TxtEveryNWeeksOn = "every %d weeks on %s";
constexpr const char* TxtEveryDays = "every %s";
constexpr const char* TxtDayOfEveryNMonths = "day %d of every %d months";
constexpr const char* TxtDayOfEveryMonth = "day %d of every 1 month";
constexpr const char* TxtPosOfEveryNMonths = "the %s %s of every %d months";
constexpr const char* TxtPosOfEveryMonth = "the %s %s of every 1 month";
constexpr const char* TxtMonthDayEveryNYears = "every %s %d of every %d years";
constexpr const char* TxtMonthDayEveryYear = "every %s %d of every year";
constexpr const char* TxtPosOfMonth = "the %s %s of %s";
constexpr const char* TxtDue = "Due";
constexpr const char* TxtOccurs = "Occurs";
constexpr const char* TxtEffective = "effective %s.";
constexpr const char* TxtEffectiveUntil = "effective %s until %s from %s to %s.";
constexpr const char* TxtOn = "on %s";
constexpr const char* TxtAnd = "and";
constexpr const char* TxtPositions[6] = {"first", "second", "third", "fourth", "fifth", "last"};
constexpr const char* TxtWeekday = "weekday";
constexpr const char* TxtWeekendDay = "weekend day";
constexpr const char* TxtDay = "day";

// Replaces each %s or %d of `format` by the next argument.
std::string FormatText(std::string_view format, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  // A %s or %d takes the next argument as given, whatever the letter. A % followed by anything
  // else, or met after the arguments run out, is copied literally. Arguments left over are
  // dropped.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
        arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Num(int value) { return std::to_string(value); }

std::string DayKindText(TqkDayCode code, const base::TFormatSettings& settings) {
  switch (code) {
    case dcDay: return TxtDay;
    case dcWeekday: return TxtWeekday;
    case dcWeekendDay: return TxtWeekendDay;
    // Named day codes index LongDayNames at code minus one; the three grouped kinds use fixed
    // words instead.
    default: return settings.LongDayNames[static_cast<int>(code) - 1];
  }
}

std::string ShortDate(TqkDay day, const base::TFormatSettings& settings) {
  return base::DateToStr(static_cast<base::TDateTime>(day), settings);
}

std::string ShortTime(base::TDateTime dt, const base::TFormatSettings& settings) {
  return base::FormatDateTime(settings.ShortTimeFormat, base::TimeOf(dt), settings);
}

}  // namespace

std::string JoinWithAnd(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items[0];
  if (items.size() == 2) return items[0] + " " + TxtAnd + " " + items[1];
  // Three or more items get a comma before the "and": {"A","B","C"} gives "A, B, and C".
  std::string out;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) out += items[i] + ", ";
  return out + TxtAnd + " " + items.back();
}

std::string GetPatternRuleText(const TqkRecurrencePattern& p, const base::TFormatSettings& settings) {
  TqkPatternTerms t;
  // A pattern whose terms cannot be read yields an empty text, as do pkNone and pkCustom below.
  if (!p.GetTerms(t)) return {};
  switch (t.Kind) {
    case pkDaily: return t.Every != 1 ? FormatText(TxtEveryNDays, {Num(t.Every)}) : TxtEveryDay;
    case pkWeekdays: return TxtEveryWeekday;
    case pkWeekly: {
      std::vector<std::string> names;
      // Walks day numbers 1 to 7 rather than the stored order, so names come out in LongDayNames
      // order: with index 0 as Sunday, stored "FR SU MO" reads "Sunday, Monday, and Friday".
      for (int n = 1; n <= 7; ++n)
        if (t.WeekDays & WeekDayBit(n)) names.push_back(settings.LongDayNames[n - 1]);
      const std::string days = JoinWithAnd(names);
      return t.Every != 1 ? FormatText(TxtEveryNWeeksOn, {Num(t.Every), days}) : FormatText(TxtEveryDays, {days});
    }
    case pkMonthlyByDay:
      // An interval of 1 picks the singular template, which still says "every 1 month"; only other
      // intervals get their number spliced in.
      return t.Every != 1 ? FormatText(TxtDayOfEveryNMonths, {Num(t.Day), Num(t.Every)})
                          : FormatText(TxtDayOfEveryMonth, {Num(t.Day)});
    case pkMonthlyByPosition: {
      const std::string position = TxtPositions[t.Position], kind = DayKindText(t.DayCode, settings);
      return t.Every != 1 ? FormatText(TxtPosOfEveryNMonths, {position, kind, Num(t.Every)})
                          : FormatText(TxtPosOfEveryMonth, {position, kind});
    }
    case pkYearlyByDay: {
      const std::string month = settings.LongMonthNames[t.Month - 1];
      return t.Every != 1 ? FormatText(TxtMonthDayEveryNYears, {month, Num(t.Day), Num(t.Every)})
                          : FormatText(TxtMonthDayEveryYear, {month, Num(t.Day)});
    }
    // Yearly by position has no interval in its text, only position, day kind and month.
    case pkYearlyByPosition:
      return FormatText(TxtPosOfMonth, {TxtPositions[t.Position], DayKindText(t.DayCode, settings),
                                        settings.LongMonthNames[t.Month - 1]});
    case pkNone:
    case pkCustom: return {};
  }
  return {};
}

std::string GetPatternText(const TqkRecurrencePattern& p, const base::TFormatSettings& settings) {
  const TqkDateList dates = p.Expand();
  if (dates.IsEmpty()) return {};
  // A time of day of exactly zero on EndDate marks a due item, which drops the until date and the
  // times from the text.
  const bool due = base::TimeOf(p.EndDate) == 0;
  const std::string lead = due ? TxtDue : TxtOccurs;
  if (p.Rule == rrCustom) {
    std::vector<std::string> days;
    for (TqkDay day : dates) days.push_back(ShortDate(day, settings));
    return lead + " " + FormatText(TxtOn, {JoinWithAnd(days)});
  }
  const std::string rule = GetPatternRuleText(p, settings);
  const std::string start = ShortDate(DayOf(p.StartDate), settings);
  if (due) return lead + " " + rule + " " + FormatText(TxtEffective, {start});
  // Duration -1 with a nonzero EndDate day takes EndDate's day as the until date; otherwise the
  // last expanded date is used. Example: every 2 weeks on MO WE from 2025-01-06 with count 6
  // expands to Jan 6, 8, 20, 22, Feb 3 and 5, so until reads 2/5/2025.
  const bool byDate = p.Duration == -1 && DayOf(p.EndDate) != 0;
  const TqkDay until = byDate ? DayOf(p.EndDate) : dates.At(dates.Count() - 1);
  return lead + " " + rule + " " +
         FormatText(TxtEffectiveUntil, {start, ShortDate(until, settings), ShortTime(p.StartDate, settings),
                                        ShortTime(p.EndDate, settings)});
}

}  // namespace cal
