#pragma once
// TfrmSpellCheck: the "Spelling" dialog that checks a whole document.
//
// The walk starts at the given position (at the start of the word holding it),
// runs to the end of the document, then wraps once to its beginning and stops
// where it started. Each misspelled word is shown in "Not in Dictionary:"
// with the checker's suggestions; "Change To:" holds the first suggestion (or
// the word itself when there is none) and follows the chosen suggestion.
//   Ignore      skip this occurrence
//   Ignore All  TSpellChecker::IgnoreAll, then go on
//   Add         TSpellChecker::Learn, then go on
//   Change      replace this occurrence with "Change To:"
//   Change All  replace every occurrence of the word (same spelling) in the
//               document, as one undo step, then go on
//   Close       stop
// Replacements keep the character format of the replaced word. When no
// misspelled word is left the dialog shows "The spelling check is complete."
// and closes with Accepted.
//
// The start position and the walk are kept as QTextCursors, so they stay right
// while the text before or after them changes.
//
// Object names: txtNotInDictionary, txtChangeTo, lstSuggestions, btnIgnore,
// btnIgnoreAll, btnAdd, btnChange, btnChangeAll, btnClose.
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTextCursor>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextDocument;
class QTextEdit;
class TSpellChecker;

class TfrmSpellCheck : public QDialog {
  Q_OBJECT
public:
  // Shows a message box; replaceable so that tests and hosts can capture the
  // dialog's messages instead of blocking on a modal box.
  using TMessageHandler = std::function<void(QMessageBox::Icon icon, const QString& text)>;

  // Checks `document` from `startPosition`. Neither is owned; both must
  // outlive the dialog. REQUIRES: document and checker not null.
  TfrmSpellCheck(QTextDocument* document, int startPosition, TSpellChecker* checker, QWidget* parent = nullptr);
  // Checks the document of `edit` from its caret, selecting each misspelled
  // word in `edit` while it is shown.
  TfrmSpellCheck(QTextEdit* edit, TSpellChecker* checker, QWidget* parent = nullptr);

  void SetMessageHandler(TMessageHandler handler) { FMessage = std::move(handler); }

  // Finds the first misspelled word. Returns false (after the completion
  // message and closing with Accepted) when there is none.
  bool Start();

  // The commands of the buttons, for hosts and tests.
  void Ignore();
  void IgnoreAll();
  void Add();
  void Change();
  void ChangeAll();

  // The word being shown; empty before Start and after completion.
  QString CurrentWord() const;
  // A cursor selecting the current word in the document (null when none).
  QTextCursor CurrentRange() const { return FWord; }
  QStringList Suggestions() const;
  QString ChangeTo() const;
  void SetChangeTo(const QString& text);
  bool IsComplete() const { return FComplete; }

  // Runs a whole check of `edit` modally: a warning with the checker's error
  // when it is unavailable, the completion message alone when nothing is
  // misspelled, otherwise the dialog. The editor's caret is left at the last
  // word handled.
  static void Execute(QTextEdit* edit, TSpellChecker* checker, QWidget* parent = nullptr);

private:
  void BuildUi();
  // Shows the next misspelled word at or after `from`, wrapping once; when
  // there is none, completes.
  void FindNext(int from);
  bool FindInRange(int from, int limit);
  void ShowWord();
  void Complete();
  void Message(QMessageBox::Icon icon, const QString& text);

  QTextDocument* FDocument;
  QPointer<QTextEdit> FEdit;
  TSpellChecker* FChecker;
  QTextCursor FStart;  // where the walk began; follows edits
  QTextCursor FWord;   // the misspelled word being shown (selection)
  bool FWrapped = false;
  bool FComplete = false;
  TMessageHandler FMessage;

  QLineEdit* txtNotInDictionary = nullptr;
  QLineEdit* txtChangeTo = nullptr;
  QListWidget* lstSuggestions = nullptr;
  QPushButton* btnIgnore = nullptr;
  QPushButton* btnIgnoreAll = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnChange = nullptr;
  QPushButton* btnChangeAll = nullptr;
  QPushButton* btnClose = nullptr;
};
