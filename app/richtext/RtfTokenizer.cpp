/*
 * Implements the tokenizer's pull loop. Each Next() call moves FPos past CR/LF bytes and one token
 * and returns that token. ReadBinary takes raw bytes from the same position, so a caller that sees
 * \binN can take the data before calling Next() again.
 */
#include "app/richtext/RtfTokenizer.h"

#include <limits>

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex character; Next uses this to spot a broken \'hh escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

TRtfToken TRtfTokenizer::Next() {
  TRtfToken token;
  const int size = FData.size();
  while (FPos < size) {
    const char c = FData[FPos];
    if (c == '\r' || c == '\n') {
      ++FPos;
      continue;
    }
    if (c == '{') {
      ++FPos;
      token.Kind = TRtfToken::kGroupOpen;
      return token;
    }
    if (c == '}') {
      ++FPos;
      token.Kind = TRtfToken::kGroupClose;
      return token;
    }
    if (c != '\\') {
      ++FPos;
      token.Kind = TRtfToken::kText;
      token.Byte = static_cast<uint8_t>(c);
      return token;
    }
    // Backslash.
    ++FPos;
    // The token is still the default kEnd and FPos now equals size, so every later call also
    // returns kEnd.
    if (FPos >= size) return token;  // a lone trailing backslash: end
    const char n = FData[FPos];
    if (IsLetter(n)) {
      while (FPos < size && IsLetter(FData[FPos])) {
        // Letters past the limit are consumed but not stored: a 40-letter word yields its first 32
        // letters.
        if (token.Word.size() < kMaxWordLength) token.Word.append(FData[FPos]);
        ++FPos;
      }
      bool negative = false;
      // A minus counts only when a digit follows, so in "\li-x" the '-' comes back as text on the
      // next call.
      if (FPos + 1 < size && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
        negative = true;
        ++FPos;
      }
      if (FPos < size && IsDigit(FData[FPos])) {
        token.HasParam = true;
        int64_t value = 0;
        while (FPos < size && IsDigit(FData[FPos])) {
          // Accumulation stops once the value passes the int32 maximum, so the int64 cannot
          // overflow while the remaining digits are consumed. For example, "-3000000000" becomes
          // -3000000000 and is then clamped to the int32 minimum.
          if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (FData[FPos] - '0');
          ++FPos;
        }
        if (negative) value = -value;
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
        token.Param = static_cast<int32_t>(value);
      }
      if (FPos < size && FData[FPos] == ' ') ++FPos;  // the delimiting space belongs to the word
      token.Kind = TRtfToken::kControlWord;
      return token;
    }
    ++FPos;
    if (n == '\'') {
      const int hi = FPos < size ? HexValue(FData[FPos]) : -1;
      const int lo = FPos + 1 < size ? HexValue(FData[FPos + 1]) : -1;
      if (hi < 0 || lo < 0) {
        // A broken \'h: drop the one hex digit there is and go on.
        if (hi >= 0) ++FPos;
        // "\'4g" drops "\'4" and the next token is the text 'g'. "\'zz" drops only "\'", and each
        // 'z' becomes text.
        continue;
      }
      FPos += 2;
      token.Kind = TRtfToken::kHexByte;
      token.Byte = static_cast<uint8_t>(hi * 16 + lo);
      return token;
    }
    if (n == '\\' || n == '{' || n == '}') {
      token.Kind = TRtfToken::kText;
      token.Byte = static_cast<uint8_t>(n);
      return token;
    }
    // Only this CR or LF is consumed here; the LF of a CRLF pair is skipped by the loop's first
    // check.
    if (n == '\r' || n == '\n') {
      // "\<newline>" is an old spelling of \par.
      token.Kind = TRtfToken::kControlWord;
      token.Word = "par";
      return token;
    }
    token.Kind = TRtfToken::kControlSymbol;
    token.Symbol = n;
    return token;
  }
  token.Kind = TRtfToken::kEnd;
  return token;
}

QByteArray TRtfTokenizer::ReadBinary(int64_t count) {
  if (count <= 0) return {};
  const int64_t left = FData.size() - FPos;
  // Since FPos never exceeds the size, left is at least 0: a count of 100 with 10 bytes left takes
  // 10.
  const int take = static_cast<int>(count < left ? count : left);
  QByteArray bytes = FData.mid(FPos, take);
  FPos += take;
  return bytes;
}
