// The calendar's questions and messages as real message boxes, and the
// beep. The model writes line breaks in its texts as "\r"; the boxes show
// them as line breaks.
#pragma once

#include <QPointer>
#include <QWidget>

#include "calendar/model/qkPrompt.h"

namespace cal {

// "\r\n", "\r" and "\n" all as one line break.
QString MessageText(const QString& text);

class TqkWidgetPrompt : public TqkPrompt {
public:
  // Boxes are modal to `parent`'s window (may be nullptr).
  explicit TqkWidgetPrompt(QWidget* parent = nullptr) : FParent(parent) {}
  void SetParent(QWidget* parent) { FParent = parent; }

  void Error(const QString& text, const QString& caption = QString()) override;
  void Warning(const QString& text, const QString& caption = QString()) override;
  void Information(const QString& text, const QString& caption = QString()) override;
  bool Confirm(const QString& text, const QString& caption = QString(),
               TqkPromptKind kind = TqkPromptKind::pkConfirmation) override;
  int Choose(const QString& caption, const QString& text, const QStringList& options,
             int defaultIndex) override;

private:
  QPointer<QWidget> FParent;
};

// QApplication::beep; files and system sounds are not played (no sound
// output in this build).
class TqkWidgetSound : public TqkSoundSink {
public:
  void Beep() override;
  void PlayFile(const QString&) override {}
  void PlaySystemSound(const QString&) override {}
};

}  // namespace cal
