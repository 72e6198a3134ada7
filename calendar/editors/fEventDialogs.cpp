/*
 * Builds the small modal dialogs declared in the header on top of TfrmBaseDialog: each constructor
 * adds its widgets to ClientLayout(), and each Answer reads result() and then which radio button
 * or list row is current after exec() returns. TqkEditorPrompt::Choose reuses the two-option box
 * and turns its 0/1/2 answer into -1, 0 or 1. The conflict dialog copies the event pointer vector,
 * lists one read-only row per event in the given order, and passes double-clicked rows to
 * OnOpenEvent. The template picker keeps a reference to the template list and reads it again on
 * each selection change, so the list must outlive the dialog.
 */
#include "calendar/editors/fEventDialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/FormatSettings.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkResourceLink.h"

namespace cal {

namespace {

// The prompt keeps two spaces between its sentences and is converted with fromLatin1, so it must
// stay Latin-1 text.
const char* const kConflictPrompt =
    "The appointments below conflict with the appointment(s) you are attempting to create.  You can view "
    "details by double-clicking on the event.  How would you like to proceed?";
const char* const kSharePrompt =
    "You can share an event across resources, with all resources. You can also share an event for selected "
    "resources only.  What do you want to do?";

// Returns an unparented button; adding it to a layout later reparents it to the dialog. The object
// name lets tests find it with findChild.
QRadioButton* Radio(const char* text, const char* name) {
  auto* radio = new QRadioButton(QString::fromLatin1(text));
  radio->setObjectName(QLatin1String(name));
  return radio;
}

// Word wrap lets long prompts fit inside the dialog's minimum width instead of widening it.
QLabel* WrappedLabel(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

}  // namespace

// --- TfrmRecurDlgBox --------------------------------------------------------------------

TfrmRecurDlgBox::TfrmRecurDlgBox(QWidget* parent) : TfrmBaseDialog(parent) {
  // The message and both option texts start empty; Setup fills them before exec().
  setObjectName(QStringLiteral("frmRecurDlgBox"));
  setWindowTitle(QStringLiteral("Confirm Delete"));
  SetIcon(QStyle::SP_MessageBoxQuestion);
  lblMessage = WrappedLabel(QString(), "lblMessage");
  rbOption1 = Radio("", "rbOption1");
  rbOption2 = Radio("", "rbOption2");
  // Radio buttons with the same parent are auto-exclusive, so checking the first here makes OK
  // with no click answer 1.
  rbOption1->setChecked(true);
  ClientLayout()->addWidget(lblMessage);
  ClientLayout()->addSpacing(6);
  ClientLayout()->addWidget(rbOption1);
  ClientLayout()->addWidget(rbOption2);
  ClientLayout()->addStretch(1);
  setMinimumWidth(380);
}

void TfrmRecurDlgBox::Setup(const QString& caption, const QString& message, const QString& option1,
                            const QString& option2) {
  // An empty caption keeps "Confirm Delete". The tests expect a "\r" in the message to appear as a
  // line break after MessageText.
  if (!caption.isEmpty()) setWindowTitle(caption);
  lblMessage->setText(MessageText(message));
  rbOption1->setText(option1);
  rbOption2->setText(option2);
}

int TfrmRecurDlgBox::Answer() const {
  // Cancel, Escape and closing the window all leave result() short of Accepted, so they answer 0
  // whatever option is checked.
  if (result() != QDialog::Accepted) return 0;
  return rbOption1->isChecked() ? 1 : 2;
}

int TfrmRecurDlgBox::Execute(QWidget* parent, const QString& caption, const QString& message,
                             const QString& option1, const QString& option2) {
  // The box lives on the stack and exec() blocks until it closes, so Answer() is read while the
  // box still exists.
  TfrmRecurDlgBox box(parent);
  box.Setup(caption, message, option1, option2);
  box.exec();
  return box.Answer();
}

int TqkEditorPrompt::Choose(const QString& caption, const QString& text, const QStringList& options,
                            int defaultIndex) {
  // Only exactly two options fit the two radio buttons; any other count goes to the base prompt
  // unchanged.
  if (options.size() != 2) return TqkWidgetPrompt::Choose(caption, text, options, defaultIndex);
  TfrmRecurDlgBox box(FParent);
  box.Setup(caption, text, options[0], options[1]);
  (defaultIndex == 1 ? box.rbOption2 : box.rbOption1)->setChecked(true);
  box.exec();
  // Shifts the box's answer to an option index: OK with option 1 gives 0, with option 2 gives 1,
  // and Cancel gives -1.
  return box.Answer() - 1;
}

// --- TfrmConflictDlg --------------------------------------------------------------------

TfrmConflictDlg::TfrmConflictDlg(const std::vector<TqkCustomEvent*>& conflicts, QWidget* parent)
    : TfrmBaseDialog(parent), FConflicts(conflicts) {
  setObjectName(QStringLiteral("frmConflictDlg"));
  setWindowTitle(QStringLiteral("Conflicting Appointments"));
  SetIcon(QStyle::SP_MessageBoxWarning);
  lblPrompt = WrappedLabel(QString::fromLatin1(kConflictPrompt), "lblPrompt");
  rbDoNotCreate = Radio("Do not create the appointment(s)", "rbDoNotCreate");
  rbCreateAnyway = Radio("Ignore and create the appointment(s) anyway", "rbCreateAnyway");
  rbCancelAffected = Radio("Cancel the affected appointment(s)", "rbCancelAffected");
  rbOneByOne = Radio("Present the conflicting appointment(s) individually and then decide", "rbOneByOne");
  rbDoNotCreate->setChecked(true);

  // The row count is fixed from the conflict list here; the cast is needed because QTableWidget
  // takes int counts.
  grdConflicts = new QTableWidget(static_cast<int>(FConflicts.size()), 3);
  grdConflicts->setObjectName(QStringLiteral("grdConflicts"));
  grdConflicts->setHorizontalHeaderLabels({QStringLiteral("Resource"), QStringLiteral("Date"), QStringLiteral("Subject")});
  grdConflicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdConflicts->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdConflicts->setSelectionMode(QAbstractItemView::SingleSelection);
  grdConflicts->verticalHeader()->hide();
  grdConflicts->horizontalHeader()->setStretchLastSection(true);
  for (int row = 0; row < static_cast<int>(FConflicts.size()); ++row) {
    const TqkCustomEvent* e = FConflicts[static_cast<size_t>(row)];
    // An event with no owning collection shows an empty Resource cell instead of dereferencing a
    // null pointer.
    const IqkResource* resource = e->Events() ? e->Events()->Resource() : nullptr;
    // The Date cell is the date text, a space, then the start time, so it ends with the start
    // time.
    const QString when = QString::fromStdString(base::DateToStr(e->StartDate())) + QLatin1Char(' ') + e->StartTime();
    grdConflicts->setItem(row, 0, new QTableWidgetItem(resource ? resource->Caption() : QString()));
    grdConflicts->setItem(row, 1, new QTableWidgetItem(when));
    grdConflicts->setItem(row, 2, new QTableWidgetItem(e->Subject()));
  }
  grdConflicts->resizeColumnsToContents();
  // The row is checked against FConflicts before indexing. Nothing happens when OnOpenEvent is
  // unset, and the dialog stays open in every case.
  connect(grdConflicts, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (OnOpenEvent && row >= 0 && row < static_cast<int>(FConflicts.size()))
      OnOpenEvent(FConflicts[static_cast<size_t>(row)]);
  });

