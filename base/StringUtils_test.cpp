/*
 * Table tests for the string helpers: trimming and ASCII case, split, join and replace, integer
 * and float text with the failure rule that leaves the output untouched, quoting round trips,
 * UTF-8/UTF-16 conversion in both directions, and the UTF-8 checks, prefix cutting and encoding at
 * each length boundary.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace base {
namespace {

TEST(StringUtils, TrimAndCase) {
  EXPECT_EQ(Trim(" \t ab c\r\n"), "ab c");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("abZ1é"), "ABZ1é");  // non-ASCII bytes untouched
  EXPECT_EQ(LowerCase("ABz1"), "abz1");
  EXPECT_TRUE(SameText("Events", "EVENTS"));
  EXPECT_FALSE(SameText("Event", "Events"));
  EXPECT_TRUE(StartsText("$sys", "$SYSTEM"));
  // The prefix is the first argument, so swapping the arguments fails.
  EXPECT_FALSE(StartsText("$SYSTEM", "$sys"));
}

TEST(StringUtils, SplitJoinReplace) {
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("a,", ','), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(Split("", ',').empty());
  EXPECT_EQ(Join({"a", "", "b"}, ", "), "a, , b");
  EXPECT_EQ(Join(Split("x;y;z", ';'), ";"), "x;y;z");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // no rescanning
  EXPECT_EQ(ReplaceAll("a-b-c", "-", ""), "abc");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(StringUtils, IntegerText) {
  struct TCase {
    const char* Text;
    bool Ok;
    int64_t Value;
  };
  const TCase cases[] = {
      {"42", true, 42},
      {" -17 ", true, -17},
      {"+5", true, 5},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // 99 is a sentinel: a failed parse must leave it as it is, while StrToIntDef gives the
    // default.
    int64_t value = 99;
    EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Ok ? c.Value : 99);
    EXPECT_EQ(StrToIntDef(c.Text, -1), c.Ok ? c.Value : -1);
  }
  // The int overload refuses values outside int and accepts its lowest value exactly.
  int narrow;
  EXPECT_FALSE(TryStrToInt("3000000000", narrow));
  EXPECT_TRUE(TryStrToInt("-2147483648", narrow));
  EXPECT_EQ(narrow, std::numeric_limits<int>::min());
  EXPECT_EQ(IntToStr(-9000000000), "-9000000000");
}

TEST(StringUtils, FloatText) {
  struct TCase {
    const char* Text;
    bool Ok;
    double Value;
  };
  const TCase cases[] = {
      {"1.5", true, 1.5},   {" -0.25 ", true, -0.25}, {"+3", true, 3},   {"1e3", true, 1000},
      {".5", true, 0.5},    {"1,5", false, 0},        {"", false, 0},    {"nan", false, 0},
      {"inf", false, 0},    {"1e999", false, 0},      {"+-1", false, 0}, {"1.5.2", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    double value = 99;
    EXPECT_EQ(TryStrToFloat(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Ok ? c.Value : 99);
  }
  // Each value must read back exactly from its shortest text.
  for (double v : {0.1, -3.0, 1e100, 123456.789}) {
    double back;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back));
    EXPECT_EQ(back, v);
  }
}

TEST(StringUtils, QuotedAndDequoted) {
  EXPECT_EQ(QuotedStr("O'Hara"), "'O''Hara'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(QuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  // DequotedStr must invert QuotedStr, including texts made only of quotes or ending in one.
  for (const char* s : {"", "plain", "O'Hara", "''", "a'"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(DequotedStr(QuotedStr(s)), s);
  }
  EXPECT_EQ(DequotedStr("unquoted"), "unquoted");
  // Text after the closing quote is dropped; a missing closing quote takes the rest.
  EXPECT_EQ(DequotedStr("'ab' rest"), "ab");
  EXPECT_EQ(DequotedStr("'open"), "open");
}

TEST(StringUtils, Utf16RoundTrip) {
  struct TCase {
    const char* Name;
    std::string Utf8;
    std::u16string Utf16;
  };
  const TCase cases[] = {
      {"ASCII", "Quillory", u"Quillory"},
      {"empty", "", u""},
      {"Latin-1 and BMP", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"non-BMP (G clef, emoji)", "\xF0\x9D\x84\x9E\xF0\x9F\x98\x80", u"\U0001D11E\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf8ToUtf16(c.Utf8), c.Utf16);
    EXPECT_EQ(Utf16ToUtf8(c.Utf16), c.Utf8);
    // Each UTF-16 unit must appear as two bytes, low byte first.
    const std::vector<uint8_t> le = Utf8ToUtf16LE(c.Utf8);
    ASSERT_EQ(le.size(), c.Utf16.size() * 2);
    for (size_t i = 0; i < c.Utf16.size(); ++i) {
      EXPECT_EQ(le[2 * i], c.Utf16[i] & 0xFF);
      EXPECT_EQ(le[2 * i + 1], c.Utf16[i] >> 8);
    }
    EXPECT_EQ(Utf16LEToUtf8(le.data(), le.size()), c.Utf8);
  }
}

TEST(StringUtils, MalformedUnicodeBecomesReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated
  // An unpaired high surrogate at the end and a low surrogate at the start each become one U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xD800)}), "x" + fffd);
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'y'}), fffd + "y");
  const uint8_t odd[] = {'A', 0, 'B'};
  // The third byte has no partner and becomes U+FFFD after "A".
  EXPECT_EQ(Utf16LEToUtf8(odd, 3), "A" + fffd);
}

TEST(StringUtils, Utf8PrefixNeverSplitsACharacter) {
  struct TCase {
    const char* Name;
    std::string Text;
    size_t MaxBytes;
    std::string Expected;
  };
  const std::string euro = "\xE2\x82\xAC";  // 3 bytes
  const TCase cases[] = {
      {"fits", "abc", 3, "abc"},
      {"ASCII cut", "abcdef", 4, "abcd"},
      {"cut at a character's end", "a" + euro + "b", 4, "a" + euro},
      {"cut inside a character drops it", "a" + euro + "b", 3, "a"},
      {"cut after the lead byte", "a" + euro, 2, "a"},
      {"nothing fits", euro, 2, ""},
      {"zero bytes", "abc", 0, ""},
      {"four-byte character", "\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf8Prefix(c.Text, c.MaxBytes), c.Expected);
  }
}

TEST(StringUtils, Utf8LengthAndValidity) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Valid;
    size_t Length;
  };
  const TCase cases[] = {
      {"empty", "", true, 0},
      {"ASCII", "Quillory", true, 8},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 3},
      {"highest code point", "\xF4\x8F\xBF\xBF", true, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, 1},
      {"stray continuation byte", "a\x80", false, 1},
      {"truncated at the end", "a\xE2\x82", false, 2},
      {"overlong", "\xC0\xAF", false, 1},
      {"encoded surrogate", "\xED\xA0\x80", false, 1},
      {"invalid lead byte", "\xFF", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsValidUtf8(c.Text), c.Valid);
    EXPECT_EQ(Utf8Length(c.Text), c.Length);
  }
}

TEST(StringUtils, AppendUtf8AtEachLengthBoundary) {
  struct TCase {
    char32_t CodePoint;
    std::string Bytes;
  };
  // Each pair of rows is the last code point of one length and the first of the next.
  const TCase cases[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.CodePoint));
    std::string out = "x";
    AppendUtf8(out, c.CodePoint);
    EXPECT_EQ(out, "x" + c.Bytes);
    // Each written sequence must also pass the validity check, so the writer and the reader agree
    // at each boundary.
    EXPECT_TRUE(IsValidUtf8(c.Bytes));
  }
}

}  // namespace
}  // namespace base
