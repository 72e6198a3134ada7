// quillory-cli run in-process (CliMain with string streams) for the cases,
// and as the built executable for exit codes and the streams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/quillory-cli/CliOptions.h"

namespace qcli {
namespace {

// Exit starts at -1 so a process run that fails to start or ends without a normal exit keeps a
// value no exit code uses.
struct TResult {
  int Exit = -1;
  std::string Out, Err;
};

// Runs CliMain in the test process with string streams standing in for stdout and stderr, so each
// case sees exactly what each stream received.
TResult Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  TResult r;
  r.Exit = CliMain(args, out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

// Shared base arguments: Monday 2025-01-06, every 2 weeks on Monday and Wednesday, 6 dates, giving
// 01-06, 01-08, then skipping the week of 01-13 for 01-20, 01-22, 02-03, 02-05.
const std::vector<std::string> Weekly = {"expand", "--start", "2025-01-06 09:00", "--repeat", "weekly",
                                         "--every", "2", "--days", "mo,we", "--count", "6"};

// Takes args by value, so Weekly itself is never changed when extra options are appended.
std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

TEST(QuilloryCliExpandTest, WeeklyEveryTwoWeeks) {
  const TResult r = Cli(Weekly);
  EXPECT_EQ(r.Exit, ExitOk) << r.Err;
  EXPECT_EQ(r.Out, "2025-01-06\n2025-01-08\n2025-01-20\n2025-01-22\n2025-02-03\n2025-02-05\n");
  EXPECT_EQ(r.Err, "");
}

// With --text the sentence comes before the dates; --duration 60 from 09:00 ends at 10:00, and the
// last of the 6 dates appears as the "until" date.
TEST(QuilloryCliExpandTest, TextPrintsTheSentenceFirst) {
  const TResult r = Cli(With(Weekly, {"--text", "--duration", "60"}));
  EXPECT_EQ(r.Exit, ExitOk) << r.Err;
  EXPECT_EQ(r.Out,
            "Occurs every 2 weeks on Monday and Wednesday effective 2025-01-06 until 2025-02-05 from 09:00 to 10:00.\n"
            "2025-01-06\n2025-01-08\n2025-01-20\n2025-01-22\n2025-02-03\n2025-02-05\n");
  // Day 31 every 2 months falls back to the month's last day: 2025-02-28, then 2025-04-30.
  const TResult due = Cli({"expand", "--start", "2024-12-31", "--repeat", "monthly", "--every", "2", "--count", "3",
                           "--text"});
  EXPECT_EQ(due.Out, "Due day 31 of every 2 months effective 2024-12-31.\n2024-12-31\n2025-02-28\n2025-04-30\n");
}

struct TCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Out;
};

TEST(QuilloryCliExpandTest, RepeatOptionsMapOntoPatterns) {
  // Each case must exit ExitOk with exactly this stdout. In "weeks from Sunday" the weeks begin on
  // Sunday, so Sunday 01-05 lies before the start and 01-19 opens the next included week. In "a
  // window" the --to date 02-03 is still printed. "a count of 0" prints nothing, not even the
  // sentence.
  const std::vector<TCase> cases = {
      {"ten dates by default", {"expand", "--start", "2025-01-01 08:00", "--repeat", "daily", "--every", "3"},
       "2025-01-01\n2025-01-04\n2025-01-07\n2025-01-10\n2025-01-13\n2025-01-16\n2025-01-19\n2025-01-22\n"
       "2025-01-25\n2025-01-28\n"},
      {"weekdays until a date", {"expand", "--start", "2025-01-03", "--repeat", "weekdays", "--until", "2025-01-07"},
       "2025-01-03\n2025-01-06\n2025-01-07\n"},
      {"weekly on the start's day", {"expand", "--start", "2025-01-08", "--repeat", "weekly", "--count", "2"},
       "2025-01-08\n2025-01-15\n"},
      {"weeks from Sunday",
       {"expand", "--start", "2025-01-06", "--repeat", "weekly", "--every", "2", "--days", "su,mo", "--week-start",
        "su", "--count", "4"},
       "2025-01-06\n2025-01-19\n2025-01-20\n2025-02-02\n"},
      {"last weekend day",
       {"expand", "--start", "2025-01-01", "--repeat", "monthly", "--pos", "last", "--of", "weekend-day", "--count",
        "3"},
       "2025-01-26\n2025-02-23\n2025-03-30\n"},
      {"yearly 29 February",
       {"expand", "--start", "2024-01-01", "--repeat", "yearly", "--month", "2", "--day", "29", "--count", "3"},
       "2024-02-29\n2025-02-28\n2026-02-28\n"},
      {"yearly fourth Thursday of November",
       {"expand", "--start", "2025-01-01", "--repeat", "yearly", "--month", "11", "--pos", "fourth", "--of", "th",
        "--count", "2"},
       "2025-11-27\n2026-11-26\n"},
      {"weekend moved to Monday",
       {"expand", "--start", "2025-01-04", "--repeat", "daily", "--weekend", "monday", "--count", "3"},
       "2025-01-06\n2025-01-07\n2025-01-08\n"},
      {"custom dates", {"expand", "--start", "2025-01-01", "--repeat", "dates", "--dates", "2025-03-01,2025-01-04"},
       "2025-01-04\n2025-03-01\n"},
      {"a window", With(Weekly, {"--from", "2025-01-09", "--to", "2025-02-03"}),
       "2025-01-20\n2025-01-22\n2025-02-03\n"},
      {"a count of 0", {"expand", "--start", "2025-01-01", "--repeat", "daily", "--count", "0", "--text"}, ""},
      {"global options after the command, another date format",
       {"expand", "--start", "06.01.2025", "--repeat", "weekly", "--days", "mo", "--count", "2",
        "--date-format", "dd.mm.yyyy", "--text"},
       "Due every Monday effective 06.01.2025.\n06.01.2025\n13.01.2025\n"},
      {"month names in the date format",
       {"--date-format", "d mmm yyyy", "expand", "--start", "31 Jan 2025 09:00", "--repeat", "monthly", "--count",
        "2"},
       "31 Jan 2025\n28 Feb 2025\n"},
      // 30 December is a Sunday in 2074 and a Monday in 1974.
      {"two-digit years in the window around --today (2025: 1975-2074)",
       {"--date-format", "dd/mm/yy", "--today", "01/01/25", "expand", "--start", "30/12/74", "--repeat", "weekdays",
        "--count", "1"},
       "31/12/74\n"},
      {"two-digit years in the window around --today (1990: 1940-2039)",
       {"--date-format", "dd/mm/yy", "--today", "01/01/90", "expand", "--start", "30/12/74", "--repeat", "weekdays",
        "--count", "1"},
       "30/12/74\n"},
      {"csv", {"--format", "csv", "expand", "--start", "2025-01-01", "--repeat", "yearly", "--count", "2"},
       "date\n2025-01-01\n2026-01-01\n"},
      {"json", {"--format", "json", "expand", "--start", "2025-01-01", "--repeat", "yearly", "--count", "2", "--text"},
       "{\"dates\": [\"2025-01-01\", \"2026-01-01\"], \"text\": \"Due every January 1 of every year effective "
       "2025-01-01.\"}\n"},
  };
  // The case name goes into every failure message so a failing row can be found in the table.
  for (const TCase& c : cases) {
    const TResult r = Cli(c.Args);
    EXPECT_EQ(r.Exit, ExitOk) << c.Name << ": " << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.Name;
  }
}

TEST(QuilloryCliExpandTest, UsageErrorsExitTwoWithAMessage) {
  // Each pair holds arguments and a piece of the expected message. The final case passes every
  // option check, but its pattern has no dates, and the model's reason is reported with the
  // "expand: " prefix.
  const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
      {{"expand", "--repeat", "daily"}, "missing --start"},
      {{"expand", "--start", "2025-01-01"}, "missing --repeat"},
      {{"expand", "--start", "2025-01-01", "--repeat", "hourly"}, "--repeat: 'hourly' is not daily"},
      {{"expand", "--start", "2025-13-01", "--repeat", "daily"}, "--start: '2025-13-01' is not a date"},
      {{"expand", "--start", "2025-01-01 25:00", "--repeat", "daily"}, "is not a time HH:MM"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "--every", "0"}, "--every: '0' is not a whole number"},
      {{"expand", "--start", "2025-01-01", "--repeat", "monthly", "--days", "mo"},
       "--days does not apply to --repeat monthly"},
      {{"expand", "--start", "2025-01-01", "--repeat", "monthly", "--pos", "last"}, "--pos needs --of"},
      {{"expand", "--start", "2025-01-01", "--repeat", "weekly", "--days", "mo,xx"}, "--days: 'xx' is not"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "--until", "2025-02-01", "--count", "3"},
       "--until and --count exclude each other"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "--bogus"}, "unknown option '--bogus'"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "--from", "2025-02-01", "--to", "2025-01-01"},
       "--from is after --to"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "extra"}, "unexpected argument 'extra'"},
      {{"expand", "--start", "2025-01-01", "--repeat", "daily", "--date-format", "yyyy"}, "must name the day"},
      {{"explode"}, "unknown command 'explode'"},
      {{"--today", "2025-02-30", "expand", "--start", "2025-01-01", "--repeat", "daily"}, "--today: '2025-02-30'"},
      {{"--format", "xml", "expand"}, "--format: 'xml' is not text, csv or json"},
      // A pattern the options can write but that has no dates: the model's reason.
      {{"expand", "--start", "2025-03-01", "--repeat", "daily", "--until", "2025-02-01"},
       "expand: The end date is before the start date."},
  };
  for (const auto& [args, message] : cases) {
    const TResult r = Cli(args);
    EXPECT_EQ(r.Exit, ExitUsage) << message;
    // Only a substring is matched, so a message may carry more text, such as the list of allowed
    // values.
    EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
    // A usage error must write nothing to stdout, whatever its cause.
    EXPECT_EQ(r.Out, "") << message;
  }
}

