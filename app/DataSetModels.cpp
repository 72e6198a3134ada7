/*
 * Implements both models on one pattern: a data link (TLink) forwards the dataset's notifications,
 * change notices rebuild a snapshot through Reload, and scroll notices only emit the current-row
 * or current-index signal. Reload reads every record with ScanDataSet and skips the rebuild when
 * the new snapshot equals the last one. FReloading keeps the moves made during a scan from calling
 * Reload again. A view's edit goes through setData: MakeCurrent moves the dataset, StoreFieldValue
 * writes the field, and the post inside PostEdit triggers the reload. The tree model also links
 * records by key and parent key, cuts cycles, sorts siblings on request and restores expansion by
 * key.
 */
#include "app/DataSetModels.h"

#include "app/ErrorReport.h"

#include <QCollator>
#include <QDate>
#include <QHash>

#include <algorithm>

#include "base/DateTime.h"
#include "base/ScopeGuard.h"
#include "udb/dataset/dbFields.h"

namespace {

// Runs an edit the view asked for (setData comes from an item delegate, deep
// inside Qt): an engine error (a record another process holds, say) cancels
// the pending edit, is told to the user, and the view keeps the old value.
template <typename F>
bool PostEdit(udb::TDataSet& dataSet, F&& edit) {
  // Only std::exception is caught here; anything else thrown by `edit` passes on to Qt's caller
  // unchanged.
  try {
    edit();
    return true;
  } catch (const std::exception& error) {
    // Cancel has its own guard so that a second failure while cancelling cannot replace the
    // original error, which is still reported below.
    try {
      if (dataSet.State() == udb::dsEdit || dataSet.State() == udb::dsInsert) dataSet.Cancel();
    } catch (...) {
    }
    ErrorReport::Show(nullptr, QStringLiteral("The change could not be saved."), error);
  }
  return false;
}


// A field's value as Qt shows it: text for strings and memos, numbers,
// booleans, dates as QDate; null as an invalid QVariant.
QVariant FieldValue(const udb::TField& field) {
  // Null is checked before the type switch, so a null field of any type reaches the view as an
  // invalid QVariant and not as whatever the typed getter returns.
  if (field.IsNull()) return QVariant();
  switch (field.DataType()) {
    case udb::ftSmallint:
    case udb::ftInteger:
    case udb::ftWord:
    case udb::ftAutoInc:
      return field.AsInteger();
    case udb::ftBoolean:
      return field.AsBoolean();
    case udb::ftFloat:
    case udb::ftCurrency:
      return field.AsFloat();
    // Only ftDate becomes a QDate. Any other date-like type falls through to the text branch
    // below.
    case udb::ftDate: {
      int y = 0, m = 0, d = 0;
      base::DecodeDate(field.AsDateTime(), y, m, d);
      return QDate(y, m, d);
    }
    default:
      return QString::fromUtf8(field.AsString());
  }
}

// Writes an edited cell value into `field` (text for everything but
// numbers and booleans).
void StoreFieldValue(udb::TField& field, const QVariant& value) {
  // An invalid value or an empty string clears the field to null, so erasing a cell's text stores
  // null rather than an empty string. This mirrors FieldValue, which shows null as an invalid
  // QVariant.
  if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
    field.Clear();
    return;
  }
  switch (field.DataType()) {
    case udb::ftSmallint:
    case udb::ftInteger:
    case udb::ftWord:
      field.SetAsInteger(value.toInt());
      break;
    case udb::ftBoolean:
      field.SetAsBoolean(value.toBool());
      break;
    case udb::ftFloat:
    case udb::ftCurrency:
      field.SetAsFloat(value.toDouble());
      break;
    default:
      field.SetAsString(value.toString().toUtf8().toStdString());
      break;
  }
}

// Maps view column positions to FColumns indexes. For columns {A, B hidden, C} the result is {0,
// 2}, so view column 1 reads FColumns[2].
std::vector<int> VisibleColumnsOf(const std::vector<TDataSetColumn>& columns) {
  std::vector<int> visible;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    if (!columns[i].Hidden) visible.push_back(i);
  return visible;
}

