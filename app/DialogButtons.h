#pragma once
// The OK/Cancel row every dialog of the program ends with: "&OK" (the
// default button, object name "btnOK") and a Cancel button (object name
// "btnCancel", rejecting the dialog), right-aligned. The caller connects OK
// to its own handler.
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct TDialogButtons {
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
  QHBoxLayout* Row = nullptr;  // not yet in any layout
};

TDialogButtons MakeDialogButtons(QDialog* dialog, const QString& cancelCaption = QStringLiteral("&Cancel"));
