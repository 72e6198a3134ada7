/*
 * Builds the modal Options dialog: a General group with the unit combo and three check boxes,
 * filled from dmOptions() by LoadValues during construction and written back by StoreValues.
 * StoreValues runs from the done() override, which accept and reject both pass through, so the
 * settings are stored whatever the result. chkMinToTray controls whether chkRequirePassword can be
 * changed.
 */
#include "app/fOptions.h"

#include "app/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/MessageBoxes.h"
#include "app/dOptions.h"

namespace {

const QString kCentimeters = QStringLiteral("Centimeters");
const QString kInches = QStringLiteral("Inches");

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* text) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setModal(true);

  grpGeneral = new QGroupBox(QStringLiteral("General"), this);
  grpGeneral->setObjectName(QStringLiteral("grpGeneral"));
  auto* lblUnit = new QLabel(QStringLiteral("Unit of Measure:"), grpGeneral);
  lblUnit->setObjectName(QStringLiteral("lblUnitOfMeasure"));
  cboUnitOfMeasure = new QComboBox(grpGeneral);
  cboUnitOfMeasure->setObjectName(QStringLiteral("cboUnitOfMeasure"));
  // The combo texts double as the stored values: StoreValues passes currentText() to
  // SetUnitOfMeasure.
  cboUnitOfMeasure->addItems({kCentimeters, kInches});
  lblUnit->setBuddy(cboUnitOfMeasure);
  chkAutoSelectTab = NewCheckBox(grpGeneral, "chkAutoSelectTab", "Auto-select journal/planner on date change");
  chkMinToTray = NewCheckBox(grpGeneral, "chkMinToTray", "Minimize to the System Tray");
  chkRequirePassword = NewCheckBox(grpGeneral, "chkRequirePassword", "Require password to restore");

  auto* unitRow = new QHBoxLayout;
  unitRow->addWidget(lblUnit);
  unitRow->addWidget(cboUnitOfMeasure, 1);
  auto* general = new QVBoxLayout(grpGeneral);
  general->addLayout(unitRow);
  general->addWidget(chkAutoSelectTab);
  general->addWidget(chkMinToTray);
  general->addWidget(chkRequirePassword);

  // OK closes through accept(), which ends in the done() override below.
  const TDialogButtons dialogButtons = MakeDialogButtons(this);
  btnOK = dialogButtons.Ok;
  btnCancel = dialogButtons.Cancel;
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  QHBoxLayout* buttons = dialogButtons.Row;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpGeneral);
  layout->addLayout(buttons);

  connect(chkMinToTray, &QCheckBox::toggled, this, &TfrmOptions::MinToTrayToggled);
  LoadValues();
}

void TfrmOptions::Execute(QWidget* parent) {
  TfrmOptions dialog(parent);
  dialog.exec();
}

void TfrmOptions::LoadValues() {
  TdmOptions& options = *dmOptions();
  // Any text but "Inches" means centimetres.
  cboUnitOfMeasure->setCurrentText(options.UnitIsInches() ? kInches : kCentimeters);
  chkAutoSelectTab->setChecked(options.AutoSelectTab());
  chkMinToTray->setChecked(options.MinToTray());
  chkRequirePassword->setChecked(options.RequirePassword());
  // Called directly because setChecked emits toggled only on a change. With MinToTray false the
  // box stays unchecked and no signal fires, so chkRequirePassword would otherwise stay enabled.
  MinToTrayToggled(chkMinToTray->isChecked());
}

void TfrmOptions::StoreValues() {
  TdmOptions& options = *dmOptions();
  // Setters run in order; if one throws, the earlier ones stay applied and the later ones are
  // skipped.
  try {
    options.SetUnitOfMeasure(cboUnitOfMeasure->currentText());
    options.SetAutoSelectTab(chkAutoSelectTab->isChecked());
    options.SetMinToTray(chkMinToTray->isChecked());
    options.SetRequirePassword(chkRequirePassword->isChecked());
  } catch (const std::exception& error) {
    // The error is only shown; done() still closes the dialog.
    ShowError(this, QString::fromUtf8(error.what()));
  }
}

// Require password is enabled only while minimize to tray is checked; its checked state is kept
// and still stored by StoreValues.
void TfrmOptions::MinToTrayToggled(bool checked) { chkRequirePassword->setEnabled(checked); }

void TfrmOptions::done(int result) {
  // Runs for every result, reject and Escape included, before the base class closes the dialog.
  StoreValues();
  QDialog::done(result);
}
