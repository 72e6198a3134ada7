/*
 * Works out the folders and files the program uses from two places: the executable's folder and
 * the user's writable data folder. Program data is read from the executable's folder when that
 * folder holds the template database, else from an installed ../share/quillory layout. The ini
 * file and the application database are kept on the program side only when it can be written, else
 * in the user folder. The functions ending in For take the folders as arguments, so they can be
 * checked against temporary folders. The functions without arguments feed them the real folders
 * and may create folders or copy the bundled database.
 */
#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {
namespace {

const QString kIniFileName = QStringLiteral("quillory.ini");

// Appends "/" only when it is missing, so a second call changes nothing. An empty string becomes
// "/".
QString WithTrailingSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

} // namespace

QString ProgramDir() {
  return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

QString DataDirFor(const QString& programDir) {
  const QString portable = WithTrailingSlash(programDir);
  if (QFileInfo(portable + QStringLiteral("database/master.qyd")).isFile()) return portable;
  // cleanPath folds the ".." away: "/usr/bin/" gives "/usr/share/quillory/".
  const QString installed =
      WithTrailingSlash(QDir::cleanPath(portable + QStringLiteral("../share/quillory")));
  if (QFileInfo(installed + QStringLiteral("database/master.qyd")).isFile()) return installed;
  // When neither folder holds the template, the program folder is still the answer.
  return portable;
}

QString DataDir() { return DataDirFor(ProgramDir()); }

QString UserDataDir() {
  return WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString IniFolderFor(const QString& programDir, const QString& userDataDir) {
  const QFileInfo ini(programDir + kIniFileName);
  const QFileInfo folder(programDir);
  // An existing ini file decides by its own write permission. The folder's write permission counts
  // only when the ini file is absent.
  const bool writable = ini.exists() ? ini.isWritable() : (folder.isDir() && folder.isWritable());
  return WithTrailingSlash(writable ? programDir : userDataDir);
}

QString IniFilePath() {
  const QString programDir = ProgramDir();
  const QString folder = IniFolderFor(programDir, UserDataDir());
  // Only the user folder is created here, never the program folder.
  if (folder != programDir) QDir().mkpath(folder);
  return folder + kIniFileName;
}

QString HelpFilePath() { return DataDir() + QStringLiteral("help/index.html"); }

QString ApplicationDatabaseFor(const QString& programDir, const QString& userDataDir) {
  const QString relative = QStringLiteral("database/quillory.qyd");
  const QFileInfo file(programDir + relative);
  const QFileInfo folder(programDir + QStringLiteral("database"));
  const bool writable = folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable());
  return (writable ? WithTrailingSlash(programDir) : WithTrailingSlash(userDataDir)) + relative;
}

QString ApplicationDatabasePath() {
  const QString programDir = DataDir();
  const QString path = ApplicationDatabaseFor(programDir, UserDataDir());
  const QString programCopy = programDir + QStringLiteral("database/quillory.qyd");
  // The bundled database is copied only when the user path was chosen and no copy is there yet, so
  // later calls keep the user's data. The copy is given owner read and write permission so that it
  // can be written. If the copy fails, the path is still returned.
  if (path != programCopy && !QFileInfo::exists(path)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFile::copy(programCopy, path))
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  }
  return path;
}

QString MasterDatabasePath() { return DataDir() + QStringLiteral("database/master.qyd"); }

} // namespace AppPaths
