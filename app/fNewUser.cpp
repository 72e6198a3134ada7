#include "app/fNewUser.h"

#include <QDir>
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

#include "app/MessageBoxes.h"
#include "app/PropertyList.h"
#include "app/dMain.h"
#include "app/dUser.h"
#include "app/fUserDetails.h"

namespace {

const QString kNextCaption = QStringLiteral("&Next  >>");
const QString kFinishCaption = QStringLiteral("&Finish");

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

QLineEdit* NewPasswordBox(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  return edit;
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
  auto* lblFileName = NewLabel(pagePassword, "lblFileName", QStringLiteral("Journal File Location and Name:"));
  txtFileName = new QLineEdit(pagePassword);
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  btnBrowse = new QPushButton(QStringLiteral("..."), pagePassword);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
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
  AddUserDetailProperties(*lstDetails, QStringLiteral("Name"));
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
  connect(btnPrevious, &QPushButton::clicked, this, [this] { GoToPage(0); });
  connect(btnNext, &QPushButton::clicked, this, &TfrmNewUser::NextClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  const QString documents =
      documentsDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : documentsDir;
  txtFileName->setText(ProposedFileName(documents));
  GoToPage(0);
  PasswordChanged();
  txtPassword->setFocus();
}

bool TfrmNewUser::Execute(QWidget* parent) {
  TfrmNewUser dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

QString TfrmNewUser::ProposedFileName(const QString& documentsDir) {
  const QDir dir(documentsDir);
  for (int n = 1;; ++n) {
    const QString candidate = dir.filePath(QStringLiteral("Journal%1.qy").arg(n));
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

int TfrmNewUser::CurrentPage() const { return stkPages->currentIndex(); }

void TfrmNewUser::GoToPage(int page) {
  stkPages->setCurrentIndex(page);
  const bool details = page == 1;
  btnPrevious->setEnabled(details);
  btnNext->setText(details ? kFinishCaption : kNextCaption);
  if (details) {
    lstDetails->setFocus();
    lstDetails->SelectFirstProperty();
  } else {
    PasswordChanged();
  }
}

void TfrmNewUser::PasswordChanged() {
  if (CurrentPage() == 0) btnNext->setEnabled(txtPassword->text() == txtVerify->text());
}

void TfrmNewUser::BrowseClicked() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Quillory File (*.qy)"));
  dialog.setDefaultSuffix(QStringLiteral("qy"));
  dialog.selectFile(txtFileName->text());
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (!files.isEmpty()) txtFileName->setText(files.first());
}

void TfrmNewUser::NextClicked() {
  if (CurrentPage() == 0) {
    GoToPage(1);
  } else {
    Finish();
  }
}

bool TfrmNewUser::CopyTemplateTo(const QString& fileName) {
  const QString templatePath = dmMain()->AppDir() + QStringLiteral("database/master.qyd");
  if (fileName.isEmpty()) return false;
  const QFileInfo target(fileName);
  if (target.exists() && target.canonicalFilePath() == QFileInfo(templatePath).canonicalFilePath()) return false;

  QFile source(templatePath);
  if (!source.open(QIODevice::ReadOnly)) return false;
  QSaveFile copy(fileName);
  if (!copy.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError || copy.write(bytes) != bytes.size()) {
    copy.cancelWriting();
    return false;
  }
  return copy.commit() && QFileInfo::exists(fileName);
}

void TfrmNewUser::Finish() {
  const QString fileName = txtFileName->text();
  if (!CopyTemplateTo(fileName)) {
    ShowError(this, QStringLiteral("Unable to create ") + fileName);
    return;
  }
  udb::TUdbTable& users = dmUser()->tblUsers;
  try {
    if (!dmMain()->OpenJournal(fileName)) {
      ShowError(this, QStringLiteral("Unable to create ") + fileName);
      return;
    }
    lstDetails->CommitEditor();
    if (users.IsEmpty()) {
      users.Append();
    } else {
      users.Edit();
    }
    dmUser()->StorePassword(txtPassword->text().trimmed());
    for (const QString& field : UserDetailFields()) {
      const QString value = lstDetails->Value(field);
      if (!value.isEmpty()) SetFieldText(*users.FieldByName(field.toStdString()), value);
    }
    users.Post();
  } catch (const std::exception& error) {
    if (users.State() == udb::dsEdit || users.State() == udb::dsInsert) users.Cancel();
    if (dmMain()->IsJournalOpen()) dmMain()->CloseJournal();
    ShowError(this, QString::fromUtf8(error.what()));
    return;
  }
  accept();
}
