/*
 * These are GoogleTest tests for TDataSet behaviour, run against the in-memory TMemDataSet and
 * against a small TCustomConnection subclass. Each test steps a dataset through Open, navigation,
 * Insert/Append, Edit, Post, Cancel, Delete, key search, filtering, bookmarks and blob streams. It
 * then checks the resulting state, the active record and the raw row table. A fixture builds one
 * four-column dataset per test. Its helpers walk the cursor, read Ids straight from storage and
 * record the order in which every Before/After event handler fires. The connection tests check
 * connect and disconnect event order and that disconnecting closes registered datasets.
 */
#include "udb/dataset/dbDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "udb/dataset/dbConnection.h"
#include "udb/dataset/dbMemDataSet_test.h"

namespace udb::test {
namespace {

using base::TVariant;

// Each entry lists a column name, a field type and, for Name, a size of 20. Notes is a memo, so
// its value lives in a blob.
std::vector<TMemColumn> PeopleColumns() {
  return {{"Id", ftInteger}, {"Name", ftString, 20}, {"Qty", ftInteger}, {"Notes", ftMemo}};
}

// An open dataset with rows Id 10, 20, ... (Name "n10" ...), positioned on the first.
class DataSetTest : public ::testing::Test {
protected:
  // GoogleTest builds a fresh fixture for each TEST_F, so every test starts with an inactive
  // dataset and no handlers.
  TMemDataSet ds{PeopleColumns()};
  std::vector<std::string> events;

