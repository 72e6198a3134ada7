/*
 * Builds and runs the two-page new-journal wizard. A QStackedWidget holds the password-and-file
 * page and the details page, and GoToPage switches between them while setting Previous and the
 * Next caption. Edits to either password box run PasswordChanged, which enables Next on page 0
 * only while the boxes match. Next on page 0 runs CheckFileName, which completes the typed name,
 * rejects folders and protected, locked or unwritable targets, and asks before replacing a file.
 * On page 1 it runs Finish, which checks again, copies the template with QSaveFile, opens the
 * copy, writes the users record and accepts. FReplaceConfirmed carries a replace agreement from
 * the save dialog or an earlier check into later checks.
 */
#include "app/fNewUser.h"

#include <QColor>
#include <QDir>
#include <QPalette>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <exception>

#include "app/AppPaths.h"
#include "app/ErrorReport.h"
#include "app/MessageBoxes.h"
#include "app/PropertyList.h"
#include "app/WidgetFactory.h"
#include "app/dMain.h"
#include "app/dUser.h"
#include "app/fUserDetails.h"

namespace {

const QString kNextCaption = QStringLiteral("&Next  >>");
const QString kFinishCaption = QStringLiteral("&Finish");

// Every wizard label wraps its text, so long prompts break within the page width.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

QLabel* NewHeading(QWidget* parent, const char* name, const QString& text) {
  QLabel* label = NewLabel(parent, name, text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// The template new journals are copied from.
QString TemplatePath() {
  // Falls back to AppPaths::ProgramDir() when dmMain() is null, so IsProtected can still build the
  // path before the main data module exists. Either directory is joined by plain concatenation, so
  // it must end in a separator.
  return (dmMain() ? dmMain()->AppDir() : AppPaths::ProgramDir()) + QStringLiteral("database/master.qyd");
}

}  // namespace

TfrmNewUser::TfrmNewUser(QWidget* parent, const QString& documentsDir) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewUser"));
  setWindowTitle(QStringLiteral("Quillory - New Journal"));
  setModal(true);

  // Page 1: password and file.
  auto* pagePassword = new QWidget(this);
  pagePassword->setObjectName(QStringLiteral("pagePassword"));
  lblWelcome = NewHeading(pagePassword, "lblWelcome", QStringLiteral("Welcome to Quillory!"));
  auto* lblWelcomeText = NewLabel(
      pagePassword, "lblWelcomeText",
      QStringLiteral("Adding a new user starts with choosing a journal file and a password."));
  auto* lblPassword = NewLabel(pagePassword, "lblPassword", QStringLiteral("If you want a password, please type it here:"));
  txtPassword = NewPasswordBox(pagePassword, "txtPassword");
  auto* lblVerify =
      NewLabel(pagePassword, "lblVerify", QStringLiteral("Please retype your password to make sure they match:"));
  txtVerify = NewPasswordBox(pagePassword, "txtVerify");
  lblMismatch = NewLabel(pagePassword, "lblMismatch", QStringLiteral("The two passwords do not match."));
  {
    QPalette palette = lblMismatch->palette();
    palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    lblMismatch->setPalette(palette);
  }
  auto* lblFileName = NewLabel(pagePassword, "lblFileName", QStringLiteral("Journal File Location and Name:"));
  txtFileName = new QLineEdit(pagePassword);
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  btnBrowse = new QPushButton(QStringLiteral("..."), pagePassword);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  // Auto-default is off, so Enter in a text box presses Next (the default button) rather than the
  // browse button.
  btnBrowse->setAutoDefault(false);
  lblPassword->setBuddy(txtPassword);
  lblVerify->setBuddy(txtVerify);
  lblFileName->setBuddy(txtFileName);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(txtFileName, 1);
  fileRow->addWidget(btnBrowse);
  auto* page1 = new QVBoxLayout(pagePassword);
  page1->addWidget(lblWelcome);
  page1->addWidget(lblWelcomeText);
  page1->addSpacing(8);
  page1->addWidget(lblPassword);
  page1->addWidget(txtPassword);
  page1->addWidget(lblVerify);
  page1->addWidget(txtVerify);
  page1->addWidget(lblMismatch);
  page1->addWidget(lblFileName);
  page1->addLayout(fileRow);
  page1->addStretch(1);

  // Page 2: details.
  auto* pageDetails = new QWidget(this);
  pageDetails->setObjectName(QStringLiteral("pageDetails"));
  lblCongratulations = NewHeading(pageDetails, "lblCongratulations", QStringLiteral("Congratulations!"));
  auto* lblCongratulationsText = NewLabel(
      pageDetails, "lblCongratulationsText",
      QStringLiteral("Your password has been created. You may enter more information about yourself now; "
                     "you can change it later."));
  lstDetails = new TPropertyList(pageDetails);
  lstDetails->setObjectName(QStringLiteral("lstDetails"));
  AddUserDetailProperties(*lstDetails, QString::fromLatin1(kUserNameCategory));
  auto* page2 = new QVBoxLayout(pageDetails);
  page2->addWidget(lblCongratulations);
  page2->addWidget(lblCongratulationsText);
  page2->addWidget(lstDetails, 1);

  stkPages = new QStackedWidget(this);
  stkPages->setObjectName(QStringLiteral("stkPages"));
  stkPages->addWidget(pagePassword);
  stkPages->addWidget(pageDetails);

  btnPrevious = new QPushButton(QStringLiteral("<<  &Previous"), this);
  btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
  btnPrevious->setAutoDefault(false);
  btnNext = new QPushButton(kNextCaption, this);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  // As the default button, Next takes Enter on page 1; while it is disabled by a password
  // mismatch, Enter does nothing.
  btnNext->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnPrevious);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(stkPages, 1);
  layout->addLayout(buttons);
  resize(440, 400);

