/*
 * Checks the filter optimizer against brute-force evaluation over an in-memory table. TMemoryTable
 * builds random records, some values null, and adds each record to real B-tree indexes in a memory
 * block store. It hands its TTableProvider the ByName order as the candidate list. RunAndCheck
 * runs a filter through TUdbBaseFilterEvaluator, once in source order and once in address order,
 * and compares both results with EvaluateAll, which parses the same filter and evaluates every
 * candidate. The tests then read the returned explain record for index choice, search kind and
 * direct placement, and every parameterized test runs once per sort order.
 */
#include "udb/filter/udbFilterOptimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/filter/udbExprEvaluator.h"
#include "udb/filter/udbFilterEvaluator.h"
#include "udb/storage/udbMemoryIOInterface.h"

namespace udb {
namespace {

using base::TVariant;

// ---------------------------------------------------------------------------
// A table in memory: records with random values (nulls included), real
// B-tree indexes over them in a heap block store, and a data provider that
// serves the records in the order of the ByName index, as a table component
// serves its current index.

enum TFieldNo {
  // Each enumerator is both the field's position in MakeFields and the slot of that field's value
  // in a record vector; fFieldCount sizes that vector.
  fId,
  fLevel,
  fScore,
  fName,
  fTitle,
  fBorn,
  fStamp,
  fKind,
  fNote,
  fFlag,
  fFieldCount
};

constexpr int kStringChars = 12;  // string fields hold up to 12 bytes
// Test 424 expects AllRecords to equal this count whenever the whole table is offered.
constexpr int kRecordCount = 2000;

// The Add order must follow TFieldNo, because GetField(k.Field) and record vectors are both
// indexed by those enumerators.
TInternalFields MakeFields() {
  TInternalFields f;
  f.Add("Id", ftInteger);
  f.Add("Level", ftInteger);
  f.Add("Score", ftFloat);
  // Declared one byte wider than the longest string RandomString builds.
  f.Add("Name", ftString, kStringChars + 1);
  f.Add("Title", ftString, kStringChars + 1);
  f.Add("Born", ftDate);
  f.Add("Stamp", ftDateTime);
  f.Add("Kind", ftSmallint);
  f.Add("Note", ftString, kStringChars + 1);
  f.Add("Flag", ftBoolean);
  return f;
}

// One key column of an index; both flags are copied unchanged into the TKeyFieldItem built for it.
struct TKeyDef {
  TFieldNo Field;
  bool CaseInsensitive = false;
  bool Descending = false;
};
struct TIndexDefRow {
  const char* Name;
  std::vector<TKeyDef> Keys;  // Id is appended to make keys distinct
};

// Kind and Note have no index; Flag only leads a two-field index.
const std::vector<TIndexDefRow> kIndexes = {
    {"ByLevel", {{fLevel}}},
    {"ByScoreDesc", {{fScore, false, true}}},
    {"ByName", {{fName}}},
    {"ByTitleCI", {{fTitle, true}}},
    {"ByBorn", {{fBorn}}},
    {"ByStamp", {{fStamp}}},
    {"ByFlagLevel", {{fFlag}, {fLevel}}},
};

// Holds each index's root address and depth by index position; at() throws for a position that was
// never pushed, so the constructor pushes one entry per index before Indexes.Open.
class TRootStore : public TIndexRootStore {
public:
  TUdbAddress IndexRoot(int i) const override { return Roots.at(i); }
  int IndexDepth(int i) const override { return Depths.at(i); }
  void SetIndexRoot(int i, TUdbAddress root) override { Roots.at(i) = root; }
  void SetIndexDepth(int i, int depth) override { Depths.at(i) = depth; }
  std::vector<TUdbAddress> Roots;
  std::vector<int> Depths;
};

// LoadRecord sets FCurrent, which GetFieldValue then reads, so a field can be read only after a
// successful LoadRecord.
class TTableProvider : public TUdbExprDataProvider {
public:
  explicit TTableProvider(const TInternalFields& fields) : FFields(fields) {}
  const TInternalFields& Fields() const override { return FFields; }
  TVariant GetFieldValue(int fieldIndex) override { return FCurrent->at(fieldIndex); }
  void GetCandidateRecords(TUdbRecordRefList& list) override {
    // Lets test 424 tell whether a run listed the candidates at all.
    ++CandidateCalls;
    // Appends to whatever the list already holds.
    list.insert(list.end(), Candidates.begin(), Candidates.end());
  }
  bool LoadRecord(TUdbAddress address) override {
    const auto it = Records.find(address);
    // An unknown address leaves FCurrent pointing at the previously loaded record.
    if (it == Records.end()) return false;
    FCurrent = &it->second;
    return true;
  }
  // As the table component does without a range: each record's entry is
  // found in the current index by the key its values make.
  int DirectCandidateCount() override {
    // After Fill this gives ByName's 2000 entries; once test 411 clears CurrentIndex it gives -1.
    return CurrentIndex ? CurrentIndex->Tree().RecordCount() : -1;
  }
  // Works on a copy, so a failure leaves the caller's list untouched; it fails as soon as one
  // record cannot be found by its own key.
  bool PositionRecords(TUdbRecordRefList& list) override {
    TBTree& tree = CurrentIndex->Tree();
    TUdbRecordRefList placed = list;
    for (TUdbRecordRef& r : placed) {
      const auto it = Records.find(r.Address);
      if (it == Records.end()) return false;
      std::vector<TVariant> key;
      // Key columns are taken in the index's order, including the trailing Id, from the record's
      // current values.
      for (const TKeyFieldItem& k : CurrentIndex->KeyFields())
        key.push_back(it->second[FFields.FindField(k.FieldName)->FieldIndex]);
      TIndexKey buf;
      tree.ConstructKeyBufFromVariants(key, buf);
      // Finding the entry needs both the key and the address, so a record whose key values changed
      // after insertion is not found (test 475 relies on this).
      if (!tree.FindEntry(buf, r.Address)) return false;
      // The position comes from the tree at the entry just found.
      r.Position = tree.LogicalPosition();
    }
    // Written back only after every record has a position.
    list = std::move(placed);
    return true;
  }

