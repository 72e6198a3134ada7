#pragma once
// TfrmTopics: the "Topics" dialog, a grid over the topics table in the order
// of its "Name" index (columns "Topic" = Name, "Question" = Description) and
// the buttons
//   "&Insert" (default; also a double click on a row): posts a pending edit;
//             on an empty list shows "No item selected!"; otherwise inserts
//             the current topic through the inserter and closes with
//             Accepted when it was inserted;
//   "&Cancel": closes with Rejected (closing the window does the same);
//   "&New"    (hint "Create a new category"): appends a topic and opens the
//             Topic dialog on it;
//   "&Edit":  opens the Topic dialog on the current topic;
//   "&Delete": deletes the current topic, when there is one.
// Closing other than by a successful Insert cancels a pending edit.
//
// The grid's current row and the table's current record follow each other.
//
// Object names: gridTopics, btnInsert, btnCancel, btnNew, btnDelete, btnEdit.
#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class QTableView;
class TDataSetTableModel;

namespace udb {
class TDataSource;
class TUdbTable;
}

class TfrmTopics : public QDialog {
  Q_OBJECT
public:
  // Inserts a topic into the journal entry; true when it was inserted.
  using TTopicInserter = std::function<bool(const QString& name, const QString& question)>;

  // `topics` (open) and `source` (a data source over it) must outlive the
  // dialog. Selects the table's "Name" index when another one is current.
  TfrmTopics(udb::TUdbTable& topics, udb::TDataSource& source, TTopicInserter insert, QWidget* parent = nullptr);
  ~TfrmTopics() override;

  QTableView* Grid() const { return gridTopics; }
  TDataSetTableModel* Model() const { return FModel; }

  // The buttons' commands.
  void InsertCurrent();
  void NewTopic();
  void EditTopic();
  void DeleteTopic();

  void done(int result) override;

private:
  bool PostPending();
  void ShowCurrentRow();
  // The Topic dialog on the table's current record; true when it posted.
  bool RunTopicDialog();

  udb::TUdbTable& FTopics;
  TTopicInserter FInsert;
  TDataSetTableModel* FModel = nullptr;
  bool FSyncing = false;  // the grid is being moved to the table's record

  QTableView* gridTopics = nullptr;
  QPushButton* btnInsert = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnEdit = nullptr;
};
