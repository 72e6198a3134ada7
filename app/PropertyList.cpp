#include "app/PropertyList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <exception>

#include "app/MessageBoxes.h"
#include "udb/dataset/dbDataSource.h"

namespace {

constexpr int CaptionColumn = 0;
constexpr int ValueColumn = 1;

bool IsProperty(const QTreeWidgetItem* item) {
  return item && !item->data(CaptionColumn, TPropertyList::KeyRole).toString().isEmpty();
}

// What a line edit with `mask` holds when nothing has been typed: the mask's
// literal characters alone.
QString EmptyMaskedText(const QString& mask) {
  QLineEdit probe;
  probe.setInputMask(mask);
  return probe.text();
}

bool HoldsNothing(const QLineEdit& editor) {
  return !editor.inputMask().isEmpty() && editor.text() == EmptyMaskedText(editor.inputMask());
}

// The value of a masked editor: every position of the mask, literals
// included, with blank positions as spaces ("(   )555-1234"), so the text
// keeps the mask's fixed layout and reads back into the editor unchanged.
QString MaskedValue(const QLineEdit& editor) {
  const QString mask = editor.inputMask();
  const int separator = mask.lastIndexOf(QLatin1Char(';'));
  const QChar blank = separator >= 0 && separator + 1 < mask.size() ? mask.at(separator + 1) : QLatin1Char(' ');
  QString value = editor.displayText();
  value.replace(blank, QLatin1Char(' '));
  return value;
}

}  // namespace

// Follows the bound dataset: any change of the current record or of the
// dataset redraws the values; the dataset's post first takes over an open
// editor.
class TPropertyList::TLink : public udb::TDataLink {
public:
  explicit TLink(TPropertyList& list) : FList(list) {}

protected:
  void ActiveChanged() override { FList.RefreshFromDataSet(); }
  void DataSetChanged() override { FList.RefreshFromDataSet(); }
  void RecordChanged(udb::TField*) override { FList.RefreshFromDataSet(); }
  void UpdateData() override { FList.CommitEditor(); }

private:
  TPropertyList& FList;
};

// Line-edit editors for the value column. A masked value is taken over only
// when it is complete or wholly blank (blank = empty value); an incomplete
// one leaves the previous value in place.
class TPropertyList::TDelegate : public QStyledItemDelegate {
public:
  explicit TDelegate(TPropertyList& list) : QStyledItemDelegate(&list), FList(list) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    QTreeWidgetItem* item = FList.itemFromIndex(index);
    if (index.column() != ValueColumn || !IsProperty(item)) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("txtPropertyEditor"));
    editor->setFrame(false);
    const QString mask = item->data(CaptionColumn, MaskRole).toString();
    if (!mask.isEmpty()) editor->setInputMask(mask);
    const int maxLength = FList.MaxLengthOf(item);
    if (maxLength > 0 && mask.isEmpty()) editor->setMaxLength(maxLength);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(index.data(Qt::DisplayRole).toString());
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = FList.itemFromIndex(index);
    if (!edit || !IsProperty(item)) return;
    if (HoldsNothing(*edit)) {
      FList.CommitValue(item, QString());
    } else if (edit->hasAcceptableInput()) {
      FList.CommitValue(item, edit->inputMask().isEmpty() ? edit->text() : MaskedValue(*edit));
    }
  }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // Enter on a wholly blank mask clears the value; the default handling
    // would refuse it as incomplete input.
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HoldsNothing(*edit)) {
        emit commitData(edit);
        emit closeEditor(edit, QAbstractItemDelegate::NoHint);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  TPropertyList& FList;
};