  std::map<TUdbAddress, std::vector<TVariant>> Records;
  TUdbRecordRefList Candidates;  // the current index's order (or a range of it)
  // The index the candidates follow when they are all its records; nullptr
  // when the candidates are a range (no direct positioning).
  TIndexItem* CurrentIndex = nullptr;
  int CandidateCalls = 0;

private:
  // Refers to TMemoryTable's field list, which therefore has to outlive the provider.
  const TInternalFields& FFields;
  const std::vector<TVariant>* FCurrent = nullptr;
};

// Joins zero to four random pieces and stops before the byte length would pass kStringChars, so a
// string can be empty. Multi-byte pieces count by their bytes.
std::string RandomString(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a",  "b",  "A", "B",        "c",
                                                  "ab", "Ab", " ", "\xC3\xA9", "\xCF\x89"};
  const int length = static_cast<int>(rng() % 5);
  std::string s;
  for (int i = 0; i < length; ++i) {
    const std::string& p = pieces[rng() % pieces.size()];
    if (s.size() + p.size() > static_cast<std::size_t>(kStringChars)) break;
    s += p;
  }
  return s;
}

// Born and Stamp values are stored as offsets from this day.
const base::TDateTime kFirstDay = base::EncodeDate(2006, 12, 1);

class TMemoryTable {
public:
  // FFields is declared before Provider, so it is built before Provider's constructor keeps a
  // reference to it.
  explicit TMemoryTable(TSortOrder order) : FFields(MakeFields()), Provider(FFields) {
    // The provider's compare function follows the same sort order as the indexes, so brute-force
    // evaluation and index searches order strings alike.
    Provider.CompareFunc = UdbCompareFuncFor(order);
    Store.SetBlockSize(4096);
    Store.Open();
    TInternalIndexDefs defs;
    TKeyFields keys;
    for (const TIndexDefRow& row : kIndexes) {
      TInternalIndexDef d;
      d.IndexName = row.Name;
      defs.push_back(d);
      // Keys for every index go into one shared list, each key tagged with its index's name.
      std::vector<TKeyDef> all = row.Keys;
      all.push_back({fId});
      for (const TKeyDef& k : all) {
        const TInternalFieldItem& field = FFields.GetField(k.Field);
        TKeyFieldItem key;
        key.FieldName = field.FieldName;
        key.IndexName = row.Name;
        key.DataType = field.DataType();
        key.FieldSize = field.FieldSize;
        key.CaseInsensitive = k.CaseInsensitive;
        key.Descending = k.Descending;
        keys.push_back(key);
      }
      // Roots and depths are pushed in kIndexes order, the same order as defs, because TRootStore
      // looks them up by index position.
      Roots.Roots.push_back(TBTree::CreateRoot(Store));
      Roots.Depths.push_back(1);
    }
    Indexes.CreateItems(defs, keys);
    Indexes.SetSortOrder(order);
    // Opened only after every root exists and the sort order is set.
    Indexes.Open(&Store, &Roots);
    // Filling needs the indexes open, so it runs last.
    Fill();
  }

