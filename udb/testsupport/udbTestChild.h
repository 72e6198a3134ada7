// Test helpers for lock tests: a forked child process talking to the test
// through two pipes, and a temporary folder. Header-only, tests only.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "udb/testsupport/udbTempDir.h"

namespace udb::testing {

// Runs `body` in a forked child. Parent and child exchange single characters:
// each side's Send() reaches the other side's Receive(). The child ends with
// _exit(body's result), or 99 when the body throws; it never returns into
// the test framework.
class TTestChild {
public:
  explicit TTestChild(const std::function<int(TTestChild&)>& body) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      FIsChild = true;
      ::close(toChild[1]);
      ::close(toParent[0]);
      FReadFd = toChild[0];
      FWriteFd = toParent[1];
      int code = 99;
      try {
        code = body(*this);
      } catch (...) {
      }
      ::_exit(code);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    FReadFd = toParent[0];
    FWriteFd = toChild[1];
  }
  ~TTestChild() {
    if (FPid > 0 && !FJoined) Kill();
    ::close(FReadFd);
    ::close(FWriteFd);
  }
  TTestChild(const TTestChild&) = delete;
  TTestChild& operator=(const TTestChild&) = delete;

  bool Started() const { return FPid > 0; }
  void Send(char c) { (void)!::write(FWriteFd, &c, 1); }
  // The next character from the other side, or '\0' on timeout or when the
  // other side has gone.
  char Receive(int timeoutMs = 5000) {
    pollfd p{FReadFd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return '\0';
    char c = '\0';
    return ::read(FReadFd, &c, 1) == 1 ? c : '\0';
  }
  // Parent: waits for the child; its exit code, or 128 + signal.
  int Join() {
    int status = 0;
    FJoined = true;
    if (::waitpid(FPid, &status, 0) != FPid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
  }
  // Parent: ends the child at once (no clean-up runs in it) and reaps it.
  void Kill() {
    ::kill(FPid, SIGKILL);
    Join();
  }

private:
  pid_t FPid = -1;
  bool FIsChild = false;
  bool FJoined = false;
  int FReadFd = -1;
  int FWriteFd = -1;
};


}  // namespace udb::testing
