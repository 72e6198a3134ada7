// Exceptions must not cross Qt's event loop: every paint and input handler
// of the views runs its body through GuardHandler, which catches what the
// body throws (an engine error while storing, an invalid row) and reports
// it. The report is posted, not shown on the spot, so no message box opens
// inside a paint event; while one report waits, further ones from the same
// widget are only logged.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

namespace cal {

class TqkPrompt;

// Where the reports go: set by the control that owns the widgets (its
// prompt); without one they are logged only.
using TqkErrorSink = std::function<void(const QString& text)>;

// Runs `body`; an exception is caught, logged with `where`, and reported to
// `sink` once the event loop is free again. Answers false when it caught one.
bool GuardHandler(QWidget* widget, const char* where, const TqkErrorSink& sink,
                  const std::function<void()>& body);

// The text of the exception in flight (use inside a catch block).
QString CurrentExceptionText();

}  // namespace cal