  TMemoryIOInterface Store;
  TRootStore Roots;
  TIndexManager Indexes;
  TInternalFields FFields;
  TTableProvider Provider;
  // Only records with a non-null Stamp push a value here, and the value pushed has no jitter.
  std::vector<base::TDateTime> Stamps;  // stored Stamp values to the millisecond

private:
  void Fill() {
    // A fixed seed makes the table identical on every run and for both sort orders.
    std::mt19937 rng(20061220);
    // Returns true with probability percent/100; for example, chance(12) is true for 12 of the 100
    // possible remainders.
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    std::vector<TUdbAddress> addresses;
    // Distinct addresses 4096, 4160, 4224 and so on, shuffled so that address order differs from
    // Id order and from every index order.
    for (int i = 0; i < kRecordCount; ++i) addresses.push_back(4096 + 64 * i);
    std::shuffle(addresses.begin(), addresses.end(), rng);
    const std::vector<double> scores = {-2.5, -1, 0, 0.5, 1, 1.25, 3, 7.75, 100};
    for (int i = 0; i < kRecordCount; ++i) {
      std::vector<TVariant> r(fFieldCount);
      // Ids 1 to 2000 are never null; as the last key column of every index they keep all keys
      // distinct.
      r[fId] = TVariant(static_cast<std::int64_t>(i + 1));
      // About 12% null; otherwise rng() % 16 - 3 gives levels -3 to 12.
      if (!chance(12)) r[fLevel] = TVariant(static_cast<std::int64_t>(rng() % 16) - 3);
      if (!chance(10))
        r[fScore] = chance(50) ? TVariant(scores[rng() % scores.size()])
                               : TVariant((static_cast<int>(rng() % 61) - 20) / 4.0);
      if (!chance(10)) r[fName] = TVariant(RandomString(rng));
      if (!chance(10)) r[fTitle] = TVariant(RandomString(rng));
      // Whole days 0 to 30 after kFirstDay.
      if (!chance(10)) r[fBorn] = TVariant::FromDateTime(kFirstDay + rng() % 31);
      if (!chance(10)) {
        // Millisecond values computed as day fractions, so that they carry
        // the rounding a stored date-time has.
        // Some lie a fraction of a millisecond off: filters compare
        // date-times rounded to the millisecond.
        const double ms =
            chance(30) ? (rng() % 72) * 3600000.0 : static_cast<double>(rng() % 259200000);
        // A jitter from -0.4 to 0.4 ms: 3600000 ms stored as 3599999.7 ms still rounds to 3600000.
        const double jitter = chance(50) ? (static_cast<int>(rng() % 9) - 4) / 10.0 : 0.0;
        Stamps.push_back(kFirstDay + ms / 86400000.0);
        r[fStamp] = TVariant::FromDateTime(kFirstDay + (ms + jitter) / 86400000.0);
      }
      // Kind values 0 to 5, with no index on this field.
      if (!chance(10)) r[fKind] = TVariant(static_cast<std::int64_t>(rng() % 6));
      if (!chance(10)) r[fNote] = TVariant(RandomString(rng));
      if (!chance(10)) r[fFlag] = TVariant(chance(50));
      AddRecord(addresses[i], std::move(r));
    }
    // The provider serves the ByName order with its logical positions.
    TBTree& byName = Indexes.FindIndex("ByName")->Tree();
    // Walks ByName from first to last, recording each entry's address and logical position.
    for (bool more = byName.First(); more; more = byName.Next())
      Provider.Candidates.push_back({byName.CurrentRecordAddress(), byName.LogicalPosition()});
    // Lets DirectCandidateCount and PositionRecords use ByName while the candidates are the whole
    // index.
    Provider.CurrentIndex = Indexes.FindIndex("ByName");
  }

  // Builds each index's key from the values in that index's key-field order and adds it, then
  // stores the values under the address.
  void AddRecord(TUdbAddress address, std::vector<TVariant> values) {
    for (int i = 0; i < Indexes.Count(); ++i) {
      TBTree& tree = Indexes.Item(i).Tree();
      std::vector<TVariant> key;
      for (const TKeyFieldItem& k : Indexes.Item(i).KeyFields())
        key.push_back(values[FFields.FindField(k.FieldName)->FieldIndex]);
      TIndexKey buf;
      tree.ConstructKeyBufFromVariants(key, buf);
      tree.AddKey(buf, address);
    }
    // Moved only after every index key has been built from them.
    Provider.Records.emplace(address, std::move(values));
  }
};

// The records satisfying `text`, found by evaluating every candidate record.
TUdbRecordRefList EvaluateAll(TTableProvider& provider, const std::string& text, unsigned options,
                              bool nullMode, const base::TFormatSettings& settings) {
  // Configured with the same case and partial-compare options the evaluator receives, so both read
  // the filter alike.
  TUdbExprParser parser;
  parser.SetFormatSettings(&settings);
  parser.SetCaseInsensitive(options & foCaseInsensitive);
  // Partial compare stays on unless foNoPartialCompare is set.
  parser.SetPartialCompare(!(options & foNoPartialCompare));
  // Registers the fields under alias T, the table name the evaluators are given.
  parser.SetTables({{"T", "", &provider.Fields()}});
  EXPECT_TRUE(parser.ParseFilter(text)) << parser.ErrorText();
  TUdbRecordRefList all, result;
  // Evaluating every candidate yields the result in provider order.
  provider.GetCandidateRecords(all);
  TExprResultListGenerator::CreateResultList(&provider, parser.Root(), nullMode, all, result,
                                             &settings);
  return result;  // provider order
}

// Takes the list by value and gives the order expected under froRecordNumber.
TUdbRecordRefList SortedByAddress(TUdbRecordRefList list) {
  std::sort(list.begin(), list.end(),
            [](const TUdbRecordRef& a, const TUdbRecordRef& b) { return a.Address < b.Address; });
  return list;
}

class FilterOptimizerTest : public ::testing::TestWithParam<TSortOrder> {
protected:
  // Each test builds its own table with the sort order the suite is instantiated with.
  FilterOptimizerTest() : Table(GetParam()) {}

