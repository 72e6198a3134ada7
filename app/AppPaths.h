#pragma once
// Where the program keeps its own files. Every folder returned here ends
// with "/"; every path uses "/" as separator.
//
//   program folder/quillory.ini               window placement (or, when the
//                                              program folder is read-only, the
//                                              user's data folder/quillory.ini)
//   data folder/help/index.html               help pages (HTML, opened in the browser)
//   data folder/database/quillory.qyd         application database (recent list)
//   data folder/database/master.qyd           template for new journal files
//
// REQUIRES: a QCoreApplication exists (the program folder and the user's data
// folder are derived from it).
#include <QString>

namespace AppPaths {

// The folder of the executable, with a trailing "/".
QString ProgramDir();

// The folder holding the program's data ("database/", "Documents/"): the
// program folder when it holds "database/master.qyd" (a build folder or a
// portable copy), else "<program folder>/../share/quillory/" when that holds
// it (an installed program: bin/ and share/quillory/ side by side), else the
// program folder. Ends with "/".
QString DataDirFor(const QString& programDir);
QString DataDir();

// The user's writable data folder for this program
// (QStandardPaths::AppDataLocation), with a trailing "/". Not created here.
QString UserDataDir();

// The folder "quillory.ini" lives in: `programDir` when the ini file there can
// be written (it exists and is writable, or it does not exist and the folder is
// writable), otherwise `userDataDir`. Both arguments end with "/"; so does the
// result. Pure apart from reading file attributes.
QString IniFolderFor(const QString& programDir, const QString& userDataDir);

// Full path of "quillory.ini" for this installation (see IniFolderFor). When
// the user's data folder is chosen it is created if missing.
QString IniFilePath();

// Program folder + "help/index.html": the contents page of the help.
QString HelpFilePath();

// Where the application database lives: the program folder's
// "database/quillory.qyd" when that file and its folder are writable (the
// engine keeps a lock file beside the database), otherwise the user's data
// folder + "database/quillory.qyd". Pure apart from reading file attributes.
QString ApplicationDatabaseFor(const QString& programDir, const QString& userDataDir);

// The application database holding the table "recent_files" (see
// ApplicationDatabaseFor). When the user's data folder is chosen and holds no
// copy yet, the program folder's copy is copied there first.
QString ApplicationDatabasePath();

// Program folder + "database/master.qyd": copied to make a new journal file.
QString MasterDatabasePath();

} // namespace AppPaths
