// Filter texts on the table component, on a real file: navigation and
// counts over the result list, re-evaluation after changes, a text that does
// not compile, and the optimizer answering an indexed equality.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/FormatSettings.h"
#include "udb/filter/udbExprParser.h"
#include "udb/tables/udbDataSet.h"
#include "udb/testsupport/udbDataSetTestSupport.h"

namespace udb {
namespace {

using testing::AddPerson;
using testing::Column;
using testing::ConnectTo;
using testing::CreateDatabaseWith;
using testing::EngineErrorCode;
using testing::OpenTable;
using testing::PeopleTable;
using testing::TTempDir;
using Names = std::vector<std::string>;

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class UdbDataSetFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    Path = CreateDatabaseWith(Dir, {PeopleTable()});
    ConnectTo(Db, Path);
    OpenTable(People, Db, "people");
    const char* names[] = {"Ann", "bob", "Cleo", "Dan", "Eve", "Abe", "Bea", "Cy"};
    for (int i = 0; i < 8; ++i) AddPerson(People, i + 1, names[i]);
  }
  void Filter(const std::string& text, TFilterOptions options = 0) {
    People.SetFilterOptions(options);
    People.SetFilter(text);
    People.SetFiltered(true);
  }

  TTempDir Dir;
  std::string Path;
  TUdbDataBase Db;
  TUdbTable People;
};

TEST_F(UdbDataSetFilterTest, NavigationAndCountsFollowTheResultList) {
  Filter("Id > 2 AND Id <= 6");
  EXPECT_EQ(People.RecordCount(), 4);
  EXPECT_EQ(Column(People, "Name"), (Names{"Cleo", "Dan", "Eve", "Abe"})) << "in the current index's order";
  People.Last();
  EXPECT_EQ(People.FieldByName("Id")->AsInteger(), 6);
  People.Prior();
  EXPECT_EQ(People.FieldByName("Id")->AsInteger(), 5);
  EXPECT_FALSE(People.IsSequenced());

  // Case-insensitive comparison as an option.
  Filter("Name = 'BOB' OR Name = 'bea'", foCaseInsensitive);
  EXPECT_EQ(Column(People, "Name"), (Names{"bob", "Bea"}));
  Filter("Name = 'BOB' OR Name = 'bea'");
  EXPECT_EQ(People.RecordCount(), 0);
  EXPECT_TRUE(People.Eof() && People.Bof());

  // The filter-record event narrows the result further.
  Filter("Id <= 4");
  People.SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Id")->AsInteger() % 2 == 0; });
  EXPECT_EQ(Column(People, "Id"), (Names{"2", "4"}));
  EXPECT_EQ(People.RecordCount(), 2);
  People.SetOnFilterRecord(nullptr);

  // Locate keeps to the filtered records; unfiltering shows all again.
  EXPECT_FALSE(People.Locate("Id", {base::TVariant(7)}, 0));
  EXPECT_TRUE(People.Locate("Id", {base::TVariant(3)}, 0));
  People.SetFiltered(false);
  EXPECT_EQ(People.RecordCount(), 8);
}

TEST_F(UdbDataSetFilterTest, ChangesAreFilteredAgainAtTheNextAccess) {
  Filter("Name >= 'C'");
  EXPECT_EQ(Column(People, "Id"), (Names{"3", "4", "5", "8"}));

  AddPerson(People, 9, "Zed");  // passes
  AddPerson(People, 10, "Al");  // does not
  EXPECT_EQ(People.RecordCount(), 5);
  EXPECT_EQ(Column(People, "Id"), (Names{"3", "4", "5", "8", "9"}));

  ASSERT_TRUE(People.Locate("Id", {base::TVariant(4)}, 0));
  People.Edit();
  People.FieldByName("Name")->SetAsString("Ada");  // no longer passes
  People.Post();
  ASSERT_TRUE(People.Locate("Id", {base::TVariant(5)}, 0));
  People.Delete();
  EXPECT_EQ(People.RecordCount(), 3);
  EXPECT_EQ(Column(People, "Id"), (Names{"3", "8", "9"}));

  // A change made through another dataset of the same table is seen too.
  TUdbTable other;
  OpenTable(other, Db, "people");
  ASSERT_TRUE(other.Locate("Id", {base::TVariant(1)}, 0));
  other.Edit();
  other.FieldByName("Name")->SetAsString("Xena");
  other.Post();
  EXPECT_EQ(Column(People, "Id"), (Names{"1", "3", "8", "9"}));
  EXPECT_EQ(People.RecordCount(), 4);
}

