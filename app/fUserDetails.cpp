/*
 * Describes the owner's detail fields once, in a static table of categories and rows. Both the
 * rows added to a property list and the ordered list of field names are built from that table, so
 * the two stay in step. The dialog binds such a list to a data source whose dataset holds the
 * users fields, so typing edits the current record directly. Closing decides what happens to the
 * record. On accept, done() commits the active editor and posts; on any other result it discards
 * the editor and cancels.
 */
#include "app/fUserDetails.h"

#include "app/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/MessageBoxes.h"
#include "app/PropertyList.h"
#include "app/dUser.h"
#include "udb/dataset/dbDataSource.h"

namespace {

// One property row: its caption, the dataset field it edits, and whether it takes the phone input
// mask.
struct TDetailRow {
  const char* Caption;
  const char* Field;
  bool Phone;
};

struct TDetailCategory {
  const char* Caption;  // nullptr: the caller's name category
  std::initializer_list<TDetailRow> Rows;
};

const TDetailCategory kCategories[] = {
    {nullptr, {{"First Name", "FirstName", false}, {"Last Name", "LastName", false}, {"Nickname", "Nickname", false}}},
    {"Address",
     {{"Street 1", "Address1", false},
      {"Street 2", "Address2", false},
      {"City", "City", false},
      {"State", "State", false},
      {"Postal Code", "Zip", false}}},
    {"Contact", {{"Phone", "Phone", true}, {"Email", "Email", false}}},
};

}  // namespace

QString PhoneInputMask() { return QStringLiteral("(000)999-9999;_"); }

void AddUserDetailProperties(TPropertyList& list, const QString& nameCategory) {
  for (const TDetailCategory& category : kCategories) {
    // A null caption marks the name group, whose heading the caller supplies so different callers
    // can label it the same way.
    list.AddCategory(category.Caption ? QString::fromLatin1(category.Caption) : nameCategory);
    for (const TDetailRow& row : category.Rows)
      list.AddProperty(QString::fromLatin1(row.Caption), QString::fromLatin1(row.Field),
                       row.Phone ? PhoneInputMask() : QString());
  }
}

const QStringList& UserDetailFields() {
  // Built on the first call only, from the same table that AddUserDetailProperties walks, so the
  // order matches the rows shown: FirstName, LastName, Nickname, Address1 and on through Email.
  static const QStringList fields = [] {
    QStringList names;
    for (const TDetailCategory& category : kCategories)
      for (const TDetailRow& row : category.Rows) names << QString::fromLatin1(row.Field);
    return names;
  }();
  return fields;
}

// Delegates to the data-source constructor with the users data source.
TfrmUserDetails::TfrmUserDetails(QWidget* parent) : TfrmUserDetails(dmUser()->dsUsers, parent) {}

TfrmUserDetails::TfrmUserDetails(udb::TDataSource& source, QWidget* parent) : QDialog(parent), FSource(source) {
  setObjectName(QStringLiteral("frmUserDetails"));
  setWindowTitle(QStringLiteral("User Details"));
  setModal(true);

  lstDetails = new TPropertyList(this);
  lstDetails->setObjectName(QStringLiteral("lstDetails"));
  AddUserDetailProperties(*lstDetails, QString::fromLatin1(kUserNameCategory));
  lstDetails->SetDataSource(&FSource);

  const TDialogButtons dialogButtons = MakeDialogButtons(this);
  btnOK = dialogButtons.Ok;
  btnCancel = dialogButtons.Cancel;
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  QHBoxLayout* buttons = dialogButtons.Row;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lstDetails, 1);
  layout->addLayout(buttons);
  resize(360, 380);
}

bool TfrmUserDetails::Execute(QWidget* parent) {
  TfrmUserDetails dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

void TfrmUserDetails::done(int result) {
  udb::TDataSet* dataSet = FSource.DataSet();
  // Sampled before the editor commits, for use in the cancel branch.
  const bool editing = dataSet && (dataSet->State() == udb::dsEdit || dataSet->State() == udb::dsInsert);
  if (result == QDialog::Accepted) {
    // A value still in its editor belongs to the record too.
    lstDetails->CommitEditor();
    // Checked again after the commit, since committing the editor may have changed the dataset's
    // state.
    const bool editingNow = dataSet && (dataSet->State() == udb::dsEdit || dataSet->State() == udb::dsInsert);
    if (editingNow) {
      try {
        dataSet->Post();
      } catch (const std::exception& error) {
        ShowError(this, QString::fromUtf8(error.what()));
        // Returning before QDialog::done keeps the dialog open with the user's values, so the
        // error can be corrected and OK pressed again.
        return;
      }
    }
  } else {
    // The editor would otherwise commit when it loses the focus on hiding.
    lstDetails->DiscardEditor();
    // With no pending edit or insert there is nothing to cancel, and the dialog just closes.
    if (editing) dataSet->Cancel();
  }
  QDialog::done(result);
}
