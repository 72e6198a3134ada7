#pragma once
// TPropertyList: a small property grid. Two columns, caption and value;
// categories are bold top-level rows (expanded, not editable), properties
// are their child rows. A property's value is edited in place with a line
// edit, optionally under an input mask (Qt's QLineEdit::inputMask syntax).
//
// Each property row has a key. Two modes:
// - unbound (no data source): the values live in the widget (Value /
//   SetValue);
// - bound (SetDataSource): the key is a field name of the source's dataset;
//   the rows show the fields of the current record and follow it; an edited
//   value puts the dataset into edit through the data source (TDataSource::
//   Edit, so AutoEdit applies) and is written to the field as text (an empty
//   text clears the field). The dataset's post first takes over a value whose
//   editor is still open.
//
// A masked value keeps the mask's literals and its fixed layout, blank
// positions written as spaces ("(   )555-1234"). A masked value whose every
// input position is blank counts as empty, so an untouched phone mask stores
// nothing instead of its bare literals; an incomplete one (a required
// position blank) is not taken over: Enter keeps the editor open, leaving
// the row keeps the previous value.
#include <QString>
#include <QTreeWidget>

#include <memory>

namespace udb {
class TDataSource;
class TField;
}

class QLineEdit;

class TPropertyList : public QTreeWidget {
  Q_OBJECT
public:
  // Item data roles of a property row (column 0).
  static constexpr int KeyRole = Qt::UserRole + 1;
  static constexpr int MaskRole = Qt::UserRole + 2;
  static constexpr int MaxLengthRole = Qt::UserRole + 3;

  explicit TPropertyList(QWidget* parent = nullptr);
  ~TPropertyList() override;

  // Adds a category row; the properties added next go under it.
  QTreeWidgetItem* AddCategory(const QString& caption);
  // Adds a property row under the last category (at top level when there is
  // none). `inputMask` in QLineEdit form, empty for none; `maxLength` 0 for
  // no limit.
  QTreeWidgetItem* AddProperty(const QString& caption, const QString& key, const QString& inputMask = QString(),
                               int maxLength = 0);

  // The property row with `key`, or nullptr.
  QTreeWidgetItem* PropertyItem(const QString& key) const;
  // The property rows in display order.
  QList<QTreeWidgetItem*> PropertyItems() const;
  // The value shown for `key` ("" for an unknown key).
  QString Value(const QString& key) const;
  // Sets the value of `key` as if the user had typed it: unbound, the
  // widget keeps it; bound, it is written to the field.
  void SetValue(const QString& key, const QString& text);

  // Binds the list to `source` (nullptr: unbound again). The source must
  // outlive the binding.
  void SetDataSource(udb::TDataSource* source);
  udb::TDataSource* DataSource() const;

  // Makes the first property row current and selected, value column.
  void SelectFirstProperty();
  // Opens the value editor of the current property row; returns it (nullptr
  // when the current row is no property).
  QLineEdit* EditCurrent();
  // The open value editor, or nullptr.
  QLineEdit* ActiveEditor() const;
  // Takes over the text of an open value editor as the row's value and
  // closes the editor.
  void CommitEditor();
  // Closes an open value editor without taking over its text.
  void DiscardEditor();

  // Called by the value editor's delegate: the row's new value.
  void CommitValue(QTreeWidgetItem* item, const QString& text);

protected:
  // Edits always happen in the value column, whichever cell was hit.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
  class TLink;
  class TDelegate;
  void RefreshFromDataSet();
  void RefreshRow(QTreeWidgetItem* item);
  // The field shown in `item` (bound mode, a current record), or nullptr.
  udb::TField* BoundField(const QTreeWidgetItem* item) const;
  // The editor's length limit: the row's own, else a bound string field's
  // size; 0 for none.
  int MaxLengthOf(const QTreeWidgetItem* item) const;

  QTreeWidgetItem* FLastCategory = nullptr;
  std::unique_ptr<TLink> FLink;
};
