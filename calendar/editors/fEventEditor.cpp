/*
 * Builds a modal event editor that works on plain TqkPlannerEventValues rather than on a grid's
 * events. The constructor creates the type list, with a colour icon for each type, plus the text
 * fields, the From/Until/Days trio, the categories, the checkbox and the buttons. Load then fills
 * the controls from a values record, and Values reads them back into a new record. Execute joins
 * these steps: it builds the editor, loads it, runs it modally and writes the record back only
 * when the user accepts.
 */
#include "calendar/editors/fEventEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "calendar/editors/fDateDialogs.h"
#include "calendar/views/qkSpinEdit.h"

namespace cal {

namespace {

// A swatch of the type's colour with a letter in its font colour.
QIcon TypeIcon(const TqkPlannerEventType& type) {
  // A 16x16 swatch; a type with an invalid Color is drawn on white.
  QPixmap pixmap(16, 16);
  pixmap.fill(type.Color.isValid() ? type.Color : QColor(Qt::white));
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  // With a one-pixel pen, a 0..15 rectangle outlines the whole 16x16 pixmap.
  painter.drawRect(0, 0, 15, 15);
  // The letter is drawn only when FontColor is valid, and an empty Caption gives an empty letter.
  if (type.FontColor.isValid()) {
    painter.setPen(type.FontColor);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, type.Caption.left(1));
  }
  return QIcon(pixmap);
}

}  // namespace

TfrmEventEditor::TfrmEventEditor(const TqkPlannerEventCaptions& captions, const std::vector<TqkPlannerEventType>& types,
                                 const QStringList& categories, TqkPrompt* prompt, TqkSoundSink* sound, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmEventEditor"));
  setWindowTitle(captions.EditorCaption);
  setModal(true);
  cbEventTypes = new QComboBox;
  cbEventTypes->setObjectName(QStringLiteral("cbEventTypes"));
  for (const TqkPlannerEventType& type : types) cbEventTypes->addItem(TypeIcon(type), type.Caption);
  edtDescription = new QLineEdit;
  edtDescription->setObjectName(QStringLiteral("edtDescription"));
  memNotes = new QPlainTextEdit;
  memNotes->setObjectName(QStringLiteral("memNotes"));
  // Both date edits start at day 0 because the real span is set later by Load through FSpan.
  deFrom = NewDateEdit("deFrom", 0);
  deUntil = NewDateEdit("deUntil", 0);
  edtDays = new TqkSpinEdit;
  edtDays->setObjectName(QStringLiteral("edtDays"));
  // The link needs the three controls to exist before it is built, so it is created after them.
  // Loading and reading dates go through the link, not the edits.
  FSpan = new TqkDaySpanLink(deFrom, deUntil, edtDays, prompt, sound, this);
  cbCategories = new QComboBox;
  cbCategories->setObjectName(QStringLiteral("cbCategories"));
  // The categories are added as given, with no blank entry, so "none" is shown as no selection.
  cbCategories->addItems(categories);
  ckbConfidential = new QCheckBox(captions.Confidential);
  ckbConfidential->setObjectName(QStringLiteral("ckbConfidential"));
  btnOK = new QPushButton(captions.ButtonOK);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(captions.ButtonCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(captions.EventType, cbEventTypes);
  form->addRow(captions.Description, edtDescription);
  // From, Until and Days share one form row labelled with the StartDate caption; the two date
  // edits take the extra width.
  auto* dates = new QHBoxLayout;
  dates->addWidget(deFrom, 1);
  dates->addWidget(new QLabel(captions.EndDate));
  dates->addWidget(deUntil, 1);
  dates->addWidget(new QLabel(captions.DayCount));
  dates->addWidget(edtDays);
  form->addRow(captions.StartDate, dates);
  form->addRow(captions.Category, cbCategories);
  form->addRow(QString(), ckbConfidential);
  form->addRow(captions.Notes, memNotes);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form, 1);
  root->addLayout(buttons);
  resize(460, 340);
}

void TfrmEventEditor::Load(const TqkPlannerEventValues& v) {
  edtDescription->setText(v.Description);
  memNotes->setPlainText(v.Notes);
  FSpan->SetSpan(v.StartDate, v.EndDate);
  // An index outside the type list, such as 7 with 5 types, becomes -1, so no type is selected.
  cbEventTypes->setCurrentIndex(v.EventTypeIndex >= 0 && v.EventTypeIndex < cbEventTypes->count() ? v.EventTypeIndex
                                                                                                  : -1);
  // findText gives -1 for an unknown or empty category, which clears the selection.
  cbCategories->setCurrentIndex(cbCategories->findText(v.EventCategory));
  ckbConfidential->setChecked(v.Confidential);
}

TqkPlannerEventValues TfrmEventEditor::Values() const {
  TqkPlannerEventValues v;
  v.Description = edtDescription->text();
  v.Notes = memNotes->toPlainText();
  v.StartDate = FSpan->From();
  v.EndDate = FSpan->To();
  // With no selection this is -1, the struct's value for "no type".
  v.EventTypeIndex = cbEventTypes->currentIndex();
  // With no selection the category is empty rather than whatever text the combo still holds.
  v.EventCategory = cbCategories->currentIndex() >= 0 ? cbCategories->currentText() : QString();
  v.Confidential = ckbConfidential->isChecked();
  return v;
}

bool TfrmEventEditor::Execute(QWidget* parent, const TqkPlannerEventCaptions& captions,
                              const std::vector<TqkPlannerEventType>& types, const QStringList& categories,
                              TqkPlannerEventValues& values, TqkPrompt* prompt, TqkSoundSink* sound) {
  TfrmEventEditor editor(captions, types, categories, prompt, sound, parent);
  editor.Load(values);
  // On Cancel, `values` is left exactly as passed in.
  if (editor.exec() != QDialog::Accepted) return false;
  values = editor.Values();
  return true;
}

}  // namespace cal
