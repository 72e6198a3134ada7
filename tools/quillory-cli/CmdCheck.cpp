// check: the engine's integrity check of a journal file, under the journal's
// own master key (the user never handles the key).
#include <QFileInfo>

#include <exception>

#include "app/AppSettings.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "udb/database/udbIntegrity.h"
#include "udb/storage/udbDbHeader.h"

namespace qcli {

const char* const CheckSynopsis = "check JOURNAL";

const char* const CheckDescription =
    "Checks the structure of JOURNAL (headers, page map, directories, records,\n"
    "indexes, memo and picture chains) with the engine's integrity check. Only\n"
    "reads, under the engine's read locks (the program may stay open). Prints\n"
    "\"ok\" (exit 0) or one line per problem (exit 1). Works on backups too.";

// The file must exist and begin with a database header before the integrity check runs, and each
// case gets its own message. An exception thrown by the check itself becomes a journal error (exit
// 1).
int RunCheck(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {});
  a.ExpectPositionals(1, "JOURNAL");
  const std::string& path = a.Positionals()[0];
  if (!QFileInfo(QString::fromStdString(path)).isFile()) throw EJournalError(path + ": no such journal file");
  if (!udb::LooksLikeDatabaseFile(path))
    throw EJournalError(path + ": not a journal file (it does not begin with a database header)");
  udb::TIntegrityOptions options;
  // The master key is taken from the application settings, so the command takes no key argument.
  options.MasterKey = AppSettings::JournalMasterKey(QString()).toStdString();
  std::vector<udb::TIntegrityProblem> problems;
  try {
    problems = udb::UdbCheckIntegrity(path, options);
  } catch (const std::exception& e) {
    throw EJournalError(path + ": not a journal file of this program, or damaged beyond checking (" + e.what() + ")");
  }
  if (problems.empty()) {
    context.Out << "ok\n";
    return ExitOk;
  }
  // Each problem is printed on its own line. Problems exit with ExitError, the same code as an
  // engine or file error.
  for (const udb::TIntegrityProblem& p : problems) context.Out << udb::FormatIntegrityProblem(p) << "\n";
  return ExitError;
}

}  // namespace qcli