  connect(txtPassword, &QLineEdit::textChanged, this, &TfrmNewUser::PasswordChanged);
  connect(txtVerify, &QLineEdit::textChanged, this, &TfrmNewUser::PasswordChanged);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmNewUser::BrowseClicked);
  // Previous only ever returns to page 0; GoToPage(0) re-runs PasswordChanged, so Next's enabled
  // state matches the boxes again.
  connect(btnPrevious, &QPushButton::clicked, this, [this] { GoToPage(0); });
  connect(btnNext, &QPushButton::clicked, this, &TfrmNewUser::NextClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Execute always passes an empty documentsDir, so the user's documents folder is used.
  // FDocumentsDir also anchors relative names in CompletedFileName and the browse dialog's start
  // folder.
  FDocumentsDir =
      documentsDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : documentsDir;
  txtFileName->setText(QDir::toNativeSeparators(ProposedFileName(FDocumentsDir)));
  // GoToPage(0) sets the captions and button states before the dialog shows. Both boxes start
  // empty and equal, so PasswordChanged hides lblMismatch.
  GoToPage(0);
  PasswordChanged();
  txtPassword->setFocus();
}

bool TfrmNewUser::Execute(QWidget* parent, const QString& protectedFile) {
  // Built with the default documentsDir. SetProtectedFile runs before exec, so every check during
  // the wizard sees the protected journal.
  TfrmNewUser dialog(parent);
  dialog.SetProtectedFile(protectedFile);
  return dialog.exec() == QDialog::Accepted;
}

