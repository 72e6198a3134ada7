/*
 * Ties resources of a TqkDayViewControl to resource groups and to three small widgets (a combo
 * box, a check list and a drop-down picker). Group entries and widget items refer to resources by
 * id, and each lookup goes back to the control through FindByID, so nothing keeps a pointer that a
 * reorder or removal could leave dangling. Each widget holds the control in a QPointer and
 * reconnects to its ResourcesChanged signal in SetControl. The list box defers its refills and
 * uses FFilling to ignore check changes it makes itself. Every way of closing the picker's popup
 * goes through Close, which also fires OnClosePicker.
 */
#include "calendar/views/qkResourceControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "calendar/model/qkPrompt.h"
#include "calendar/model/qkResourceGroups.h"
#include "calendar/model/qkResources.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {

namespace {

// Entries remember their resource by id: resources move within the control
// when the in-view set changes, ids stay.
constexpr int ResourceIDRole = Qt::UserRole + 1;

// Scans every resource of the control, not only those in view; a null control or an empty id
// returns nullptr, and the first match wins.
TqkDayViewResource* FindByID(const TqkDayViewControl* control, const QString& id) {
  if (!control || id.isEmpty()) return nullptr;
  for (int i = 0; i < control->ResourceCount(); ++i) {
    TqkDayViewResource* r = control->DayViewResource(i);
    if (r->ResourceID() == id) return r;
  }
  return nullptr;
}

// Case is ignored, so an entry captioned "ann" finds "Ann"; the first match in control order wins.
TqkDayViewResource* FindByCaption(const TqkDayViewControl& control, const QString& caption) {
  for (int i = 0; i < control.ResourceCount(); ++i) {
    TqkDayViewResource* r = control.DayViewResource(i);
    if (r->Caption().compare(caption, Qt::CaseInsensitive) == 0) return r;
  }
  return nullptr;
}

}  // namespace

// --- groups ----------------------------------------------------------------------------

std::vector<TqkDayViewResource*> GroupResources(const TqkDayViewControl& control,
                                                const TqkResourceGroup& group) {
  // Two entries that resolve to the same resource (one by id, one by caption) add it only once, at
  // its first position.
  std::vector<TqkDayViewResource*> found;
  for (const TqkResourceRef& ref : group.Resources) {
    TqkDayViewResource* r = FindByID(&control, ref.ResourceID);
    // The caption is tried only when the id does not resolve, so an entry whose id is stale or
    // empty is still found by its name.
    if (!r && !ref.Caption.isEmpty()) r = FindByCaption(control, ref.Caption);
    if (r && std::find(found.begin(), found.end(), r) == found.end()) found.push_back(r);
  }
  return found;
}

bool ApplyResourceGroup(TqkDayViewControl& control, const TqkResourceGroup& group) {
  const std::vector<TqkDayViewResource*> resources = GroupResources(control, group);
  // Returning here, before any Visible flag is touched, is what leaves the control unchanged for a
  // group that names nothing.
  if (resources.empty()) return false;
  // The combo box and the list box treat a hidden resource as out of view, so each of the group's
  // resources is made visible.
  for (TqkDayViewResource* r : resources) r->Visible = true;
  if (!control.SetResourcesInView(std::vector<IqkResource*>(resources.begin(), resources.end())))
    return false;
  // The group's first resource becomes the control's selected one, e.g. Room 2 in place of a Bob
  // who left the view.
  control.SelectResource(control.IndexOfResource(resources.front()));
  return true;
}

// Entries that resolve to nothing are left as they are; resolved ones take both the id and the
// caption, so a later rename is still found by id.
void TakeBackGroupValues(const TqkDayViewControl& control, TqkResourceGroup& group) {
  for (TqkResourceRef& ref : group.Resources) {
    const TqkDayViewResource* r = FindByID(&control, ref.ResourceID);
    if (!r && !ref.Caption.isEmpty()) r = FindByCaption(control, ref.Caption);
    if (!r) continue;
    ref.ResourceID = r->ResourceID();
    ref.Caption = r->Caption();
  }
}

void LinkResourceGroups(TqkResourceGroupList& groups, TqkDayViewControl& control) {
  // The lambda may outlive the control; the QPointer turns null when the control is destroyed, and
  // the switch then does nothing.
  QPointer<TqkDayViewControl> target(&control);
  groups.OnActivateResourceGroup = [target](TqkResourceGroupList&, TqkResourceGroup* leaving,
                                            TqkResourceGroup* entering) {
    if (!target) return;
    // The leaving group's values are taken back before the entering one changes the view, so
    // renames made while it was shown are kept.
    if (leaving) TakeBackGroupValues(*target, *leaving);
    if (!entering) return;
    // The result is ignored: an entering group that names nothing leaves the view as it was.
    ApplyResourceGroup(*target, *entering);
    // Entries named by caption only learn their resource's id now: a rename
    // while the group is shown must not lose the resource.
    TakeBackGroupValues(*target, *entering);
  };
}

