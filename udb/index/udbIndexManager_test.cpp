/*
 * Tests TIndexManager against an in-memory block store and a vector-backed root store that counts
 * its writes. The fixture creates the items, gives each definition a fresh root of depth 1,
 * selects ANSI sort order and opens. The tests cover key-field distribution and computed key
 * sizes, case-insensitive lookup and the current index, and storing and refreshing roots with two
 * managers sharing one store and root store. They also cover the errors raised by Open,
 * TIndexItem::Open and CreateItems.
 */
#include "udb/index/udbIndexManager.h"

#include <gtest/gtest.h>

#include <map>

#include "udb/testsupport/udbBTreeTestSupport.h"
#include "udb/common/udbCommon.h"
#include "udb/table/udbTableHeader.h"

namespace udb {

// The table header serves as the root store through the adapter.
template class TIndexRootStoreOf<TTableHeader>;

namespace {

using testing_support::TTestBlockStore;

// Roots and Depths must be filled before use, since at() throws for an index past their ends.
// Writes counts every setter call, so tests can check that StoreRoots writes only changed values.
class TTestRootStore : public TIndexRootStore {
public:
  TUdbAddress IndexRoot(int i) const override { return Roots.at(i); }
  int IndexDepth(int i) const override { return Depths.at(i); }
  void SetIndexRoot(int i, TUdbAddress root) override {
    Roots.at(i) = root;
    ++Writes;
  }
  void SetIndexDepth(int i, int depth) override {
    Depths.at(i) = depth;
    ++Writes;
  }
  std::vector<TUdbAddress> Roots;
  std::vector<int> Depths;
  int Writes = 0;
};

TInternalIndexDef Def(const char* name) {
  TInternalIndexDef d;
  d.IndexName = name;
  return d;
}

// Strings get size 21 and every other type gets 4. All fields share the same record and null-flag
// offsets.
TKeyFieldItem KeyField(const char* field, const char* index, TFieldType type = ftInteger) {
  TKeyFieldItem k;
  k.FieldName = field;
  k.IndexName = index;
  k.DataType = type;
  k.FieldSize = type == ftString ? 21 : 4;
  k.NullFlagOffset = 14;
  k.RecBufOffset = 16;
  return k;
}

std::vector<std::string> FieldNames(const TIndexItem& item) {
  std::vector<std::string> names;
  for (const TKeyFieldItem& k : item.KeyFields()) names.push_back(k.FieldName);
  return names;
}

class IndexManagerTest : public ::testing::Test {
protected:
  // One root per definition is pushed before Open, because Open reads entry i for item i. The sort
  // order must be set before Open, or Open raises.
  void OpenWith(const TInternalIndexDefs& defs, const TKeyFields& keyFields) {
    Manager.CreateItems(defs, keyFields);
    for (std::size_t i = 0; i < defs.size(); ++i) {
      Roots.Roots.push_back(TBTree::CreateRoot(Store));
      Roots.Depths.push_back(1);
    }
    Manager.SetSortOrder(soANSI);
    Manager.Open(&Store, &Roots);
  }