TEST_F(UdbDataSetFilterTest, ATextThatDoesNotCompileKeepsThePreviousFilter) {
  Filter("Id < 3");
  ASSERT_EQ(People.RecordCount(), 2);
  std::string message;
  EXPECT_EQ(EngineErrorCode([&] { People.SetFilter("Id < AND"); }, &message), 0x2743);
  EXPECT_NE(message.find("Character"), std::string::npos) << message;
  EXPECT_EQ(People.Filter(), "Id < 3");
  EXPECT_TRUE(People.Filtered());
  EXPECT_EQ(People.RecordCount(), 2);
  EXPECT_EQ(Column(People, "Id"), (Names{"1", "2"}));

  // Also when set before filtering is switched on: refused at the switch.
  People.SetFiltered(false);
  People.SetFilter("Name = ");
  EXPECT_EQ(EngineErrorCode([&] { People.SetFiltered(true); }), 0x2743);
  EXPECT_FALSE(People.Filtered());
  EXPECT_EQ(People.RecordCount(), 8);
}

TEST_F(UdbDataSetFilterTest, AnIndexedEqualityIsAnsweredByTheIndex) {
  Filter("Name = 'Dan'", foCaseInsensitive | foNoPartialCompare);
  EXPECT_EQ(Column(People, "Id"), (Names{"4"}));
  const std::vector<std::string> lines = People.FilterExplainLines();
  EXPECT_TRUE(AnyLineHas(lines, "index ixName")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(AnyLineHas(lines, "exact")) << ::testing::PrintToString(lines);

  // Case-sensitive: ixName compares without regard to case, so no index.
  Filter("Name = 'Dan'", foNoPartialCompare);
  EXPECT_EQ(Column(People, "Id"), (Names{"4"}));
  EXPECT_FALSE(AnyLineHas(People.FilterExplainLines(), "index ixName"));

  People.SetFiltered(false);
  EXPECT_TRUE(People.FilterExplainLines().empty());
}

// Names: Ann 1, bob 2, Cleo 3, Dan 4, Eve 5, Abe 6, Bea 7, Cy 8, then 400
// fillers: a small exact answer of ixName is placed in Id order directly.
TEST_F(UdbDataSetFilterTest, AnExactAnswerFromAnotherIndexKeepsCountsPositionsAndOrder) {
  for (int i = 0; i < 400; ++i) AddPerson(People, 100 + i, "Zed " + std::to_string(i));
  Filter("Name >= 'B' AND Name < 'C'", foCaseInsensitive | foNoPartialCompare);
  const std::vector<std::string> lines = People.FilterExplainLines();
  EXPECT_TRUE(AnyLineHas(lines, "index ixName (exact)")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(AnyLineHas(lines, "placed directly, 2 of 408 records")) << ::testing::PrintToString(lines);
  EXPECT_EQ(People.RecordCount(), 2);
  EXPECT_EQ(Column(People, "Id"), (Names{"2", "7"}));
  People.Last();
  EXPECT_EQ(People.RecNo(), 2);
  People.SetRecNo(1);
  EXPECT_EQ(People.FieldByName("Id")->AsInteger(), 2);
  People.Next();
  EXPECT_EQ(People.FieldByName("Id")->AsInteger(), 7);
  EXPECT_EQ(People.RecNo(), 2);

  // Within a range of the current index only the range's records count.
  People.SetRange({base::TVariant(5)}, {base::TVariant(99)});
  EXPECT_EQ(People.RecordCount(), 1);
  EXPECT_EQ(Column(People, "Id"), (Names{"7"}));
  EXPECT_FALSE(AnyLineHas(People.FilterExplainLines(), "placed directly"));
  People.CancelRange();
  EXPECT_EQ(People.RecordCount(), 2);

  // Another current index: the same records in its order.
  People.SetIndexName("ixName");
  EXPECT_EQ(Column(People, "Name"), (Names{"Bea", "bob"}));
  People.First();
  People.Next();
  EXPECT_EQ(People.RecNo(), 2);
  EXPECT_EQ(People.FieldByName("Id")->AsInteger(), 2);
}

TEST_F(UdbDataSetFilterTest, DatesInFilterTextsUseTheShortDateFormat) {
  ASSERT_TRUE(People.Locate("Id", {base::TVariant(2)}, 0));
  People.Edit();
  People.FieldByName("Born")->SetAsDateTime(base::EncodeDate(2006, 12, 20));
  People.Post();
  const base::TFormatSettings saved = base::FormatSettings();
  base::TFormatSettings iso = saved;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  base::SetFormatSettings(iso);
  Filter("Born = '2006-12-20'");
  EXPECT_EQ(Column(People, "Id"), (Names{"2"}));
  base::SetFormatSettings(saved);
}

}  // namespace
}  // namespace udb