// -h works before or after the command, even after an invalid --start value "x", so help is
// handled before the options are validated. With no arguments at all, the usage text goes to
// stderr and the exit is ExitUsage.
TEST(QuilloryCliExpandTest, HelpForTheToolAndTheCommand) {
  const TResult tool = Cli({"--help"});
  EXPECT_EQ(tool.Exit, ExitOk);
  EXPECT_NE(tool.Out.find("Commands\n  expand --start"), std::string::npos) << tool.Out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"expand", "--help"}, {"-h", "expand"}, {"expand", "--start", "x", "-h"}}) {
    const TResult command = Cli(args);
    EXPECT_EQ(command.Exit, ExitOk);
    EXPECT_NE(command.Out.find("usage: quillory-cli [GLOBAL OPTIONS] expand --start"), std::string::npos);
    EXPECT_NE(command.Out.find("REPEAT OPTIONS"), std::string::npos);
  }
  const TResult none = Cli({});
  EXPECT_EQ(none.Exit, ExitUsage);
  EXPECT_NE(none.Err.find("usage: quillory-cli"), std::string::npos);
}

// The built executable: streams and exit status.
TResult RunExecutable(const std::string& args) {
  // Looks for quillory-cli in the test binary's own directory, found through Linux's
  // /proc/self/exe link.
  const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillory-cli").string();
  // The process id in the file name keeps stderr files from test runs going on at the same time
  // apart.
  const std::string errFile = testing::TempDir() + "quillory_cli_err_" + std::to_string(::getpid()) + ".txt";
  // args goes into the shell command as it is, so callers must quote values containing spaces, as
  // with '2025-01-06 09:00'. Only the paths are quoted here.
  const std::string command = "'" + exe + "' " + args + " 2>'" + errFile + "'";
  TResult r;
  // popen reads only stdout; stderr goes to the file through the shell redirection above.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.Out.append(buffer, n);
  // pclose waits for the process and returns its wait status, or -1 on failure.
  const int status = pclose(pipe);
  // Exit is set only for a normal exit; a process killed by a signal keeps -1.
  if (status != -1 && WIFEXITED(status)) r.Exit = WEXITSTATUS(status);
  // The stderr file is read only after pclose, once the process has finished writing it.
  if (FILE* err = fopen(errFile.c_str(), "r")) {
    while ((n = fread(buffer, 1, sizeof buffer, err)) > 0) r.Err.append(buffer, n);
    fclose(err);
  }
  return r;
}

// Checks the real exit codes, 0 and 2, and the stream split. Without --duration, the sentence's
// end time equals the start time, so it reads 09:00 to 09:00.
TEST(QuilloryCliProcessTest, ExpandsAndReportsUsageErrors) {
  const TResult ok = RunExecutable("expand --start '2025-01-06 09:00' --repeat weekly --every 2 --days mo,we --count 6 --text");
  EXPECT_EQ(ok.Exit, 0) << ok.Err;
  EXPECT_EQ(ok.Out,
            "Occurs every 2 weeks on Monday and Wednesday effective 2025-01-06 until 2025-02-05 from 09:00 to 09:00.\n"
            "2025-01-06\n2025-01-08\n2025-01-20\n2025-01-22\n2025-02-03\n2025-02-05\n");
  const TResult bad = RunExecutable("expand --start 2025-01-06 --repeat weekly --days xx");
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_EQ(bad.Out, "");
  EXPECT_NE(bad.Err.find("--days: 'xx' is not"), std::string::npos) << bad.Err;
}

}  // namespace
}  // namespace qcli
