#pragma once
// Orders a spell checker's suggestions so that the closest edit of the
// misspelled word comes first. The dictionary's own order (Hunspell ranks
// by n-gram likeness and its replacement table) puts "leer" before "letter"
// for "leter"; a typist far more often leaves a letter out than adds one.
//
// Distance: a weighted Damerau-Levenshtein distance between the typed word
// and a suggestion, compared without regard to case:
//   a letter the typed word lacks (insert into it)        1.0
//     ... when it doubles the letter beside it ("leter" -> "letter")  0.5
//     ... a space (the suggestion is two words)            1.5
//   a letter the typed word has too many (delete from it) 1.2
//   a letter typed for another (substitute)               1.0
//   two neighbours swapped (transpose)                    1.0
// Suggestions at the same distance keep the dictionary's order.
#include <QString>
#include <QStringList>

namespace SpellingRank {

// The weighted distance above from `typed` to `suggestion`.
double EditDistance(const QString& typed, const QString& suggestion);

// `suggestions` ordered by EditDistance from `typed`, stable.
QStringList Ranked(const QString& typed, const QStringList& suggestions);

}  // namespace SpellingRank
