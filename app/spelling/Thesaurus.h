#pragma once
// TThesaurus: synonyms from a MyThes thesaurus (an .idx/.dat pair such as
// Debian's th_en_US_v2, made from WordNet).
//
// A looked-up word has meanings; each meaning has a part of speech, a short
// definition (its head word) and a list of related words. In the data file a
// meaning is one line:
//   (adj)|blessed (similar term)|blissful (similar term)|...|unhappy (antonym)
// which becomes PartOfSpeech "adj", Definition "blessed" and the synonyms
// {"blessed", "similar term"}, ..., {"unhappy", "antonym"}. A synonym without
// a parenthesised tail has an empty Relation.
//
// Without its files the thesaurus is unavailable: IsAvailable() is false,
// ErrorText() says why, and every lookup finds nothing.
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <memory>

struct TThesaurusSynonym {
  QString Text;      // the word or phrase itself ("put together")
  QString Relation;  // "", "similar term", "related term", "generic term", "antonym", ...
  // Text, followed by " (" + Relation + ")" when there is one.
  QString DisplayText() const;
  bool operator==(const TThesaurusSynonym&) const = default;
};

struct TThesaurusMeaning {
  QString PartOfSpeech;  // "noun", "verb", "adj", "adv" (without parentheses); may be empty
  QString Definition;    // head word of the meaning, without its relation
  QList<TThesaurusSynonym> Synonyms;
  // "(" + PartOfSpeech + ") " + Definition, or Definition alone.
  QString DisplayText() const;
};

class TThesaurus {
  Q_DECLARE_TR_FUNCTIONS(TThesaurus)
public:
  // `indexPath`: the .idx file, `dataPath`: the .dat file. Reads the index
  // at once (some 150 ms for the English thesaurus): create it once and keep
  // it.
  TThesaurus(const QString& indexPath, const QString& dataPath);
  ~TThesaurus();
  TThesaurus(const TThesaurus&) = delete;
  TThesaurus& operator=(const TThesaurus&) = delete;

  // The system's en_US thesaurus (SpellingPaths::FindThesaurus over the
  // default folders); unavailable when none is installed.
  static std::unique_ptr<TThesaurus> System();

  bool IsAvailable() const;
  QString ErrorText() const { return FErrorText; }

  // The meanings of `word` (surrounding blanks ignored). Looks the word up as
  // given, then in lower case. Empty when not found or unavailable.
  QList<TThesaurusMeaning> Lookup(const QString& word) const;

private:
  struct TMyThes;
  std::unique_ptr<TMyThes> FThes;  // nullptr: unavailable
  QString FErrorText;
};
