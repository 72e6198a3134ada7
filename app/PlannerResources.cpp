/*
 * Keeps the planner's resources in FAll, loaded through FStore from the user's resources and
 * time-blocks tables, and mirrors the visible ones as day-view columns through RebuildColumns.
 * Adding, deleting and changing visibility all end with a rebuild; editing refreshes the
 * resource's one column directly. Load hands FList to the day view and the destructor clears it,
 * so the view keeps no pointer past this object. The journal's own resource (UserResourceId) is
 * kept first and is refused by DeleteResource. ShowResourcesDialog and the popup-menu entries
 * added by AddMenuEntries give the user access to these changes.
 */
#include "app/PlannerResources.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/dMain.h"
#include "app/dUser.h"
#include "calendar/editors/fResourceEditor.h"
#include "calendar/editors/fTimeBlockEditor.h"
#include "calendar/model/qkPrompt.h"
#include "calendar/persistence/qkJournalResource.h"
#include "calendar/views/qkDayViewControl.h"

// Shown by DeleteResource when the own resource is chosen.
const char* const TPlannerResources::OwnResourceText =
    "The journal's own resource cannot be deleted: the journal's appointments belong to it.";
const char* const TPlannerResources::MoveOrDeleteCaption = "Delete Resource";

TPlannerResources::TPlannerResources(TdmUser& user, cal::TqkDayViewControl* dayView,
                                     const cal::TqkServices& services, QWidget* dialogParent)
    : FUser(user),
      FDayView(dayView),
      FServices(services),
      FParent(dialogParent),
      FStore(user.tblResources, user.tblTimeBlocks) {
  // Any change to the time blocks repaints the whole day view, when there is one.
  FList.TimeBlocks().OnChanged = [this] {
    if (FDayView) FDayView->InvalidateAll();
  };
}

TPlannerResources::~TPlannerResources() {
  if (FDayView) FDayView->SetTimeBlockList(nullptr);
}

void TPlannerResources::Load() {
  FAll = FStore.LoadResources();
  // The journal's own resource first, whatever the table says.
  auto own = std::find_if(FAll.begin(), FAll.end(), [&](const auto& r) { return r->ResourceID() == FUser.UserResourceId; });
  // std::rotate moves the own resource to the front and keeps the others in order: [A, B, Own, C]
  // becomes [Own, A, B, C].
  if (own != FAll.end() && own != FAll.begin()) std::rotate(FAll.begin(), own, own + 1);
  // Without an own resource, one captioned "Journal" is put first; Load does not write it to the
  // store.
  if (FAll.empty() || FAll.front()->ResourceID() != FUser.UserResourceId)
    FAll.insert(FAll.begin(), std::make_unique<cal::TqkStoredResource>(FUser.UserResourceId, QStringLiteral("Journal")));
  // A journal whose every resource was hidden (by another program) shows
  // its own.
  if (std::none_of(FAll.begin(), FAll.end(), [](const auto& r) { return r->Visible; })) FAll.front()->Visible = true;
  // After this the list is handed to the view, and the view draws the blocks from FList.
  FStore.LoadTimeBlocks(FList.TimeBlocks());
  FDayView->SetTimeBlockList(&FList);
  RebuildColumns();
}

// -1 when no column of the view carries the id.
int TPlannerResources::ColumnOf(const QString& id) const {
  for (int i = 0; i < FDayView->ResourceCount(); ++i)
    if (FDayView->Resource(i)->ResourceID() == id) return i;
  return -1;
}

