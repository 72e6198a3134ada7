/*
 * Two Qt views, a tree and a grid, that keep the view's current item and the dataset's current
 * record in step. Moves of the dataset reach the view through the model's signals (the
 * current-index or current-row signal, and modelReset), which call FollowDataSet; it sets the
 * view's current item with FSyncing raised, so currentChanged does not take it for a user move. A
 * move by the user only records a pending key or row and starts a zero-delay timer, whose
 * SyncDataSet calls the model's MakeCurrent after the input event has been handled. The tree view
 * also keeps the keys of its expanded nodes and re-expands them after every model reset.
 * SetDataModel must come first, since every other method reads FModel unchecked.
 */
#include "app/DataViews.h"

#include "app/DataSetModels.h"

#include <QHeaderView>
#include <QTimer>

#include <vector>

// ---- TDataTreeView ---------------------------------------------------------

TDataTreeView::TDataTreeView(QWidget* parent) : QTreeView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
}

void TDataTreeView::SetDataModel(TDataSetTreeModel* model) {
  // A second call, or a null model, would break the single set of connections the other methods
  // depend on.
  Q_ASSERT(!FModel && model);
  FModel = model;
  setModel(model);
  connect(model, &QAbstractItemModel::modelReset, this, &TDataTreeView::RestoreExpansion);
  connect(model, &TDataSetTreeModel::CurrentIndexChanged, this, &TDataTreeView::FollowDataSet);
  // The key is always recorded so that the node can be re-expanded after a rebuild; the model is
  // told only about expansions that are not made while FSyncing is raised.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    FExpandedKeys.insert(FModel->KeyAt(index));
    if (!FSyncing) FModel->SetExpanded(index, true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    FExpandedKeys.remove(FModel->KeyAt(index));
    if (!FSyncing) FModel->SetExpanded(index, false);
  });
  // Runs once at once, so a model that already holds records shows the remembered expansion and
  // the dataset's position without waiting for a signal.
  RestoreExpansion();
  FollowDataSet();
}

void TDataTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Current items set by FollowDataSet (FSyncing raised) and invalid indexes are not moves of the
  // user.
  const bool byUser = !FSyncing && current.isValid();
  // Taken before the base class runs: it may commit an open editor, whose
  // post rebuilds the model and invalidates `current`.
  if (byUser) FPendingKey = FModel->KeyAt(current.siblingAtColumn(0));
  QTreeView::currentChanged(current, previous);
  // The timer fires after the input event has returned to the event loop. Several moves within one
  // event leave only the last key pending; later runs of SyncDataSet find it empty and return.
  if (byUser) QTimer::singleShot(0, this, &TDataTreeView::SyncDataSet);
}

void TDataTreeView::SyncDataSet() {
  if (FPendingKey.isEmpty()) return;
  // The key is looked up again because a rebuild may have happened since it was taken, making any
  // earlier index stale.
  const QModelIndex target = FModel->IndexOfKey(FPendingKey);
  // Cleared before MakeCurrent, so a FollowDataSet run from the model's signals follows the
  // dataset's new position and no longer the pending key.
  FPendingKey.clear();
  if (!target.isValid()) return;
  FSyncing = true;
  FModel->MakeCurrent(target);
  FSyncing = false;
  // Brings the view to wherever the dataset ended up after the move.
  FollowDataSet();
}

bool TDataTreeView::FinishEdit() {
  if (state() != EditingState) return false;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return false;
  commitData(editor);
  // Commit may already have ended the editing state; the closeEditor override below then returns
  // without doing anything.
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void TDataTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // A committed edit posts, and the post rebuilds the model, which already
  // released the editor: nothing is left to close.
  if (state() != EditingState) return;
  QTreeView::closeEditor(editor, hint);
}

void TDataTreeView::ExpandAllNodes() {
  if (!FModel) return;
  // Depth-first walk with an explicit stack of parents, starting at the invisible root. Each
  // expand fires the expanded signal, so the node's key is recorded and the model is told.
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < FModel->rowCount(parent); ++row) {
      const QModelIndex child = FModel->index(row, 0, parent);
      // Nodes without children are neither expanded nor walked.
      if (FModel->rowCount(child) == 0) continue;
      expand(child);
      pending.push_back(child);
    }
  }
}

