// The command table, the global options and the error handling of
// quillory-cli. Global options may stand before or after the command.
#include <exception>

#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/CmdJournalFiles.h"
#include "tools/quillory-cli/JournalSession.h"

namespace qcli {

namespace {

// One entry per command; add new commands here.
const TCommand Commands[] = {
    {"expand", ExpandSynopsis, ExpandDescription, RunExpand},
    {"new", NewSynopsis, NewDescription, RunNew},
    {"entry", EntrySynopsis, EntryDescription, RunEntry},
    {"entries", EntriesSynopsis, EntriesDescription, RunEntries},
    {"search", SearchSynopsis, SearchDescription, RunSearch},
    {"add", AddSynopsis, AddDescription, RunAdd},
    {"task", TaskSynopsis, TaskDescription, RunTask},
    {"agenda", AgendaSynopsis, AgendaDescription, RunAgenda},
    {"tasks", TasksSynopsis, TasksDescription, RunTasks},
    {"set", SetSynopsis, SetDescription, RunSet},
    {"delete", DeleteSynopsis, DeleteDescription, RunDelete},
    {"export-ics", ExportIcsSynopsis, ExportIcsDescription, RunExportIcs},
    {"import-ics", ImportIcsSynopsis, ImportIcsDescription, RunImportIcs},
    {"check", CheckSynopsis, CheckDescription, RunCheck},
    {"backup", BackupSynopsis, BackupDescription, RunBackup},
    {"export", ExportSynopsis, ExportDescription, RunExport},
};

// Exact, case-sensitive match on the command name; null when none matches, which CliMain reports
// as an unknown command.
const TCommand* FindCommand(const std::string& name) {
  for (const TCommand& c : Commands)
    if (name == c.Name) return &c;
  return nullptr;
}

void PrintUsage(std::ostream& out) {
  out << "usage: quillory-cli [GLOBAL OPTIONS] COMMAND [JOURNAL] [ARGS...]\n\n"
         "Global options\n"
         "  --password-file F    the owner's password: the first line of F (\"-\" reads standard input);\n"
         "                       else $QUILLORY_PASSWORD; else asked on the terminal\n"
         "  --date-format FMT    dates in arguments and output (default yyyy-mm-dd); times are HH:MM, 24-hour\n"
         "  --format text|csv|json   output of listing commands (default text; csv has a header row)\n"
         "  --today DATE         take DATE as today (reproducible scripts)\n"
         "  -h, --help           help; `quillory-cli COMMAND --help` for one command\n\n"
         "Commands\n";
  // One synopsis line per command, in table order.
  for (const TCommand& c : Commands) out << "  " << c.Synopsis << "\n";
}

void PrintCommandHelp(const TCommand& c, std::ostream& out) {
  out << "usage: quillory-cli [GLOBAL OPTIONS] " << c.Synopsis << "\n\n" << c.Description << "\n";
}

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

// Takes the global options out of `args` wherever they stand.
TGlobalOptions ExtractGlobalOptions(std::vector<std::string>& args) {
  TGlobalOptions global;
  std::vector<std::string> rest;
  std::string format = "text";
  // Any argument equal to one of the four option names takes the next argument as its value,
  // wherever it stands, even after the command; everything else is kept in order. A repeated
  // option overwrites the earlier value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    if (a == "--password-file") target = &global.PasswordFile;
    else if (a == "--date-format") target = &global.DateFormat;
    else if (a == "--format") target = &format;
    else if (a == "--today") target = &global.Today;
    if (target == nullptr) {
      rest.push_back(a);
      continue;
    }
    // The next argument is taken as the value even if it begins with "--".
    if (i + 1 >= args.size()) throw EUsageError("option " + a + " needs a value");
    *target = args[++i];
  }
  // Checked only after every argument is read, so a bad --format fails even when the command's own
  // arguments are also wrong; the default is text.
  if (format == "text") global.Format = TOutputFormat::Text;
  else if (format == "csv") global.Format = TOutputFormat::Csv;
  else if (format == "json") global.Format = TOutputFormat::Json;
  else throw EUsageError("--format: '" + format + "' is not text, csv or json");
  args = std::move(rest);
  return global;
}

}  // namespace

int CliMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // A copy, because ExtractGlobalOptions removes the global options from the list it is given.
  std::vector<std::string> args = arguments;
  // Declared outside the try block so the handlers can show the command's synopsis or name.
  const TCommand* command = nullptr;
  try {
    TCliContext context{ExtractGlobalOptions(args), out, err};
    // Only a help request may go without a command.
    std::size_t commandAt = 0;
    while (commandAt < args.size() && IsHelp(args[commandAt])) ++commandAt;
    // Nothing but help flags: "quillory-cli --help" prints usage to out and succeeds; no arguments
    // at all prints it to err as a usage error.
    if (commandAt == args.size()) {
      PrintUsage(commandAt > 0 ? out : err);
      return commandAt > 0 ? ExitOk : ExitUsage;
    }
    command = FindCommand(args[commandAt]);
    if (command == nullptr) throw EUsageError("unknown command '" + args[commandAt] + "'");
    // Only the arguments after the command go to it; anything before the command is a help flag at
    // this point.
    std::vector<std::string> commandArgs(args.begin() + static_cast<std::ptrdiff_t>(commandAt) + 1, args.end());
    // The whole list is scanned, so both "--help new" and "new x --help" print help for new.
    for (const std::string& a : args)
      if (IsHelp(a)) {
        PrintCommandHelp(*command, out);
        return ExitOk;
      }
    // Building the date format validates --date-format and parses --today, so their errors raise
    // EUsageError before the command runs.
    context.Dates();  // a bad --date-format or --today is a usage error for every command
    return command->Run(context, commandArgs);
  } catch (const EUsageError& e) {
    err << "quillory-cli: " << e.what() << "\n";
    // Once the command is known, the usage message shows its own synopsis instead of the general
    // hint.
    if (command != nullptr)
      err << "usage: quillory-cli [GLOBAL OPTIONS] " << command->Synopsis << "\n";
    else
      err << "Try 'quillory-cli --help'.\n";
    return ExitUsage;
  } catch (const EPlannerRefusal& e) {
    // A refusal is prefixed with the command name when one is known, and exits with its own code.
    err << "quillory-cli: " << (command ? std::string(command->Name) + ": " : std::string()) << e.what() << "\n";
    return ExitRefused;
  } catch (const std::exception& e) {
    err << "quillory-cli: " << e.what() << "\n";
    return ExitError;
  }
}

}  // namespace qcli
