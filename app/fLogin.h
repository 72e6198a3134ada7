#pragma once
// TfrmLogin: the password prompt shown after a journal file is opened
// ("Quillory - Password"). "&OK" accepts only the owner's password (the typed
// text trimmed of leading and trailing blanks, checked by
// dmUser()->CheckPassword); a wrong one shows "Invalid password" and keeps
// the prompt open with the focus in the box. A file without a password
// accepts an empty box.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLogin : public QDialog {
  Q_OBJECT
public:
  // REQUIRES (when OK is pressed): dmUser() exists with its tables open.
  explicit TfrmLogin(QWidget* parent = nullptr);

  // Shows the prompt modally; true exactly when it closed with OK.
  static bool Execute(QWidget* parent);

  QLabel* lblPassword = nullptr;
  QLineEdit* txtPassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  // Brings the prompt (and with it the program) to the foreground.
  void showEvent(QShowEvent* event) override;

private:
  void OkClicked();
};