  void Fill(int count) {
    ds.Open();
    // Row i gets Id 10*i, Name "n"+Id and Qty i. For example, i=3 gives {30, "n30", 3}. Notes is
    // not given, so it stays null.
    for (int i = 1; i <= count; ++i) ds.AppendRecord({10 * i, "n" + std::to_string(10 * i), i});
    ds.First();
  }
  // This reads through the field object, so it shows the current active record, including a record
  // selected by moving a link's active record.
  int Id() { return ds.FieldByName("Id")->AsInteger(); }
  std::vector<int> TableIds() {
    std::vector<int> ids;
    // This walks the stored rows rather than the cursor, so it shows what Post, Delete and Cancel
    // actually left in the table.
    for (const TMemRecord& r : ds.Rows) {
      int32_t v;
      // Copies the first four bytes of the Id column's stored value into an int32. The check
      // therefore does not depend on fields or on the current position.
      std::memcpy(&v, r.Values[0]->data(), 4);
      ids.push_back(v);
    }
    return ids;
  }
  std::vector<int> WalkForward() {
    std::vector<int> ids;
    // Stops once Eof is set, so it leaves the cursor on the last visible record.
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(Id());
    return ids;
  }
  std::vector<int> WalkBackward() {
    std::vector<int> ids;
    // Stops once Bof is set, so it leaves the cursor on the first visible record.
    for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(Id());
    return ids;
  }
  std::string Events() {
    std::string s;
    // Joins the names with single spaces. Clearing afterwards means the next call reports only the
    // events fired since this one.
    for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
    events.clear();
    return s;
  }
  void RecordEvents() {
    // The outer lambda returns a handler that captures the name. The names are string literals, so
    // the captured pointers stay valid for the whole test.
    auto rec = [this](const char* name) { return [this, name](TDataSet&) { events.push_back(name); }; };
    ds.BeforeOpen = rec("BeforeOpen");
    ds.AfterOpen = rec("AfterOpen");
    ds.BeforeClose = rec("BeforeClose");
    ds.AfterClose = rec("AfterClose");
    ds.BeforeInsert = rec("BeforeInsert");
    ds.AfterInsert = rec("AfterInsert");
    ds.BeforeEdit = rec("BeforeEdit");
    ds.AfterEdit = rec("AfterEdit");
    ds.BeforePost = rec("BeforePost");
    ds.AfterPost = rec("AfterPost");
    ds.BeforeCancel = rec("BeforeCancel");
    ds.AfterCancel = rec("AfterCancel");
    ds.BeforeDelete = rec("BeforeDelete");
    ds.AfterDelete = rec("AfterDelete");
    ds.BeforeScroll = rec("BeforeScroll");
    ds.AfterScroll = rec("AfterScroll");
    ds.OnNewRecord = rec("OnNewRecord");
  }
};

// Checks that each operation moves State() to the expected value and that Cancel returns from
// insert and set-key states to dsBrowse.
TEST_F(DataSetTest, StatesFollowOperations) {
  EXPECT_EQ(ds.State(), dsInactive);
  Fill(2);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Insert();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.SetKey();
  EXPECT_EQ(ds.State(), dsSetKey);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Close();
  EXPECT_EQ(ds.State(), dsInactive);
  // After Close, no record buffers may remain allocated.
  EXPECT_EQ(ds.LiveBuffers, 0);
  EXPECT_EQ(ds.FieldCount(), 0) << "default fields are freed on close";
}

// Each case runs an operation that is invalid in the dataset's state and compares the exact
// exception text.
TEST_F(DataSetTest, WrongStateOperationsRaiseTheFrameworkMessages) {
  struct Case {
    const char* name;
    bool open;
    std::function<void(TMemDataSet&)> action;
    std::string message;
  };
  const Case cases[] = {
      {"First on closed", false, [](TMemDataSet& d) { d.First(); }, msg::DataSetClosed},
      {"Edit on closed", false, [](TMemDataSet& d) { d.Edit(); }, msg::DataSetClosed},
      {"Append on closed", false, [](TMemDataSet& d) { d.Append(); }, msg::DataSetClosed},
      {"Delete on closed", false, [](TMemDataSet& d) { d.Delete(); }, msg::DataSetClosed},
      {"Post in browse", true, [](TMemDataSet& d) { d.Post(); }, msg::NotEditing},
      {"set field in browse", true, [](TMemDataSet& d) { d.FieldByName("Qty")->SetAsInteger(1); },
       msg::NotEditing},
      {"add field while open", true,
       [](TMemDataSet& d) { d.Fields().Add(std::make_unique<TIntegerField>()); }, msg::DataSetOpen},
      {"unknown field", true, [](TMemDataSet& d) { d.FieldByName("Nope"); }, "Field 'Nope' not found"},
      {"read-only field", true,
       [](TMemDataSet& d) {
         d.Edit();
         d.FieldByName("Name")->SetReadOnly(true);
         d.FieldByName("Name")->SetAsString("x");
       },
       "Field 'Name' cannot be modified"},
      {"read-only dataset", true,
       [](TMemDataSet& d) {
         d.ReadOnlyDataSet = true;
         d.Edit();
       },
       msg::DataSetReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own dataset, so a thrown error cannot leave state behind for the next
    // case.
    TMemDataSet d(PeopleColumns());
    if (c.open) {
      d.Open();
      d.AppendRecord({1, "a", 1});
    }
    try {
      c.action(d);
      // Reached only when the action returns normally, which counts as a failure.
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(DataSetTest, EmptyDatasetIsAtBothEnds) {
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  // MoveBy returns how many rows it actually moved, so on an empty dataset both directions report
  // 0.
  EXPECT_EQ(ds.MoveBy(1), 0);
  EXPECT_EQ(ds.MoveBy(-1), 0);
  ds.Last();
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  EXPECT_TRUE(ds.FieldByName("Id")->IsNull());
  EXPECT_TRUE(ds.GetBookmark().empty());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, OneRowDataset) {
  Fill(1);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  // With one row there is nowhere to go. MoveBy(1) returns 0 and only sets Eof, and the record
  // stays on Id 10.
  EXPECT_EQ(ds.MoveBy(1), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Id(), 10);
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(Id(), 10);
  EXPECT_EQ(WalkForward(), std::vector<int>({10}));
  EXPECT_EQ(WalkBackward(), std::vector<int>({10}));
}

TEST_F(DataSetTest, NavigationWithOneAndSeveralBuffers) {
  // Runs the same walk with a one-buffer and a three-buffer link window. While navigating, the
  // link's active index must stay inside 0..buffers-1.
  for (int buffers : {1, 3}) {
    SCOPED_TRACE(buffers);
    TMemDataSet d(PeopleColumns());
    TDataSource src(&d);
    TRecordingLink link;
    link.SetDataSource(&src);
    link.SetBufferCount(buffers);
    d.Open();
    for (int i = 1; i <= 7; ++i) d.AppendRecord({i, "x", i});
    std::vector<int> forward, backward;
    for (d.First(); !d.Eof(); d.Next()) {
      forward.push_back(d.FieldByName("Id")->AsInteger());
      EXPECT_GE(link.ActiveRecord(), 0);
      EXPECT_LT(link.ActiveRecord(), buffers);
    }
    for (d.Last(); !d.Bof(); d.Prior()) backward.push_back(d.FieldByName("Id")->AsInteger());
    EXPECT_EQ(forward, std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(backward, std::vector<int>({7, 6, 5, 4, 3, 2, 1}));
    d.First();
    EXPECT_EQ(d.MoveBy(4), 4);
    EXPECT_EQ(d.FieldByName("Id")->AsInteger(), 5);
    // From Id 5, at index 4, only four rows lie behind. MoveBy(-10) therefore stops at Id 1,
    // returns -4 and sets Bof.
    EXPECT_EQ(d.MoveBy(-10), -4);
    EXPECT_TRUE(d.Bof());
    EXPECT_EQ(d.FieldByName("Id")->AsInteger(), 1);
    // From Id 1, six rows lie ahead, so MoveBy(10) returns 6 and sets Eof on Id 7.
    EXPECT_EQ(d.MoveBy(10), 6);
    EXPECT_TRUE(d.Eof());
  }
}

// With four buffers and six rows, the link window holds four consecutive records. After First they
// are the first four; after Last they are the last four.
TEST_F(DataSetTest, ReadingRowsOfTheLinkWindow) {
  TDataSource src(&ds);
  TRecordingLink link;
  link.SetDataSource(&src);
  link.SetBufferCount(4);
  Fill(6);
  ASSERT_EQ(link.RecordCount(), 4);
  std::vector<int> window;
  // Moving the link's active record changes which buffer the fields read from. Restoring the saved
  // index makes Id() read the current record again.
  const int saved = link.ActiveRecord();
  for (int i = 0; i < link.RecordCount(); ++i) {
    link.SetActiveRecord(i);
    window.push_back(Id());
  }
  link.SetActiveRecord(saved);
  EXPECT_EQ(window, std::vector<int>({10, 20, 30, 40}));
  EXPECT_EQ(Id(), 10);
  ds.Last();
  window.clear();
  for (int i = 0; i < link.RecordCount(); ++i) {
    link.SetActiveRecord(i);
    window.push_back(Id());
  }
  EXPECT_EQ(window, std::vector<int>({30, 40, 50, 60}));
}

TEST_F(DataSetTest, AppendPostFiresEventsInOrder) {
  Fill(2);
  RecordEvents();
  ds.Append();
  // Append fires its insert events with a scroll wrapped around OnNewRecord, because the cursor
  // moves to the new record.
  EXPECT_EQ(Events(), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll");
  ds.FieldByName("Id")->SetAsInteger(30);
  ds.Post();
  EXPECT_EQ(Events(), "BeforePost AfterPost");
  EXPECT_EQ(Id(), 30);
  EXPECT_EQ(TableIds(), std::vector<int>({10, 20, 30}));
}

// Insert places the new row before the active one. Inserting at Id 20 and posting 15 leaves the
// row order 10, 15, 20, 30.
TEST_F(DataSetTest, InsertGoesBeforeTheActiveRecord) {
  Fill(3);
  ds.Next();  // 20
  ds.Insert();
  EXPECT_TRUE(ds.FieldByName("Id")->IsNull());
  ds.FieldByName("Id")->SetAsInteger(15);
  ds.Post();
  EXPECT_EQ(Id(), 15);
  EXPECT_EQ(TableIds(), std::vector<int>({10, 15, 20, 30}));
  ds.Next();
  EXPECT_EQ(Id(), 20);
}

TEST_F(DataSetTest, InsertIntoEmptyAndCancel) {
  ds.Open();
  RecordEvents();
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.Cancel();
  // Cancelling an insert fires another scroll pair, because the cursor returns to where it was. In
  // an empty dataset nothing is stored.
  EXPECT_EQ(Events(), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll "
                      "BeforeCancel BeforeScroll AfterCancel AfterScroll");
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Rows.empty());
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(TableIds(), std::vector<int>({1}));
}

// The cancelled insert leaves the table unchanged and the cursor back on the record that was
// active before Insert, here Id 20.
TEST_F(DataSetTest, CancelledInsertReturnsToThePreviousRecord) {
  Fill(3);
  ds.Next();
  ds.Insert();
  ds.Cancel();
  EXPECT_EQ(Id(), 20);
  EXPECT_EQ(TableIds(), std::vector<int>({10, 20, 30}));
}

// Cancel throws away the pending "discarded" value. Close and Open show that the posted value was
// written to the rows.
TEST_F(DataSetTest, EditPostAndEditCancel) {
  Fill(2);
  RecordEvents();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("changed");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(Events(), "BeforeEdit AfterEdit BeforePost AfterPost");
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "changed");

  ds.Edit();
  ds.FieldByName("Name")->SetAsString("discarded");
  ds.Cancel();
  EXPECT_EQ(Events(), "BeforeEdit AfterEdit BeforeCancel AfterCancel");
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "changed");
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "changed");
}

// Moving off an edited record cancels the edit when no field changed and posts it when one did.
// Both cases then scroll.
TEST_F(DataSetTest, LeavingAnEditedRecordPostsOnlyWhenModified) {
  Fill(3);
  RecordEvents();
  ds.Edit();
  ds.Next();
  EXPECT_EQ(Events(), "BeforeEdit AfterEdit BeforeCancel AfterCancel BeforeScroll AfterScroll");
  ds.Edit();
  ds.FieldByName("Qty")->SetAsInteger(99);
  ds.Next();
  EXPECT_EQ(Events(), "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll");
  EXPECT_EQ(Id(), 30);
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("Qty")->AsInteger(), 99);
}

// Deleting moves to the next record. When the deleted row was last, the cursor moves to the
// previous one instead. The third delete empties the table.
TEST_F(DataSetTest, DeleteMovesToTheNextOrPreviousRecord) {
  Fill(3);
  RecordEvents();
  ds.Next();
  Events();
  ds.Delete();
  EXPECT_EQ(Events(), "BeforeDelete BeforeScroll AfterDelete AfterScroll");
  EXPECT_EQ(Id(), 30);
  ds.Delete();
  EXPECT_EQ(Id(), 10) << "deleting the last record shows the one before";
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Rows.empty());
}

// A Before handler that calls Abort makes the operation throw EAbort and leaves state, position
// and rows unchanged.
TEST_F(DataSetTest, RefusingBeforeEventsChangesNothing) {
  Fill(2);
  ds.Next();
  const auto refuse = [](TDataSet&) { Abort(); };

  ds.BeforeInsert = refuse;
  EXPECT_THROW(ds.Insert(), EAbort);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Id(), 20);
  // The handler is cleared so the later steps of this test are not refused as well.
  ds.BeforeInsert = nullptr;

