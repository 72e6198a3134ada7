#pragma once
// TfrmNewUser: the new-journal wizard ("Quillory - New Journal").
//
// Page 1 asks for the password (typed twice) and the journal file; "&Next  >>"
// is enabled exactly while both password boxes hold the same text (two empty
// boxes: no password). The file box proposes the documents folder +
// "/Journal<n>.qy" with the first n = 1, 2, 3 ... for which no file exists;
// its browse button runs a save dialog (Quillory files "*.qy", suffix "qy"
// appended to a bare name, confirmation before overwriting).
// Page 2 collects the optional owner's details in a property list; the next
// button reads "&Finish" there and "<<  &Previous" goes back.
//
// "&Finish" makes the journal:
//   1. the template (dmMain()->AppDir() + "database/master.qyd") is copied
//      over the chosen file (an existing file is replaced; the user confirmed
//      that in the save dialog). The copy is written beside the target and
//      renamed over it, so a failed copy leaves an existing file as it was;
//      the template itself is never a target;
//   2. a failed copy shows "Unable to create <file name>" and the wizard
//      stays;
//   3. dmMain()->OpenJournal opens the new file; the users record is put into
//      edit (appended when the table is empty), the password is stored as
//      dmUser()->StorePassword makes it (trimmed of leading and trailing
//      blanks, since the prompt trims what it checks), every non-empty detail
//      is written, and the record is posted;
//   4. the wizard closes with OK (the caller shows the workspace; no password
//      prompt). An engine failure in step 3 is reported, the journal closed
//      again, and the wizard stays.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TPropertyList;

class TfrmNewUser : public QDialog {
  Q_OBJECT
public:
  // `documentsDir`: where the file name is proposed; empty = the user's
  // documents folder (QStandardPaths::DocumentsLocation).
  // REQUIRES (for Finish): dmMain() and dmUser() exist.
  explicit TfrmNewUser(QWidget* parent = nullptr, const QString& documentsDir = QString());

  // Runs the wizard modally; true when a journal was created and opened.
  static bool Execute(QWidget* parent);

  // `documentsDir` + "/Journal<n>.qy" for the first n >= 1 naming no file.
  static QString ProposedFileName(const QString& documentsDir);

  // 0: password and file; 1: details.
  int CurrentPage() const;
  void GoToPage(int page);

  // Page 1.
  QLabel* lblWelcome = nullptr;
  QLineEdit* txtPassword = nullptr;
  QLineEdit* txtVerify = nullptr;
  QLineEdit* txtFileName = nullptr;
  QPushButton* btnBrowse = nullptr;
  // Page 2.
  QLabel* lblCongratulations = nullptr;
  TPropertyList* lstDetails = nullptr;
  // Both pages.
  QStackedWidget* stkPages = nullptr;
  QPushButton* btnPrevious = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void PasswordChanged();
  void BrowseClicked();
  void NextClicked();
  void Finish();
  // Copies the template over `fileName`; true when the file exists afterwards.
  static bool CopyTemplateTo(const QString& fileName);
};
