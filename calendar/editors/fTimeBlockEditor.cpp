/*
 * Edits a collection of time blocks on a copy: the constructor assigns the blocks into FCopy, the
 * list shows the copy's captions, and the detail panel edits the block at FCurrent. SaveCurrent
 * alone writes the detail widgets back into that block. It runs before changing rows, before Add
 * and on OK, and when it fails the selection and the dialog stay where they are. FUpdating and
 * QSignalBlocker keep the form's own widget updates from re-entering the handlers. The start and
 * end combos hold minute-of-day texts in which an end of 00:00 means the end of the day. OK
 * assigns the copy back to the caller's blocks, while Cancel leaves them untouched.
 */
#include "calendar/editors/fTimeBlockEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "calendar/editors/fRecurrenceEditor.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDateEdit.h"
#include "calendar/views/qkSmallControls.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

// Error texts that SaveCurrent shows when it refuses to save.
const char* const TfrmTimeBlockEditor::NoDateText =
    "Choose the date of this timeblock: without recurrence it needs one.";
const char* const TfrmTimeBlockEditor::NoRecurrenceText =
    "Define the recurrence of this timeblock with the \"...\" button.";
const char* const TfrmTimeBlockEditor::InvertedSpanText = "Starting date cannot be after ending date!";

namespace {

// Minutes in a day; also the end stored for an end of 00:00.
constexpr int MinutesPerDay = 1440;
// Days a new recurrence of a block runs from today.
constexpr int NewRecurrenceDays = 10;

// Passes TimeText a fraction of a day: minute 720 becomes 0.5.
QString MinuteText(int minute) { return TimeText(minute / 1440.0); }

// Maps a block's recurrence pattern to its combo entry; an unlisted value falls through to reNone.
TfrmTimeBlockEditor::TEntry EntryFor(TqkTBRecurPattern pattern) {
  switch (pattern) {
    case jrpDaily: return TfrmTimeBlockEditor::reEveryday;
    case jrpWeekDays: return TfrmTimeBlockEditor::reWeekdays;
    case jrpWeekEnds: return TfrmTimeBlockEditor::reWeekends;
    case jrpDialog: return TfrmTimeBlockEditor::reDefine;
    case jrpNone: return TfrmTimeBlockEditor::reNone;
  }
  return TfrmTimeBlockEditor::reNone;
}

}  // namespace

TfrmTimeBlockEditor::TfrmTimeBlockEditor(TqkTimeBlocks& blocks, const TqkServices& services, QWidget* parent)
    : QDialog(parent), FBlocks(blocks), FServices(services) {
  setObjectName(QStringLiteral("frmTimeBlockEditor"));
  setWindowTitle(QStringLiteral("Timeblock Editor"));
  // All edits go to FCopy; FBlocks is touched only by done on OK.
  FCopy.Assign(blocks);
  // The default handler opens the recurrence editor modally and returns true only when it is
  // accepted; the member can be replaced.
  OnEditRecurrence = [this](TqkRecurrence& recurrence, const TqkRecurrenceEditRequest& request) {
    TfrmRecurrenceEditor editor(recurrence, request, this, &FServices.GetPrompt(), &FServices.GetSound(),
                                &FServices.GetClock());
    return editor.exec() == QDialog::Accepted;
  };
  BuildForm();
  // The time lists depend on FCopy.Intervals, so they must be filled after the Assign above.
  FillTimeLists();
  // FUpdating keeps RowChanged from acting while the list is filled.
  FUpdating = true;
  for (int i = 0; i < FCopy.Count(); ++i) lbxItems->addItem(FCopy.Block(i)->Caption());
  FUpdating = false;
  if (FCopy.Count() > 0) {
    lbxItems->setCurrentRow(0);
  } else {
    // With no blocks no row is chosen, so the enabled states are set here directly.
    UpdateEnabled();
    btnAdd->setFocus();
  }
}

TfrmTimeBlockEditor::~TfrmTimeBlockEditor() = default;

