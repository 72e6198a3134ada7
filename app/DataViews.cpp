#include "app/DataViews.h"

#include "app/DataSetModels.h"

#include <QHeaderView>
#include <QItemSelectionModel>

// ---- TDataTreeView ---------------------------------------------------------

TDataTreeView::TDataTreeView(QWidget* parent) : QTreeView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
}

void TDataTreeView::SetDataModel(TDataSetTreeModel* model) {
  Q_ASSERT(!FModel && model);
  FModel = model;
  setModel(model);
  connect(model, &TDataSetTreeModel::CurrentIndexChanged, this, &TDataTreeView::FollowDataSet);
  connect(model, &QAbstractItemModel::modelReset, this, &TDataTreeView::RestoreExpansion);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (FSyncing || !current.isValid()) return;
    FSyncing = true;
    FModel->MakeCurrent(current.siblingAtColumn(0));
    FSyncing = false;
  });
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    FExpandedKeys.insert(FModel->KeyAt(index));
    if (!FSyncing) FModel->SetExpanded(index, true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    FExpandedKeys.remove(FModel->KeyAt(index));
    if (!FSyncing) FModel->SetExpanded(index, false);
  });
  RestoreExpansion();
  FollowDataSet();
}

bool TDataTreeView::FinishEdit() {
  if (state() != EditingState) return false;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return false;
  commitData(editor);
  // Posting rebuilds the model, which already took the editor away.
  if (state() == EditingState) closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void TDataTreeView::ExpandAllNodes() {
  if (!FModel) return;
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < FModel->rowCount(parent); ++row) {
      const QModelIndex child = FModel->index(row, 0, parent);
      if (FModel->rowCount(child) == 0) continue;
      expand(child);
      pending.push_back(child);
    }
  }
}

void TDataTreeView::SetFocusShown(bool shown) {
  if (!shown) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex current = currentIndex();
  if (current.isValid())
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TDataTreeView::FocusShown() const { return selectionModel()->hasSelection(); }

void TDataTreeView::FollowDataSet() {
  if (FSyncing) return;
  const QModelIndex current = FModel->CurrentIndex();
  if (!current.isValid()) return;
  FSyncing = true;
  setCurrentIndex(current);
  scrollTo(current);
  FSyncing = false;
}

void TDataTreeView::RestoreExpansion() {
  // The model's own expansion flags survive its rebuild; only the view's
  // state has to be restored, so the model is not told again.
  FSyncing = true;
  const QSet<QString> keys = FExpandedKeys;
  for (const QString& key : keys) {
    const QModelIndex index = FModel->IndexOfKey(key);
    if (index.isValid()) expand(index);
  }
  FSyncing = false;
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
  connect(model, &TDataSetTableModel::CurrentRowChanged, this, &TDataGridView::FollowDataSet);
  connect(model, &QAbstractItemModel::modelReset, this, &TDataGridView::FollowDataSet);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (FSyncing || !current.isValid()) return;
    FSyncing = true;
    FModel->MakeCurrent(current.row());
    FSyncing = false;
  });
  FollowDataSet();
}

bool TDataGridView::FinishEdit() {
  if (state() != EditingState) return false;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return false;
  commitData(editor);
  // Posting rebuilds the model, which already took the editor away.
  if (state() == EditingState) closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

bool TDataGridView::HasFocusedRow() const { return currentIndex().isValid(); }

void TDataGridView::FollowDataSet() {
  if (FSyncing) return;
  const int row = FModel->CurrentRow();
  FSyncing = true;
  if (row < 0) {
    setCurrentIndex(QModelIndex());
  } else {
    setCurrentIndex(FModel->index(row, 0));
    scrollTo(currentIndex());
  }
  FSyncing = false;
}
