#pragma once
// Views over the dataset models of DataSetModels.h, for the workspace's
// data-bound tree lists and grid.
//
// Both keep the view's current item and the dataset's current record in step
// in both directions: the dataset moving (scroll, post, locate) moves the
// view's current item; the user moving the current item (click, keys) moves
// the dataset. FinishEdit commits an open cell editor, as a data-bound
// control does before its dataset is posted.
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

  // Commits the text of an open cell editor through the model (which posts)
  // and closes the editor. Returns whether an editor was open.
  bool FinishEdit();
  // Expands every node (and remembers them expanded).
  void ExpandAllNodes();
  // Shows (selects) or hides the highlight of the current node; the next
  // move of the dataset shows it again.
  void SetFocusShown(bool shown);
  bool FocusShown() const;

private:
  void FollowDataSet();
  void RestoreExpansion();

  TDataSetTreeModel* FModel = nullptr;
  QSet<QString> FExpandedKeys;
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

  // As TDataTreeView::FinishEdit.
  bool FinishEdit();
  // Whether a row is focused (the dataset stands on a record).
  bool HasFocusedRow() const;

private:
  void FollowDataSet();

  TDataSetTableModel* FModel = nullptr;
  bool FSyncing = false;
};
