#pragma once
// TfrmNewUser: the new-journal wizard ("Quillory - New Journal").
//
// Page 1 asks for the password (typed twice) and the journal file; "&Next  >>"
// is enabled exactly while both password boxes hold the same text (two empty
// boxes: no password), and a line beside the boxes says when they differ.
// The file box proposes the documents folder + "/Journal<n>.qy" with the
// first n = 1, 2, 3 ... for which no file exists; its browse button runs a
// save dialog starting in the folder shown (Quillory files "*.qy", suffix
// "qy" appended to a bare name, confirmation before overwriting).
// "&Next  >>" checks the file name before page 2 shows (CheckFileName): a
// typed name gets ".qy" when it has no extension; a missing folder is made;
// what cannot be written is told with the reason; an existing file is
// replaced only after the user agreed (here or in the save dialog); the
// journal that was open when File New was chosen, a journal open in another
// window and the template are never replaced.
// Page 2 collects the optional owner's details in a property list; the next
// button reads "&Finish" there and "<<  &Previous" goes back.
//
// "&Finish" makes the journal:
//   1. the file name is checked again; the template (dmMain()->AppDir() +
//      "database/master.qyd") is copied over the chosen file. The copy is
//      written beside the target and renamed over it, so a failed copy
//      leaves an existing file as it was;
//   2. a failed copy shows "Unable to create <file name>" with the reason
//      and the wizard stays;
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
  // `protectedFile`: a journal the new one must never replace (the one that
  // was open when File New was chosen); empty for none.
  static bool Execute(QWidget* parent, const QString& protectedFile = QString());
  void SetProtectedFile(const QString& fileName);

  // `documentsDir` + "/Journal<n>.qy" for the first n >= 1 naming no file.
  static QString ProposedFileName(const QString& documentsDir);

  // 0: password and file; 1: details.
  int CurrentPage() const;
  void GoToPage(int page);

  // Page 1.
  QLabel* lblWelcome = nullptr;
  QLineEdit* txtPassword = nullptr;
  QLineEdit* txtVerify = nullptr;
  QLabel* lblMismatch = nullptr;  // shown while the two boxes differ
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
  // The typed name made whole: "~" expanded, relative to the documents
  // folder, ".qy" added when it has no extension.
  QString CompletedFileName() const;
  // Checks the file name (page 1's Next and Finish): the folder exists or is
  // made, can be written, the file is not a folder, not the template, not
  // the protected journal, not open elsewhere; an existing file is replaced
  // only after the user agreed (once). Tells the user why not and returns
  // false otherwise.
  bool CheckFileName();
  bool IsProtected(const QString& fileName) const;
  static bool IsInUse(const QString& fileName);
  // Why files cannot be made in `folder` (created here when missing), or "".
  static QString FolderProblem(const QString& folder);
  // The nearest existing folder of `fileName`'s folder.
  static QString ExistingFolderOf(const QString& fileName);
  // Copies the template over `fileName`; returns "" or why it failed.
  static QString CopyTemplateTo(const QString& fileName);

  QString FDocumentsDir;
  QString FProtectedFile;
  QString FReplaceConfirmed;  // the existing file the user agreed to replace
};
