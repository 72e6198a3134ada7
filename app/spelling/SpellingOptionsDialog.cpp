/*
 * Builds the spelling options dialog: three check boxes set from the given options, and OK/Cancel
 * buttons wired to accept and reject. The dialog itself writes nothing; Options() reads the boxes
 * each time it is called, so it reflects whatever the user changed.
 */
#include "app/spelling/SpellingOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

TfrmSpellingOptions::TfrmSpellingOptions(const TSpellingOptions& options, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Spelling Options"));
  chkLiveChecking = new QCheckBox(tr("&Check spelling as you type"), this);
  // Object names let tests and other code find each box with findChild.
  chkLiveChecking->setObjectName(QStringLiteral("chkLiveChecking"));
  chkIgnoreUppercase = new QCheckBox(tr("Ignore words in &UPPERCASE"), this);
  chkIgnoreUppercase->setObjectName(QStringLiteral("chkIgnoreUppercase"));
  chkIgnoreWithNumbers = new QCheckBox(tr("Ignore words with &numbers"), this);
  chkIgnoreWithNumbers->setObjectName(QStringLiteral("chkIgnoreWithNumbers"));
  chkLiveChecking->setChecked(options.LiveChecking);
  chkIgnoreUppercase->setChecked(options.IgnoreUppercase);
  chkIgnoreWithNumbers->setChecked(options.IgnoreWithNumbers);

  // Parented to the dialog, like the boxes, so Qt deletes it together with the dialog.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Passing this installs the layout on the dialog; the boxes appear in construction order, with
  // spare height placed above the buttons.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkLiveChecking);
  layout->addWidget(chkIgnoreUppercase);
  layout->addWidget(chkIgnoreWithNumbers);
  layout->addStretch();
  layout->addWidget(buttons);
}

// Builds a fresh struct from the boxes alone, so edits made after construction are included.
TSpellingOptions TfrmSpellingOptions::Options() const {
  TSpellingOptions options;
  options.IgnoreUppercase = chkIgnoreUppercase->isChecked();
  options.IgnoreWithNumbers = chkIgnoreWithNumbers->isChecked();
  options.LiveChecking = chkLiveChecking->isChecked();
  return options;
}