  // Runs the filter through the optimizer, checks the result against the
  // evaluation of every record in both result orders, and returns the
  // explain record of the run.
  TFilterExplain RunAndCheck(const std::string& text, unsigned options = 0, bool nullMode = false) {
    SCOPED_TRACE(text);
    const TUdbRecordRefList expected =
        EvaluateAll(Table.Provider, text, options, nullMode, Settings);
    TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
    filter.SetFormatSettings(&Settings);
    filter.SetNullMode(nullMode);
    filter.SetFilter(text, options);
    filter.SetDirectPositioningRatio(0);  // place records directly whenever possible
    // The source-order result must equal the brute-force list exactly, order included.
    filter.SetResultOrder(froSourceOrder);
    EXPECT_TRUE(filter.Run()) << filter.ErrorText();
    EXPECT_EQ(filter.Result(), expected);
    // The same evaluator runs again with address order.
    filter.SetResultOrder(froRecordNumber);
    EXPECT_TRUE(filter.Run()) << filter.ErrorText();
    EXPECT_EQ(filter.Result(), SortedByAddress(expected));
    // The explain record comes from the second run.
    return filter.Explain();
  }

  // Dates in the filters are written m/d/yyyy and parsed with these settings.
  base::TFormatSettings Settings = base::UsEnglishFormatSettings();
  TMemoryTable Table;
};

// ---------------------------------------------------------------------------
// Which index each kind of node uses.

struct TExplainCase {
  const char* Text;
  unsigned Options;
  TIndexUse RootUse;
  const char* RootIndex;  // "" = none of its own
  TIndexSearchKind RootSearch;
};

TEST_P(FilterOptimizerTest, NodesUseTheIndexesTheRulesAllowAndGiveTheEvaluatedResult) {
  // Turns partial compare off, so string equality compares whole values.
  const unsigned whole = foNoPartialCompare;
  // The cases expect partial compare to cut Name equality down to candidates, case-insensitive
  // options to need ByTitleCI, NOT BETWEEN to become a union, and IS NULL, NOT, NOT IN and
  // unindexed fields to use no index.
  const TExplainCase cases[] = {
      {"Level = 3", 0, iuExact, "ByLevel", skCompare},
      {"Level < 2.5", 0, iuExact, "ByLevel", skCompare},
      {"Level <> 5", 0, iuExact, "ByLevel", skCompare},
      {"Score >= 1", 0, iuExact, "ByScoreDesc", skCompare},
      {"Score BETWEEN -1 AND 3", 0, iuExact, "ByScoreDesc", skRange},
      {"Born BETWEEN '12/5/2006' AND '12/9/2006'", 0, iuExact, "ByBorn", skRange},
      {"Born NOT BETWEEN '12/5/2006' AND '12/9/2006'", 0, iuExact, "", skUnion},
      {"Stamp > '12/2/2006 06:00'", 0, iuExact, "ByStamp", skCompare},
      {"Name = 'ab'", whole, iuExact, "ByName", skCompare},
      {"Name = 'ab'", 0, iuCandidates, "ByName", skCompare},
      {"Name = 'ab'", whole | foCaseInsensitive, iuNone, "", skNone},
      {"Title = 'ab'", whole | foCaseInsensitive, iuExact, "ByTitleCI", skCompare},
      {"Title = 'ab'", whole, iuNone, "", skNone},
      {"Name LIKE 'ab%'", 0, iuCandidates, "ByName", skPrefix},
      {"Title LIKE 'aB%'", foCaseInsensitive, iuCandidates, "ByTitleCI", skPrefix},
      {"Name LIKE '%ab'", 0, iuNone, "", skNone},
      {"Name LIKE 'a'", 0, iuNone, "", skNone},
      {"Name NOT LIKE 'ab%'", 0, iuNone, "", skNone},
      {"Note LIKE 'ab%'", 0, iuNone, "", skNone},
      {"Level IN (1, 3, 7)", 0, iuExact, "ByLevel", skInList},
      {"Level NOT IN (1, 3)", 0, iuNone, "", skNone},
      {"Name IN ('a', 'B')", whole, iuExact, "ByName", skInList},
      {"Title IN ('a', 'B')", whole, iuCandidates, "ByTitleCI", skInList},
      {"Flag = TRUE", 0, iuExact, "ByFlagLevel", skCompare},
      {"Flag = TRUE AND Level = 2", 0, iuExact, "", skIntersection},
      {"Flag = TRUE AND Kind = 2", 0, iuCandidates, "", skIntersection},
      {"Level = 2 OR Kind = 2", 0, iuNone, "", skUnion},
      {"Level = 2 OR Born = '12/20/2006'", 0, iuExact, "", skUnion},
      {"Level IS NULL", 0, iuNone, "", skNone},
      {"NOT (Level = 2)", 0, iuNone, "", skNone},
      {"Kind = 2", 0, iuNone, "", skNone},
      {"1 = 1", 0, iuExact, "", skConstant},
      {"1 = 2 OR Level = 4", 0, iuExact, "", skUnion},
      {"1 = 1 AND Kind = 1", 0, iuNone, "", skIntersection},
  };
  for (const TExplainCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " options " + std::to_string(c.Options));
    const TFilterExplain explain = RunAndCheck(c.Text, c.Options);
    ASSERT_FALSE(explain.Nodes.empty());
    const TFilterExplainNode& root = explain.Nodes.front();
    EXPECT_EQ(explain.RootUse, c.RootUse);
    EXPECT_EQ(root.Use, c.RootUse);
    EXPECT_EQ(root.IndexName, c.RootIndex);
    EXPECT_EQ(root.SearchKind, c.RootSearch);
    // With no index every offered record is evaluated.
    if (c.RootUse == iuNone) {
      EXPECT_EQ(explain.Evaluated, explain.AllRecords);
    }
    // An exact answer needs no record evaluated.
    if (c.RootUse == iuExact) {
      EXPECT_EQ(explain.Evaluated, 0);
    }
  }
}

