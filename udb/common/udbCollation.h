// String order of a table's indexes.
//
// A table's `SortOrder` chooses how its string key fields compare:
//   soANSI   locale-aware comparison (ICU root collation): tertiary strength
//            when case matters, secondary strength when it does not. When the
//            shorter string is a byte prefix of the longer, the shorter sorts
//            first without asking the collator.
//   soASCII  byte-wise over the shorter length (bytes as unsigned, ASCII
//            letters folded to lower case when case does not matter); equal
//            prefixes put the shorter string first.
// Both compare UTF-8 bytes exactly as stored; no terminator is involved.
#pragma once

#include <string_view>

#include "udb/common/udbTypes.h"

namespace udb {

// Three-way string comparison: negative, 0 or positive (always -1, 0 or 1
// for the functions below). Plain function pointer so the B-tree can call it
// without indirection through std::function; nullptr means "not assigned".
using TUdbCompareFunc = int (*)(std::string_view a, std::string_view b, bool caseInsensitive);

int UdbCompareANSI(std::string_view a, std::string_view b, bool caseInsensitive);
int UdbCompareASCII(std::string_view a, std::string_view b, bool caseInsensitive);

// The comparison function of a sort order (never nullptr).
TUdbCompareFunc UdbCompareFuncFor(TSortOrder order);

}  // namespace udb