// --- TqkResourceComboBox ---------------------------------------------------------------

TqkResourceComboBox::TqkResourceComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("qkResourceComboBox"));
  // Only the user's choice emits activated, so the combo box's own setCurrentIndex calls never
  // reselect in the control.
  connect(this, &QComboBox::activated, this, &TqkResourceComboBox::Chosen);
}

void TqkResourceComboBox::SetControl(TqkDayViewControl* control) {
  // Rebinding to the same control would add a second pair of connections.
  if (FControl == control) return;
  disconnect(FResourcesLink);
  disconnect(FSelectionLink);
  FControl = control;
  if (control) {
    FResourcesLink =
        connect(control, &TqkDayViewControl::ResourcesChanged, this, &TqkResourceComboBox::Refill);
    FSelectionLink = connect(control, &TqkDayViewControl::SelectedResourceChanged, this,
                             &TqkResourceComboBox::FollowSelection);
  }
  // With a null control the refill just empties the list.
  Refill();
}

TqkDayViewResource* TqkResourceComboBox::ResourceAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  // The stored id is used because entry indexes do not match the control's indexes once hidden or
  // out-of-view resources are skipped.
  return FindByID(FControl, itemData(index, ResourceIDRole).toString());
}

void TqkResourceComboBox::Refill() {
  // The blocker keeps clear and addItem from emitting the combo box's index signals while it is
  // rebuilt.
  const QSignalBlocker block(this);
  clear();
  if (!FControl) return;
  for (TqkDayViewResource* r : FControl->ResourcesInView()) {
    if (!r->Visible) continue;
    addItem(r->Caption());
    setItemData(count() - 1, r->ResourceID(), ResourceIDRole);
  }
  // The selection is set again after the rebuild, since clear dropped it.
  FollowSelection();
}

void TqkResourceComboBox::FollowSelection() {
  const QSignalBlocker block(this);
  const TqkDayViewResource* selected = FControl ? FControl->SelectedResource() : nullptr;
  // The index is -1 (no current entry) when nothing is selected or when the selected resource is
  // not listed.
  setCurrentIndex(selected ? findData(selected->ResourceID(), ResourceIDRole) : -1);
}

void TqkResourceComboBox::Chosen(int index) {
  TqkDayViewResource* r = ResourceAt(index);
  // The entry's id may no longer resolve after the control's resources changed.
  if (!r || !FControl) return;
  FControl->SelectResource(FControl->IndexOfResource(r));
}

// --- TqkResourceListBox ----------------------------------------------------------------

TqkResourceListBox::TqkResourceListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("qkResourceListBox"));
  // itemChanged also fires for text changes; CheckChanged compares the check with the view before
  // doing anything.
  connect(this, &QListWidget::itemChanged, this, &TqkResourceListBox::CheckChanged);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // Rows are built in the control's order and carry the id, so ResourceAt resolves the
    // double-clicked row.
    TqkDayViewResource* r = item ? ResourceAt(row(item)) : nullptr;
    if (r && OnEditResource) OnEditResource(*r);
  });
}

void TqkResourceListBox::SetControl(TqkDayViewControl* control) {
  if (FControl == control) return;
  disconnect(FResourcesLink);
  FControl = control;
  if (control)
    FResourcesLink = connect(control, &TqkDayViewControl::ResourcesChanged, this,
                             &TqkResourceListBox::ScheduleRefill);
  Refill();
}

void TqkResourceListBox::SetEditingMode(bool value) {
  if (FEditingMode == value) return;
  FEditingMode = value;
  Refill();
}

// Resolves by the row's stored id, nullptr for a row past the end.
TqkDayViewResource* TqkResourceListBox::ResourceAt(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? FindByID(FControl, it->data(ResourceIDRole).toString()) : nullptr;
}

// Rows whose id no longer resolves are left out, so the result may be shorter than the checked
// rows.
std::vector<TqkDayViewResource*> TqkResourceListBox::Checked() const {
  std::vector<TqkDayViewResource*> checked;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->checkState() != Qt::Checked) continue;
    if (TqkDayViewResource* r = ResourceAt(i)) checked.push_back(r);
  }
  return checked;
}

