/*
 * Tests TScopeExit: the clean-up runs exactly once when the scope ends normally or by an
 * exception, and not at all after Release.
 */
#include "base/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace base {
namespace {

TEST(ScopeGuard, RunsOnceWhenTheScopeEndsNormally) {
  int runs = 0;
  {
    TScopeExit guard([&] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, RunsWhenAnExceptionLeavesTheScope) {
  int runs = 0;
  auto work = [&] {
    TScopeExit guard([&] { ++runs; });
    throw std::runtime_error("failed");
  };
  EXPECT_THROW(work(), std::runtime_error);
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, ReleasedGuardDoesNothing) {
  int runs = 0;
  auto work = [&](bool fail) {
    TScopeExit undo([&] { ++runs; });
    if (fail) throw std::runtime_error("failed");
    // Reached only when no exception is thrown, so the failing call still runs the undo, as the
    // last check shows.
    undo.Release();
  };
  work(false);
  EXPECT_EQ(runs, 0);
  EXPECT_THROW(work(true), std::runtime_error);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace base