// Whether `bookmark` still names a record. A bookmark of a record deleted
// meanwhile may point past the end of a file that shrank or at a reused
// block; the engine's check may raise then, which counts as "gone".
bool StillValid(udb::TDataSet& dataSet, const udb::TBookmark& bookmark) {
  try {
    return dataSet.BookmarkValid(bookmark);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads every record of `dataSet` in its order, restoring the position
// afterwards. `visit` receives each record while it is the active one.
// Does nothing unless the dataset is open and browsing (a pending edit or
// insert must not be posted or lost by a view refreshing itself).
template <typename Visit>
bool ScanDataSet(udb::TDataSet& dataSet, Visit visit) {
  // Returning false lets Reload tell "not scanned because editing" apart from "scanned an empty
  // dataset".
  if (dataSet.State() != udb::dsBrowse) return false;
  const udb::TBookmark saved = dataSet.GetBookmark();
  // The catch re-enables controls before rethrowing, so a failed read never leaves the dataset's
  // controls disabled.
  dataSet.DisableControls();
  try {
    dataSet.First();
    while (!dataSet.Eof()) {
      visit(dataSet);
      dataSet.Next();
    }
    // When the saved record vanished or no bookmark was taken, the dataset ends on its first
    // record instead of at Eof.
    if (!saved.empty() && StillValid(dataSet, saved)) dataSet.GotoBookmark(saved);
    else dataSet.First();
  } catch (...) {
    dataSet.EnableControls();
    throw;
  }
  dataSet.EnableControls();
  return true;
}

// Moves `dataSet` to `bookmark`, finishing a pending edit first.
void MoveDataSetTo(udb::TDataSet& dataSet, const udb::TBookmark& bookmark) {
  // An empty bookmark belongs to no record, so the dataset is left untouched.
  if (!dataSet.Active() || bookmark.empty()) return;
  // This posts a pending edit or insert before the move. A failure there propagates to the caller;
  // from setData that caller is PostEdit.
  dataSet.CheckBrowseMode();
  // Skipping a move onto the record already current avoids an extra scroll notification.
  if (dataSet.GetBookmark() == bookmark) return;
  if (StillValid(dataSet, bookmark)) dataSet.GotoBookmark(bookmark);
}

}  // namespace

// Compares row by row, including bookmarks and hidden values, so a reordering also counts as a
// change.
bool TDataSetTableModel::SameRows(const std::vector<TRow>& a, const std::vector<TRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Bookmark != b[i].Bookmark || a[i].Values != b[i].Values) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The data link both models use: it forwards the dataset's notifications.

class TDataSetTableModel::TLink : public udb::TDataLink {
public:
  explicit TLink(TDataSetTableModel& model) : FModel(model) {}

protected:
  // Opening or closing the dataset, changed records and layout changes all rebuild the snapshot.
  // Scrolling only reports the new position.
  void ActiveChanged() override { FModel.OnDataSetChanged(); }
  void DataSetChanged() override { FModel.OnDataSetChanged(); }
  void DataSetScrolled(int) override { FModel.OnScrolled(); }
  void LayoutChanged() override { FModel.OnDataSetChanged(); }
  void EditingChanged() override {
    // Leaving edit or insert state by post or cancel is followed by a
    // data-set change; entering it changes nothing visible yet.
  }

private:
  TDataSetTableModel& FModel;
};

// The link is attached before the first Reload, so every later notification reaches a filled
// model.
TDataSetTableModel::TDataSetTableModel(udb::TDataSource& source, std::vector<TDataSetColumn> columns,
                                       QObject* parent)
    : QAbstractTableModel(parent), FSource(source), FColumns(std::move(columns)) {
  FVisibleColumns = VisibleColumnsOf(FColumns);
  FLink = std::make_unique<TLink>(*this);
  FLink->SetDataSource(&FSource);
  Reload();
}

// Detaching the link first stops notifications from reaching a model that is being destroyed.
TDataSetTableModel::~TDataSetTableModel() { FLink->SetDataSource(nullptr); }

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FVisibleColumns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
  // The bounds check rejects indexes that are stale after a reset shrank the snapshot.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // Values holds one entry per FColumns entry, hidden ones included, so the view column is mapped
  // through FVisibleColumns.
  return FRows[index.row()].Values[FVisibleColumns[index.column()]];
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return FColumns[FVisibleColumns[section]].Title;
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (FColumns[FVisibleColumns[index.column()]].Editable) f |= Qt::ItemIsEditable;
  return f;
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Read-only columns and roles other than EditRole are refused before the dataset is touched.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  udb::TDataSet* dataSet = FSource.DataSet();
  if (!dataSet || !dataSet->Active()) return false;
  const TDataSetColumn& column = FColumns[FVisibleColumns[index.column()]];
  return PostEdit(*dataSet, [&] {
    MakeCurrent(index.row());
    udb::TField* field = dataSet->FieldByName(column.FieldName);
    if (dataSet->State() == udb::dsBrowse) dataSet->Edit();
    StoreFieldValue(*field, value);
    dataSet->Post();  // reloads the snapshot through the link
  });
}