  ds.BeforeEdit = refuse;
  EXPECT_THROW(ds.Edit(), EAbort);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.BeforeEdit = nullptr;

  ds.Edit();
  ds.FieldByName("Name")->SetAsString("new");
  ds.BeforePost = refuse;
  EXPECT_THROW(ds.Post(), EAbort);
  // A refused Post keeps dsEdit and the pending value. The following Cancel shows the original
  // "n20" was never written.
  EXPECT_EQ(ds.State(), dsEdit) << "a refused post keeps the edit";
  ds.BeforePost = nullptr;
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "n20");

  ds.BeforeDelete = refuse;
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(TableIds(), std::vector<int>({10, 20}));
  EXPECT_EQ(Id(), 20);

  ds.BeforeClose = refuse;
  EXPECT_THROW(ds.Close(), EAbort);
  EXPECT_TRUE(ds.Active());
  ds.BeforeClose = nullptr;
}

TEST_F(DataSetTest, RequiredFieldMustHaveAValue) {
  // The fourth column entry marks Id as required, so posting while Id is null is refused.
  TMemDataSet d({{"Id", ftInteger, 0, true}, {"Name", ftString, 10}});
  d.Open();
  d.Append();
  try {
    d.Post();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'Id' must have a value");
  }
  // The failed Post keeps the insert open and stores no row.
  EXPECT_EQ(d.State(), dsInsert);
  EXPECT_TRUE(d.Rows.empty());
}

