// Questions and messages to the user, and the beep.
//
// The model never opens a window: every message box it needs goes through a
// TqkPrompt that its owner injects (the views pass one that shows real
// message boxes; tests pass a TqkScriptedPrompt). Texts are passed exactly
// as the user is to read them, line breaks included.
#pragma once

#include <QString>
#include <QStringList>

namespace cal {

enum class TqkPromptKind { pkError, pkWarning, pkInformation, pkConfirmation, pkChoice };

class TqkPrompt {
public:
  virtual ~TqkPrompt() = default;
  // Message boxes with one OK button. An empty caption means the
  // application's title.
  virtual void Error(const QString& text, const QString& caption = QString()) = 0;
  virtual void Warning(const QString& text, const QString& caption = QString()) = 0;
  virtual void Information(const QString& text, const QString& caption = QString()) = 0;
  // A Yes/No question; true for Yes. `kind` is pkConfirmation or, for a
  // question shown with the warning icon, pkWarning.
  virtual bool Confirm(const QString& text, const QString& caption = QString(),
                       TqkPromptKind kind = TqkPromptKind::pkConfirmation) = 0;
  // A choice between `options` (radio buttons) with OK and Cancel; answers
  // the index of the chosen option, or -1 for Cancel. `defaultIndex` is the
  // option selected when the dialog opens.
  virtual int Choose(const QString& caption, const QString& text, const QStringList& options,
                     int defaultIndex) = 0;
};

// A prompt for objects that were given none: messages go nowhere, questions
// take the answer that changes nothing (No, Cancel).
class TqkSilentPrompt : public TqkPrompt {
public:
  void Error(const QString&, const QString&) override {}
  void Warning(const QString&, const QString&) override {}
  void Information(const QString&, const QString&) override {}
  bool Confirm(const QString&, const QString&, TqkPromptKind) override { return false; }
  int Choose(const QString&, const QString&, const QStringList&, int) override { return -1; }
  static TqkSilentPrompt& Instance();
};

// Sounds: the short beep that goes with an error, a sound file and a named
// system sound (both played asynchronously by the real sink).
class TqkSoundSink {
public:
  virtual ~TqkSoundSink() = default;
  virtual void Beep() = 0;
  virtual void PlayFile(const QString& fileName) = 0;
  virtual void PlaySystemSound(const QString& alias) = 0;
};

// Counts what it was asked to play; the default for objects given no sink.
class TqkCountingSound : public TqkSoundSink {
public:
  void Beep() override { ++Beeps; }
  void PlayFile(const QString& fileName) override { Played << fileName; }
  void PlaySystemSound(const QString& alias) override { Played << alias; }
  int Beeps = 0;
  QStringList Played;
};

}  // namespace cal
