/*
 * Builds a dialog over a TThesaurus with a look-up box, a list of meanings, a list of synonyms and
 * a replacement box, and applies the chosen word to a QTextEdit. LookUp stores the result in
 * FMeanings and fills the meanings list; SelectMeaning then fills the synonyms for one row of
 * FMeanings, and SelectSynonym copies a synonym into the replacement box. Rows of lstMeanings
 * match FMeanings one for one. Each synonym item keeps its plain text under Qt::UserRole, so the
 * visible text can carry the relation while later steps read the bare word. Execute picks the
 * target range with TargetRange, runs the dialog modally and writes back the accepted text.
 */
#include "app/spelling/ThesaurusDialog.h"

#include "app/spelling/SpellWords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

// Every widget is created with the dialog as parent, so the dialog owns and deletes them. The
// object names let code find the widgets by name.
TfrmThesaurus::TfrmThesaurus(const TThesaurus* thesaurus, const QString& word, QWidget* parent)
    : QDialog(parent), FThesaurus(thesaurus) {
  Q_ASSERT(thesaurus);
  setWindowTitle(tr("Thesaurus"));

  txtLookedUp = new QLineEdit(this);
  txtLookedUp->setObjectName(QStringLiteral("txtLookedUp"));
  btnLookUp = new QPushButton(tr("&Look Up"), this);
  btnLookUp->setObjectName(QStringLiteral("btnLookUp"));
  // With auto-default off, Look Up and Cancel do not become the default button when they take
  // focus, so Replace, set as the default below, stays the button that Return triggers.
  btnLookUp->setAutoDefault(false);
  lstMeanings = new QListWidget(this);
  lstMeanings->setObjectName(QStringLiteral("lstMeanings"));
  lstSynonyms = new QListWidget(this);
  lstSynonyms->setObjectName(QStringLiteral("lstSynonyms"));
  txtReplaceWith = new QLineEdit(this);
  txtReplaceWith->setObjectName(QStringLiteral("txtReplaceWith"));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  btnReplace = new QPushButton(tr("&Replace"), this);
  btnReplace->setObjectName(QStringLiteral("btnReplace"));
  btnReplace->setDefault(true);
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);

  // Two columns: look-up on the left, replacement on the right. Rows run label, input, label,
  // list. Each buddy makes the label's & mnemonic move focus to its input.
  auto* grid = new QGridLayout;
  auto* lblLookedUp = new QLabel(tr("Looked &Up:"), this);
  lblLookedUp->setBuddy(txtLookedUp);
  auto* lblReplaceWith = new QLabel(tr("Replace &with:"), this);
  lblReplaceWith->setBuddy(txtReplaceWith);
  auto* lblMeanings = new QLabel(tr("&Meanings:"), this);
  lblMeanings->setBuddy(lstMeanings);
  auto* lblSynonyms = new QLabel(tr("&Synonyms:"), this);
  lblSynonyms->setBuddy(lstSynonyms);
  auto* lookUpRow = new QHBoxLayout;
  lookUpRow->addWidget(txtLookedUp, 1);
  lookUpRow->addWidget(btnLookUp);
  grid->addWidget(lblLookedUp, 0, 0);
  grid->addWidget(lblReplaceWith, 0, 1);
  grid->addLayout(lookUpRow, 1, 0);
  grid->addWidget(txtReplaceWith, 1, 1);
  grid->addWidget(lblMeanings, 2, 0);
  grid->addWidget(lblSynonyms, 2, 1);
  grid->addWidget(lstMeanings, 3, 0);
  grid->addWidget(lstSynonyms, 3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(btnReplace);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // Both the button and Return read the box at the moment of the signal, so a word typed by hand
  // is looked up as typed.
  connect(btnLookUp, &QPushButton::clicked, this, [this] { LookUp(txtLookedUp->text()); });
  connect(txtLookedUp, &QLineEdit::returnPressed, this, [this] { LookUp(txtLookedUp->text()); });
  connect(lstMeanings, &QListWidget::currentRowChanged, this, &TfrmThesaurus::SelectMeaning);
  connect(lstSynonyms, &QListWidget::currentRowChanged, this, &TfrmThesaurus::SelectSynonym);
  // The double-click reads the UserRole text, so the bare synonym is looked up and not its display
  // text with the relation.
  connect(lstSynonyms, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    LookUp(item->data(Qt::UserRole).toString());
  });
  connect(btnReplace, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The dialog opens already filled in. An empty word gives empty lists and no status text.
  LookUp(word);
}