void TfrmTimeBlockEditor::BuildForm() {
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Timeblocks")));
  lbxItems = new QListWidget;
  lbxItems->setObjectName(QStringLiteral("lbxItems"));
  left->addWidget(lbxItems);
  auto* leftButtons = new QHBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("Add"));
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnDelete = new QPushButton(QStringLiteral("Delete"));
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  leftButtons->addWidget(btnAdd);
  leftButtons->addWidget(btnDelete);
  left->addLayout(leftButtons);
  root->addLayout(left);

  auto* right = new QVBoxLayout;
  pnlDetails = new QWidget;
  pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
  auto* form = new QGridLayout(pnlDetails);
  int row = 0;
  txtCaption = new QLineEdit;
  txtCaption->setObjectName(QStringLiteral("txtCaption"));
  form->addWidget(new QLabel(QStringLiteral("Caption")), row, 0);
  form->addWidget(txtCaption, row++, 1, 1, 3);
  cboStartTime = new QComboBox;
  cboStartTime->setObjectName(QStringLiteral("cboStartTime"));
  cboStartTime->setEditable(true);
  cboStartTime->setInsertPolicy(QComboBox::NoInsert);
  cboEndTime = new QComboBox;
  cboEndTime->setObjectName(QStringLiteral("cboEndTime"));
  cboEndTime->setEditable(true);
  cboEndTime->setInsertPolicy(QComboBox::NoInsert);
  form->addWidget(new QLabel(QStringLiteral("Start")), row, 0);
  form->addWidget(cboStartTime, row, 1);
  form->addWidget(new QLabel(QStringLiteral("End")), row, 2);
  form->addWidget(cboEndTime, row++, 3);
  cboDuration = new QComboBox;  // not editable: typing into it is ignored
  cboDuration->setObjectName(QStringLiteral("cboDuration"));
  cboDuration->addItems(DurationTexts());
  form->addWidget(new QLabel(QStringLiteral("Duration")), row, 0);
  form->addWidget(cboDuration, row++, 1, 1, 3);
  cbxRecurrence = new QComboBox;
  cbxRecurrence->setObjectName(QStringLiteral("cbxRecurrence"));
  cbxRecurrence->addItems({QStringLiteral("Everyday"), QStringLiteral("Weekdays"), QStringLiteral("Weekends"),
                           QStringLiteral("Define..."), QStringLiteral("None")});
  btnRecurrence = new QPushButton(QStringLiteral("..."));
  btnRecurrence->setObjectName(QStringLiteral("btnRecurrence"));
  form->addWidget(new QLabel(QStringLiteral("Recurrence")), row, 0);
  form->addWidget(cbxRecurrence, row, 1, 1, 2);
  form->addWidget(btnRecurrence, row++, 3);
  dtTimeBlockDate = new TqkDateEdit;
  dtTimeBlockDate->setObjectName(QStringLiteral("dtTimeBlockDate"));
  dtTimeBlockDate->SetClock(&FServices.GetClock());
  dtTimeBlockDate->SetPrompt(&FServices.GetPrompt());
  form->addWidget(new QLabel(QStringLiteral("Timeblock Date")), row, 0);
  form->addWidget(dtTimeBlockDate, row++, 1, 1, 3);
  chkLock = new QCheckBox(QStringLiteral("Disallow events during this TimeBlock"));
  chkLock->setObjectName(QStringLiteral("chkLock"));
  chkAllResources = new QCheckBox(QStringLiteral("This TimeBlock applies to all resources"));
  chkAllResources->setObjectName(QStringLiteral("chkAllResources"));
  chkActive = new QCheckBox(QStringLiteral("Active"));
  chkActive->setObjectName(QStringLiteral("chkActive"));
  // Each check box takes its own row across all four columns.
  for (QCheckBox* c : {chkLock, chkAllResources, chkActive}) form->addWidget(c, row++, 0, 1, 4);
  clrColor = new TqkColorPicker;
  clrColor->setObjectName(QStringLiteral("clrColor"));
  clrColor->setMinimumHeight(26);
  BitBtn3 = new QPushButton(QStringLiteral("Font..."));
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  form->addWidget(new QLabel(QStringLiteral("Color")), row, 0);
  form->addWidget(clrColor, row, 1, 1, 2);
  form->addWidget(BitBtn3, row++, 3);
  qkComboBrushStyle1 = new TqkComboBrushStyle;
  qkComboBrushStyle1->setObjectName(QStringLiteral("qkComboBrushStyle1"));
  form->addWidget(new QLabel(QStringLiteral("Shade")), row, 0);
  form->addWidget(qkComboBrushStyle1, row++, 1, 1, 3);
  cbxIcon = new QComboBox;  // the block list has no image list here
  cbxIcon->setObjectName(QStringLiteral("cbxIcon"));
  cbxIcon->addItem(QStringLiteral("(none)"));
  form->addWidget(new QLabel(QStringLiteral("Icon")), row, 0);
  form->addWidget(cbxIcon, row++, 1, 1, 3);
  right->addWidget(pnlDetails);
  auto* buttons = new QDialogButtonBox;
  btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  right->addStretch();
  right->addWidget(buttons);
  root->addLayout(right, 1);

  connect(lbxItems, &QListWidget::currentRowChanged, this, &TfrmTimeBlockEditor::RowChanged);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmTimeBlockEditor::Add);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmTimeBlockEditor::Delete);
  // Typing updates the list entry at once; the block itself changes only in SaveCurrent. setText
  // does not emit textEdited, so Show does not trigger this.
  connect(txtCaption, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (QListWidgetItem* item = lbxItems->item(FCurrent)) item->setText(text);
  });
  // The start is re-read both when typing finishes and when an entry is picked from the list.
  connect(cboStartTime->lineEdit(), &QLineEdit::editingFinished, this, &TfrmTimeBlockEditor::StartTimeChanged);
  connect(cboStartTime, qOverload<int>(&QComboBox::activated), this, [this](int) { StartTimeChanged(); });
  // Editing the end only validates it and refreshes the duration; it never moves the start.
  connect(cboEndTime->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    int minute = 0;
    if (ReadTime(cboEndTime, minute)) ShowDuration();
  });
  connect(cboEndTime, qOverload<int>(&QComboBox::activated), this, [this](int) { ShowDuration(); });
  connect(cboDuration, qOverload<int>(&QComboBox::activated), this, &TfrmTimeBlockEditor::DurationChosen);
  connect(cbxRecurrence, qOverload<int>(&QComboBox::activated), this, &TfrmTimeBlockEditor::PatternChosen);
  connect(btnRecurrence, &QPushButton::clicked, this, &TfrmTimeBlockEditor::DefineRecurrence);
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    bool ok = false;
    // The font dialog starts from FFont, and its result goes only into FFont until SaveCurrent. A
    // font without a point size keeps the previous size.
    const QFont font = QFontDialog::getFont(&ok, FFont.ToQFont(), this);
    if (!ok) return;
    FFont.SetName(font.family());
    FFont.SetSize(font.pointSize() > 0 ? font.pointSize() : FFont.Size());
  });
  // Both buttons go through the overridden done, so OK validates before closing.
  connect(btnOK, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

void TfrmTimeBlockEditor::FillTimeLists() {
  // The slot is at least 1 minute, so the loop always ends. Example: a 30-minute slot gives 48
  // entries from 00:00 to 23:30.
  const int slot = std::max(SlotMinutes(FCopy.Intervals), 1);
  QStringList times;
  for (int m = 0; m < MinutesPerDay; m += slot) times << MinuteText(m);
  cboStartTime->addItems(times);
  cboEndTime->addItems(times);
}

TqkTimeBlock* TfrmTimeBlockEditor::Current() const { return FCopy.Block(FCurrent); }

void TfrmTimeBlockEditor::UpdateEnabled() {
  // The details are enabled only while there is a current block.
  const bool any = FCopy.Count() > 0 && Current();
  pnlDetails->setEnabled(any);
  btnDelete->setEnabled(lbxItems->count() > 0);
  // "..." is usable only for Define..., and the date only for None.
  btnRecurrence->setEnabled(cbxRecurrence->currentIndex() == reDefine);
  dtTimeBlockDate->setEnabled(cbxRecurrence->currentIndex() == reNone);
}

// FCurrent is set even when there is no block. In that case the widgets keep their old contents,
// and UpdateEnabled disables them.
void TfrmTimeBlockEditor::Show(int index) {
  FCurrent = index;
  const TqkTimeBlock* b = Current();
  FUpdating = true;
  if (b) {
    txtCaption->setText(b->Caption());
    // The font is copied with OnChange cleared, so edits to FFont fire none of the block's font
    // callbacks.
    FFont = b->Font;
    FFont.OnChange = nullptr;
    clrColor->SetSelectedColor(b->Color());
    cboStartTime->setEditText(MinuteText(b->StartTime()));
    // A stored end of 1440 shows as 00:00.
    cboEndTime->setEditText(MinuteText(b->EndTime() % MinutesPerDay));
    chkLock->setChecked(b->Lock);
    chkAllResources->setChecked(b->AllResources);
    cbxRecurrence->setCurrentIndex(EntryFor(b->RecurPattern()));
    chkActive->setChecked(b->Active);
    qkComboBrushStyle1->setCurrentIndex(b->BrushStyle());
    // A date is shown only for a block without recurrence that has at least one date; otherwise it
    // shows 0.
    dtTimeBlockDate->SetCurDate(b->RecurPattern() == jrpNone && !b->Dates.IsEmpty() ? b->Dates.DateAt(0) : 0);
    // The icon is always reset to "(none)".
    cbxIcon->setCurrentIndex(0);
    ShowDuration();
  }
  FUpdating = false;
  UpdateEnabled();
}

void TfrmTimeBlockEditor::RowChanged(int row) {
  if (FUpdating) return;
  // Re-selecting the same row does nothing, so the block is not saved again.
  if (row == FCurrent) return;
  if (!SaveCurrent()) {
    // The failed block stays selected.
    const QSignalBlocker block(lbxItems);
    // Signals are blocked so that putting the selection back does not re-enter RowChanged.
    lbxItems->setCurrentRow(FCurrent);
    return;
  }
  Show(row);
}

void TfrmTimeBlockEditor::Add() {
  // Add saves the block being edited first, and adds nothing if that fails or FCopy.Add returns
  // null.
  if (!SaveCurrent()) return;
  TqkTimeBlock* b = FCopy.Add();
  if (!b) return;
  // A new block starts as an hour at noon every day, so that it can be
  // saved as it is.
  b->SetStartTime(12 * 60);
  b->SetEndTime(13 * 60);
  b->SetRecurPattern(jrpDaily);
  b->SetColor(clInfoBkLight);
  {
    // The blocker keeps RowChanged from saving the previous block again; Show is called directly
    // below instead.
    const QSignalBlocker block(lbxItems);
    lbxItems->addItem(b->Caption());
    lbxItems->setCurrentRow(lbxItems->count() - 1);
  }
  // Show uses the last index, which matches the list entry just appended.
  Show(FCopy.Count() - 1);
  txtCaption->setFocus();
}

// The current block is deleted without being saved first. Example: deleting index 2 of 4 selects
// 1, deleting 0 of 3 selects the new 0, and deleting the only block leaves none.
void TfrmTimeBlockEditor::Delete() {
  const int index = FCurrent;
  if (!FCopy.DeleteBlock(index)) return;
  // The previous entry is selected (the first when the first went; none
  // when the list is empty).
  const int next = FCopy.Count() == 0 ? -1 : std::max(index - 1, 0);
  {
    const QSignalBlocker block(lbxItems);
    // takeItem hands over the item, so it is deleted here.
    delete lbxItems->takeItem(index);
    lbxItems->setCurrentRow(next);
  }
  // Show(-1) finds no block, and UpdateEnabled then disables the details.
  Show(next);
}

// On failure the prompt quotes the trimmed text and focus returns to the combo. On success the
// text is rewritten in normalized form, but only when it differs.
bool TfrmTimeBlockEditor::ReadTime(QComboBox* combo, int& minute) {
  QString normalized;
  if (!TryNormalizeTimeText(combo->currentText(), normalized, minute)) {
    FServices.GetPrompt().Error(QStringLiteral("'%1' is not a valid time").arg(combo->currentText().trimmed()));
    combo->setFocus();
    return false;
  }
  if (combo->currentText() != normalized) combo->setEditText(normalized);
  return true;
}

void TfrmTimeBlockEditor::StartTimeChanged() {
  if (FUpdating) return;
  int start = 0, end = 0;
  if (!ReadTime(cboStartTime, start)) return;
  QString normalized;
  // The end moves only when it is readable, not 00:00 and not after the start. Example with a
  // 30-minute slot: start 790 (13:10) gives 27*30 = 810, which is 13:30. Start 1425 (23:45) gives
  // 1440, shown as 00:00.
  if (TryNormalizeTimeText(cboEndTime->currentText(), normalized, end) && end != 0 && end <= start) {
    // The end becomes the time list's next entry after the start.
    const int slot = std::max(SlotMinutes(FCopy.Intervals), 1);
    cboEndTime->setEditText(MinuteText(std::min((start / slot + 1) * slot, MinutesPerDay) % MinutesPerDay));
  }
  ShowDuration();
}

void TfrmTimeBlockEditor::DurationChosen(int index) {
  int start = 0;
  if (!ReadTime(cboStartTime, start)) return;
  // The end is capped at the end of the day: 23:00 plus two hours gives 1440, which is shown as
  // 00:00.
  const int end = std::min(start + DurationMinutes(index), MinutesPerDay);
  cboEndTime->setEditText(MinuteText(end % MinutesPerDay));
  ShowDuration();
}

void TfrmTimeBlockEditor::ShowDuration() {
  QString a, b;
  int start = 0, end = 0;
  // Returns silently when either text is unreadable.
  if (!TryNormalizeTimeText(cboStartTime->currentText(), a, start) ||
      !TryNormalizeTimeText(cboEndTime->currentText(), b, end))
    return;
  // Example: 22:30 to 00:00 gives 1440 - 1350 = 90 minutes.
  if (end == 0) end = MinutesPerDay;
  const int minutes = end - start;
  const QSignalBlocker block(cboDuration);
  const int index = DurationIndexOf(minutes);
  if (index >= 0) {
    cboDuration->setCurrentIndex(index);
  } else {
    // With no matching entry, the combo shows no choice and its placeholder gives the span; 95
    // minutes reads "1 hours  35 minutes".
    cboDuration->setCurrentIndex(-1);
    cboDuration->setPlaceholderText(QStringLiteral("%1 hours  %2 minutes").arg(minutes / 60).arg(minutes % 60));
  }
}

void TfrmTimeBlockEditor::PatternChosen(int index) {
  UpdateEnabled();
  // Choosing None with no date fills in today, so the block can be saved.
  if (index == reNone && dtTimeBlockDate->CurDate() == 0) {
    dtTimeBlockDate->SetCurDate(FServices.GetClock().Today());
    dtTimeBlockDate->setFocus();
  }
}

void TfrmTimeBlockEditor::DefineRecurrence() {
  TqkTimeBlock* b = Current();
  if (!b) return;
  // The recurrence editor works on a recurrence of an event collection: a
  // scratch one holds the block's pattern while it is open.
  TqkAppointments scratch;
  // The scratch collection gets its own copy of the services.
  TqkServices services = FServices;
  scratch.SetServices(services);
  TqkAppointment* holder = scratch.NewAppointment();
  const base::TDateTime today = FServices.GetClock().Today();
  int start = 0, end = 0;
  QString s, e;
  // Results are ignored; an unreadable text leaves 0 minutes.
  TryNormalizeTimeText(cboStartTime->currentText(), s, start);
  TryNormalizeTimeText(cboEndTime->currentText(), e, end);
  TqkRecurrence* rec = scratch.Recurrences()->AddRecurrence(holder, rrDaily);
  // An existing pattern is reused only when it expands to at least one date. Otherwise the default
  // is daily with interval 1, from today at the start time, ending NewRecurrenceDays days later at
  // the end time and also by a count of that many.
  if (b->Recurrence() && !b->Recurrence()->Expand().IsEmpty()) {
    rec->Pattern = *b->Recurrence();
  } else {
    rec->Pattern.Rule = rrDaily;
    rec->Pattern.Interval = 1;
    rec->Pattern.StartDate = DayPlusMinutes(today, start);
    rec->Pattern.EndDate = DayPlusMinutes(today + NewRecurrenceDays, end);
    rec->Pattern.SetEndByCount(NewRecurrenceDays);
  }
  TqkRecurrenceEditRequest request;
  request.IsAppointment = true;
  request.Intervals = FCopy.Intervals;
  request.RangeStart = base::DateOf(rec->Pattern.StartDate);
  request.StartTime = cboStartTime->currentText();
  request.EndTime = cboEndTime->currentText();
  request.TimeGroupCaption = QStringLiteral("Timeblock Time");
  // If the editor is cancelled or there is no handler, the block keeps its recurrence.
  if (!OnEditRecurrence || !OnEditRecurrence(*rec, request)) return;
  // The pattern goes into the block in FCopy at once, without waiting for SaveCurrent; times the
  // editor set are copied back to the combos.
  b->SetRecurrence(rec->Pattern);
  if (!rec->ApptStartTime.isEmpty()) cboStartTime->setEditText(NormalizeTimeText(rec->ApptStartTime));
  if (!rec->ApptEndTime.isEmpty()) cboEndTime->setEditText(NormalizeTimeText(rec->ApptEndTime));
  ShowDuration();
}

bool TfrmTimeBlockEditor::SaveCurrent() {
  TqkTimeBlock* b = Current();
  // No block, or a blank caption, saves nothing and reports success, so the row change still goes
  // ahead.
  if (!b || FCopy.Count() == 0 || txtCaption->text().trimmed().isEmpty()) return true;
  int start = 0, end = 0;
  if (!ReadTime(cboStartTime, start) || !ReadTime(cboEndTime, end)) return false;
  if (end == 0) end = MinutesPerDay;  // an end of 00:00 is midnight at the end of the day
  // Example: 13:00 to 12:00 is refused, while 23:00 to 00:00 (1440) passes.
  if (start >= end) {
    FServices.GetSound().Beep();
    FServices.GetPrompt().Error(QString::fromLatin1(InvertedSpanText));
    cboEndTime->setFocus();
    return false;
  }
  const int entry = cbxRecurrence->currentIndex();
  if (entry == reNone && dtTimeBlockDate->CurDate() <= 0) {
    FServices.GetPrompt().Error(QString::fromLatin1(NoDateText));
    dtTimeBlockDate->setFocus();
    return false;
  }
  // Define... requires that a recurrence was already accepted through the "..." button.
  if (entry == reDefine && !b->Recurrence()) {
    FServices.GetPrompt().Error(QString::fromLatin1(NoRecurrenceText));
    btnRecurrence->setFocus();
    return false;
  }
  b->SetStartTime(start);
  b->SetEndTime(end);
  b->SetColor(clrColor->SelectedColor());
  b->SetCaption(txtCaption->text());
  // The font fields are copied one by one rather than assigning FFont, whose OnChange was cleared.
  b->Font.SetName(FFont.Name());
  b->Font.SetSize(FFont.Size());
  b->Font.SetColor(FFont.Color());
  b->Font.SetStyle(FFont.Style());
  b->Lock = chkLock->isChecked();
  b->AllResources = chkAllResources->isChecked();
  b->Active = chkActive->isChecked();
  // No brush selection (-1) stores style 0.
  b->SetBrushStyle(static_cast<TqkBrushStyle>(std::max(qkComboBrushStyle1->currentIndex(), 0)));
  switch (entry) {
    case reEveryday: b->SetRecurPattern(jrpDaily); break;
    case reWeekdays: b->SetRecurPattern(jrpWeekDays); break;
    case reWeekends: b->SetRecurPattern(jrpWeekEnds); break;
    // Define... keeps the recurrence set by DefineRecurrence and refreshes the block's dates from
    // it.
    case reDefine: b->RefreshDates(); break;
    // None, and any other index, stores exactly the one chosen date.
    default:
      b->SetRecurPattern(jrpNone);
      b->Dates.Clear();
      b->Dates.AddDate(dtTimeBlockDate->CurDate());
      break;
  }
  if (QListWidgetItem* item = lbxItems->item(FCurrent)) item->setText(b->Caption());
  return true;
}

void TfrmTimeBlockEditor::done(int result) {
  // OK closes only after SaveCurrent succeeds, then copies all edits back with Assign. Cancel and
  // reject skip this, which discards every edit.
  if (result == Accepted) {
    if (!SaveCurrent()) return;
    FBlocks.Assign(FCopy);
  }
  QDialog::done(result);
}

}  // namespace cal