void TPlannerResources::RebuildColumns() {
  // New columns first, so that the view never runs out of columns; then
  // the ones no longer shown go.
  for (const auto& r : FAll) {
    if (!r->Visible) continue;
    const int column = ColumnOf(r->ResourceID());
    cal::TqkDayViewResource* target = column >= 0 ? FDayView->DayViewResource(column) : nullptr;
    // When no column has this id, the view holds exactly one column and r is the own resource,
    // that column is taken over and given r's id instead of a new one being added.
    if (!target && FDayView->ResourceCount() == 1 && FAll.front().get() == r.get()) {
      // The view's own first column becomes the journal's resource.
      target = FDayView->DayViewResource(0);
      target->SetResourceID(r->ResourceID());
    }
    if (!target) {
      // Columns whose caption matches case-insensitively get " (old)" appended before the new
      // column is added with that caption.
      if (cal::ResourceCaptionTaken(*FDayView, r->Caption())) {
        // A column of another id still holds the caption: it is renamed
        // below or removed; give it way.
        for (int i = 0; i < FDayView->ResourceCount(); ++i)
          if (FDayView->Resource(i)->Caption().compare(r->Caption(), Qt::CaseInsensitive) == 0)
            FDayView->DayViewResource(i)->SetCaption(r->Caption() + QStringLiteral(" (old)"));
      }
      target = FDayView->AddResource(r->Caption(), r->ResourceID());
    }
    // AssignValues copies r's values into its column; a null result from AddResource leaves r
    // without a column.
    if (target) target->AssignValues(*r);
  }
  // Walks backwards, so deleting column i does not shift the columns still to be checked.
  for (int i = FDayView->ResourceCount() - 1; i >= 0; --i) {
    const QString id = FDayView->Resource(i)->ResourceID();
    const bool wanted = std::any_of(FAll.begin(), FAll.end(), [&](const auto& r) { return r->Visible && r->ResourceID() == id; });
    if (!wanted) FDayView->DeleteResource(i);
  }
  int visible = 0;
  for (const auto& r : FAll) visible += r->Visible ? 1 : 0;
  // The count never drops below 1, even if no resource is visible.
  FDayView->SetMaxVisibleResourceCount(std::max(visible, 1));
  // Selects the first column, which is the own resource's whenever it is visible.
  FDayView->SelectResource(0);
  FDayView->RelayoutAll();
  if (OnColumnsChanged) OnColumnsChanged();
}

// Writes the record and refreshes its column if one is shown; there is no rebuild, so visibility
// changes go through SetVisible instead.
void TPlannerResources::StoreResource(cal::TqkStoredResource& stored) {
  FStore.WriteResource(stored);
  const int column = ColumnOf(stored.ResourceID());
  if (column >= 0) FDayView->DayViewResource(column)->AssignValues(stored);
}

void TPlannerResources::StoreBlocks() {
  // Writes the blocks in FList back to the time-blocks table, then repaints.
  FStore.SyncTimeBlocks(FList.TimeBlocks());
  FDayView->InvalidateAll();
}

cal::TqkDayViewResource* TPlannerResources::AddResource() {
  cal::TqkResourceList all;
  for (const auto& r : FAll) all.Items.push_back(r.get());
  // The caption is chosen by NewResourceCaption over every resource, and the record starts with an
  // empty id.
  auto added = std::make_unique<cal::TqkStoredResource>(QString(), cal::NewResourceCaption(all));
  // The store gives the record its id; it is read back from the table.
  added->ColumnOrder = FStore.NextColumnOrder();
  added->SetResourceID(TdmMain::NewId());
  FStore.WriteResource(*added);
  // The id is read after WriteResource, so the one left in the record is the one looked up as a
  // column.
  const QString id = added->ResourceID();
  FAll.push_back(std::move(added));
  RebuildColumns();
  const int column = ColumnOf(id);
  // Null when no column carries the new id, for example when the resource is not visible.
  return column >= 0 ? FDayView->DayViewResource(column) : nullptr;
}

bool TPlannerResources::EditResource(int index) {
  // An index out of range, such as -1 from a list with no current row, changes nothing.
  if (index < 0 || index >= static_cast<int>(FAll.size())) return false;
  cal::TqkStoredResource& r = *FAll[static_cast<size_t>(index)];
  cal::TqkResourceList all;
  for (const auto& x : FAll) all.Items.push_back(x.get());
  // The editor works on r directly and also gets the shared block list and all resources.
  cal::TfrmResourceEditor editor(r, &FList.TimeBlocks(), &all, FServices, FParent);
  const bool ok = editor.exec() == QDialog::Accepted;
  // "Modify TimeBlocks..." changes the blocks whatever the resource's answer.
  StoreBlocks();
  // The resource record is written only when the dialog is accepted.
  if (ok) StoreResource(r);
  return ok;
}

