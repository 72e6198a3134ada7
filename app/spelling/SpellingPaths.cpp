/*
 * Builds candidate dictionary folders from the user's data location, /usr/share and
 * $XDG_DATA_DIRS, and searches them in order for file pairs whose two files must both exist. The
 * thesaurus search tries the _v2 names across every folder before the older names. The user
 * dictionary path joins a writable portable Dictionaries/ folder beside the program, or else the
 * per-user data folder, with a file-name-safe user name.
 */
#include "app/spelling/SpellingPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace SpellingPaths {
namespace {

QString WithTrailingSlash(QString dir) {
  // An empty dir stays empty, so appending a file name to it yields a bare relative name.
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

TFilePair FindPair(const QStringList& folders, const QString& first, const QString& second) {
  for (const QString& folder : folders) {
    const QDir dir(folder);
    const QString a = dir.filePath(first);
    const QString b = dir.filePath(second);
    // Both files must be regular files in the same folder; an .aff in one folder is never paired
    // with a .dic in another.
    if (QFileInfo(a).isFile() && QFileInfo(b).isFile()) return {a, b};
  }
  return {};
}

} // namespace

QStringList DefaultDictionaryFolders() {
  QStringList roots;
  const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // writableLocation returns an empty string when it cannot determine the folder, and that entry
  // is then left out.
  if (!home.isEmpty()) roots << home;
  roots << QStringLiteral("/usr/share");
  for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString clean = QDir::cleanPath(dir);
    // cleanPath drops trailing slashes, so "/usr/share/" is recognised as a duplicate of
    // "/usr/share".
    if (!roots.contains(clean)) roots << clean;
  }
  QStringList folders;
  for (const QString& root : roots)
    for (const char* sub : {"hunspell", "myspell", "myspell/dicts", "mythes"})
      folders << root + QLatin1Char('/') + QLatin1String(sub);
  return folders;
}

TFilePair FindHunspellDictionary(const QStringList& folders, const QString& language) {
  return FindPair(folders, language + QStringLiteral(".aff"), language + QStringLiteral(".dic"));
}

TFilePair FindThesaurus(const QStringList& folders, const QString& language) {
  const QString v2 = QStringLiteral("th_") + language + QStringLiteral("_v2");
  // All folders are searched for the _v2 pair before any folder is searched for the plain pair, so
  // a _v2 pair in a later folder beats a plain pair in an earlier one.
  TFilePair pair = FindPair(folders, v2 + QStringLiteral(".idx"), v2 + QStringLiteral(".dat"));
  if (pair.IsFound()) return pair;
  const QString v1 = QStringLiteral("th_") + language;
  return FindPair(folders, v1 + QStringLiteral(".idx"), v1 + QStringLiteral(".dat"));
}

QString UserNameForFiles() {
  QString name;
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    name = qEnvironmentVariable(variable).trimmed();
    // The first non-blank variable wins; blank ones fall through to the next.
    if (!name.isEmpty()) break;
  }
  if (name.isEmpty()) name = QDir::home().dirName();
  for (QChar& c : name)
    if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
      c = QLatin1Char('_');
  // Replaces a name that would stand for the folder itself or its parent, such as "..", which
  // passes the character filter unchanged.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("user");
  return name;
}

QString UserDictionaryFolderFor(const QString& programDir, const QString& userDataDir) {
  const QString portable = WithTrailingSlash(programDir) + QStringLiteral("Dictionaries/");
  const QFileInfo info(portable);
  // The folder must also be writable, so a read-only program folder falls back to the user's data
  // folder.
  if (info.isDir() && info.isWritable()) return portable;
  return WithTrailingSlash(userDataDir);
}

QString DefaultUserDictionaryPath() {
  const QString folder =
      UserDictionaryFolderFor(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  return folder + UserNameForFiles() + QStringLiteral("_sp.dic");
}

} // namespace SpellingPaths
