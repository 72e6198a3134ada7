/*
 * Runs a spell check of a QTextDocument as a dialog. The walk goes from a start position to the
 * end of the document, wraps once to the beginning and stops at that start. The start is kept in
 * FStart and the shown word in FWord, both QTextCursors, so the commands' edits move them along.
 * Start() resets the walk and calls FindNext. Each command acts on FWord, then calls FindNext,
 * which searches with FindInRange and ends in ShowWord (fill the widgets, select the word in the
 * optional editor) or in Complete (report and accept). Messages go through a replaceable handler.
 */
#include "app/spelling/SpellCheckDialog.h"

#include "app/spelling/SpellChecker.h"
#include "app/spelling/SpellWords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <climits>

namespace {
// Used as the title of the dialog and of its message boxes.
const char* const kCaption = "Spelling";
} // namespace

TfrmSpellCheck::TfrmSpellCheck(QTextDocument* document, int startPosition, TSpellChecker* checker, QWidget* parent)
    : QDialog(parent), FDocument(document), FChecker(checker), FStart(document) {
  Q_ASSERT(document && checker);
  // Before the dialog is shown the box is parented to the dialog's parent, since Start() can
  // complete before exec() is ever called.
  FMessage = [this](QMessageBox::Icon icon, const QString& text) {
    QWidget* owner = isVisible() ? this : parentWidget();
    QMessageBox box(icon, tr(kCaption), text, QMessageBox::Ok, owner);
    box.exec();
  };

  // Begin at the start of the word the position lies inside.
  int start = qBound(0, startPosition, qMax(0, document->characterCount() - 1));
  const QTextBlock block = document->findBlock(start);
  if (block.isValid()) {
    const int inBlock = start - block.position();
    const TSpellWord word = SpellWordAt(block.text(), inBlock);
    // The start moves back only when the position is strictly inside a word. Example: position 10
    // in "wrod one colr two blorp" lies in "colr" (9..13), so the walk starts at 9. Position 13,
    // right after the word, stays, and that word is reached only after the wrap.
    if (word.Length > 0 && word.Start < inBlock && inBlock < word.End()) start = block.position() + word.Start;
  }
  FStart.setPosition(start);
  // A correction inserted right at the start must not push the end of the
  // walk past itself.
  FStart.setKeepPositionOnInsert(true);
  BuildUi();
}

TfrmSpellCheck::TfrmSpellCheck(QTextEdit* edit, TSpellChecker* checker, QWidget* parent)
    : TfrmSpellCheck(edit->document(), edit->textCursor().selectionStart(), checker, parent) {
  FEdit = edit;
}

void TfrmSpellCheck::BuildUi() {
  setWindowTitle(tr(kCaption));
  txtNotInDictionary = new QLineEdit(this);
  txtNotInDictionary->setObjectName(QStringLiteral("txtNotInDictionary"));
  txtNotInDictionary->setReadOnly(true);
  txtChangeTo = new QLineEdit(this);
  txtChangeTo->setObjectName(QStringLiteral("txtChangeTo"));
  lstSuggestions = new QListWidget(this);
  lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));

  auto makeButton = [this](const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // Without auto-default a focused button does not take Enter, so Enter stays with btnChange,
    // which is set as default below.
    button->setAutoDefault(false);
    return button;
  };
  btnIgnore = makeButton("btnIgnore", tr("&Ignore"));
  btnIgnoreAll = makeButton("btnIgnoreAll", tr("I&gnore All"));
  btnAdd = makeButton("btnAdd", tr("&Add"));
  btnChange = makeButton("btnChange", tr("&Change"));
  btnChangeAll = makeButton("btnChangeAll", tr("Change A&ll"));
  btnClose = makeButton("btnClose", tr("Close"));
  btnChange->setDefault(true);

  auto* fields = new QGridLayout;
  auto* lblWord = new QLabel(tr("Not in Dictionary:"), this);
  auto* lblChangeTo = new QLabel(tr("C&hange To:"), this);
  lblChangeTo->setBuddy(txtChangeTo);
  auto* lblSuggestions = new QLabel(tr("Su&ggestions:"), this);
  lblSuggestions->setBuddy(lstSuggestions);
  fields->addWidget(lblWord, 0, 0);
  fields->addWidget(txtNotInDictionary, 0, 1);
  fields->addWidget(lblChangeTo, 1, 0);
  fields->addWidget(txtChangeTo, 1, 1);
  fields->addWidget(lblSuggestions, 2, 0, Qt::AlignTop);
  fields->addWidget(lstSuggestions, 2, 1);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {btnIgnore, btnIgnoreAll, btnAdd, btnChange, btnChangeAll}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(btnClose);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);

  connect(btnIgnore, &QPushButton::clicked, this, &TfrmSpellCheck::Ignore);
  connect(btnIgnoreAll, &QPushButton::clicked, this, &TfrmSpellCheck::IgnoreAll);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmSpellCheck::Add);
  connect(btnChange, &QPushButton::clicked, this, &TfrmSpellCheck::Change);
  connect(btnChangeAll, &QPushButton::clicked, this, &TfrmSpellCheck::ChangeAll);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // clear() reports an empty current text. Skipping it keeps Change To from being wiped each time
  // the list is refilled.
  connect(lstSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) txtChangeTo->setText(text);
  });
  connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &TfrmSpellCheck::Change);
}

