#pragma once
// TfrmChangePassword: the change-password dialog ("Change Password").
//
// States:
//   locked    "Old Password:" enabled; "New Password:", "Verify:" and "&OK"
//             disabled. Every change of "Old Password:" checks it
//             (dmUser()->CheckPassword on the text trimmed of blanks);
//             the right password unlocks.
//   unlocked  "Old Password:" disabled; "New Password:" (focused) and
//             "Verify:" enabled; "&OK" enabled exactly while the two new
//             boxes hold the same text (two empty boxes included: no
//             password).
// A file without a password starts unlocked.
//
// "&OK" puts the users record into edit when it is browsed, stores the new
// password (trimmed, as the prompt trims what it checks) through
// dmUser()->StorePassword, posts and closes; a failing post is reported and
// the dialog stays open.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmChangePassword : public QDialog {
  Q_OBJECT
public:
  // REQUIRES: dmUser() exists with its tables open.
  explicit TfrmChangePassword(QWidget* parent = nullptr);

  // Shows the dialog modally; true when the password was changed.
  static bool Execute(QWidget* parent);

  bool Unlocked() const { return FUnlocked; }

  QLineEdit* txtOldPassword = nullptr;
  QLineEdit* txtNewPassword = nullptr;
  QLineEdit* txtVerify = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void OldPasswordChanged();
  void Unlock();
  void UpdateOk();
  void OkClicked();

  bool FUnlocked = false;
};
