/*
 * Converts between the text of commands and CSV rows and the engine's native field bytes.
 * ParseValue turns text into bytes according to the field type, and FormatValue turns them back,
 * so a dump re-imports to the same values. ReadField and WriteField move those bytes in and out of
 * a TField, with null as nullopt. Empty text and null map to each other in both directions. Dates
 * follow the TValueFormat, where an empty DateFormat means ISO YYYY-MM-DD.
 */
#include "tools/udb/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "tools/udb/CliErrors.h"
#include "udb/dataset/dbFields.h"

namespace udbcli {

namespace {

using udb::TFieldType;
using TBytes = std::vector<std::uint8_t>;

// Stores the value's in-memory bytes unchanged, so the byte order is the machine's.
template <typename T>
TBytes BytesOf(T value) {
  TBytes out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

template <typename T>
T ValueOf(const TBytes& bytes) {
  // A byte vector shorter than T fills only the leading bytes and leaves the rest zero.
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
  return value;
}

[[noreturn]] void Invalid(std::string_view text, const char* what) {
  throw EValueError("'" + std::string(text) + "' is not " + what);
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
  // A single leading '+' is accepted, which from_chars alone rejects. Spaces or trailing
  // characters fail, because the whole text must be consumed.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

TBytes ParseInteger(TFieldType type, std::string_view text) {
  std::int64_t v = 0;
  if (!ParseInt64(text, v)) Invalid(text, "an integer");
  // The range is 32-bit signed unless the type is ftSmallint or ftWord: "70000" for a smallint
  // fails with out of range -32768..32767.
  std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (type == udb::ftSmallint) lo = -32768, hi = 32767;
  if (type == udb::ftWord) lo = 0, hi = 65535;
  if (v < lo || v > hi)
    throw EValueError("'" + std::string(text) + "' is out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
  // After the range check the cast cannot wrap. The width stored follows the type: 2 bytes for
  // smallint and word, 4 otherwise.
  if (type == udb::ftSmallint) return BytesOf(static_cast<std::int16_t>(v));
  if (type == udb::ftWord) return BytesOf(static_cast<std::uint16_t>(v));
  return BytesOf(static_cast<std::int32_t>(v));
}

// Exactly `digits` decimal digits at text[pos...]; advances pos.
bool Digits(std::string_view text, std::size_t& pos, int digits, int& value) {
  // Fails without advancing when fewer than `digits` characters remain; a non-digit also fails.
  if (pos + digits > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += digits;
  return true;
}

bool ParseIsoDate(std::string_view text, double& day) {
  std::size_t pos = 0;
  int y, m, d;
  // Exactly 4, 2 and 2 digits with '-' between them and nothing after, so "2024-1-05" fails.
  // TryEncodeDate then rejects impossible days such as 2023-02-29.
  if (!Digits(text, pos, 4, y) || pos >= text.size() || text[pos++] != '-' || !Digits(text, pos, 2, m) ||
      pos >= text.size() || text[pos++] != '-' || !Digits(text, pos, 2, d) || pos != text.size())
    return false;
  return base::TryEncodeDate(y, m, d, day);
}

bool ParseDate(std::string_view text, const TValueFormat& format, double& day) {
  // An empty DateFormat means ISO; ValueFormatFor leaves it empty for yyyy-mm-dd in any case.
  if (format.DateFormat.empty()) return ParseIsoDate(text, day);
  base::TFormatSettings settings = base::FormatSettings();
  settings.ShortDateFormat = format.DateFormat;
  return base::TryStrToDate(text, day, settings);
}

// HH:MM:SS[.mmm] as a fraction of a day.
bool ParseTime(std::string_view text, double& time) {
  std::size_t pos = 0;
  int h, n, s, ms = 0;
  // Seconds are required, and milliseconds, if present, take exactly three digits: "12:30:05.500"
  // is read, but "12:30:05.5" is not.
  if (!Digits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' || !Digits(text, pos, 2, n) ||
      pos >= text.size() || text[pos++] != ':' || !Digits(text, pos, 2, s))
    return false;
  if (pos < text.size()) {
    if (text[pos++] != '.' || !Digits(text, pos, 3, ms) || pos != text.size()) return false;
  }
  return base::TryEncodeTime(h, n, s, ms, time);
}

bool ParseDateTime(std::string_view text, const TValueFormat& format, double& value) {
  // The text splits at its last blank, so a date format may contain blanks of its own. With no
  // blank the text is a date alone, at time 0.
  const std::size_t blank = text.rfind(' ');
  double day = 0, time = 0;
  if (blank == std::string_view::npos) {
    if (!ParseDate(text, format, day)) return false;
  } else if (!ParseDate(text.substr(0, blank), format, day) || !ParseTime(text.substr(blank + 1), time)) {
    return false;
  }
  value = base::ComposeDateTime(day, time);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

TBytes ParseHex(std::string_view text) {
  // The text must start with 0x and have an even length; "0x" alone passes and gives no bytes.
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0)
    Invalid(text, "hexadecimal bytes (0x...)");
  TBytes out;
  // Two hex digits make one byte: "0x0a0b" has length 6 and gives 2 bytes.
  out.reserve(text.size() / 2 - 1);
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) Invalid(text, "hexadecimal bytes (0x...)");
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string FormatDate(double day, const TValueFormat& format) {
  if (!format.DateFormat.empty()) return base::FormatDateTime(format.DateFormat, day);
  int y, m, d;
  base::DecodeDate(day, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatMSecOfDay(std::int64_t msec) {
  char buf[32];
  // For example, 45296789 ms is 12:34:56.789. With zero milliseconds the fraction is left out,
  // which ParseTime also accepts.
  const int ms = static_cast<int>(msec % 1000);
  const int s = static_cast<int>(msec / 1000 % 60), n = static_cast<int>(msec / 60000 % 60);
  const int h = static_cast<int>(msec / 3600000);
  if (ms != 0)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
  return buf;
}

std::string FormatDayCount(TFieldType type, double value, const TValueFormat& format) {
  std::int64_t day = 0, msec = 0;
  try {
    // ftTime formats only the milliseconds of the day and ftDate only the day. ftDateTime formats
    // both, joined by one blank as ParseDateTime expects.
    base::SplitDateTime(value, day, msec);
    if (type == udb::ftTime) return FormatMSecOfDay(msec);
    const std::string date = FormatDate(static_cast<double>(day), format);
    if (type == udb::ftDate) return date;
    return date + " " + FormatMSecOfDay(msec);
  } catch (const std::exception&) {
    throw EValueError("day count " + FormatDouble(value) + " is not a valid date");
  }
}

}  // namespace

TValueFormat ValueFormatFor(const std::string& dateFormat) {
  TValueFormat f;
  std::string lower;
  for (char c : dateFormat) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // The comparison is case-insensitive over the whole text, so "YYYY-MM-DD" also selects the ISO
  // path.
  if (lower != "yyyy-mm-dd") f.DateFormat = dateFormat;
  return f;
}

// The shortest digits that read back to `value`, laid out plainly for
// decimal exponents -4 <= e < 16 ("0.0001", "100000", "1234.5") and in
// exponent form beyond ("1e-05", "1e+16"), as C's %g does.
std::string FormatDouble(double value) {
  char buf[64];
  // Scientific form without a precision gives the shortest digits that read back exactly. The
  // mantissa digits and the exponent are then laid out again.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  const std::string sci(buf, ptr);
  const auto e = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e + 1);
  if (exponent < -4 || exponent >= 16) {
    // C's exponent has at least two digits: 1e+05, 1e-07.
    return sci;
  }
  std::string out;
  std::size_t start = 0;
  if (sci[0] == '-') {
    out += '-';
    start = 1;
  }
  std::string digits;
  for (std::size_t i = start; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // Worked cases: 0.0001 is 1e-04, giving "0.", three zeros and 1. 100000 is 1e+05, giving 1 and
  // five zeros. 1234.5 is 1.2345e+03, whose digits 12345 are split after the fourth.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    out += '.';
    out += digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return out;
}

bool ParseDouble(std::string_view text, double& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Infinity and NaN texts, which from_chars accepts, are refused, and so are values outside the
  // double range.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

std::string FormatCurrency(double value) {
  // Two decimals, as money is written, unless the stored value has more
  // (then all it has, so that a dump re-imports unchanged).
  if (std::isfinite(value) && std::fabs(value) < 1e15) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    double back = 0;
    if (ParseDouble(buf, back) && back == value) return buf;
  }
  return FormatDouble(value);
}

std::string HexOf(const TBytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "0x";
  out.reserve(2 + bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TNativeValue ParseValue(TFieldType type, int size, std::string_view text, const TValueFormat& format) {
  // Empty text is null for every type, strings included, so text cannot give a string field an
  // empty non-null value.
  if (text.empty()) return std::nullopt;
  switch (type) {
    case udb::ftString:
    case udb::ftMemo:
    case udb::ftFmtMemo:
      // String bytes are copied without a length check; CheckFits enforces the field size when
      // writing.
      return TBytes(text.begin(), text.end());
    case udb::ftSmallint:
    case udb::ftInteger:
    case udb::ftWord:
    case udb::ftAutoInc:
      return ParseInteger(type, text);
    case udb::ftBoolean:
      // Only lower-case true and false are accepted. Invalid never returns, so nothing falls into
      // the next case.
      if (text == "true") return TBytes{1};
      if (text == "false") return TBytes{0};
      Invalid(text, "a boolean (true or false)");
    case udb::ftFloat:
    case udb::ftCurrency:
    // Currency and BCD are parsed and stored as a double, the same as Float.
    case udb::ftBCD: {
      double v = 0;
      if (!ParseDouble(text, v)) Invalid(text, "a number");
      return BytesOf(v);
    }
    case udb::ftDate: {
      double v = 0;
      if (!ParseDate(text, format, v))
        Invalid(text, format.DateFormat.empty() ? "a date (YYYY-MM-DD)" : "a date");
      return BytesOf(v);
    }
    case udb::ftTime: {
      double v = 0;
      if (!ParseTime(text, v)) Invalid(text, "a time (HH:MM:SS[.mmm])");
      return BytesOf(v);
    }
    case udb::ftDateTime: {
      double v = 0;
      if (!ParseDateTime(text, format, v)) Invalid(text, "a date-time (YYYY-MM-DD HH:MM:SS[.mmm])");
      return BytesOf(v);
    }
    case udb::ftBytes:
    case udb::ftVarBytes: {
      TBytes bytes = ParseHex(text);
      // A size of 0 or less disables the length check. ftBytes is padded with zero bytes to its
      // size, while ftVarBytes keeps its length: "0x01" into a 4-byte ftBytes gives 01 00 00 00.
      if (size > 0 && bytes.size() > static_cast<std::size_t>(size))
        throw EValueError("'" + std::string(text) + "' is longer than " + std::to_string(size) + " bytes");
      if (type == udb::ftBytes && size > 0) bytes.resize(static_cast<std::size_t>(size), 0);
      return bytes;
    }
    case udb::ftBlob:
    case udb::ftGraphic: {
      TBytes bytes = ParseHex(text);
      // For blobs "0x" means null, matching ReadField, which reads an empty blob as null.
      if (bytes.empty()) return std::nullopt;
      return bytes;
    }
    default:
      throw EValueError("fields of type " + std::string(udb::FieldTypeName(type)) + " take no values");
  }
}

std::string FormatValue(TFieldType type, const TNativeValue& value, const TValueFormat& format) {
  // Null formats as empty text, the inverse of ParseValue treating empty text as null.
  if (!value) return {};
  const TBytes& v = *value;
  switch (type) {
    case udb::ftString:
    case udb::ftMemo:
    case udb::ftFmtMemo:
      return std::string(v.begin(), v.end());
    case udb::ftSmallint: return std::to_string(ValueOf<std::int16_t>(v));
    case udb::ftWord: return std::to_string(ValueOf<std::uint16_t>(v));
    case udb::ftInteger:
    case udb::ftAutoInc: return std::to_string(ValueOf<std::int32_t>(v));
    // Any non-zero first byte is true.
    case udb::ftBoolean: return !v.empty() && v[0] != 0 ? "true" : "false";
    case udb::ftCurrency: return FormatCurrency(ValueOf<double>(v));
    case udb::ftFloat:
    case udb::ftBCD: return FormatDouble(ValueOf<double>(v));
    case udb::ftDate:
    case udb::ftTime:
    case udb::ftDateTime: return FormatDayCount(type, ValueOf<double>(v), format);
    case udb::ftBytes:
    case udb::ftVarBytes:
    case udb::ftBlob:
    // Empty byte values format as empty text, not as "0x".
    case udb::ftGraphic: return v.empty() ? std::string() : HexOf(v);
    default: return {};
  }
}

TNativeValue ReadField(const udb::TField& field) {
  if (field.IsNull()) return std::nullopt;
  if (field.IsBlob()) {
    TBytes bytes = field.AsBytes();
    // An empty blob and a null field both read as nullopt.
    if (bytes.empty()) return std::nullopt;
    return bytes;
  }
  TBytes data;
  if (!field.GetData(data)) return std::nullopt;
  return data;
}

void CheckFits(const udb::TField& field, const TNativeValue& value) {
  // Only ftString values are checked against Size; other types pass unchecked.
  if (!value || field.DataType() != udb::ftString) return;
  if (value->size() > static_cast<std::size_t>(field.Size()))
    throw EContentError("field '" + field.FieldName() + "' holds at most " + std::to_string(field.Size()) +
                        " bytes, the value has " + std::to_string(value->size()));
}

void WriteField(udb::TField& field, const TNativeValue& value) {
  CheckFits(field, value);
  if (field.IsBlob()) {
    // For a blob, null is written as no bytes; for other fields, as a null data pointer.
    field.SetAsBytes(value ? *value : TBytes{});
    return;
  }
  field.SetData(value ? &*value : nullptr);
}

bool IsJsonNumber(TFieldType type) {
  // These are the types whose FormatValue text is a plain number: integers, float, currency and
  // BCD. Dates and times are not included.
  switch (type) {
    case udb::ftSmallint:
    case udb::ftInteger:
    case udb::ftWord:
    case udb::ftAutoInc:
    case udb::ftFloat:
    case udb::ftCurrency:
    case udb::ftBCD: return true;
    default: return false;
  }
}

bool IsJsonBoolean(TFieldType type) { return type == udb::ftBoolean; }

}  // namespace udbcli
