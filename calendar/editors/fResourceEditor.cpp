/*
 * Edits one resource in place through a modal dialog. The constructor copies the resource's
 * caption, conflict policy, colour, buffer time and linked time blocks into the widgets. OK goes
 * through the overridden done, which calls Save to check the name and write the values back;
 * Cancel leaves the resource untouched. FillTimeBlocks and the list's itemChanged handler share
 * the FFilling flag, so checks set while filling are not treated as user edits. ModifyTimeBlocks
 * runs the replaceable OnModifyTimeBlocks callback and rebuilds the list, carrying the checks over
 * by caption.
 */
#include "calendar/editors/fResourceEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "calendar/editors/fTimeBlockEditor.h"
#include "calendar/model/qkTimeBlocks.h"
#include "calendar/views/qkSmallControls.h"

namespace cal {

// Shown by Save when the trimmed name is empty.
const char* const TfrmResourceEditor::NoNameText = "A resource needs a name!";

namespace {
// Role of a list entry: the TimeBlockID of its block.
constexpr int IdRole = Qt::UserRole;
// Role of a list entry: the block applies to all resources.
constexpr int AllRole = Qt::UserRole + 1;
}  // namespace

TfrmResourceEditor::TfrmResourceEditor(TqkCustomResource& resource, TqkTimeBlocks* blocks,
                                       const IqkResourceSet* others, const TqkServices& services,
                                       QWidget* parent)
    : QDialog(parent), FResource(resource), FBlocks(blocks), FOthers(others), FServices(services) {
  setObjectName(QStringLiteral("frmResourceEditor"));
  setWindowTitle(QStringLiteral("Resource Editor"));
  // This is the default callback. ModifyTimeBlocks calls whatever function is stored here, so
  // assigning another one after construction changes what the button opens.
  OnModifyTimeBlocks = [this](TqkTimeBlocks& b) {
    TfrmTimeBlockEditor editor(b, FServices, this);
    return editor.exec() == QDialog::Accepted;
  };
  // Must run before the fields below are filled, because it creates the widgets they write to.
  BuildForm();
  edtCaption->setText(resource.Caption());
  // The combo index is used directly as the policy value, and Save casts it back the same way. The
  // item order in BuildForm must therefore follow the policy's value order.
  cbxConflicts->setCurrentIndex(resource.ConflictingAppt());
  clrColor->SetSelectedColor(resource.Color);
  edtBuffer->setText(QString::number(resource.ApptBufferTime()));
  // Links are turned into captions because FillTimeBlocks matches checks by text. Two blocks
  // sharing a caption are both checked if either one is linked.
  QStringList checked;
  if (blocks)
    for (int i = 0; i < blocks->Count(); ++i)
      if (resource.LinksTimeBlock(blocks->Block(i)->TimeBlockID)) checked << blocks->Block(i)->Caption();
  FillTimeBlocks(checked);
}

TfrmResourceEditor::~TfrmResourceEditor() = default;

void TfrmResourceEditor::BuildForm() {
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  edtCaption = new QLineEdit;
  edtCaption->setObjectName(QStringLiteral("edtCaption"));
  grid->addWidget(new QLabel(QStringLiteral("Resource name")), row, 0);
  grid->addWidget(edtCaption, row++, 1, 1, 2);
  cbxConflicts = new QComboBox;
  cbxConflicts->setObjectName(QStringLiteral("cbxConflicts"));
  cbxConflicts->addItems({QStringLiteral("Allowed"), QStringLiteral("Disallowed"), QStringLiteral("Warning")});
  grid->addWidget(new QLabel(QStringLiteral("Conflicting appointments")), row, 0);
  grid->addWidget(cbxConflicts, row++, 1, 1, 2);
  cbxIcon = new QComboBox;  // the planner has no resource images
  cbxIcon->setObjectName(QStringLiteral("cbxIcon"));
  cbxIcon->addItem(QStringLiteral("(none)"));
  grid->addWidget(new QLabel(QStringLiteral("Icon")), row, 0);
  grid->addWidget(cbxIcon, row++, 1, 1, 2);
  clrColor = new TqkColorPicker;
  clrColor->setObjectName(QStringLiteral("clrColor"));
  clrColor->setMinimumHeight(26);
  grid->addWidget(new QLabel(QStringLiteral("Header Color")), row, 0);
  grid->addWidget(clrColor, row++, 1, 1, 2);
  edtBuffer = new QLineEdit;
  edtBuffer->setObjectName(QStringLiteral("edtBuffer"));
  edtBuffer->setValidator(new QIntValidator(0, 99999, edtBuffer));  // digits only
  grid->addWidget(new QLabel(QStringLiteral("Minimum time between appointments")), row, 0);
  grid->addWidget(edtBuffer, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("minutes")), row++, 2);
  root->addLayout(grid);
  root->addWidget(new QLabel(QStringLiteral("Timeblocks")));
  lbxTimeBlocks = new QListWidget;
  lbxTimeBlocks->setObjectName(QStringLiteral("lbxTimeBlocks"));
  root->addWidget(lbxTimeBlocks);
  btnModifyTimeBlocks = new QPushButton(QStringLiteral("Modify TimeBlocks..."));
  btnModifyTimeBlocks->setObjectName(QStringLiteral("btnModifyTimeBlocks"));
  // Without blocks there is nothing to edit. ModifyTimeBlocks also returns early in that case.
  btnModifyTimeBlocks->setEnabled(FBlocks != nullptr);
  root->addWidget(btnModifyTimeBlocks, 0, Qt::AlignLeft);
  auto* buttons = new QDialogButtonBox;
  btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  root->addWidget(buttons);

