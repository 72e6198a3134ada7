#include "app/spelling/SpellHighlighter.h"

#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellWords.h"

#include <QTextDocument>

TSpellHighlighter::TSpellHighlighter(QTextDocument* document, TSpellChecker* checker)
    : QSyntaxHighlighter(document), FChecker(checker) {
  // A document reports its edits only once it has a layout; an editor's
  // document has one, a bare document gets it here so it is checked too.
  document->documentLayout();
  if (checker) connect(checker, &TSpellChecker::Changed, this, &QSyntaxHighlighter::rehighlight);
}

void TSpellHighlighter::SetLiveChecking(bool on) {
  if (on == FLiveChecking) return;
  FLiveChecking = on;
  rehighlight();
}

QTextCharFormat TSpellHighlighter::MisspelledFormat() {
  QTextCharFormat format;
  format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  format.setUnderlineColor(Qt::red);
  return format;
}

void TSpellHighlighter::highlightBlock(const QString& text) {
  if (!FLiveChecking || !FChecker || !FChecker->IsAvailable()) return;
  const QTextCharFormat misspelled = MisspelledFormat();
  for (const TSpellWord& word : SplitSpellWords(text))
    if (!FChecker->IsCorrect(text.mid(word.Start, word.Length))) setFormat(word.Start, word.Length, misspelled);
}