// PostFailures makes that many Post attempts fail. OnPostError chooses the outcome through the
// action parameter.
TEST_F(DataSetTest, PostErrorEventDecides) {
  Fill(1);
  int calls = 0;
  ds.OnPostError = [&](TDataSet&, const std::exception&, TDataAction& action) {
    ++calls;
    action = daRetry;
  };
  ds.PostFailures = 2;
  ds.Edit();
  ds.FieldByName("Qty")->SetAsInteger(5);
  // With daRetry the handler runs once per failure, twice here, and the third attempt succeeds.
  ds.Post();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ds.State(), dsBrowse);

  ds.OnPostError = [](TDataSet&, const std::exception&, TDataAction& action) { action = daAbort; };
  ds.PostFailures = 1;
  ds.Edit();
  // With daAbort, Post throws EAbort and the dataset stays in dsEdit.
  EXPECT_THROW(ds.Post(), EAbort);
  EXPECT_EQ(ds.State(), dsEdit);
  ds.OnPostError = nullptr;
  ds.PostFailures = 1;
  // Without a handler, the failure reaches the caller as EDatabaseError.
  EXPECT_THROW(ds.Post(), EDatabaseError);
}

TEST_F(DataSetTest, Bookmarks) {
  Fill(5);
  // From Id 10, two steps forward reach Id 30.
  ds.MoveBy(2);
  const TBookmark at30 = ds.GetBookmark();
  ASSERT_FALSE(at30.empty());
  ds.First();
  ds.GotoBookmark(at30);
  EXPECT_EQ(Id(), 30);
  EXPECT_TRUE(ds.BookmarkValid(at30));

  ds.Next();
  const TBookmark at40 = ds.GetBookmark();
  EXPECT_LT(ds.CompareBookmarks(at30, at40), 0);
  EXPECT_GT(ds.CompareBookmarks(at40, at30), 0);
  EXPECT_EQ(ds.CompareBookmarks(at30, at30), 0);
  EXPECT_EQ(ds.CompareBookmarks({}, {}), 0);
  // An empty bookmark compares equal to another empty one and less than any real bookmark.
  EXPECT_LT(ds.CompareBookmarks({}, at30), 0);

  ds.Insert();
  EXPECT_TRUE(ds.GetBookmark().empty()) << "a new record has no bookmark";
  ds.Cancel();

  ds.GotoBookmark(at30);
  ds.Delete();
  // Once its row is deleted, a bookmark is invalid and GotoBookmark on it throws. An empty
  // bookmark is simply ignored.
  EXPECT_FALSE(ds.BookmarkValid(at30));
  EXPECT_THROW(ds.GotoBookmark(at30), EDatabaseError);
  ds.GotoBookmark({});  // no-op
}