TEST_P(FilterOptimizerTest, BetweenOnAnIndexedDateIsOneRangeSearch) {
  const TFilterExplain explain = RunAndCheck("Born BETWEEN '12/5/2006' AND '12/9/2006'");
  ASSERT_EQ(explain.Nodes.size(), 1u);  // its two comparisons are not searched
  // The BETWEEN node itself makes a single range search.
  EXPECT_EQ(explain.Nodes[0].Searches, 1);
  EXPECT_GT(explain.Nodes[0].Records, 0);
}

TEST_P(FilterOptimizerTest, NullKeysCountAsTheNullModeSays) {
  std::size_t nulls = 0, fives = 0;
  for (const auto& [address, r] : Table.Provider.Records) {
    nulls += r[fLevel].IsNull();
    fives += !r[fLevel].IsNull() && r[fLevel].AsInteger() == 5;
  }
  // Without null levels the two null modes could not be told apart.
  ASSERT_GT(nulls, 0u);
  // With null mode off, a null level satisfies <> 5, so only the fives drop out.
  const TFilterExplain off = RunAndCheck("Level <> 5", 0, false);
  EXPECT_EQ(off.ResultRecords, static_cast<int>(Table.Provider.Records.size() - fives));
  EXPECT_TRUE(off.Nodes[0].Negated);
  // With null mode on, the nulls drop out as well.
  const TFilterExplain on = RunAndCheck("Level <> 5", 0, true);
  EXPECT_EQ(on.ResultRecords, static_cast<int>(Table.Provider.Records.size() - fives - nulls));
  // Null keys lead an ascending index and end a descending one.
  for (const char* text : {"Level < 3", "Level <= 3", "Level >= 3", "Level IN (1, NULL)",
                           "Score < 1", "Score <> 1", "Name < 'b'", "Born <= '12/9/2006'"}) {
    for (bool nullMode : {false, true}) {
      SCOPED_TRACE(nullMode ? "null mode" : "no null mode");
      // Each of these must stay an exact index answer in both null modes.
      EXPECT_EQ(RunAndCheck(text, foNoPartialCompare, nullMode).RootUse, iuExact);
    }
  }
}

TEST_P(FilterOptimizerTest, StampEqualityMatchesStoredValuesToTheMillisecond) {
  // Samples every size/7-th stored stamp; with 1800 stamps the step is 257, giving i = 0, 257 and
  // so on up to 1799, eight values.
  for (std::size_t i = 0; i < Table.Stamps.size(); i += Table.Stamps.size() / 7) {
    // The stored value may carry jitter, yet the millisecond text must still find it.
    const std::string text =
        "Stamp = '" + base::FormatDateTime("m/d/yyyy hh:nn:ss.zzz", Table.Stamps[i], Settings) +
        "'";
    const TFilterExplain explain = RunAndCheck(text);
    EXPECT_EQ(explain.RootUse, iuExact);
    EXPECT_GE(explain.ResultRecords, 1) << text;
  }
}

TEST_P(FilterOptimizerTest, ResultIsLimitedToTheProvidersRecordsWithTheirPositions) {
  // A range on the current index: only every third record is offered.
  TUdbRecordRefList range;
  for (std::size_t i = 0; i < Table.Provider.Candidates.size(); i += 3)
    range.push_back(Table.Provider.Candidates[i]);
  Table.Provider.Candidates = range;
  // Without a current index DirectCandidateCount returns -1, so the evaluator cannot position
  // records directly.
  Table.Provider.CurrentIndex = nullptr;
  for (const char* text : {"Level = 3", "Level <> 3", "1 = 1", "Flag = TRUE AND Kind = 2"}) {
    const TFilterExplain explain = RunAndCheck(text);
    // i = 0, 3, ..., 1998 offers 667 records, and AllRecords must count only those.
    EXPECT_EQ(explain.AllRecords, static_cast<int>(range.size()));
  }
}

