#include "base/FormatSettings.h"

#include <cctype>
#include <cstdio>

#include "base/Errors.h"

namespace base {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
  if (prefix.empty() || pos > text.size() || text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (UpperAscii(text[pos + i]) != UpperAscii(prefix[i])) return false;
  return true;
}

TFormatSettings& CurrentSettings() {
  static TFormatSettings settings = UsEnglishFormatSettings();
  return settings;
}

// ---------------------------------------------------------------------------
// Formatting

// The decoded parts of the value being formatted.
struct TParts {
  TDateTime Value;
  int Year, Month, Day, Hour, Minute, Second, MSec, DayOfWeek;
};

// Nesting of ddddd/dddddd/t/tt/c: a settings format that names itself must
// not recurse forever.
constexpr int MaxFormatNesting = 2;

void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

// True when an am/pm, a/p or ampm specifier follows `pos` before the next h
// (quoted text skipped): the hour at `pos` is then on the 12-hour clock.
bool Uses12HourClock(std::string_view fmt, size_t pos) {
  while (pos < fmt.size()) {
    const char c = fmt[pos];
    if (c == '"' || c == '\'') {
      const size_t close = fmt.find(c, pos + 1);
      if (close == std::string_view::npos) return false;
      pos = close + 1;
      continue;
    }
    if (UpperAscii(c) == 'H') return false;
    if (UpperAscii(c) == 'A' && (StartsWithNoCase(fmt, pos, "am/pm") ||
                                 StartsWithNoCase(fmt, pos, "a/p") ||
                                 StartsWithNoCase(fmt, pos, "ampm")))
      return true;
    ++pos;
  }
  return false;
}

// The value being formatted, where the text goes, and how deep settings
// formats are nested.
struct TFormatContext {
  std::string& Out;
  const TParts& Parts;
  const TFormatSettings& Settings;
  int Nesting;
};

void FormatInto(const TFormatContext& c, std::string_view fmt);

// A settings format (ddddd, t, c ...) written in place, one level deeper.
void FormatNested(const TFormatContext& c, std::string_view fmt) {
  FormatInto(TFormatContext{c.Out, c.Parts, c.Settings, c.Nesting + 1}, fmt);
}

// Length of the run of the same letter (either case) starting at `pos`.
size_t RunLength(std::string_view fmt, size_t pos) {
  const char letter = UpperAscii(fmt[pos]);
  size_t n = 1;
  while (pos + n < fmt.size() && UpperAscii(fmt[pos + n]) == letter) ++n;
  return n;
}

// Each specifier writer below writes the specifier at `pos` of `fmt` and
// returns how many characters of `fmt` it took.

// y, yy: two-digit year; yyy and longer: four digits.
size_t FormatYear(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = RunLength(fmt, pos);
  if (n <= 2) AppendNumber(c.Out, c.Parts.Year % 100, 2);
  else AppendNumber(c.Out, c.Parts.Year, 4);
  return n;
}

// m, mm: month number; mmm: short name; mmmm and longer: long name.
size_t FormatMonth(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = RunLength(fmt, pos);
  const int month = c.Parts.Month;
  if (n == 1) AppendNumber(c.Out, month, 0);
  else if (n == 2) AppendNumber(c.Out, month, 2);
  else if (n == 3) c.Out += c.Settings.ShortMonthNames[month - 1];
  else c.Out += c.Settings.LongMonthNames[month - 1];
  return n;
}

// d, dd: day number; ddd, dddd: short and long day name; ddddd: the short
// date format; dddddd and longer: the long date format.
size_t FormatDay(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = RunLength(fmt, pos);
  const int dayOfWeek = c.Parts.DayOfWeek;
  if (n == 1) AppendNumber(c.Out, c.Parts.Day, 0);
  else if (n == 2) AppendNumber(c.Out, c.Parts.Day, 2);
  else if (n == 3) c.Out += c.Settings.ShortDayNames[dayOfWeek - 1];
  else if (n == 4) c.Out += c.Settings.LongDayNames[dayOfWeek - 1];
  else if (n == 5) FormatNested(c, c.Settings.ShortDateFormat);
  else FormatNested(c, c.Settings.LongDateFormat);
  return n;
}

// h, hh: the hour, on the 12-hour clock when an am/pm specifier follows.
size_t FormatHour(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = std::min<size_t>(RunLength(fmt, pos), 2);
  int hour = c.Parts.Hour;
  if (Uses12HourClock(fmt, pos + n)) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  AppendNumber(c.Out, hour, n == 1 ? 0 : 2);
  return n;
}

// n, nn (also m, mm right after an hour): minutes; s, ss: seconds; one
// letter without a leading zero, two with.
size_t FormatTwoDigitField(const TFormatContext& c, std::string_view fmt, size_t pos, int value) {
  const size_t n = std::min<size_t>(RunLength(fmt, pos), 2);
  AppendNumber(c.Out, value, n == 1 ? 0 : 2);
  return n;
}

// z: milliseconds; zzz: milliseconds in three digits.
size_t FormatMSec(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = std::min<size_t>(RunLength(fmt, pos), 3);
  AppendNumber(c.Out, c.Parts.MSec, n == 3 ? 3 : 0);
  return n;
}

// t: the short time format; tt: the long time format.
size_t FormatTime(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t n = std::min<size_t>(RunLength(fmt, pos), 2);
  FormatNested(c, n == 1 ? c.Settings.ShortTimeFormat : c.Settings.LongTimeFormat);
  return n;
}

// c: the short date format, then the long time format unless the time is
// midnight.
size_t FormatDateAndTime(const TFormatContext& c) {
  const TParts& p = c.Parts;
  FormatNested(c, c.Settings.ShortDateFormat);
  if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MSec != 0) {
    c.Out += ' ';
    FormatNested(c, c.Settings.LongTimeFormat);
  }
  return 1;
}