int TDataSetTableModel::CurrentRow() const {
  udb::TDataSet* dataSet = FSource.DataSet();
  // Found by a linear search of the snapshot's bookmarks, so each scroll notice costs one pass
  // over FRows.
  if (!dataSet || dataSet->State() != udb::dsBrowse || dataSet->IsEmpty()) return -1;
  const udb::TBookmark current = dataSet->GetBookmark();
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Bookmark == current) return static_cast<int>(i);
  return -1;
}

void TDataSetTableModel::MakeCurrent(int row) {
  udb::TDataSet* dataSet = FSource.DataSet();
  if (!dataSet || row < 0 || row >= rowCount()) return;
  MoveDataSetTo(*dataSet, FRows[row].Bookmark);
}

void TDataSetTableModel::Reload() {
  // A scan moves the dataset, and the link would otherwise call back into Reload partway through
  // the scan.
  if (FReloading) return;
  FReloading = true;
  std::vector<TRow> rows;
  udb::TDataSet* dataSet = FSource.DataSet();
  bool scanned = true;
  {
    // The flag is cleared when this block ends, even on a throw. That is before the reset and the
    // signals, so handlers that change the dataset there reach Reload again.
    base::TScopeExit reloaded([this] { FReloading = false; });
    if (dataSet && dataSet->Active())
      scanned = ScanDataSet(*dataSet, [&](udb::TDataSet& ds) {
        TRow row;
        row.Bookmark = ds.GetBookmark();
        for (const TDataSetColumn& c : FColumns) {
          udb::TField* field = ds.FindField(c.FieldName);
          row.Values.push_back(field ? FieldValue(*field) : QVariant());
        }
        rows.push_back(std::move(row));
      });
  }
  if (!scanned) return;  // editing: keep the snapshot until the post
  // Moving the dataset (a locate, a bookmark) announces a data-set change
  // too; when nothing changed, views keep their state and only follow the
  // position.
  if (SameRows(rows, FRows)) {
    emit CurrentRowChanged(CurrentRow());
    return;
  }
  // A full reset rather than row inserts or removals: views lose their current index, and the
  // signal below lets them select the dataset's row again.
  beginResetModel();
  FRows = std::move(rows);
  endResetModel();
  emit CurrentRowChanged(CurrentRow());
}

void TDataSetTableModel::OnDataSetChanged() {
  if (!FReloading) Reload();
}

void TDataSetTableModel::OnScrolled() {
  if (!FReloading) emit CurrentRowChanged(CurrentRow());
}

// ---------------------------------------------------------------------------

struct TDataSetTreeModel::TNode {
  TNode* Parent = nullptr;
  std::vector<std::unique_ptr<TNode>> Children;
  QString Key;
  QString ParentKey;
  udb::TBookmark Bookmark;
  std::vector<QVariant> Values;  // one per column
  // Set by views through SetExpanded and carried across reloads by key. It affects only the icon
  // callback.
  bool Expanded = false;
  // Found by a linear search of the parent's children, so parent() and IndexOfNode cost
  // O(siblings). The root reports 0.
  int Row() const {
    if (!Parent) return 0;
    for (std::size_t i = 0; i < Parent->Children.size(); ++i)
      if (Parent->Children[i].get() == this) return static_cast<int>(i);
    return 0;
  }
};

