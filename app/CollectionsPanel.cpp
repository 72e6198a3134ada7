/*
 * Shows the user's collections as a three-level tree of collections, drawers and markers over the
 * dsCollections data set, with toolbar actions to add, fill and delete nodes. Every command runs
 * inside ErrorReport::Guarded with its own failure message. New nodes go through
 * AppendCollectionNode, which posts a row to tblCollections, the parent having been put into
 * FUser.PendingCollectionParentId beforehand, and then opens the new node's name for editing by
 * FUser.LastNewId. Clicking a marker emits MarkerChosen with its journal date and bookmark, and
 * markers are made from the rich editor's bookmark at the caret.
 */
#include "app/CollectionsPanel.h"

#include "app/AppIcons.h"
#include "app/DataSetModels.h"
#include "app/DataSetScopes.h"
#include "app/DataViews.h"
#include "app/ErrorReport.h"
#include "app/FieldValues.h"
#include "app/MessageBoxes.h"
#include "app/WidgetFactory.h"
#include "app/dUser.h"
#include "app/richtext/RichEditor.h"
#include "udb/dataset/dbPendingPost.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>
#include <vector>

using AppIcons::TTreeImage;

namespace {

// Levels of the collections tree.
constexpr int kCollectionLevel = 0;
// Level values stored in the Level field; the icon provider, ParentForNewNode and
// CollectionClicked all test against them.
constexpr int kDrawerLevel = 1;
constexpr int kMarkerLevel = 2;

const char* const kMsgSelectCollection = "Please first select the collection to add the drawer to";
const char* const kMsgSelectDrawer = "Please first select the drawer to put the marker into";
const char* const kMsgPlaceCursor = "Please first place the cursor onto the topic you wish to add";
const char* const kMsgDeleteItem = "Really delete the selected item?";

// Messages are UTF-8 C strings, turned into QString only when shown.
QString Text(const char* text) { return QString::fromUtf8(text); }

// Keys of the node at `index` and of all nodes below it, parents first.
QStringList SubtreeKeys(const TDataSetTreeModel& model, const QModelIndex& index) {
  QStringList keys;
  std::vector<QModelIndex> pending{index};
  while (!pending.empty()) {
    const QModelIndex node = pending.back();
    pending.pop_back();
    keys << model.KeyAt(node);
    for (int row = 0; row < model.rowCount(node); ++row)
      pending.push_back(model.index(row, 0, node));
  }
  return keys;
}

}  // namespace