namespace udb {
namespace {

std::string Repeat(const std::string& first, const std::string& each, int count) {
  std::string text = first;
  for (int i = 1; i < count; ++i) text += each;
  return text;
}

// Chains and nestings of every construct: within the height limit a filter
// runs through the parser, the optimizer (with an index on Id), the
// evaluator and the explain text; beyond it the text is refused as a filter
// that does not compile, never with the stack exhausted.
TEST_F(UdbDataSetFilterTest, DeepAndLongFiltersAreBoundedNotRecursedIntoTheStack) {
  const int h = MaxExprTreeHeight;
  const struct {
    const char* Name;
    std::function<std::string(int)> Text;  // a text whose tree is about n levels high
    int Expected;                          // records accepted when it compiles
  } shapes[] = {
      {"Id + Id + ...", [](int n) { return Repeat("Id", " + Id", n) + " > 0"; }, 8},
      {"Id = 1 OR Id = 1 OR ...", [](int n) { return Repeat("Id = 1", " OR Id = 1", n); }, 1},
      {"Id > 0 AND Id > 0 AND ...", [](int n) { return Repeat("Id > 0", " AND Id > 0", n); }, 8},
      {"Name || Name || ...", [](int n) { return Repeat("Name", " || Name", n) + " LIKE 'A%'"; }, 2},
      {"Id * 1 * 1 ...", [](int n) { return Repeat("Id", " * 1", n) + " = 3"; }, 1},
      {"Id - 0 - 0 ... BETWEEN", [](int n) { return Repeat("Id", " - 0", n) + " BETWEEN 2 AND 3"; }, 2},
      {"UPPER(UPPER(...))",
       [](int n) { return Repeat("UPPER(", "UPPER(", std::min(n, 150)) + "Name" + std::string(std::min(n, 150), ')') + " = 'BOB'"; },
       1},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    for (int n : {h / 2, 25000}) {
      SCOPED_TRACE(n);
      const std::string text = shape.Text(n);
      std::string message;
      const int code = EngineErrorCode([&] { Filter(text); }, &message);
      if (n == 25000 && std::string(shape.Name).rfind("UPPER", 0) != 0) {
        EXPECT_EQ(code, 0x2743);
        EXPECT_NE(message.find("Expression is nested too deeply"), std::string::npos) << message;
        continue;
      }
      ASSERT_EQ(code, 0) << message;
      EXPECT_EQ(People.RecordCount(), shape.Expected);
      EXPECT_FALSE(People.FilterExplainLines().empty());
    }
    People.SetFiltered(false);
  }
  // Parentheses and function calls nest at most 200 deep.
  std::string message;
  EXPECT_EQ(EngineErrorCode([&] { Filter(std::string(25000, '(') + "Id = 1" + std::string(25000, ')')); }, &message),
            0x2743);
  // A long IN list is one level, whatever its length.
  EXPECT_EQ(EngineErrorCode([&] { Filter("Id IN (" + Repeat("1", ", 2", 25000) + ")"); }, &message), 0) << message;
  EXPECT_EQ(People.RecordCount(), 2);
}

// LIKE on a memo reads every candidate's memo within the filter's bracket
// through a window of large reads past the page cache. The answer must be
// the one the records' own memos give: short memos sharing pages, memos
// longer than the window with the word only near their end, memos changed
// by another connection between two evaluations, on a plain and on an
// encrypted file.
class UdbMemoLikeFilterTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    TCreateDatabaseOptions options;
    if (Encrypted()) {
      options.SecurityLevel = 1;
      options.MasterKey = "memo key";
    }
    Path = CreateDatabaseWith(Dir, {PeopleTable()}, "memos.qyd", options);
    Connect(Db);
    OpenTable(People, Db, "people", "ixName");
    for (int id = 1; id <= 300; ++id) {
      People.Append();
      People.FieldByName("Id")->SetAsInteger(id);
      People.FieldByName("Name")->SetAsString("n" + std::to_string((id * 7919) % 1000));
      if (id % 11 != 0) People.FieldByName("Notes")->SetAsString(MemoFor(id, id % 3 == 0));
      People.Post();
    }
  }
  bool Encrypted() const { return GetParam(); }
  void Connect(TUdbDataBase& db) {
    if (Encrypted()) db.SetMasterKey("memo key");
    ConnectTo(db, Path);
  }
  // Short memos (one or two blocks), every 40th longer than the filter's
  // window (256 KiB) with its word at the very end.
  static std::string MemoFor(int id, bool withWord) {
    std::string text = "note " + std::to_string(id) + " ";
    const std::size_t length = id % 40 == 1 ? 300000 : static_cast<std::size_t>(20 + (id * 37) % 900);
    while (text.size() < length) text += "lorem ipsum ";
    if (withWord) text += "zephyr";
    return text;
  }
  // The ids (in the table's order) whose memo holds `word`, read record by
  // record from the unfiltered table.
  std::vector<std::string> Expected(const std::string& word) {
    People.SetFiltered(false);
    std::vector<std::string> ids;
    for (People.First(); !People.Eof(); People.Next())
      if (People.FieldByName("Notes")->AsString().find(word) != std::string::npos)
        ids.push_back(People.FieldByName("Id")->AsString());
    return ids;
  }
  std::vector<std::string> Filtered(const std::string& word) {
    People.SetFilter("Notes LIKE '%" + word + "%'");
    People.SetFiltered(true);
    return Column(People, "Id");
  }

