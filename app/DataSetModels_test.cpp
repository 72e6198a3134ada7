// The Qt models over datasets, on a real (encrypted) journal file's
// "collections" table: tree building, sorting, reloading after posts and
// deletes, following the dataset's position, and editing through the model.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/DataSetModels.h"
#include "schema/JournalSchema.h"
#include "udb/database/udbDatabase.h"
#include "udb/tables/udbDataSet.h"

namespace {

// Used twice: CreateJournalFile encrypts the new file with it, and BeforeLogin hands it back so
// that Open can read that file.
const char* const kKey = "model test key";

class DataSetModelsTest : public ::testing::Test {
protected:
  // Each test gets a fresh journal file in its own temporary directory, with an empty collections
  // table, and Source bound to that table; the models built in the tests read through Source.
  void SetUp() override {
    const std::string path = Dir.filePath("models.qy").toStdString();
    schema::CreateJournalFile(path, kKey);
    Db.SetDataBaseName(path);
    Db.BeforeLogin = [](udb::TUdbDataBase&, std::string&, std::string&, std::string& key) { key = kKey; };
    Db.Open();
    Table.SetDataBase(&Db);
    Table.SetTableName("collections");
    Table.Open();
    Source.SetDataSet(&Table);
  }
  void TearDown() override {
    // Runs the steps of SetUp in reverse: the data source lets go of the table before the table
    // and then the database close.
    Source.SetDataSet(nullptr);
    Table.Close();
    Db.Close();
  }

  // Appends and posts one record. An empty parent leaves ParentId unset, which makes the record a
  // root. Every call is a post, which models already built react to.
  void Add(const std::string& id, const std::string& parent, const std::string& name, int level) {
    Table.Append();
    Table.FieldByName("Id")->SetAsString(id);
    if (!parent.empty()) Table.FieldByName("ParentId")->SetAsString(parent);
    Table.FieldByName("Name")->SetAsString(name);
    Table.FieldByName("Level")->SetAsInteger(level);
    Table.Post();
  }

  // Collects the column 0 text of the direct children of `parent`, in the model's row order, so
  // the tests can check both the tree's shape and its sorting.
  static QStringList Names(const QAbstractItemModel& m, const QModelIndex& parent = QModelIndex()) {
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) out << m.index(r, 0, parent).data().toString();
    return out;
  }

  QTemporaryDir Dir;
  udb::TUdbDataBase Db;
  udb::TUdbTable Table;
  udb::TDataSource Source;
};

// Name is shown under the heading "Collection". Level is left out of the visible columns
// (columnCount is 1) but can still be read through ValueAt.
std::vector<TDataSetColumn> CollectionColumns() {
  return {{"Collection", "Name", true, false}, {"Level", "Level", false, true}};
}

TEST_F(DataSetModelsTest, TreeLinksChildrenToParentsSortsAndKeepsOrphansAtTop) {
  // Children may come before their parents in table order.
  Add("C", "B", "marker", 2);
  Add("B", "A", "drawer", 1);
  Add("A", "", "Zeta", 0);
  Add("D", "", "alpha", 0);
  Add("E", "missing", "orphan", 2);
  TDataSetTreeModel model(Source, "Id", "ParentId", CollectionColumns(), true);
  // Sorting ignores case: byte order would put "Zeta" before the lowercase names. E names a parent
  // that does not exist and stays at the top level.
  EXPECT_EQ(Names(model), (QStringList{"alpha", "orphan", "Zeta"}));
  const QModelIndex zeta = model.IndexOfKey("A");
  ASSERT_TRUE(zeta.isValid());
  EXPECT_EQ(Names(model, zeta), QStringList{"drawer"});
  const QModelIndex drawer = model.index(0, 0, zeta);
  EXPECT_EQ(model.KeyAt(drawer), "B");
  EXPECT_EQ(model.parent(drawer), zeta);
  EXPECT_EQ(Names(model, drawer), QStringList{"marker"});
  EXPECT_EQ(model.ValueAt(model.IndexOfKey("C"), "Level").toInt(), 2);
  EXPECT_EQ(model.columnCount(), 1);  // the hidden column is not shown
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Collection");
}

// A and B are each other's parent, and S is its own parent. The test checks only that every key
// still gets an index, not where in the tree it lands.
TEST_F(DataSetModelsTest, TreeWithParentCycleStillShowsEveryNode) {
  Add("A", "B", "a", 0);
  Add("B", "A", "b", 0);
  Add("S", "S", "self", 0);
  TDataSetTreeModel model(Source, "Id", "ParentId", CollectionColumns(), true);
  EXPECT_TRUE(model.IndexOfKey("A").isValid());
  EXPECT_TRUE(model.IndexOfKey("B").isValid());
  EXPECT_TRUE(model.IndexOfKey("S").isValid());
}