  connect(lbxTimeBlocks, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // Only a user unchecking an all-resources entry gets past this line. The QSignalBlocker keeps
    // the re-check from firing itemChanged and re-entering this handler.
    if (FFilling || !item->data(AllRole).toBool() || item->checkState() == Qt::Checked) return;
    // A block for all resources applies to this one too.
    const QSignalBlocker block(lbxTimeBlocks);
    item->setCheckState(Qt::Checked);
  });
  connect(btnModifyTimeBlocks, &QPushButton::clicked, this, &TfrmResourceEditor::ModifyTimeBlocks);
  // Both buttons go through the overridden done, so OK can be refused when Save fails.
  connect(btnOK, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

void TfrmResourceEditor::FillTimeBlocks(const QStringList& checked) {
  // Tells the itemChanged handler to ignore the setCheckState calls made while filling.
  FFilling = true;
  lbxTimeBlocks->clear();
  if (FBlocks) {
    for (int i = 0; i < FBlocks->Count(); ++i) {
      const TqkTimeBlock* b = FBlocks->Block(i);
      // The "*" prefix appears only on all-resources entries. Every other entry's text equals its
      // caption, which is what CheckedTexts returns and what the checked list is matched against.
      auto* item = new QListWidgetItem((b->AllResources ? QStringLiteral("*") : QString()) + b->Caption());
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setData(IdRole, b->TimeBlockID);
      item->setData(AllRole, b->AllResources);
      // For example, with checked = {"Lunch"}, a block captioned "Lunch" is checked, "Meeting" is
      // unchecked, and an all-resources block is checked either way.
      item->setCheckState(b->AllResources || checked.contains(b->Caption()) ? Qt::Checked : Qt::Unchecked);
      lbxTimeBlocks->addItem(item);
    }
  }
  FFilling = false;
}

QStringList TfrmResourceEditor::CheckedTexts() const {
  QStringList texts;
  for (int i = 0; i < lbxTimeBlocks->count(); ++i) {
    const QListWidgetItem* item = lbxTimeBlocks->item(i);
    // All-resources entries are left out because their "*" text would never match a caption on
    // refill, and they are checked regardless.
    if (item->checkState() == Qt::Checked && !item->data(AllRole).toBool()) texts << item->text();
  }
  return texts;
}

void TfrmResourceEditor::ModifyTimeBlocks() {
  if (!FBlocks || !OnModifyTimeBlocks) return;
  // The checks are captured before the block editor runs. After a refill, a block that was renamed
  // there loses its check, and a deleted block simply disappears.
  const QStringList checked = CheckedTexts();
  // If the block editor is cancelled, the list and its current checks stay as they are.
  if (!OnModifyTimeBlocks(*FBlocks)) return;
  FillTimeBlocks(checked);
}

bool TfrmResourceEditor::Save() {
  // A name made only of spaces trims to empty and is rejected just like an empty one.
  const QString caption = edtCaption->text().trimmed();
  if (caption.isEmpty()) {
    FServices.GetPrompt().Error(QString::fromLatin1(NoNameText));
    edtCaption->setFocus();
    return false;
  }
  // The set and the edited resource itself are both passed to ResourceCaptionTaken. If the name is
  // taken, the form stays open with the focus in the name field.
  if (FOthers && ResourceCaptionTaken(*FOthers, caption, &FResource)) {
    FServices.GetPrompt().Error(QString::fromLatin1(ResourceExistsText));
    edtCaption->setFocus();
    return false;
  }
  FResource.Color = clrColor->SelectedColor();
  // A colour is always marked active on save, whatever was chosen.
  FResource.ColorActive = true;
  FResource.SetCaption(caption);
  // With no selection, currentIndex is -1. Clamping it to 0 stores the first policy.
  FResource.SetConflictingAppt(static_cast<TConflictingAppt>(std::max(cbxConflicts->currentIndex(), 0)));
  // The validator accepts an empty field, and toInt turns that into 0.
  FResource.SetApptBufferTime(edtBuffer->text().toInt());
  // The links are rebuilt from scratch from the checked entries that are not for all resources,
  // using each entry's stored TimeBlockID converted to a string.
  FResource.TimeBlockLinks.Clear();
  for (int i = 0; i < lbxTimeBlocks->count(); ++i) {
    const QListWidgetItem* item = lbxTimeBlocks->item(i);
    if (item->checkState() == Qt::Checked && !item->data(AllRole).toBool())
      FResource.TimeBlockLinks.Add(item->data(IdRole).toString());
  }
  return true;
}

void TfrmResourceEditor::done(int result) {
  // A failed Save returns without closing the dialog. Rejected skips Save, so the resource keeps
  // its old values.
  if (result == Accepted && !Save()) return;
  QDialog::done(result);
}

}  // namespace cal
