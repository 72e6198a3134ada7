#pragma once
// Where the spell checker and the thesaurus find their files.
//
//   <folder>/<language>.aff, <folder>/<language>.dic
//       Hunspell dictionary (Debian package hunspell-en-us: /usr/share/hunspell)
//   <folder>/th_<language>_v2.idx, .dat  (or th_<language>.idx, .dat)
//       MyThes thesaurus (Debian package mythes-en-us: /usr/share/mythes)
//   <user dictionary folder>/<user name>_sp.dic
//       the words the user taught the checker (see TSpellChecker)
//
// The system folders are searched in the order of DefaultDictionaryFolders();
// the first folder holding both files of a pair wins. Every function taking
// folders is pure apart from reading file attributes, so tests pass their own.
#include <QString>
#include <QStringList>

namespace SpellingPaths {

// The language of the system dictionaries the program uses.
inline constexpr const char* kDefaultLanguage = "en_US";

// The sub-folders hunspell, myspell, myspell/dicts and mythes of, in this
// order: the user's data folder (~/.local/share), /usr/share, and each entry
// of $XDG_DATA_DIRS not yet listed. Existing or not.
QStringList DefaultDictionaryFolders();

// A pair of files found together (both empty when not found).
struct TFilePair {
  QString First;
  QString Second;
  bool IsFound() const { return !First.isEmpty() && !Second.isEmpty(); }
};

// Hunspell's <language>.aff and <language>.dic in the first folder holding
// both.
TFilePair FindHunspellDictionary(const QStringList& folders, const QString& language = kDefaultLanguage);
// MyThes's th_<language>_v2.idx/.dat, or else th_<language>.idx/.dat, in the
// first folder holding a pair.
TFilePair FindThesaurus(const QStringList& folders, const QString& language = kDefaultLanguage);

// The log-on user's name as a file-name part: letters, digits, '.', '-' and
// '_' kept, everything else replaced by '_'; "user" when unknown.
QString UserNameForFiles();

// Folder of the user dictionary: `programDir` + "Dictionaries/" when that
// folder exists and is writable (a portable installation next to the
// executable), otherwise `userDataDir` (QStandardPaths::AppDataLocation).
// Both arguments may end with "/" or not; the result ends with "/".
QString UserDictionaryFolderFor(const QString& programDir, const QString& userDataDir);

// UserDictionaryFolderFor(program folder, user data folder) +
// UserNameForFiles() + "_sp.dic". The folder is not created here (learning a
// word creates it). REQUIRES: a QCoreApplication exists.
QString DefaultUserDictionaryPath();

} // namespace SpellingPaths
