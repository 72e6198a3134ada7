/*
 * Keeps a vector of whole day numbers in ascending order without duplicates. Add and IndexOf both
 * binary-search it with lower_bound, and Remove finds the position through IndexOf before erasing.
 */
#include "calendar/model/qkDateList.h"

#include <algorithm>

namespace cal {

TqkDay DayOf(base::TDateTime dt) { return static_cast<TqkDay>(base::DateOf(dt)); }

TqkDateList::TqkDateList(std::initializer_list<TqkDay> days) {
  for (TqkDay day : days) Add(day);
}

bool TqkDateList::Add(TqkDay day) {
  // Appending when the list is empty or the day is past the last key keeps the order in constant
  // time.
  if (FDays.empty() || FDays.back() < day) {
    FDays.push_back(day);
    return true;
  }
  const auto it = std::lower_bound(FDays.begin(), FDays.end(), day);
  if (it != FDays.end() && *it == day) return false;
  FDays.insert(it, day);
  return true;
}

int TqkDateList::IndexOf(TqkDay day) const {
  const auto it = std::lower_bound(FDays.begin(), FDays.end(), day);
  if (it == FDays.end() || *it != day) return -1;
  return static_cast<int>(it - FDays.begin());
}

bool TqkDateList::Remove(TqkDay day) {
  const int i = IndexOf(day);
  if (i < 0) return false;
  RemoveAt(i);
  return true;
}

void TqkDateList::RemoveAt(int i) { FDays.erase(FDays.begin() + i); }

}  // namespace cal