bool TPlannerResources::DeleteResource(int index) {
  if (index < 0 || index >= static_cast<int>(FAll.size())) return false;
  cal::TqkResourceList all;
  for (const auto& x : FAll) all.Items.push_back(x.get());
  cal::TqkPrompt& prompt = FServices.GetPrompt();
  // When CanDeleteResource refuses, nothing has been changed yet.
  if (!cal::CanDeleteResource(all, prompt)) return false;
  cal::TqkStoredResource& r = *FAll[static_cast<size_t>(index)];
  const QString id = r.ResourceID();
  if (id == FUser.UserResourceId) {
    prompt.Information(QString::fromLatin1(OwnResourceText));
    return false;
  }
  // Only a resource that has events gets the move-or-delete question; one without events gets a
  // plain confirmation.
  const int events = cal::TqkResourceStore::CountEvents(FUser.tblEvents, id);
  bool move = false;
  if (events > 0) {
    const QString own = FAll.front()->Caption();
    const int choice = prompt.Choose(
        QString::fromLatin1(MoveOrDeleteCaption),
        QStringLiteral("\"%1\" has %2 calendar item(s). Move them to \"%3\" or delete them with the resource?")
            .arg(r.Caption())
            .arg(events)
            .arg(own),
        {QStringLiteral("Move them to \"%1\".").arg(own), QStringLiteral("Delete them.")}, 0);
    // Answer 0 moves the events, 1 deletes them, and a negative answer (dismissed) cancels with
    // nothing changed.
    if (choice < 0) return false;
    move = choice == 0;
  } else if (!prompt.Confirm(QStringLiteral("Delete the resource \"%1\"?").arg(r.Caption()))) {
    return false;
  }
  const int column = ColumnOf(id);
  if (column >= 0) {
    // The column goes first (its appointments with it, from memory only).
    if (FDayView->ResourceCount() < 2) {
      FAll.front()->Visible = true;
      RebuildColumns();
    }
    // ColumnOf is asked again because the rebuild may have moved the column; if the view refuses
    // the deletion, the tables are left untouched.
    if (!FDayView->DeleteResource(ColumnOf(id))) return false;
  }
  // BeginPlannerWork and EndPlannerWork bracket moving or deleting the events and deleting the
  // resource record.
  FUser.BeginPlannerWork();
  if (move)
    cal::TqkResourceStore::MoveEvents(FUser.tblEvents, FUser.tblEventItems, id, FUser.UserResourceId);
  else
    cal::TqkResourceStore::DeleteEvents(FUser.tblEvents, FUser.tblEventItems, FUser.tblRecurDefs, id);
  FStore.DeleteResource(id);
  FUser.EndPlannerWork();
  // `index` still points at r, because FAll has not changed since the checks above.
  FAll.erase(FAll.begin() + index);
  RebuildColumns();
  return true;
}

bool TPlannerResources::SetVisible(int index, bool visible) {
  if (index < 0 || index >= static_cast<int>(FAll.size())) return false;
  cal::TqkStoredResource& r = *FAll[static_cast<size_t>(index)];
  // Asking for the state the resource already has succeeds without writing.
  if (r.Visible == visible) return true;
  if (!visible) {
    std::vector<cal::TqkCustomResource*> all;
    for (const auto& x : FAll) all.push_back(x.get());
    // Only hiding is checked, by CanHideResource with the prompt and sound services; showing is
    // always allowed.
    if (!cal::CanHideResource(all, r, FServices.GetPrompt(), FServices.GetSound())) return false;
  }
  r.Visible = visible;
  FStore.WriteResource(r);
  RebuildColumns();
  return true;
}

bool TPlannerResources::EditTimeBlocks() {
  cal::TfrmTimeBlockEditor editor(FList.TimeBlocks(), FServices, FParent);
  // On Cancel nothing is written to the store.
  if (editor.exec() != QDialog::Accepted) return false;
  StoreBlocks();
  return true;
}

