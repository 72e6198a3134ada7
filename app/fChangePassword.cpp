#include "app/fChangePassword.h"

#include "app/DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/MessageBoxes.h"
#include "app/dUser.h"

namespace {

QLineEdit* NewPasswordBox(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

TfrmChangePassword::TfrmChangePassword(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChangePassword"));
  setWindowTitle(QStringLiteral("Change Password"));
  setModal(true);

  txtOldPassword = NewPasswordBox(this, "txtOldPassword");
  txtNewPassword = NewPasswordBox(this, "txtNewPassword");
  txtVerify = NewPasswordBox(this, "txtVerify");
  auto* form = new QFormLayout;
  const struct {
    const char* name;
    const char* text;
    QLineEdit* edit;
  } rows[] = {{"lblOldPassword", "Old Password:", txtOldPassword},
              {"lblNewPassword", "New Password:", txtNewPassword},
              {"lblVerify", "Verify:", txtVerify}};
  for (const auto& row : rows) {
    auto* label = new QLabel(QString::fromLatin1(row.text), this);
    label->setObjectName(QString::fromLatin1(row.name));
    label->setBuddy(row.edit);
    form->addRow(label, row.edit);
  }

  const TDialogButtons dialogButtons = MakeDialogButtons(this);
  btnOK = dialogButtons.Ok;
  btnCancel = dialogButtons.Cancel;
  btnOK->setEnabled(false);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::OkClicked);
  QHBoxLayout* buttons = dialogButtons.Row;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setMinimumWidth(320);

  txtNewPassword->setEnabled(false);
  txtVerify->setEnabled(false);
  txtOldPassword->setFocus();
  connect(txtOldPassword, &QLineEdit::textChanged, this, &TfrmChangePassword::OldPasswordChanged);
  connect(txtNewPassword, &QLineEdit::textChanged, this, &TfrmChangePassword::UpdateOk);
  connect(txtVerify, &QLineEdit::textChanged, this, &TfrmChangePassword::UpdateOk);

  // An empty stored password (no password) matches only the empty text.
  if (dmUser()->CheckPassword(QString())) Unlock();
}

bool TfrmChangePassword::Execute(QWidget* parent) {
  TfrmChangePassword dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

void TfrmChangePassword::OldPasswordChanged() {
  if (FUnlocked) return;
  const QString typed = txtOldPassword->text().trimmed();
  // The stored value is a slow hash; an empty text cannot match a password.
  if (!typed.isEmpty() && dmUser()->CheckPassword(typed)) Unlock();
}

void TfrmChangePassword::Unlock() {
  FUnlocked = true;
  txtNewPassword->setEnabled(true);
  txtVerify->setEnabled(true);
  txtNewPassword->setFocus();
  txtOldPassword->setEnabled(false);
  UpdateOk();
}

void TfrmChangePassword::UpdateOk() {
  btnOK->setEnabled(FUnlocked && txtNewPassword->text() == txtVerify->text());
}

void TfrmChangePassword::OkClicked() {
  if (!btnOK->isEnabled()) return;
  udb::TUdbTable& users = dmUser()->tblUsers;
  try {
    if (users.State() == udb::dsBrowse) users.Edit();
    dmUser()->StorePassword(txtNewPassword->text().trimmed());
    users.Post();
  } catch (const std::exception& error) {
    if (users.State() == udb::dsEdit || users.State() == udb::dsInsert) users.Cancel();
    ShowError(this, QString::fromUtf8(error.what()));
    return;
  }
  accept();
}
