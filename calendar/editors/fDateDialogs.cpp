/*
 * Provides the Go to Date, Date Range and Quick Jump/Reschedule dialogs, each with a static
 * Execute that writes its results back only on OK. Date edits come from NewDateEdit and use the
 * application's short date format. TqkDaySpanLink ties two date edits and a day-count spin
 * together, keeping the last accepted span in FFrom/FTo. The FUpdating flag stops its own
 * setDate/SetValue calls from re-entering its handlers. Days are whole TDateTime values, converted
 * through DayToQDate and QDateToDay.
 */
#include "calendar/editors/fDateDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/FormatSettings.h"
#include "calendar/model/qkEventTypes.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/views/qkWidgetPrompt.h"

namespace cal {

QDateEdit* NewDateEdit(const char* name, base::TDateTime day) {
  auto* edit = new QDateEdit(DayToQDate(day));
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QString::fromStdString(base::FormatSettings().ShortDateFormat));
  return edit;
}

namespace {

// The OK / Cancel row of the small dialogs.
QDialogButtonBox* OkCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  auto* box = new QDialogButtonBox;
  ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  cancel = box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace

// --- Go to Date -------------------------------------------------------------------------

TfrmDateSelector::TfrmDateSelector(base::TDateTime date, TViewKind kind, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDateSelector"));
  setWindowTitle(QStringLiteral("Go to Date"));
  dtDate = NewDateEdit("dtDate", date);
  cboShowIn = new QComboBox;
  cboShowIn->setObjectName(QStringLiteral("cboShowIn"));
  cboShowIn->addItems({QStringLiteral("Day Calendar"), QStringLiteral("Work Week Calendar"),
                       QStringLiteral("Custom View"), QStringLiteral("Week Calendar"),
                       QStringLiteral("Month Calendar")});
  // The combo's item order must match the TViewKind values, because the index is cast directly
  // both ways.
  cboShowIn->setCurrentIndex(static_cast<int>(kind));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Date:"), dtDate);
  form->addRow(QStringLiteral("Show in:"), cboShowIn);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addWidget(OkCancel(this, btnOk, btnCancel));
}

base::TDateTime TfrmDateSelector::Date() const { return QDateToDay(dtDate->date()); }
// A combo with no selection gives -1, which is mapped to the first view kind.
TViewKind TfrmDateSelector::Kind() const { return static_cast<TViewKind>(std::max(cboShowIn->currentIndex(), 0)); }

bool TfrmDateSelector::Execute(QWidget* parent, base::TDateTime& date, TViewKind& kind) {
  TfrmDateSelector dialog(date, kind, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  date = dialog.Date();
  kind = dialog.Kind();
  return true;
}

// --- Date Range ---------------------------------------------------------------------------

TqkDaySpanLink::TqkDaySpanLink(QDateEdit* from, QDateEdit* to, TqkSpinEdit* days, TqkPrompt* prompt,
                               TqkSoundSink* sound, QObject* parent)
    : QObject(parent), FFromEdit(from), FToEdit(to), FDaysEdit(days), FPrompt(prompt), FSound(sound) {
  // The span is kept between 1 and 9999 days.
  FDaysEdit->SetRange(1, 9999);
  if (sound) FDaysEdit->OnBeep = [sound] { sound->Beep(); };
  connect(FDaysEdit, &TqkSpinEdit::ValueChanged, this, [this] { DaysChanged(); });
  connect(FDaysEdit, &QLineEdit::textEdited, this, [this] { DaysChanged(); });
  connect(FFromEdit, &QDateEdit::dateChanged, this, [this] { DateChanged(FFromEdit); });
  connect(FToEdit, &QDateEdit::dateChanged, this, [this] { DateChanged(FToEdit); });
}

void TqkDaySpanLink::SetSpan(base::TDateTime from, base::TDateTime to) {
  // floor drops the time of day. An end before the start is raised to the start, so the span is at
  // least one day: from 10.5 and to 9.2 give 10..10, which is 1 day.
  FFrom = std::floor(from);
  FTo = std::max(std::floor(to), FFrom);
  // This keeps the dateChanged signals raised by these setDate calls out of DateChanged.
  FUpdating = true;
  FFromEdit->setDate(DayToQDate(FFrom));
  FToEdit->setDate(DayToQDate(FTo));
  FDaysEdit->SetValue(Days());
  FUpdating = false;
}

// Both ends are counted: from day 100 to day 102 is 3 days.
int TqkDaySpanLink::Days() const { return static_cast<int>(FTo - FFrom) + 1; }

void TqkDaySpanLink::DaysChanged() {
  if (FUpdating) return;
  const int days = std::clamp(FDaysEdit->Value(), 1, 9999);
  // The start stays fixed and only the end moves: from day 100 with 7 days gives an end of 106.
  FTo = FFrom + days - 1;
  FUpdating = true;
  FToEdit->setDate(DayToQDate(FTo));
  FUpdating = false;
}

void TqkDaySpanLink::DateChanged(QDateEdit* changed) {
  if (FUpdating) return;
  const base::TDateTime from = QDateToDay(FFromEdit->date());
  const base::TDateTime to = QDateToDay(FToEdit->date());
  FUpdating = true;
  // A start after the end is refused. The user hears a beep and sees an error, and the edit just
  // changed goes back to its last accepted date. The stack prompt is used only when none was
  // injected.
  if (from > to) {
    if (FSound) FSound->Beep();
    TqkWidgetPrompt fallback(FFromEdit->window());
    (FPrompt ? *FPrompt : static_cast<TqkPrompt&>(fallback)).Error(QStringLiteral("Starting date cannot be after ending date!"));
    // This runs while FUpdating is still set, so the reset does not call DateChanged again.
    changed->setDate(DayToQDate(changed == FFromEdit ? FFrom : FTo));
    FUpdating = false;
    return;
  }
  FFrom = from;
  FTo = to;
  // With both edits valid, the spin follows, e.g. 100..104 shows 5.
  FDaysEdit->SetValue(Days());
  FUpdating = false;
}

TfrmQkDateRange::TfrmQkDateRange(base::TDateTime start, int days, TqkPrompt* prompt, TqkSoundSink* sound,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmQkDateRange"));
  setWindowTitle(QStringLiteral("Date Range"));
  // An out-of-range count is clamped first, so 0 days opens as a one-day range.
  days = std::clamp(days, 1, 9999);
  dtFrom = NewDateEdit("dtFrom", std::floor(start));
  dtTo = NewDateEdit("dtTo", std::floor(start) + days - 1);
  edtDays = new TqkSpinEdit;
  edtDays->setObjectName(QStringLiteral("edtDays"));
  FSpan = new TqkDaySpanLink(dtFrom, dtTo, edtDays, prompt, sound, this);
  // SetSpan runs after the link exists, so FFrom, FTo and the spin start out matching the edits.
  FSpan->SetSpan(std::floor(start), std::floor(start) + days - 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("From"), dtFrom);
  form->addRow(QStringLiteral("To"), dtTo);
  form->addRow(QStringLiteral("Days"), edtDays);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addWidget(OkCancel(this, btnOk, btnCancel));
}

base::TDateTime TfrmQkDateRange::From() const { return FSpan->From(); }
base::TDateTime TfrmQkDateRange::To() const { return FSpan->To(); }
int TfrmQkDateRange::Days() const { return FSpan->Days(); }

bool TfrmQkDateRange::Execute(QWidget* parent, base::TDateTime& start, int& days, TqkPrompt* prompt,
                              TqkSoundSink* sound) {
  TfrmQkDateRange dialog(start, days, prompt, sound, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  start = dialog.From();
  days = dialog.Days();
  return true;
}

// --- Quick Jump / Quick Reschedule -----------------------------------------------------

TfrmQuickJump::TfrmQuickJump(TMode mode, TqkDateRangeList* ranges, QWidget* parent)
    : QDialog(parent), FRanges(ranges) {
  setObjectName(mode == Jump ? QStringLiteral("frmQuickJump") : QStringLiteral("frmReschedule"));
  setWindowTitle(mode == Jump ? QStringLiteral("Quick Jump") : QStringLiteral("Quick Reschedule"));
  lbxRanges = new QListWidget;
  lbxRanges->setObjectName(QStringLiteral("lbxRanges"));
  edtDays = new TqkSpinEdit;
  edtDays->setObjectName(QStringLiteral("edtDays"));
  // Zero means no shift; a negative count moves backwards.
  edtDays->SetRange(-99999, 99999);
  edtDays->SetValue(0);
  if (ranges) {
    // Rows are added in DateRanges order, so a row index is also a range index, as the row handler
    // relies on.
    for (int i = 0; i < ranges->DateRanges().Count(); ++i) lbxRanges->addItem(ranges->DateRanges().Range(i)->Caption);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(mode == Jump ? QStringLiteral("Jump to...") : QStringLiteral("Move to")));
  row->addWidget(edtDays);
  row->addWidget(new QLabel(QStringLiteral("Days")));
  auto* root = new QVBoxLayout(this);
  root->addWidget(lbxRanges, 1);
  root->addLayout(row);
  root->addWidget(OkCancel(this, btnOk, btnCancel));
  connect(lbxRanges, &QListWidget::currentRowChanged, this, [this](int rowIndex) {
    // Picking a range fills the spin with its Delta, which the user may still edit.
    if (FRanges && rowIndex >= 0 && rowIndex < FRanges->DateRanges().Count())
      edtDays->SetValue(FRanges->DateRanges().Range(rowIndex)->Delta());
  });
  lbxRanges->installEventFilter(this);
  // The handler is already connected, so selecting row 0 loads the first range's Delta into the
  // spin.
  if (lbxRanges->count() > 0) lbxRanges->setCurrentRow(0);
}

bool TfrmQuickJump::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbxRanges && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter in the list accepts the dialog at once. The event is consumed, so the list does not
    // handle it as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int TfrmQuickJump::DaysValue() const { return edtDays->Value(); }

bool TfrmQuickJump::Execute(QWidget* parent, TMode mode, TqkDateRangeList* ranges, int& days) {
  TfrmQuickJump dialog(mode, ranges, parent);
  if (dialog.exec() != QDialog::Accepted) {
    // On Cancel the caller gets 0 days along with false.
    days = 0;
    return false;
  }
  days = dialog.DaysValue();
  return true;
}

}  // namespace cal
