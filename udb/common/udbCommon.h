// Engine-wide error type, raise helpers, internal assertions and the in-memory log.
//
// Every failure the engine detects is raised as EUdbDatabaseError through
// UdbRaise, which also writes the raise to TDBLogger. Keep that path in one
// place: never `throw EUdbDatabaseError` directly.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "udb/common/udbErrorCodes.h"

namespace udb {

// The one exception class of the engine.
//   ErrorCode():    the code that was raised (even when it is not in the table)
//   ErrorMessage(): the table message of that code ("Error code unknown" when absent)
//   Context():      the failing operation, "TDiskMgr.Open" style
//   CustomText():   the raise's own text, may be empty
//   Caller():       name of the raising object, may be empty
//   what():         the full two-line message
class EUdbDatabaseError : public std::runtime_error {
public:
  EUdbDatabaseError(int code, std::string tableMessage, std::string context,
                    std::string customText, std::string caller, const std::string& fullMessage);
  int ErrorCode() const { return FErrorCode; }
  const std::string& ErrorMessage() const { return FErrorMessage; }
  const std::string& Context() const { return FContext; }
  const std::string& CustomText() const { return FCustomText; }
  const std::string& Caller() const { return FCaller; }

private:
  int FErrorCode;
  std::string FErrorMessage;
  std::string FContext;
  std::string FCustomText;
  std::string FCaller;
};

// Internal consistency check failure: our own bug, never expected to fire.
// Carries the message, the engine unit ("udbDisk") and the source line.
class EUdbAssertion : public std::logic_error {
public:
  EUdbAssertion(const std::string& message, const char* unit, int line);
  const std::string& Unit() const { return FUnit; }
  int Line() const { return FLine; }

private:
  std::string FUnit;
  int FLine;
};

// An ordinary (non-engine) exception with a message of its own, for the few
// routines that raise one instead of an engine error.
class EUdbException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Error table lookup. Entry 0 (and the last entry) is the fallback
// (0xFFFF, "Error code unknown").
struct TUdbErrorEntry {
  std::uint16_t Code;
  const char* Message;
};
// The first table entry whose code is `code`, or the fallback entry.
const TUdbErrorEntry& UdbFindErrorEntry(int code);
// Number of entries in the table, fallbacks included (318).
int UdbErrorTableSize();
const TUdbErrorEntry& UdbErrorTableEntry(int index);

// Builds the exception's full message (no logging, no throw):
//   "The Vessora database engine raised an error" CR LF, then
//   " <table message> (error code #<code>) - <text>"  when text is not empty,
//   " (error code #<code>). <table message>"          otherwise.
std::string UdbFormatErrorMessage(int code, std::string_view tableMessage, std::string_view text);

// Raise (code, context, text, caller): looks the code up (UdbFindErrorEntry), logs
// under the name `context` the line
//   "Exception:  Caller %20s ErrCode %5d [ErrContext %s]. CustomMsg %s"
// of (caller, the entry's code, the entry's message, text) and throws
// EUdbDatabaseError with `code` itself (not the entry's) and the entry's message.
// `caller` is the raising object's component name, else its class name, else empty.
[[noreturn]] void UdbRaise(int code, std::string_view context, std::string_view text = {},
                           std::string_view caller = {});
// printf-style form of UdbRaise.
[[noreturn]] void UdbRaiseFmt(int code, std::string_view context, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// printf-style form of UdbRaise with the raising object's name.
[[noreturn]] void UdbRaiseFmtBy(int code, std::string_view context, std::string_view caller,
                                const char* format, ...) __attribute__((format(printf, 4, 5)));

[[noreturn]] void UdbAssertFailed(const std::string& message, const char* unit, int line);

// UDB_ASSERT(cond, "message") in a file that defines UDB_UNIT ("udbDisk").
#define UDB_ASSERT(cond, msg)                                                                     \
  do {                                                                                            \
    if (!(cond)) ::udb::UdbAssertFailed((msg), UDB_UNIT, __LINE__);                               \
  } while (0)

std::string UdbFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The effective user's account name from the account database (NSS:
// /etc/passwd and beyond), asked once per process and user id; empty when
// the account has no name.
std::string UdbAccountName();

// The process-wide engine log. Thread-safe: every call takes the lock.
//   - Lines are "%10s; %30s : %s" of (now as base::DateTimeToStr gives it: the
//     short date and long time formats of base::FormatSettings(), name, message).
//   - Before a line is added the oldest is dropped while more than 500 are present,
//     so at most 501 lines remain.
//   - Named counters start at 0.
//   - When destroyed with a log file name set, the lines are saved to that file.
class TDBLogger {
public:
  static constexpr std::size_t MaxLines = 500;

  static TDBLogger& Instance();

  TDBLogger() = default;
  ~TDBLogger();
  TDBLogger(const TDBLogger&) = delete;
  TDBLogger& operator=(const TDBLogger&) = delete;

  void Log(std::string_view name, std::string_view message);
  void Count(std::string_view name, std::int64_t increment = 1);

  std::vector<std::string> Lines() const;
  std::size_t LineCount() const;
  std::int64_t Counter(std::string_view name) const;
  void Clear();

  void SetLogFileName(std::string fileName);
  bool SaveToFile(const std::string& fileName) const;

private:
  mutable std::mutex FLock;
  std::vector<std::string> FLines;  // oldest first
  std::map<std::string, std::int64_t, std::less<>> FCounters;
  std::string FLogFileName;
};

}  // namespace udb