// Trims the word and writes it back into the box, so " happy " shows and looks up as "happy". Then
// it replaces FMeanings and rebuilds both lists.
void TfrmThesaurus::LookUp(const QString& word) {
  const QString trimmed = word.trimmed();
  txtLookedUp->setText(trimmed);
  FMeanings = FThesaurus->Lookup(trimmed);
  // Blocking the meanings list keeps clear and addItem from calling SelectMeaning while the list
  // is half built. Clearing lstSynonyms is not blocked, but the -1 row it reports is ignored by
  // SelectSynonym's range check.
  const QSignalBlocker blocker(lstMeanings);
  lstMeanings->clear();
  lstSynonyms->clear();
  for (const TThesaurusMeaning& meaning : FMeanings) lstMeanings->addItem(meaning.DisplayText());
  // With no meanings, the looked-up word itself is offered as the replacement. The status message
  // appears only for a non-empty word.
  if (FMeanings.isEmpty()) {
    lblStatus->setText(trimmed.isEmpty() ? QString() : tr("No meanings were found for \"%1\".").arg(trimmed));
    txtReplaceWith->setText(trimmed);
    return;
  }
  lblStatus->clear();
  // setCurrentRow emits nothing while the blocker is active, so the first meaning's synonyms are
  // filled by the explicit call that follows.
  lstMeanings->setCurrentRow(0);
  SelectMeaning(0);
}

// Rows outside FMeanings are ignored, including the -1 a cleared list reports. Called directly, it
// first moves the list's current row, with signals blocked, so this method is not entered a second
// time.
void TfrmThesaurus::SelectMeaning(int row) {
  if (row < 0 || row >= FMeanings.size()) return;
  if (lstMeanings->currentRow() != row) {
    const QSignalBlocker blocker(lstMeanings);
    lstMeanings->setCurrentRow(row);
  }
  const QSignalBlocker blocker(lstSynonyms);
  lstSynonyms->clear();
  for (const TThesaurusSynonym& synonym : FMeanings.at(row).Synonyms) {
    auto* item = new QListWidgetItem(synonym.DisplayText(), lstSynonyms);
    item->setData(Qt::UserRole, synonym.Text);
  }
  // Until a synonym is chosen, offer the meaning's head word.
  txtReplaceWith->setText(FMeanings.at(row).Definition);
}

// The check uses the list's own count because synonyms are not kept anywhere else. Like
// SelectMeaning, it syncs the current row without re-entering itself.
void TfrmThesaurus::SelectSynonym(int row) {
  if (row < 0 || row >= lstSynonyms->count()) return;
  if (lstSynonyms->currentRow() != row) {
    const QSignalBlocker blocker(lstSynonyms);
    lstSynonyms->setCurrentRow(row);
  }
  txtReplaceWith->setText(lstSynonyms->item(row)->data(Qt::UserRole).toString());
}

QString TfrmThesaurus::LookedUpWord() const {
  return txtLookedUp->text();
}

// Returns the bare synonym texts in list order, without relations. The list is empty after a
// look-up that found nothing.
QStringList TfrmThesaurus::SynonymTexts() const {
  QStringList result;
  for (int i = 0; i < lstSynonyms->count(); ++i) result << lstSynonyms->item(i)->data(Qt::UserRole).toString();
  return result;
}

QString TfrmThesaurus::ReplacementText() const {
  return txtReplaceWith->text();
}

void TfrmThesaurus::SetReplacementText(const QString& text) {
  txtReplaceWith->setText(text);
}

// Returns a selection unchanged, even one that spans several words. Otherwise it finds the word
// around the caret inside the caret's block. For "a happy dog, ok", a caret at 7 (just after
// "happy") gives "happy", 11 gives "dog", and 12 (between the comma and the space) gives a null
// cursor.
QTextCursor TfrmThesaurus::TargetRange(const QTextEdit* edit) {
  QTextCursor cursor = edit->textCursor();
  if (cursor.hasSelection()) return cursor;
  const QTextBlock block = cursor.block();
  // SpellWordAt works on one block's text, so the caret's document position is turned into an
  // offset within the block.
  const TSpellWord word = SpellWordAt(block.text(), cursor.position() - block.position());
  if (word.Length == 0) return {};
  // Setting the anchor at the word's start and then the position at its end with KeepAnchor
  // selects exactly the word, so selectedText() returns it.
  cursor.setPosition(block.position() + word.Start);
  cursor.setPosition(block.position() + word.End(), QTextCursor::KeepAnchor);
  return cursor;
}

// A null thesaurus and an unavailable one both end in a warning. Only an existing thesaurus can
// supply its own ErrorText.
void TfrmThesaurus::Execute(QTextEdit* edit, const TThesaurus* thesaurus, QWidget* parent) {
  if (!thesaurus || !thesaurus->IsAvailable()) {
    QMessageBox::warning(parent, tr("Thesaurus"),
                         thesaurus ? thesaurus->ErrorText() : tr("The thesaurus is not available."));
    return;
  }
  QTextCursor target = TargetRange(edit);
  // A null target opens the dialog with an empty look-up box.
  TfrmThesaurus dialog(thesaurus, target.isNull() ? QString() : target.selectedText(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString replacement = dialog.ReplacementText();
  if (replacement.isEmpty()) return;  // an emptied box never deletes the word
  // No target means there was no selection, so the replacement is inserted at the caret of a fresh
  // copy of the edit's cursor.
  if (target.isNull()) {
    target = edit->textCursor();
    target.insertText(replacement);
  } else if (replacement != target.selectedText()) {
    ReplaceKeepingFormat(target, replacement);
  }
  // Gives the edit the cursor that made the change, so the caret follows the inserted or replaced
  // text.
  edit->setTextCursor(target);
}
