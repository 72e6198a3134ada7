/*
 * Builds the resource selector for a day view: two drag-and-drop lists, hidden and in view, where
 * each entry carries its resource pointer in a custom item role. Every move goes through Transfer,
 * whether it starts from a button, a double-click or a drop. Transfer takes the selected entries
 * in list order, appends them to the other list and reselects them there. It then re-sorts when
 * Sorted is checked and refreshes the button states. Apply hands the right list to the day view,
 * and OK closes only when Apply succeeds. TqkResourceSelectorDialog wraps the form with its
 * notifications, caption, size, font and colour.
 */
#include "calendar/editors/fResourceSelector.h"

#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "calendar/views/qkCalendarManager.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {
namespace {

// Item data role that holds the IqkResource pointer as a quintptr, one above Qt::UserRole.
constexpr int kResourceRole = Qt::UserRole + 1;

// Recovers the pointer that AddEntry stored; an item without this role gives a null pointer.
IqkResource* ResourceOf(const QListWidgetItem* item) {
  return reinterpret_cast<IqkResource*>(item->data(kResourceRole).value<quintptr>());
}

// Buttons are not auto-default, so focusing one of them does not take Enter away from the default
// OK button.
QPushButton* Button(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// --- the lists --------------------------------------------------------------------------

TqkResourceListWidget::TqkResourceListWidget(QWidget* parent) : QListWidget(parent) {
  // Extended selection allows several entries to be moved at once with Shift or Ctrl.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

void TqkResourceListWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts drags only from another QListWidget and never from itself, so a list cannot be
  // reordered by dragging; Move Up/Down does that.
  if (qobject_cast<QListWidget*>(event->source()) && event->source() != this) event->acceptProposedAction();
  else event->ignore();
}

void TqkResourceListWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (qobject_cast<QListWidget*>(event->source()) && event->source() != this) event->acceptProposedAction();
  else event->ignore();
}

void TqkResourceListWidget::dropEvent(QDropEvent* event) {
  auto* from = qobject_cast<QListWidget*>(event->source());
  if (!from || from == this) {
    event->ignore();
    return;
  }
  // The selector moves the entries by its rules; the list itself copies
  // nothing.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // The callback moves the source list's current selection through the selector's rules, so the
  // keep-one rule also applies to drops.
  if (OnDropFrom) OnDropFrom(from);
}

// --- the selector -----------------------------------------------------------------------

TfrmResourceSelector::TfrmResourceSelector(TqkDayViewControl* dayView, QWidget* parent)
    : QDialog(parent), FDayView(dayView) {
  setObjectName(QStringLiteral("frmResourceSelector"));
  setWindowTitle(QStringLiteral("Resource Selector"));
  // The lists are created without a parent; the layouts below reparent them to the dialog.
  lbxHidden = new TqkResourceListWidget;
  lbxHidden->setObjectName(QStringLiteral("lbxHidden"));
  lbxInView = new TqkResourceListWidget;
  lbxInView->setObjectName(QStringLiteral("lbxInView"));
  btnMove = Button("btnMove", QStringLiteral("Move ->"));
  btnMoveAll = Button("btnMoveAll", QStringLiteral("Move All ->>"));
  btnMoveBack = Button("btnMoveBack", QStringLiteral("<- Move"));
  btnHiddenUp = Button("btnHiddenUp", QStringLiteral("Move Up"));
  btnHiddenDown = Button("btnHiddenDown", QStringLiteral("Move Down"));
  btnInViewUp = Button("btnInViewUp", QStringLiteral("Move Up"));
  btnInViewDown = Button("btnInViewDown", QStringLiteral("Move Down"));
  ckbSorted = new QCheckBox(QStringLiteral("Sorted"));
  ckbSorted->setObjectName(QStringLiteral("ckbSorted"));

  // With a null day view both lists stay empty and Apply returns false, so OK never closes the
  // form.
  if (dayView) {
    // In-view entries follow the day view's view order; hidden entries follow its resource order.
    for (TqkDayViewResource* r : dayView->ResourcesInView()) AddEntry(lbxInView, r);
    for (int i = 0; i < dayView->ResourceCount(); ++i) {
      TqkDayViewResource* r = dayView->DayViewResource(i);
      if (!r->InView()) AddEntry(lbxHidden, r);
    }
  }

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Hidden Resources")), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Resources In View")), 0, 2);
  grid->addWidget(lbxHidden, 1, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(btnMove);
  middle->addWidget(btnMoveAll);
  middle->addWidget(btnMoveBack);
  middle->addStretch();
  grid->addLayout(middle, 1, 1);
  grid->addWidget(lbxInView, 1, 2);
  auto* leftMoves = new QHBoxLayout;
  leftMoves->addWidget(btnHiddenUp);
  leftMoves->addWidget(btnHiddenDown);
  leftMoves->addStretch();
  grid->addLayout(leftMoves, 2, 0);
  auto* rightMoves = new QHBoxLayout;
  rightMoves->addWidget(btnInViewUp);
  rightMoves->addWidget(btnInViewDown);
  rightMoves->addStretch();
  grid->addLayout(rightMoves, 2, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QDialogButtonBox;
  btnOk = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // The dialog closes as accepted only when the day view takes the new list; otherwise it stays
  // open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ckbSorted);
  bottom->addStretch();
  bottom->addWidget(buttons);
  auto* root = new QVBoxLayout(this);
  root->addLayout(grid, 1);
  root->addLayout(bottom);

  connect(btnMove, &QPushButton::clicked, this, [this] { MoveRight(); });
  connect(btnMoveAll, &QPushButton::clicked, this, [this] { MoveAllRight(); });
  connect(btnMoveBack, &QPushButton::clicked, this, [this] { MoveLeft(); });
  connect(btnHiddenUp, &QPushButton::clicked, this, [this] { MoveUp(lbxHidden); });
  connect(btnHiddenDown, &QPushButton::clicked, this, [this] { MoveDown(lbxHidden); });
  connect(btnInViewUp, &QPushButton::clicked, this, [this] { MoveUp(lbxInView); });
  connect(btnInViewDown, &QPushButton::clicked, this, [this] { MoveDown(lbxInView); });
  connect(ckbSorted, &QCheckBox::toggled, this, [this](bool on) { SetSorted(on); });
  // A double-click moves the list's whole selection, not just the clicked entry.
  connect(lbxHidden, &QListWidget::itemDoubleClicked, this, [this] { MoveRight(); });
  connect(lbxInView, &QListWidget::itemDoubleClicked, this, [this] { MoveLeft(); });
  connect(lbxHidden, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(lbxInView, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Each list acts only on drops from its partner: dropping on the right moves right, and dropping
  // on the left moves left.
  lbxInView->OnDropFrom = [this](QListWidget* from) {
    if (from == lbxHidden) MoveRight();
  };
  lbxHidden->OnDropFrom = [this](QListWidget* from) {
    if (from == lbxInView) MoveLeft();
  };
  // Same size as the dialog component's default Width and Height.
  resize(610, 485);
  // Sets the initial enabled states; with nothing selected, Move and <- Move start disabled.
  UpdateButtons();
}

void TfrmResourceSelector::AddEntry(QListWidget* list, IqkResource* resource) {
  auto* item = new QListWidgetItem(resource->Caption(), list);
  // The caption is taken once, when the entry is created.
  item->setData(kResourceRole, QVariant::fromValue(reinterpret_cast<quintptr>(resource)));
}

// Example: three entries all selected with keep 1 gives movable 2, so rows 0,1,2 are cut to 0,1
// and the last selected entry stays behind.
void TfrmResourceSelector::Transfer(QListWidget* from, QListWidget* to, int keep) {
  // In list order; `keep` entries always stay behind.
  std::vector<int> rows;
  for (int row = 0; row < from->count(); ++row) {
    if (from->item(row)->isSelected()) rows.push_back(row);
  }
  // The clamp at zero covers a keep larger than the list.
  const int movable = std::max(from->count() - keep, 0);
  if (static_cast<int>(rows.size()) > movable) rows.resize(static_cast<size_t>(movable));
  std::vector<QListWidgetItem*> moved;
  // Items are taken from the highest row first so that the lower row numbers stay valid, and each
  // is inserted at the front so `moved` keeps list order.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) moved.insert(moved.begin(), from->takeItem(*it));
  // Only the entries that just arrived end up selected in the target.
  to->clearSelection();
  for (QListWidgetItem* item : moved) {
    to->addItem(item);
    item->setSelected(true);
  }
  // Only the target is re-sorted; taking entries out of a sorted source keeps it sorted.
  if (ckbSorted->isChecked()) SortList(to);
  UpdateButtons();
}

// Keep 0: the hidden list may be emptied.
void TfrmResourceSelector::MoveRight() { Transfer(lbxHidden, lbxInView, 0); }

void TfrmResourceSelector::MoveAllRight() {
  lbxHidden->selectAll();
  MoveRight();
}

// Keep 1: the in-view list never becomes empty.
void TfrmResourceSelector::MoveLeft() { Transfer(lbxInView, lbxHidden, 1); }

// Walks top-down and moves a selected entry up only when the entry above it is unselected.
// Example: with rows 1 and 2 selected, both move up one; with rows 0 and 1 selected, nothing
// moves. It is reselected after reinsertion.
void TfrmResourceSelector::MoveUp(QListWidget* list) {
  if (ckbSorted->isChecked()) return;
  for (int row = 1; row < list->count(); ++row) {
    if (!list->item(row)->isSelected() || list->item(row - 1)->isSelected()) continue;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row - 1, item);
    item->setSelected(true);
  }
}

void TfrmResourceSelector::MoveDown(QListWidget* list) {
  if (ckbSorted->isChecked()) return;
  // Mirror of MoveUp, walked bottom-up so that a selected block moves down as a unit.
  for (int row = list->count() - 2; row >= 0; --row) {
    if (!list->item(row)->isSelected() || list->item(row + 1)->isSelected()) continue;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row + 1, item);
    item->setSelected(true);
  }
}

// Empties the list, sorts the items case-insensitively by locale collation and re-adds them; the
// stable sort keeps equal captions in their previous relative order.
void TfrmResourceSelector::SortList(QListWidget* list) {
  std::vector<QListWidgetItem*> items;
  while (list->count() > 0) items.push_back(list->takeItem(0));
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(items.begin(), items.end(), [&](QListWidgetItem* a, QListWidgetItem* b) {
    return collator.compare(a->text(), b->text()) < 0;
  });
  for (QListWidgetItem* item : items) list->addItem(item);
}

// A direct call that differs from the checkbox only sets the checkbox, and the toggled signal
// brings the call back here, so the work runs once. Unchecking re-sorts nothing and keeps the
// current order.
void TfrmResourceSelector::SetSorted(bool sorted) {
  if (ckbSorted->isChecked() != sorted) {
    ckbSorted->setChecked(sorted);  // comes back here through toggled
    return;
  }
  if (sorted) {
    SortList(lbxHidden);
    SortList(lbxInView);
  }
  UpdateButtons();
}

void TfrmResourceSelector::UpdateButtons() {
  const bool sorted = ckbSorted->isChecked();
  btnMove->setEnabled(!lbxHidden->selectedItems().isEmpty());
  btnMoveAll->setEnabled(lbxHidden->count() > 0);
  // Mirrors the keep-1 rule: disabled while only one entry is in view.
  btnMoveBack->setEnabled(lbxInView->count() > 1 && !lbxInView->selectedItems().isEmpty());
  // Up/Down are disabled while sorted, matching the no-op in MoveUp and MoveDown.
  for (QPushButton* b : {btnHiddenUp, btnHiddenDown, btnInViewUp, btnInViewDown}) b->setEnabled(!sorted);
}

std::vector<IqkResource*> TfrmResourceSelector::Resources(const QListWidget* list) const {
  std::vector<IqkResource*> resources;
  for (int row = 0; row < list->count(); ++row) resources.push_back(ResourceOf(list->item(row)));
  return resources;
}

std::vector<IqkResource*> TfrmResourceSelector::InView() const { return Resources(lbxInView); }
std::vector<IqkResource*> TfrmResourceSelector::Hidden() const { return Resources(lbxHidden); }

bool TfrmResourceSelector::Apply() {
  // FDayView is a QPointer, so it reads null if the day view is destroyed while the form is open,
  // and Apply then fails.
  if (!FDayView) return false;
  return FDayView->SetResourcesInView(InView());
}

// --- the dialog component ---------------------------------------------------------------

bool TqkResourceSelectorDialog::Execute() {
  bool allow = true;
  if (OnBeforeExecute) OnBeforeExecute(*this, allow);
  if (!allow) return false;
  // The manager's day view takes precedence; a manager that returns none ends with false and does
  // not fall back to DayViewControl.
  TqkDayViewControl* dayView = CalendarManager ? CalendarManager->DayView() : DayViewControl;
  if (!dayView) return false;
  // The form is parented to ParentWidget, or else to the day view's top-level window, and is
  // destroyed when Execute returns.
  TfrmResourceSelector form(dayView, ParentWidget ? ParentWidget : dayView->window());
  // A QFont cannot tell whether it was set, so FontSet gates it.
  if (FontSet) form.setFont(Font);
  if (Color.isValid()) {
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, Color);
    form.setPalette(pal);
  }
  if (!Caption.isEmpty()) form.setWindowTitle(Caption);
  // Always resizes, which overrides the size set in the constructor.
  form.resize(Width, Height);
  if (OnBeforeDialogOpen) OnBeforeDialogOpen(*this, form);
  const bool ok = form.exec() == QDialog::Accepted;
  // OnAfterDialogClose runs after both OK and Cancel; OnAfterExecute runs only after OK.
  if (OnAfterDialogClose) OnAfterDialogClose(*this, form);
  if (ok && OnAfterExecute) OnAfterExecute(*this, form);
  return ok;
}

}  // namespace cal
