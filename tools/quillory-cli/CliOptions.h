// Shared parts of `quillory-cli`: exit codes, the usage error, global
// options, the per-command argument reader, dates and times in the user's
// format, and the command table entry. Each command is one function
// (Cmd*.cpp) registered in CliMain.cpp.
//
// Exit status: 0 success; 1 an engine or file error; 2 a usage error (also an
// invalid pattern); 3 refused by the planner's rules.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/FormatSettings.h"
#include "calendar/model/qkDateList.h"

namespace qcli {

constexpr int ExitOk = 0;
constexpr int ExitError = 1;
constexpr int ExitUsage = 2;
constexpr int ExitRefused = 3;

// A usage error: the message goes to standard error with the command's
// synopsis; exit 2.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TOutputFormat { Text, Csv, Json };

// Dates in arguments and output, in a format of base/FormatSettings.h's
// letters: d dd (day), m mm (month), mmm mmmm (month name), yy yyyy (year),
// ddd dddd (a day name, read and ignored), quoted and other characters as
// they are. Reading is strict: the text must follow the format exactly.
class TDateFormat {
 public:
  // REQUIRES: `format` names a day, a month and a year (else EUsageError).
  explicit TDateFormat(std::string format, int currentYear);
  const std::string& Format() const { return FFormat; }

  // Reads a date; EUsageError naming `what` when the text is not one.
  cal::TqkDay Parse(std::string_view text, const char* what) const;
  std::string Print(cal::TqkDay day) const;
  // The settings for texts of the calendar model: US-English names, this date
  // format, times as HH:MM on the 24-hour clock.
  const base::TFormatSettings& Settings() const { return FSettings; }

 private:
  std::string FFormat;
  int FCurrentYear;
  base::TFormatSettings FSettings;
};

struct TGlobalOptions {
  std::string PasswordFile;              // --password-file F ("-": standard input)
  std::string DateFormat = "yyyy-mm-dd"; // --date-format
  TOutputFormat Format = TOutputFormat::Text;
  std::string Today;                     // --today DATE, as given (read with the date format)
};

// What a command runs with.
struct TCliContext {
  TGlobalOptions Global;
  std::ostream& Out;
  std::ostream& Err;
  // Today: --today when given, else the system's local date.
  cal::TqkDay Today() const;
  // The date format of --date-format (current year from Today()).
  TDateFormat Dates() const;
};

// Arguments of one command after its name: positionals in order and options
// from the command's own lists. Options may come in any order.
class TCommandArgs {
 public:
  // `valueOptions` take a value ("--every 2"), `flagOptions` do not. Anything
  // else beginning with "--" is a usage error; so is an option given twice.
  TCommandArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions = {});
  const std::vector<std::string>& Positionals() const { return FPositionals; }
  bool Has(const std::string& option) const { return FOptions.count(option) != 0; }
  std::string Value(const std::string& option, const std::string& fallback = {}) const;
  // REQUIRES exactly `count` positionals, else a usage error naming `what`.
  void ExpectPositionals(std::size_t count, const char* what) const;

 private:
  std::vector<std::string> FPositionals;
  std::map<std::string, std::string> FOptions;
};

// A whole number in [min, max]; EUsageError naming the option otherwise.
int ParseInteger(std::string_view text, int min, int max, const std::string& option);
// "HH:MM" on the 24-hour clock, as a fraction of a day.
double ParseTime(std::string_view text, const std::string& option);
// "D HH:MM" (or "D" alone, at 00:00) as a date-time.
double ParseDateTime(std::string_view text, const TDateFormat& dates, const std::string& option);

struct TCommand {
  const char* Name;
  const char* Synopsis;     // "expand --start \"D HH:MM\" REPEAT OPTIONS ..."
  const char* Description;  // for `quillory-cli COMMAND --help`
  int (*Run)(const TCliContext& context, const std::vector<std::string>& args);
};

// The whole tool: global options anywhere, then the command. Testable: output
// goes to `out` and `err`.
int CliMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Commands.
int RunExpand(const TCliContext& context, const std::vector<std::string>& args);
extern const char* const ExpandSynopsis;
extern const char* const ExpandDescription;

// Journal and planner commands (Cmd*.cpp beside JournalSession.h).
#define QCLI_DECLARE_COMMAND(Name)                                                \
  int Run##Name(const TCliContext& context, const std::vector<std::string>& args); \
  extern const char* const Name##Synopsis;                                          \
  extern const char* const Name##Description;
QCLI_DECLARE_COMMAND(New)
QCLI_DECLARE_COMMAND(Entry)
QCLI_DECLARE_COMMAND(Entries)
QCLI_DECLARE_COMMAND(Search)
QCLI_DECLARE_COMMAND(Add)
QCLI_DECLARE_COMMAND(Task)
QCLI_DECLARE_COMMAND(Agenda)
QCLI_DECLARE_COMMAND(Tasks)
QCLI_DECLARE_COMMAND(Set)
QCLI_DECLARE_COMMAND(Delete)
QCLI_DECLARE_COMMAND(ExportIcs)
QCLI_DECLARE_COMMAND(ImportIcs)
QCLI_DECLARE_COMMAND(Check)
#undef QCLI_DECLARE_COMMAND

}  // namespace qcli
