/*
 * Lists the topics table in a grid and lets the user pick, create, edit or delete topics. The
 * constructor selects the Name index when it can, builds a table model on the data source, and
 * links the grid's current row and the model's current record both ways, using FSyncing to stop a
 * move from echoing back. New and Edit open TfrmTopic on the table's current record and then
 * resynchronise the grid. Insert hands the current record's fields to the inserter callback and
 * closes with Accepted only when it returns true. Every command except Delete first posts any
 * pending edit through PostPending and stops if that fails.
 */
#include "app/fTopics.h"

#include "app/DataSetModels.h"
#include "app/MessageBoxes.h"
#include "app/fTopic.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "udb/dataset/dbDataSource.h"
#include "udb/tables/udbDataSet.h"

namespace {

constexpr const char* kNameIndex = "Name";
// Shown by InsertCurrent when the table is inactive or empty.
constexpr const char* kNoItemText = "No item selected!";

QPushButton* NewButton(QWidget* owner, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), owner);
  button->setObjectName(QLatin1String(name));
  // With autoDefault off, a focused button does not become the default, so Enter keeps going to
  // btnInsert, which turns it back on.
  button->setAutoDefault(false);
  return button;
}

QString ReadText(const udb::TDataSet& topics, const char* fieldName) {
  const udb::TField* field = topics.FieldByName(fieldName);
  return field->IsNull() ? QString() : QString::fromStdString(field->AsString());
}

bool IsEditing(const udb::TDataSet& topics) {
  // Edit and insert are the states that still need Post or Cancel.
  return topics.State() == udb::dsEdit || topics.State() == udb::dsInsert;
}

} // namespace

TfrmTopics::TfrmTopics(udb::TUdbTable& topics, udb::TDataSource& source, TTopicInserter insert, QWidget* parent)
    : QDialog(parent), FTopics(topics), FInsert(std::move(insert)) {
  setObjectName(QStringLiteral("frmTopics"));
  setWindowTitle(QStringLiteral("Topics"));

  // An inactive table, or one already on the Name index, is left alone.
  if (FTopics.Active() && FTopics.IndexName() != kNameIndex) {
    try {
      FTopics.SetIndexName(kNameIndex);
    } catch (const std::exception&) {
      // Without the index the topics keep the table's order.
    }
  }

  // Each column pairs a header title with a field name: column 0 shows Name and column 1 shows
  // Description.
  FModel = new TDataSetTableModel(source, {{QStringLiteral("Topic"), "Name"}, {QStringLiteral("Question"), "Description"}},
                                  this);
  gridTopics = new QTableView(this);
  gridTopics->setObjectName(QStringLiteral("gridTopics"));
  gridTopics->setModel(FModel);
  gridTopics->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridTopics->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is read-only; changes go through TfrmTopic.
  gridTopics->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridTopics->verticalHeader()->hide();
  gridTopics->horizontalHeader()->setStretchLastSection(true);
  gridTopics->setColumnWidth(0, 160);
  gridTopics->setMinimumSize(480, 260);

  btnInsert = NewButton(this, "btnInsert", "&Insert");
  btnInsert->setAutoDefault(true);
  btnInsert->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", "&Cancel");
  btnNew = NewButton(this, "btnNew", "&New");
  btnNew->setToolTip(QStringLiteral("Create a new category"));
  btnNew->setStatusTip(QStringLiteral("Create a new category"));
  btnDelete = NewButton(this, "btnDelete", "&Delete");
  btnEdit = NewButton(this, "btnEdit", "&Edit");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnNew);
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnInsert);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gridTopics);
  layout->addLayout(buttons);

  connect(btnInsert, &QPushButton::clicked, this, &TfrmTopics::InsertCurrent);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmTopics::reject);
  connect(btnNew, &QPushButton::clicked, this, &TfrmTopics::NewTopic);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmTopics::EditTopic);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmTopics::DeleteTopic);
  connect(gridTopics, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // The clicked row becomes the current record first, so InsertCurrent reads that row and not
    // the previously current one.
    FModel->MakeCurrent(index.row());
    InsertCurrent();
  });
  connect(gridTopics->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Ignored while ShowCurrentRow moves the grid (FSyncing), and when the row is already
            // current, so record and grid do not chase each other.
            if (FSyncing || !current.isValid() || current.row() == FModel->CurrentRow()) return;
            FModel->MakeCurrent(current.row());
          });
  connect(FModel, &TDataSetTableModel::CurrentRowChanged, this, &TfrmTopics::ShowCurrentRow);
  // A model reset drops the grid's selection, so the current row is selected again.
  connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmTopics::ShowCurrentRow);
  ShowCurrentRow();
}

