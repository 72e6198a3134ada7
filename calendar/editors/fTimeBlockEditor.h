// The time-block editor: the modal "Timeblock Editor" dialog in which the
// user adds, changes and deletes the planner's time blocks.
//
// The form works on a copy of the blocks it is given; OK hands the copy
// over to them (blocks and their recurrences), Cancel leaves them as they
// were. The block shown in the details is saved into the copy when another
// block is selected and on OK; a save that fails keeps the form open on that
// block with a message:
//   start not before end     "Starting date cannot be after ending date!"
//   "None" without a date    NoDateText
//   "Define..." without a    NoRecurrenceText
//   recurrence
//   a time that is no time   the time's own message
//
// Recurrence entries, in order: "Everyday" (jrpDaily), "Weekdays",
// "Weekends", "Define..." (jrpDialog), "None" (jrpNone, one date).
// "..." opens the recurrence editor with its time group captioned
// "Timeblock Time"; its OK gives the block the pattern and the times.
#pragma once

#include <QDialog>
#include <functional>

#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeBlocks.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cal {

class TqkColorPicker;
class TqkComboBrushStyle;
class TqkDateEdit;
class TqkRecurrence;

class TfrmTimeBlockEditor : public QDialog {
  Q_OBJECT

public:
  static const char* const NoDateText;
  static const char* const NoRecurrenceText;
  static const char* const InvertedSpanText;
  // The entries of cbxRecurrence, in order.
  enum TEntry { reEveryday, reWeekdays, reWeekends, reDefine, reNone };

  TfrmTimeBlockEditor(TqkTimeBlocks& blocks, const TqkServices& services, QWidget* parent = nullptr);
  ~TfrmTimeBlockEditor() override;

  // Opens the recurrence editor (the real one unless replaced, for tests);
  // true for OK.
  std::function<bool(TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request)> OnEditRecurrence;

  // The copy being edited.
  const TqkTimeBlocks& Copy() const { return FCopy; }
  // Saves the block shown in the details into the copy; false (after the
  // message) when it cannot be saved.
  bool SaveCurrent();

  QListWidget* lbxItems;
  QPushButton *btnAdd, *btnDelete;
  QWidget* pnlDetails;
  QLineEdit* txtCaption;
  QComboBox *cboStartTime, *cboEndTime, *cboDuration, *cbxRecurrence;
  QPushButton* btnRecurrence;
  TqkDateEdit* dtTimeBlockDate;
  QCheckBox *chkLock, *chkAllResources, *chkActive;
  TqkColorPicker* clrColor;
  QPushButton* BitBtn3;
  TqkComboBrushStyle* qkComboBrushStyle1;
  QComboBox* cbxIcon;
  QPushButton *btnOK, *btnCancel;

public slots:
  void done(int result) override;

private:
  void BuildForm();
  void FillTimeLists();
  void Show(int index);
  void RowChanged(int row);
  void Add();
  void Delete();
  void StartTimeChanged();
  void DurationChosen(int index);
  void PatternChosen(int index);
  void DefineRecurrence();
  void ShowDuration();
  void UpdateEnabled();
  TqkTimeBlock* Current() const;
  bool ReadTime(QComboBox* combo, int& minute);

  TqkTimeBlocks& FBlocks;
  TqkTimeBlocks FCopy;
  TqkServices FServices;
  int FCurrent = -1;
  bool FUpdating = false;
  TqkFont FFont;
};

}  // namespace cal
