/*
 * A modal task editor: the constructor builds the controls, LoadTask fills them from a task, and
 * change handlers keep linked controls in step, with FSyncing stopping one handler's writes from
 * re-entering another. accept runs Validate, writes the values with SaveTask and asks the
 * recurrence helper to apply; if that fails, the task's earlier values are restored and the dialog
 * stays open. reject cancels the recurrence work. Edit(task) ties it together: it loads the task,
 * attaches the task and a fresh recurrence helper, runs exec, and detaches both afterwards, so the
 * recurrence button and accept only reach a task during that call.
 */
#include "calendar/editors/qkTaskEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "calendar/editors/qkEditorRecurrence.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkRecurrenceText.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkSmallControls.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

namespace {
// Order matters: LoadTask falls back to index 0 ("Not Started") for an unknown status and to
// priority index 1 ("Normal"), and the sync handlers find entries by these exact texts.
const char* const StatusTexts[] = {"Not Started", "In Progress", "Completed", "Waiting on someone",
                                   "Waiting for something", "Deferred"};
const char* const PriorityTexts[] = {"Low", "Normal", "High"};
const QString NoneText = QStringLiteral("None");

// The buddy lets a caption's mnemonic, such as "S&ubject", move focus to its control. Captions
// without an ampersand have none.
QLabel* Caption(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setBuddy(buddy);
  return label;
}
}  // namespace

// n is the number of days from today to the due date. The checks run in this order: 0 gives " Due
// today.", 1 gives " Due tomorrow.", 3 gives " Due in 3 Days ", -1 gives " Due yesterday.", and -4
// falls through to " Overdue by 4 Days ".
QString DueStripText(int n) {
  if (n == 0) return QStringLiteral(" Due today.");
  if (n == 1) return QStringLiteral(" Due tomorrow.");
  if (n >= 2) return QStringLiteral(" Due in ") + QString::number(n) + QStringLiteral(" Days ");
  if (n == -1) return QStringLiteral(" Due yesterday.");
  return QStringLiteral(" Overdue by ") + QString::number(-n) + QStringLiteral(" Days ");
}

