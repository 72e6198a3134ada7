/*
 * Provides the two three-way string comparisons behind a table's sort order, and the lookup that
 * picks one of them. The locale-aware comparison settles byte-prefix cases itself and asks one of
 * two shared ICU root collators only when the bytes differ inside the common length. Those
 * collators are built lazily in function-local statics. The byte-wise comparison keeps no state.
 */
#include "udb/common/udbCollation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <memory>

#include "udb/common/udbCommon.h"

// Names this unit in the text that UDB_ASSERT gives a failed check.
#define UDB_UNIT "udbCollation"

namespace udb {

namespace {

// One collator per strength, created once: opening a collator loads the
// tailoring data and is far too slow to do per comparison. Comparing with a
// finished collator is const and safe to share.
std::unique_ptr<icu::Collator> MakeCollator(icu::Collator::ECollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  // A failed open trips the assertion, so callers never receive a null collator.
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  UDB_ASSERT(U_SUCCESS(status) && c, "ICU collator could not be created");
  c->setStrength(strength);
  return c;
}

const icu::Collator& CaseSensitiveCollator() {
  // A function-local static is initialised once, on first use, and C++ makes that initialisation
  // thread-safe.
  static const std::unique_ptr<icu::Collator> c = MakeCollator(icu::Collator::TERTIARY);
  return *c;
}

const icu::Collator& CaseInsensitiveCollator() {
  static const std::unique_ptr<icu::Collator> c = MakeCollator(icu::Collator::SECONDARY);
  return *c;
}

// Collapses any int to -1, 0 or 1, which is the range the header promises.
inline int Sign(int v) { return (v > 0) - (v < 0); }

inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

int UdbCompareANSI(std::string_view a, std::string_view b, bool caseInsensitive) {
  const std::size_t n = std::min(a.size(), b.size());
  // For "abc" against "abcd" the first n = 3 bytes match, so the sizes decide the result (-1)
  // without ICU; equal strings give 0.
  if (a.compare(0, n, b, 0, n) == 0) {
    // One is a prefix of the other (or they are equal).
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  const icu::Collator& coll = caseInsensitive ? CaseInsensitiveCollator() : CaseSensitiveCollator();
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      coll.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  UDB_ASSERT(U_SUCCESS(status), "ICU string comparison failed");
  return Sign(static_cast<int>(r));
}

int UdbCompareASCII(std::string_view a, std::string_view b, bool caseInsensitive) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (caseInsensitive) {
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
    }
    // Bytes compare unsigned. "\xC3\xA9" therefore sorts after "f" because 0xC3 > 0x66.
    // Case-sensitive "a" against "B" gives 1 (0x61 > 0x42), but folded it gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TUdbCompareFunc UdbCompareFuncFor(TSortOrder order) {
  return order == soASCII ? &UdbCompareASCII : &UdbCompareANSI;
}

}  // namespace udb
