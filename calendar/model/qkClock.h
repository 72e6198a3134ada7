// The clock of the calendar model: "now" as a day-count date-time in the
// user's wall-clock time (base/DateTime.h). Injected so that tests choose the
// moment and nothing here reads the system time behind their back.
#pragma once

#include "base/DateTime.h"

namespace cal {

class TqkClock {
public:
  virtual ~TqkClock() = default;
  virtual base::TDateTime Now() const = 0;
  // Whole day of Now().
  base::TDateTime Today() const;
};

// The computer's clock (base::Now()).
class TqkSystemClock : public TqkClock {
public:
  base::TDateTime Now() const override;
  // One shared instance for objects that were given no clock.
  static TqkSystemClock& Instance();
};

// A clock that stands still until it is set or advanced.
class TqkFixedClock : public TqkClock {
public:
  explicit TqkFixedClock(base::TDateTime now = 0) : FNow(now) {}
  base::TDateTime Now() const override { return FNow; }
  void Set(base::TDateTime now) { FNow = now; }
  void AdvanceMinutes(int minutes) { FNow += minutes / 1440.0; }

private:
  base::TDateTime FNow;
};

}  // namespace cal
