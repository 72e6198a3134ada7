// Shared by the fuzz targets: which exceptions count as the engine refusing
// its input (expected) and which count as a fault.
//
// Expected: the engine's error (EUdbDatabaseError), its plain exception
// (EUdbException), the evaluator's division by zero, the conversion
// errors of base (EConvertError, EVariantError) and the dataset framework's
// refusals (EDatabaseError, EAbort). An internal consistency
// check (EUdbAssertion) is also an orderly refusal: it is caught unless
// QUILLORY_FUZZ_STRICT_ASSERT=1 is set in the environment, which turns it
// into a crash so that assertions reachable from input can be listed.
// Anything else (std::out_of_range from a checked index, bad_alloc, ...)
// escapes and libFuzzer reports it as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "base/Errors.h"
#include "udb/common/udbCommon.h"
#include "udb/dataset/dbErrors.h"
#include "udb/filter/udbExprEvaluator.h"

namespace quillory_fuzz {

inline bool StrictAssertions() {
  static const bool strict = [] {
    const char* v = std::getenv("QUILLORY_FUZZ_STRICT_ASSERT");
    return v != nullptr && v[0] == '1';
  }();
  return strict;
}

// Runs `action`; returns false when it raised an expected exception.
inline bool RunGuarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const udb::EUdbDatabaseError&) {
  } catch (const udb::EUdbException&) {
  } catch (const udb::EZeroDivide&) {
  } catch (const base::EConvertError&) {
  } catch (const base::EVariantError&) {
  } catch (const udb::EDatabaseError&) {
  } catch (const udb::EAbort&) {
  } catch (const udb::EUdbAssertion& e) {
    if (StrictAssertions()) {
      std::fprintf(stderr, "EUdbAssertion: %s (%s, line %d)\n", e.what(), e.Unit().c_str(), e.Line());
      std::abort();
    }
  }
  return false;
}

}  // namespace quillory_fuzz
