#pragma once
// The program's four modal message boxes: error, warning and information
// (OK) and confirmation (Yes/No), all titled "Quillory".
//
// Tests replace the boxes with a hook that records the text and answers
// without showing anything (SetMessageHook); a null hook restores the boxes.
#include <QString>

#include <functional>

class QWidget;

enum class TMessageKind { Error, Warning, Information, Confirmation };

// The hook returns the answer of a confirmation (true = Yes); its result is
// ignored for the other kinds.
using TMessageHook = std::function<bool(TMessageKind kind, const QString& text)>;
void SetMessageHook(TMessageHook hook);

void ShowError(QWidget* parent, const QString& text);
void ShowWarning(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
// True when the user answers Yes.
bool Confirm(QWidget* parent, const QString& text);
