/*
 * A modal login dialog with three fields: database password, user name and user password. Setup
 * fills the fields, enables only those that the mode flags UdbLoginAskMasterKey and
 * UdbLoginAskUser ask for, and moves the focus. Execute runs Setup, shows the dialog, and on
 * acceptance writes back only the values that were asked for. The constructor builds the form, the
 * OK/Cancel row and a fixed width, then calls Setup with both groups asked and empty values.
 * ShowError reports a message in a critical message box.
 */
#include "app/dlgDatabaseLogin.h"

#include "app/DialogButtons.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "udb/database/udbSecuritySettings.h"

namespace {

// Every field is limited to UdbLoginFieldMaxLength characters; masked fields echo as a password.
QLineEdit* NewEdit(QWidget* parent, const char* name, bool masked) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(udb::UdbLoginFieldMaxLength);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// The colour the platform style gives menus: what a disabled field shows.
QColor MenuColour() { return QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window); }

}  // namespace

TUdbPasswordDialog::TUdbPasswordDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UdbPasswordDialog"));
  setModal(true);
  txtDatabasePassword = NewEdit(this, "txtDatabasePassword", true);
  txtUserName = NewEdit(this, "txtUserName", false);
  txtUserPassword = NewEdit(this, "txtUserPassword", true);

  auto* form = new QFormLayout;
  // Pairs each label with its field, so setBuddy links them and the form builds one row per pair.
  const struct {
    const char* name;
    const char* text;
    QLineEdit* edit;
  } rows[] = {{"lblDatabasePassword", "Database Password:", txtDatabasePassword},
              {"lblUserName", "User name:", txtUserName},
              {"lblUserPassword", "User Password:", txtUserPassword}};
  for (const auto& row : rows) {
    auto* label = new QLabel(QString::fromLatin1(row.text), this);
    label->setObjectName(QString::fromLatin1(row.name));
    label->setBuddy(row.edit);
    form->addRow(label, row.edit);
  }

  const TDialogButtons dialogButtons = MakeDialogButtons(this, QStringLiteral("Cancel"));
  btnOK = dialogButtons.Ok;
  btnCancel = dialogButtons.Cancel;
  // Only OK's click is connected here, to accept.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  QHBoxLayout* buttons = dialogButtons.Row;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Computed after both layouts are installed, so the size hint already includes the fields; the
  // dialog is fixed 120 px wider than that.
  setFixedWidth(sizeHint().width() + 120);

  // Gives the dialog a complete state even if Execute is never called.
  Setup(QString(), udb::UdbLoginAskMasterKey | udb::UdbLoginAskUser, QString(), QString(), QString());
}

// Sets Base in all three colour groups, so a disabled field shows the menu colour and an enabled
// field the application's Base colour for this widget, whichever group the style draws with.
void TUdbPasswordDialog::EnableField(QLineEdit* edit, bool enabled) {
  edit->setEnabled(enabled);
  QPalette palette = edit->palette();
  const QColor base = enabled ? QApplication::palette(edit).color(QPalette::Active, QPalette::Base)
                              : MenuColour();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Base, base);
  edit->setPalette(palette);
}

void TUdbPasswordDialog::Setup(const QString& databaseFileName, int mode, const QString& masterKey,
                               const QString& userName, const QString& password) {
  FMode = mode;
  // With an empty file name the title is just the prefix.
  setWindowTitle(QStringLiteral("Database Login - ") + databaseFileName);
  const bool askKey = (mode & udb::UdbLoginAskMasterKey) != 0;
  const bool askUser = (mode & udb::UdbLoginAskUser) != 0;
  txtDatabasePassword->setText(masterKey.left(udb::UdbLoginFieldMaxLength));
  txtUserName->setText(userName.left(udb::UdbLoginFieldMaxLength));
  txtUserPassword->setText(password.left(udb::UdbLoginFieldMaxLength));
  EnableField(txtDatabasePassword, askKey);
  EnableField(txtUserName, askUser);
  EnableField(txtUserPassword, askUser);
  // Focus goes to the first field that is asked for: the database password, otherwise the user
  // password, otherwise OK.
  if (askKey)
    txtDatabasePassword->setFocus(Qt::OtherFocusReason);
  else if (askUser)
    txtUserPassword->setFocus(Qt::OtherFocusReason);
  else
    btnOK->setFocus(Qt::OtherFocusReason);
}

QString TUdbPasswordDialog::MasterKey() const { return txtDatabasePassword->text(); }
QString TUdbPasswordDialog::UserName() const { return txtUserName->text(); }
QString TUdbPasswordDialog::Password() const { return txtUserPassword->text(); }

// Returns false when the dialog is not accepted, leaving every output as passed in. On acceptance
// only the outputs whose mode bit is set are overwritten; with only UdbLoginAskUser set, masterKey
// keeps its input value.
bool TUdbPasswordDialog::Execute(const std::string& databaseFileName, int mode, std::string& masterKey,
                                 std::string& userName, std::string& password) {
  Setup(QString::fromStdString(databaseFileName), mode, QString::fromStdString(masterKey),
        QString::fromStdString(userName), QString::fromStdString(password));
  if (exec() != QDialog::Accepted) return false;
  if (mode & udb::UdbLoginAskMasterKey) masterKey = MasterKey().toStdString();
  if (mode & udb::UdbLoginAskUser) {
    userName = UserName().toStdString();
    password = Password().toStdString();
  }
  return true;
}

// The box's parent is this dialog while it is showing, otherwise the dialog's own parent widget,
// so the box stacks over a visible window.
void TUdbPasswordDialog::ShowError(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(message),
                  QMessageBox::Ok, isVisible() ? this : parentWidget());
  box.exec();
}
