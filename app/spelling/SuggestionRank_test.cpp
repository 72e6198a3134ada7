#include "app/spelling/SuggestionRank.h"

#include <gtest/gtest.h>

namespace {

TEST(SuggestionRank, DistancesOfTheCommonTypingSlips) {
  const struct {
    const char* Typed;
    const char* Suggestion;
    double Distance;
  } cases[] = {
      {"leter", "letter", 0.5},     // a doubled letter left out
      {"leter", "leer", 1.2},       // a letter too many
      {"leter", "later", 1.0},      // one letter for another
      {"recieve", "receive", 1.0},  // two neighbours swapped
      {"colr", "color", 1.0},       // a letter left out
      {"Teh", "the", 1.0},          // case does not count
      {"alot", "a lot", 1.5},       // two words
      {"same", "same", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + " -> " + c.Suggestion);
    EXPECT_DOUBLE_EQ(SpellingRank::EditDistance(c.Typed, c.Suggestion), c.Distance);
  }
}

TEST(SuggestionRank, ClosestFirstAndTiesKeepTheirOrder) {
  EXPECT_EQ(SpellingRank::Ranked("leter", {"leer", "leper", "letter", "later", "lever"}),
            (QStringList{"letter", "leper", "later", "lever", "leer"}));
  EXPECT_TRUE(SpellingRank::Ranked("x", {}).isEmpty());
}

}  // namespace
