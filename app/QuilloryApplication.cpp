/*
 * Wraps every event delivery in a try block, so an exception escaping a handler becomes an error
 * box over the active window and the event counts as unhandled.
 */
#include "app/QuilloryApplication.h"

#include "app/MessageBoxes.h"

#include <exception>

TQuilloryApplication::TQuilloryApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQuilloryApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowError(activeWindow(), QString::fromUtf8(error.what()));
  } catch (...) {
    ShowError(activeWindow(), QStringLiteral("An unexpected error occurred."));
  }
  return false;
}
