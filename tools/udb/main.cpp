// udb: the engine's command-line shell. Parses the global options, finds the
// command in the table below and runs it; engine errors become exit 1, usage
// errors exit 2.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/udb/CliErrors.h"
#include "tools/udb/UdbCli.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbCrypto.h"

namespace udbcli {
namespace {

// One line per command; add new commands here.
const TCommand kCommands[] = {
    {"create", "create FILE [--level 0|1|2] [--sort ansi|ascii] [--name NAME]",
     "Make a new, empty database. Level 1 and 2 need a master key (level 2 also\n"
     "enables users and privileges).",
     RunCreate},
    {"info", "info FILE",
     "Header fields, security level, page count, map pages, pages by owner\n"
     "and usage, free pages.",
     RunInfo},
    {"tables", "tables FILE", "One user table name per line.", RunTables},
    {"create-table",
     "create-table FILE TABLE --field NAME:TYPE[:SIZE] ... [--index NAME:FIELD[/ci][/desc][,FIELD...]] ...\n"
     "             [--encrypt none|weak|strong] [--blob-size N]",
     "Add a user table. TYPE is one of string smallint integer word boolean float\n"
     "currency date time datetime bytes autoinc blob memo graphic fmtmemo; SIZE is a\n"
     "string's maximum characters (bytes of UTF-8) or a bytes field's length.\n"
     "A table needs at least one index.",
     RunCreateTable},
    {"schema", "schema FILE TABLE",
     "Fields with their null-flag, size-marker and data offsets; record size;\n"
     "indexes with key fields, key size, root address and depth.",
     RunSchema},
    {"insert", "insert FILE TABLE FIELD=VALUE ...",
     "Add one record. Values: integers and floats as in C (point decimal separator);\n"
     "booleans true/false; date YYYY-MM-DD; time HH:MM:SS[.mmm]; date-time\n"
     "YYYY-MM-DD HH:MM:SS[.mmm]; memo as text; blob, graphic and bytes as 0x-hex;\n"
     "an empty value is null. Auto-increment fields are numbered by the engine.",
     RunInsert},
    {"import", "import FILE TABLE CSVFILE",
     "Append the rows of a CSV file (RFC 4180) whose header row names the fields,\n"
     "in one pass; values as for insert. Progress on standard error.",
     RunImport},
    {"dump",
     "dump FILE TABLE [--index NAME] [--filter TEXT] [--ci] [--no-partial] [--format csv|json] [--explain]",
     "Records in the order of the index (the table's current index by default);\n"
     "CSV with a header row, or JSON. --filter keeps the records the filter text\n"
     "accepts (--ci: strings without regard to case; --no-partial: string\n"
     "constants compared whole); --explain prints, before the records, which\n"
     "filter nodes used which index, exactly or as candidates.",
     RunDump},
    {"count", "count FILE TABLE [--filter TEXT] [--ci] [--no-partial] [--explain]",
     "Number of records (accepted by the filter, with --filter).", RunCount},
    {"update", "update FILE TABLE --where FIELD=VALUE[,FIELD=VALUE...] FIELD=VALUE ...",
     "Set fields of every record whose fields equal the --where values.", RunUpdate},
    {"delete",
     "delete FILE TABLE (--where FIELD=VALUE[,FIELD=VALUE...] | --filter TEXT [--ci] [--no-partial] [--explain])",
     "Delete every record whose fields equal the --where values, or that the\n"
     "filter text accepts.",
     RunDelete},
    {"check", "check FILE",
     "Integrity check: headers and their CRCs, the map and its free lists, the\n"
     "table directories and headers, every table's records, blob chains and\n"
     "indexes, and pages owned by nothing. One line per problem (exit 1), or \"ok\".",
     RunCheck},
    {"addgroup", "addgroup FILE GROUP",
     "Add a group to a database with users (needs the administrators group or\n"
     "system privilege 4).",
     RunAddGroup},
    {"adduser", "adduser FILE USER PASSWORD --group GROUP",
     "Add a user to a group of a database with users (needs the administrators\n"
     "group or system privilege 2). Names have 2 to 30 characters.",
     RunAddUser},
    {"grant",
     "grant FILE GROUP TABLE|ALL PRIV[,PRIV...] [--fields F1,F2,...] [--grant-option]\n"
     "      grant FILE GROUP --system PRIV[,PRIV...] [--grant-option]",
     "Grant privileges to a group (administrators only). Table privileges: 3 open,\n"
     "5 insert, 6 delete, 8 update (1-8); --fields limits them to those fields.\n"
     "System privileges: 2 add users, 4 add groups (1-4).",
     RunGrant},
};

// Names must match exactly, case included. nullptr means an unknown command, which Main turns into
// a usage error.
const TCommand* FindCommand(const std::string& name) {
  for (const TCommand& c : kCommands)
    if (name == c.Name) return &c;
  return nullptr;
}

// Main passes standard error when no command is given and standard output for --help.
void PrintUsage(std::ostream& out) {
  out << "usage: udb [GLOBAL OPTIONS] COMMAND FILE [ARGS...]\n\n"
         "Global options\n"
         "  --key-file FILE      the database master key (encrypted files): the first line\n"
         "                       of FILE, or of standard input for \"-\"; or set UDB_KEY\n"
         "  --user NAME          user name (files with users and privileges)\n"
         "  --password-file FILE that user's password, read the same way; or set UDB_PASSWORD\n"
         "  --key KEY, --password PW\n"
         "                       the same on the command line, where every user of this\n"
         "                       machine can read them (kept for old scripts; warns)\n"
         "  --date-format FMT    short date format for filter texts and output (default yyyy-mm-dd)\n"
         "  -h, --help           help; `udb COMMAND --help` for one command\n\n"
         "Commands\n";
  // Only the synopses are listed; PrintCommandHelp shows one command's description.
  for (const TCommand& c : kCommands) out << "  " << c.Synopsis << "\n";
  out << "\nA table needs at least one index: create-table takes one or more --index.\n\n"
         "Filters (dump, count and delete with --filter TEXT)\n"
         "  compare         Id = 3   Amount >= 10.5   Name <> 'Ann'   Notes IS NULL\n"
         "  combine         Id > 3 AND (Done = TRUE OR Notes IS NOT NULL)   NOT Id = 3\n"
         "  patterns        Name LIKE 'An%'   Name NOT LIKE '_b%'   (% any text, _ one character)\n"
         "  lists, ranges   Id IN (1, 3, 5)   Id NOT IN (2, 4)   Id BETWEEN 10 AND 20\n"
         "  dates, times    Born = '2024-02-29'   Born BETWEEN '2024-01-01' AND '2024-06-30'\n"
         "                  At = '12:05:07'   Stamp >= '2024-02-29 08:00:00'\n"
         "                  (dates in the --date-format, in single quotes)\n"
         "  arithmetic      Amount * 2 > 100   Name || ' ' || Town = 'Ann Bath'\n"
         "  functions       UPPER(Name) = 'ANN'   SUBSTRING(Name FROM 1 FOR 2) = 'An'\n"
         "                  TRIM(Name) = 'Ann'   EXTRACT(YEAR FROM Born) = 2024\n"
         "  Text goes in single quotes; a quote inside is written twice: 'O''Hara'.\n"
         "  Strings compare with regard to case, and a constant compared with a field\n"
         "  only over the field's width; --ci compares strings without regard to case,\n"
         "  --no-partial compares string constants whole; --explain shows which index\n"
         "  answered which part. For example:\n"
         "    udb dump journal.qy people --filter \"Born >= '2024-01-01' AND Name LIKE 'A%'\"\n"
         "    udb count journal.qy people --filter \"Name = 'ann'\" --ci\n";
}

void PrintCommandHelp(const TCommand& c, std::ostream& out) {
  out << "usage: udb [GLOBAL OPTIONS] " << c.Synopsis << "\n\n" << c.Description << "\n";
}

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

// The first line of `path` ("-": the next line of standard input), without
// its line break. Usage error when it cannot be read.
std::string ReadSecretLine(const std::string& option, const std::string& path) {
  std::string line;
  if (path == "-") {
    // Each '-' consumes the next line of standard input. With both --key-file - and
    // --password-file -, the key is read first and takes the first line, and the password takes
    // the second.
    if (!std::getline(std::cin, line)) throw EUsageError(option + " -: nothing on standard input");
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EUsageError(option + ": cannot open '" + path + "'");
    // A file that opens but is empty gives an empty secret; only empty standard input is a usage
    // error.
    std::getline(in, line);
  }
  // Only a trailing CR is removed, so a key file saved with CRLF line ends gives the same secret;
  // other whitespace stays.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Takes the global options out of `args` wherever they stand. A secret on the
// command line wins over one from a file, which wins over the environment.
TGlobalOptions ExtractGlobalOptions(std::vector<std::string>& args) {
  TGlobalOptions global;
  std::vector<std::string> rest;
  std::string keyFile, passwordFile;
  bool keyGiven = false, passwordGiven = false;
  // Options may stand before or after the command. Every argument not matched goes to rest in its
  // original order. A repeated option overwrites its target, so the last one wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    if (a == "--key") target = &global.Key;
    else if (a == "--user") target = &global.User;
    else if (a == "--password") target = &global.Password;
    else if (a == "--key-file") target = &keyFile;
    else if (a == "--password-file") target = &passwordFile;
    else if (a == "--date-format") target = &global.DateFormat;
    if (target == nullptr) {
      rest.push_back(a);
      continue;
    }
    // The next argument is taken as the value even when it begins with '--'.
    if (i + 1 >= args.size()) throw EUsageError("option " + a + " needs a value");
    *target = args[++i];
    if (a == "--key" || a == "--password") {
      // The copy in args is wiped right after being copied into global, so the vector no longer
      // holds the secret; the warning goes to standard error.
      udb::UdbWipe(args[i]);
      std::cerr << "udb: warning: " << a << " shows the " << (a == "--key" ? "master key" : "password")
                << " to every user of this machine (process list); use " << a
                << "-file FILE (\"-\" for standard input) or " << (a == "--key" ? KeyVariable : PasswordVariable)
                << "\n";
    }
    if (a == "--key") keyGiven = true;
    if (a == "--password") passwordGiven = true;
  }
  // The key file is read only when --key was absent. For example, --key-file k.txt alone reads
  // k.txt, while --key X --key-file k.txt never opens k.txt.
  if (!keyGiven && !keyFile.empty()) {
    global.Key = ReadSecretLine("--key-file", keyFile);
    keyGiven = true;
  }
  if (!passwordGiven && !passwordFile.empty()) global.Password = ReadSecretLine("--password-file", passwordFile);
  // The environment is consulted only when neither --key nor --key-file supplied a key.
  if (!keyGiven) {
    if (const char* key = std::getenv(KeyVariable)) {
      global.Key = key;
      keyGiven = true;
    }
  }
  // The password falls back to the environment only when neither --password nor a password file
  // was given.
  if (!passwordGiven && passwordFile.empty())
    if (const char* password = std::getenv(PasswordVariable)) global.Password = password;
  // HasKey records whether any source supplied a key, so an empty key read from a file or the
  // environment still counts as given.
  global.HasKey = keyGiven;
  // Callers then see only the command and its own arguments.
  args = std::move(rest);
  return global;
}

// Blanks the values of --key and --password in the process's own argument
// memory, which the process list shows, as soon as they are copied.
void HideSecretArguments(int argc, char** argv) {
  // The bound i + 1 < argc means a final --key or --password without a value is skipped. The wipe
  // works in place over the value's full length.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--key") == 0 || std::strcmp(argv[i], "--password") == 0)
      udb::UdbWipeBytes(argv[i + 1], std::strlen(argv[i + 1]));
}

int Main(int argc, char** argv) {
  // argv is copied before HideSecretArguments blanks it, so the vector keeps the real values for
  // ExtractGlobalOptions.
  std::vector<std::string> args(argv + 1, argv + argc);
  HideSecretArguments(argc, argv);
  // command is declared outside the try so the usage handler can print its synopsis.
  const TCommand* command = nullptr;
  try {
    TGlobalOptions global = ExtractGlobalOptions(args);
    if (args.empty()) {
      PrintUsage(std::cerr);
      return ExitUsage;
    }
    // Full usage is printed only when the help flag is the first remaining argument.
    if (IsHelp(args[0])) {
      PrintUsage(std::cout);
      return ExitOk;
    }
    command = FindCommand(args[0]);
    if (command == nullptr) throw EUsageError("unknown command '" + args[0] + "'");
    std::vector<std::string> commandArgs(args.begin() + 1, args.end());
    // Any argument after the command that equals -h or --help prints that command's help instead
    // of running it.
    for (const std::string& a : commandArgs)
      if (IsHelp(a)) {
        PrintCommandHelp(*command, std::cout);
        return ExitOk;
      }
    return command->Run(global, commandArgs);
  } catch (const EUsageError& e) {
    std::cerr << "udb: " << e.what() << "\n";
    if (command != nullptr)
      std::cerr << "usage: udb [GLOBAL OPTIONS] " << command->Synopsis << "\n";
    else
      std::cerr << "Try 'udb --help'.\n";
    return ExitUsage;
  } catch (const udb::EUdbDatabaseError& e) {
    std::cerr << DescribeEngineError(e);
    return ExitEngineError;
  } catch (const EContentError& e) {
    std::cerr << "udb: " << e.what() << "\n";
    return ExitEngineError;
  } catch (const std::exception& e) {
    // This last handler takes anything else derived from std::exception, after the specific
    // handlers above have had their turn.
    std::cerr << "udb: internal error: " << e.what() << "\n";
    return ExitEngineError;
  }
}

}  // namespace
}  // namespace udbcli

int main(int argc, char** argv) { return udbcli::Main(argc, argv); }