void TDataTreeView::SetFocusShown(bool shown) {
  if (!shown) {
    // Only the highlight goes away; the current index stays, so FocusShown becomes false while
    // currentIndex is still valid.
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex current = currentIndex();
  if (current.isValid())
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TDataTreeView::FocusShown() const { return selectionModel()->hasSelection(); }

void TDataTreeView::FollowDataSet() {
  // A pending choice of the user wins over the dataset's position.
  const QModelIndex target = FPendingKey.isEmpty() ? FModel->CurrentIndex() : FModel->IndexOfKey(FPendingKey);
  // An invalid target leaves the current item as it is; an unchanged one saves a needless
  // setCurrentIndex and scroll.
  if (!target.isValid() || target == currentIndex()) return;
  // Restored rather than reset to false, because FollowDataSet also runs nested inside
  // SyncDataSet, where FSyncing must stay raised until SyncDataSet lowers it.
  const bool wasSyncing = FSyncing;
  FSyncing = true;
  setCurrentIndex(target);
  scrollTo(target);
  FSyncing = wasSyncing;
}

void TDataTreeView::RestoreExpansion() {
  // The model's own expansion flags survive its rebuild; only the view's
  // state has to be restored, so the model is not told again.
  const bool wasSyncing = FSyncing;
  FSyncing = true;
  // Iterates over a copy, because every expand runs the expanded handler, which inserts into
  // FExpandedKeys.
  const QSet<QString> keys = FExpandedKeys;
  for (const QString& key : keys) {
    const QModelIndex index = FModel->IndexOfKey(key);
    // Keys whose nodes are gone stay in the set, so such a node is expanded again if it comes
    // back.
    if (index.isValid()) expand(index);
  }
  FSyncing = wasSyncing;
}

// ---- TDataGridView ---------------------------------------------------------

TDataGridView::TDataGridView(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
}

void TDataGridView::SetDataModel(TDataSetTableModel* model) {
  Q_ASSERT(!FModel && model);
  FModel = model;
  setModel(model);
  // The grid has no expansion to restore, so a reset is handled like a move of the dataset.
  connect(model, &TDataSetTableModel::CurrentRowChanged, this, &TDataGridView::FollowDataSet);
  connect(model, &QAbstractItemModel::modelReset, this, &TDataGridView::FollowDataSet);
  FollowDataSet();
}

void TDataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  const bool byUser = !FSyncing && current.isValid();
  // Taken before the base class runs (see TDataTreeView::currentChanged).
  if (byUser) FPendingRow = current.row();
  QTableView::currentChanged(current, previous);
  if (byUser) QTimer::singleShot(0, this, &TDataGridView::SyncDataSet);
}

void TDataGridView::SyncDataSet() {
  if (FPendingRow < 0) return;
  const int row = FPendingRow;
  FPendingRow = -1;
  // A pending row past the end, after a delete shrank the model for example, is dropped.
  if (row >= FModel->rowCount()) return;
  FSyncing = true;
  FModel->MakeCurrent(row);
  FSyncing = false;
  FollowDataSet();
}

bool TDataGridView::FinishEdit() {
  if (state() != EditingState) return false;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return false;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void TDataGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // As in TDataTreeView.
  if (state() != EditingState) return;
  QTableView::closeEditor(editor, hint);
}

bool TDataGridView::HasFocusedRow() const { return currentIndex().isValid(); }

void TDataGridView::FollowDataSet() {
  // A pending choice of the user wins over the dataset's position.
  const int row = FPendingRow >= 0 && FPendingRow < FModel->rowCount() ? FPendingRow : FModel->CurrentRow();
  const QModelIndex target = row < 0 ? QModelIndex() : FModel->index(row, 0);
  // Unlike the tree, an invalid target is applied, which clears the view's current cell when the
  // dataset has no current row.
  if (target == currentIndex()) return;
  const bool wasSyncing = FSyncing;
  FSyncing = true;
  setCurrentIndex(target);
  if (target.isValid()) scrollTo(target);
  FSyncing = wasSyncing;
}
