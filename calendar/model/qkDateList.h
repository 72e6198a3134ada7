// TqkDateList: a sorted list of dates keyed by their whole day number.
//
// A key is the integral part of a TDateTime (days since 30 December 1899,
// truncated toward zero as base/DateTime.h describes), so 09:00 and 17:00 of
// one day are the same key. Each day is held at most once: adding a day that
// is already there changes nothing.
//
// Adding in ascending order (as the recurrence expander does) appends in
// constant time; any other order inserts in place.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/DateTime.h"

namespace cal {

// Whole day number: days since 30 December 1899 (0001-01-01 is -693593,
// 9999-12-31 is 2958465).
using TqkDay = std::int32_t;

// The key of a date-time: its whole day number. REQUIRES: `dt` is a date of
// the calendar (0001-01-01 .. 9999-12-31), time of day allowed.
TqkDay DayOf(base::TDateTime dt);

class TqkDateList {
 public:
  using const_iterator = std::vector<TqkDay>::const_iterator;

  TqkDateList() = default;
  TqkDateList(std::initializer_list<TqkDay> days);

  // Adds `day`; true when it was not yet in the list.
  bool Add(TqkDay day);
  // Adds the day of `dt` (its time of day is dropped).
  bool AddDate(base::TDateTime dt) { return Add(DayOf(dt)); }

  bool Contains(TqkDay day) const { return IndexOf(day) >= 0; }
  // Position of `day`, or -1 when it is not in the list.
  int IndexOf(TqkDay day) const;

  int Count() const { return static_cast<int>(FDays.size()); }
  bool IsEmpty() const { return FDays.empty(); }
  // REQUIRES: 0 <= i < Count().
  TqkDay At(int i) const { return FDays[static_cast<std::size_t>(i)]; }
  // The day at `i` as a date-time at midnight. REQUIRES: 0 <= i < Count().
  base::TDateTime DateAt(int i) const { return static_cast<base::TDateTime>(At(i)); }

  // Removes `day`; true when it was in the list.
  bool Remove(TqkDay day);
  // REQUIRES: 0 <= i < Count().
  void RemoveAt(int i);
  void Clear() { FDays.clear(); }

  const_iterator begin() const { return FDays.begin(); }
  const_iterator end() const { return FDays.end(); }
  // The days in ascending order.
  const std::vector<TqkDay>& Days() const { return FDays; }

  friend bool operator==(const TqkDateList& a, const TqkDateList& b) { return a.FDays == b.FDays; }

 private:
  std::vector<TqkDay> FDays;  // ascending, no duplicates
};

}  // namespace cal
