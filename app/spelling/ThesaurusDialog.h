#pragma once
// TfrmThesaurus: the "Thesaurus" dialog. Shows the meanings of the looked-up
// word; choosing a meaning lists its synonyms; choosing a synonym puts it into
// "Replace with:". "&Replace" closes with Accepted and the host replaces the
// word with ReplacementText(); "Cancel" closes with Rejected. "&Look Up" (or
// double-clicking a synonym) looks up another word in the same dialog.
// A word with no entry shows "No meanings were found for \"<word>\"." and
// offers the word itself as replacement.
//
// Object names: txtLookedUp, btnLookUp, lstMeanings, lstSynonyms,
// txtReplaceWith, lblStatus, btnReplace, btnCancel.
#include <QDialog>
#include <QList>
#include <QTextCursor>

#include "app/spelling/Thesaurus.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class TfrmThesaurus : public QDialog {
  Q_OBJECT
public:
  // `thesaurus` is not owned and must outlive the dialog. REQUIRES: not null.
  TfrmThesaurus(const TThesaurus* thesaurus, const QString& word, QWidget* parent = nullptr);

  // Looks `word` up and shows its meanings, the first one selected.
  void LookUp(const QString& word);
  void SelectMeaning(int row);
  void SelectSynonym(int row);

  QString LookedUpWord() const;
  const QList<TThesaurusMeaning>& Meanings() const { return FMeanings; }
  QStringList SynonymTexts() const;  // as listed for the selected meaning
  QString ReplacementText() const;
  void SetReplacementText(const QString& text);

  // The range the Thesaurus command works on in `edit`: the selection when
  // there is one, else the word at (or just before) the caret, else a null
  // cursor.
  static QTextCursor TargetRange(const QTextEdit* edit);

  // Runs the Thesaurus command on `edit` modally: a warning with the
  // thesaurus's error when it is unavailable; otherwise the dialog for the
  // target word (an empty look-up box when there is none), and on Replace the
  // target (or the caret) receives the replacement, keeping its format; an
  // empty replacement changes nothing.
  static void Execute(QTextEdit* edit, const TThesaurus* thesaurus, QWidget* parent = nullptr);

private:
  const TThesaurus* FThesaurus;
  QList<TThesaurusMeaning> FMeanings;

  QLineEdit* txtLookedUp = nullptr;
  QPushButton* btnLookUp = nullptr;
  QListWidget* lstMeanings = nullptr;
  QListWidget* lstSynonyms = nullptr;
  QLineEdit* txtReplaceWith = nullptr;
  QLabel* lblStatus = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnCancel = nullptr;
};
