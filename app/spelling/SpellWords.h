#pragma once
// Splitting text into the words the spell checker and the thesaurus look at,
// and replacing a word in a document without losing its character format.
//
// A word is a Unicode word segment (QTextBoundaryFinder, UAX #29) that holds
// at least one letter, so:
// - apostrophes inside a word belong to it ("don't", "o’clock"); apostrophes
//   at its edges do not ("'quoted'", "dogs'");
// - numbers ("2024", "3.14") are not words; mixed tokens ("3rd", "mp3") are,
//   and the checker's options decide whether they are checked;
// - hyphens and other punctuation split words ("well-known": two words);
// - segments with an underscore (identifiers such as "file_name") are skipped;
// - web addresses ("https://...", "www....") and e-mail addresses are
//   skipped whole.
#include <QList>
#include <QString>

class QTextCursor;

struct TSpellWord {
  int Start = 0;   // index of the first character in the text (UTF-16 units)
  int Length = 0;  // length in UTF-16 units
  int End() const { return Start + Length; }
  bool operator==(const TSpellWord&) const = default;
};

// The words of `text` in order. Pure.
QList<TSpellWord> SplitSpellWords(const QString& text);

// The word of `text` that contains `position` or ends exactly at it (the
// caret just after a word still "touches" it); Length 0 when there is none.
// Pure.
TSpellWord SpellWordAt(const QString& text, int position);

// Replaces the selection of `range` with `text`, giving the new text the
// character format of the first replaced character (so a bold misspelling
// becomes a bold correction), as one undo step. Afterwards `range` has no
// selection and stands after the inserted text.
// REQUIRES: `range` belongs to a document and has a selection.
void ReplaceKeepingFormat(QTextCursor& range, const QString& text);
