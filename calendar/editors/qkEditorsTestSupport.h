// Test support for the editors: drives modal dialogs as they open. Each
// queued step runs once, on the next modal widget that appears (an editor,
// a message box), and may click, type or close it; a step that opens a
// further modal widget hands it to the next queued step and goes on when
// that one has closed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace cal::test {

class TModalDriver {
public:
  using TStep = std::function<void(QWidget* modal)>;

  TModalDriver() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(10);
  }
  void Then(TStep step) { FSteps.push_back(std::move(step)); }
  int Pending() const { return static_cast<int>(FSteps.size()); }
  // Texts of the message boxes answered so far.
  QStringList Messages;

  // Steps for message boxes: record the text, press the button.
  void ThenAnswer(QMessageBox::StandardButton button) {
    Then([this, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      Messages << box->text();
      if (QAbstractButton* b = box->button(button)) QTest::mouseClick(b, Qt::LeftButton);
      else box->done(button);
    });
  }

private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || FSteps.empty()) return;
    // A widget is handled once; destroyed ones drop out (their address may
    // come back for a new dialog).
    std::erase_if(FHandled, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const auto& w : FHandled) {
      if (w == modal) return;
    }
    FHandled.emplace_back(modal);
    TStep step = std::move(FSteps.front());
    FSteps.pop_front();
    // The step runs outside the poll: a timer is not fired again while its
    // own handler runs, so a step that opens a further modal widget (and
    // waits in its event loop) would otherwise never see it handled.
    QTimer::singleShot(0, modal, [step = std::move(step), modal] { step(modal); });
  }

  QTimer FTimer;
  std::deque<TStep> FSteps;
  std::vector<QPointer<QWidget>> FHandled;
};

// The mnemonic letter of a caption ("Sho&w" -> 'w'); null when it has none
// ("&&" is a plain ampersand).
inline QChar MnemonicOf(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

// The captions of `dialog` (buttons, check boxes, radio buttons, labels,
// group boxes that would show with it) that share a mnemonic letter with
// another one, as "w: Sho&w time as | Vie&w"; empty when every letter is
// used once.
inline QStringList DuplicateMnemonics(QWidget* dialog) {
  std::map<QChar, QStringList> captions;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(dialog)) continue;
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    const QChar letter = MnemonicOf(text);
    if (!letter.isNull()) captions[letter] << text;
  }
  QStringList duplicates;
  for (const auto& [letter, texts] : captions) {
    if (texts.size() > 1) duplicates << QString(letter) + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
  }
  return duplicates;
}

}  // namespace cal::test