TEST_F(DataSetTest, LocateAndLookup) {
  Fill(4);
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("Alpha");
  ds.Post();
  ds.Last();
  EXPECT_TRUE(ds.Locate("Name", {"alpha"}, loCaseInsensitive));
  EXPECT_EQ(Id(), 10);
  EXPECT_FALSE(ds.Locate("Name", {"alpha"}, 0));
  EXPECT_EQ(Id(), 10) << "a failed locate keeps the position";
  // Field names match case-insensitively here. The partial-key option makes "N3" match the start
  // of "n30".
  EXPECT_TRUE(ds.Locate("name", {"N3"}, loCaseInsensitive | loPartialKey));
  EXPECT_EQ(Id(), 30);
  // Several fields are separated by ';' and take their values in the same order. A count mismatch
  // throws, as the last Locate call shows.
  EXPECT_TRUE(ds.Locate("Name;Qty", {"n40", 4}, 0));
  EXPECT_EQ(Id(), 40);
  EXPECT_FALSE(ds.Locate("Name;Qty", {"n40", 3}, 0));
  EXPECT_TRUE(ds.Locate("Notes", {TVariant()}, 0)) << "null matches null";
  EXPECT_THROW(ds.Locate("Name;Qty", {"n40"}, 0), EDatabaseError);

  ds.First();
  // Finds the row with Qty 3 and returns its Id and Name in the listed order, without moving the
  // cursor.
  const auto found = ds.Lookup("Qty", {3}, "Id;Name");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], TVariant(30));
  EXPECT_EQ(found[1], TVariant("n30"));
  EXPECT_EQ(Id(), 10) << "lookup does not move";
  EXPECT_TRUE(ds.Lookup("Qty", {77}, "Id").empty());
  ds.Next();
  EXPECT_EQ(Id(), 20) << "navigation after a lookup continues from the active record";
}

