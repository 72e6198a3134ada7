// TReadAheadBuffer: consecutive records of a table's current index read in
// one access bracket, served one by one to later "next" / "prior" requests
// without locking the table again.
//
// Entries are kept in index order (ascending logical positions, which must be
// consecutive: assertion "Read ahead buffer recno's are out of sync"; records
// of a filter's result list need only ascend where they are known, not 0). Each holds the record address,
// its logical position, the record image and its key (entries of a filter's
// result list leave the key to be built from the image). The buffer is fresh for Lifetime() milliseconds after Fill (10 000 by
// default) on its clock; an expired buffer answers nothing. Its owner empties
// it on every change to the table (its own writes, a changed table header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "udb/index/udbBTree.h"
#include "udb/common/udbTypes.h"

namespace udb {

// Milliseconds of a monotonic clock. Tests inject one they can move.
using TUdbMillisecondClock = std::function<std::uint64_t()>;
std::uint64_t UdbSteadyMilliseconds();

class TReadAheadBuffer {
public:
  static constexpr std::uint32_t DefaultLifetime = 10000;

  struct TEntry {
    TUdbAddress Address = 0;
    int LogicalPosition = 0;
    std::vector<std::uint8_t> Image;  // the record image
    TIndexKey Key;                    // the entry of the current index
    bool KeyKnown = true;             // false: Key is empty, build it from Image
  };

  // An empty clock means UdbSteadyMilliseconds.
  explicit TReadAheadBuffer(TUdbMillisecondClock clock = {});

  void SetClock(TUdbMillisecondClock clock);
  void SetLifetime(std::uint32_t milliseconds) { FLifetime = milliseconds; }
  std::uint32_t Lifetime() const { return FLifetime; }

  // Replaces the contents (index order) and stamps the fill time. Entries of
  // a filter's result list (`consecutive` false) may skip positions.
  void Fill(std::vector<TEntry> entries, bool consecutive = true);
  void Clear() { FEntries.clear(); }
  // The fill reached the end of the index (or range, or result list) in the
  // direction of travel (`next`): nothing follows its last entry there.
  void MarkEnd(bool next) { (next ? FEndAfter : FEndBefore) = true; }
  int Count() const { return static_cast<int>(FEntries.size()); }
  // Not empty and younger than Lifetime().
  bool Fresh() const;
  // While fresh: the entry after (next) or before (!next) the one whose
  // record is at `address`; nullptr when there is none or the buffer expired.
  const TEntry* Neighbour(TUdbAddress address, bool next) const;
  // Whether the record at `address` is the buffer's last entry in the
  // direction of travel (a caller walking on has used it up).
  bool IsEnd(TUdbAddress address, bool next) const;
  // While fresh: the record at `address` is the last entry in the direction
  // of travel and the fill found nothing beyond it.
  bool EndFollows(TUdbAddress address, bool next) const {
    return (next ? FEndAfter : FEndBefore) && Fresh() && IsEnd(address, next);
  }

private:
  std::uint64_t Now() const;
  std::ptrdiff_t Find(TUdbAddress address) const;

  TUdbMillisecondClock FClock;
  std::uint32_t FLifetime = DefaultLifetime;
  std::uint64_t FFilledAt = 0;
  std::vector<TEntry> FEntries;
  mutable std::size_t FHint = 0;  // the entry served last
  bool FEndAfter = false, FEndBefore = false;
};

}  // namespace udb
