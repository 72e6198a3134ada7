// The appointment editor: the modal "Appointment" dialog that opens when
// the user creates or opens an appointment (through the collection's
// dialogs, qkEventHost.h).
//
// TfrmBaseEventEditor holds what every event editor shares (subject, type,
// category, notes, contact, code, colour, font, privacy, reminder with
// sound and program, attachments); TfrmAppointmentEditor adds location,
// start and end, duration, all-day, exclusive slot, show-time-as, the
// reminder lead and quick reschedule.
//
// The editor works on a copy of the values: Load fills the controls from
// the event, and nothing is written to the event until Save and Close has
// passed validation (the reminder and date checks), the all-day question
// and the model's validated move with its conflict test. Then the new span
// goes through the validated move and every other value through its setter,
// so the model's change protocol (exception fields of occurrences) applies.
// Cancel leaves the event exactly as it was.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <functional>

#include "base/DateTime.h"
#include "calendar/editors/qkEditorRecurrence.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrencePattern.h"
#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeScale.h"

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace cal {

class TqkAppointment;
class TqkDateRangeList;

// An editable time list that can refill itself just before it drops down.
class TqkTimeCombo : public QComboBox {
  Q_OBJECT

public:
  explicit TqkTimeCombo(QWidget* parent = nullptr);
  std::function<void()> OnBeforePopup;
  void showPopup() override;
};

class TfrmBaseEventEditor : public QDialog {
  Q_OBJECT

public:
  TfrmBaseEventEditor(TqkCustomEvent& event, TIntervals intervals, QWidget* parent = nullptr);
  ~TfrmBaseEventEditor() override;

  TqkCustomEvent& Event() const { return FEvent; }
  bool ReadOnlyEvent() const { return FReadOnly; }
  // The message strip's text (empty when hidden).
  QString Message() const;
  // The file dialog of the sound and program buttons (title, current file,
  // filter; "" when cancelled); replaceable for tests.
  std::function<QString(const QString&, const QString&, const QString&)> ChooseFile;

  // Controls (object names as given).
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnRecurrence = nullptr;
  QPushButton* btnAttachments = nullptr;
  QCheckBox* cbxPrivate = nullptr;
  QTabWidget* pctlEditor = nullptr;
  QWidget* TabSheet1 = nullptr;
  QLineEdit* edtSubject = nullptr;
  QComboBox* cboType = nullptr;
  QComboBox* cboCategories = nullptr;
  QWidget* pnlDates = nullptr;
  QLabel* lblRecurrenceDesc = nullptr;
  QCheckBox* cbxReminder = nullptr;
  QPushButton* btnAlarmFile = nullptr;
  QWidget* pnlProgram = nullptr;
  QLineEdit* edtProgramFile = nullptr;
  QPushButton* btnProgramFile = nullptr;
  QPlainTextEdit* edtNotes = nullptr;
  QPushButton* btnFont = nullptr;
  QPushButton* btnBkgrd = nullptr;
  QFrame* shpEventColor = nullptr;
  QComboBox* cbxContact = nullptr;
  QLineEdit* edtCode = nullptr;
  // The message strip: an information image and one short message.
  QFrame* pnlMessage = nullptr;
  QLabel* imgMessage = nullptr;
  QLabel* lblMessage = nullptr;

protected:
  // Fills the controls from the event.
  virtual void Load();
  // The checks that must pass before anything is written.
  virtual bool Validate() { return true; }
  // Writes the controls into the event (after Validate passed); false when
  // the model vetoed a change.
  virtual bool Save();
  // Save and Close: Validate, Save; accept when both passed.
  virtual void SaveAndClose();
  // Save, then the recurrence; when either refuses, the event takes back the
  // values it had before (the editor stays open with the user's input).
  bool SaveAndApply();
  void ShowMessage(const QString& text);
  void HideMessage();
  // Disables every input when the event (or its resource) is read-only.
  void ApplyReadOnly();
  TqkPrompt& Prompt() const;
  TqkSoundSink& Sound() const;
  const TqkClock& Clock() const;
  void showEvent(QShowEvent* event) override;
  // The controls shared by both editors go into these layouts.
  QWidget* BuildButtonBar();
  QWidget* BuildHeader();
  QWidget* BuildBottom();
  void ReminderToggled(bool on);
  void TypeChosen(int index);
  // Recurrence... : the event's recurrence editor, or a new recurrence for
  // the event (the recurrence's values are backed up the first time).
  void EditRecurrence();
  // Shows the summary in place of the dates when the pattern was confirmed,
  // the dates again when it was removed.
  void ShowRecurrenceState();
  // The pattern's summary in place of the dates; nullptr: the dates again.
  void ShowRecurrenceSummary(const TqkRecurrence* recurrence);
  // After the event's values were saved: a confirmed pattern regenerates
  // the series (made in the store through the collection), a removed one
  // goes. False when the series could not be made (the editor stays open).
  bool ApplyRecurrence();
  // Cancel, Escape and the window's close button: a recurrence made here is
  // removed, an existing one takes back its values from before the editor.
  void reject() override;
  // The type's defaults shown in the controls (the event is not touched).
  virtual void ShowTypeDefaults(const TqkEventType& type);

  TqkCustomEvent& FEvent;
  TIntervals FIntervals;
  TqkServices FServices;
  bool FReadOnly = false;
  bool FLoading = false;
  bool FShownOnce = false;
  TColor FColor = clWindow;
  TqkAttachmentList FAttachments;
  QString FAlarmFile;
  TqkEditorRecurrence FRecurrence;
};

class TfrmAppointmentEditor : public TfrmBaseEventEditor {
  Q_OBJECT

public:
  TfrmAppointmentEditor(TqkAppointment& appointment, TIntervals intervals, QWidget* parent = nullptr);

  TqkAppointment& Appointment() const;

  QLineEdit* edtLocation = nullptr;
  QDateEdit* dtStartDate = nullptr;
  TqkTimeCombo* cboStartTime = nullptr;
  QDateEdit* dtEndDate = nullptr;
  TqkTimeCombo* cboEndTime = nullptr;
  QComboBox* cboDuration = nullptr;
  QLabel* lblDuration = nullptr;
  QCheckBox* cbxAllDay = nullptr;
  QCheckBox* cbxDontOverlap = nullptr;
  QComboBox* cboReminderLead = nullptr;
  QComboBox* cboShowTimeAs = nullptr;
  QPushButton* btnReschedule = nullptr;

  // The span the controls show; 0 when a time text is not a time.
  base::TDateTime ShownStart() const;
  base::TDateTime ShownEnd() const;

  // The duration text for `minutes` when it is not an entry of the list:
  //   at least a whole day   "2 Days  3 hrs  0 mins"
  //   otherwise              "1 hours  30 minutes" ("-" first when negative)
  static QString DurationDisplayText(int minutes);
  // A typed time completed: upper-cased; in a 12-hour locale a text with the
  // first letter of the PM (AM) designator is cut there and given the full
  // designator; a bare number above 1 gets the time separator.
  static QString CompleteTimeEntry(const QString& text);

protected:
  void Load() override;
  bool Validate() override;
  bool Save() override;
  void SaveAndClose() override;
  void ShowTypeDefaults(const TqkEventType& type) override;

private:
  void FillTimeList(TqkTimeCombo* combo, int fromMinute);
  void ShowDuration();
  void DurationChosen(int index);
  void BeforeEndPopup();
  bool CommitTime(TqkTimeCombo* combo);
  void DatesChanged(bool startChanged);
  void PastMessageForStartDate();
  void PastMessageForToday();
  void AllDayToggled(bool on);
  void Reschedule();
  bool ReminderCheck();
  void AllDayTimes(QString& start, QString& end) const;
  base::TDateTime Combine(const QDateEdit* date, const QComboBox* time) const;

  int FFirstMinute = 0;
  int FLastMinute = 24 * 60;
  base::TDateTime FLastStartDate = 0;
  base::TDateTime FLastEndDate = 0;
};

}  // namespace cal
