// udb check FILE
// Integrity check: one line per problem on standard output and exit 1 when
// any is found; "ok" and exit 0 otherwise.
#include <filesystem>
#include <iostream>

#include "tools/udb/CliErrors.h"
#include "tools/udb/UdbCli.h"
#include "udb/database/udbIntegrity.h"

namespace udbcli {

int RunCheck(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(1, "FILE");
  const std::string& path = a.Positionals()[0];
  // A file of something else is not a damaged database: say so instead of
  // listing what a database would have there.
  if (std::filesystem::exists(path) && !LooksLikeDatabaseFile(path)) {
    std::cerr << "udb: " << path << " is not a database file (it does not begin with a database header)\n";
    return ExitEngineError;
  }
  udb::TIntegrityOptions options;
  options.MasterKey = global.Key;
  const std::vector<udb::TIntegrityProblem> problems = udb::UdbCheckIntegrity(path, options);
  if (problems.empty()) {
    std::cout << "ok\n";
    return ExitOk;
  }
  for (const udb::TIntegrityProblem& p : problems) std::cout << udb::FormatIntegrityProblem(p) << '\n';
  return ExitEngineError;
}

}  // namespace udbcli
