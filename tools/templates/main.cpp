// quillory-templates OUTDIR
// Writes the files the program ships in its "database/" folder:
//   OUTDIR/master.qyd    the empty journal file new journals are copied from,
//                        encrypted under the journal master key (environment
//                        variable QUILLORY_MASTER_KEY, else the built-in key)
//   OUTDIR/quillory.qyd  the application database with "recent_files"
// Each file is built under a temporary name and renamed into place, so an
// interrupted build never leaves a half-made template behind.
#include <filesystem>
#include <iostream>
#include <string>

#include "schema/JournalMasterKey.h"
#include "schema/JournalSchema.h"
#include "udb/common/udbCommon.h"

namespace fs = std::filesystem;

namespace {

template <typename Create>
void BuildInto(const fs::path& target, Create create) {
  fs::path temporary = target;
  temporary += ".building";
  fs::remove(temporary);
  create(temporary.string());
  fs::rename(temporary, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quillory-templates OUTDIR\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const std::string key = schema::JournalMasterKeyFromEnvironment();
    BuildInto(dir / "master.qyd", [&](const std::string& p) { schema::CreateJournalFile(p, key); });
    BuildInto(dir / "quillory.qyd", [](const std::string& p) { schema::CreateApplicationDatabase(p); });
  } catch (const udb::EUdbDatabaseError& e) {
    std::cerr << "quillory-templates: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quillory-templates: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
