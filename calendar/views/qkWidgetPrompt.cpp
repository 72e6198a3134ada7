/*
 * Shows the model's prompts as modal Qt message boxes and a radio-button choice dialog, and plays
 * its beep as the application beep. Every box passes its text through MessageText, so the model's
 * "\r" line breaks show as breaks. An empty caption is replaced by the application name.
 */
#include "calendar/views/qkWidgetPrompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cal {
namespace {

QString Title(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationName() : caption;
}

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption) {
  // FParent is a QPointer, so if the parent widget has been deleted the box opens without a
  // parent.
  QMessageBox box(icon, Title(caption), MessageText(text), QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("qkMessageBox"));
  box.exec();
}

}  // namespace

QString MessageText(const QString& text) {
  QString out = text;
  // "\r\n" is replaced first; otherwise the lone-"\r" pass would turn it into two breaks.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

void TqkWidgetPrompt::Error(const QString& text, const QString& caption) {
  Show(FParent, QMessageBox::Critical, text, caption);
}

void TqkWidgetPrompt::Warning(const QString& text, const QString& caption) {
  Show(FParent, QMessageBox::Warning, text, caption);
}

void TqkWidgetPrompt::Information(const QString& text, const QString& caption) {
  Show(FParent, QMessageBox::Information, text, caption);
}

bool TqkWidgetPrompt::Confirm(const QString& text, const QString& caption, TqkPromptKind kind) {
  QMessageBox box(kind == TqkPromptKind::pkWarning ? QMessageBox::Warning : QMessageBox::Question,
                  Title(caption), MessageText(text), QMessageBox::Yes | QMessageBox::No, FParent);
  box.setObjectName(QStringLiteral("qkMessageBox"));
  // Yes is the default button, and any result other than Yes counts as No.
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

int TqkWidgetPrompt::Choose(const QString& caption, const QString& text, const QStringList& options,
                            int defaultIndex) {
  // The dialog is on the stack and owns the layout, label, radio buttons and button box, so they
  // go with it on return.
  QDialog dialog(FParent);
  dialog.setObjectName(QStringLiteral("qkChoiceDialog"));
  dialog.setWindowTitle(Title(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(MessageText(text), &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  // The group only maps the checked button to its option index; the dialog owns the buttons.
  QButtonGroup group;
  for (int i = 0; i < options.size(); ++i) {
    auto* radio = new QRadioButton(options[i], &dialog);
    radio->setObjectName(QStringLiteral("rbOption%1").arg(i));
    // A defaultIndex outside the options leaves none checked, so OK then gives -1 from checkedId.
    radio->setChecked(i == defaultIndex);
    group.addButton(radio, i);
    layout->addWidget(radio);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel or closing the window returns -1.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return group.checkedId();
}

void TqkWidgetSound::Beep() { QApplication::beep(); }

}  // namespace cal
