// String helpers. Strings are UTF-8; case mapping and case-insensitive
// comparison touch only the ASCII letters, other bytes compare exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Remove leading and/or trailing blanks and control characters (bytes
// <= 0x20).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// True when `text` begins with `subText`, ignoring ASCII letter case. Note the
// argument order: the prefix comes first.
bool StartsText(std::string_view subText, std::string_view text);

// Parts of `text` between `separator`s: "a,,b" gives {"a", "", "b"}, "a,"
// gives {"a", ""}; an empty text gives no parts.
std::vector<std::string> Split(std::string_view text, char separator);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);

// Every occurrence of `from` (non-empty) replaced by `to`, scanning left to
// right without rescanning replaced text. An empty `from` returns `text`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

std::string IntToStr(int64_t value);
// Integer text: optional blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x", optional blanks. Fails (false,
// `value` untouched) on anything else or when out of range of the target.
bool TryStrToInt(std::string_view text, int64_t& value);
bool TryStrToInt(std::string_view text, int& value);
int64_t StrToIntDef(std::string_view text, int64_t defaultValue);
// Decimal number with a point as decimal separator and an optional exponent
// ("-1.5e3"), surrounded by optional blanks. Infinities and NaN are refused.
bool TryStrToFloat(std::string_view text, double& value);
// Shortest text that reads back as the same double, point decimal ("0.1",
// "1e+100", "-3").
std::string FloatToStr(double value);

// 'text' in single quotes with inner quotes doubled: O'Hara -> 'O''Hara'.
std::string QuotedStr(std::string_view s, char quote = '\'');
// Inverse of QuotedStr. A text that does not begin with `quote` is returned
// as it is; otherwise the quoted part is returned with doubled quotes made
// single, and anything after the closing quote is dropped (a missing closing
// quote ends the text).
std::string DequotedStr(std::string_view s, char quote = '\'');

// UTF-8 helpers. A code point is written with 1 to 4 bytes; its first byte
// never has the bit pattern 10xxxxxx, every following byte does.
inline bool IsUtf8ContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// Appends the UTF-8 form of `codePoint` (REQUIRES codePoint <= 0x10FFFF; a
// surrogate code point is written as it is).
void AppendUtf8(std::string& out, char32_t codePoint);
// True when `text` is well-formed UTF-8: no stray continuation byte, no
// truncated sequence, no overlong form, no encoded surrogate, nothing above
// U+10FFFF.
bool IsValidUtf8(std::string_view text);
// `text` cut to at most `maxBytes` bytes without splitting a character: a
// sequence that would not fit whole is left out.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);
// Characters of `text`: the bytes that are not continuation bytes.
size_t Utf8Length(std::string_view text);

// UTF-8 <-> UTF-16. Malformed input (invalid or truncated UTF-8 sequences,
// overlong forms, encoded surrogates, unpaired UTF-16 surrogates, an odd
// trailing byte) becomes U+FFFD instead of failing.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same with UTF-16 as little-endian bytes, as stored in database files.
std::vector<uint8_t> Utf8ToUtf16LE(std::string_view utf8);
std::string Utf16LEToUtf8(const uint8_t* data, size_t byteCount);

}  // namespace base
