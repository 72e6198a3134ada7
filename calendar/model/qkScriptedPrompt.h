// TqkScriptedPrompt: a TqkPrompt for tests. Every message and question is
// recorded; questions are answered from a queue filled beforehand. A
// question that finds the queue empty throws std::logic_error, so a test
// that did not expect a question fails at once instead of going on with an
// invented answer.
#pragma once

#include <deque>
#include <vector>

#include "calendar/model/qkPrompt.h"

namespace cal {

struct TqkPromptRecord {
  TqkPromptKind Kind;
  QString Caption;
  QString Text;
  QStringList Options;  // choices only
  int DefaultIndex = -1;  // choices only
  int Answer = -1;        // questions: 1 Yes / 0 No, or the option index (-1 Cancel)
};

class TqkScriptedPrompt : public TqkPrompt {
public:
  // Queue answers: Yes/No for Confirm, an option index (or -1) for Choose.
  TqkScriptedPrompt& AnswerYes() { return Queue(1); }
  TqkScriptedPrompt& AnswerNo() { return Queue(0); }
  TqkScriptedPrompt& AnswerChoice(int index) { return Queue(index); }
  TqkScriptedPrompt& AnswerCancel() { return Queue(-1); }

  void Error(const QString& text, const QString& caption = QString()) override;
  void Warning(const QString& text, const QString& caption = QString()) override;
  void Information(const QString& text, const QString& caption = QString()) override;
  bool Confirm(const QString& text, const QString& caption = QString(),
               TqkPromptKind kind = TqkPromptKind::pkConfirmation) override;
  int Choose(const QString& caption, const QString& text, const QStringList& options,
             int defaultIndex) override;

  const std::vector<TqkPromptRecord>& Records() const { return FRecords; }
  // The texts in the order shown, questions and messages alike.
  QStringList Texts() const;
  int PendingAnswers() const { return static_cast<int>(FAnswers.size()); }
  void Clear() {
    FRecords.clear();
    FAnswers.clear();
  }

private:
  TqkScriptedPrompt& Queue(int answer) {
    FAnswers.push_back(answer);
    return *this;
  }
  int Next(const TqkPromptRecord& question);

  std::vector<TqkPromptRecord> FRecords;
  std::deque<int> FAnswers;
};

}  // namespace cal