// The flags are reset so the walk can run again. If Complete() runs during this first search,
// Start() returns false.
bool TfrmSpellCheck::Start() {
  FWrapped = false;
  FComplete = false;
  FindNext(FStart.position());
  return !FComplete;
}

QString TfrmSpellCheck::CurrentWord() const {
  return FWord.isNull() ? QString() : FWord.selectedText();
}

QStringList TfrmSpellCheck::Suggestions() const {
  QStringList result;
  for (int i = 0; i < lstSuggestions->count(); ++i) result << lstSuggestions->item(i)->text();
  return result;
}

QString TfrmSpellCheck::ChangeTo() const {
  return txtChangeTo->text();
}

void TfrmSpellCheck::SetChangeTo(const QString& text) {
  txtChangeTo->setText(text);
}

// Searching from the end of the selection skips only this occurrence.
void TfrmSpellCheck::Ignore() {
  if (FWord.isNull()) return;
  FindNext(FWord.selectionEnd());
}

void TfrmSpellCheck::IgnoreAll() {
  if (FWord.isNull()) return;
  FChecker->IgnoreAll(CurrentWord());
  FindNext(FWord.selectionEnd());
}

void TfrmSpellCheck::Add() {
  if (FWord.isNull()) return;
  // A failed Learn shows a warning only when the checker has an error text. The walk goes on
  // either way.
  if (!FChecker->Learn(CurrentWord()) && !FChecker->ErrorText().isEmpty())
    Message(QMessageBox::Warning, FChecker->ErrorText());
  FindNext(FWord.selectionEnd());
}

void TfrmSpellCheck::Change() {
  if (FWord.isNull()) return;
  const QString replacement = ChangeTo();
  // An unchanged word is handled as Ignore, leaving the document untouched.
  if (replacement == CurrentWord()) {
    Ignore();
    return;
  }
  ReplaceKeepingFormat(FWord, replacement);
  FindNext(FWord.position());
}

void TfrmSpellCheck::ChangeAll() {
  if (FWord.isNull()) return;
  const QString word = CurrentWord();
  const QString replacement = ChangeTo();
  if (replacement == word) {
    Ignore();
    return;
  }
  // Collect every other occurrence first: cursors follow the replacements.
  QList<QTextCursor> others;
  for (QTextBlock block = FDocument->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    for (const TSpellWord& found : SplitSpellWords(text)) {
      const int start = block.position() + found.Start;
      // The current occurrence is skipped here because it is replaced on its own. The comparison
      // is exact, so "Colr" is not changed along with "colr".
      if (start == FWord.selectionStart() || QStringView(text).mid(found.Start, found.Length) != word) continue;
      QTextCursor cursor(FDocument);
      cursor.setPosition(start);
      cursor.setPosition(start + found.Length, QTextCursor::KeepAnchor);
      others << cursor;
    }
  }
  QTextCursor batch(FDocument);
  // The edit block makes all replacements a single undo step.
  batch.beginEditBlock();
  ReplaceKeepingFormat(FWord, replacement);
  for (QTextCursor& cursor : others) ReplaceKeepingFormat(cursor, replacement);
  batch.endEditBlock();
  FindNext(FWord.position());
}

