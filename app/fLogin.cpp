/*
 * Shows a modal password prompt whose OK accepts only when dmUser()->CheckPassword approves the
 * trimmed text; otherwise it reports the error and stays open.
 */
#include "app/fLogin.h"

#include "app/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MessageBoxes.h"
#include "app/dUser.h"

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Quillory - Password"));
  setModal(true);

  lblPassword = new QLabel(QStringLiteral("Enter your password:"), this);
  lblPassword->setObjectName(QStringLiteral("lblPassword"));
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  lblPassword->setBuddy(txtPassword);

  const TDialogButtons dialogButtons = MakeDialogButtons(this);
  btnOK = dialogButtons.Ok;
  btnCancel = dialogButtons.Cancel;
  connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::OkClicked);
  QHBoxLayout* buttons = dialogButtons.Row;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblPassword);
  layout->addWidget(txtPassword);
  layout->addLayout(buttons);
  setMinimumWidth(300);
  txtPassword->setFocus();
}

bool TfrmLogin::Execute(QWidget* parent) {
  TfrmLogin dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Raising and activating on show brings the prompt in front of other windows.
  raise();
  activateWindow();
}

void TfrmLogin::OkClicked() {
  // Trimmed, like the text the change-password dialog stores, so blanks typed around the password
  // still match.
  if (dmUser()->CheckPassword(txtPassword->text().trimmed())) {
    accept();
    return;
  }
  ShowError(this, QStringLiteral("Invalid password"));
  // The focus returns to the box with its text selected, so the next try replaces the wrong one.
  txtPassword->setFocus();
  txtPassword->selectAll();
}
