#pragma once
// TUdbPasswordDialog: the engine's login dialog. The database component asks
// through udb::TUdbLoginPrompt when no BeforeLogin handler is assigned; this
// is the application's implementation of that interface.
//
// Layout: three edit fields of at most 40 characters, "Database Password:"
// (masked), "User name:" and "User Password:" (masked), and the buttons
// "&OK" (default) and "Cancel". The caption is "Database Login - " followed
// by the database file's name. The mode enables the fields: bit 0 the
// database password, bit 1 the user name and user password; a disabled field
// is painted in the menu colour. The focus starts on the database password
// when it is enabled, else on the user password.
#include <QDialog>
#include <QString>

#include <string>

#include "udb/database/udbLoginPrompt.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TUdbPasswordDialog : public QDialog, public udb::TUdbLoginPrompt {
  Q_OBJECT
public:
  explicit TUdbPasswordDialog(QWidget* parent = nullptr);

  // Sets caption, mode (enabled fields, focus) and the texts shown.
  void Setup(const QString& databaseFileName, int mode, const QString& masterKey,
             const QString& userName, const QString& password);
  int Mode() const { return FMode; }
  QString MasterKey() const;
  QString UserName() const;
  QString Password() const;

  // udb::TUdbLoginPrompt: Setup, then modal; on OK the enabled fields are
  // written back (UTF-8) and true returned; on Cancel nothing changes.
  bool Execute(const std::string& databaseFileName, int mode, std::string& masterKey,
               std::string& userName, std::string& password) override;
  // A modal error box with the message.
  void ShowError(const std::string& message) override;

  QLineEdit* txtDatabasePassword = nullptr;
  QLineEdit* txtUserName = nullptr;
  QLineEdit* txtUserPassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void EnableField(QLineEdit* edit, bool enabled);

  int FMode = 0;
};