TEST_F(DataSetTest, KeySearch) {
  Fill(5);
  ds.SetKey();
  ds.FieldByName("Id")->SetAsInteger(40);
  EXPECT_TRUE(ds.GotoKey());
  EXPECT_EQ(Id(), 40);
  EXPECT_EQ(ds.State(), dsBrowse);

  // The search for 35 finds no match and leaves the cursor and Modified() as they were.
  EXPECT_FALSE(ds.FindKey({35}));
  EXPECT_EQ(Id(), 40) << "a failed search keeps the active record";
  EXPECT_FALSE(ds.Modified()) << "filling the key buffer leaves the browse state unmodified";
  ds.Next();
  EXPECT_EQ(Id(), 50);

  // No row has Id 25, so the nearest search settles on 30, the next Id above it.
  ds.FindNearest({25});
  EXPECT_EQ(Id(), 30);
  EXPECT_TRUE(ds.FindKey({10}));
  EXPECT_EQ(Id(), 10);
  EXPECT_THROW(ds.FindKey({1, 2}), EDatabaseError);

  // Cancel in set-key state restores the key buffer as it was.
  ds.SetKey();
  // Posting in set-key state keeps the key values. EditKey reopens them unchanged, and Cancel
  // returns the buffer to 20.
  ds.FieldByName("Id")->SetAsInteger(20);
  ds.Post();
  ds.EditKey();
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 20);
  ds.FieldByName("Id")->SetAsInteger(50);
  ds.Cancel();
  ds.EditKey();
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 20);
  ds.FieldByName("Id")->SetReadOnly(true);
  ds.FieldByName("Id")->SetAsInteger(30);  // key buffers ignore ReadOnly
  EXPECT_TRUE(ds.GotoKey());
  EXPECT_EQ(Id(), 30);
}

// Qty equals i, so keeping even Qty values leaves Ids 20, 40 and 60. RecordCount and Locate both
// see only those rows.
TEST_F(DataSetTest, FilterRecordEventHidesRows) {
  Fill(6);
  ds.Next();
  ds.SetOnFilterRecord([](TDataSet& d, bool& accept) {
    accept = d.FieldByName("Qty")->AsInteger() % 2 == 0;
  });
  EXPECT_EQ(WalkForward().size(), 6u) << "not applied while Filtered is false";
  ds.SetFiltered(true);
  // Turning the filter on repositions to the first accepted record. Id 10 is hidden, so the cursor
  // lands on 20.
  EXPECT_EQ(Id(), 20) << "filtering moves to the first visible record";
  EXPECT_EQ(WalkForward(), std::vector<int>({20, 40, 60}));
  EXPECT_EQ(WalkBackward(), std::vector<int>({60, 40, 20}));
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_FALSE(ds.Locate("Id", {30}, 0));
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 6);
}

// Every record is rejected except Id 20, whose filter call throws. That record is treated as
// accepted and the exception goes to the application handler.
TEST_F(DataSetTest, FailingFilterEventAcceptsTheRecordAndReportsTheError) {
  Fill(3);
  std::vector<std::string> reported;
  SetApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.push_back(x.what());
    }
  });
  ds.SetOnFilterRecord([](TDataSet& d, bool& accept) {
    if (d.FieldByName("Id")->AsInteger() == 20) throw std::runtime_error("filter broke");
    accept = false;
  });
  ds.SetFiltered(true);
  // The global handler is reset so later tests do not report into this test's vector.
  SetApplicationExceptionHandler(nullptr);
  EXPECT_EQ(Id(), 20);
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(reported[0], "filter broke");
}

TEST_F(DataSetTest, RefusedFilterTextKeepsThePreviousOne) {
  Fill(3);
  // RefusedFilter names a filter text that the dataset rejects. The rejection keeps both the
  // previous text and Filtered.
  ds.RefusedFilter = "bad";
  ds.SetFilter("good");
  ds.SetFiltered(true);
  EXPECT_THROW(ds.SetFilter("bad"), EDatabaseError);
  EXPECT_EQ(ds.Filter(), "good");
  EXPECT_TRUE(ds.Filtered());
}

