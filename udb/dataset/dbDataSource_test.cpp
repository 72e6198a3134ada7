/*
 * Checks TDataSource and TDataLink against an in-memory dataset. A five-row fixture with a
 * recording link compares space-joined callback tags per dataset operation. It also covers source
 * callbacks and enabling, auto-edit and read-only links, nested DisableControls, window scrolling
 * and buffer counts, and detachment on destruction. A second fixture checks that a detail follows
 * its master's Id, that a detail edit is posted before the master moves, and that circular links
 * are refused.
 */
#include "udb/dataset/dbDataSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "udb/dataset/dbMemDataSet_test.h"

namespace udb::test {
namespace {

std::vector<TMemColumn> Columns() { return {{"Id", ftInteger}, {"Name", ftString, 20}}; }

// A dataset with rows 1..5, a data source and a recording link on it.
class DataLinkTest : public ::testing::Test {
protected:
  TMemDataSet ds{Columns()};
  TDataSource src{&ds};
  TRecordingLink link;

  void SetUp() override {
    // Attached before Open so the link sees the activation. The log is then cleared so each test
    // starts empty.
    link.SetDataSource(&src);
    ds.Open();
    for (int i = 1; i <= 5; ++i) ds.AppendRecord({i, "r" + std::to_string(i)});
    ds.First();
    link.Log.clear();
  }
  // Returns the joined log and clears it, so each check sees only the tags from its own steps.
  std::string Take() {
    std::string s = link.Joined();
    link.Log.clear();
    return s;
  }
};

TEST_F(DataLinkTest, NotificationsPerOperation) {
  struct Case {
    const char* name;
    std::function<void(TMemDataSet&)> action;
    std::string expected;
  };
  // The cases run in sequence on one dataset, and each expectation depends on where the earlier
  // cases left it. For example, the first Prior returns to row 1, the next one scrolls 0 at the
  // first record, and the third only reports check.
  const Case cases[] = {
      {"next", [](TMemDataSet& d) { d.Next(); }, "check scrolled:1"},
      {"prior", [](TMemDataSet& d) { d.Prior(); }, "check scrolled:-1"},
      {"prior at the first record", [](TMemDataSet& d) { d.Prior(); }, "check scrolled:0"},
      {"prior at bof", [](TMemDataSet& d) { d.Prior(); }, "check"},
      {"last", [](TMemDataSet& d) { d.Last(); }, "check changed"},
      {"edit", [](TMemDataSet& d) { d.Edit(); }, "check editing record:*"},
      {"set a field", [](TMemDataSet& d) { d.FieldByName("Name")->SetAsString("x"); }, "record:Name"},
      {"post", [](TMemDataSet& d) { d.Post(); }, "update check browsing changed"},
      {"insert", [](TMemDataSet& d) { d.Insert(); }, "check editing changed"},
      {"cancel", [](TMemDataSet& d) { d.Cancel(); }, "check browsing changed"},
      {"delete", [](TMemDataSet& d) { d.Delete(); }, "check changed"},
      {"refresh", [](TMemDataSet& d) { d.Refresh(); }, "check changed"},
      {"close", [](TMemDataSet& d) { d.Close(); }, "inactive"},
      {"open", [](TMemDataSet& d) { d.Open(); }, "active"},
  };
  for (const Case& c : cases) {
    // Names the failing case in the assertion output.
    SCOPED_TRACE(c.name);
    c.action(ds);
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(DataLinkTest, DataSourceEvents) {
  std::vector<std::string> log;
  // Logs the state as its numeric value.
  src.OnStateChange = [&](TDataSource& s) { log.push_back("state:" + std::to_string(s.State())); };
  src.OnDataChange = [&](TDataSource&, TField* f) { log.push_back(f ? "data:" + f->FieldName() : "data"); };
  src.OnUpdateData = [&](TDataSource&) { log.push_back("update"); };
  ds.Next();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("y");
  ds.Post();
  // Edit gives a state change followed by a whole-record change. Post runs OnUpdateData before the
  // state returns, then reports data.
  EXPECT_EQ(log, std::vector<std::string>({"data", "state:2", "data", "data:Name", "update",
                                           "state:1", "data"}));
  log.clear();
  src.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  ds.Next();
  // While the source is disabled, Next produces nothing, because the source drops data events
  // while inactive.
  EXPECT_EQ(log, std::vector<std::string>({"state:0"}));
  src.SetEnabled(true);
  EXPECT_TRUE(link.Active());
}

TEST_F(DataLinkTest, AutoEditThroughTheLink) {
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Cancel();
  src.AutoEdit = false;
  // With AutoEdit off, the link's request does nothing and Edit returns false.
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(ds.State(), dsBrowse);
  link.SetReadOnly(true);
  ds.Edit();
  // The dataset is editing, but a ReadOnly link does not report Editing().
  EXPECT_FALSE(link.Editing());
}

TEST_F(DataLinkTest, DisableControlsHoldsNotificationsUntilEnabled) {
  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("z");
  ds.Post();
  ds.Last();
  ds.EnableControls();
  // Two DisableControls calls need two EnableControls calls. The held operations surface as one
  // changed at the second call, and a third enable has no effect.
  EXPECT_EQ(Take(), "");
  ds.EnableControls();
  EXPECT_EQ(Take(), "changed");
  ds.EnableControls();  // unbalanced: ignored
  ds.Next();
  EXPECT_EQ(Take(), "check");

  ds.DisableControls();
  ds.Edit();
  ds.EnableControls();
  // A state change made while controls were disabled is reported when they are enabled.
  EXPECT_EQ(Take(), "editing changed") << "the state change is reported at enable";
  ds.Cancel();
  Take();
  ds.DisableControls();
  ds.Close();
  ds.EnableControls();
  EXPECT_EQ(Take(), "inactive");
}

TEST_F(DataLinkTest, ScrollDistanceFollowsTheLinkWindow) {
  link.SetBufferCount(3);
  ds.First();
  Take();
  ds.Next();
  ds.Next();
  // Rows 2 and 3 lie inside the three-row window that starts at row 1, so the scroll distance is
  // 0.
  EXPECT_EQ(Take(), "check scrolled:0 check scrolled:0") << "moves inside the window";
  EXPECT_EQ(link.ActiveRecord(), 2);
  ds.Next();
  // Row 4 pushes the window one record, and the active record stays the window's last row.
  EXPECT_EQ(Take(), "check scrolled:1");
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 4);
  // Going back to row 1 makes it the window's first row, and the window still holds three rows.
  ds.MoveBy(-3);
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(link.RecordCount(), 3);
}

TEST_F(DataLinkTest, BufferCountChangesKeepTheActiveRecord) {
  link.SetBufferCount(4);
  ds.Last();
  EXPECT_EQ(ds.BufferedRecordCount(), 4);
  // Shrinking the buffer count keeps the same current record.
  link.SetBufferCount(1);
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 5);
  EXPECT_EQ(ds.BufferCount(), 1);
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 4);
  TRecordingLink wide;
  wide.SetBufferCount(10);
  // The dataset adopts the widest link's count. Only five rows exist, so the link's RecordCount is
  // 5.
  wide.SetDataSource(&src);
  EXPECT_EQ(ds.BufferCount(), 10);
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 4);
  EXPECT_EQ(wide.RecordCount(), 5);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 5);
}

