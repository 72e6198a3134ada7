#pragma once
// TfrmUserDetails: the personal-details dialog ("User Details"). A property
// list bound to the users table edits the owner's record directly; "&OK"
// posts a pending edit or insert and closes, every other way of closing
// (Cancel, Escape, the close box) cancels it.
#include <QDialog>
#include <QString>
#include <QStringList>

namespace udb {
class TDataSource;
}

class QPushButton;
class TPropertyList;

// The phone number's input mask in QLineEdit form: "(", three optional
// digits, ")", three required digits, "-", four required digits, blanks
// shown as "_". The literals are part of the stored text, blank positions
// are spaces: "(555)123-4567", "(   )123-4567".
QString PhoneInputMask();

// Adds the owner's detail rows to `list`, keyed by the users table's field
// names: `nameCategory` (First Name, Last Name, Nickname), "Address"
// (Street 1, Street 2, City, State, Postal Code) and "Contact" (Phone with
// PhoneInputMask, Email).
void AddUserDetailProperties(TPropertyList& list, const QString& nameCategory);
// The caption of the name group, the same in the new-journal wizard and in
// Personal Details.
inline constexpr const char* kUserNameCategory = "Name";

// The users fields in the order AddUserDetailProperties shows them.
const QStringList& UserDetailFields();

class TfrmUserDetails : public QDialog {
  Q_OBJECT
public:
  // Over dmUser()->dsUsers. REQUIRES: dmUser() exists.
  explicit TfrmUserDetails(QWidget* parent = nullptr);
  // Over `source` (its dataset holds the users fields); `source` must
  // outlive the dialog.
  explicit TfrmUserDetails(udb::TDataSource& source, QWidget* parent = nullptr);

  // Shows the dialog modally over the users table; true when closed by OK.
  static bool Execute(QWidget* parent);

  // Accepted: posts a pending edit or insert (a failing post is reported and
  // the dialog stays open). Otherwise: cancels a pending edit or insert.
  void done(int result) override;

  TPropertyList* lstDetails = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  udb::TDataSource& FSource;
};