TEST_F(DataSetModelsTest, TreeReloadsAfterPostAndDeleteAndFollowsTheDataSet) {
  Add("A", "", "first", 0);
  TDataSetTreeModel model(Source, "Id", "ParentId", CollectionColumns(), false);
  // The spy starts only after construction, so any count it gets comes from the later post or from
  // MakeCurrent.
  QSignalSpy current(&model, &TDataSetTreeModel::CurrentIndexChanged);
  Add("B", "A", "child", 1);
  EXPECT_EQ(Names(model, model.IndexOfKey("A")), QStringList{"child"});
  // The dataset stands on the new record after the post.
  EXPECT_EQ(model.KeyAt(model.CurrentIndex()), "B");

  // MakeCurrent moves the dataset itself, so the table's current record is A afterwards.
  model.MakeCurrent(model.IndexOfKey("A"));
  EXPECT_EQ(Table.FieldByName("Id")->AsString(), "A");
  EXPECT_EQ(model.KeyAt(model.CurrentIndex()), "A");
  EXPECT_GT(current.count(), 0);

  ASSERT_TRUE(Table.Locate("Id", {base::TVariant(std::string("B"))}, 0));
  // The delete goes through the table directly; the model must notice it on its own and drop B
  // from A's children.
  Table.Delete();
  EXPECT_FALSE(model.IndexOfKey("B").isValid());
  EXPECT_EQ(model.rowCount(model.IndexOfKey("A")), 0);
}

TEST_F(DataSetModelsTest, EditingANodeNamePostsTheRecordAndKeepsAnOpenEditIntact) {
  Add("A", "", "old name", 0);
  TDataSetTreeModel model(Source, "Id", "ParentId", CollectionColumns(), true);
  ASSERT_TRUE(model.setData(model.IndexOfKey("A"), QString("new name")));
  // setData must post, not merely edit: the table is back in browse state and the new name is
  // stored.
  EXPECT_EQ(Table.State(), udb::dsBrowse);
  EXPECT_EQ(Table.FieldByName("Name")->AsString(), "new name");
  EXPECT_EQ(model.IndexOfKey("A").data().toString(), "new name");

  // A record being inserted is not disturbed by a reload request.
  Table.Append();
  Table.FieldByName("Id")->SetAsString("N");
  // Reload while a record is being inserted must leave the insert open; the posted record N
  // appears only after Post.
  model.Reload();
  EXPECT_EQ(Table.State(), udb::dsInsert);
  Table.FieldByName("Name")->SetAsString("pending");
  Table.Post();
  EXPECT_TRUE(model.IndexOfKey("N").isValid());
}

TEST_F(DataSetModelsTest, TableModelListsRowsFollowsScrollingAndEdits) {
  Add("A", "", "one", 0);
  Add("B", "", "two", 0);
  // Name is editable and Id is read-only; the Id column supplies the check on column 1 below.
  TDataSetTableModel model(Source, {{"Collection", "Name", true, false}, {"Id", "Id", false, false}});
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString(), "one");
  EXPECT_EQ(model.index(1, 1).data().toString(), "B");
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

  QSignalSpy rows(&model, &TDataSetTableModel::CurrentRowChanged);
  Table.First();
  EXPECT_EQ(model.CurrentRow(), 0);
  // Only Next is checked through the spy: after First the row is read back directly, and Next must
  // report row 1.
  Table.Next();
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.last().at(0).toInt(), 1);

  ASSERT_TRUE(model.setData(model.index(0, 0), QString("uno")));
  EXPECT_EQ(model.index(0, 0).data().toString(), "uno");
  // After Next the table stood on B; the edit of row 0 was made on A's record, and the table stays
  // there.
  EXPECT_EQ(Table.FieldByName("Id")->AsString(), "A");
  EXPECT_FALSE(model.setData(model.index(0, 1), QString("X")));

  // A closed table shows no rows, and reopening shows the same two rows again.
  Table.Close();
  EXPECT_EQ(model.rowCount(), 0);
  Table.Open();
  EXPECT_EQ(model.rowCount(), 2);
}

}  // namespace

namespace {

TEST_F(DataSetModelsTest, MovingTheDataSetKeepsTheModelAndReportsThePosition) {
  Add("A", "", "one", 0);
  Add("B", "A", "two", 1);
  TDataSetTreeModel tree(Source, "Id", "ParentId", CollectionColumns(), true);
  TDataSetTableModel table(Source, {{"Collection", "Name", true, false}});
  // The spies check that Locate only moves the position, reported through CurrentIndexChanged,
  // while a post rebuilds each model exactly once.
  QSignalSpy treeResets(&tree, &QAbstractItemModel::modelReset);
  QSignalSpy tableResets(&table, &QAbstractItemModel::modelReset);
  QSignalSpy treeCurrent(&tree, &TDataSetTreeModel::CurrentIndexChanged);
  ASSERT_TRUE(Table.Locate("Id", {base::TVariant(std::string("A"))}, 0));
  ASSERT_TRUE(Table.Locate("Id", {base::TVariant(std::string("B"))}, 0));
  EXPECT_EQ(treeResets.count(), 0);
  EXPECT_EQ(tableResets.count(), 0);
  ASSERT_FALSE(treeCurrent.isEmpty());
  // The last signal carries the QModelIndex of the node now current, which must be B's.
  EXPECT_EQ(tree.KeyAt(treeCurrent.last().at(0).value<QModelIndex>()), "B");
  // A real change still rebuilds.
  Add("C", "", "three", 0);
  EXPECT_EQ(treeResets.count(), 1);
  EXPECT_EQ(tableResets.count(), 1);
}

}  // namespace