// Wires the toolbar, the tree view over the collections model and the four guarded commands; the
// panel keeps references to the user module and editor, which must outlive it.
TCollectionsPanel::TCollectionsPanel(TdmUser& user, TRichEditor& editor, QWidget* parent)
    : QWidget(parent), FUser(user), FEditor(editor) {
  setObjectName(QStringLiteral("tsCollections"));
  tbrCollections = NewPanelToolBar(this, "tbrCollections");
  actNewCollection =
      NewAction(this, "actNewCollection", "New Collection", "Create a new collection",
                AppIcons::TreeIcon(TTreeImage::Collection));
  // The command adds a drawer; its tool tip and status text say the same.
  actNewShelf = NewAction(this, "actNewShelf", "New Shelf", "Add a new drawer",
                          AppIcons::TreeIcon(TTreeImage::Drawer));
  actAddTopic = NewAction(this, "actAddTopic", "Add selected topic",
                          "Add the selected topic to the current drawer",
                          AppIcons::TreeIcon(TTreeImage::Marker));
  actDeleteCollectionItem =
      NewAction(this, "actDeleteCollectionItem", "Delete", "Delete the selected collection item",
                AppIcons::ThemeIcon(QStringLiteral("edit-delete")));
  for (QAction* action : {actNewCollection, actNewShelf, actAddTopic, actDeleteCollectionItem})
    tbrCollections->addAction(action);
  // The shelf's tool button speaks of drawers, as the tree shows them.
  if (QWidget* button = tbrCollections->widgetForAction(actNewShelf))
    button->setToolTip(QStringLiteral("Add a new drawer"));

  tlstCollections = new TDataTreeView(this);
  tlstCollections->setObjectName(QStringLiteral("tlstCollections"));
  tlstCollections->setEditTriggers(QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed);
  FModel = new TDataSetTreeModel(FUser.dsCollections, "Id", "ParentId",
                                 {{QStringLiteral("Collection"), "Name", true, false},
                                  {QStringLiteral("Level"), "Level", false, true}},
                                 true, this);
  // Values: Name, Level.
  FModel->SetIconProvider([](const std::vector<QVariant>& values, bool) {
    // Values come in the model's column order, Name then Level; a row with fewer values, or an
    // unknown level, gets no icon.
    if (values.size() < 2) return QIcon();
    switch (values[1].toInt()) {
      case kCollectionLevel: return AppIcons::TreeIcon(TTreeImage::Collection);
      case kDrawerLevel: return AppIcons::TreeIcon(TTreeImage::Drawer);
      case kMarkerLevel: return AppIcons::TreeIcon(TTreeImage::Marker);
      default: return QIcon();
    }
  });
  tlstCollections->SetDataModel(FModel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbrCollections);
  layout->addWidget(tlstCollections, 1);

  connect(tlstCollections, &QTreeView::clicked, this, &TCollectionsPanel::CollectionClicked);
  // Turns a member command into a slot that runs it under ErrorReport::Guarded, so a failure shows
  // the given message instead of escaping the signal.
  const auto guarded = [this](void (TCollectionsPanel::*command)(), const char* failure) {
    return [this, command, failure] {
      ErrorReport::Guarded(this, Text(failure), [this, command] { (this->*command)(); });
    };
  };
  connect(actNewCollection, &QAction::triggered, this,
          guarded(&TCollectionsPanel::NewCollection, "The collection could not be created."));
  connect(actNewShelf, &QAction::triggered, this,
          guarded(&TCollectionsPanel::NewShelf, "The drawer could not be created."));
  connect(actAddTopic, &QAction::triggered, this,
          guarded(&TCollectionsPanel::AddSelectedTopic, "The marker could not be created."));
  connect(actDeleteCollectionItem, &QAction::triggered, this,
          guarded(&TCollectionsPanel::DeleteCollectionItem, "The item could not be deleted."));
}

// Finishing the edit can rebuild the tree, so the current index is read only after the edit is
// posted and the view is synced with the data set; column 0 is returned whichever column was
// current.
QModelIndex TCollectionsPanel::FocusedCollectionNode() {
  // A name being edited is posted first; the post rebuilds the tree.
  tlstCollections->FinishEdit();
  tlstCollections->SyncDataSet();
  return tlstCollections->currentIndex().siblingAtColumn(0);
}

// Callers set or clear FUser.PendingCollectionParentId first; the row is appended and posted
// inside the TPendingPost scope, and the bookmark field is written only when one is given.
// Afterwards the row whose key is FUser.LastNewId is opened for renaming.
void TCollectionsPanel::AppendCollectionNode(const QString& name, int level,
                                             const QString& bookmark) {
  udb::TUdbTable& collections = FUser.tblCollections;
  collections.Append();
  {
    udb::TPendingPost pending(collections);
    SetFieldText(*collections.FieldByName("Name"), name);
    if (!bookmark.isEmpty()) SetFieldText(*collections.FieldByName("Bookmark"), bookmark);
    collections.FieldByName("Level")->SetAsInteger(level);
    pending.Post();
  }
  StartEditingNewCollectionNode();
}

void TCollectionsPanel::NewCollection() {
  tlstCollections->FinishEdit();
  // Cleared so the new collection gets no parent and sits at the top of the tree.
  FUser.PendingCollectionParentId.clear();
  AppendCollectionNode(QStringLiteral("New Collection"), kCollectionLevel);
}

