// Scope guard: runs a clean-up when a scope ends, on return and on an
// exception alike.
//
//   FUpdating = true;
//   TScopeExit updated([this] { FUpdating = false; });
//   UpdateData();  // may throw; FUpdating is reset either way
//
// For clean-ups that cannot fail (resetting a flag, restoring a saved value,
// calling what swallows its own errors). The clean-up runs in a destructor:
// one that throws ends the program, so a clean-up that may fail (posting,
// notifying observers) stays an explicit try/catch.
#pragma once

#include <utility>

namespace base {

template <typename TCleanUp>
class TScopeExit {
public:
  explicit TScopeExit(TCleanUp cleanUp) : FCleanUp(std::move(cleanUp)) {}
  ~TScopeExit() {
    if (FActive) FCleanUp();
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

  // The clean-up will not run: for one that is only wanted when the scope is
  // left by an exception, call Release() once the work has succeeded.
  void Release() { FActive = false; }

private:
  TCleanUp FCleanUp;
  bool FActive = true;
};

}  // namespace base
