/*
 * Checks TqkDateList against a std::set model under a seeded random mix of adds and removes. It
 * then checks that times of one day share a key, that day numbers below zero truncate toward zero,
 * and that construction sorts and drops duplicates.
 */
#include "calendar/model/qkDateList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace cal {
namespace {

TEST(TqkDateListTest, KeepsDaysSortedAndOnceAgainstASetModel) {
  std::mt19937 rng(20250106);
  std::uniform_int_distribution<int> dayDist(45000, 45100);
  TqkDateList list;
  std::set<TqkDay> model;
  for (int step = 0; step < 2000; ++step) {
    const TqkDay day = dayDist(rng);
    // About one step in four removes and the rest add, so the list grows while both branches are
    // exercised.
    if (rng() % 4 == 0) {
      EXPECT_EQ(list.Remove(day), model.erase(day) == 1);
    } else {
      EXPECT_EQ(list.Add(day), model.insert(day).second);
    }
    ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
  }
  EXPECT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end()));
  int i = 0;
  for (TqkDay day : model) {
    EXPECT_EQ(list.IndexOf(day), i);
    EXPECT_EQ(list.At(i), day);
    ++i;
  }
  // 44999 and 45101 lie just outside the drawn range, so neither can be present.
  EXPECT_EQ(list.IndexOf(44999), -1);
  EXPECT_FALSE(list.Contains(45101));
}

TEST(TqkDateListTest, TimesOfOneDayShareTheKey) {
  TqkDateList list;
  EXPECT_TRUE(list.AddDate(45658 + 9.0 / 24));
  EXPECT_FALSE(list.AddDate(45658 + 17.0 / 24));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0), 45658);
  EXPECT_DOUBLE_EQ(list.DateAt(0), 45658.0);
}

TEST(TqkDateListTest, DayBefore1900KeepsItsOwnKey) {
  // -1.25 is 29 December 1899 06:00: its day is -1, not -2.
  EXPECT_EQ(DayOf(-1.25), -1);
  EXPECT_EQ(DayOf(-0.5), 0);
}

TEST(TqkDateListTest, ClearEmptiesTheList) {
  TqkDateList list{3, 1, 2, 2};
  EXPECT_EQ(list, (TqkDateList{1, 2, 3}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace cal
