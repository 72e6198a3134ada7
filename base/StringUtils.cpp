/*
 * Implements the string helpers: trimming, ASCII-only case mapping and comparison, splitting and
 * replacing, integer and float parsing with from_chars, quoting, and UTF-8/UTF-16 conversion. All
 * UTF-8 reading goes through ReadUtf8Sequence, which checks one sequence: DecodeUtf8 turns a
 * failure into U+FFFD and consumes one byte, while IsValidUtf8 stops at the first failure.
 * DecodeUtf16 takes a unit accessor, so the same surrogate pairing serves both char16_t strings
 * and little-endian byte buffers.
 */
#include "base/StringUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace base {

namespace {

// The unsigned cast keeps bytes of 0x80 and above, which are negative as a signed char, from being
// trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }
// Only ASCII letters move; every byte of a multi-byte UTF-8 character is 0x80 or above and is left
// alone.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string_view TrimView(std::string_view s, bool left, bool right) {
  size_t begin = 0, end = s.size();
  // On an all-blank text the left pass reaches end and the right pass stops at begin, so the
  // result is empty.
  if (left)
    while (begin < end && IsTrimmed(s[begin])) ++begin;
  if (right)
    while (end > begin && IsTrimmed(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

constexpr char32_t Replacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at `pos` with its code point in
// `cp`, or 0 when the bytes there are not one.
int ReadUtf8Sequence(std::string_view s, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int length;
  char32_t min;
  // The lead byte's high bits give the sequence length and its payload bits; min is the smallest
  // code point allowed for that length, which catches overlong forms.
  if ((b0 & 0xE0) == 0xC0) {
    length = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    // A continuation byte or one of 0xF8 to 0xFF cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is rejected before any continuation byte is read.
  if (pos + length > s.size()) return 0;
  for (int i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: C0 AF has length 2 and decodes to 0x2F, which is below min 0x80, so it is an overlong
  // form and is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Next code point of `s` at `pos`; advances `pos`. A malformed sequence
// yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  char32_t cp;
  const int length = ReadUtf8Sequence(s, pos, cp);
  if (length == 0) {
    // Only one byte is consumed, so the bytes after it are examined again: C0 AF gives two
    // replacement characters.
    ++pos;
    return Replacement;
  }
  pos += static_cast<size_t>(length);
  return cp;
}

// Decodes UTF-16 units delivered by unit(i), i < count.
template <typename TUnitAt>
std::string DecodeUtf16(size_t count, TUnitAt unit) {
  std::string out;
  // The count is only a starting size; characters beyond ASCII need more than one byte each.
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      const char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
        AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate of either half becomes U+FFFD; a high surrogate as the last unit ends
    // up here as well, because of the i + 1 < count test.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? Replacement : char32_t{u});
  }
  return out;
}

}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimView(s, true, true)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimView(s, true, false)); }
std::string TrimRight(std::string_view s) { return std::string(TrimView(s, false, true)); }

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool StartsText(std::string_view subText, std::string_view text) {
  // The length test keeps the substr within text.
  return text.size() >= subText.size() && SameText(text.substr(0, subText.size()), subText);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  // Any non-empty text gives at least one part.
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    // After a trailing separator, start equals the size and the next round adds a final empty
    // part.
    start = at + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position and the loop would never advance.
  if (from.empty()) return std::string(text);
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    // The search goes on after the match, so the text of `to` is never searched: "aaa" with "a" ->
    // "aa" gives six a's.
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, int64_t& value) {
  std::string_view s = TrimView(text, true, true);
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" gives -16; a second sign reaches from_chars,
  // which reads an unsigned type and refuses it.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Catches a lone sign or a lone prefix such as "$".
  if (s.empty()) return false;
  // Read the magnitude unsigned so that INT64_MIN is accepted.
  uint64_t magnitude;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  constexpr uint64_t MaxPositive = std::numeric_limits<int64_t>::max();
  if (negative) {
    // Example: "-9223372036854775808" has magnitude MaxPositive + 1 and becomes INT64_MIN
    // directly, because casting that magnitude to int64_t first would overflow.
    if (magnitude > MaxPositive + 1) return false;
    value = magnitude == MaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > MaxPositive) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool TryStrToInt(std::string_view text, int& value) {
  int64_t wide;
  // Parsed as 64 bits first, so "3000000000" is read and then refused as out of range for int.
  if (!TryStrToInt(text, wide) || wide < std::numeric_limits<int>::min() ||
      wide > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(wide);
  return true;
}

int64_t StrToIntDef(std::string_view text, int64_t defaultValue) {
  int64_t value;
  return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view s = TrimView(text, true, true);
  // from_chars accepts a leading '-' but not a '+', so '+' is removed here; "+-1" is refused
  // explicitly.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  if (s.empty()) return false;
  double parsed;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  // from_chars reads "inf" and "nan", which isfinite refuses; "1e999" fails as out of range.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string FloatToStr(double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // If to_chars fails, the result is an empty string.
  return std::string(buf, ec == std::errc() ? end : buf);
}

std::string QuotedStr(std::string_view s, char quote) {
  std::string out;
  out.reserve(s.size() + 2);
  out += quote;
  for (char c : s) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

std::string DequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string out;
  // Starts after the opening quote: a doubled quote gives one quote, a single quote ends the text,
  // and a missing closing quote takes everything to the end.
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out += quote;
        ++i;
      } else {
        break;
      }
    } else {
      out += s[i];
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // The limits 0x80, 0x800 and 0x10000 choose 1 to 4 bytes; the lead byte carries the prefix bits
  // that ReadUtf8Sequence tests.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp;
  for (size_t pos = 0; pos < text.size();) {
    const int length = ReadUtf8Sequence(text, pos, cp);
    if (length == 0) return false;
    pos += static_cast<size_t>(length);
  }
  return true;
}

std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[n] is the first byte left out; when it is a continuation byte the character would be
  // split, so n moves back to that character's lead byte. Example: "a" + euro + "b" with maxBytes
  // 3 moves n from 3 to 1, giving "a". text[n] exists because the size exceeds maxBytes.
  size_t n = maxBytes;
  while (n > 0 && IsUtf8ContinuationByte(text[n])) --n;
  return text.substr(0, n);
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Invalid bytes such as 0xFF count as characters; stray continuation bytes do not.
  for (char c : text)
    if (!IsUtf8ContinuationByte(c)) ++n;
  return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    // Code points from 0x10000 up are written as a surrogate pair; DecodeUtf8 never returns a
    // surrogate, so the other branch is a single unit.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return DecodeUtf16(utf16.size(), [&](size_t i) { return utf16[i]; });
}

std::vector<uint8_t> Utf8ToUtf16LE(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

std::string Utf16LEToUtf8(const uint8_t* data, size_t byteCount) {
  std::string out = DecodeUtf16(byteCount / 2, [&](size_t i) {
    // The low byte comes first in each unit.
    return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  });
  // The odd last byte cannot form a unit and becomes one U+FFFD after the decoded text.
  if (byteCount % 2 != 0) AppendUtf8(out, Replacement);
  return out;
}

}  // namespace base
