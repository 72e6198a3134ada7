#include "udb/common/udbCollation.h"

#include <gtest/gtest.h>

#include <string>

namespace udb {
namespace {

struct TCollationCase {
  const char* A;
  const char* B;
  int Ansi;      // expected sign, case-sensitive
  int AnsiCI;    // case-insensitive
  int Ascii;
  int AsciiCI;
};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CollationTest, OrdersStringsBySortOrderAndCase) {
  const TCollationCase cases[] = {
      {"a", "B", -1, -1, 1, -1},                    // locale order ignores the ASCII gap
      {"B", "c", -1, -1, -1, -1},
      {"apple", "Apple", -1, 0, 1, 0},              // lower case first at tertiary strength
      {"abc", "abcd", -1, -1, -1, -1},              // a prefix sorts first
      {"ABC", "abcd", -1, -1, -1, -1},              // a letter more outweighs case
      {"", "a", -1, -1, -1, -1},
      {"same", "same", 0, 0, 0, 0},
      {"e", "\xC3\xA9", -1, -1, -1, -1},            // e < é
      {"\xC3\xA9", "f", -1, -1, 1, 1},              // é < f in the locale, after it byte-wise
      {"\xC3\xA9", "\xC3\x89", -1, 0, 1, 1},        // é vs É: case differs only; ASCII folding leaves it
      {"Zebra", "apple", 1, 1, -1, 1},
  };
  for (const TCollationCase& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    EXPECT_EQ(Sign(UdbCompareANSI(c.A, c.B, false)), c.Ansi);
    EXPECT_EQ(Sign(UdbCompareANSI(c.A, c.B, true)), c.AnsiCI);
    EXPECT_EQ(Sign(UdbCompareASCII(c.A, c.B, false)), c.Ascii);
    EXPECT_EQ(Sign(UdbCompareASCII(c.A, c.B, true)), c.AsciiCI);
    // antisymmetry
    EXPECT_EQ(Sign(UdbCompareANSI(c.B, c.A, false)), -c.Ansi);
    EXPECT_EQ(Sign(UdbCompareASCII(c.B, c.A, true)), -c.AsciiCI);
  }
}

TEST(CollationTest, ComparesWholeBytesIncludingEmbeddedZeros) {
  const std::string a("ab\0c", 4), b("ab\0d", 4);
  EXPECT_LT(UdbCompareASCII(a, b, false), 0);
  EXPECT_LT(UdbCompareANSI(std::string_view(a.data(), 3), a, false), 0);  // prefix
}

TEST(CollationTest, SortOrderSelectsFunction) {
  EXPECT_EQ(UdbCompareFuncFor(soANSI), &UdbCompareANSI);
  EXPECT_EQ(UdbCompareFuncFor(soASCII), &UdbCompareASCII);
}

}  // namespace
}  // namespace udb
