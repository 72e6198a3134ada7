#include "calendar/editors/fPlannerEventEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/FormatSettings.h"
#include "calendar/editors/fPlannerKey.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/views/qkViewColors.h"
#include "calendar/views/qkWidgetPrompt.h"

namespace cal {
namespace {

QDateEdit* NewDateEdit(const char* name, base::TDateTime day) {
  auto* edit = new QDateEdit(DayToQDate(day));
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QString::fromStdString(base::FormatSettings().ShortDateFormat));
  return edit;
}

}  // namespace

TfrmPlannerEventEditor::TfrmPlannerEventEditor(const TqkPlannerGrid& grid, const TPlannerEvent& event, TqkPrompt* prompt,
                                 TqkSoundSink* sound, QWidget* parent)
    : QDialog(parent), FPrompt(prompt), FSound(sound) {
  const TEventCaptions& captions = grid.EventCaptions;
  setObjectName(QStringLiteral("frmEventEditor"));
  setWindowTitle(captions.EditorCaption);
  FFrom = std::floor(std::min(event.StartDate, event.EndDate));
  FUntil = std::floor(std::max(event.StartDate, event.EndDate));

  cbEventTypes = new QComboBox;
  cbEventTypes->setObjectName(QStringLiteral("cbEventTypes"));
  for (int i = 0; i < static_cast<int>(grid.EventTypes.size()); ++i) {
    const TEventType& t = grid.EventTypes[static_cast<size_t>(i)];
    cbEventTypes->addItem(t.Caption);
    cbEventTypes->setItemData(i, ResolveColor(t.Color, palette()), Qt::BackgroundRole);
    cbEventTypes->setItemData(i, ResolveColor(t.FontColor, palette()), Qt::ForegroundRole);
  }
  cbEventTypes->setCurrentIndex(std::clamp(event.EventTypeIndex, 0, std::max(cbEventTypes->count() - 1, 0)));
  edtDescription = new QLineEdit(event.Description);
  edtDescription->setObjectName(QStringLiteral("edtDescription"));
  deFrom = NewDateEdit("deFrom", FFrom);
  deUntil = NewDateEdit("deUntil", FUntil);
  edtDays = new TqkSpinEdit;
  edtDays->setObjectName(QStringLiteral("edtDays"));
  edtDays->SetRange(1, 9999);
  if (sound) edtDays->OnBeep = [sound] { sound->Beep(); };
  edtDays->SetValue(static_cast<int>(FUntil - FFrom) + 1);
  cbCategories = new QComboBox;
  cbCategories->setObjectName(QStringLiteral("cbCategories"));
  cbCategories->addItem(QString());
  for (const TEventCategory& c : grid.EventCategories) cbCategories->addItem(c.Caption);
  cbCategories->setCurrentIndex(std::max(cbCategories->findText(event.EventCategory), 0));
  ckbConfidential = new QCheckBox(captions.Confidential);
  ckbConfidential->setObjectName(QStringLiteral("ckbConfidential"));
  ckbConfidential->setChecked(event.Confidential);
  memNotes = new QPlainTextEdit(event.Notes);
  memNotes->setObjectName(QStringLiteral("memNotes"));

  auto* form = new QFormLayout;
  form->addRow(captions.EventType, cbEventTypes);
  form->addRow(captions.Description, edtDescription);
  form->addRow(captions.StartDate, deFrom);
  form->addRow(captions.EndDate, deUntil);
  form->addRow(captions.DayCount, edtDays);
  form->addRow(captions.Category, cbCategories);
  form->addRow(QString(), ckbConfidential);
  form->addRow(captions.Notes, memNotes);
  auto* buttons = new QDialogButtonBox;
  btnOk = buttons->addButton(captions.ButtonOK, QDialogButtonBox::AcceptRole);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = buttons->addButton(captions.ButtonCancel, QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addWidget(buttons);
  connect(edtDays, &TqkSpinEdit::ValueChanged, this, [this] { DaysChanged(); });
  connect(edtDays, &QLineEdit::textEdited, this, [this] { DaysChanged(); });
  connect(deFrom, &QDateEdit::dateChanged, this, [this] { DateChanged(deFrom); });
  connect(deUntil, &QDateEdit::dateChanged, this, [this] { DateChanged(deUntil); });
  resize(420, 380);
  edtDescription->setFocus();
}

void TfrmPlannerEventEditor::DaysChanged() {
  if (FUpdating) return;
  FUntil = FFrom + std::clamp(edtDays->Value(), 1, 9999) - 1;
  FUpdating = true;
  deUntil->setDate(DayToQDate(FUntil));
  FUpdating = false;
}

void TfrmPlannerEventEditor::DateChanged(QDateEdit* changed) {
  if (FUpdating) return;
  const base::TDateTime from = QDateToDay(deFrom->date());
  const base::TDateTime until = QDateToDay(deUntil->date());
  FUpdating = true;
  if (from > until) {
    if (FSound) FSound->Beep();
    TqkWidgetPrompt fallback(this);
    (FPrompt ? *FPrompt : static_cast<TqkPrompt&>(fallback))
        .Error(QStringLiteral("Starting date cannot be after ending date!"));
    changed->setDate(DayToQDate(changed == deFrom ? FFrom : FUntil));
    FUpdating = false;
    return;
  }
  FFrom = from;
  FUntil = until;
  edtDays->SetValue(static_cast<int>(FUntil - FFrom) + 1);
  FUpdating = false;
}

void TfrmPlannerEventEditor::Save(TPlannerEvent& event) const {
  event.Description = edtDescription->text();
  event.StartDate = FFrom;
  event.EndDate = FUntil;
  event.Notes = memNotes->toPlainText();
  event.EventTypeIndex = std::max(cbEventTypes->currentIndex(), 0);
  event.EventCategory = cbCategories->currentText();
  event.Confidential = ckbConfidential->isChecked();
}

bool TqkPlannerEditorDialogs::EditEvent(QWidget* parent, const TqkPlannerGrid& grid, TPlannerEvent& event) {
  TfrmPlannerEventEditor editor(grid, event, FPrompt, FSound, parent);
  if (editor.exec() != QDialog::Accepted) return false;
  editor.Save(event);
  return true;
}

bool TqkPlannerEditorDialogs::EditKey(QWidget* parent, const TqkPlannerGrid& grid, std::vector<TEventType>& types) {
  TfrmPlannerKey key(types, grid.PlannerLayout().KeyRows(static_cast<int>(types.size())), parent);
  if (ChooseColor) key.ChooseColor = [this, &key](QColor& color) { return ChooseColor(&key, color); };
  if (key.exec() != QDialog::Accepted) return false;
  types = key.Types();
  return true;
}

}  // namespace cal
