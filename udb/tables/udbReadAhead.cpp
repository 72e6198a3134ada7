#include "udb/tables/udbReadAhead.h"

#include <chrono>

#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbDatabase"

namespace udb {

std::uint64_t UdbSteadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TReadAheadBuffer::TReadAheadBuffer(TUdbMillisecondClock clock) { SetClock(std::move(clock)); }

void TReadAheadBuffer::SetClock(TUdbMillisecondClock clock) {
  FClock = clock ? std::move(clock) : TUdbMillisecondClock(UdbSteadyMilliseconds);
  FEntries.clear();
}

std::uint64_t TReadAheadBuffer::Now() const { return FClock(); }

void TReadAheadBuffer::Fill(std::vector<TEntry> entries) {
  for (std::size_t i = 1; i < entries.size(); ++i)
    UDB_ASSERT(entries[i].LogicalPosition == entries[i - 1].LogicalPosition + 1,
               "Read ahead buffer recno's are out of sync");
  FEntries = std::move(entries);
  FFilledAt = Now();
}

bool TReadAheadBuffer::Fresh() const {
  return !FEntries.empty() && Now() - FFilledAt < FLifetime;
}

const TReadAheadBuffer::TEntry* TReadAheadBuffer::Neighbour(TUdbAddress address, bool next) const {
  if (!Fresh()) return nullptr;
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Address != address) continue;
    if (next) return i + 1 < FEntries.size() ? &FEntries[i + 1] : nullptr;
    return i > 0 ? &FEntries[i - 1] : nullptr;
  }
  return nullptr;
}

}  // namespace udb
