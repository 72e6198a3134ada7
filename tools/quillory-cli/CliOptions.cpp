/*
 * Reads dates in a user-given format, command options and positionals, whole numbers, times and
 * date-times from arguments, raising every bad input as EUsageError. The TDateFormat constructor
 * checks the format once. Parse then walks the same runs of format letters against the text, and
 * Print passes the format to base::FormatDateTime with US English settings. TCliContext supplies
 * today, from the system date or from --today, and the year that two-digit years expand around.
 * TCommandArgs separates "--name" options from positionals before a command reads them.
 */
#include "tools/quillory-cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace qcli {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  // Equal length first, then equality ignoring letter case.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits digits (exactly `maxDigits` when `exact`) at `pos`.
bool ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, bool exact, int& value) {
  std::size_t n = 0;
  value = 0;
  // Stops after maxDigits, so yyyy reading "20250106" takes 2025 and leaves the rest for the next
  // field.
  while (pos + n < text.size() && IsDigit(text[pos + n]) && static_cast<int>(n) < maxDigits) {
    value = value * 10 + (text[pos + n] - '0');
    ++n;
  }
  // With exact, "mm" rejects "1"; without it, "m" accepts "1" or "12". No digits at all always
  // fails.
  if (n == 0 || (exact && static_cast<int>(n) != maxDigits)) return false;
  pos += n;
  return true;
}

// Reads one of `names` (letter case ignored, longest first match) at `pos`;
// its index + 1, or 0.
int ReadName(std::string_view text, std::size_t& pos, const std::string* names, int count) {
  int best = 0;
  std::size_t bestLength = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& name = names[i];
    // Only a strictly longer match replaces the best one, so the longest name wins and the first
    // of equal length is kept.
    if (name.size() > bestLength && pos + name.size() <= text.size() &&
        SameLetters(text.substr(pos, name.size()), name)) {
      best = i + 1;
      bestLength = name.size();
    }
  }
  // When nothing matches, bestLength is 0 and pos stays where it was.
  pos += bestLength;
  return best;
}

std::size_t RunLength(std::string_view format, std::size_t i) {
  // Counts how many characters from i are the same letter, ignoring case: "Mm" in "Mm/dd" gives 2.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
  std::size_t n = 0;
  while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dates.

TDateFormat::TDateFormat(std::string format, int currentYear)
    : FFormat(std::move(format)), FCurrentYear(currentYear), FSettings(base::UsEnglishFormatSettings()) {
  bool day = false, month = false, year = false;
  for (std::size_t i = 0; i < FFormat.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(FFormat[i])));
    // A quoted literal is skipped whole, quotes included; an unclosed quote makes the format
    // unusable.
    if (c == '"' || c == '\'') {
      const std::size_t close = FFormat.find(FFormat[i], i + 1);
      if (close == std::string::npos) throw EUsageError("--date-format: unclosed quote in '" + FFormat + "'");
      i = close + 1;
      continue;
    }
    const std::size_t n = RunLength(FFormat, i);
    // Only d or dd counts as the day; ddd and dddd are weekday names, so "dddd mm yyyy" lacks a
    // day and is refused.
    if (c == 'd' && n <= 2) day = true;
    if (c == 'd' && n > 4) throw EUsageError("--date-format: use d, dd, ddd or dddd, not '" + FFormat + "'");
    // m of any length counts as the month: m, mm as numbers; mmm, mmmm as names.
    if (c == 'm') month = true;
    if (c == 'y') year = true;
    if (c == 'y' && n != 2 && n != 4) throw EUsageError("--date-format: the year is yy or yyyy in '" + FFormat + "'");
    if (c == 'h' || c == 'n' || c == 's' || c == 'z' || c == 't' || c == 'c' || c == 'a')
      throw EUsageError("--date-format: a date format has no time or am/pm letters: '" + FFormat + "'");
    // Characters not named above, such as '-' or '/', are passed over here and matched literally
    // by Parse.
    i += n;
  }
  if (!day || !month || !year)
    throw EUsageError("--date-format: the format must name the day, the month and the year: '" + FFormat + "'");
  FSettings.ShortDateFormat = FFormat;
  FSettings.LongDateFormat = FFormat;
  FSettings.DateSeparator = '/';
  FSettings.ShortTimeFormat = "hh:nn";
  FSettings.LongTimeFormat = "hh:nn";
}

