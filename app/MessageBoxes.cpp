/*
 * Every message box goes to the message hook when one is set, and otherwise to a QMessageBox
 * titled by Title(). AskChoice tries the choice hook first, then the message hook, and only then
 * builds a box from the given captions. Both hooks and the title live in function-local statics,
 * so they exist on first use whatever the order of static initialisation.
 */
#include "app/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TMessageHook& Hook() {
  static TMessageHook hook;
  return hook;
}

TChoiceHook& ChoiceHook() {
  static TChoiceHook hook;
  return hook;
}

const QString& Title() {
  static const QString title = QStringLiteral("Quillory");
  return title;
}

}  // namespace

void SetMessageHook(TMessageHook hook) { Hook() = std::move(hook); }

void ShowError(QWidget* parent, const QString& text) {
  // The hook's bool result is discarded for every kind but a confirmation.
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
  // No is the default button, so pressing Enter at once answers No and returns false.
  return QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void ShowErrorDetail(QWidget* parent, const QString& text, const QString& detail) {
  // With an empty detail the hook gets `text` alone ("Save failed" stays "Save failed"); otherwise
  // the two are joined by a blank line.
  if (Hook()) { Hook()(TMessageKind::Error, detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail); return; }
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, parent);
  box.setInformativeText(detail);
  box.exec();
}

void SetChoiceHook(TChoiceHook hook) { ChoiceHook() = std::move(hook); }

int AskChoice(QWidget* parent, const QString& text, const QStringList& buttons, int defaultButton, int escapeButton) {
  Q_ASSERT(defaultButton >= 0 && defaultButton < buttons.size() && escapeButton >= 0 && escapeButton < buttons.size());
  if (ChoiceHook()) {
    const int answer = ChoiceHook()(text, buttons);
    // An answer outside the captions, such as -1 for three buttons, falls back to escapeButton.
    return answer >= 0 && answer < buttons.size() ? answer : escapeButton;
  }
  if (Hook()) {
    // The message hook's own answer is ignored here; the default button is the result.
    Hook()(TMessageKind::Confirmation, text);
    return defaultButton;
  }
  QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::NoButton, parent);
  QList<QPushButton*> pushButtons;
  // Each caption becomes an ActionRole button appended in order, so an index in pushButtons is the
  // index into `buttons`.
  for (const QString& caption : buttons) pushButtons << box.addButton(caption, QMessageBox::ActionRole);
  box.setDefaultButton(pushButtons.at(defaultButton));
  box.setEscapeButton(pushButtons.at(escapeButton));
  box.exec();
  // When no listed button was clicked, clickedButton gives no match and indexOf returns -1, which
  // maps to escapeButton.
  const int chosen = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  return chosen >= 0 ? chosen : escapeButton;
}
