#pragma once
// The program's four modal message boxes: error, warning and information
// (OK) and confirmation (Yes/No), all titled "Quillory".
//
// Tests replace the boxes with a hook that records the text and answers
// without showing anything (SetMessageHook); a null hook restores the boxes.
// A question with more than two answers (AskChoice) goes to the choice hook
// (SetChoiceHook); with only a message hook set it is recorded there as a
// confirmation and answered with its default button.
#include <QString>
#include <QStringList>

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

// An error in words with the technical detail below it (the engine's own
// message, say), shown in a smaller paragraph. The message hook receives
// `text` + "\n\n" + `detail`.
void ShowErrorDetail(QWidget* parent, const QString& text, const QString& detail);

// A question answered by one of `buttons` (captions with "&" accelerators);
// returns the index of the chosen button. Closing the box with Escape or its
// close button answers `escapeButton` (a valid index).
using TChoiceHook = std::function<int(const QString& text, const QStringList& buttons)>;
void SetChoiceHook(TChoiceHook hook);
int AskChoice(QWidget* parent, const QString& text, const QStringList& buttons, int defaultButton, int escapeButton);