cal::TqkDay TDateFormat::Parse(std::string_view text, const char* what) const {
  const auto fail = [&]() -> cal::TqkDay {
    throw EUsageError(std::string(what) + ": '" + std::string(text) + "' is not a date in the form " + FFormat);
  };
  int year = 0, month = 0, day = 0;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < FFormat.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(FFormat[i])));
    if (c == '"' || c == '\'') {
      const std::size_t close = FFormat.find(FFormat[i], i + 1);
      // The closing quote exists, since the constructor refused formats without it.
      const std::string_view literal = std::string_view(FFormat).substr(i + 1, close - i - 1);
      if (text.substr(pos, literal.size()) != literal) return fail();
      pos += literal.size();
      i = close + 1;
      continue;
    }
    const std::size_t n = RunLength(FFormat, i);
    bool ok = true;
    if (c == 'y') {
      ok = ReadNumber(text, pos, static_cast<int>(n), true, year);
      // yy must be exactly two digits; the year is then placed around FCurrentYear using the
      // settings' century window.
      if (ok && n == 2) year = base::ExpandTwoDigitYear(year, FCurrentYear, FSettings.TwoDigitYearCenturyWindow);
    } else if (c == 'm') {
      if (n <= 2) ok = ReadNumber(text, pos, 2, n == 2, month);
      else ok = (month = ReadName(text, pos, n == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames, 12)) != 0;
    } else if (c == 'd') {
      if (n <= 2) ok = ReadNumber(text, pos, 2, n == 2, day);
      else ok = ReadName(text, pos, n == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames, 7) != 0;
    } else {
      // Other characters must appear in the text exactly, case included: "2025-01-06" against
      // yyyy-mm-dd reads 2025, '-', 01, '-', 06.
      for (std::size_t k = 0; k < n && ok; ++k) ok = pos < text.size() && text[pos++] == FFormat[i + k];
    }
    if (!ok) return fail();
    i += n;
  }
  base::TDateTime dt;
  // Leftover text fails, and so does an impossible date such as 2025-02-30.
  if (pos != text.size() || !base::TryEncodeDate(year, month, day, dt)) return fail();
  return static_cast<cal::TqkDay>(dt);
}

std::string TDateFormat::Print(cal::TqkDay day) const {
  return base::FormatDateTime(FFormat, static_cast<base::TDateTime>(day), FSettings);
}

// ---------------------------------------------------------------------------
// Context.

cal::TqkDay TCliContext::Today() const {
  const cal::TqkDay system = cal::DayOf(base::Date());
  if (Global.Today.empty()) return system;
  int year, month, day;
  // Only the system year is used, so a two-digit year in --today expands around the real current
  // year.
  base::DecodeDate(system, year, month, day);
  return TDateFormat(Global.DateFormat, year).Parse(Global.Today, "--today");
}

TDateFormat TCliContext::Dates() const {
  int year, month, day;
  // The year of Today(), which may come from --today, so two-digit years in arguments expand
  // around the given day.
  base::DecodeDate(Today(), year, month, day);
  return TDateFormat(Global.DateFormat, year);
}

// ---------------------------------------------------------------------------
// Arguments.

TCommandArgs::TCommandArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                           const std::vector<std::string>& flagOptions) {
  const auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything shorter than three characters or not starting with "--" is positional, so "-", "--"
    // and "-1" are positionals.
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      FPositionals.push_back(a);
      continue;
    }
    if (FOptions.count(a)) throw EUsageError("option " + a + " given twice");
    if (contains(valueOptions, a)) {
      if (i + 1 >= args.size()) throw EUsageError("option " + a + " needs a value");
      FOptions[a] = args[++i];
    } else if (contains(flagOptions, a)) {
      // A flag that is present reads as an empty string through Value; an absent one gives the
      // fallback.
      FOptions[a] = "";
    } else {
      throw EUsageError("unknown option '" + a + "'");
    }
  }
}

std::string TCommandArgs::Value(const std::string& option, const std::string& fallback) const {
  const auto it = FOptions.find(option);
  return it == FOptions.end() ? fallback : it->second;
}

void TCommandArgs::ExpectPositionals(std::size_t count, const char* what) const {
  if (FPositionals.size() < count) throw EUsageError(std::string("missing ") + what);
  // The count must be exact: too few names what is missing, too many names the first extra
  // argument.
  if (FPositionals.size() > count) throw EUsageError("unexpected argument '" + FPositionals[count] + "'");
}

int ParseInteger(std::string_view text, int min, int max, const std::string& option) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits with an optional leading '-': "12a" leaves text unread and a
  // value beyond int sets ec, so both fail like a value outside min..max.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    throw EUsageError(option + ": '" + std::string(text) + "' is not a whole number from " + std::to_string(min) +
                      " to " + std::to_string(max));
  return value;
}

double ParseTime(std::string_view text, const std::string& option) {
  std::size_t pos = 0;
  int hour = 0, minute = 0;
  const bool ok = ReadNumber(text, pos, 2, false, hour) && pos < text.size() && text[pos++] == ':' &&
                  ReadNumber(text, pos, 2, true, minute) && pos == text.size() && hour <= 23 && minute <= 59;
  if (!ok) throw EUsageError(option + ": '" + std::string(text) + "' is not a time HH:MM (24-hour)");
  // A fraction of a day: 09:30 gives 570 / 1440 = 0.395833.
  return (hour * 60 + minute) / 1440.0;
}

double ParseDateTime(std::string_view text, const TDateFormat& dates, const std::string& option) {
  const std::size_t blank = text.find_last_of(' ');
  // A colon after the last space marks a time: "2025-01-06 09:30" splits into the date
  // "2025-01-06" (extra spaces trimmed) and the time 09:30; otherwise the whole text is a date at
  // midnight.
  if (blank != std::string_view::npos && text.find(':', blank) != std::string_view::npos) {
    std::string_view datePart = text.substr(0, blank);
    while (!datePart.empty() && datePart.back() == ' ') datePart.remove_suffix(1);
    const cal::TqkDay day = dates.Parse(datePart, option.c_str());
    return base::ComposeDateTime(day, ParseTime(text.substr(blank + 1), option));
  }
  return dates.Parse(text, option.c_str());
}

}  // namespace qcli