// am/pm and a/p in the letter case written; ampm: the settings' texts; any
// other a is itself.
size_t FormatAmPm(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const bool pm = c.Parts.Hour >= 12;
  if (StartsWithNoCase(fmt, pos, "am/pm")) {
    c.Out.append(fmt.substr(pm ? pos + 3 : pos, 2));
    return 5;
  }
  if (StartsWithNoCase(fmt, pos, "a/p")) {
    c.Out += fmt[pm ? pos + 2 : pos];
    return 3;
  }
  if (StartsWithNoCase(fmt, pos, "ampm")) {
    c.Out += pm ? c.Settings.TimePMString : c.Settings.TimeAMString;
    return 4;
  }
  c.Out += fmt[pos];
  return 1;
}

// Text in double or single quotes, written as it is; an unterminated quote
// makes the rest of the format literal.
size_t FormatQuoted(const TFormatContext& c, std::string_view fmt, size_t pos) {
  const size_t close = fmt.find(fmt[pos], pos + 1);
  if (close == std::string_view::npos) {
    c.Out.append(fmt.substr(pos + 1));
    return fmt.size() - pos;
  }
  c.Out.append(fmt.substr(pos + 1, close - pos - 1));
  return close + 1 - pos;
}

void FormatInto(const TFormatContext& c, std::string_view fmt) {
  if (c.Nesting > MaxFormatNesting) return;
  char lastLetter = 0;  // upper-cased; decides whether m means minutes
  size_t pos = 0;
  while (pos < fmt.size()) {
    char token = UpperAscii(fmt[pos]);
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && lastLetter == 'H') token = 'N';
      lastLetter = token;
    }
    switch (token) {
      case 'Y': pos += FormatYear(c, fmt, pos); break;
      case 'M': pos += FormatMonth(c, fmt, pos); break;
      case 'D': pos += FormatDay(c, fmt, pos); break;
      case 'H': pos += FormatHour(c, fmt, pos); break;
      case 'N': pos += FormatTwoDigitField(c, fmt, pos, c.Parts.Minute); break;
      case 'S': pos += FormatTwoDigitField(c, fmt, pos, c.Parts.Second); break;
      case 'Z': pos += FormatMSec(c, fmt, pos); break;
      case 'T': pos += FormatTime(c, fmt, pos); break;
      case 'C': pos += FormatDateAndTime(c); break;
      case 'A': pos += FormatAmPm(c, fmt, pos); break;
      case '/':
        c.Out += c.Settings.DateSeparator;
        ++pos;
        break;
      case ':':
        c.Out += c.Settings.TimeSeparator;
        ++pos;
        break;
      case '"':
      case '\'': pos += FormatQuoted(c, fmt, pos); break;
      default:
        c.Out += fmt[pos];
        ++pos;
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Parsing

enum class TDateOrder { MDY, DMY, YMD };

// The order of day, month and year: whichever of d, m, y comes first in the
// short date format (quoted text skipped) decides.
TDateOrder DateOrderOf(std::string_view fmt) {
  for (size_t pos = 0; pos < fmt.size(); ++pos) {
    const char c = fmt[pos];
    if (c == '"' || c == '\'') {
      const size_t close = fmt.find(c, pos + 1);
      if (close == std::string_view::npos) break;
      pos = close;
      continue;
    }
    switch (UpperAscii(c)) {
      case 'Y': return TDateOrder::YMD;
      case 'M': return TDateOrder::MDY;
      case 'D': return TDateOrder::DMY;
      default: break;
    }
  }
  return TDateOrder::MDY;
}

class TScanner {
public:
  explicit TScanner(std::string_view text) : FText(text) {}

  size_t Pos() const { return FPos; }
  void SetPos(size_t pos) { FPos = pos; }
  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

  // Returns true when at least one blank was skipped.
  bool SkipBlanks() {
    const size_t start = FPos;
    while (!AtEnd() && IsBlank(FText[FPos])) ++FPos;
    return FPos != start;
  }

  // An unsigned decimal number of 1..maxDigits digits.
  bool Number(int& value, int& digits, int maxDigits) {
    size_t end = FPos;
    while (end < FText.size() && IsDigit(FText[end])) ++end;
    digits = static_cast<int>(end - FPos);
    if (digits == 0 || digits > maxDigits) return false;
    value = 0;
    for (; FPos < end; ++FPos) value = value * 10 + (FText[FPos] - '0');
    return true;
  }

  bool Char(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++FPos;
    return true;
  }

  bool Text(std::string_view s) {
    if (!StartsWithNoCase(FText, FPos, s)) return false;
    FPos += s.size();
    return true;
  }

private:
  std::string_view FText;
  size_t FPos = 0;
};

// A date separator: blanks, or one of / - . or the DateSeparator with
// optional blanks around it.
bool ScanDateSeparator(TScanner& sc, const TFormatSettings& settings) {
  const bool blanks = sc.SkipBlanks();
  const char c = sc.Peek();
  if (!sc.AtEnd() && (c == '/' || c == '-' || c == '.' || c == settings.DateSeparator) &&
      !IsBlank(c)) {
    sc.SetPos(sc.Pos() + 1);
    sc.SkipBlanks();
    return true;
  }
  return blanks;
}

// 0 none, 1 AM, 2 PM.
int ScanAmPm(TScanner& sc, const TFormatSettings& settings) {
  // Longer markers first so that a locale marker such as "AM." wins over "AM".
  std::string_view am[2] = {settings.TimeAMString, "AM"};
  std::string_view pm[2] = {settings.TimePMString, "PM"};
  if (am[0].size() < 2) std::swap(am[0], am[1]);
  if (pm[0].size() < 2) std::swap(pm[0], pm[1]);
  for (int i = 0; i < 2; ++i) {
    if (sc.Text(am[i])) return 1;
    if (sc.Text(pm[i])) return 2;
  }
  return 0;
}

bool IsTimeSeparator(char c, const TFormatSettings& settings) {
  return c == ':' || c == settings.TimeSeparator;
}

// True when the text at the scanner's position (blanks skipped) is an AM/PM
// marker; the position is not moved.
bool AtAmPm(TScanner& sc, const TFormatSettings& settings) {
  const size_t save = sc.Pos();
  sc.SkipBlanks();
  const bool found = ScanAmPm(sc, settings) != 0;
  sc.SetPos(save);
  return found;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Reads a date at the scanner's position; on success the position is just
// after the date's last number.
bool ScanDate(TScanner& sc, const TFormatSettings& settings, TDateTime& result) {
  constexpr int MaxDigits = 9;
  sc.SkipBlanks();
  int n1, n2, n3 = 0, d1, d2, d3 = 0;
  if (!sc.Number(n1, d1, MaxDigits)) return false;
  if (!ScanDateSeparator(sc, settings)) return false;
  if (!sc.Number(n2, d2, MaxDigits)) return false;

  // A third number belongs to the date unless it starts a time ("1/2 10:30",
  // "1/2 10 PM").
  bool haveYear = false;
  const size_t afterTwo = sc.Pos();
  if (ScanDateSeparator(sc, settings) && sc.Number(n3, d3, MaxDigits) &&
      !IsTimeSeparator(sc.Peek(), settings) && !AtAmPm(sc, settings))
    haveYear = true;
  else
    sc.SetPos(afterTwo);

  const TDateOrder order = DateOrderOf(settings.ShortDateFormat);
  int year, month, day, yearDigits;
  if (!haveYear) {
    year = CurrentYear();
    yearDigits = 4;
    if (order == TDateOrder::DMY) {
      day = n1;
      month = n2;
    } else {
      month = n1;
      day = n2;
    }
  } else {
    switch (order) {
      case TDateOrder::MDY: month = n1; day = n2; year = n3; yearDigits = d3; break;
      case TDateOrder::DMY: day = n1; month = n2; year = n3; yearDigits = d3; break;
      case TDateOrder::YMD: year = n1; yearDigits = d1; month = n2; day = n3; break;
    }
  }
  if (yearDigits <= 2)
    year = ExpandTwoDigitYear(year, CurrentYear(), settings.TwoDigitYearCenturyWindow);
  return TryEncodeDate(year, month, day, result);
}

// Reads a time at the scanner's position; on success the position is just
// after the time (and its AM/PM marker).
bool ScanTime(TScanner& sc, const TFormatSettings& settings, TDateTime& result) {
  sc.SkipBlanks();
  int ampm = ScanAmPm(sc, settings);
  if (ampm != 0) sc.SkipBlanks();

  int hour, minute = 0, second = 0, msec = 0, digits;
  if (!sc.Number(hour, digits, 2)) return false;
  if (IsTimeSeparator(sc.Peek(), settings) && !sc.AtEnd()) {
    sc.SetPos(sc.Pos() + 1);
    if (!sc.Number(minute, digits, 2)) return false;
    if (IsTimeSeparator(sc.Peek(), settings) && !sc.AtEnd()) {
      sc.SetPos(sc.Pos() + 1);
      if (!sc.Number(second, digits, 2)) return false;
      const char c = sc.Peek();
      if (!sc.AtEnd() && (c == '.' || c == settings.DecimalSeparator)) {
        sc.SetPos(sc.Pos() + 1);
        int fraction;
        if (!sc.Number(fraction, digits, 3)) return false;
        msec = fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
      }
    }
  }
  if (ampm == 0) {
    const size_t save = sc.Pos();
    sc.SkipBlanks();
    ampm = ScanAmPm(sc, settings);
    if (ampm == 0) sc.SetPos(save);
  }
  if (ampm != 0) {
    if (hour > 12) return false;
    if (hour == 12) hour = 0;
    if (ampm == 2) hour += 12;
  }
  return TryEncodeTime(hour, minute, second, msec, result);
}

bool AtEndAfterBlanks(TScanner& sc) {
  sc.SkipBlanks();
  return sc.AtEnd();
}

// Fixed-width decimal field of exactly `width` digits at text[pos].
bool FixedNumber(std::string_view text, size_t pos, size_t width, int& value) {
  if (pos + width > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

TFormatSettings UsEnglishFormatSettings() {
  static const char* const ShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const LongMonths[12] = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  static const char* const ShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const LongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  TFormatSettings s;
  s.ShortDateFormat = "M/d/yyyy";
  s.LongDateFormat = "dddd, MMMM d, yyyy";
  s.ShortTimeFormat = "h:mm AMPM";
  s.LongTimeFormat = "h:mm:ss AMPM";
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.DecimalSeparator = '.';
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = ShortMonths[i];
    s.LongMonthNames[i] = LongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = ShortDays[i];
    s.LongDayNames[i] = LongDays[i];
  }
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

const TFormatSettings& FormatSettings() { return CurrentSettings(); }

void SetFormatSettings(const TFormatSettings& settings) { CurrentSettings() = settings; }

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
  TParts p{};
  p.Value = dt;
  DecodeDateTime(dt, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec);
  p.DayOfWeek = DayOfWeek(dt);
  std::string out;
  FormatInto(TFormatContext{out, p, settings, 0}, format);
  return out;
}

std::string DateToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", dt, settings);
}

std::string TimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime("tt", dt, settings);
}

std::string DateTimeToStr(TDateTime dt, const TFormatSettings& settings) {
  return FormatDateTime("c", dt, settings);
}

int ExpandTwoDigitYear(int yy, int currentYear, int centuryWindow) {
  if (centuryWindow <= 0) return currentYear / 100 * 100 + yy;
  const int centuryBase = currentYear - centuryWindow;
  int year = centuryBase / 100 * 100 + yy;
  if (year < centuryBase) year += 100;
  return year;
}

bool TryStrToDate(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  TScanner sc(text);
  TDateTime value;
  if (!ScanDate(sc, settings, value) || !AtEndAfterBlanks(sc)) return false;
  result = value;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  TScanner sc(text);
  TDateTime value;
  if (!ScanTime(sc, settings, value) || !AtEndAfterBlanks(sc)) return false;
  result = value;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  TScanner sc(text);
  TDateTime date, time = 0;
  if (ScanDate(sc, settings, date)) {
    if (!AtEndAfterBlanks(sc) && !(ScanTime(sc, settings, time) && AtEndAfterBlanks(sc)))
      return false;
    result = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(text, result, settings);
}

std::string FormatIsoDate(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  if (y < 1 || y > 9999) throw EConvertError("Date out of range 0001..9999");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatIsoTime(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  char buf[16];
  if (ms != 0)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
  return buf;
}

std::string FormatIsoDateTime(TDateTime dt) { return FormatIsoDate(dt) + " " + FormatIsoTime(dt); }

bool TryParseIsoDate(std::string_view text, TDateTime& result) {
  int y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!FixedNumber(text, 0, 4, y) || !FixedNumber(text, 5, 2, m) || !FixedNumber(text, 8, 2, d))
    return false;
  return TryEncodeDate(y, m, d, result);
}

bool TryParseIsoTime(std::string_view text, TDateTime& result) {
  int h, n, s, ms = 0;
  if (text.size() != 8 && text.size() != 12) return false;
  if (text[2] != ':' || text[5] != ':') return false;
  if (!FixedNumber(text, 0, 2, h) || !FixedNumber(text, 3, 2, n) || !FixedNumber(text, 6, 2, s))
    return false;
  if (text.size() == 12 && (text[8] != '.' || !FixedNumber(text, 9, 3, ms))) return false;
  return TryEncodeTime(h, n, s, ms, result);
}

bool TryParseIsoDateTime(std::string_view text, TDateTime& result) {
  if (text.size() < 11 || (text[10] != ' ' && text[10] != 'T')) return false;
  TDateTime date, time;
  if (!TryParseIsoDate(text.substr(0, 10), date) || !TryParseIsoTime(text.substr(11), time))
    return false;
  result = ComposeDateTime(date, time);
  return true;
}

}  // namespace base
