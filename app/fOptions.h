#pragma once
// TfrmOptions: the options dialog ("Options"). A group "General" with
// "Unit of Measure:" (Centimeters / Inches) and three check boxes, loaded
// from dmOptions() when the dialog is created. "Require password to restore"
// is enabled exactly while "Minimize to the System Tray" is checked.
//
// However the dialog closes ("&OK", "&Cancel", Escape or the close box), it
// writes the four values back through dmOptions()'s setters in this order:
// UnitOfMeasure, AutoSelectTab, MinToTray, RequirePassword.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class TfrmOptions : public QDialog {
  Q_OBJECT
public:
  // REQUIRES: dmOptions() exists.
  explicit TfrmOptions(QWidget* parent = nullptr);

  // Shows the dialog modally.
  static void Execute(QWidget* parent);

  // Writes the values back, then closes.
  void done(int result) override;

  QGroupBox* grpGeneral = nullptr;
  QComboBox* cboUnitOfMeasure = nullptr;
  QCheckBox* chkAutoSelectTab = nullptr;
  QCheckBox* chkMinToTray = nullptr;
  QCheckBox* chkRequirePassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void LoadValues();
  void StoreValues();
  void MinToTrayToggled(bool checked);
};
