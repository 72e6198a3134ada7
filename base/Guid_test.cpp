/*
 * Checks the shape of NewId, its version and variant characters, the braces of NewGuidString, and
 * that ten thousand ids do not repeat.
 */
#include "base/Guid.h"

#include <gtest/gtest.h>

#include <set>

namespace base {
namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(Guid, NewIdHasTheShape8_4_4_4_12InUpperCaseHex) {
  for (int i = 0; i < 50; ++i) {
    const std::string id = NewId();
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t p = 0; p < id.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23)
        ASSERT_EQ(id[p], '-') << id;
      else
        ASSERT_TRUE(IsUpperHex(id[p])) << id;
    }
    // Position 14 is the high digit of byte 6, which carries the version; position 19 is the high
    // digit of byte 8, whose top bits 10 allow only 8, 9, A or B.
    EXPECT_EQ(id[14], '4') << id;                                   // version 4
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;  // variant
  }
}

TEST(Guid, NewGuidStringIsBracedId) {
  const std::string guid = NewGuidString();
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.back(), '}');
  // Index 9 is the first dash of the id, moved one place by the opening brace.
  EXPECT_EQ(guid[9], '-');
}

TEST(Guid, IdsAreUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(seen.insert(NewId()).second);
}

}  // namespace
}  // namespace base
