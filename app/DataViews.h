#pragma once
// Views over the dataset models of DataSetModels.h, for the workspace's
// data-bound tree lists and grid.
//
// Both keep the view's current item and the dataset's current record in step
// in both directions:
// - the dataset moving (scroll, post, locate) moves the view's current item;
// - the user moving the current item (click, keys) moves the dataset, once
//   the input event is handled. Moving the dataset rebuilds the model, which
//   must not happen in the middle of the view's own click or key handling
//   (the click would get lost). Until then the user's choice is pending: a
//   rebuild in between (an open cell editor committed by the move, say)
//   keeps the user's item current. SyncDataSet moves the dataset at once.
// FinishEdit commits an open cell editor, as a data-bound control does
// before its dataset is posted.
//
// TDataTreeView also remembers which nodes are expanded (by key): the model
// rebuilds itself after every change of its dataset, and the view re-expands
// the same nodes afterwards. Expansion is reported to the model, so that
// icons can show it.
#include <QSet>
#include <QString>
#include <QTableView>
#include <QTreeView>

class TDataSetTableModel;
class TDataSetTreeModel;

class TDataTreeView : public QTreeView {
  Q_OBJECT
public:
  explicit TDataTreeView(QWidget* parent = nullptr);

  // `model` is not owned and must outlive the view's use of it.
  // REQUIRES: called once.
  void SetDataModel(TDataSetTreeModel* model);
  TDataSetTreeModel* DataModel() const { return FModel; }

  // Moves the dataset to the current node now (when the user's move is still
  // pending). Call before reading the dataset's record of the current node.
  void SyncDataSet();
  // Commits the text of an open cell editor through the model (which posts)
  // and closes the editor. Returns whether an editor was open.
  bool FinishEdit();
  // Expands every node (and remembers them expanded).
  void ExpandAllNodes();
  // Shows (selects) or hides the highlight of the current node; the next
  // move of the dataset shows it again.
  void SetFocusShown(bool shown);
  bool FocusShown() const;

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
  void FollowDataSet();
  void RestoreExpansion();

  TDataSetTreeModel* FModel = nullptr;
  QSet<QString> FExpandedKeys;
  QString FPendingKey;  // the node the user moved to; the dataset follows later
  bool FSyncing = false;
};

class TDataGridView : public QTableView {
  Q_OBJECT
public:
  explicit TDataGridView(QWidget* parent = nullptr);

  // `model` is not owned and must outlive the view's use of it.
  // REQUIRES: called once.
  void SetDataModel(TDataSetTableModel* model);
  TDataSetTableModel* DataModel() const { return FModel; }

  // As TDataTreeView.
  void SyncDataSet();
  bool FinishEdit();
  // Whether a row is focused.
  bool HasFocusedRow() const;

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
  void FollowDataSet();

  TDataSetTableModel* FModel = nullptr;
  int FPendingRow = -1;  // the row the user moved to; the dataset follows later
  bool FSyncing = false;
};
