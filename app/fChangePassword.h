#pragma once
// TfrmChangePassword: the change-password dialog ("Change Password").
//
// States:
//   locked    "Old Password:" enabled; "New Password:" and "Verify:"
//             disabled; "&OK" enabled while the old box holds text. The old
//             password is checked once, when the user leaves its box or
//             presses Enter or "&OK" (not on every keystroke: the stored
//             value is a slow hash, checked on a worker thread while the
//             dialog waits). The right password unlocks; a wrong one is
//             said beside the box.
//   unlocked  "Old Password:" disabled; "New Password:" (focused) and
//             "Verify:" enabled; "&OK" enabled exactly while the two new
//             boxes hold the same text (two empty boxes included: no
//             password).
// A file without a password starts unlocked.
//
// "&OK" (unlocked) puts the users record into edit when it is browsed,
// stores the new password (trimmed, as the prompt trims what it checks)
// through dmUser()->StorePassword, posts, tells the user the password was
// changed (or removed) and closes; a failing post is reported and the
// dialog stays open.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

class TfrmChangePassword : public QDialog {
  Q_OBJECT
public:
  // REQUIRES: dmUser() exists with its tables open.
  explicit TfrmChangePassword(QWidget* parent = nullptr);
  // Waits for a password check still running.
  ~TfrmChangePassword() override;

  // Shows the dialog modally; true when the password was changed.
  static bool Execute(QWidget* parent);

  bool Unlocked() const { return FUnlocked; }
  // Whether a check of the old password is running.
  bool Checking() const { return FCheck != nullptr; }
  // How many times the old password was checked.
  int ChecksMade() const { return FChecksMade; }

  QLineEdit* txtOldPassword = nullptr;
  QLineEdit* txtNewPassword = nullptr;
  QLineEdit* txtVerify = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblWrongPassword = nullptr;  // "The old password is not correct."

private:
  void CheckOldPassword();
  void CheckFinished(bool right);
  void Unlock();
  void UpdateOk();
  void OkClicked();

  bool FUnlocked = false;
  QThread* FCheck = nullptr;   // the running check, or none
  QString FCheckedText;        // the old password last checked (wrong)
  int FChecksMade = 0;
};
