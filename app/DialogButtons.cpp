/*
 * Creates the OK and Cancel buttons as children of the dialog, plus a row layout holding both.
 * Only Cancel is wired; the caller connects OK.
 */
#include "app/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TDialogButtons MakeDialogButtons(QDialog* dialog, const QString& cancelCaption) {
  TDialogButtons buttons;
  buttons.Ok = new QPushButton(QStringLiteral("&OK"), dialog);
  buttons.Ok->setObjectName(QStringLiteral("btnOK"));
  buttons.Ok->setDefault(true);
  buttons.Cancel = new QPushButton(cancelCaption, dialog);
  buttons.Cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(buttons.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  buttons.Row = new QHBoxLayout;
  // The stretch placed before the buttons pushes both of them to the right edge.
  buttons.Row->addStretch(1);
  buttons.Row->addWidget(buttons.Ok);
  buttons.Row->addWidget(buttons.Cancel);
  return buttons;
}