// Accepts a focused node at parentLevel, whose Id becomes the parent, or one level below, whose
// ParentId is used so the new node becomes its sibling. With parentLevel 0, a focused drawer
// (level 1) yields its collection; a focused marker (level 2) is refused with the message. No
// focus returns nothing, silently.
std::optional<QString> TCollectionsPanel::ParentForNewNode(int parentLevel, const char* refusal) {
  const QModelIndex focused = FocusedCollectionNode();
  if (!focused.isValid()) return std::nullopt;
  // Moves the data set onto the focused row so the field reads below see that node.
  FModel->MakeCurrent(focused);
  const udb::TUdbTable& collections = FUser.tblCollections;
  const int level = IntField(collections, "Level");
  if (level != parentLevel && level != parentLevel + 1) {
    ShowError(this, Text(refusal));
    return std::nullopt;
  }
  // A node of the new node's level focused: the new node becomes its sibling.
  return TextField(collections, level == parentLevel ? "Id" : "ParentId");
}

void TCollectionsPanel::NewShelf() {
  const std::optional<QString> parent = ParentForNewNode(kCollectionLevel, kMsgSelectCollection);
  if (!parent) return;
  FUser.PendingCollectionParentId = *parent;
  AppendCollectionNode(QStringLiteral("New Drawer"), kDrawerLevel);
}

void TCollectionsPanel::AddSelectedTopic() {
  const std::optional<QString> parent = ParentForNewNode(kDrawerLevel, kMsgSelectDrawer);
  if (!parent) return;
  // Spaces around the bookmark are dropped; a bookmark of only blanks counts as none.
  const QString bookmark = FEditor.BookmarkAtCaret().trimmed();
  if (bookmark.isEmpty()) {
    ShowError(this, Text(kMsgPlaceCursor));
    return;
  }
  FUser.PendingCollectionParentId = *parent;
  // The marker is named after the bookmark and the current journal date, joined by " - ", and
  // keeps the bookmark for CollectionClicked.
  AppendCollectionNode(
      bookmark + QStringLiteral(" - ") + TdmUser::ShortDateText(FUser.CurrentDate()), kMarkerLevel,
      bookmark);
}

void TCollectionsPanel::StartEditingNewCollectionNode() {
  const QModelIndex index = FModel->IndexOfKey(FUser.LastNewId);
  // If the new row is not in the tree, nothing is put into edit mode.
  if (!index.isValid()) return;
  tlstCollections->setFocus();
  tlstCollections->setCurrentIndex(index);
  tlstCollections->edit(index);
}

void TCollectionsPanel::DeleteCollectionItem() {
  const QModelIndex focused = FocusedCollectionNode();
  if (!focused.isValid()) return;
  // The node goes with everything below it: a drawer or marker left without
  // its parent would turn up at the top of the tree.
  const QStringList keys = SubtreeKeys(*FModel, focused);
  if (!Confirm(this, Text(kMsgDeleteItem))) return;
  udb::TUdbTable& collections = FUser.tblCollections;
  const TControlsSuspended suspended(collections);
  // Deleting in reverse order removes children before their parents; a key no longer found by
  // Locate is skipped. TControlsSuspended is held for the whole loop.
  for (auto key = keys.crbegin(); key != keys.crend(); ++key)
    if (collections.Locate("Id", {base::TVariant(key->toStdString())}, 0)) collections.Delete();
}

void TCollectionsPanel::CollectionClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  FModel->MakeCurrent(index.siblingAtColumn(0));
  const udb::TUdbTable& collections = FUser.tblCollections;
  // Clicks on collections and drawers, or on an empty table, emit nothing; only markers lead to a
  // journal date and bookmark.
  if (collections.IsEmpty() || IntField(collections, "Level") != kMarkerLevel) return;
  emit MarkerChosen(DateField(collections, "JournalDate"), TextField(collections, "Bookmark"));
}
