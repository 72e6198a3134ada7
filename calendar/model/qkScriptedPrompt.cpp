/*
 * Records every message and question in call order and answers each question with the front of the
 * queued answers. Messages never take an answer. A question is recorded exactly once: here after
 * Next returns, or inside Next just before it throws when the queue is empty.
 */
#include "calendar/model/qkScriptedPrompt.h"

#include <stdexcept>

namespace cal {

void TqkScriptedPrompt::Error(const QString& text, const QString& caption) {
  FRecords.push_back({TqkPromptKind::pkError, caption, text, {}, -1, -1});
}

void TqkScriptedPrompt::Warning(const QString& text, const QString& caption) {
  FRecords.push_back({TqkPromptKind::pkWarning, caption, text, {}, -1, -1});
}

void TqkScriptedPrompt::Information(const QString& text, const QString& caption) {
  FRecords.push_back({TqkPromptKind::pkInformation, caption, text, {}, -1, -1});
}

bool TqkScriptedPrompt::Confirm(const QString& text, const QString& caption, TqkPromptKind kind) {
  TqkPromptRecord r{kind, caption, text, {}, -1, -1};
  r.Answer = Next(r);
  FRecords.push_back(r);
  // Only a queued 1 counts as Yes; 0, -1 or any other queued value reads as No.
  return r.Answer == 1;
}

int TqkScriptedPrompt::Choose(const QString& caption, const QString& text,
                              const QStringList& options, int defaultIndex) {
  TqkPromptRecord r{TqkPromptKind::pkChoice, caption, text, options, defaultIndex, -1};
  // The queued value is returned as it stands, without checking it against the options or
  // defaultIndex.
  r.Answer = Next(r);
  FRecords.push_back(r);
  return r.Answer;
}

QStringList TqkScriptedPrompt::Texts() const {
  QStringList texts;
  for (const auto& r : FRecords) texts << r.Text;
  return texts;
}

int TqkScriptedPrompt::Next(const TqkPromptRecord& question) {
  if (FAnswers.empty()) {
    // Pushing the record before throwing keeps the unexpected question visible in Records and
    // Texts for the failing test.
    FRecords.push_back(question);
    throw std::logic_error("unexpected question: " + question.Text.toStdString());
  }
  const int answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

}  // namespace cal
