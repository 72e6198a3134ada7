/*
 * Finds the checkable words of a string in three passes: it collects address spans with a regular
 * expression, walks Unicode word boundaries, then trims edge apostrophes and drops segments
 * without a letter, with an underscore, or overlapping an address. SpellWordAt reruns the full
 * split and scans it, so each call costs as much as splitting the whole text. ReplaceKeepingFormat
 * reads the format before editing, then replaces the selection inside one edit block.
 */
#include "app/spelling/SpellWords.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace {

// Web and e-mail addresses: a scheme ("https://", "file://") or "www." up to
// the next blank, or name@domain.tld.
const QRegularExpression& AddressPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"re((?:\b[A-Za-z][A-Za-z0-9+.\-]*://|\bwww\.)\S+|[^\s@<>()"']+@[^\s@<>()"']+\.[^\s@<>()"']+)re"));
  return pattern;
}

bool IsApostrophe(QChar c) {
  return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QChar(0x02BC);
}

bool HasLetter(QStringView text) {
  for (QChar c : text)
    if (c.isLetter()) return true;
  return false;
}

} // namespace

QList<TSpellWord> SplitSpellWords(const QString& text) {
  QList<TSpellWord> words;
  if (text.isEmpty()) return words;

  QList<TSpellWord> addresses;
  for (auto it = AddressPattern().globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    addresses.append({int(match.capturedStart()), int(match.capturedLength())});
  }
  auto insideAddress = [&](const TSpellWord& word) {
    for (const TSpellWord& a : addresses)
      if (word.Start < a.End() && a.Start < word.End()) return true;
    return false;
  };

  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  int start = finder.position();  // 0
  while (finder.toNextBoundary() != -1) {
    const int end = finder.position();
    TSpellWord word{start, end - start};
    start = end;
    // Trim apostrophes the segmenter left at the edges.
    while (word.Length > 0 && IsApostrophe(text.at(word.Start))) { ++word.Start; --word.Length; }
    while (word.Length > 0 && IsApostrophe(text.at(word.End() - 1))) --word.Length;
    if (word.Length == 0) continue;
    const QStringView view = QStringView(text).mid(word.Start, word.Length);
    // Pure numbers such as "2024" have no letter and are dropped, while "3rd" stays.
    if (!HasLetter(view) || view.contains(QLatin1Char('_'))) continue;
    if (insideAddress(word)) continue;
    words.append(word);
  }
  return words;
}

TSpellWord SpellWordAt(const QString& text, int position) {
  for (const TSpellWord& word : SplitSpellWords(text)) {
    // Words come in text order, so once one starts after position no later word can contain it.
    if (word.Start > position) break;
    // Inclusive end: in "ab cd", position 2 returns {0, 2}, the word just left of the caret.
    if (position <= word.End()) return word;
  }
  return {};
}

void ReplaceKeepingFormat(QTextCursor& range, const QString& text) {
  Q_ASSERT(range.hasSelection());
  const int start = range.selectionStart();
  const int end = range.selectionEnd();
  QTextCursor probe(range);
  probe.setPosition(start + 1);  // charFormat() is the format left of the position
  const QTextCharFormat format = probe.charFormat();
  range.beginEditBlock();
  range.setPosition(start);
  range.setPosition(end, QTextCursor::KeepAnchor);
  // Passing the format explicitly overrides the cursor's own character format, which at start
  // would be the format left of the selection rather than of the first replaced character.
  range.insertText(text, format);
  range.endEditBlock();
}
