#pragma once
// Settings of the program that are not per-journal options: read from the
// environment first, then from "quillory.ini" (AppPaths::IniFilePath()),
// else built-in defaults.
//
//   journal master key   env QUILLORY_MASTER_KEY, ini [Database] MasterKey,
//                        default schema::DefaultJournalMasterKey()
//
// The template "database/master.qyd" is made at build time with the
// environment's key or the default; a key set only in the ini file must match
// the key the template was built with.
#include <QString>

namespace AppSettings {

// The key every journal file is encrypted under (1..56 bytes of UTF-8).
QString JournalMasterKey();

// As above, reading the ini file at `iniFilePath`.
QString JournalMasterKey(const QString& iniFilePath);

}  // namespace AppSettings