TfrmTaskEditor::TfrmTaskEditor(const TqkClock* clock, TqkPrompt* prompt, TqkSoundSink* sound, QWidget* parent)
    : QDialog(parent), FClock(clock), FPrompt(prompt), FSound(sound) {
  setObjectName(QStringLiteral("frmTaskEditor"));
  setWindowTitle(QStringLiteral("Task"));

  FSubject = new QLineEdit(this);
  FSubject->setObjectName(QStringLiteral("txtSubject"));
  FNotes = new QPlainTextEdit(this);
  FNotes->setObjectName(QStringLiteral("txtNotes"));

  // Every date edit gets the editor's clock and prompt, so relative dates and date errors follow
  // the same sources as the rest of the dialog.
  auto makeDate = [this](const char* name) {
    auto* d = new TqkDateEdit(this);
    d->setObjectName(QLatin1String(name));
    d->SetClock(FClock);
    d->SetPrompt(FPrompt);
    return d;
  };
  FDueDate = makeDate("dtDueDate");
  FStartDate = makeDate("dtStartDate");
  FRemindDate = makeDate("dtRemindDate");

  FStatus = new QComboBox(this);
  FStatus->setObjectName(QStringLiteral("cboStatus"));
  for (const char* s : StatusTexts) FStatus->addItem(QLatin1String(s));
  FPriority = new QComboBox(this);
  FPriority->setObjectName(QStringLiteral("cboPriority"));
  for (const char* p : PriorityTexts) FPriority->addItem(QLatin1String(p));
  // The range runs from 0 to 100 in steps of 25, and three characters are enough for "100". A beep
  // request reaches a sound sink only when one was given.
  FComplete = new TqkSpinEdit(this);
  FComplete->setObjectName(QStringLiteral("spinComplete"));
  FComplete->SetRange(0, 100);
  FComplete->Increment = 25;
  FComplete->setMaxLength(3);
  FComplete->OnBeep = [this] { if (FSound) FSound->Beep(); };
  FOwner = new QLineEdit(this);
  FOwner->setObjectName(QStringLiteral("edtTaskOwner"));

  FReminder = new QCheckBox(QStringLiteral("Reminder:"), this);
  FReminder->setObjectName(QStringLiteral("chkReminder"));
  FRemindTime = new QComboBox(this);
  FRemindTime->setObjectName(QStringLiteral("cboRemindTime"));
  // The combo is editable with NoInsert, so a typed time is not added to the list.
  // RemindTimeCommitted normalises it instead.
  FRemindTime->setEditable(true);
  FRemindTime->setInsertPolicy(QComboBox::NoInsert);

  FStrip = new QWidget(this);
  FStrip->setObjectName(QStringLiteral("pnlMessage"));
  FStripImage = new QLabel(FStrip);
  FStripImage->setObjectName(QStringLiteral("imgMessage"));
  FStripText = new QLabel(FStrip);
  FStripText->setObjectName(QStringLiteral("lblMessage"));
  auto* strip = new QHBoxLayout(FStrip);
  strip->setContentsMargins(2, 2, 2, 2);
  strip->addWidget(FStripImage);
  strip->addWidget(FStripText, 1);
  // The strip stays hidden until UpdateDueStrip finds a due date.
  FStrip->setVisible(false);

  auto* form = new QFormLayout;
  form->addRow(Caption("S&ubject", FSubject, this), FSubject);
  form->addRow(Caption("&Due Date", FDueDate, this), FDueDate);
  form->addRow(Caption("&Start Date", FStartDate, this), FStartDate);
  form->addRow(Caption("Status", FStatus, this), FStatus);
  form->addRow(Caption("Priority", FPriority, this), FPriority);
  form->addRow(Caption("% Complete", FComplete, this), FComplete);
  form->addRow(Caption("Owner", FOwner, this), FOwner);
  auto* remindRow = new QHBoxLayout;
  remindRow->addWidget(FRemindDate, 1);
  remindRow->addWidget(FRemindTime, 1);
  form->addRow(FReminder, remindRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("btnsEditor"));
  btnRecurrence = new QPushButton(QStringLiteral("   Recurrence..."), this);
  btnRecurrence->setObjectName(QStringLiteral("btnRecurrence"));
  // The button stays off until Edit finds recurrence offered. The clicked handler also returns
  // early when no Edit call is running, because FRecurrence is then null.
  btnRecurrence->setEnabled(false);
  buttons->addButton(btnRecurrence, QDialogButtonBox::ActionRole);
  connect(btnRecurrence, &QPushButton::clicked, this, [this] {
    if (!FRecurrence) return;
    FRecurrence->Edit();
    // The label is refreshed after the recurrence dialog, so a pattern confirmed there shows at
    // once.
    ShowRecurrence();
  });
  lblRecurrenceDesc = new QLabel(this);
  lblRecurrenceDesc->setObjectName(QStringLiteral("lblRecurrenceDesc"));
  lblRecurrenceDesc->setWordWrap(true);
  // The label stays hidden until ShowRecurrence has something to show.
  lblRecurrenceDesc->hide();
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmTaskEditor::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmTaskEditor::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FStrip);
  layout->addLayout(form);
  layout->addWidget(lblRecurrenceDesc);
  layout->addWidget(FNotes, 1);
  layout->addWidget(buttons);

  // Only what the user does in a control moves the other one.
  connect(FStatus, &QComboBox::activated, this, &TfrmTaskEditor::StatusChosen);
  connect(FComplete, &TqkSpinEdit::ValueChanged, this, &TfrmTaskEditor::PercentChanged);
  connect(FStartDate, &TqkDateEdit::DateChanged, this, [this] { StartDateChanged(); });
  connect(FDueDate, &TqkDateEdit::DateChanged, this, [this] { DueDateChanged(); });
  connect(FReminder, &QCheckBox::clicked, this, &TfrmTaskEditor::ReminderToggled);
  connect(FRemindDate, &TqkDateEdit::DateChanged, this, [this] { RemindDateChanged(); });
  connect(FRemindTime, &QComboBox::activated, this, [this] { RemindTimeCommitted(); });
  // Choosing from the list and finishing typing in the line edit both go through
  // RemindTimeCommitted, so either way the text ends up normalised or set to "None".
  connect(FRemindTime->lineEdit(), &QLineEdit::editingFinished, this, [this] { RemindTimeCommitted(); });
  // This sets the initial enabled state of the reminder date and time from the still-unchecked
  // box.
  EnableReminder();
}

