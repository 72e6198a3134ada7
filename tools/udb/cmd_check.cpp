// udb check FILE
// Integrity check: one line per problem on standard output and exit 1 when
// any is found; "ok" and exit 0 otherwise.
#include <iostream>

#include "tools/udb/UdbCli.h"
#include "udb/database/udbIntegrity.h"

namespace udbcli {

int RunCheck(const TGlobalOptions& global, const std::vector<std::string>& args) {
  TCommandArgs a(args, {});
  a.ExpectPositionals(1, "FILE");
  udb::TIntegrityOptions options;
  options.MasterKey = global.Key;
  const std::vector<udb::TIntegrityProblem> problems = udb::UdbCheckIntegrity(a.Positionals()[0], options);
  if (problems.empty()) {
    std::cout << "ok\n";
    return ExitOk;
  }
  for (const udb::TIntegrityProblem& p : problems) std::cout << udb::FormatIntegrityProblem(p) << '\n';
  return ExitEngineError;
}

}  // namespace udbcli