// The calculated field is added while the dataset is closed, so it is persistent. Fill then opens
// the dataset and the defaults are created beside it.
TEST_F(DataSetTest, CalculatedFields) {
  auto calc = std::make_unique<TIntegerField>();
  calc->SetFieldName("Double");
  calc->SetFieldKind(fkCalculated);
  TField* doubled = ds.Fields().Add(std::move(calc));
  int runs = 0;
  ds.OnCalcFields = [&](TDataSet& d) {
    ++runs;
    EXPECT_EQ(d.State(), dsCalcFields);
    if (!d.FieldByName("Qty")->IsNull())
      d.FieldByName("Double")->SetAsInteger(d.FieldByName("Qty")->AsInteger() * 2);
  };
  Fill(3);
  EXPECT_GT(runs, 0);
  // The first row has Qty 1, so the calculation gives 2. Qty 2 on the next row gives 4.
  EXPECT_EQ(doubled->AsInteger(), 2);
  ds.Next();
  EXPECT_EQ(doubled->AsInteger(), 4);
  ds.Edit();
  ds.FieldByName("Qty")->SetAsInteger(21);
  // Setting Qty to 21 reruns OnCalcFields, giving 42, without leaving dsEdit or clearing Modified.
  EXPECT_EQ(doubled->AsInteger(), 42) << "recalculated on change";
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(ds.Modified()) << "calculation keeps the edit's modified flag";
  ds.Post();
  EXPECT_EQ(doubled->AsInteger(), 42);
  ds.OnCalcFields = [](TDataSet& d) { d.FieldByName("Qty")->SetAsInteger(1); };
  // OnCalcFields runs in dsCalcFields state, where writing a data field throws. The Refresh that
  // triggers it fails as a result.
  EXPECT_THROW(ds.Refresh(), EDatabaseError) << "data fields are read-only in calc state";
  ds.OnCalcFields = nullptr;
  ds.Close();
  // Close frees the default fields but keeps the persistent calculated field.
  EXPECT_EQ(ds.FieldCount(), 1) << "persistent fields survive closing";
}

TEST_F(DataSetTest, MemoGoesThroughBlobStreams) {
  Fill(1);
  TField* notes = ds.FieldByName("Notes");
  EXPECT_TRUE(notes->IsNull());
  // Writing the memo while browsing throws, as for any other field.
  EXPECT_THROW(notes->SetAsString("x"), EDatabaseError);
  ds.Edit();
  notes->SetAsString("line one\nline two");
  {
    auto stream = ds.CreateBlobStream(*notes, bmReadWrite);
    stream->Seek(0, soFromEnd);
    stream->WriteString("!");
  }  // committed when freed
  ds.Post();
  EXPECT_EQ(notes->AsString(), "line one\nline two!");
  EXPECT_EQ(notes->AsVariant(), TVariant("line one\nline two!"));
  auto reader = ds.CreateBlobStream(*notes, bmRead);
  EXPECT_EQ(reader->ReadString(), "line one\nline two!");
  EXPECT_THROW(reader->WriteString("x"), EDatabaseError);
  ds.Edit();
  notes->SetAsString("");
  // Setting an empty string leaves the memo null rather than an empty value.
  EXPECT_TRUE(notes->IsNull()) << "an empty blob is null";
  ds.Cancel();
  notes->SetReadOnly(true);
  ds.Edit();
  // A read-only field refuses a writable blob stream while editing.
  EXPECT_THROW(ds.CreateBlobStream(*notes, bmWrite), EDatabaseError);
}

// Checks that TakeBytes returns the bytes from the current position to the end, the same bytes
// ReadBytes would return.
TEST(MemoryStreamTest, TakeBytesGivesWhatReadBytesWould) {
  // Unwritten, from the start: the content moves out.
  TMemoryStream loaded;
  loaded.LoadBytes({1, 2, 3, 4});
  EXPECT_EQ(loaded.TakeBytes(), (std::vector<uint8_t>{1, 2, 3, 4}));
  // From a later position: the rest, as ReadBytes.
  TMemoryStream part;
  part.LoadBytes({1, 2, 3, 4});
  part.Seek(1, soFromBeginning);
  EXPECT_EQ(part.TakeBytes(), (std::vector<uint8_t>{2, 3, 4}));
  part.Seek(4, soFromBeginning);
  // At position 4 of four bytes nothing is left, so the result is empty.
  EXPECT_TRUE(part.TakeBytes().empty());
  // Written: a copy, and the content stays for its commit.
  std::vector<uint8_t> committed;
  {
    TMemoryStream written;
    written.SetCommitHandler([&committed](TMemoryStream& s) { committed = s.Bytes(); });
    written.WriteString("ab");
    written.Seek(0, soFromBeginning);
    // A written stream returns a copy. The content stays, so the commit handler still receives
    // "ab" when the stream is destroyed.
    EXPECT_EQ(written.TakeBytes(), (std::vector<uint8_t>{'a', 'b'}));
  }
  EXPECT_EQ(committed, (std::vector<uint8_t>{'a', 'b'}));
}

