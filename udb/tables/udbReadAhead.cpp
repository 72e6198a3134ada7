/*
 * Holds a short-lived run of records read ahead (address and logical position) so a walk can step
 * to the next or previous record without reading it again. Fill replaces the run and stamps the
 * time from a replaceable millisecond clock. Neighbour uses the run only while Fresh, finds the
 * address starting at the last returned place, and remembers the neighbour as the next starting
 * place. IsEnd tells whether an address is at either end of the run.
 */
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
  // An empty clock falls back to the steady clock; entries go because their fill time came from
  // the old clock.
  FClock = clock ? std::move(clock) : TUdbMillisecondClock(UdbSteadyMilliseconds);
  FEntries.clear();
}

std::uint64_t TReadAheadBuffer::Now() const { return FClock(); }

void TReadAheadBuffer::Fill(std::vector<TEntry> entries, bool consecutive) {
  // Consecutive runs must step by exactly 1. Otherwise positions must rise, with 0 (position
  // unknown) allowed beside any entry: 5, 0, 9 passes and 5, 5 fails.
  for (std::size_t i = 1; i < entries.size(); ++i)
    UDB_ASSERT(consecutive ? entries[i].LogicalPosition == entries[i - 1].LogicalPosition + 1
                           : entries[i].LogicalPosition > entries[i - 1].LogicalPosition ||
                                 entries[i].LogicalPosition == 0 || entries[i - 1].LogicalPosition == 0,
               "Read ahead buffer recno's are out of sync");
  FEntries = std::move(entries);
  FFilledAt = Now();
  FHint = 0;
  FEndAfter = FEndBefore = false;
}

bool TReadAheadBuffer::Fresh() const {
  // With a lifetime of 1000 filled at 5000, the run is fresh at 5999 and stale at 6000.
  return !FEntries.empty() && Now() - FFilledAt < FLifetime;
}

std::ptrdiff_t TReadAheadBuffer::Find(TUdbAddress address) const {
  // A walk asks for the neighbour of the entry it was last given: look there
  // first.
  const std::size_t n = FEntries.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Circular scan from the hint: with 10 entries and hint 8 the order is 8, 9, 0, 1 and so on.
    const std::size_t i = (FHint + k) % n;
    if (FEntries[i].Address != address) continue;
    return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

const TReadAheadBuffer::TEntry* TReadAheadBuffer::Neighbour(TUdbAddress address, bool next) const {
  if (!Fresh()) return nullptr;
  const std::ptrdiff_t i = Find(address);
  if (i < 0) return nullptr;
  const std::ptrdiff_t j = next ? i + 1 : i - 1;
  if (j < 0 || j >= static_cast<std::ptrdiff_t>(FEntries.size())) return nullptr;
  FHint = static_cast<std::size_t>(j);
  return &FEntries[static_cast<std::size_t>(j)];
}

bool TReadAheadBuffer::IsEnd(TUdbAddress address, bool next) const {
  // Unlike Neighbour this ignores freshness and answers from whatever run was last filled.
  if (FEntries.empty()) return false;
  return (next ? FEntries.back() : FEntries.front()).Address == address;
}

}  // namespace udb
