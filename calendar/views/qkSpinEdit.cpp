/*
 * Holds an integer as a line edit's text, stepped by arrow keys or two child buttons and filtered
 * key by key while typed. Every change goes through SetValue or Report, which keep FReported so
 * ValueChanged fires once per distinct value; focus-in primes FReported and focus-out clamps and
 * reports what was typed.
 */
#include "calendar/views/qkSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>

#include "base/FormatSettings.h"

namespace cal {

TqkSpinEdit::TqkSpinEdit(QWidget* parent) : QLineEdit(parent) {
  setText(QStringLiteral("0"));
  FUp = new QToolButton(this);
  FUp->setObjectName(QStringLiteral("btnSpinUp"));
  FUp->setArrowType(Qt::UpArrow);
  // The buttons never take focus, so clicking them triggers no focus-out clamp.
  FUp->setFocusPolicy(Qt::NoFocus);
  FUp->setAutoRepeat(true);
  FDown = new QToolButton(this);
  FDown->setObjectName(QStringLiteral("btnSpinDown"));
  FDown->setArrowType(Qt::DownArrow);
  FDown->setFocusPolicy(Qt::NoFocus);
  FDown->setAutoRepeat(true);
  connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
  // A number typed inside the range counts at once, so that what depends
  // on it follows while the user types; other texts wait for focus out.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok);
    // Only user edits raise textEdited, so SetValue's setText never comes through here.
    if (ok && value == Clamp(value)) Report(value);
  });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

int TqkSpinEdit::Value() const {
  bool ok = false;
  const int value = text().trimmed().toInt(&ok);
  return ok ? value : FMinValue;
}

int TqkSpinEdit::Clamp(int value) const {
  // With equal bounds, including the default 0..0, values pass unclamped.
  if (FMinValue == FMaxValue) return value;
  return std::clamp(value, FMinValue, FMaxValue);
}

void TqkSpinEdit::SetValue(int value) {
  const int clamped = Clamp(value);
  const QString newText = QString::number(clamped);
  // Unchanged text emits nothing and leaves FReported as it was.
  if (newText == text()) return;
  setText(newText);
  FReported = clamped;
  emit ValueChanged(clamped);
}

void TqkSpinEdit::Report(int value) {
  if (FReported == value) return;
  FReported = value;
  emit ValueChanged(value);
}

void TqkSpinEdit::SetRange(int minValue, int maxValue) {
  FMinValue = minValue;
  // A maximum below the minimum is raised to it: SetRange(10, 5) gives 10..10, which Clamp treats
  // as unbounded.
  FMaxValue = std::max(minValue, maxValue);
}

void TqkSpinEdit::Beep() {
  if (OnBeep) OnBeep();
  else QApplication::beep();
}

void TqkSpinEdit::Step(int direction) {
  if (isReadOnly()) return Beep();
  SetValue(Value() + direction * Increment);
}

void TqkSpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Arrow keys are handled before the typing filter, so they step even with EditorEnabled off.
    case Qt::Key_Up: Step(1); return;
    case Qt::Key_Down: Step(-1); return;
    default: break;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && EditorEnabled) {
    const QChar c = typed.front();
    const QChar decimal = QChar::fromLatin1(base::FormatSettings().DecimalSeparator);
    // Carriage return and line feed are excluded, so Enter is refused with a beep; Backspace (code
    // 8) passes.
    const bool control = c.unicode() < 32 && c != QLatin1Char('\r') && c != QLatin1Char('\n');
    if (!(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == decimal || control)) {
      Beep();
      return;
    }
  } else if (!typed.isEmpty() && !EditorEnabled && typed.front().unicode() >= 32) {
    // With typing off, printable keys are dropped silently; control keys and keys without text
    // still reach the line edit.
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TqkSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // What stands in the edit when the user comes to it is not a change.
  FReported = Clamp(Value());
}

void TqkSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const int value = Clamp(Value());
  // Rewrites only when needed, e.g. "75" in 1..50 becomes "50".
  if (QString::number(value) != text()) setText(QString::number(value));
  Report(value);
}

void TqkSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // Buttons are three quarters of the height wide, at least 12: at height 21, 15 wide, the up
  // button taking the top 10 rows and the down button 11.
  const int w = std::max(height() * 3 / 4, 12);
  const int half = height() / 2;
  FUp->setGeometry(width() - w, 0, w, half);
  FDown->setGeometry(width() - w, half, w, height() - half);
  // The margin keeps text from running under the buttons.
  setTextMargins(0, 0, w, 0);
}

}  // namespace cal
