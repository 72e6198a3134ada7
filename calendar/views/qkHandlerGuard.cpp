/*
 * Catches exceptions from event-handler bodies, logs each one, and posts at most one pending
 * report per widget to the sink.
 */
#include "calendar/views/qkHandlerGuard.h"

#include <QPointer>
#include <QTimer>
#include <QtGlobal>


namespace cal {

QString CurrentExceptionText() {
  try {
    // Rethrows the active exception only to read its type, so it must be called inside a catch
    // block.
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

bool GuardHandler(QWidget* widget, const char* where, const TqkErrorSink& sink,
                  const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (...) {
    const QString text = CurrentExceptionText();
    qWarning("%s: %s", where, qUtf8Printable(text));
    if (!sink || !widget) return false;
    static const char* const kPending = "qkErrorReportPending";
    // The per-widget property marks a report already queued; later ones are only logged.
    if (widget->property(kPending).toBool()) return false;
    widget->setProperty(kPending, true);
    QPointer<QWidget> guarded(widget);
    // Because the widget is the timer's context, the call is dropped if the widget is destroyed
    // first.
    QTimer::singleShot(0, widget, [guarded, sink, text] {
      if (guarded) guarded->setProperty(kPending, false);
      sink(text);
    });
    return false;
  }
}

}  // namespace cal
