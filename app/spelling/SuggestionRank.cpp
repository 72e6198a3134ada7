/*
 * Computes a weighted Damerau-Levenshtein distance with a full (n+1) by (m+1) table over
 * case-folded strings, and sorts suggestions by it. Ranked computes each distance once, then
 * stable-sorts indices so that equal distances keep their input order.
 */
#include "app/spelling/SuggestionRank.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace SpellingRank {

namespace {

constexpr double kInsert = 1.0;
constexpr double kInsertDoubling = 0.5;
constexpr double kInsertSpace = 1.5;
constexpr double kDelete = 1.2;
constexpr double kSubstitute = 1.0;
constexpr double kTranspose = 1.0;

}  // namespace

double EditDistance(const QString& typedWord, const QString& suggestionWord) {
  const QString a = typedWord.toCaseFolded();
  const QString b = suggestionWord.toCaseFolded();
  const qsizetype n = a.size();
  const qsizetype m = b.size();
  // d[i][j]: distance from the first i letters of a to the first j of b.
  std::vector<std::vector<double>> d(n + 1, std::vector<double>(m + 1, 0.0));
  const auto insertCost = [&b](qsizetype j) {  // cost of b[j - 1] missing from a
    const QChar c = b[j - 1];
    if (c.isSpace()) return kInsertSpace;
    // A letter counts as doubling when the same letter sits just before or just after it in the
    // suggestion: from "leter" to "letter", the inserted t lies beside another t and costs 0.5.
    const bool doubles = (j >= 2 && b[j - 2] == c) || (j < b.size() && b[j] == c);
    return doubles ? kInsertDoubling : kInsert;
  };
  // First column: deleting all i typed letters at 1.2 each, so "ab" to "" costs 2.4.
  for (qsizetype i = 1; i <= n; ++i) d[i][0] = d[i - 1][0] + kDelete;
  for (qsizetype j = 1; j <= m; ++j) d[0][j] = d[0][j - 1] + insertCost(j);
  for (qsizetype i = 1; i <= n; ++i) {
    for (qsizetype j = 1; j <= m; ++j) {
      double best = std::min(d[i - 1][j] + kDelete, d[i][j - 1] + insertCost(j));
      best = std::min(best, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0.0 : kSubstitute));
      // Restricted transposition: an adjacent swapped pair costs 1.0 from two cells back, so
      // "recieve" to "receive" is 1.0 rather than two substitutions.
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        best = std::min(best, d[i - 2][j - 2] + kTranspose);
      d[i][j] = best;
    }
  }
  return d[n][m];
}

QStringList Ranked(const QString& typed, const QStringList& suggestions) {
  std::vector<double> distances;
  distances.reserve(static_cast<std::size_t>(suggestions.size()));
  for (const QString& suggestion : suggestions) distances.push_back(EditDistance(typed, suggestion));
  std::vector<qsizetype> order(static_cast<std::size_t>(suggestions.size()));
  std::iota(order.begin(), order.end(), 0);
  // Sorting indices instead of strings keeps each distance tied to its suggestion; stable_sort
  // leaves ties, such as "leper", "later" and "lever" at 1.0 from "leter", in dictionary order.
  std::stable_sort(order.begin(), order.end(), [&distances](qsizetype x, qsizetype y) {
    return distances[static_cast<std::size_t>(x)] < distances[static_cast<std::size_t>(y)];
  });
  QStringList result;
  for (const qsizetype index : order) result << suggestions[index];
  return result;
}

}  // namespace SpellingRank
