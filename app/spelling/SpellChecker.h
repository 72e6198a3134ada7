#pragma once
// TSpellChecker: the spell checker shared by the live highlighter, the
// context menu and the spelling dialog of one editor (or of several).
//
// It wraps a Hunspell dictionary (an .aff/.dic pair) and adds
// - the user dictionary: words the user taught it ("Add to Dictionary"),
//   kept in a file and added back to the dictionary when the checker starts;
// - the ignore list: words the user chose to "Ignore All", for the lifetime of
//   this checker only;
// - the options of TSpellingOptions that decide which words are checked at
//   all (words in capitals, words with digits).
//
// User dictionary file (UTF-8 text, written only by appending):
//   one word per line, terminated by "\n" ("\r\n" read as well); blank lines
//   and surrounding blanks ignored; a word listed twice counts once.
//
// Without its dictionary files (not installed, unreadable) the checker is
// unavailable: IsAvailable() is false, ErrorText() says why, every word counts
// as correct and nothing is suggested or learned. Callers show ErrorText()
// when the user asks for a check.
//
// Words are given and returned as QString; the conversion to the dictionary's
// own character set (its SET line, e.g. UTF-8 or ISO8859-1) happens inside.
// A word holding characters that set cannot express is not in the
// dictionary. Typographic apostrophes (’) count as "'".
//
// Not thread-safe; use from the GUI thread.
#include "app/spelling/SpellingOptions.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

struct TSpellCheckerConfig {
  QString AffixPath;           // Hunspell .aff file
  QString DictionaryPath;      // Hunspell .dic file
  QString UserDictionaryPath;  // learned words; empty: learning lasts only for this checker

  // The system's en_US dictionary (SpellingPaths::FindHunspellDictionary over
  // the default folders; empty paths when none is installed) and the default
  // user dictionary path. REQUIRES: a QCoreApplication exists.
  static TSpellCheckerConfig System();
};

class TSpellChecker : public QObject {
  Q_OBJECT
public:
  explicit TSpellChecker(const TSpellCheckerConfig& config, QObject* parent = nullptr);
  ~TSpellChecker() override;
  TSpellChecker(const TSpellChecker&) = delete;
  TSpellChecker& operator=(const TSpellChecker&) = delete;

  // Whether the dictionary was loaded.
  bool IsAvailable() const;
  // Why the checker is unavailable, or why the user dictionary could not be
  // read or written last; empty when all is well.
  QString ErrorText() const { return FErrorText; }
  const TSpellCheckerConfig& Config() const { return FConfig; }

  const TSpellingOptions& Options() const { return FOptions; }
  // Emits Changed when the ignore rules differ from before.
  void SetOptions(const TSpellingOptions& options);

  // Whether `word` needs no correction: it is skipped by the options, ignored,
  // learned or in the dictionary. Always true while unavailable; true for the
  // empty string.
  bool IsCorrect(const QString& word) const;
  // The dictionary's suggestions for `word`, the closest edit of it first
  // (SuggestionRank.h), at most `maxCount` (a negative count: all). Empty
  // while unavailable.
  QStringList Suggestions(const QString& word, int maxCount = -1) const;

  // Adds `word` to the dictionary for this checker and appends it to the
  // user dictionary file (creating the file and its folder when needed),
  // unless it was learned before. Returns false, with ErrorText() set, when
  // the checker is unavailable or the file could not be written; in the
  // latter case the word is still accepted until the checker is destroyed.
  // Emits Changed when the word was new.
  bool Learn(const QString& word);
  // The words learned so far (from the file and by Learn), in learning order.
  const QStringList& LearnedWords() const { return FLearned; }

  // Accepts every occurrence of `word` (exact spelling) until the checker is
  // destroyed. Emits Changed when the word was new to the list.
  void IgnoreAll(const QString& word);
  bool IsIgnored(const QString& word) const;

signals:
  // The set of correct words changed (learned or ignored word, options):
  // highlighters recheck their text.
  void Changed();

private:
  void LoadUserDictionary();
  bool AppendToUserDictionary(const QString& word);
  bool DictionaryAccepts(const QString& word) const;

  struct THunspell;  // the Hunspell instance and its character-set converters
  TSpellCheckerConfig FConfig;
  std::unique_ptr<THunspell> FHunspell;  // nullptr: unavailable
  TSpellingOptions FOptions;
  QStringList FLearned;
  QSet<QString> FLearnedSet;
  QSet<QString> FIgnored;
  QString FErrorText;
};
