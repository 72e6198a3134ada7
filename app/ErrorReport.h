#pragma once
// Failures told to the user in words. The engine's own message (code,
// operation, text) goes below as the detail, for a support request; the
// first line says what did not happen and what the user can do.
//
// Exceptions must not unwind through Qt's signal and event code: every slot
// that can meet an engine error runs its body through Guarded, which reports
// the failure and returns false.
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace ErrorReport {

// A lock another process holds (a record, a table or the file) that the
// engine gave up waiting for.
bool IsLockConflict(const std::exception& error);
// The file is no journal of this program or is damaged: not a database of
// the engine, a broken header, checksum, page, index or blob, a short read,
// a wrong master key.
bool IsDamagedFile(const std::exception& error);
// The technical detail shown under a message: the exception's text.
QString Detail(const std::exception& error);

// Shows `text` with the detail of `error` below it (an error box).
void Show(QWidget* parent, const QString& text, const std::exception& error);

// What the user is told when the journal file `fileName` could not be
// opened because of `error`.
QString OpenFailureText(const QString& fileName, const std::exception& error);

// Runs `body`; an exception is shown as `failureText` with its detail (see
// Show) and false returned.
template <typename F>
bool Guarded(QWidget* parent, const QString& failureText, F&& body) {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const std::exception& error) {
    Show(parent, failureText, error);
  } catch (...) {
    Show(parent, failureText, std::runtime_error("unknown error"));
  }
  return false;
}

}  // namespace ErrorReport