TPropertyList::TPropertyList(QWidget* parent) : QTreeWidget(parent), FLink(std::make_unique<TLink>(*this)) {
  setObjectName(QStringLiteral("PropertyList"));
  setColumnCount(2);
  // The value column shows as a column of its own, with its heading and
  // alternating row colours, so that empty values read as boxes to fill in.
  setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  header()->setSectionResizeMode(CaptionColumn, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(true);
  header()->setSectionsMovable(false);
  setAlternatingRowColors(true);
  setRootIsDecorated(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // One click on a row, or typing, starts editing its value.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setItemDelegate(new TDelegate(*this));
}

TPropertyList::~TPropertyList() {
  // An editor losing its focus while the view goes away would commit into a
  // half-destroyed widget; the link must not call back into one either.
  DiscardEditor();
  FLink->SetDataSource(nullptr);
}

QTreeWidgetItem* TPropertyList::AddCategory(const QString& caption) {
  auto* item = new QTreeWidgetItem(this, QStringList{caption});
  QFont font = item->font(CaptionColumn);
  font.setBold(true);
  item->setFont(CaptionColumn, font);
  item->setFirstColumnSpanned(true);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setExpanded(true);
  FLastCategory = item;
  return item;
}

QTreeWidgetItem* TPropertyList::AddProperty(const QString& caption, const QString& key, const QString& inputMask,
                                            int maxLength) {
  Q_ASSERT_X(!key.isEmpty(), "PropertyList", "a property needs a key");
  auto* item = FLastCategory ? new QTreeWidgetItem(FLastCategory, QStringList{caption})
                             : new QTreeWidgetItem(this, QStringList{caption});
  item->setData(CaptionColumn, KeyRole, key);
  item->setData(CaptionColumn, MaskRole, inputMask);
  item->setData(CaptionColumn, MaxLengthRole, maxLength);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  if (FLastCategory) FLastCategory->setExpanded(true);
  RefreshRow(item);
  return item;
}

QList<QTreeWidgetItem*> TPropertyList::PropertyItems() const {
  QList<QTreeWidgetItem*> items;
  for (QTreeWidgetItemIterator it(const_cast<TPropertyList*>(this)); *it; ++it)
    if (IsProperty(*it)) items << *it;
  return items;
}

QTreeWidgetItem* TPropertyList::PropertyItem(const QString& key) const {
  for (QTreeWidgetItem* item : PropertyItems())
    if (item->data(CaptionColumn, KeyRole).toString() == key) return item;
  return nullptr;
}

QString TPropertyList::Value(const QString& key) const {
  const QTreeWidgetItem* item = PropertyItem(key);
  return item ? item->text(ValueColumn) : QString();
}

void TPropertyList::SetValue(const QString& key, const QString& text) {
  if (QTreeWidgetItem* item = PropertyItem(key)) CommitValue(item, text);
}

void TPropertyList::SetDataSource(udb::TDataSource* source) {
  FLink->SetDataSource(source);
  RefreshFromDataSet();
}

udb::TDataSource* TPropertyList::DataSource() const { return FLink->DataSource(); }

void TPropertyList::SelectFirstProperty() {
  const QList<QTreeWidgetItem*> items = PropertyItems();
  if (items.isEmpty()) return;
  setCurrentItem(items.first(), ValueColumn);
  items.first()->setSelected(true);
}

QLineEdit* TPropertyList::EditCurrent() {
  QTreeWidgetItem* item = currentItem();
  if (!IsProperty(item)) return nullptr;
  const QModelIndex index = indexFromItem(item, ValueColumn);
  setCurrentIndex(index);
  QAbstractItemView::edit(index);
  return ActiveEditor();
}

QLineEdit* TPropertyList::ActiveEditor() const {
  for (QTreeWidgetItem* item : PropertyItems())
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(indexFromItem(item, ValueColumn)))) return editor;
  return nullptr;
}

void TPropertyList::CommitEditor() {
  if (QLineEdit* editor = ActiveEditor()) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TPropertyList::DiscardEditor() {
  if (QLineEdit* editor = ActiveEditor()) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TPropertyList::CommitValue(QTreeWidgetItem* item, const QString& text) {
  if (!IsProperty(item)) return;
  udb::TDataSet* dataSet = FLink->DataSet();
  if (!FLink->DataSource()) {
    item->setText(ValueColumn, text);
    return;
  }
  const std::string fieldName = item->data(CaptionColumn, KeyRole).toString().toStdString();
  try {
    if (!dataSet || !dataSet->Active()) return;
    udb::TField* field = dataSet->FieldByName(fieldName);
    if (QString::fromStdString(field->Text()) == text) return;
    if (!FLink->Edit()) return;
    field->SetText(text.toStdString());
  } catch (const std::exception& error) {
    ShowError(this, QString::fromUtf8(error.what()));
  }
  RefreshRow(item);
}

bool TPropertyList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (index.isValid() && index.column() != ValueColumn && IsProperty(itemFromIndex(index)))
    return QTreeWidget::edit(index.siblingAtColumn(ValueColumn), trigger, event);
  return QTreeWidget::edit(index, trigger, event);
}

void TPropertyList::RefreshFromDataSet() {
  for (QTreeWidgetItem* item : PropertyItems()) RefreshRow(item);
}

void TPropertyList::RefreshRow(QTreeWidgetItem* item) {
  if (!FLink->DataSource()) return;  // unbound: the item holds the value
  QString text;
  if (udb::TField* field = BoundField(item)) text = QString::fromStdString(field->Text());
  item->setText(ValueColumn, text);
}

udb::TField* TPropertyList::BoundField(const QTreeWidgetItem* item) const {
  udb::TDataSet* dataSet = FLink->DataSet();
  if (!dataSet || !FLink->Active()) return nullptr;
  if (dataSet->IsEmpty() && dataSet->State() != udb::dsInsert) return nullptr;
  return dataSet->FindField(item->data(CaptionColumn, KeyRole).toString().toStdString());
}

int TPropertyList::MaxLengthOf(const QTreeWidgetItem* item) const {
  const int given = item->data(CaptionColumn, MaxLengthRole).toInt();
  if (given > 0) return given;
  // A bound string field holds at most Size() bytes; a character takes at
  // least one.
  udb::TDataSet* dataSet = FLink->DataSet();
  if (!dataSet || !FLink->Active()) return 0;
  const udb::TField* field = dataSet->FindField(item->data(CaptionColumn, KeyRole).toString().toStdString());
  return field && field->DataType() == udb::ftString ? field->Size() : 0;
}