void TPlannerResources::ShowResourcesDialog() {
  QDialog dialog(FParent);
  dialog.setObjectName(QStringLiteral("dlgResources"));
  dialog.setWindowTitle(QStringLiteral("Resources"));
  // Widgets and layouts are owned by the dialog, so they are freed when it goes out of scope at
  // the end of this method.
  auto* root = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("lbxResources"));
  row->addWidget(list, 1);
  auto* buttons = new QVBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Add"));
  add->setObjectName(QStringLiteral("btnAddResource"));
  auto* edit = new QPushButton(QStringLiteral("Edit..."));
  edit->setObjectName(QStringLiteral("btnEditResource"));
  auto* remove = new QPushButton(QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("btnDeleteResource"));
  auto* blocks = new QPushButton(QStringLiteral("Time Blocks..."));
  blocks->setObjectName(QStringLiteral("btnTimeBlocks"));
  for (QPushButton* b : {add, edit, remove, blocks}) buttons->addWidget(b);
  buttons->addStretch();
  row->addLayout(buttons);
  root->addLayout(row);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
  box->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
  root->addWidget(box);
  connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  // Refills the list from FAll with a check box per resource. The QSignalBlocker keeps the refill
  // from firing itemChanged, and with it SetVisible; the clamp turns a selection of -1 into row 0.
  const auto fill = [this, list](int select) {
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& r : FAll) {
      auto* item = new QListWidgetItem(r->Caption());
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(r->Visible ? Qt::Checked : Qt::Unchecked);
      list->addItem(item);
    }
    list->setCurrentRow(std::clamp(select, 0, list->count() - 1));
  };
  fill(0);
  // The list is refilled from FAll after SetVisible, so a refused hide shows its box checked
  // again.
  connect(list, &QListWidget::itemChanged, &dialog, [this, list, fill](QListWidgetItem* item) {
    const int index = list->row(item);
    SetVisible(index, item->checkState() == Qt::Checked);
    fill(index);
  });
  connect(add, &QPushButton::clicked, &dialog, [this, fill] {
    AddResource();
    // The new resource is last in FAll, so its row is selected.
    fill(static_cast<int>(FAll.size()) - 1);
  });
  connect(edit, &QPushButton::clicked, &dialog, [this, list, fill] {
    const int index = list->currentRow();
    if (EditResource(index)) fill(index);
  });
  // A double-click does what Edit... does for the current row.
  connect(list, &QListWidget::itemDoubleClicked, &dialog, [edit] { edit->click(); });
  connect(remove, &QPushButton::clicked, &dialog, [this, list, fill] {
    const int index = list->currentRow();
    // Selects the row above the deleted one; fill clamps -1 to row 0.
    if (DeleteResource(index)) fill(index - 1);
  });
  // The list shows no time blocks, so it is not refilled here.
  connect(blocks, &QPushButton::clicked, &dialog, [this] { EditTimeBlocks(); });
  dialog.resize(420, 300);
  dialog.exec();
}

void TPlannerResources::AddMenuEntries() {
  // The entries go into the submenu named "mnuResourcesMenu"; nothing is added when the popup has
  // none.
  QMenu* menu = FDayView->PopupMenu()->findChild<QMenu*>(QStringLiteral("mnuResourcesMenu"));
  if (!menu) return;
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  auto* resources = new QAction(QStringLiteral("Resources..."), menu);
  resources->setObjectName(QStringLiteral("mnuResourcesDialog"));
  connect(resources, &QAction::triggered, this, [this] { ShowResourcesDialog(); });
  auto* blocks = new QAction(QStringLiteral("Time Blocks..."), menu);
  blocks->setObjectName(QStringLiteral("mnuTimeBlocks"));
  connect(blocks, &QAction::triggered, this, [this] { EditTimeBlocks(); });
  menu->insertAction(first, resources);
  menu->insertAction(first, blocks);
  // All three are inserted before the old first action, giving Resources..., Time Blocks..., a
  // separator, then the existing entries. In an empty menu `first` is null, so they are appended.
  menu->insertSeparator(first);
}
