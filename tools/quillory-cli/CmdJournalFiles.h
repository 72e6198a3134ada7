// The commands on whole journal files: backup and export, and the owner's
// password check they share.
#pragma once

#include <string>
#include <vector>

#include "tools/quillory-cli/CliOptions.h"

namespace qcli {

int RunBackup(const TCliContext& context, const std::vector<std::string>& args);
extern const char* const BackupSynopsis;
extern const char* const BackupDescription;

int RunExport(const TCliContext& context, const std::vector<std::string>& args);
extern const char* const ExportSynopsis;
extern const char* const ExportDescription;

// The owner's password as the global options give it: the first line of
// --password-file ("-" = standard input), else $QUILLORY_PASSWORD, else asked
// on the terminal (without echo) when standard input is one; empty otherwise.
std::string ReadOwnerPassword(const TGlobalOptions& global);

// Refuses (std::runtime_error "wrong password for JOURNAL") unless the
// password given matches the journal owner's; a journal whose owner has no
// password needs none. The password is only read when the owner has one.
void CheckJournalPassword(const TGlobalOptions& global, const std::string& journal);

// The application's names, so that the user's data folder is the program's.
void UseApplicationNames();

}  // namespace qcli