  TTempDir Dir;
  std::string Path;
  TUdbDataBase Db;
  TUdbTable People;
};

TEST_P(UdbMemoLikeFilterTest, TheAnswerIsTheOneTheMemosGive) {
  const std::vector<std::string> expected = Expected("zephyr");
  ASSERT_GT(expected.size(), 50u);
  EXPECT_EQ(Filtered("zephyr"), expected);
  EXPECT_EQ(People.RecordCount(), static_cast<int>(expected.size()));
  // A word of the long memos' start and one of no memo.
  EXPECT_EQ(Filtered("note 41 "), (std::vector<std::string>{"41"}));
  EXPECT_TRUE(Filtered("absent").empty());
  // Evaluated again with the pages the walk above left in the cache.
  EXPECT_EQ(Filtered("zephyr"), expected);
}

TEST_P(UdbMemoLikeFilterTest, AMemoChangedByAnotherConnectionIsSeenAtTheNextEvaluation) {
  std::vector<std::string> expected = Expected("zephyr");
  EXPECT_EQ(Filtered("zephyr"), expected);
  {
    TUdbDataBase db2;
    Connect(db2);
    TUdbTable other;
    OpenTable(other, db2, "people");
    // 3 and 81 lose the word (81 has a long memo), 4 and 161 gain it (161's
    // long memo rewritten in place), 11 gets a memo with it.
    const std::pair<int, bool> edits[] = {{3, false}, {81, false}, {4, true}, {161, true}, {11, true}};
    for (const auto& [id, withWord] : edits) {
      ASSERT_TRUE(other.Locate("Id", {base::TVariant(id)}, 0));
      other.Edit();
      other.FieldByName("Notes")->SetAsString(MemoFor(id, withWord) + " edited");
      other.Post();
    }
  }
  const std::vector<std::string> after = Filtered("zephyr");
  expected = Expected("zephyr");
  EXPECT_EQ(after, expected);
  for (const char* id : {"4", "161", "11"})
    EXPECT_NE(std::find(after.begin(), after.end(), id), after.end()) << id;
  for (const char* id : {"3", "81"}) EXPECT_EQ(std::find(after.begin(), after.end(), id), after.end()) << id;
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, UdbMemoLikeFilterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Encrypted" : "Plain"; });

}  // namespace
}  // namespace udb