  ClientLayout()->addWidget(lblPrompt);
  // The buttons are added in the order Answer() tests them.
  for (QRadioButton* r : {rbDoNotCreate, rbCreateAnyway, rbCancelAffected, rbOneByOne}) ClientLayout()->addWidget(r);
  auto* listCaption = new QLabel(QStringLiteral("Previously scheduled appointments"));
  ClientLayout()->addWidget(listCaption);
  ClientLayout()->addWidget(grdConflicts, 1);
  resize(520, 420);
}

TqkConflictAnswer TfrmConflictDlg::Answer() const {
  // Any way of closing other than OK answers cfaCancel, whatever radio button is checked.
  if (result() != QDialog::Accepted) return cfaCancel;
  if (rbCreateAnyway->isChecked()) return cfaCreateAnyway;
  if (rbCancelAffected->isChecked()) return cfaSkipAffected;
  if (rbOneByOne->isChecked()) return cfaOneByOne;
  // Reached with rbDoNotCreate checked, which is the default.
  return cfaDoNotCreate;
}

// Example: start days 12, 10 and 12 sort to 10, 12, 12; std::unique only drops adjacent repeats,
// so sorting must come first, and the result is 10, 12.
std::vector<base::TDateTime> TfrmConflictDlg::ConflictDays() const {
  std::vector<base::TDateTime> days;
  for (const TqkCustomEvent* e : FConflicts) days.push_back(e->StartDate());
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

// --- TfrmSharedEventDlg -----------------------------------------------------------------

TfrmSharedEventDlg::TfrmSharedEventDlg(QWidget* parent) : TfrmBaseDialog(parent) {
  setObjectName(QStringLiteral("frmSharedEventDlg"));
  setWindowTitle(QStringLiteral("Shared Events"));
  SetIcon(QStyle::SP_MessageBoxQuestion);
  rbShareAll = Radio("Share with all resources", "rbShareAll");
  rbShareGroups = Radio("Share with selected resource group(s)", "rbShareGroups");
  rbShareSelected = Radio("Share with selected resources only", "rbShareSelected");
  rbShareAll->setChecked(true);
  // The group option stays in the layout but is hidden, so the user cannot pick answer 1.
  rbShareGroups->hide();
  ClientLayout()->addWidget(WrappedLabel(QString::fromLatin1(kSharePrompt), "lblPrompt"));
  ClientLayout()->addWidget(rbShareAll);
  ClientLayout()->addWidget(rbShareGroups);
  ClientLayout()->addWidget(rbShareSelected);
  ClientLayout()->addStretch(1);
  setMinimumWidth(400);
}

int TfrmSharedEventDlg::Answer() const {
  // Cancel wins over the checked option.
  if (result() != QDialog::Accepted) return scCancel;
  if (rbShareSelected->isChecked()) return scSelectedResources;
  // 1 is the answer for the hidden group option.
  if (rbShareGroups->isChecked()) return 1;
  return scAllResources;
}

// --- TfrmApptTemplatePickerDlg ----------------------------------------------------------

TfrmApptTemplatePickerDlg::TfrmApptTemplatePickerDlg(TqkApptTemplateList& templates, int index, QWidget* parent)
    : TfrmBaseDialog(parent), FTemplates(templates) {
  setObjectName(QStringLiteral("frmApptTemplatePickerDlg"));
  setWindowTitle(QStringLiteral("Appointment Templates"));
  lbxTemplates = new QListWidget;
  lbxTemplates->setObjectName(QStringLiteral("lbxTemplates"));
  memDescription = new QPlainTextEdit;
  memDescription->setObjectName(QStringLiteral("memDescription"));
  memDescription->setReadOnly(true);
  // The names are read once here; the lambda below reads FTemplates again on every row change.
  TqkApptTemplates& list = templates.ApptTemplates();
  for (int i = 0; i < list.Count(); ++i) lbxTemplates->addItem(list.Template(i)->TemplateName);
  connect(lbxTemplates, &QListWidget::currentRowChanged, this, [this](int row) {
    TqkApptTemplates& items = FTemplates.ApptTemplates();
    // A row outside the list, such as -1 when the selection is cleared, blanks the description.
    memDescription->setPlainText(row >= 0 && row < items.Count() ? items.Template(row)->TemplateDescription
                                                                 : QString());
  });
  // A double-click presses OK, so it accepts the dialog exactly as the button does.
  connect(lbxTemplates, &QListWidget::itemDoubleClicked, this, [this] { btnOk->click(); });
  // The row is set after the handler is connected, so the first description is shown at once. An
  // index out of range leaves no row current, a blank description and an Answer of -1.
  if (index >= 0 && index < list.Count()) lbxTemplates->setCurrentRow(index);
  ClientLayout()->addWidget(lbxTemplates, 2);
  ClientLayout()->addWidget(memDescription, 1);
}

// The current row is returned even after Cancel; callers must check the exec() result first.
int TfrmApptTemplatePickerDlg::Answer() const { return lbxTemplates->currentRow(); }

}  // namespace cal
