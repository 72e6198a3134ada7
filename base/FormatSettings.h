// Locale settings for showing and reading dates, times and numbers, and the
// date-time formatting and parsing built on them.
//
// Format strings (letters are case-insensitive):
//   d        day without leading zero      dd       day, two digits
//   ddd      short day name                dddd     long day name
//   ddddd    the short date format         dddddd   the long date format
//   m        month without leading zero    mm       month, two digits
//   mmm      short month name              mmmm     long month name
//            (m and mm directly after an h or hh, with only non-letters between,
//            are minutes instead)
//   yy       year, two digits              yyyy     year, four digits
//   h        hour without leading zero     hh       hour, two digits
//   n        minute without leading zero   nn       minute, two digits
//   s        second without leading zero   ss       second, two digits
//   z        millisecond, no padding       zzz      millisecond, three digits
//   t        the short time format         tt       the long time format
//   c        the short date format, then a blank and the long time format
//            unless the time of day is 0
//   am/pm    "am" or "pm", in the letter case written
//   a/p      "a" or "p", in the letter case written
//   ampm     TimeAMString or TimePMString
//   /        DateSeparator                 :        TimeSeparator
//   "xx" 'xx' literal text
// Any other character is copied as it is. When an am/pm, a/p or ampm
// specifier follows an h (before the next h), that hour is shown on the
// 12-hour clock (12, 1 .. 11).
#pragma once

#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace base {

struct TFormatSettings {
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::string TimeAMString;
  std::string TimePMString;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  std::string ShortMonthNames[12];  // January first
  std::string LongMonthNames[12];
  std::string ShortDayNames[7];     // Sunday first
  std::string LongDayNames[7];
  // A two-digit year yy read by the parsers becomes the year of the 100-year
  // span that starts this many years before the current year. 0 means: the
  // current century.
  int TwoDigitYearCenturyWindow = 50;
};

// US English: "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm AMPM", "h:mm:ss AMPM",
// "AM"/"PM", separators '/', ':', '.', century window 50.
TFormatSettings UsEnglishFormatSettings();

// The process-wide current settings, US English until SetFormatSettings is
// called (the application fills them from the system locale at start-up).
// Not guarded: set them once before other threads read them.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// Formatting. `dt` must be decodable (see DecodeDate); otherwise
// EConvertError.
std::string FormatDateTime(std::string_view format, TDateTime dt,
                           const TFormatSettings& settings = FormatSettings());
std::string DateToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());  // short date
std::string TimeToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());  // long time
// Short date, then a blank and the long time unless the time of day is 0.
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());

// Parsing. Leading and trailing blanks are ignored. On failure the functions
// return false and leave `result` untouched.
//
// TryStrToDate reads two or three numbers in the order of the short date
// format (month-day-year, day-month-year or year-month-day, from whichever of
// d, m, y comes first in it), separated by '/', '-', '.', blanks or the
// DateSeparator. With two numbers the year is the current year. A year of one
// or two digits goes through the century window; the date must exist.
bool TryStrToDate(std::string_view text, TDateTime& result,
                  const TFormatSettings& settings = FormatSettings());
// h[:n[:s[.zzz]]] with an optional AM/PM marker (TimeAMString/TimePMString
// or "AM"/"PM", any letter case) before or after it. ':' or the
// TimeSeparator between parts, '.' or the DecimalSeparator before the
// milliseconds, which are a decimal fraction of the second (".5" is 500 ms,
// at most three digits). With a marker the hour must be 0..12.
bool TryStrToTime(std::string_view text, TDateTime& result,
                  const TFormatSettings& settings = FormatSettings());
// A date optionally followed by a time, or a time alone (on day 0).
bool TryStrToDateTime(std::string_view text, TDateTime& result,
                      const TFormatSettings& settings = FormatSettings());

// The year that the two-digit year `yy` (0..99) stands for in `currentYear`
// with the given century window (see TFormatSettings).
int ExpandTwoDigitYear(int yy, int currentYear, int centuryWindow);

// Locale-independent forms used by the udb tool: "YYYY-MM-DD", "HH:MM:SS"
// with ".mmm" only when the milliseconds are not 0, and "YYYY-MM-DD HH:MM:SS"
// (same rule for ".mmm"). The parsers accept exactly these forms (the
// date-time parser also accepts 'T' between date and time, and always takes
// ".mmm" as optional).
std::string FormatIsoDate(TDateTime dt);
std::string FormatIsoTime(TDateTime dt);
std::string FormatIsoDateTime(TDateTime dt);
bool TryParseIsoDate(std::string_view text, TDateTime& result);
bool TryParseIsoTime(std::string_view text, TDateTime& result);
bool TryParseIsoDateTime(std::string_view text, TDateTime& result);

}  // namespace base