TEST_F(DataLinkTest, ObjectsDetachWhenDestroyed) {
  {
    TRecordingLink temporary;
    temporary.SetDataSource(&src);
    temporary.SetBufferCount(6);
    EXPECT_EQ(ds.BufferCount(), 6);
  }
  // When the temporary link is destroyed, the buffer count falls back to the remaining link's 1.
  EXPECT_EQ(ds.BufferCount(), 1);
  {
    auto other = std::make_unique<TMemDataSet>(Columns());
    TDataSource source(other.get());
    TRecordingLink l;
    l.SetDataSource(&source);
    other->Open();
    EXPECT_TRUE(l.Active());
    other.reset();
    // Destroying a dataset clears its source, which leaves the link inactive.
    EXPECT_FALSE(l.Active());
    EXPECT_EQ(source.DataSet(), nullptr);
  }
  auto source = std::make_unique<TDataSource>(&ds);
  TRecordingLink l;
  l.SetDataSource(source.get());
  source.reset();
  EXPECT_EQ(l.DataSource(), nullptr);
  EXPECT_FALSE(l.Active());
  // After its source is destroyed, the dataset must not send this scroll to it.
  ds.Next();  // the dataset no longer knows the source
}

// ------------------------------------------------------------- master-detail

class MasterDetailTest : public ::testing::Test {
protected:
  TMemDataSet master{Columns()};
  TMemDataSet detail{{{"Id", ftInteger}, {"MasterId", ftInteger}, {"Text", ftString, 10}}};
  TDataSource masterSource{&master};
  TDataSource detailSource{&detail};

