/*
 * Runs a two-stage password change: the old password is verified on a worker thread, and only a
 * right answer enables the new and verify boxes. FUnlocked, FCheck (the running thread, or null)
 * and FCheckedText (the last text found wrong) hold the state. CheckOldPassword starts a check,
 * CheckFinished either unlocks or reports the error, and UpdateOk recomputes the OK button after
 * every change. OkClicked either starts a pending check or stores the new password through
 * dmUser().
 */
#include "app/fChangePassword.h"

#include "app/DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QColor>
#include <QPalette>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

#include <exception>

#include "app/ErrorReport.h"
#include "app/MessageBoxes.h"
#include "app/PasswordHash.h"
#include "app/WidgetFactory.h"
#include "app/dUser.h"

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
  // OK starts disabled; UpdateOk at the end of the constructor decides its first real state.
  btnOK->setEnabled(false);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::OkClicked);
  QHBoxLayout* buttons = dialogButtons.Row;
  lblWrongPassword = new QLabel(QStringLiteral("The old password is not correct."), this);
  lblWrongPassword->setObjectName(QStringLiteral("lblWrongPassword"));
  {
    QPalette palette = lblWrongPassword->palette();
    palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    lblWrongPassword->setPalette(palette);
  }
  // Hidden until a check fails.
  lblWrongPassword->hide();
  form->addRow(QString(), lblWrongPassword);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setMinimumWidth(320);

  txtNewPassword->setEnabled(false);
  txtVerify->setEnabled(false);
  txtOldPassword->setFocus();
  // Any edit hides the error, since it referred to text that is no longer in the box.
  connect(txtOldPassword, &QLineEdit::textChanged, this, [this] {
    lblWrongPassword->hide();
    UpdateOk();
  });
  // editingFinished fires on Enter or when the box loses focus, so the slow check runs once per
  // entry rather than per keystroke.
  connect(txtOldPassword, &QLineEdit::editingFinished, this, &TfrmChangePassword::CheckOldPassword);
  connect(txtNewPassword, &QLineEdit::textChanged, this, &TfrmChangePassword::UpdateOk);
  connect(txtVerify, &QLineEdit::textChanged, this, &TfrmChangePassword::UpdateOk);

  // An empty stored password (no password) matches only the empty text.
  if (dmUser()->StoredPassword().isEmpty())
    Unlock();
  else
    UpdateOk();
}

TfrmChangePassword::~TfrmChangePassword() {
  // Disconnecting first stops CheckFinished from running on a dialog being destroyed; wait() keeps
  // the thread object from being deleted while it still runs.
  if (FCheck) {
    FCheck->disconnect(this);
    FCheck->wait();
    delete FCheck;
  }
}

bool TfrmChangePassword::Execute(QWidget* parent) {
  TfrmChangePassword dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

void TfrmChangePassword::CheckOldPassword() {
  // No check after unlocking, and at most one thread at a time.
  if (FUnlocked || FCheck) return;
  const QString typed = txtOldPassword->text().trimmed();
  // An empty text cannot match a password; the same wrong text is not
  // checked twice.
  if (typed.isEmpty() || typed == FCheckedText) return;
  ++FChecksMade;
  FCheckedText = typed;
  // The result lives in a shared bool held by both lambdas, so it outlives whichever finishes
  // last. The stored hash is copied here so the thread never calls dmUser().
  auto right = std::make_shared<bool>(false);
  const QString stored = dmUser()->StoredPassword();
  FCheck = QThread::create([stored, typed, right] { *right = PasswordHash::Verify(stored, typed); });
  // Disabling the box freezes the text being checked; UpdateOk then disables OK because FCheck is
  // set.
  txtOldPassword->setEnabled(false);
  UpdateOk();
  setCursor(Qt::BusyCursor);
  // Connected before start() so a fast finish cannot be missed; the lambda runs in the dialog's
  // thread.
  connect(FCheck, &QThread::finished, this, [this, right] { CheckFinished(*right); });
  FCheck->start();
}

void TfrmChangePassword::CheckFinished(bool right) {
  // deleteLater, because this runs from the thread object's own finished signal.
  FCheck->deleteLater();
  FCheck = nullptr;
  unsetCursor();
  if (right) {
    Unlock();
    return;
  }
  // FCheckedText still holds the wrong text, so leaving the box again without changing it starts
  // no new check.
  txtOldPassword->setEnabled(true);
  lblWrongPassword->show();
  txtOldPassword->setFocus();
  txtOldPassword->selectAll();
  UpdateOk();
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
  // Two equal new texts enable OK, two empty ones included, which removes the password.
  if (FUnlocked)
    btnOK->setEnabled(txtNewPassword->text() == txtVerify->text());
  else
    btnOK->setEnabled(!FCheck && !txtOldPassword->text().trimmed().isEmpty());
}

void TfrmChangePassword::OkClicked() {
  if (!btnOK->isEnabled()) return;
  if (!FUnlocked) {
    // "&OK" before the old password was checked: check it now; the new
    // boxes open when it is right.
    FCheckedText.clear();
    CheckOldPassword();
    return;
  }
  udb::TUdbTable& users = dmUser()->tblUsers;
  try {
    if (users.State() == udb::dsBrowse) users.Edit();
    dmUser()->StorePassword(txtNewPassword->text().trimmed());
    users.Post();
  } catch (const std::exception& error) {
    // A failed store or post leaves the record in edit or insert mode; cancelling returns the
    // table to browse.
    if (users.State() == udb::dsEdit || users.State() == udb::dsInsert) users.Cancel();
    ErrorReport::Show(this, QStringLiteral("The password could not be changed."), error);
    return;
  }
  ShowInformation(this, txtNewPassword->text().trimmed().isEmpty()
                            ? QStringLiteral("Your password has been removed; the journal opens without one.")
                            : QStringLiteral("Your password has been changed."));
  accept();
}