  TTestBlockStore Store;
  TTestRootStore Roots;
  TIndexManager Manager;
};

TEST_F(IndexManagerTest, KeyFieldsGoToTheirIndexOrToTheFirstIndexWithoutKeyFields) {
  // Traced: "byname" matches ByName ignoring case. X and Y both name "Missing", so they go to
  // Empty1. Date goes to ByDate and Id goes to ByName. Z names "Other" and goes to Empty2, the
  // next index still empty.
  OpenWith({Def("ByName"), Def("Empty1"), Def("ByDate"), Def("Empty2")},
           {KeyField("Name", "byname", ftString), KeyField("X", "Missing"), KeyField("Date", "ByDate"),
            KeyField("Y", "Missing"), KeyField("Id", "ByName"), KeyField("Z", "Other")});
  ASSERT_EQ(Manager.Count(), 4);
  EXPECT_EQ(FieldNames(Manager.Item(0)), (std::vector<std::string>{"Name", "Id"}));
  EXPECT_EQ(FieldNames(Manager.Item(1)), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(FieldNames(Manager.Item(2)), (std::vector<std::string>{"Date"}));
  EXPECT_EQ(FieldNames(Manager.Item(3)), (std::vector<std::string>{"Z"}));
  // Key sizes computed from the key fields: string 2 + 21, integer 4.
  EXPECT_EQ(Manager.Item(0).Def().KeyDataOffset, 1);
  // The sum is 1 for the bitmap, 2 + 21 for the string key and 4 for the integer key. The
  // remaining 10 is the per-entry bytes beyond these.
  EXPECT_EQ(Manager.Item(0).Def().MaximumKeySize, 10 + 1 + 2 + 21 + 4);
}

TEST_F(IndexManagerTest, FindsIndexesIgnoringCaseAndRejectsUnknownCurrentIndex) {
  OpenWith({Def("ByName"), Def("ByDate")}, {KeyField("Name", "ByName"), KeyField("Date", "ByDate")});
  EXPECT_EQ(Manager.FindIndex("BYDATE"), &Manager.Item(1));
  EXPECT_EQ(Manager.FindIndex("nope"), nullptr);
  Manager.SetCurrentIndex("byname");
  EXPECT_EQ(Manager.CurrentIndex(), &Manager.Item(0));
  try {
    Manager.SetCurrentIndex("Nope");
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    // The custom text comes from the "Index %.*s" format with the name exactly as given.
    EXPECT_EQ(e.ErrorCode(), UdbErr::IndexNotFound);
    EXPECT_EQ(e.CustomText(), "Index Nope");
  }
  // A failed SetCurrentIndex leaves the previous current index in place.
  EXPECT_EQ(Manager.CurrentIndex(), &Manager.Item(0));
}

TEST_F(IndexManagerTest, StoresChangedDepthAndRefreshesFromHeader) {
  OpenWith({Def("A"), Def("B")}, {KeyField("A", "A"), KeyField("B", "B")});
  TBTree& tree = Manager.Item(0).Tree();
  TIndexKey key = tree.NewKey();
  // This inserts 600 equal keys with record addresses 16, 32, … 9600. That is more than one leaf
  // holds, so the tree grows to depth 2.
  for (int i = 0; i < 600; ++i) tree.AddKey(key, 16 * (i + 1));  // equal keys, insertion order
  ASSERT_EQ(tree.Depth(), 2);
  Manager.StoreRoots();
  EXPECT_EQ(Roots.Depths[0], 2);
  EXPECT_EQ(Roots.Depths[1], 1);
  // Index A's root address stayed the same while its depth grew, and B is unchanged, so exactly
  // one write happens.
  EXPECT_EQ(Roots.Writes, 1);  // only the changed depth was written
  Manager.StoreRoots();
  EXPECT_EQ(Roots.Writes, 1);

  // Another writer grew index B: the header says depth 2 and a new root.
  TIndexManager other;
  // A second manager on the same store and root store acts as another writer.
  other.CreateItems({Def("A"), Def("B")}, {KeyField("A", "A"), KeyField("B", "B")});
  other.SetSortOrder(soANSI);
  other.Open(&Store, &Roots);
  for (int i = 0; i < 600; ++i) other.Item(1).Tree().AddKey(other.Item(1).Tree().NewKey(), 16 * (i + 1));
  other.StoreRoots();
  // B's stored depth now differs from the one Manager holds, so RefreshRoots resets B's tree. B
  // then sees the 600 keys added by the other manager.
  Manager.RefreshRoots();
  EXPECT_EQ(Manager.Item(1).Depth(), 2);
  EXPECT_EQ(Manager.Item(1).Tree().RecordCount(), 600);
  ASSERT_TRUE(Manager.Item(1).Tree().Last());
  EXPECT_EQ(Manager.Item(1).Tree().LogicalPosition(), 600);

  // A root address that moved is logged and the index starts over from it.
  ASSERT_TRUE(Manager.Item(0).Tree().First());
  // A new empty root replaces A's stored root. Manager's held root is nonzero and differs, so the
  // change is logged.
  Roots.Roots[0] = TBTree::CreateRoot(Store);
  Roots.Depths[0] = 1;
  Manager.RefreshRoots();
  EXPECT_EQ(Manager.Item(0).Root(), Roots.Roots[0]);
  EXPECT_FALSE(Manager.Item(0).Tree().Positioned());
  EXPECT_EQ(Manager.Item(0).Tree().RecordCount(), 0);
  // TDBLogger is a single shared instance, so the most recent line must carry the tag.
  EXPECT_NE(TDBLogger::Instance().Lines().back().find("ROOTADDRNOTVALID"), std::string::npos);
}

// The order of checks matters. A missing comparison function raises before roots or store are
// looked at. Once the sort order is set, a null root store asserts. A null store then raises from
// TIndexItem::Open, after Initialize has already run.
TEST(IndexManagerErrorTest, OpenNeedsComparisonFunctionStoreAndHeader) {
  TTestBlockStore store;
  TTestRootStore roots;
  roots.Roots = {TBTree::CreateRoot(store)};
  roots.Depths = {1};
  TIndexManager m;
  m.CreateItems({Def("A")}, {KeyField("A", "A")});
  try {
    m.Open(&store, &roots);
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TIndexManager.Open");
    EXPECT_EQ(e.CustomText(), "Sort function not assinged");
  }
  m.SetSortOrder(soASCII);
  EXPECT_THROW(m.Open(&store, nullptr), EUdbAssertion);
  try {
    m.Open(nullptr, &roots);
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.Context(), "TIndexItem.Open");
    EXPECT_EQ(e.CustomText(), "IO Interface is unassigned");
  }
  // A standalone item never had Initialize called, so Open raises "Not initialized".
  TIndexItem item(Def("A"), 0);
  try {
    item.Open(&store, roots);
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.Context(), "TIndexItem.Open");
    EXPECT_EQ(e.CustomText(), "Not initialized");
  }
  TKeyFields many;
  // These are 33 fields all naming A, one more than the 32 the header documents.
  for (int i = 0; i < 33; ++i) many.push_back(KeyField("F", "A"));
  try {
    m.CreateItems({Def("A")}, many);
    ADD_FAILURE() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.Context(), "TIndexManager.AssignKeyFields");
    EXPECT_EQ(e.CustomText(), "KeyBuffers invalid");
  }
}

}  // namespace
}  // namespace udb