  void SetUp() override {
    master.Open();
    for (int i = 1; i <= 3; ++i) master.AppendRecord({i, "m"});
    detail.Open();
    int id = 1;
    // The detail has rows 1 and 2 under master 1, row 3 under master 2, and rows 4 to 6 under
    // master 3.
    for (int m : {1, 1, 2, 3, 3, 3}) detail.AppendRecord({id++, m, "d"});
    master.First();
    detail.DetailField = "MasterId";
    detail.SetMasterFields("Id");
    // Linked last, after both datasets are filled, so the detail is filtered from here on.
    detail.SetMasterSource(&masterSource);
  }
  std::vector<int> DetailIds() {
    std::vector<int> ids;
    for (detail.First(); !detail.Eof(); detail.Next()) ids.push_back(detail.FieldByName("Id")->AsInteger());
    return ids;
  }
};

TEST_F(MasterDetailTest, DetailFollowsTheMaster) {
  EXPECT_EQ(DetailIds(), std::vector<int>({1, 2}));
  const int before = detail.MasterChanges;
  master.Next();
  EXPECT_EQ(detail.MasterChanges, before + 1);
  EXPECT_EQ(DetailIds(), std::vector<int>({3}));
  master.Last();
  EXPECT_EQ(DetailIds(), std::vector<int>({4, 5, 6}));
  EXPECT_EQ(detail.RecordCount(), 3);

  master.Edit();
  const int edits = detail.MasterChanges;
  master.FieldByName("Name")->SetAsString("other");
  // Changing Name is not a master field change, so the detail is not re-filtered. Changing Id is,
  // and the detail switches to master 1's rows.
  EXPECT_EQ(detail.MasterChanges, edits) << "a field that is not a master field";
  master.FieldByName("Id")->SetAsInteger(1);
  EXPECT_EQ(detail.MasterChanges, edits + 1);
  EXPECT_EQ(DetailIds(), std::vector<int>({1, 2}));
  master.Cancel();

  detail.SetMasterSource(nullptr);
  EXPECT_EQ(DetailIds().size(), 6u) << "unlinking shows every record";
}

TEST_F(MasterDetailTest, DetailEditIsPostedBeforeTheMasterMoves) {
  detail.Edit();
  detail.FieldByName("Text")->SetAsString("edited");
  master.Next();
  // Moving the master posted the pending detail edit, so the edit survives when the master returns
  // to row 1.
  EXPECT_EQ(detail.State(), dsBrowse);
  master.First();
  detail.First();
  EXPECT_EQ(detail.FieldByName("Text")->AsString(), "edited");
}

TEST_F(MasterDetailTest, CircularLinksAreRefused) {
  // detail -> master already; master -> detail would close the loop.
  EXPECT_THROW(
      {
        try {
          master.SetMasterSource(&detailSource);
        } catch (const EDatabaseError& e) {
          EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
          throw;
        }
      },
      EDatabaseError);
  // A dataset cannot use its own source as its master.
  EXPECT_THROW(detail.SetMasterSource(&detailSource), EDatabaseError) << "its own source";
  TDataSource loose;
  loose.SetDataSet(&detail);
  EXPECT_NO_THROW(master.SetMasterFields("Id"));
  // A source that the detail uses as master cannot be pointed at the detail.
  EXPECT_THROW(masterSource.SetDataSet(&detail), EDatabaseError);
  EXPECT_EQ(masterSource.DataSet(), &master);
  EXPECT_EQ(master.MasterSource(), nullptr);
}

}  // namespace
}  // namespace udb::test