// Refilling from inside the item's own change signal would delete the item
// under the view's feet: changes the list box caused itself refill
// afterwards.
void TqkResourceListBox::ScheduleRefill() {
  // Several ResourcesChanged signals in one pass collapse into one refill.
  if (FRefillPending) return;
  FRefillPending = true;
  // With `this` as context the timer is dropped if the list box is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (FRefillPending) Refill();
  });
}

void TqkResourceListBox::Refill() {
  // Clearing the flag here turns a still-pending timed refill into a no-op after a direct call.
  FRefillPending = false;
  QStringList userChecks;
  // Outside editing mode the checks are the user's, so their ids are collected to be checked again
  // after the rebuild.
  if (!FEditingMode) {
    for (int i = 0; i < count(); ++i)
      if (item(i)->checkState() == Qt::Checked)
        userChecks << item(i)->data(ResourceIDRole).toString();
  }
  // setCheckState during the rebuild emits itemChanged; the flag makes CheckChanged ignore it.
  FFilling = true;
  const QString current =
      currentItem() ? currentItem()->data(ResourceIDRole).toString() : QString();
  clear();
  if (FControl) {
    for (int i = 0; i < FControl->ResourceCount(); ++i) {
      const TqkDayViewResource* r = FControl->DayViewResource(i);
      auto* it = new QListWidgetItem(r->Caption(), this);
      it->setData(ResourceIDRole, r->ResourceID());
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      // In editing mode a check means the resource is both in view and visible.
      const bool checked =
          FEditingMode ? r->InView() && r->Visible : userChecks.contains(r->ResourceID());
      it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
      if (r->ResourceID() == current) setCurrentItem(it);
    }
  }
  FFilling = false;
}

void TqkResourceListBox::CheckChanged(QListWidgetItem* item) {
  // Checks made by Refill, checks outside editing mode and checks without a control leave the view
  // alone.
  if (FFilling || !FEditingMode || !FControl || !item) return;
  TqkDayViewResource* r = ResourceAt(row(item));
  if (!r) return;
  const bool show = item->checkState() == Qt::Checked;
  const bool shown = r->InView() && r->Visible;
  // Returns when the check already matches the view, as when a reset check echoes back.
  if (show == shown) return;
  // The new in-view set is the current one minus this resource and minus hidden ones, e.g. Ann,
  // Bob, Room 1, Room 2 with Bob unchecked gives Ann, Room 1, Room 2.
  const std::vector<TqkDayViewResource*> current = FControl->ResourcesInView();
  std::vector<IqkResource*> inView;
  for (TqkDayViewResource* other : current)
    if (other != r && other->Visible) inView.push_back(other);
  if (show) {
    // A newly checked resource goes to the end: Bob checked again after Ann gives Ann, Bob.
    inView.push_back(r);
  } else if (inView.empty()) {
    // The last resource in view stays: the check goes back.
    FControl->Sound().Beep();
    FControl->Prompt().Information(QString::fromLatin1(LastVisibleResourceText));
    // FFilling stops the reset check from coming back into CheckChanged.
    FFilling = true;
    item->setCheckState(Qt::Checked);
    FFilling = false;
    return;
  }
  r->Visible = show;
  // The ResourcesChanged this causes reaches ScheduleRefill, so the list is rebuilt after the
  // item's signal has returned.
  FControl->SetResourcesInView(inView);
}

// --- TqkResourcePicker -----------------------------------------------------------------

TqkResourcePicker::TqkResourcePicker(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("qkResourcePicker"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 1, 1, 1);
  layout->setSpacing(2);
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("lblResource"));
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("btnDropDown"));
  FButton->setArrowType(Qt::DownArrow);
  FButton->setAutoRaise(true);
  FButton->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(FText, 1);
  layout->addWidget(FButton);
  // The same button both opens and closes the list.
  connect(FButton, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });
  setFocusPolicy(Qt::StrongFocus);
  // Starts in the 3D style: a sunken two-pixel panel.
  SetFlat(false);
}

TqkResourcePicker::~TqkResourcePicker() {
  // No notification while going away.
  OnClosePicker = nullptr;
  // The filter is removed first so that events the popup gets while being deleted no longer reach
  // this picker's eventFilter.
  if (FList) {
    FList->removeEventFilter(this);
    delete FList.data();
  }
}

void TqkResourcePicker::SetControl(TqkDayViewControl* control) {
  if (FControl == control) return;
  // Drops every connection from the old control to this picker.
  if (FControl) disconnect(FControl, nullptr, this, nullptr);
  // An open list holds the old control's resources, so it is closed (dismissed) before switching.
  CloseUp();
  FControl = control;
  if (control)
    connect(control, &TqkDayViewControl::ResourcesChanged, this, &TqkResourcePicker::UpdateText);
  UpdateText();
}