// Compares against FLastFlat, the previous scan in dataset order, and not against the built tree,
// whose order was changed by linking and sorting.
bool TDataSetTreeModel::SameNodes(const std::vector<std::unique_ptr<TNode>>& now,
                                  const std::vector<TFlatRecord>& before) {
  if (now.size() != before.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const TFlatRecord& b = before[i];
    if (now[i]->Bookmark != b.Bookmark || now[i]->Key != b.Key || now[i]->ParentKey != b.ParentKey ||
        now[i]->Values != b.Values)
      return false;
  }
  return true;
}

class TDataSetTreeModel::TLink : public udb::TDataLink {
public:
  explicit TLink(TDataSetTreeModel& model) : FModel(model) {}

protected:
  void ActiveChanged() override { FModel.OnDataSetChanged(); }
  void DataSetChanged() override { FModel.OnDataSetChanged(); }
  void DataSetScrolled(int) override { FModel.OnScrolled(); }
  void LayoutChanged() override { FModel.OnDataSetChanged(); }

private:
  TDataSetTreeModel& FModel;
};

TDataSetTreeModel::TDataSetTreeModel(udb::TDataSource& source, std::string keyField, std::string parentField,
                                     std::vector<TDataSetColumn> columns, bool sorted, QObject* parent)
    : QAbstractItemModel(parent),
      FSource(source),
      FKeyField(std::move(keyField)),
      FParentField(std::move(parentField)),
      FColumns(std::move(columns)),
      FSorted(sorted),
      FRoot(std::make_unique<TNode>()) {
  FVisibleColumns = VisibleColumnsOf(FColumns);
  FLink = std::make_unique<TLink>(*this);
  FLink->SetDataSource(&FSource);
  Reload();
}

TDataSetTreeModel::~TDataSetTreeModel() { FLink->SetDataSource(nullptr); }

TDataSetTreeModel::TNode* TDataSetTreeModel::NodeOf(const QModelIndex& index) const {
  // An invalid index stands for the invisible root. A valid one carries its TNode pointer, which
  // stays good only until the next reset destroys the nodes.
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TDataSetTreeModel::IndexOfNode(const TNode* node, int column) const {
  if (!node || node == FRoot.get()) return {};
  return createIndex(node->Row(), column, const_cast<TNode*>(node));
}

QModelIndex TDataSetTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const TNode* p = NodeOf(parent);
  // The column range is the same for every parent. The row is checked against this parent's
  // children.
  if (row < 0 || row >= static_cast<int>(p->Children.size()) || column < 0 || column >= columnCount()) return {};
  return createIndex(row, column, p->Children[row].get());
}

QModelIndex TDataSetTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOfNode(NodeOf(child)->Parent);
}

int TDataSetTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt's tree views expect.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(NodeOf(parent)->Children.size());
}

int TDataSetTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(FVisibleColumns.size()); }

QVariant TDataSetTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TNode* node = NodeOf(index);
  if (role == Qt::DisplayRole || role == Qt::EditRole) return node->Values[FVisibleColumns[index.column()]];
  // The icon provider receives every column value, hidden ones too, plus the node's expansion
  // flag.
  if (role == Qt::DecorationRole && index.column() == 0 && FIconProvider)
    return FIconProvider(node->Values, node->Expanded);
  return {};
}

QVariant TDataSetTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return FColumns[FVisibleColumns[section]].Title;
}

Qt::ItemFlags TDataSetTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (FColumns[FVisibleColumns[index.column()]].Editable) f |= Qt::ItemIsEditable;
  return f;
}

bool TDataSetTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  udb::TDataSet* dataSet = FSource.DataSet();
  if (!dataSet || !dataSet->Active()) return false;
  // The key is read from the snapshot before the dataset moves, so the check below can confirm
  // that the move landed on this node's record.
  const QString key = KeyAt(index);
  const TDataSetColumn& column = FColumns[FVisibleColumns[index.column()]];
  bool found = true;
  const bool posted = PostEdit(*dataSet, [&] {
    MakeCurrent(index);
    // If the bookmark no longer named a record, MoveDataSetTo left the dataset elsewhere. Its key
    // then differs, nothing is written and setData returns false.
    if (QString::fromUtf8(dataSet->FieldByName(FKeyField)->AsString()) != key) {
      found = false;
      return;
    }
    if (dataSet->State() == udb::dsBrowse) dataSet->Edit();
    StoreFieldValue(*dataSet->FieldByName(column.FieldName), value);
    dataSet->Post();  // reloads the tree through the link
  });
  return posted && found;
}

void TDataSetTreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
  if (!index.isValid()) return;
  TNode* node = NodeOf(index);
  // An unchanged flag emits nothing. A change repaints only the decoration of column 0.
  if (node->Expanded == expanded) return;
  node->Expanded = expanded;
  const QModelIndex first = IndexOfNode(node, 0);
  emit dataChanged(first, first, {Qt::DecorationRole});
}

QString TDataSetTreeModel::KeyAt(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index)->Key : QString();
}

// Depth-first search of the whole tree with an explicit stack. It returns the first node met whose
// key matches.
QModelIndex TDataSetTreeModel::IndexOfKey(const QString& key) const {
  if (key.isEmpty()) return {};
  std::vector<const TNode*> stack{FRoot.get()};
  while (!stack.empty()) {
    const TNode* node = stack.back();
    stack.pop_back();
    for (const auto& child : node->Children) {
      if (child->Key == key) return IndexOfNode(child.get());
      stack.push_back(child.get());
    }
  }
  return {};
}

// Searches all FColumns, not only the visible ones. The first column with that field name wins,
// and an unknown name gives an invalid QVariant.
QVariant TDataSetTreeModel::ValueAt(const QModelIndex& index, const std::string& fieldName) const {
  if (!index.isValid()) return {};
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].FieldName == fieldName) return NodeOf(index)->Values[i];
  return {};
}

QModelIndex TDataSetTreeModel::CurrentIndex() const {
  udb::TDataSet* dataSet = FSource.DataSet();
  if (!dataSet || dataSet->State() != udb::dsBrowse || dataSet->IsEmpty()) return {};
  // The current record is matched by key, not by bookmark, through a full IndexOfKey traversal.
  udb::TField* key = dataSet->FindField(FKeyField);
  return key ? IndexOfKey(QString::fromUtf8(key->AsString())) : QModelIndex();
}

void TDataSetTreeModel::MakeCurrent(const QModelIndex& index) {
  udb::TDataSet* dataSet = FSource.DataSet();
  if (!dataSet || !index.isValid()) return;
  MoveDataSetTo(*dataSet, NodeOf(index)->Bookmark);
}

