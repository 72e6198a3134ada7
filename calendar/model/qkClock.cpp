/*
 * Derives Today from the virtual Now and gives the system clock one shared function-local
 * instance.
 */
#include "calendar/model/qkClock.h"

namespace cal {

base::TDateTime TqkClock::Today() const { return base::DateOf(Now()); }

base::TDateTime TqkSystemClock::Now() const { return base::Now(); }

TqkSystemClock& TqkSystemClock::Instance() {
  static TqkSystemClock clock;
  return clock;
}

}  // namespace cal