// Before the wrap the search runs to the end of the document, with INT_MAX as the limit. After the
// wrap it runs from 0 up to FStart. FWrapped stays set, so later calls search only that second
// range.
void TfrmSpellCheck::FindNext(int from) {
  if (!FWrapped) {
    if (FindInRange(from, INT_MAX)) return ShowWord();
    FWrapped = true;
    from = 0;
  }
  // FStart follows edits. In "colr wrod colr" started at 5, changing the first "colr" to
  // "colourful" moves FStart to 10, so "word" is not visited again.
  if (FindInRange(from, FStart.position())) return ShowWord();
  Complete();
}

bool TfrmSpellCheck::FindInRange(int from, int limit) {
  // Words come from SplitSpellWords per block, so none spans a paragraph. A word starting before
  // `from` is skipped. One starting at or after `limit` ends the search, so after the wrap the
  // word at FStart is not reached.
  for (QTextBlock block = FDocument->findBlock(from); block.isValid() && block.position() < limit;
       block = block.next()) {
    const QString text = block.text();
    for (const TSpellWord& word : SplitSpellWords(text)) {
      const int start = block.position() + word.Start;
      if (start < from) continue;
      if (start >= limit) return false;
      if (FChecker->IsCorrect(text.mid(word.Start, word.Length))) continue;
      FWord = QTextCursor(FDocument);
      FWord.setPosition(start);
      // The anchor is at the start and the position at the end, so position() and selectionEnd()
      // both give the word's end.
      FWord.setPosition(start + word.Length, QTextCursor::KeepAnchor);
      return true;
    }
  }
  return false;
}

void TfrmSpellCheck::ShowWord() {
  const QString word = CurrentWord();
  txtNotInDictionary->setText(word);
  const QStringList suggestions = FChecker->Suggestions(word);
  lstSuggestions->clear();
  lstSuggestions->addItems(suggestions);
  // With no suggestion, Change To holds the word itself, so Change acts as Ignore until the text
  // is edited.
  if (suggestions.isEmpty()) {
    txtChangeTo->setText(word);
  } else {
    lstSuggestions->setCurrentRow(0);  // fills txtChangeTo
  }
  if (FEdit) {
    FEdit->setTextCursor(FWord);
    FEdit->ensureCursorVisible();
  }
}

void TfrmSpellCheck::Complete() {
  FComplete = true;
  // A null FWord makes every command return at once and makes CurrentWord() empty.
  FWord = QTextCursor();
  txtNotInDictionary->clear();
  txtChangeTo->clear();
  lstSuggestions->clear();
  Message(QMessageBox::Information, tr("The spelling check is complete."));
  // accept() sets the result to Accepted even when the dialog was never shown.
  accept();
}

void TfrmSpellCheck::Message(QMessageBox::Icon icon, const QString& text) {
  if (FMessage) FMessage(icon, text);
}

void TfrmSpellCheck::Execute(QTextEdit* edit, TSpellChecker* checker, QWidget* parent) {
  if (!checker || !checker->IsAvailable()) {
    // A null checker gets a generic text, and an unavailable one gives its own error.
    QMessageBox::warning(parent, tr(kCaption),
                         checker ? checker->ErrorText() : tr("Spell checking is not available."));
    return;
  }
  TfrmSpellCheck dialog(edit, checker, parent);
  // When Start() returns false the completion message has already been shown, so the dialog is not
  // opened.
  if (dialog.Start()) dialog.exec();
}
