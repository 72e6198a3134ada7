#pragma once
// Qt item models over the engine's datasets, for the data-aware grids and
// trees of the forms. Each model listens to its dataset through a data link:
// a posted, deleted or refreshed record (or a reopened dataset) reloads the
// model; scrolling the dataset reports the new current row so that views can
// follow the dataset's position.
//
// Both models hold a snapshot of the dataset's records (bookmark, key and the
// shown fields), read by one pass over the dataset that restores its position
// afterwards. Journal tables are small (a topics list, a few hundred history
// nodes), so the snapshot keeps the views simple and fast.
//
// Editing a cell puts the dataset on the row's record, edits the field and
// posts, so the tables' before-post rules run as for any other post.
#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "udb/dataset/dbDataSet.h"
#include "udb/dataset/dbDataSource.h"

// One column of a model: its header text and the field it shows.
struct TDataSetColumn {
  QString Title;
  std::string FieldName;
  bool Editable = false;
  bool Hidden = false;  // kept in the row values, not shown as a column
};

// A flat model: one row per record in dataset order.
class TDataSetTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // `source` must outlive the model (or the model is destroyed first).
  TDataSetTableModel(udb::TDataSource& source, std::vector<TDataSetColumn> columns, QObject* parent = nullptr);
  ~TDataSetTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The row of the dataset's current record, or -1 (closed, empty, inserting).
  int CurrentRow() const;
  // Moves the dataset onto the record of `row` (posting a pending edit first).
  void MakeCurrent(int row);
  // Re-reads the snapshot from the dataset.
  void Reload();

signals:
  // The dataset moved to another record (row -1: none).
  void CurrentRowChanged(int row);

private:
  class TLink;
  struct TRow {
    udb::TBookmark Bookmark;
    std::vector<QVariant> Values;  // one per column
  };
  void OnDataSetChanged();
  void OnScrolled();
  static bool SameRows(const std::vector<TRow>& a, const std::vector<TRow>& b);

  udb::TDataSource& FSource;
  std::vector<TDataSetColumn> FColumns;
  std::vector<int> FVisibleColumns;  // indexes into FColumns
  std::vector<TRow> FRows;
  std::unique_ptr<TLink> FLink;
  bool FReloading = false;
};

// A tree model over a dataset whose records name their parent's key
// (key field, parent field; an empty or unknown parent makes a top-level
// node). Children keep dataset order, or are sorted by their first column's
// text when `sorted`.
class TDataSetTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // Values of one record's columns, as given to the icon callback.
  using TIconProvider = std::function<QIcon(const std::vector<QVariant>& values, bool expanded)>;

  TDataSetTreeModel(udb::TDataSource& source, std::string keyField, std::string parentField,
                    std::vector<TDataSetColumn> columns, bool sorted, QObject* parent = nullptr);
  ~TDataSetTreeModel() override;

  void SetIconProvider(TIconProvider provider) { FIconProvider = std::move(provider); }
  // Views report expansion so that icons can depend on it.
  void SetExpanded(const QModelIndex& index, bool expanded);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The key of the node at `index` (empty for an invalid index) and the
  // index of the node with key `key` (column 0; invalid when absent).
  QString KeyAt(const QModelIndex& index) const;
  QModelIndex IndexOfKey(const QString& key) const;
  // A field value of the node at `index` (any column given at construction,
  // hidden ones included), by field name.
  QVariant ValueAt(const QModelIndex& index, const std::string& fieldName) const;
  // The index of the dataset's current record (invalid when none).
  QModelIndex CurrentIndex() const;
  // Moves the dataset onto the node's record (posting a pending edit first).
  void MakeCurrent(const QModelIndex& index);
  void Reload();

signals:
  void CurrentIndexChanged(const QModelIndex& index);

private:
  class TLink;
  struct TNode;
  // The records the tree was last built from, to skip rebuilding when a
  // data-set change announcement changed nothing.
  struct TFlatRecord {
    udb::TBookmark Bookmark;
    QString Key, ParentKey;
    std::vector<QVariant> Values;
  };
  static bool SameNodes(const std::vector<std::unique_ptr<TNode>>& now, const std::vector<TFlatRecord>& before);
  void OnDataSetChanged();
  void OnScrolled();
  TNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(const TNode* node, int column = 0) const;

  udb::TDataSource& FSource;
  std::string FKeyField, FParentField;
  std::vector<TDataSetColumn> FColumns;
  std::vector<int> FVisibleColumns;
  bool FSorted;
  std::unique_ptr<TNode> FRoot;
  std::vector<TFlatRecord> FLastFlat;
  std::unique_ptr<TLink> FLink;
  TIconProvider FIconProvider;
  bool FReloading = false;
};
