// TfrmTaskEditor: the modal editor of a task (a goal): subject, due and
// start dates with Today/None, status, priority, percentage complete kept in
// step with the status, owner, and a reminder set by date and time.
//
// Status and percentage follow each other only while the user works in one
// of the two controls:
//   status "Not Started"   -> 0 %            0 %     -> "Not Started"
//   status "Completed"     -> 100 %          1-99 %  -> "In Progress"
//   status "In Progress"   -> 25 % from 0,   100 %   -> "Completed"
//                             75 % from 100,
//                             else unchanged
//   other statuses         -> unchanged
//
// Due strip, n = due date - today (days):
//   0 " Due today."   1 " Due tomorrow."   n >= 2 " Due in <n> Days "
//   -1 " Due yesterday."   n < -1 " Overdue by <|n|> Days "
//   warning image for n < 0, information image otherwise; hidden without a
//   due date.
//
// Reminder. A task's reminder moment is the remind date plus the remind
// time chosen here. A remind time of "None" (or no remind date) stores no
// reminder at all: Reminder off, ReminderDate 0, ReminderTime empty, so
// nothing is ever raised for it.
#pragma once

#include <QDialog>
#include <memory>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkTimeScale.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace cal {

class TqkDateEdit;
class TqkEditorRecurrence;
class TqkSpinEdit;
class TqkTask;

// The due strip's text for n = due date - today in days.
QString DueStripText(int days);

class TfrmTaskEditor : public QDialog {
  Q_OBJECT
public:
  // Services may be null: system clock, silent prompt, counting sound.
  TfrmTaskEditor(const TqkClock* clock, TqkPrompt* prompt, TqkSoundSink* sound, QWidget* parent = nullptr);
  ~TfrmTaskEditor() override;

  // Fills the controls from `task`; the remind time list uses the slot
  // length of `intervals`.
  void LoadTask(const TqkTask& task, TIntervals intervals = DefaultIntervals);
  // Checks the form (see the file comment of the model for the texts);
  // false keeps the editor open.
  bool Validate();
  // Writes the controls into `task` (through its setters).
  void SaveTask(TqkTask& task) const;

  // Shows the editor modally on `task`: load (the remind times at the slot
  // length of the task's collection), then on OK validate and save, and
  // apply a pattern confirmed through Recurrence... (the series is made;
  // when that fails the editor stays open). Cancel takes back what
  // Recurrence... did. True when saved.
  bool Edit(TqkTask& task);

  // "   Recurrence...": the recurrence editor without its time group;
  // offered only while Edit runs, for a task that may recur.
  QPushButton* btnRecurrence = nullptr;
  // The pattern's summary once one was confirmed here or the series opened.
  QLabel* lblRecurrenceDesc = nullptr;

  // The text of the due strip; empty when hidden.
  QString DueText() const;
  // "warning", "information" or "" (hidden).
  QString DueImageKind() const;

  void accept() override;
  void reject() override;

private:
  void StatusChosen(int index);
  void PercentChanged(int value);
  void StartDateChanged();
  void DueDateChanged();
  void ReminderToggled(bool on);
  void RemindDateChanged();
  void RemindTimeCommitted();
  void UpdateDueStrip();
  void EnableReminder();
  QString EightAm() const;
  base::TDateTime Today() const;
  TqkPrompt& Prompt() const;

  const TqkClock* FClock;
  TqkPrompt* FPrompt;
  TqkSoundSink* FSound;
  bool FSyncing = false;
  QLineEdit* FSubject;
  QPlainTextEdit* FNotes;
  TqkDateEdit* FDueDate;
  TqkDateEdit* FStartDate;
  QComboBox* FStatus;
  QComboBox* FPriority;
  TqkSpinEdit* FComplete;
  QLineEdit* FOwner;
  QCheckBox* FReminder;
  TqkDateEdit* FRemindDate;
  QComboBox* FRemindTime;
  QWidget* FStrip;
  QLabel* FStripImage;
  QLabel* FStripText;
  QString FStripKind;
  TqkTask* FTask = nullptr;  // while Edit runs
  std::unique_ptr<TqkEditorRecurrence> FRecurrence;
  void ShowRecurrence();
};

}  // namespace cal
