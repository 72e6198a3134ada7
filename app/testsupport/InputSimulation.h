#pragma once
// Test support: keyboard and mouse input delivered to a widget the way the
// window system would (through QApplication::sendEvent, so event filters such
// as an item delegate's see it), without the QtTest library. A disabled
// widget ignores the input, as it would on screen. Header-only; tests only.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QString>
#include <QWidget>

namespace testsupport {

// Press and release of `key` with the text it types (empty for keys that
// type nothing, such as Return or F2).
inline void KeyClick(QWidget* widget, int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// Types `text` character by character.
inline void KeyClicks(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    const QChar upper = ch.toUpper();
    // Qt's key codes of Latin-1 characters are their upper-case code points.
    const int key = upper.unicode() < 0x100 ? int(upper.unicode()) : int(Qt::Key_unknown);
    KeyClick(widget, key, QString(ch));
  }
}

// A left click in the middle of `widget`.
inline void MouseClick(QWidget* widget) {
  const QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                    QPointingDevice::primaryPointingDevice());
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
  QApplication::sendEvent(widget, &release);
}

}  // namespace testsupport
