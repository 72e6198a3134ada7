#include "app/MessageBoxes.h"

#include <QMessageBox>

namespace {

TMessageHook& Hook() {
  static TMessageHook hook;
  return hook;
}

const QString& Title() {
  static const QString title = QStringLiteral("Quillory");
  return title;
}

}  // namespace

void SetMessageHook(TMessageHook hook) { Hook() = std::move(hook); }

void ShowError(QWidget* parent, const QString& text) {
  if (Hook()) { Hook()(TMessageKind::Error, text); return; }
  QMessageBox::critical(parent, Title(), text);
}

void ShowWarning(QWidget* parent, const QString& text) {
  if (Hook()) { Hook()(TMessageKind::Warning, text); return; }
  QMessageBox::warning(parent, Title(), text);
}

void ShowInformation(QWidget* parent, const QString& text) {
  if (Hook()) { Hook()(TMessageKind::Information, text); return; }
  QMessageBox::information(parent, Title(), text);
}

bool Confirm(QWidget* parent, const QString& text) {
  if (Hook()) return Hook()(TMessageKind::Confirmation, text);
  return QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}