TEST_F(DataSetTest, ReopenKeepsDataAndPersistentFieldsBindByName) {
  Fill(2);
  ds.Close();
  auto name = std::make_unique<TStringField>();
  name->SetFieldName("Name");
  ds.Fields().Add(std::move(name));
  ds.Open();
  // Once a persistent data field exists, Open binds it by name to the Name column and creates no
  // default fields.
  EXPECT_EQ(ds.FieldCount(), 1) << "with persistent data fields no default fields are made";
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "n10");
  ds.Close();
  auto wrong = std::make_unique<TStringField>();
  wrong->SetFieldName("Qty");
  ds.Fields().Add(std::move(wrong));
  // The persistent Qty field is a string field but the Qty column is an integer. Open throws and
  // leaves the dataset inactive with no buffers.
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.LiveBuffers, 0);
}

// ------------------------------------------------------------------ connection

class TTestConnection : public TCustomConnection {
public:
  // DoConnect and DoDisconnect write through this pointer, so it must be set before Open and must
  // outlive any Close.
  std::vector<std::string>* Log = nullptr;
  bool FailConnect = false;
  // Closes the connection here while the subclass's DoDisconnect is still available.
  ~TTestConnection() override { Close(); }

protected:
  void DoConnect() override {
    Log->push_back("DoConnect");
    // The thrown error aborts Open before AfterConnect, as the second log check shows.
    if (FailConnect) DatabaseError("no file");
  }
  void DoDisconnect() override { Log->push_back("DoDisconnect"); }
};

TEST(ConnectionTest, EventsAndDatasetsClosedOnDisconnect) {
  std::vector<std::string> log;
  TTestConnection db;
  db.Log = &log;
  db.BeforeConnect = [&](TCustomConnection&) { log.push_back("BeforeConnect"); };
  db.AfterConnect = [&](TCustomConnection&) { log.push_back("AfterConnect"); };
  db.BeforeDisconnect = [&](TCustomConnection&) { log.push_back("BeforeDisconnect"); };
  db.AfterDisconnect = [&](TCustomConnection&) { log.push_back("AfterDisconnect"); };
  db.Open();
  // The second Open adds nothing to the log, so opening a connection that is already connected
  // does nothing.
  db.Open();
  EXPECT_TRUE(db.Connected());
  TMemDataSet a(PeopleColumns()), b(PeopleColumns());
  db.RegisterClient(&a);
  db.RegisterClient(&b);
  a.Open();
  b.Open();
  b.AfterClose = [&](TDataSet&) { log.push_back("b closed"); };
  // Close shuts every registered open dataset between BeforeDisconnect and DoDisconnect, as "b
  // closed" in the log shows.
  db.Close();
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(b.Active());
  EXPECT_EQ(log, std::vector<std::string>({"BeforeConnect", "DoConnect", "AfterConnect",
                                           "BeforeDisconnect", "b closed", "DoDisconnect",
                                           "AfterDisconnect"}));
  db.UnRegisterClient(&a);
  // Unregistering a removes only that client and leaves b.
  EXPECT_EQ(db.DataSetCount(), 1);

  log.clear();
  db.FailConnect = true;
  EXPECT_THROW(db.Open(), EDatabaseError);
  EXPECT_FALSE(db.Connected());
  // A failed connect stops after DoConnect, with no AfterConnect, and leaves Connected false.
  EXPECT_EQ(log, std::vector<std::string>({"BeforeConnect", "DoConnect"}));
}

}  // namespace
}  // namespace udb::test