TfrmTopics::~TfrmTopics() = default;

void TfrmTopics::ShowCurrentRow() {
  const int row = FModel->CurrentRow();
  FSyncing = true;
  // A negative row means there is no current record, so the selection is cleared instead.
  if (row >= 0)
    gridTopics->setCurrentIndex(FModel->index(row, 0));
  else
    gridTopics->clearSelection();
  FSyncing = false;
}

// Returns true when nothing is pending or the post succeeded. A quiet EAbort returns false without
// a message, and other errors are shown. Callers stop on false so they never act while a record is
// still unposted.
bool TfrmTopics::PostPending() {
  if (!IsEditing(FTopics)) return true;
  try {
    FTopics.Post();
  } catch (const udb::EAbort&) {
    return false;
  } catch (const std::exception& error) {
    ShowError(this, QString::fromStdString(error.what()));
    return false;
  }
  return true;
}

void TfrmTopics::InsertCurrent() {
  if (!PostPending()) return;
  if (!FTopics.Active() || FTopics.IsEmpty()) {
    ShowError(this, QString::fromUtf8(kNoItemText));
    return;
  }
  const QString name = ReadText(FTopics, "Name");
  const QString question = ReadText(FTopics, "Description");
  // With no inserter nothing happens. When the inserter returns false the dialog stays open for
  // another choice.
  if (FInsert && FInsert(name, question)) QDialog::done(Accepted);
}

bool TfrmTopics::RunTopicDialog() {
  TfrmTopic dialog(FTopics, this);
  // exec blocks until TfrmTopic closes; a rejected TfrmTopic has already cancelled its edit in its
  // own done.
  const bool posted = dialog.exec() == QDialog::Accepted;
  // The table's current record may no longer match the grid's row, for example after a cancelled
  // append, so the grid follows the table again.
  ShowCurrentRow();
  return posted;
}

void TfrmTopics::NewTopic() {
  if (!FTopics.Active() || !PostPending()) return;
  try {
    // Append leaves the table in insert, which TfrmTopic writes into without calling Edit.
    FTopics.Append();
  } catch (const udb::EAbort&) {
    return;
  } catch (const std::exception& error) {
    ShowError(this, QString::fromStdString(error.what()));
    return;
  }
  RunTopicDialog();
}

void TfrmTopics::EditTopic() {
  if (!FTopics.Active() || FTopics.IsEmpty() || !PostPending()) return;
  RunTopicDialog();
}

void TfrmTopics::DeleteTopic() {
  // On an inactive or empty table this does nothing and shows no message.
  if (!FTopics.Active() || FTopics.IsEmpty()) return;
  try {
    FTopics.Delete();
  } catch (const udb::EAbort&) {
  } catch (const std::exception& error) {
    ShowError(this, QString::fromStdString(error.what()));
  }
  // Resynchronised whether or not the delete succeeded.
  ShowCurrentRow();
}

void TfrmTopics::done(int result) {
  // Same rule as in TfrmTopic: only an accepted close keeps a pending edit or insert.
  if (result != Accepted && IsEditing(FTopics)) FTopics.Cancel();
  QDialog::done(result);
}
