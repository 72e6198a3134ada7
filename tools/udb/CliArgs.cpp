/*
 * Splits a command's arguments into options and positionals and formats day counts as date-time
 * text. TCommandArgs checks each "--" argument against the value and flag lists it is given,
 * throws EUsageError for unknown options, and offers lookups through Value, Values and
 * ExpectPositionals. TGlobalOptions passes its Key and Password to udb::UdbWipe when it is
 * destroyed.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tools/udb/UdbCli.h"
#include "udb/common/udbCrypto.h"

namespace udbcli {

TGlobalOptions::~TGlobalOptions() {
  udb::UdbWipe(Key);
  udb::UdbWipe(Password);
}

TCommandArgs::TCommandArgs(const std::vector<std::string>& args,
                           const std::vector<std::string>& valueOptions,
                           const std::vector<std::string>& flagOptions) {
  // Plain linear search; the option lists are short.
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only arguments longer than "--" count as options, so "--" alone and single-dash words such
    // as "-h" become positionals.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (contains(valueOptions, a)) {
        // The following argument is taken as the value even when it starts with "--".
        if (i + 1 >= args.size()) throw EUsageError("option " + a + " needs a value");
        FOptions[a] = args[++i];
        // When a value option repeats, FOptions keeps the last value and FAllValues keeps every
        // value in order.
        FAllValues[a].push_back(FOptions[a]);
      } else if (contains(flagOptions, a)) {
        // A present flag maps to an empty string, so Value tells it apart from an absent flag only
        // when the fallback is not empty.
        FOptions[a] = "";
      } else {
        throw EUsageError("unknown option '" + a + "'");
      }
    } else {
      FPositionals.push_back(a);
    }
  }
}

std::string TCommandArgs::Value(const std::string& option, const std::string& fallback) const {
  auto it = FOptions.find(option);
  return it == FOptions.end() ? fallback : it->second;
}

std::vector<std::string> TCommandArgs::Values(const std::string& option) const {
  auto it = FAllValues.find(option);
  return it == FAllValues.end() ? std::vector<std::string>{} : it->second;
}

void TCommandArgs::ExpectPositionals(std::size_t count, const char* what) const {
  if (FPositionals.size() < count) throw EUsageError(std::string("missing ") + what);
  // FPositionals[count] is the first argument past the expected number.
  if (FPositionals.size() > count)
    throw EUsageError("unexpected argument '" + FPositionals[count] + "'");
}

std::string FormatDayCount(double dayCount) {
  if (!std::isfinite(dayCount) || dayCount < -693593 || dayCount > 2958466) return "(invalid)";
  // The day count is local wall-clock time: format it without a zone shift.
  double seconds = std::round((dayCount - 25569.0) * 86400.0);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r applies no zone offset, which keeps the wall-clock time unchanged.
  if (gmtime_r(&t, &tm) == nullptr) return "(invalid)";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace udbcli