// Without a clock, the system clock supplies today's date.
base::TDateTime TfrmTaskEditor::Today() const {
  return (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Today();
}

// Without a prompt, a silent prompt takes the questions and errors.
TqkPrompt& TfrmTaskEditor::Prompt() const { return FPrompt ? *FPrompt : TqkSilentPrompt::Instance(); }

// 8/24 of a day is 8:00, the default reminder time.
QString TfrmTaskEditor::EightAm() const { return TimeText(8 / 24.0); }

// FSyncing stays set while the controls are filled, so date signals fired by SetCurDate do not run
// the cross-field handlers on half-loaded values. It is cleared before the enable and strip
// updates, which must reflect the loaded task.
void TfrmTaskEditor::LoadTask(const TqkTask& task, TIntervals intervals) {
  FSyncing = true;
  FSubject->setText(task.Subject());
  FNotes->setPlainText(task.Notes());
  FRemindTime->clear();
  FRemindTime->addItem(NoneText);
  // The list holds "None" and then one time per slot. For example, 30-minute slots give 0:00, 0:30
  // and so on, 48 times in all.
  for (int m = 0; m < 1440; m += SlotMinutes(intervals)) FRemindTime->addItem(TimeText(m / 1440.0));
  FStartDate->SetCurDate(task.StartDate());
  FDueDate->SetCurDate(task.DueDate());
  FRemindDate->SetCurDate(task.ReminderDate());
  // An empty stored reminder time is shown as "None".
  FRemindTime->setEditText(task.ReminderTime().isEmpty() ? NoneText : task.ReminderTime());
  const int status = FStatus->findText(task.Status());
  FStatus->setCurrentIndex(status >= 0 ? status : 0);
  const int priority = FPriority->findText(task.Priority());
  FPriority->setCurrentIndex(priority >= 0 ? priority : 1);
  FComplete->SetValue(task.PercentComplete());
  FOwner->setText(task.EventOwner());
  FReminder->setChecked(task.Reminder());
  FSyncing = false;
  EnableReminder();
  UpdateDueStrip();
}

// Picking "Not Started" sets 0%, and "Completed" sets 100%. "In Progress" moves 0 to 25 and 100 to
// 75 but keeps a value such as 50. Any other status leaves the percentage alone. FSyncing keeps
// PercentChanged from reacting to these writes.
void TfrmTaskEditor::StatusChosen(int index) {
  if (FSyncing) return;
  FSyncing = true;
  const QString s = FStatus->itemText(index);
  const int percent = FComplete->Value();
  if (s == QLatin1String("Not Started")) FComplete->SetValue(0);
  else if (s == QLatin1String("Completed")) FComplete->SetValue(100);
  else if (s == QLatin1String("In Progress")) {
    if (percent == 0) FComplete->SetValue(25);
    else if (percent == 100) FComplete->SetValue(75);
  }
  FSyncing = false;
}

// This maps the percentage back to a status: 0 or less gives "Not Started", 100 or more gives
// "Completed", and anything between gives "In Progress". For example, 50 replaces "Deferred" with
// "In Progress".
void TfrmTaskEditor::PercentChanged(int value) {
  if (FSyncing) return;
  FSyncing = true;
  const char* status = value <= 0 ? "Not Started" : value >= 100 ? "Completed" : "In Progress";
  FStatus->setCurrentIndex(FStatus->findText(QLatin1String(status)));
  FSyncing = false;
}

void TfrmTaskEditor::StartDateChanged() {
  if (FSyncing) return;
  const base::TDateTime start = FStartDate->CurDate();
  // A zero date means no date, so the check runs only when both dates are set. A start of June 20
  // against a due date of June 18 moves the due date to June 20.
  if (start != 0 && FDueDate->CurDate() != 0 && FDueDate->CurDate() < start) {
    FSyncing = true;
    FDueDate->SetCurDate(start);
    FSyncing = false;
  }
  UpdateDueStrip();
}

void TfrmTaskEditor::DueDateChanged() {
  if (FSyncing) return;
  // Clearing the due date also clears the start date. A due date set before the start date is not
  // corrected here; Validate refuses it instead.
  if (FDueDate->CurDate() == 0) {
    FSyncing = true;
    FStartDate->SetCurDate(0);
    FSyncing = false;
  }
  UpdateDueStrip();
}

void TfrmTaskEditor::UpdateDueStrip() {
  const base::TDateTime due = FDueDate->CurDate();
  // Without a due date, the strip hides and FStripKind empties, which is what makes DueText and
  // DueImageKind return empty.
  if (due == 0) {
    FStrip->setVisible(false);
    FStripText->clear();
    FStripKind.clear();
    return;
  }
  // floor drops the time of day from the due value. If the due date is two days after Today(), n
  // is 2, giving " Due in 2 Days " with the information icon. Any negative n gives the warning
  // icon.
  const int n = static_cast<int>(std::floor(due) - Today());
  FStripText->setText(DueStripText(n));
  FStripKind = n < 0 ? QStringLiteral("warning") : QStringLiteral("information");
  const QStyle::StandardPixmap icon = n < 0 ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
  FStripImage->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
  FStrip->setVisible(true);
}

// The text is reported only while a strip kind is set, so a stale label text never leaks out.
QString TfrmTaskEditor::DueText() const { return FStripKind.isEmpty() ? QString() : FStripText->text(); }
QString TfrmTaskEditor::DueImageKind() const { return FStripKind; }

void TfrmTaskEditor::EnableReminder() {
  FRemindDate->setEnabled(FReminder->isChecked());
  FRemindTime->setEnabled(FReminder->isChecked());
}

void TfrmTaskEditor::ReminderToggled(bool on) {
  EnableReminder();
  // Turning the reminder off only disables the fields. Turning it on while the time is "None"
  // fills in today at 8:00, and an existing time is kept.
  if (!on || FRemindTime->currentText() != NoneText) return;
  FSyncing = true;
  FRemindDate->SetCurDate(Today());
  FRemindTime->setEditText(EightAm());
  FSyncing = false;
}

void TfrmTaskEditor::RemindDateChanged() {
  if (FSyncing) return;
  FSyncing = true;
  // A cleared date resets the time to "None", and a date set while the time is "None" gets 8:00.
  // The guard stops the time write from coming back through RemindTimeCommitted.
  if (FRemindDate->CurDate() == 0) FRemindTime->setEditText(NoneText);
  else if (FRemindTime->currentText() == NoneText) FRemindTime->setEditText(EightAm());
  FSyncing = false;
}

void TfrmTaskEditor::RemindTimeCommitted() {
  if (FSyncing) return;
  FSyncing = true;
  const QString t = FRemindTime->currentText().trimmed();
  // Blank text, or "none" in any letter case, clears the reminder date as well. Any other text is
  // rewritten by NormalizeTimeText.
  if (t.isEmpty() || t.compare(NoneText, Qt::CaseInsensitive) == 0) {
    FRemindDate->SetCurDate(0);
    FRemindTime->setEditText(NoneText);
  } else {
    FRemindTime->setEditText(NormalizeTimeText(t));
  }
  FSyncing = false;
}

// There are two checks, in order. A reminder already in the past must be confirmed; if the user
// agrees, the reminder is switched off and saving goes on, otherwise the dialog stays open. Then a
// start date after the due date beeps, shows an error and refuses. A confirmed reminder stays
// switched off even if the date check fails afterwards.
bool TfrmTaskEditor::Validate() {
  if (FReminder->isChecked()) {
    int minute = 0;
    // A reminder counts as timed only with a date and a time text that parses. Otherwise there is
    // no moment to compare with now, and the past-reminder question is skipped.
    const bool timed = FRemindDate->CurDate() != 0 && TryParseTimeText(FRemindTime->currentText(), minute);
    const base::TDateTime now = (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Now();
    if (timed && now > DayPlusMinutes(FRemindDate->CurDate(), minute)) {
      if (!Prompt().Confirm(QStringLiteral("The reminder for this activity cannot be set\rbecause its time has "
                                           "passed. Is this OK?")))
        return false;
      FReminder->setChecked(false);
      EnableReminder();
    }
  }
  const base::TDateTime start = FStartDate->CurDate(), due = FDueDate->CurDate();
  if (start != 0 && due != 0 && start > due) {
    // The beep goes through the sound sink when there is one, otherwise through the application.
    if (FSound) FSound->Beep();
    else QApplication::beep();
    Prompt().Error(QStringLiteral("Starting date/time must be before ending date/time!"));
    return false;
  }
  return true;
}

void TfrmTaskEditor::SaveTask(TqkTask& task) const {
  task.SetSubject(FSubject->text());
  task.SetNotes(FNotes->toPlainText());
  task.SetStartDate(FStartDate->CurDate());
  task.SetDueDate(FDueDate->CurDate());
  // "None", or a time that is not one, leaves no reminder moment: nothing is
  // stored that a timer could raise.
  int minute = 0;
  const QString time = FRemindTime->currentText().trimmed();
  const bool timed = FReminder->isChecked() && FRemindDate->CurDate() != 0 &&
                     time.compare(NoneText, Qt::CaseInsensitive) != 0 && TryParseTimeText(time, minute);
  if (timed) {
    task.SetReminderDate(FRemindDate->CurDate());
    task.SetReminderTime(TimeText(minute / 1440.0));
  } else {
    task.SetReminder(false);
    task.SetReminderDate(0);
    task.SetReminderTime(QString());
  }
  // The completed flag follows the status text alone, so only "Completed" marks the task done.
  const QString status = FStatus->currentText();
  task.SetStatus(status);
  task.SetPercentComplete(FComplete->Value());
  task.SetEventOwner(FOwner->text());
  task.SetPriority(FPriority->currentText());
  task.SetComplete(status == QLatin1String("Completed"));
  // Last, so that the reminder list files the task under its new moment.
  task.SetReminder(timed);
}

TfrmTaskEditor::~TfrmTaskEditor() = default;

// The pattern text is shown when a pattern was confirmed in this session or the task is being
// edited as its series. Otherwise the label is hidden.
void TfrmTaskEditor::ShowRecurrence() {
  const TqkRecurrence* rec = FTask ? FTask->Recurrence() : nullptr;
  const bool shown = rec && (rec->EditorResult == rerConfirmed || rec->EditSeries());
  if (shown)
    lblRecurrenceDesc->setText(QStringLiteral("Recurrence: \n") +
                               QString::fromStdString(GetPatternText(rec->Pattern, base::FormatSettings())));
  lblRecurrenceDesc->setVisible(shown);
}

// Validate runs before anything is written, so a refused check leaves the task untouched. Without
// an attached task, only the dialog is accepted.
void TfrmTaskEditor::accept() {
  if (!Validate()) return;
  if (FTask) {
    // A series that cannot be made keeps the editor open, with the task's
    // values as they were.
    const TqkEventBackup backup(*FTask);
    SaveTask(*FTask);
    if (FRecurrence && !FRecurrence->Apply()) {
      backup.Restore(*FTask);
      return;
    }
  }
  QDialog::accept();
}

void TfrmTaskEditor::reject() {
  // Cancelling the recurrence takes back what Recurrence... did in this session before the dialog
  // closes.
  if (FRecurrence) FRecurrence->Cancel();
  QDialog::reject();
}

bool TfrmTaskEditor::Edit(TqkTask& task) {
  // The task's collection supplies the slot intervals for the reminder list, and DefaultIntervals
  // is used when the task has no collection. LoadTask runs before FTask is set.
  LoadTask(task, task.Events() ? task.Events()->Intervals() : DefaultIntervals);
  FTask = &task;
  FRecurrence = std::make_unique<TqkEditorRecurrence>(task);
  btnRecurrence->setEnabled(FRecurrence->Offered());
  ShowRecurrence();
  // After exec, the task and helper are detached and the button disabled, so nothing in the dialog
  // can reach the task once Edit has returned.
  const bool saved = exec() == QDialog::Accepted;
  FTask = nullptr;
  FRecurrence.reset();
  btnRecurrence->setEnabled(false);
  return saved;
}

}  // namespace cal