TEST_P(FilterOptimizerTest, AnExactAnswerOverTheWholeTableIsPlacedWithoutListingTheCandidates) {
  const struct {
    const char* Text;
    bool Direct;  // placed directly, no candidate listed
  } cases[] = {
      {"Level = 3", true},
      {"Level IN (1, 3, 7)", true},
      {"Flag = TRUE AND Level = 2", true},
      {"Level = 2 OR Born = '12/20/2006'", true},
      {"1 = 2 OR Level = 4", true},
      {"2 < 1", true},
      {"Level <> 5", false},                // complemented against every record
      {"1 = 1", false},                     // every record
      {"Flag = TRUE AND Kind = 2", false},  // candidates to evaluate
      {"Kind = 2", false},                  // no index
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Checks the result first, then runs again to watch how the candidates are obtained.
    RunAndCheck(c.Text);
    TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
    filter.SetFormatSettings(&Settings);
    filter.SetDirectPositioningRatio(0);
    filter.SetFilter(c.Text, 0);
    // An unchanged count afterwards means GetCandidateRecords was never called.
    const int before = Table.Provider.CandidateCalls;
    ASSERT_TRUE(filter.Run()) << filter.ErrorText();
    EXPECT_EQ(Table.Provider.CandidateCalls == before, c.Direct);
    EXPECT_EQ(filter.Explain().PlacedDirectly, c.Direct);
    EXPECT_EQ(filter.Explain().AllRecords, kRecordCount);
    // The last explain line mentions direct placement only when it happened.
    EXPECT_EQ(filter.ExplainLines().back().find("placed directly") != std::string::npos, c.Direct);
  }
}

