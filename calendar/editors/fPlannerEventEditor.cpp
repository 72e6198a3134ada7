/*
 * Builds the year planner's event editor straight from a grid event and gives the grid its two
 * dialogs. The constructor reads the grid's captions, types and categories and the event's fields
 * into the controls. Save writes them back into a TPlannerEvent, and From and Until read the
 * linked date span. TqkPlannerEditorDialogs runs this editor or the planner key modally on the
 * stack. It copies results back only on OK and passes its prompt, its sound and an optional colour
 * chooser to the dialogs it creates.
 */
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
#include "calendar/editors/fDateDialogs.h"
#include "calendar/editors/fPlannerKey.h"
#include "calendar/views/qkQtDates.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/views/qkViewColors.h"

namespace cal {

TfrmPlannerEventEditor::TfrmPlannerEventEditor(const TqkPlannerGrid& grid, const TPlannerEvent& event, TqkPrompt* prompt,
                                 TqkSoundSink* sound, QWidget* parent)
    : QDialog(parent) {
  const TEventCaptions& captions = grid.EventCaptions;
  setObjectName(QStringLiteral("frmEventEditor"));
  setWindowTitle(captions.EditorCaption);

  cbEventTypes = new QComboBox;
  cbEventTypes->setObjectName(QStringLiteral("cbEventTypes"));
  // The item index matches the grid's type index, so the selection maps straight back to
  // EventTypeIndex.
  for (int i = 0; i < static_cast<int>(grid.EventTypes.size()); ++i) {
    const TEventType& t = grid.EventTypes[static_cast<size_t>(i)];
    cbEventTypes->addItem(t.Caption);
    // The colours are resolved against this dialog's palette and stored as item roles, so each
    // caption shows on its type's colours.
    cbEventTypes->setItemData(i, ResolveColor(t.Color, palette()), Qt::BackgroundRole);
    cbEventTypes->setItemData(i, ResolveColor(t.FontColor, palette()), Qt::ForegroundRole);
  }
  // Clamps out-of-range indices, so -1 becomes 0 and 20 with 15 types becomes 14. The max(...,0)
  // keeps the upper bound valid when there are no types.
  cbEventTypes->setCurrentIndex(std::clamp(event.EventTypeIndex, 0, std::max(cbEventTypes->count() - 1, 0)));
  edtDescription = new QLineEdit(event.Description);
  edtDescription->setObjectName(QStringLiteral("edtDescription"));
  deFrom = NewDateEdit("deFrom", event.StartDate);
  deUntil = NewDateEdit("deUntil", event.EndDate);
  edtDays = new TqkSpinEdit;
  edtDays->setObjectName(QStringLiteral("edtDays"));
  FSpan = new TqkDaySpanLink(deFrom, deUntil, edtDays, prompt, sound, this);
  // A reversed event, for example Start 10 Mar and End 5 Mar, is loaded as 5 to 10 Mar so the span
  // never opens refused.
  FSpan->SetSpan(std::min(event.StartDate, event.EndDate), std::max(event.StartDate, event.EndDate));
  cbCategories = new QComboBox;
  cbCategories->setObjectName(QStringLiteral("cbCategories"));
  // The leading empty item stands for "no category".
  cbCategories->addItem(QString());
  for (const TEventCategory& c : grid.EventCategories) cbCategories->addItem(c.Caption);
  // An unknown or empty category finds -1, which max turns into the empty item 0.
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
  resize(420, 380);
  // The description is focused first, so typing starts there.
  edtDescription->setFocus();
}

base::TDateTime TfrmPlannerEventEditor::From() const { return FSpan->From(); }
base::TDateTime TfrmPlannerEventEditor::Until() const { return FSpan->To(); }

void TfrmPlannerEventEditor::Save(TPlannerEvent& event) const {
  event.Description = edtDescription->text();
  // Only the fields listed here are written; EventID and any other fields of `event` are kept.
  event.StartDate = From();
  event.EndDate = Until();
  event.Notes = memNotes->toPlainText();
  // Saves type 0 when nothing is selected, as with an empty type list.
  event.EventTypeIndex = std::max(cbEventTypes->currentIndex(), 0);
  // The empty item saves an empty category.
  event.EventCategory = cbCategories->currentText();
  event.Confidential = ckbConfidential->isChecked();
}

bool TqkPlannerEditorDialogs::EditEvent(QWidget* parent, const TqkPlannerGrid& grid, TPlannerEvent& event) {
  TfrmPlannerEventEditor editor(grid, event, FPrompt, FSound, parent);
  // On Cancel, the grid's event is left untouched.
  if (editor.exec() != QDialog::Accepted) return false;
  editor.Save(event);
  return true;
}

bool TqkPlannerEditorDialogs::EditKey(QWidget* parent, const TqkPlannerGrid& grid, std::vector<TEventType>& types) {
  // The key's row count comes from the grid's layout for the current number of types.
  TfrmPlannerKey key(types, grid.PlannerLayout().KeyRows(static_cast<int>(types.size())), parent);
  // The colour chooser is passed on only when one is set, with the key dialog as the parent.
  // Otherwise the key keeps its own chooser.
  if (ChooseColor) key.ChooseColor = [this, &key](QColor& color) { return ChooseColor(&key, color); };
  if (key.exec() != QDialog::Accepted) return false;
  // The whole type list is replaced only on OK.
  types = key.Types();
  return true;
}

}  // namespace cal