void TDataSetTreeModel::Reload() {
  if (FReloading) return;
  FReloading = true;
  // Remember which keys were expanded, so a reload keeps the view's state.
  std::vector<QString> expanded;
  {
    std::vector<const TNode*> stack{FRoot.get()};
    while (!stack.empty()) {
      const TNode* node = stack.back();
      stack.pop_back();
      if (node->Expanded) expanded.push_back(node->Key);
      for (const auto& c : node->Children) stack.push_back(c.get());
    }
  }
  std::vector<std::unique_ptr<TNode>> flat;
  udb::TDataSet* dataSet = FSource.DataSet();
  bool scanned = true;
  {
    base::TScopeExit reloaded([this] { FReloading = false; });
    if (dataSet && dataSet->Active())
      scanned = ScanDataSet(*dataSet, [&](udb::TDataSet& ds) {
        auto node = std::make_unique<TNode>();
        node->Bookmark = ds.GetBookmark();
        if (udb::TField* k = ds.FindField(FKeyField)) node->Key = QString::fromUtf8(k->AsString());
        if (udb::TField* p = ds.FindField(FParentField)) node->ParentKey = QString::fromUtf8(p->AsString());
        for (const TDataSetColumn& c : FColumns) {
          udb::TField* field = ds.FindField(c.FieldName);
          node->Values.push_back(field ? FieldValue(*field) : QVariant());
        }
        flat.push_back(std::move(node));
      });
  }
  // While a record is being edited or inserted, the old tree stays as it is.
  if (!scanned) return;
  if (SameNodes(flat, FLastFlat)) {
    emit CurrentIndexChanged(CurrentIndex());
    return;
  }
  FLastFlat.clear();
  // The copy is taken now because the nodes are about to be moved into the tree.
  for (const auto& n : flat) FLastFlat.push_back({n->Bookmark, n->Key, n->ParentKey, n->Values});

  beginResetModel();
  // Replacing the root destroys every old node and with it every pointer held in existing indexes.
  // It must stay between the begin and end reset calls.
  FRoot = std::make_unique<TNode>();
  // Link children to parents; a node whose parent is missing (or that would
  // close a cycle) stays at the top level.
  std::vector<TNode*> byIndex;
  QHash<QString, std::size_t> positionOfKey;
  for (auto& n : flat) {
    // With duplicate keys, the later record overwrites the earlier one here, so children link to
    // the last record with that key.
    positionOfKey.insert(n->Key, byIndex.size());
    byIndex.push_back(n.get());
  }
  auto findByKey = [&](const QString& key) -> TNode* {
    const auto it = positionOfKey.constFind(key);
    return it == positionOfKey.constEnd() ? nullptr : byIndex[it.value()];
  };
  std::vector<TNode*> parentOf(byIndex.size(), nullptr);
  for (std::size_t i = 0; i < byIndex.size(); ++i) {
    TNode* p = byIndex[i]->ParentKey.isEmpty() ? nullptr : findByKey(byIndex[i]->ParentKey);
    // Reject a parent chain that leads back to the node itself.
    int depth = 0;
    // Example: A's parent is B and B's parent is A. For A, the walk from B reaches A itself, so A
    // goes to the top level; B does likewise. A node whose parent chain runs into a loop that
    // excludes the node stops once depth exceeds the record count.
    for (TNode* walk = p; walk; walk = walk->ParentKey.isEmpty() ? nullptr : findByKey(walk->ParentKey)) {
      if (walk == byIndex[i] || ++depth > static_cast<int>(byIndex.size())) { p = nullptr; break; }
    }
    parentOf[i] = p;
  }
  // Expansion flags are set on the new nodes before they are attached.
  for (const QString& k : expanded)
    if (TNode* n = findByKey(k)) n->Expanded = true;
  // Attach in dataset order; parents may come after their children, so
  // first collect the children lists and then move ownership.
  std::vector<std::vector<std::size_t>> childrenOf(byIndex.size());
  std::vector<std::size_t> topLevel;
  for (std::size_t i = 0; i < byIndex.size(); ++i) {
    if (!parentOf[i]) { topLevel.push_back(i); continue; }
    // The lookup by the parent's key returns the same position findByKey used, so each child lands
    // in exactly one list.
    childrenOf[positionOfKey.value(parentOf[i]->Key)].push_back(i);
  }
  QCollator collator;
  // Numeric mode puts "Item 2" before "Item 10" and case is ignored. stable_sort keeps dataset
  // order among equal names, and only the first visible column's text is compared.
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto sortList = [&](std::vector<std::size_t>& list) {
    if (!FSorted || FVisibleColumns.empty()) return;
    const int col = FVisibleColumns[0];
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return collator.compare(byIndex[a]->Values[col].toString(), byIndex[b]->Values[col].toString()) < 0;
    });
  };
  // owned is indexed by dataset position, so attach can move each node out by the index stored in
  // topLevel and childrenOf.
  std::vector<std::unique_ptr<TNode>> owned(flat.size());
  for (std::size_t i = 0; i < flat.size(); ++i) owned[i] = std::move(flat[i]);
  // Each index sits in exactly one list and cycles are already cut, so each node is moved exactly
  // once. The recursion goes as deep as the tree.
  std::function<void(TNode*, std::vector<std::size_t>&)> attach = [&](TNode* parent,
                                                                       std::vector<std::size_t>& list) {
    sortList(list);
    for (std::size_t i : list) {
      TNode* child = owned[i].get();
      child->Parent = parent;
      parent->Children.push_back(std::move(owned[i]));
      attach(child, childrenOf[i]);
    }
  };
  attach(FRoot.get(), topLevel);
  endResetModel();
  // Emitted after the reset so that views can select the dataset's current node again.
  emit CurrentIndexChanged(CurrentIndex());
}

void TDataSetTreeModel::OnDataSetChanged() {
  if (!FReloading) Reload();
}

void TDataSetTreeModel::OnScrolled() {
  // A scroll changes no data, so only the position is reported.
  if (!FReloading) emit CurrentIndexChanged(CurrentIndex());
}