TEST_P(FilterOptimizerTest, DirectPlacingIsLeftForAnAnswerTooLargeForIt) {
  // By default an answer is placed directly only when it holds at most
  // 1/64 of the records: one stamp's records of 2000, not a level's hundred.
  const std::string small =
      "Stamp = '" + base::FormatDateTime("m/d/yyyy hh:nn:ss.zzz", Table.Stamps.at(0), Settings) + "'";
  const struct {
    std::string Text;
    bool Direct;
  } cases[] = {{"Level = 3", false}, {small, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
    filter.SetFormatSettings(&Settings);
    filter.SetFilter(c.Text, 0);
    ASSERT_TRUE(filter.Run()) << filter.ErrorText();
    EXPECT_EQ(filter.Explain().PlacedDirectly, c.Direct) << filter.Explain().ResultRecords << " records";
  }
}

TEST_P(FilterOptimizerTest, ARecordTheProviderCannotPlaceMakesItListTheCandidates) {
  // A record whose values no longer match its entry in the current index:
  // the result is still the index's answer among the candidates.
  auto changed = std::find_if(Table.Provider.Records.begin(), Table.Provider.Records.end(),
                              [](const auto& r) { return !r.second[fLevel].IsNull(); });
  ASSERT_NE(changed, Table.Provider.Records.end());
  const std::int64_t level = changed->second[fLevel].AsInteger();
  // Id is the last column of every index key, so this record's ByName key no longer matches its
  // stored entry and PositionRecords fails.
  changed->second[fId] = TVariant(static_cast<std::int64_t>(-1));
  // Level is unchanged, so ByLevel still finds the record; the expected count comes straight from
  // the stored values.
  const auto expected = std::count_if(
      Table.Provider.Records.begin(), Table.Provider.Records.end(), [level](const auto& r) {
        return !r.second[fLevel].IsNull() && r.second[fLevel].AsInteger() == level;
      });
  TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
  filter.SetDirectPositioningRatio(0);
  filter.SetFilter("Level = " + std::to_string(level), 0);
  ASSERT_TRUE(filter.Run());
  EXPECT_FALSE(filter.Explain().PlacedDirectly);
  EXPECT_EQ(filter.Explain().ResultRecords, static_cast<int>(expected));
  // The changed record must still be in the result.
  EXPECT_TRUE(std::any_of(filter.Result().begin(), filter.Result().end(),
                          [&](const TUdbRecordRef& r) { return r.Address == changed->first; }));
}

TEST_P(FilterOptimizerTest, ExplainLinesNameEachNodesIndexAndTheResult) {
  TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
  filter.SetFormatSettings(&Settings);
  filter.SetFilter("Level = 3 AND (Kind = 2 OR Score > 1) AND Born >= '12/20/2006'", 0);
  ASSERT_TRUE(filter.Run()) << filter.ErrorText();
  const TFilterExplain& x = filter.Explain();
  const std::vector<std::string> lines = filter.ExplainLines();
  auto records = [&x](std::size_t i) {
    return " -> " + std::to_string(x.Nodes.at(i).Records) + " records";
  };
  // Seven nodes, (Level AND OR-group) AND Born with Kind and Score under the OR, plus the closing
  // result line.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "AND: candidates (intersection)" + records(0));
  EXPECT_EQ(lines[1], "  AND: candidates (intersection)" + records(1));
  EXPECT_EQ(lines[2], "    Level = 3: index ByLevel (exact)" + records(2));
  // A node that was not searched carries no record count.
  EXPECT_EQ(lines[3], "    OR: no index (a side uses no index)");
  EXPECT_EQ(lines[4], "      Kind = 2: no index (no index on the field)");
  // Usable, but the OR above cannot use it: not searched.
  EXPECT_EQ(lines[5], "      Score > 1: index ByScoreDesc (exact, not searched)");
  // The explain line shows the date in year-month-day form, not as written in the filter.
  EXPECT_EQ(lines[6], "  Born >= '2006-12-20': index ByBorn (exact)" + records(6));
  EXPECT_EQ(lines[7], "result: " + std::to_string(x.Evaluated) + " candidates evaluated, " +
                          std::to_string(x.ResultRecords) + " of 2000 records");
  // The evaluated candidates are exactly the root intersection's records.
  EXPECT_EQ(x.Evaluated, x.Nodes[0].Records);
}

TEST_P(FilterOptimizerTest, ConditionsThatAreNotComparisonsAreEvaluated) {
  for (const char* text : {"Flag", "Flag AND Level = 2", "NOT Flag OR Level = 2", "Level + 1 = 3",
                           "UPPER(Name) = 'AB'", "Level = Kind"}) {
    const TFilterExplain explain = RunAndCheck(text);
    // Bare booleans, arithmetic, functions and field-to-field comparisons must not be answered
    // exactly from an index.
    EXPECT_NE(explain.RootUse, iuExact) << text;
  }
}

TEST_P(FilterOptimizerTest, CompileErrorFailsTheRunWithTheParsersMessage) {
  TUdbBaseFilterEvaluator filter(&Table.Provider, &Table.Indexes, "T");
  filter.SetFilter("Level = ", 0);
  EXPECT_FALSE(filter.Run());
  EXPECT_NE(filter.ErrorText().find("Expression incorrectly terminated"), std::string::npos)
      << filter.ErrorText();
  // A failed compile leaves no result.
  EXPECT_TRUE(filter.Result().empty());
}

// ---------------------------------------------------------------------------
// Random filters: the optimizer gives exactly the records that evaluating
// every record gives, in both result orders, whatever indexes it uses.

class TFilterGenerator {
public:
  // Keeps references only, so the generator, stamps and settings must outlive it.
  TFilterGenerator(std::mt19937& rng, const std::vector<base::TDateTime>& stamps,
                   const base::TFormatSettings& settings)
      : FRng(rng), FStamps(stamps), FSettings(settings) {}

  // Depth bounds the nesting. At depth 0 it always returns an atom; above that, picks 0-2 give
  // AND, 3-4 give OR, 5 gives NOT and 6-9 give an atom.
  std::string Condition(int depth) {
    const int pick = Next(10);
    if (depth > 0 && pick < 3)
      return "(" + Condition(depth - 1) + " AND " + Condition(depth - 1) + ")";
    if (depth > 0 && pick < 5)
      return "(" + Condition(depth - 1) + " OR " + Condition(depth - 1) + ")";
    if (depth > 0 && pick < 6) return "NOT (" + Condition(depth - 1) + ")";
    return Atom();
  }

private:
  // Returns a value from 0 to n - 1.
  int Next(int n) { return static_cast<int>(FRng() % static_cast<unsigned>(n)); }

  // Of the twelve shapes, case 0 tests null, case 1 builds BETWEEN (plain two times in three),
  // case 2 builds IN, case 3 builds LIKE on strings or a constant filter, and cases 4 to 11 build
  // plain comparisons.
  std::string Atom() {
    static const TFieldNo fields[] = {fId,   fLevel, fScore, fName, fTitle,
                                      fBorn, fStamp, fKind,  fNote, fFlag};
    const TFieldNo f = fields[Next(10)];
    // Builds a fresh field list only to read the field's name.
    const std::string name = MakeFields().GetField(f).FieldName;
    const bool isString = f == fName || f == fTitle || f == fNote;
    static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (Next(12)) {
      case 0:
        return name + (Next(2) ? " IS NULL" : " IS NOT NULL");
      case 1: {
        std::string a = Constant(f), b = Constant(f);
        return name + (Next(3) ? " BETWEEN " : " NOT BETWEEN ") + a + " AND " + b;
      }
      case 2: {
        std::string list = Constant(f);
        // Next(3) gives 0 to 2 and the loop runs one more time than that, so lists hold 2 to 4
        // items, each added item NULL with one chance in eight.
        for (int i = Next(3); i >= 0; --i)
          list += ", " + (Next(8) ? Constant(f) : std::string("NULL"));
        return name + (Next(4) ? " IN (" : " NOT IN (") + list + ")";
      }
      case 3:
        if (isString) return name + (Next(4) ? " LIKE " : " NOT LIKE ") + Pattern();
        // Fields that are not strings get a constant condition here, true or false.
        return Next(2) ? "1 = 1" : "2 < 1";
      default:
        return name + " " + ops[Next(6)] + " " + Constant(f);
    }
  }

  std::string Pattern() {
    // Each %s takes the text and %% becomes a literal %; text ab with shape "%s%%" gives ab%, and
    // "%%%s" gives %ab.
    static const char* shapes[] = {"%s%%", "%s%%", "%s", "%%%s", "%s_", "_%s%%", "%s%%b"};
    char buf[64];
    // At most four two-byte pieces plus twelve extra bytes and the shape's characters stay well
    // inside 64 bytes.
    std::snprintf(buf, sizeof buf, shapes[Next(7)], Text().c_str());
    return base::QuotedStr(buf);
  }

  std::string Text() {
    // The same pieces RandomString uses, so patterns and constants can match stored strings.
    static const std::vector<std::string> pieces = {"a",  "b",  "A", "B",        "c",
                                                    "ab", "Ab", " ", "\xC3\xA9", "\xCF\x89"};
    std::string s;
    for (int i = Next(4); i >= 0; --i) s += pieces[Next(static_cast<int>(pieces.size()))];
    // One text in twenty gets this run appended, which no stored value of at most 12 bytes can
    // equal.
    if (Next(20) == 0) s += "abababababab";  // longer than the field
    return s;
  }

  std::string Constant(TFieldNo f) {
    switch (f) {
      // Ids -50 to 2049, reaching beyond the stored 1 to 2000.
      case fId: return std::to_string(Next(2100) - 50);
      case fLevel:
      case fKind: {
        static const char* odd[] = {"2.5", "-0.5", "99999", "-40000", "0"};
        // Four times in five an integer from -4 to 13; otherwise a fraction, a value far out of
        // range, or zero.
        return Next(5) ? std::to_string(Next(18) - 4) : odd[Next(5)];
      }
      case fScore: {
        static const char* values[] = {"-2.5", "-1",   "0",   "0.5", "1",  "1.25",
                                       "3",    "7.75", "100", "1.1", "-20"};
        return values[Next(11)];
      }
      case fName:
      case fTitle:
      case fNote: return base::QuotedStr(Text());
      // Day numbers from 0 to 32.
      case fBorn: return "'12/" + std::to_string(Next(33)) + "/2006'";
      case fStamp: {
        // Half the time an exact stored stamp, otherwise a whole second within four days of
        // kFirstDay.
        const base::TDateTime t =
            Next(2) && !FStamps.empty()
                ? FStamps[static_cast<std::size_t>(Next(static_cast<int>(FStamps.size())))]
                : kFirstDay + Next(4 * 86400) / 86400.0;
        return "'" + base::FormatDateTime("m/d/yyyy hh:nn:ss.zzz", t, FSettings) + "'";
      }
      case fFlag: return Next(2) ? "TRUE" : "FALSE";
      default: return "0";
    }
  }

  std::mt19937& FRng;
  const std::vector<base::TDateTime>& FStamps;
  const base::TFormatSettings& FSettings;
};

TEST_P(FilterOptimizerTest, RandomFiltersGiveTheSameRecordsAsEvaluatingEveryRecord) {
  std::mt19937 rng(1871);
  TFilterGenerator generator(rng, Table.Stamps, Settings);
  std::map<TIndexUse, int> rootUses;
  // 250 random filters of depth 0 to 2, with option values 0 to 3 and null mode one time in three.
  for (int i = 0; i < 250; ++i) {
    const std::string text = generator.Condition(static_cast<int>(rng() % 3));
    const unsigned options = rng() % 4;
    const bool nullMode = rng() % 3 == 0;
    SCOPED_TRACE("options " + std::to_string(options) + (nullMode ? " null mode" : ""));
    const TFilterExplain explain = RunAndCheck(text, options, nullMode);
    ++rootUses[explain.RootUse];
    // Stops at the first failure so one fault does not repeat 250 times.
    if (HasFailure()) break;
  }
  // Every path was taken.
  EXPECT_GT(rootUses[iuExact], 0);
  EXPECT_GT(rootUses[iuCandidates], 0);
  EXPECT_GT(rootUses[iuNone], 0);
}

// Runs every parameterized test once per sort order, named ANSI or ASCII.
INSTANTIATE_TEST_SUITE_P(SortOrders, FilterOptimizerTest, ::testing::Values(soANSI, soASCII),
                         [](const ::testing::TestParamInfo<TSortOrder>& info) {
                           return std::string(info.param == soANSI ? "ANSI" : "ASCII");
                         });

TEST(ExprOptimizerMgrTest, CombiningWithAnotherOperatorRaisesInvalidOperator) {
  // Lists of pairs ordered by their first member; only first member 3 appears in both lists.
  const TCompoundList a = {{1, 1}, {3, 2}}, b = {{3, 5}, {4, 6}};
  // AND keeps the shared first member 3 with a's second member, 2.
  EXPECT_EQ(TExprOptimizerMgr::InternalCombineRecordLists(opAnd, a, b), (TCompoundList{{3, 2}}));
  // OR merges by first member, keeping a's pair where both lists have 3.
  EXPECT_EQ(TExprOptimizerMgr::InternalCombineRecordLists(opOr, a, b),
            (TCompoundList{{1, 1}, {3, 2}, {4, 6}}));
  // opNot combines nothing, so the call must raise an internal error naming itself.
  try {
    TExprOptimizerMgr::InternalCombineRecordLists(opNot, a, b);
    FAIL() << "no error";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InternalError);
    EXPECT_EQ(e.Context(), "TExprOptimizerMgr.InternalCombineRecordLists");
    EXPECT_EQ(e.CustomText(), "Invalid operator");
  }
}

}  // namespace
}  // namespace udb
