// Shared parts of the `udb` command-line tool: global options, the command
// table entry type, argument helpers and the usage error.
//
// Exit status: 0 success; 1 engine error (full message on stderr); 2 usage error.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace udbcli {

constexpr int ExitOk = 0;
constexpr int ExitEngineError = 1;
constexpr int ExitUsage = 2;

// The global options. The key and the password come from --key-file /
// --password-file (a file, or "-" for standard input: the first line), from
// UDB_KEY / UDB_PASSWORD in the environment, or from --key / --password on
// the command line, which every user of the machine can read in the process
// list (kept for old scripts, with a warning). Both are wiped when the
// options go.
struct TGlobalOptions {
  TGlobalOptions() = default;
  TGlobalOptions(const TGlobalOptions&) = delete;
  TGlobalOptions& operator=(const TGlobalOptions&) = delete;
  TGlobalOptions(TGlobalOptions&&) = default;
  TGlobalOptions& operator=(TGlobalOptions&&) = default;
  ~TGlobalOptions();

  std::string Key;       // database master key
  std::string User;      // --user
  std::string Password;  // that user's password
  std::string DateFormat = "yyyy-mm-dd";
  bool HasKey = false;
};

// Environment variables the key and the password may come from.
inline constexpr const char* KeyVariable = "UDB_KEY";
inline constexpr const char* PasswordVariable = "UDB_PASSWORD";

// A usage error: the message goes to stderr with the command's synopsis, exit 2.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Arguments of one command after the command name: positionals in order and
// `--name value` options from the command's own option list.
class TCommandArgs {
public:
  // `valueOptions` are the option names ("--level") that take a value;
  // `flagOptions` those that do not. Anything else starting with "--" is a usage error.
  TCommandArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions = {});
  const std::vector<std::string>& Positionals() const { return FPositionals; }
  bool Has(const std::string& option) const { return FOptions.count(option) != 0; }
  // The last value given for the option, or `fallback`.
  std::string Value(const std::string& option, const std::string& fallback = {}) const;
  // Every value given for a repeatable option, in order.
  std::vector<std::string> Values(const std::string& option) const;
  // REQUIRES exactly `count` positionals, else a usage error naming `what`.
  void ExpectPositionals(std::size_t count, const char* what) const;

private:
  std::vector<std::string> FPositionals;
  std::map<std::string, std::string> FOptions;
  std::map<std::string, std::vector<std::string>> FAllValues;
};

struct TCommand {
  const char* Name;
  const char* Synopsis;     // "create FILE [--level 0|1|2] ..."
  const char* Description;  // one or more lines for `udb COMMAND --help`
  int (*Run)(const TGlobalOptions& global, const std::vector<std::string>& args);
};

// Commands, one file per group (cmd_*.cpp).
int RunCreate(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunInfo(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunTables(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunCreateTable(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunSchema(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunCheck(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunAddGroup(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunAddUser(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunGrant(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunInsert(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunImport(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunDump(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunCount(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunUpdate(const TGlobalOptions& global, const std::vector<std::string>& args);
int RunDelete(const TGlobalOptions& global, const std::vector<std::string>& args);

// "YYYY-MM-DD HH:MM:SS" of a day count.
std::string FormatDayCount(double dayCount);

}  // namespace udbcli
