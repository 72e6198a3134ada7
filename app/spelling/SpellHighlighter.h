#pragma once
// TSpellHighlighter: live spelling ("Spell-As-You-Go") for one document.
// Underlines every word the checker rejects with a red wave. The underline is
// a layout format (QSyntaxHighlighter): it is drawn but never stored in the
// text, never saved with it and does not mark the document modified.
//
// Ownership: the highlighter is a child of its document and dies with it. The
// checker is not owned and may be shared; when it is destroyed first the
// highlighter stops marking words. Whenever the checker reports a change
// (learned or ignored word, options) the whole document is checked again.
#include <QPointer>
#include <QSyntaxHighlighter>

class TSpellChecker;
class QTextDocument;

class TSpellHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  // REQUIRES: `document` is not null. `checker` may be null (nothing marked).
  TSpellHighlighter(QTextDocument* document, TSpellChecker* checker);

  // Live checking on (words are marked, the default) or off (no marks).
  // Switching re-checks the document.
  void SetLiveChecking(bool on);
  bool LiveChecking() const { return FLiveChecking; }

  TSpellChecker* Checker() const { return FChecker; }

  // The format given to a misspelled word: red spell-check wave underline.
  static QTextCharFormat MisspelledFormat();

protected:
  void highlightBlock(const QString& text) override;

private:
  QPointer<TSpellChecker> FChecker;
  bool FLiveChecking = true;
};
