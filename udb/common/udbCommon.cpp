/*
 * Implements the engine's raise path and its process-wide log. UdbRaise and its printf-style
 * wrappers look the code up in the error table, write one line to the TDBLogger singleton, then
 * throw EUdbDatabaseError with the two-line message from UdbFormatErrorMessage. UdbAssertFailed
 * follows the same log-then-throw order for EUdbAssertion. TDBLogger keeps a bounded list of lines
 * and named counters behind one mutex, and saves the lines on destruction when a file name is set.
 * UdbAccountName caches the effective user's name per user id.
 */
#include "udb/common/udbCommon.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include "base/DateTime.h"
#include "base/FormatSettings.h"

namespace udb {

// The table message and the full message arrive separately: what() carries the banner form, while
// ErrorMessage() holds the table text alone.
EUdbDatabaseError::EUdbDatabaseError(int code, std::string tableMessage, std::string context,
                                     std::string customText, std::string caller,
                                     const std::string& fullMessage)
    : std::runtime_error(fullMessage),
      FErrorCode(code),
      FErrorMessage(std::move(tableMessage)),
      FContext(std::move(context)),
      FCustomText(std::move(customText)),
      FCaller(std::move(caller)) {}

EUdbAssertion::EUdbAssertion(const std::string& message, const char* unit, int line)
    : std::logic_error(message + " (" + unit + ", line " + std::to_string(line) + ")"),
      FUnit(unit),
      FLine(line) {}

static std::string FormatV(const char* format, va_list args);

std::string UdbFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

static const char* const kEngineBanner = "The Vessora database engine raised an error";

std::string UdbFormatErrorMessage(int code, std::string_view tableMessage, std::string_view text) {
  std::string msg = kEngineBanner;
  msg += "\r\n";
  // With text, code 0x2501 and "t" give " Not enough Memory for this op  (error code #9473) - t".
  // Without text, the table message follows the code instead.
  if (!text.empty())
    msg += UdbFormat(" %.*s (error code #%d) - %.*s", static_cast<int>(tableMessage.size()),
                     tableMessage.data(), code, static_cast<int>(text.size()), text.data());
  else
    msg += UdbFormat(" (error code #%d). %.*s", code, static_cast<int>(tableMessage.size()),
                     tableMessage.data());
  return msg;
}

void UdbRaise(int code, std::string_view context, std::string_view text, std::string_view caller) {
  const TUdbErrorEntry& entry = UdbFindErrorEntry(code);
  // The caller is copied because %20s needs a NUL-terminated string, which a string_view need not
  // be; text goes through %.*s for the same reason.
  std::string callerName(caller);
  // Logging comes before the throw, so a raise is recorded even if the exception is swallowed. The
  // log shows the entry's code (65535 for an unknown code), while the exception keeps the raised
  // one.
  TDBLogger::Instance().Log(
      context, UdbFormat("Exception:  Caller %20s ErrCode %5d [ErrContext %s]. CustomMsg %.*s",
                         callerName.c_str(), entry.Code, entry.Message,
                         static_cast<int>(text.size()), text.data()));
  throw EUdbDatabaseError(code, entry.Message, std::string(context), std::string(text), callerName,
                          UdbFormatErrorMessage(code, entry.Message, text));
}

static std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass with a null buffer only measures the length. It works on a copy because a
  // va_list can be consumed only once.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    // One extra byte holds the terminator that vsnprintf writes; it is trimmed off again
    // afterwards. When n <= 0, for example on a format error, the result stays empty.
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
  }
  return text;
}

void UdbRaiseFmt(int code, std::string_view context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  UdbRaise(code, context, text);
}

void UdbRaiseFmtBy(int code, std::string_view context, std::string_view caller,
                   const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  UdbRaise(code, context, text, caller);
}

void UdbAssertFailed(const std::string& message, const char* unit, int line) {
  TDBLogger::Instance().Log("Assertion", message + " (" + unit + ":" + std::to_string(line) + ")");
  throw EUdbAssertion(message, unit, line);
}

// ---------------------------------------------------------------------------
// TDBLogger

TDBLogger& TDBLogger::Instance() {
  // Created on first use and destroyed at process exit, which is when the destructor saves the log
  // file.
  static TDBLogger logger;
  return logger;
}

TDBLogger::~TDBLogger() {
  // The bool result of SaveToFile is ignored here, so a file that cannot be written is skipped
  // without a throw.
  if (!FLogFileName.empty()) SaveToFile(FLogFileName);
}

// Current local date and time in the locale's short date and long time formats.
// Logging sits on the raise path, so it must not throw: should formatting fail,
// a fixed numeric form is used instead.
static std::string LogTimeStamp() {
  try {
    return base::DateTimeToStr(base::Now());
  } catch (const std::exception&) {
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  // strftime returns 0 when the text does not fit, and the line is then logged with an empty
  // stamp.
  if (std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &local) == 0) return {};
  return stamp;
}

void TDBLogger::Log(std::string_view name, std::string_view message) {
  const std::string stamp = LogTimeStamp();
  // The stamp and the formatting happen before the lock is taken, so the critical section covers
  // only the list update.
  std::string line =
      UdbFormat("%10s; %30.*s : %.*s", stamp.c_str(), static_cast<int>(name.size()), name.data(),
                static_cast<int>(message.size()), message.data());
  std::lock_guard<std::mutex> guard(FLock);
  while (FLines.size() > MaxLines) FLines.erase(FLines.begin());
  FLines.push_back(std::move(line));
}

void TDBLogger::Count(std::string_view name, std::int64_t increment) {
  std::lock_guard<std::mutex> guard(FLock);
  // The transparent comparator std::less<> lets a string_view search the map without building a
  // string. A new name starts at the increment itself.
  auto it = FCounters.find(name);
  if (it == FCounters.end())
    FCounters.emplace(std::string(name), increment);
  else
    it->second += increment;
}

std::vector<std::string> TDBLogger::Lines() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FLines;
}

std::size_t TDBLogger::LineCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FLines.size();
}

std::int64_t TDBLogger::Counter(std::string_view name) const {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FCounters.find(name);
  return it == FCounters.end() ? 0 : it->second;
}

void TDBLogger::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FLines.clear();
  FCounters.clear();
}

void TDBLogger::SetLogFileName(std::string fileName) {
  std::lock_guard<std::mutex> guard(FLock);
  FLogFileName = std::move(fileName);
}

bool TDBLogger::SaveToFile(const std::string& fileName) const {
  // The file is opened and truncated before the lock is taken. The result reflects the stream
  // state after every line is written.
  std::ofstream out(fileName, std::ios::trunc);
  if (!out) return false;
  std::lock_guard<std::mutex> guard(FLock);
  for (const auto& l : FLines) out << l << '\n';
  return static_cast<bool>(out);
}

std::string UdbAccountName() {
  static std::mutex guard;
  static bool known = false;
  static uid_t knownUid = 0;
  static std::string knownName;
  const uid_t uid = geteuid();
  std::lock_guard<std::mutex> lock(guard);
  // Queries again when the effective uid has changed since the last call. The mutex also
  // serialises getpwuid, whose result points into storage shared between calls.
  if (!known || knownUid != uid) {
    const struct passwd* pw = getpwuid(uid);
    knownName = pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "";
    knownUid = uid;
    known = true;
  }
  return knownName;
}

}  // namespace udb
