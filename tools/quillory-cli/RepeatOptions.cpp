/*
 * Turns the repeat options of a command line into a recurrence pattern. ReadRepeatOptions first
 * sets the week start and weekend rule, then reads --pos/--of and refuses each option that does
 * not belong to the chosen --repeat kind. It then fills that kind's terms, taking defaults from
 * the start date, and ends the pattern by date or by count. The small parsers in the unnamed
 * namespace accept words in any letter case and throw usage errors that name the option.
 * RepeatValueOptions lists exactly the options ReadRepeatOptions reads, so a command can accept
 * them as value options and HasRepeatOptions can tell whether a series was asked for.
 */
#include "tools/quillory-cli/RepeatOptions.h"

#include <cctype>

namespace qcli {

namespace {

// Index n-1 holds day number n, so su is 1 and sa is 7; DayNumber, ReadDayKind and the
// --week-start cast all rely on this order.
const char* const DayWords[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};  // day numbers 1-7

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only spaces are trimmed, and empty parts are kept: "mo,,we" gives three parts with an empty
// middle one, which --days then refuses as not a day. Text without a comma gives one part.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    parts.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Day number 1-7 of "mo".."su" (letter case ignored), else 0.
int DayNumber(const std::string& word) {
  const std::string w = Lower(word);
  for (int n = 1; n <= 7; ++n)
    if (w == DayWords[n - 1]) return n;
  return 0;
}

cal::TqkPosition ReadPosition(const std::string& text) {
  static const char* const words[6] = {"first", "second", "third", "fourth", "fifth", "last"};
  const std::string w = Lower(text);
  for (int i = 0; i < 6; ++i)
    if (w == words[i]) return static_cast<cal::TqkPosition>(i);
  throw EUsageError("--pos: '" + text + "' is not first, second, third, fourth, fifth or last");
}

cal::TqkDayCode ReadDayKind(const std::string& text) {
  const std::string w = Lower(text);
  if (w == "day") return cal::dcDay;
  if (w == "weekday") return cal::dcWeekday;
  if (w == "weekend-day") return cal::dcWeekendDay;
  // The three day kinds are checked before the day names. A day name gives its day number 1-7 (su
  // 1) cast to the day code.
  if (const int n = DayNumber(w)) return static_cast<cal::TqkDayCode>(n);
  throw EUsageError("--of: '" + text + "' is not mo, tu, we, th, fr, sa, su, day, weekday or weekend-day");
}

// A usage error when `option` is given but does not apply to `repeat`.
void Refuse(const TCommandArgs& args, const std::string& option, const std::string& repeat) {
  // The message uses the lowered --repeat word, e.g. "--days does not apply to --repeat daily".
  if (args.Has(option)) throw EUsageError(option + " does not apply to --repeat " + repeat);
}

}  // namespace

const std::vector<std::string>& RepeatValueOptions() {
  static const std::vector<std::string> options = {"--repeat", "--every", "--days",  "--day",     "--pos",
                                                   "--of",     "--month", "--dates", "--until",   "--count",
                                                   "--weekend", "--week-start"};
  return options;
}

bool HasRepeatOptions(const TCommandArgs& args) {
  for (const std::string& option : RepeatValueOptions())
    if (args.Has(option)) return true;
  return false;
}

cal::TqkRecurrencePattern ReadRepeatOptions(const TCommandArgs& args, const TDateFormat& dates, double start,
                                            double endTime) {
  if (!args.Has("--repeat")) throw EUsageError("missing --repeat");
  const std::string repeat = Lower(args.Value("--repeat"));
  const cal::TqkDay startDay = cal::DayOf(start);
  int startYear, startMonth, startDom;
  // The start's year, month and day of month are the defaults for --month and --day below.
  base::DecodeDate(startDay, startYear, startMonth, startDom);

  cal::TqkRecurrencePattern p;
  p.StartDate = start;
  p.StartOfWeek = cal::swMon;
  if (args.Has("--week-start")) {
    const int n = DayNumber(args.Value("--week-start"));
    if (n == 0) throw EUsageError("--week-start: '" + args.Value("--week-start") + "' is not mo, tu, ... su");
    // The day number minus one is stored, so su gives 0 and sa gives 6; swMon, set just above,
    // stays when the option is absent.
    p.StartOfWeek = static_cast<cal::TStartOfWeek>(n - 1);
  }
  if (args.Has("--weekend")) {
    const std::string w = Lower(args.Value("--weekend"));
    if (w == "keep") p.WeekEndMove = cal::wemNothing;
    else if (w == "friday") p.WeekEndMove = cal::wemFriday;
    else if (w == "monday") p.WeekEndMove = cal::wemMonday;
    else if (w == "nearest") p.WeekEndMove = cal::wemWeekDay;
    else throw EUsageError("--weekend: '" + args.Value("--weekend") + "' is not keep, friday, monday or nearest");
  }

  cal::TqkPatternTerms t;
  // --every defaults to 1 and must lie in 1-100000. It is parsed here for every kind, so a
  // malformed value is reported even for weekdays or dates, which refuse --every only later.
  const int every = args.Has("--every") ? ParseInteger(args.Value("--every"), 1, 100000, "--every") : 1;
  const bool positional = args.Has("--pos") || args.Has("--of");
  // --pos and --of are checked as a pair before the per-kind refusals, so "--repeat daily --pos
  // last" reports "--pos needs --of" rather than that --pos does not apply.
  if (positional) {
    if (!args.Has("--pos")) throw EUsageError("--of needs --pos");
    if (!args.Has("--of")) throw EUsageError("--pos needs --of");
    if (args.Has("--day")) throw EUsageError("--day and --pos exclude each other");
    t.Position = ReadPosition(args.Value("--pos"));
    t.DayCode = ReadDayKind(args.Value("--of"));
  }
  // Only the monthly and yearly branches call this, so --day is parsed there alone. Without --day
  // the start's day of the month is used, e.g. 31 for a series starting on 2025-01-31; positional
  // kinds still receive this Day.
  const auto dayOption = [&] { return args.Has("--day") ? ParseInteger(args.Value("--day"), 1, 31, "--day") : startDom; };

  // These refusals run before the kind is recognised, so an unknown --repeat word given together
  // with, say, --days is reported as --days not applying rather than as an unknown kind.
  if (repeat != "weekly") Refuse(args, "--days", repeat);
  if (repeat != "monthly" && repeat != "yearly") {
    Refuse(args, "--day", repeat);
    Refuse(args, "--pos", repeat);
    Refuse(args, "--of", repeat);
  }
  if (repeat != "yearly") Refuse(args, "--month", repeat);
  if (repeat != "dates") Refuse(args, "--dates", repeat);

  if (repeat == "daily") {
    t.Kind = cal::pkDaily;
    t.Every = every;
  } else if (repeat == "weekdays") {
    Refuse(args, "--every", repeat);
    t.Kind = cal::pkWeekdays;
  } else if (repeat == "weekly") {
    t.Kind = cal::pkWeekly;
    t.Every = every;
    if (args.Has("--days")) {
      for (const std::string& word : SplitComma(args.Value("--days"))) {
        const int n = DayNumber(word);
        if (n == 0) throw EUsageError("--days: '" + word + "' is not mo, tu, we, th, fr, sa or su");
        t.WeekDays |= cal::WeekDayBit(n);
      }
    } else {
      // Without --days a weekly series repeats only on the start's day of the week.
      t.WeekDays = cal::WeekDayBit(base::DayOfWeek(startDay));
    }
  } else if (repeat == "monthly") {
    t.Kind = positional ? cal::pkMonthlyByPosition : cal::pkMonthlyByDay;
    t.Every = every;
    t.Day = dayOption();
  } else if (repeat == "yearly") {
    // A positional yearly pattern refuses an explicit --every; without it Every stays at its
    // default of 1.
    if (positional && args.Has("--every"))
      throw EUsageError("--every does not apply to --repeat yearly with --pos (it is every year)");
    t.Kind = positional ? cal::pkYearlyByPosition : cal::pkYearlyByDay;
    t.Every = every;
    t.Day = dayOption();
    t.Month = args.Has("--month") ? ParseInteger(args.Value("--month"), 1, 12, "--month") : startMonth;
  } else if (repeat == "dates") {
    Refuse(args, "--every", repeat);
    Refuse(args, "--weekend", repeat);
    Refuse(args, "--until", repeat);
    Refuse(args, "--count", repeat);
    if (!args.Has("--dates")) throw EUsageError("--repeat dates needs --dates");
    t.Kind = cal::pkCustom;
    // Each listed date is parsed with the command's date format. The until, count and weekend
    // options were refused above because the list itself is the whole series.
    for (const std::string& date : SplitComma(args.Value("--dates"))) t.Dates.Add(dates.Parse(date, "--dates"));
  } else {
    throw EUsageError("--repeat: '" + args.Value("--repeat") +
                      "' is not daily, weekdays, weekly, monthly, yearly or dates");
  }
  p.SetTerms(t);

  // This check comes after the terms, so errors in the terms are reported first.
  if (args.Has("--until") && args.Has("--count")) throw EUsageError("--until and --count exclude each other");
  if (args.Has("--until")) {
    // The end is the until day at the occurrences' end time, not at the start of that day.
    p.SetEndByDate(base::ComposeDateTime(dates.Parse(args.Value("--until"), "--until"), endTime));
  } else {
    // The end time rides on the first occurrence's end, as for a new series.
    p.EndDate = base::ComposeDateTime(startDay, endTime);
    // --count accepts 0 up to MaxRecurrenceDates; without it DefaultRecurrenceCount is used.
    p.SetEndByCount(args.Has("--count") ? ParseInteger(args.Value("--count"), 0, cal::MaxRecurrenceDates, "--count")
                                        : cal::DefaultRecurrenceCount);
  }
  return p;
}

}  // namespace qcli
