// What the conflict test needs of the time blocks (named spans of the day;
// a locked one forbids appointments in its span). The time-block list
// implements it.
#pragma once

#include <QString>
#include <optional>

#include "base/DateTime.h"

namespace cal {

class IqkResource;

class IqkTimeBlocks {
public:
  virtual ~IqkTimeBlocks() = default;
  // False when the list as a whole is switched off (then nothing locks).
  virtual bool Active() const = 0;
  // The caption of the first active, locked block that occurs on `day`
  // (whole days) and whose time of day overlaps [startMinute, endMinute)
  // (minutes from the start of `day`; endMinute may pass 1440 for a span
  // that runs past midnight); nullopt when none. Spans that only touch (a
  // block ending at 12:00, a span starting at 12:00) do not overlap. A block
  // counts when it applies to all resources, when `resource` links it, or
  // when `resource` is nullptr (a collection without resource).
  virtual std::optional<QString> LockedBy(const IqkResource* resource, base::TDateTime day,
                                          int startMinute, int endMinute) const = 0;
};

}  // namespace cal
