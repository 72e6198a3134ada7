/*
 * Provides the shared layout of the small dialogs, plus a component that builds, styles and runs
 * one of them. TfrmBaseDialog puts an icon label (hidden until SetIcon) beside a client panel
 * whose vertical layout subclasses fill through ClientLayout, then a sunken line and the OK/Cancel
 * row. TqkCustomDialog::Execute gets a form from the virtual CreateForm, applies its settings,
 * runs it modally and fires its events around that. The form is held in a unique_ptr, so it is
 * destroyed when Execute returns.
 */
#include "calendar/editors/fBaseDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cal {

TfrmBaseDialog::TfrmBaseDialog(QWidget* parent) : QDialog(parent) {
  setModal(true);
  imgIcon = new QLabel;
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  imgIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // Hidden so that it takes no room until SetIcon is called.
  imgIcon->hide();
  pnlClient = new QWidget;
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  FClient = new QVBoxLayout(pnlClient);
  FClient->setContentsMargins(0, 0, 0, 0);
  btnOk = new QPushButton(QStringLiteral("&OK"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  pnlBottom = new QWidget;
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(imgIcon);
  top->addWidget(pnlClient, 1);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  root->addWidget(bevel);
  root->addWidget(pnlBottom);
}

void TfrmBaseDialog::SetIcon(QStyle::StandardPixmap icon) {
  // The size comes from the style's message-box metric, so the icon matches standard message
  // boxes.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  imgIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
  imgIcon->show();
}

void TfrmBaseDialog::done(int result) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  QDialog::done(result);
}

bool TqkCustomDialog::Execute(QWidget* parent) {
  bool allow = true;
  if (OnBeforeExecute) OnBeforeExecute(*this, allow);
  if (!allow) return false;
  std::unique_ptr<QDialog> form = CreateForm(parent);
  // If no form is made, the answer is false and no further events fire.
  if (!form) return false;
  form->setFont(Font);
  QPalette pal = form->palette();
  // With an invalid Color, the style's button colour becomes the window background.
  pal.setColor(QPalette::Window, Color.isValid() ? Color : form->palette().color(QPalette::Button));
  form->setPalette(pal);
  form->resize(Width, Height);
  if (!Caption.isEmpty()) form->setWindowTitle(Caption);
  if (OnBeforeDialogOpen) OnBeforeDialogOpen(*this, *form);
  const bool ok = form->exec() == QDialog::Accepted;
  // This fires whether the result was OK or not. AfterOk runs before OnAfterExecute, so that
  // handler sees the values already read back.
  if (OnAfterDialogClose) OnAfterDialogClose(*this, *form);
  if (ok) {
    AfterOk(*form);
    if (OnAfterExecute) OnAfterExecute(*this, *form);
  }
  return ok;
}

}  // namespace cal
