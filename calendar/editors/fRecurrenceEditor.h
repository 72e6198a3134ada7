// The recurrence editor: the modal "Recurrence" dialog in which the user
// sets or changes the pattern of a recurring appointment or task.
//
// The form works on its own controls: opening loads the recurrence's pattern
// into them, every change collects the pattern again, expands it into the
// preview list and shows the summary sentence (GetPatternText), keeping the
// end date and the occurrence count in step with the expansion. Nothing is
// written to the recurrence until OK has collected a pattern that passes the
// model's validation.
//
// Results (exec() and the recurrence's EditorResult):
//   button / way of closing        exec()           EditorResult
//   OK (pattern valid)             Accepted (1)     0 confirmed
//   Remove Recurrence              3                2 removed
//   Cancel, Escape, title-bar X    Rejected (0)     stays 0 when it was 0
//                                                   (confirmed earlier in the
//                                                   same event editor), else 1
// Closing the window without a button is Cancel: it never confirms a pattern
// the user did not confirm.
#pragma once

#include <QDialog>

#include "base/DateTime.h"
#include "calendar/model/qkDateList.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkRecurrencePattern.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace cal {

class TqkDateEdit;
class TqkDayComboBoxEx;
class TqkMonthComboBox;
class TqkMultiMonths;
class TqkPrompt;
class TqkRecurrence;
class TqkSoundSink;
class TqkSpinEdit;
class TqkClock;

class TfrmRecurrenceEditor : public QDialog {
  Q_OBJECT

public:
  // exec() value of Remove Recurrence.
  static constexpr int RemoveResult = 3;
  // The editor result the form writes when Cancel leaves an unconfirmed
  // recurrence.
  static constexpr int CancelledEditorResult = 1;

  // Builds the form on `recurrence` (loaded at once); the caller shows it
  // modally and reads the recurrence afterwards. `prompt`, `sound` and
  // `clock` come from the recurrence's collection when not given.
  TfrmRecurrenceEditor(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request,
                       QWidget* parent = nullptr, TqkPrompt* prompt = nullptr,
                       TqkSoundSink* sound = nullptr, const TqkClock* clock = nullptr);
  ~TfrmRecurrenceEditor() override;

  // The pattern the controls describe, in the model's encoding (start and
  // end with the times shown; the recurrence's exception dates kept).
  TqkRecurrencePattern CollectPattern() const;
  // The dates of the current preview (the listed dates for Custom).
  const TqkDateList& PreviewDates() const { return FPreview; }
  // The current rule (rrDaily..rrCustom).
  TqkRecurrenceRule CurrentRule() const { return FRule; }
  // Selects a rule as its radio button does (presets from the range start).
  void SelectRule(TqkRecurrenceRule rule);

  // Controls (object names as given).
  QGroupBox* gbApptTime = nullptr;
  QComboBox* cboAppStartTime = nullptr;
  QComboBox* cboAppEndTime = nullptr;
  QComboBox* cboAppDuration = nullptr;
  QGroupBox* gbPattern = nullptr;
  QRadioButton* rbDaily = nullptr;
  QRadioButton* rbWeekly = nullptr;
  QRadioButton* rbMonthly = nullptr;
  QRadioButton* rbYearly = nullptr;
  QRadioButton* rbCustom = nullptr;
  QWidget* pnlDaily = nullptr;
  QRadioButton* rbDEveryDay = nullptr;
  TqkSpinEdit* spedtDDayCount = nullptr;
  QRadioButton* rbDEveryWeekDay = nullptr;
  QWidget* pnlWeekly = nullptr;
  TqkSpinEdit* spedtWeekInterval = nullptr;
  QCheckBox* cbDay[7] = {};  // cbSun .. cbSat
  QWidget* pnlMonthly = nullptr;
  QRadioButton* rbMonthByDay = nullptr;
  TqkSpinEdit* spedtMonthDay = nullptr;
  TqkSpinEdit* spedtMonthInterval = nullptr;
  QRadioButton* rbMonthByPosition = nullptr;
  QComboBox* cboMonthPosition = nullptr;
  TqkDayComboBoxEx* cboMonthPositionDay = nullptr;
  TqkSpinEdit* spedtMonthPositionInterval = nullptr;
  QWidget* pnlYearly = nullptr;
  QRadioButton* rbYearByMonth = nullptr;
  TqkMonthComboBox* cboYearMonthMonths = nullptr;
  TqkSpinEdit* spedtYearMonthDay = nullptr;
  TqkSpinEdit* spedtYearInterval = nullptr;
  QRadioButton* rbYearByDay = nullptr;
  QComboBox* cboYearDayPosition = nullptr;
  TqkDayComboBoxEx* cboYearPositionDay = nullptr;
  TqkMonthComboBox* cboYearDayMonths = nullptr;
  QWidget* pnlCustom = nullptr;
  TqkMultiMonths* cldrCustomDates = nullptr;
  QListWidget* lbxCustomDates = nullptr;
  QPushButton* btnDeleteCustomDate = nullptr;
  QPushButton* btnClearCustomDates = nullptr;
  QWidget* pnlHandleWeekend = nullptr;
  QComboBox* cboHandleWeekend = nullptr;
  QGroupBox* gbRange = nullptr;
  TqkDateEdit* dtStartRange = nullptr;
  QRadioButton* rbEndBy = nullptr;
  TqkDateEdit* dtEndBy = nullptr;
  QRadioButton* rbEndAfter = nullptr;
  TqkSpinEdit* spedtOccurrence = nullptr;
  QRadioButton* rbFor = nullptr;
  TqkSpinEdit* spedtFor = nullptr;
  QComboBox* cbDWMY = nullptr;
  QPlainTextEdit* memOccurDescription = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnRemoveRecurrence = nullptr;

  // Adds the dates selected in the calendar that are not listed yet.
  void AddSelectedCustomDates();

public slots:
  // Every way of closing ends here: writes the editor result (see the table
  // above) into the recurrence.
  void done(int result) override;

private:
  void BuildForm(const QString& timeGroupCaption);
  QWidget* BuildDailyPanel();
  QWidget* BuildWeeklyPanel();
  QWidget* BuildMonthlyPanel();
  QWidget* BuildYearlyPanel();
  QWidget* BuildCustomPanel();
  void FillTimeLists(int slotMinutes);
  void Load();
  void PresetFromRangeStart();
  void SetEndType(TqkRecurrenceEndType type);
  TqkRecurrenceEndType EndType() const;
  void UpdateEndControls();
  void Preview();
  void WeekDayToggled(int index);
  void UpdateCustomButtons();
  void DeleteCustomDate();
  void TimesChanged(bool startChanged);
  void ShowDuration();
  void DurationChosen(int index);
  void Confirm();
  base::TDateTime RangeStart() const;
  int StartMinute() const;
  int EndMinute() const;
  TqkDateList ListedDates() const;

  TqkRecurrence& FRecurrence;
  TqkPrompt& FPrompt;
  TqkSoundSink& FSound;
  const TqkClock& FClock;
  bool FIsAppointment;
  TqkRecurrenceRule FRule = rrNone;  // rrNone before the first selection
  TqkDateList FPreview;
  TqkWeekEndMove FWeekEndMove = wemNothing;
  int FEditorResult;                 // written to the recurrence on close
  bool FUpdating = false;            // the form itself is setting controls
  QButtonGroup* FRuleGroup = nullptr;
};

}  // namespace cal