void TqkResourcePicker::SetFlat(bool value) {
  FFlat = value;
  // A flat box has no frame; paintEvent then draws a one-pixel border in FBorderColor instead.
  setFrameStyle(value ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
  setLineWidth(value ? 0 : 2);
  update();
}

void TqkResourcePicker::SetBorderColor(TColor value) {
  FBorderColor = value;
  update();
}

void TqkResourcePicker::SetColor(TColor value) {
  FColor = value;
  update();
}

// Resolved by id each time: nullptr once the resource or the control is gone.
TqkDayViewResource* TqkResourcePicker::Resource() const { return FindByID(FControl, FResourceID); }

void TqkResourcePicker::SetResource(TqkDayViewResource* resource) {
  // Only the id is kept, so a rename shows at the next UpdateText.
  FResourceID = resource ? resource->ResourceID() : QString();
  UpdateText();
}

void TqkResourcePicker::UpdateText() {
  const TqkDayViewResource* r = Resource();
  FText->setText(r ? r->Caption() : QString());
}

// FList is a QPointer, so this is false once the popup has been deleted.
bool TqkResourcePicker::DroppedDown() const { return FList && FList->isVisible(); }

void TqkResourcePicker::DropDown() {
  if (!FControl || DroppedDown()) return;
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("lbxPickerResources"));
  // A popup hides on a click outside it; the Hide event then reaches eventFilter, which closes the
  // list as dismissed.
  list->setWindowFlags(Qt::Popup);
  list->setAttribute(Qt::WA_DeleteOnClose);
  for (int i = 0; i < FControl->ResourceCount(); ++i) {
    const TqkDayViewResource* r = FControl->DayViewResource(i);
    auto* it = new QListWidgetItem(r->Caption(), list);
    it->setData(ResourceIDRole, r->ResourceID());
    // The resource already shown starts as the list's current row.
    if (r->ResourceID() == FResourceID) list->setCurrentItem(it);
  }
  // A click and an activation may both arrive for one choice; Close returns early once FList is
  // null, so only the first counts.
  auto choose = [this](QListWidgetItem* it) {
    if (it) Close(FindByID(FControl, it->data(ResourceIDRole).toString()));
  };
  connect(list, &QListWidget::itemClicked, this, choose);
  connect(list, &QListWidget::itemActivated, this, choose);
  list->installEventFilter(this);
  FList = list;
  // Between 1 and 8 rows: 4 resources give 4 rows, 20 give 8, none gives 1.
  const int rows = std::min(std::max(list->count(), 1), 8);
  // At least font height plus 2 pixels per row when the row's size hint is smaller.
  const int rowHeight = std::max(list->sizeHintForRow(0), fontMetrics().height() + 2);
  list->resize(width(), rows * rowHeight + 2 * list->frameWidth());
  // The popup is a top-level window, so the box's bottom-left corner is mapped to global
  // coordinates.
  list->move(mapToGlobal(QPoint(0, height())));
  list->show();
  list->setFocus();
}

void TqkResourcePicker::CloseUp() {
  if (FList) Close(nullptr);
}

void TqkResourcePicker::Close(TqkDayViewResource* chosen) {
  // FList is cleared and the filter removed before hide, so the Hide event this sends does not
  // call Close again.
  if (FClosing || !FList) return;
  FClosing = true;
  QListWidget* list = FList;
  FList = nullptr;
  list->removeEventFilter(this);
  list->hide();
  // deleteLater, because Close can run from the list's own click or key handling.
  list->deleteLater();
  // A dismissal keeps the resource already shown.
  if (chosen) SetResource(chosen);
  FClosing = false;
  // The callback runs after the state is settled, so it may drop the list down again.
  if (OnClosePicker) OnClosePicker(*this, chosen);
}

bool TqkResourcePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FList) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      Close(nullptr);
      return true;
    }
    // A click outside closes the popup: that is a dismissal.
    if (event->type() == QEvent::Hide) Close(nullptr);
  }
  return QFrame::eventFilter(watched, event);
}

void TqkResourcePicker::paintEvent(QPaintEvent* event) {
  {
    // The painter ends at this brace, before QFrame::paintEvent opens its own painter on the same
    // widget.
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(FColor));
    if (FFlat) {
      painter.setPen(ColorToQColor(FBorderColor));
      // The rectangle is shrunk by one pixel so its right and bottom lines fall inside the widget.
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
  // The 3D frame is drawn by QFrame on top of the fill.
  if (!FFlat) QFrame::paintEvent(event);
}

}  // namespace cal