QString TfrmNewUser::ProposedFileName(const QString& documentsDir) {
  const QDir dir(documentsDir);
  // Tries Journal1.qy, Journal2.qy and so on in order. With Journal1.qy and Journal2.qy present,
  // the proposal is Journal3.qy.
  for (int n = 1;; ++n) {
    const QString candidate = dir.filePath(QStringLiteral("Journal%1.qy").arg(n));
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

int TfrmNewUser::CurrentPage() const { return stkPages->currentIndex(); }

void TfrmNewUser::GoToPage(int page) {
  stkPages->setCurrentIndex(page);
  // Only index 1 counts as the details page; any other index sets the buttons as on page 0.
  const bool details = page == 1;
  btnPrevious->setEnabled(details);
  btnNext->setText(details ? kFinishCaption : kNextCaption);
  if (details) {
    lstDetails->setFocus();
    lstDetails->SelectFirstProperty();
  } else {
    // Going back to page 0 re-applies the password match to Next, which stayed enabled while page
    // 1 showed.
    PasswordChanged();
  }
}

void TfrmNewUser::PasswordChanged() {
  // Compares the raw texts, blanks included, so "a" and "a " differ here, although Finish stores
  // the trimmed text.
  const bool match = txtPassword->text() == txtVerify->text();
  // Said beside the boxes, not only by a greyed-out button.
  lblMismatch->setVisible(!match);
  // On page 1 Next is Finish and must stay usable, so the match controls it only on page 0.
  if (CurrentPage() == 0) btnNext->setEnabled(match);
}

void TfrmNewUser::SetProtectedFile(const QString& fileName) { FProtectedFile = fileName; }

QString TfrmNewUser::ExistingFolderOf(const QString& fileName) {
  // Starts from the folder part. For "/home/u/new/sub/J.qy" with only /home/u present, it tries
  // /home/u/new/sub, then /home/u/new, and returns /home/u.
  QString folder = QFileInfo(QDir::fromNativeSeparators(fileName)).absolutePath();
  while (!QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).absolutePath();
    // At the root, absolutePath returns the path itself, which ends the walk when no part of the
    // path exists.
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

void TfrmNewUser::BrowseClicked() {
  QFileDialog dialog(this, QStringLiteral("Journal File Location and Name"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Quillory File (*.qy)"));
  dialog.setDefaultSuffix(QStringLiteral("qy"));
  // Starts in the folder of the path shown (its nearest existing folder when
  // it is still to be made).
  const QString shown = txtFileName->text().trimmed();
  // With nothing shown, FDocumentsDir + "/x" makes the folder part FDocumentsDir itself, so the
  // dialog starts there.
  dialog.setDirectory(ExistingFolderOf(shown.isEmpty() ? FDocumentsDir + QStringLiteral("/x") : shown));
  // Preselects only the file name; the folder comes from setDirectory.
  if (!shown.isEmpty()) dialog.selectFile(QFileInfo(shown).fileName());
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  txtFileName->setText(files.first());
  // The dialog asked before an existing file was chosen.
  FReplaceConfirmed = QFileInfo(files.first()).absoluteFilePath();
}

void TfrmNewUser::NextClicked() {
  if (CurrentPage() == 0) {
    // The file is checked before the page saying the password was created.
    if (CheckFileName()) GoToPage(1);
  } else {
    Finish();
  }
}

QString TfrmNewUser::CompletedFileName() const {
  QString name = txtFileName->text().trimmed();
  if (name.isEmpty()) return name;
  // Only a leading "~/" is expanded: "~/J" becomes the home path + "/J". A bare "~" or "~name"
  // stays a relative name.
  if (name.startsWith(QStringLiteral("~/"))) name = QDir::homePath() + name.mid(1);
  QFileInfo info(name);
  // Relative names resolve against FDocumentsDir, not the working directory, so "Diary" becomes
  // <documents>/Diary.qy.
  if (info.isRelative()) info = QFileInfo(QDir(FDocumentsDir), name);
  // A typed name gets the journal extension, as the file dialog gives it.
  if (info.suffix().isEmpty() && !info.isDir()) return info.absoluteFilePath() + QStringLiteral(".qy");
  // A name with any suffix, such as "notes.txt", keeps it. An existing folder gets no ".qy", so
  // CheckFileName can reject it as a folder.
  return info.absoluteFilePath();
}

bool TfrmNewUser::IsProtected(const QString& fileName) const {
  const QFileInfo target(fileName);
  // Both sides are canonical, so a symlink or a ".." path to the template or the protected journal
  // is still recognised.
  const QString templatePath = QFileInfo(TemplatePath()).canonicalFilePath();
  const QString canonical = target.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, so a new name is never protected.
  // This also stops an empty template path from matching when the template is missing.
  if (canonical.isEmpty()) return false;
  return canonical == templatePath ||
         (!FProtectedFile.isEmpty() && canonical == QFileInfo(FProtectedFile).canonicalFilePath());
}

// A journal another Quillory window has open has the engine's lock file
// beside it ("<name>_<ext>.lck").
bool TfrmNewUser::IsInUse(const QString& fileName) {
  const QFileInfo target(fileName);
  // For "Journal1.qy" the lock is "Journal1_qy.lck". completeBaseName keeps inner dots, so
  // "a.b.qy" gives "a.b_qy.lck". Only the lock file's presence is tested.
  const QString lockName = target.completeBaseName() + QLatin1Char('_') + target.suffix() + QStringLiteral(".lck");
  return QFileInfo::exists(target.absoluteDir().filePath(lockName));
}

QString TfrmNewUser::FolderProblem(const QString& folder) {
  QFileInfo info(folder);
  // An existing folder is only checked, never changed.
  if (info.exists()) {
    if (!info.isDir()) return QStringLiteral("\"%1\" is a file, not a folder.").arg(QDir::toNativeSeparators(folder));
    if (!info.isWritable())
      return QStringLiteral("You have no permission to write in the folder \"%1\".").arg(QDir::toNativeSeparators(folder));
    return QString();
  }
  // The nearest part of the path that exists says why the rest cannot be made.
  QString existing = folder;
  // For "/d/a/b" where only /d exists and is not writable, the walk stops at /d, and the message
  // names /d rather than the missing a/b.
  while (!QFileInfo::exists(existing)) {
    const QString parent = QFileInfo(existing).absolutePath();
    if (parent == existing) break;
    existing = parent;
  }
  const QFileInfo base(existing);
  if (base.exists() && !base.isDir())
    return QStringLiteral("\"%1\" is a file, not a folder.").arg(QDir::toNativeSeparators(existing));
  if (base.exists() && !base.isWritable())
    return QStringLiteral("You have no permission to create folders in \"%1\".").arg(QDir::toNativeSeparators(existing));
  // The folder is made here, during the check, so it remains even if the wizard is cancelled
  // later; mkpath creates every missing level.
  if (!QDir().mkpath(folder))
    return QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder));
  return QString();
}

bool TfrmNewUser::CheckFileName() {
  const QString fileName = CompletedFileName();
  // CompletedFileName returns an empty box unchanged, so emptiness gets its own message before the
  // other tests.
  if (fileName.isEmpty()) {
    ShowError(this, QStringLiteral("Please type the location and name of the new journal file."));
    txtFileName->setFocus();
    return false;
  }
  // The box is rewritten with the completed name first, so the messages and any later edit start
  // from the path that will be used.
  txtFileName->setText(QDir::toNativeSeparators(fileName));
  // Tests run in order: folder, protected, locked, then folder problems; only the first reason
  // found is shown.
  const QString reason = [&]() -> QString {
    const QFileInfo target(fileName);
    if (target.isDir()) return QStringLiteral("That is a folder; add a file name such as Journal1.qy.");
    if (IsProtected(fileName))
      return QStringLiteral("That is the journal that was open, or the program's own template; "
                            "choose another name for the new journal.");
    if (IsInUse(fileName)) return QStringLiteral("That journal is open in another Quillory window.");
    // Reached only after the earlier tests pass, so a missing folder is created only for an
    // acceptable target.
    return FolderProblem(target.absolutePath());
  }();
  if (!reason.isEmpty()) {
    ShowErrorDetail(this, QStringLiteral("Unable to create ") + fileName, reason);
    txtFileName->setFocus();
    return false;
  }
  // An agreement from the save dialog or an earlier check skips the question, so Finish's second
  // check does not ask again.
  if (QFileInfo::exists(fileName) && FReplaceConfirmed != fileName) {
    if (!Confirm(this, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(fileName)))) {
      txtFileName->setFocus();
      return false;
    }
    FReplaceConfirmed = fileName;
  }
  return true;
}

QString TfrmNewUser::CopyTemplateTo(const QString& fileName) {
  const QString templatePath = TemplatePath();
  QFile source(templatePath);
  // The template is opened first, so a missing template is reported before anything at the target
  // is touched.
  if (!source.open(QIODevice::ReadOnly)) return QStringLiteral("The template %1 cannot be read: %2").arg(templatePath, source.errorString());
  QSaveFile copy(fileName);
  // Until commit() nothing replaces fileName; on a read failure or a short write, cancelWriting()
  // drops the partial copy.
  if (!copy.open(QIODevice::WriteOnly)) return copy.errorString();
  // The whole template is read into memory and written in one call; writing fewer bytes than were
  // read counts as a failure.
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError || copy.write(bytes) != bytes.size()) {
    // A read error is reported ahead of a write error.
    const QString reason = source.error() != QFileDevice::NoError ? source.errorString() : copy.errorString();
    copy.cancelWriting();
    return reason;
  }
  if (!copy.commit()) return copy.errorString();
  // A final existence test catches a commit that reported success but left no file.
  if (!QFileInfo::exists(fileName)) return QStringLiteral("The file is not there after copying.");
  return QString();
}

void TfrmNewUser::Finish() {
  // The name may have been changed after page 1 was left.
  if (!CheckFileName()) return;
  // CheckFileName rewrote the box with the completed name, so this returns the same path it just
  // checked.
  const QString fileName = CompletedFileName();
  if (const QString reason = CopyTemplateTo(fileName); !reason.isEmpty()) {
    ShowErrorDetail(this, QStringLiteral("Unable to create ") + fileName, reason);
    return;
  }
  // Taken before the try block so the catch block can cancel a pending edit on the same table.
  udb::TUdbTable& users = dmUser()->tblUsers;
  try {
    if (!dmMain()->OpenJournal(fileName)) {
      ShowError(this, QStringLiteral("Unable to create ") + fileName);
      return;
    }
    // Commits a detail still open in its editor, so Value() below sees the last typed text.
    lstDetails->CommitEditor();
    // An empty users table gets a new record; otherwise Edit() is used instead of adding a second
    // record.
    if (users.IsEmpty()) {
      users.Append();
    } else {
      users.Edit();
    }
    dmUser()->StorePassword(txtPassword->text().trimmed());
    for (const QString& field : UserDetailFields()) {
      const QString value = lstDetails->Value(field);
      // Empty details are skipped, so those fields keep what the record already held.
      if (!value.isEmpty()) SetFieldText(*users.FieldByName(field.toStdString()), value);
    }
    users.Post();
  } catch (const std::exception& error) {
    // Only a pending edit or insert is cancelled; the journal is then closed, while the copied
    // file stays on disk.
    if (users.State() == udb::dsEdit || users.State() == udb::dsInsert) users.Cancel();
    if (dmMain()->IsJournalOpen()) dmMain()->CloseJournal();
    ErrorReport::Show(this, QStringLiteral("Unable to create ") + fileName, error);
    return;
  }
  // Reached only after Post succeeds.
  accept();
}
