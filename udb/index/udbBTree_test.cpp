// B-tree tests: random inserts and deletes checked against an ordered model,
// plus the split, collapse, null-ordering, layout and error cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "udb/index/udbBTree.h"
#include "udb/testsupport/udbBTreeTestSupport.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"

namespace udb {
namespace {

using testing_support::ModelCompare;
using testing_support::TModelEntry;
using testing_support::TTestBlockStore;
using testing_support::TTestKeyFieldDef;
using testing_support::TTestKey;
using testing_support::TTestRecordLayout;
using testing_support::TTestValue;

// Returns a string of n alphabet picks, with n uniform in [minLen, maxLen]. Picks may be several
// bytes each, so the byte length can exceed maxLen; with a one-byte alphabet such as kLetters, the
// range 100..120 gives 100 to 120 bytes.
std::string RandomString(std::mt19937& rng, const std::vector<std::string>& alphabet, int minLen,
                         int maxLen) {
  std::string s;
  const int n = std::uniform_int_distribution<int>(minLen, maxLen)(rng);
  for (int i = 0; i < n; ++i)
    s += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return s;
}

// A tree on a test store beside an ordered model of (key, record address).
class TIndexHarness {
public:
  // The order of calls matters: Open needs the key fields and the comparison function already set.
  // The tree then gets a fresh root leaf of depth 1, whose address every later change must keep.
  TIndexHarness(std::vector<TTestKeyFieldDef> defs, TSortOrder order)
      : FFieldDefs(std::move(defs)), FLayout(FFieldDefs), FCompare(UdbCompareFuncFor(order)) {
    Tree.SetKeyFields(FLayout.Fields());
    Tree.SetCompareFunc(FCompare);
    Tree.Open(&Store);
    RootAddress = TBTree::CreateRoot(Store);
    Tree.SetRoot(RootAddress, 1);
  }

  // The record buffer comes from the test layout. `flags` may give per-field null-flag bytes such
  // as RecFlagLowest or RecFlagHighest, which become range marks on the key.
  TIndexKey Key(const TTestKey& k, const std::vector<std::uint8_t>& flags = {}) const {
    TIndexKey key;
    std::vector<std::uint8_t> rec = FLayout.Record(k, flags);
    Tree.ConstructKeyBuf(rec.data(), key);
    return key;
  }

  int ModelCmp(const TTestKey& a, const TTestKey& b, int n = 0) const {
    return ModelCompare(FFieldDefs, FCompare, a, b, n);
  }

  // Addresses advance by 16 from 0x10000, so every entry has a distinct record address. The first
  // insert gets 0x10000 and the second 0x10010, which lets tests tell equal keys apart by address.
  void Insert(const TTestKey& k) {
    const TUdbAddress addr = FNextAddress;
    FNextAddress += 16;
    Tree.AddKey(Key(k), addr);
    // upper_bound puts the new entry after all equal keys. With model keys [1, 2, 2, 3], inserting
    // 2 gives idx 3, so the tree's cursor must land at logical position 4.
    auto it = std::upper_bound(Model.begin(), Model.end(), k, [&](const TTestKey& x, const TModelEntry& e) {
      return ModelCmp(x, e.Key) < 0;
    });
    const int idx = static_cast<int>(it - Model.begin());
    Model.insert(it, {k, addr});
    // AddKey must leave the cursor on the new entry, at the same place the model chose for
    // duplicates.
    ASSERT_EQ(Tree.CurrentRecordAddress(), addr);
    ASSERT_EQ(Tree.LogicalPosition(), idx + 1);
    ASSERT_EQ(Tree.Root(), RootAddress);
    // MaxDepth records the deepest tree seen during the run.
    MaxDepth = std::max(MaxDepth, Tree.Depth());
  }

  // The entry is reached either by key plus address (FindEntry) or by position (GotoPosition).
  // This covers both ways of placing the cursor before DeleteKey.
  void DeleteAt(int idx, bool bySearch) {
    const TModelEntry e = Model[static_cast<std::size_t>(idx)];
    if (bySearch)
      ASSERT_TRUE(Tree.FindEntry(Key(e.Key), e.Address));
    else
      ASSERT_TRUE(Tree.GotoPosition(idx + 1));
    ASSERT_EQ(Tree.CurrentRecordAddress(), e.Address);
    Tree.DeleteKey();
    Model.erase(Model.begin() + idx);
    ASSERT_EQ(Tree.Root(), RootAddress);
    if (Model.empty()) {
      ASSERT_FALSE(Tree.Positioned());
    } else {
      // After the delete the cursor must sit on the entry that followed, which now has the same
      // index, or on the new last entry. With 5 entries, deleting idx 4 leaves 4, so expect =
      // min(4, 3) = 3, at position 4.
      const int expect = std::min(idx, static_cast<int>(Model.size()) - 1);
      ASSERT_EQ(Tree.CurrentRecordAddress(), Model[static_cast<std::size_t>(expect)].Address);
      ASSERT_EQ(Tree.LogicalPosition(), expect + 1);
    }
  }

  // Model answer for a search: the index it lands on, or -1 when not found.
  int Expected(const TTestKey& probe, int type, int n) const {
    // lower counts the model entries that sort before the probe, and upper counts those that sort
    // at or before it. With keys [1, 3, 3, 5] and probe 3, lower = 1 and upper = 3.
    const int size = static_cast<int>(Model.size());
    int lower = 0, upper = 0;
    while (lower < size && ModelCmp(probe, Model[lower].Key, n) > 0) ++lower;
    upper = lower;
    while (upper < size && ModelCmp(probe, Model[upper].Key, n) >= 0) ++upper;
    // For [1, 3, 3, 5] and probe 3 the answers are: less 0, less-or-equal 2, equal 1,
    // greater-or-equal 1, greater 3, and type 5 gives 1. For probe 6 (lower = upper = 4): less 3,
    // less-or-equal 3, and equal, greater-or-equal and greater are -1. Type 5 falls back to min(4,
    // 3) = 3, the last entry.
    switch (type) {
      case stLess: return lower - 1;
      case stLessOrEqual: return upper - 1;
      case stEqual: return lower < size && ModelCmp(probe, Model[lower].Key, n) == 0 ? lower : -1;
      case stGreaterOrEqual: return lower < size ? lower : -1;
      case stGreater: return upper < size ? upper : -1;
      default: return size == 0 ? -1 : std::min(lower, size - 1);
    }
  }

  // Field-count choice of a workload: 0 = whole key, n > 0 = the first n
  // fields, -1 = the leading fields up to the first hidden one. Returns the
  // modifier and the number of fields the model compares (0 = all).
  std::pair<TSearchModifier, int> Modifier(int choice) const {
    if (choice == 0) return {TSearchModifier{false, 0}, 0};
    if (choice > 0) return {TSearchModifier{true, choice}, choice};
    // For the hidden-field choice the model asks the tree for the effective count, so both compare
    // over the same number of leading fields.
    const TSearchModifier m{true, 0};
    return {m, Tree.EffectiveFieldCount(m)};
  }

  void CheckSearches(const TTestKey& probe, int choice) {
    SCOPED_TRACE("field count choice " + std::to_string(choice));
    // The tree gets the modifier and the model gets the plain field count; both must describe the
    // same comparison.
    const auto [modifier, n] = Modifier(choice);
    const TIndexKey key = Key(probe);
    for (int t = stLess; t <= stGreaterOrEqualElseLast; ++t) {
      const auto type = static_cast<TSearchType>(t);
      SCOPED_TRACE("search type " + std::to_string(type));
      const int want = Expected(probe, type, n);
      const int got = Tree.Search(key, type, modifier);
      // Only the found/not-found status is checked for misses. Where the cursor ends after "not
      // found" is not compared.
      ASSERT_EQ(got, want >= 0 ? SearchFound : SearchNotFound);
      if (want >= 0) {
        ASSERT_EQ(Tree.CurrentRecordAddress(), Model[want].Address);
        ASSERT_EQ(Tree.LogicalPosition(), want + 1);
      }
    }
  }

  void CheckCollect(const TTestKey& probe, int choice) {
    // Collect takes a field count directly instead of a modifier, so the count the model resolved
    // is passed on; 0 still means all fields.
    const int n = Modifier(choice).second;
    const TIndexKey key = Key(probe);
    for (int t = stLess; t <= stGreaterOrEqualElseLast; ++t) {
      const auto type = static_cast<TSearchType>(t);
      for (bool ascending : {false, true}) {
        SCOPED_TRACE("collect type " + std::to_string(type) + (ascending ? " ascending" : ""));
        std::vector<TCollectedRecord> want;
        const int at = Expected(probe, type, n);
        if (at >= 0) {
          // Types 0 and 1 walk backwards from the landing entry to the first entry; ascending
          // reverses that list. The other types walk forwards to the end, and stEqual stops at the
          // first entry that is not equal over n fields.
          if (type <= stLessOrEqual) {
            for (int i = at; i >= 0; --i) want.push_back({Model[i].Address, i + 1});
            if (ascending) std::reverse(want.begin(), want.end());
          } else {
            for (int i = at; i < static_cast<int>(Model.size()); ++i) {
              if (type == stEqual && ModelCmp(probe, Model[i].Key, n) != 0) break;
              want.push_back({Model[i].Address, i + 1});
            }
          }
        }
        // The {1, 1} sentinel checks that Collect appends to the list rather than clearing it. The
        // return value must count only the appended records, and the sentinel is removed before
        // the lists are compared.
        std::vector<TCollectedRecord> got{{1, 1}};  // Collect appends
        ASSERT_EQ(Tree.Collect(key, n, type, got, ascending), static_cast<int>(want.size()));
        got.erase(got.begin());
        ASSERT_EQ(got, want);
      }
    }
  }

  void Verify(const std::vector<TTestKey>& probes, const std::vector<int>& fieldCounts) {
    // An empty string means the tree's own walk found ordering, counts, first keys, depth and leaf
    // chain sound.
    ASSERT_EQ(Tree.CheckStructure(), "");
    ASSERT_EQ(Tree.RecordCount(), static_cast<int>(Model.size()));
    // forward and backward scans
    std::vector<TUdbAddress> forward, backward;
    for (bool ok = Tree.First(); ok; ok = Tree.Next()) {
      forward.push_back(Tree.CurrentRecordAddress());
      ASSERT_EQ(Tree.LogicalPosition(), static_cast<int>(forward.size()));
    }
    for (bool ok = Tree.Last(); ok; ok = Tree.Prior()) {
      backward.push_back(Tree.CurrentRecordAddress());
      // Scanning backwards, the k-th entry visited sits at position size - k + 1. In a 10-entry
      // index the first entry visited by Prior is at position 10.
      ASSERT_EQ(Tree.LogicalPosition(), static_cast<int>(Model.size() - backward.size() + 1));
    }
    std::reverse(backward.begin(), backward.end());
    std::vector<TUdbAddress> want;
    for (const TModelEntry& e : Model) want.push_back(e.Address);
    ASSERT_EQ(forward, want);
    ASSERT_EQ(backward, want);
    // positions
    for (std::size_t i = 0; i < Model.size(); i += 7) {
      ASSERT_TRUE(Tree.GotoPosition(static_cast<int>(i + 1)));
      ASSERT_EQ(Tree.CurrentRecordAddress(), Model[i].Address);
    }
    ASSERT_FALSE(Tree.GotoPosition(static_cast<int>(Model.size()) + 1));
    ASSERT_FALSE(Tree.GotoPosition(0));
    // searches on stored keys and probes
    for (int n : fieldCounts) {
      // The stride size / 10 + 1 samples about ten stored keys. With 25 entries it is 3, so keys
      // 0, 3, …, 24 are searched.
      for (std::size_t i = 0; i < Model.size(); i += Model.size() / 10 + 1)
        ASSERT_NO_FATAL_FAILURE(CheckSearches(Model[i].Key, n));
      for (std::size_t i = 0; i < probes.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(CheckSearches(probes[i], n));
        // Collect is checked only on probes 0, 8 and 16, plus one stored key from the middle, to
        // keep the run short.
        if (i % 8 == 0) {
          ASSERT_NO_FATAL_FAILURE(CheckCollect(probes[i], n));
        }
      }
      if (!Model.empty()) {
        ASSERT_NO_FATAL_FAILURE(CheckCollect(Model[Model.size() / 2].Key, n));
      }
    }
  }

  // These members are public so tests can read raw node blocks and compare the tree against the
  // model directly.
  TTestBlockStore Store;
  TBTree Tree;
  TUdbAddress RootAddress = 0;
  std::vector<TModelEntry> Model;
  int MaxDepth = 1;

private:
  std::vector<TTestKeyFieldDef> FFieldDefs;
  TTestRecordLayout FLayout;
  TUdbCompareFunc FCompare;
  TUdbAddress FNextAddress = 0x10000;
};

// One random workload: grow to `peak` entries, shrink to a quarter, grow
// again, then delete everything, verifying after every batch.
struct TWorkload {
  const char* Name;
  std::vector<TTestKeyFieldDef> Fields;
  TSortOrder Order;
  int Peak;
  // The depth the tree must at least reach at Peak, which shows that splits above the leaf level
  // really happened.
  int MinDepthAtPeak;
  // Produces one random key per call. Keys may repeat, so duplicate handling is exercised.
  std::function<TTestKey(std::mt19937&)> MakeKey;
  std::vector<int> FieldCounts;  // search modifiers to try (0 = all fields)
};

void RunWorkload(const TWorkload& w) {
  SCOPED_TRACE(w.Name);
  // A fixed seed makes every run draw the same keys and deletions, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  TIndexHarness h(w.Fields, w.Order);
  std::vector<TTestKey> probes;
  for (int i = 0; i < 24; ++i) probes.push_back(w.MakeKey(rng));
  // Verification runs once per batch of about a sixth of the peak (at least 1). For a peak of 3000
  // that is every 500 operations.
  const int batch = std::max(1, w.Peak / 6);
  auto verify = [&] { ASSERT_NO_FATAL_FAILURE(h.Verify(probes, w.FieldCounts)); };
  auto deleteRandom = [&] {
    const int idx = std::uniform_int_distribution<int>(0, static_cast<int>(h.Model.size()) - 1)(rng);
    ASSERT_NO_FATAL_FAILURE(h.DeleteAt(idx, rng() % 2 == 0));
  };

  ASSERT_NO_FATAL_FAILURE(verify());  // empty index
  while (static_cast<int>(h.Model.size()) < w.Peak) {
    for (int i = 0; i < batch; ++i) {
      ASSERT_NO_FATAL_FAILURE(h.Insert(w.MakeKey(rng)));
      // During growth a random delete follows about one insert in five. The model is never empty
      // at that point, so the index range for deleteRandom is valid.
      if (rng() % 5 == 0) {
        ASSERT_NO_FATAL_FAILURE(deleteRandom());
      }
    }
    ASSERT_NO_FATAL_FAILURE(verify());
  }
  EXPECT_GE(h.Tree.Depth(), w.MinDepthAtPeak);
  // Shrinking to a quarter of the peak drives merges and redistribution. An occasional insert
  // (about one in four deletes) mixes changes into the shrinking tree.
  while (static_cast<int>(h.Model.size()) > w.Peak / 4) {
    for (int i = 0; i < batch && !h.Model.empty(); ++i) {
      ASSERT_NO_FATAL_FAILURE(deleteRandom());
      if (rng() % 4 == 0) {
        ASSERT_NO_FATAL_FAILURE(h.Insert(w.MakeKey(rng)));
      }
    }
    ASSERT_NO_FATAL_FAILURE(verify());
  }
  while (!h.Model.empty()) {
    for (int i = 0; i < batch && !h.Model.empty(); ++i) ASSERT_NO_FATAL_FAILURE(deleteRandom());
    ASSERT_NO_FATAL_FAILURE(verify());
  }
  // Once empty, the tree must have collapsed back to a root leaf and given every other node back
  // to the store, leaving one live block.
  EXPECT_EQ(h.Tree.Depth(), 1);
  EXPECT_EQ(h.Store.LiveBlocks(), 1u);
}

const std::vector<std::string> kLetters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
                                           "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"};
// Multi-byte and punctuation entries exercise collation under each sort order and case setting,
// beyond plain letter order.
const std::vector<std::string> kMixed = {"a", "A", "b", "B", "z", "Z", "\xC3\xA9", "\xC3\x89", "-", " ", "0", "e"};

TTestValue Int(std::int32_t v) { return TTestValue{v}; }
TTestValue Str(std::string s) { return TTestValue{std::move(s)}; }
TTestValue Dbl(double d) { return TTestValue{d}; }

std::vector<TWorkload> Workloads() {
  std::vector<TWorkload> w;
  // Keys from -2000 to 2000 over 3000 entries produce many duplicate keys.
  w.push_back({"short integer key", {{ftInteger}}, soANSI, 3000, 2,
               [](std::mt19937& r) {
                 return TTestKey{Int(std::uniform_int_distribution<int>(-2000, 2000)(r))};
               },
               {0}});
  // Entries of 100 to 120 characters in a 121-byte field fit few per node, so 1500 entries must
  // reach depth 3.
  w.push_back({"long string key", {{ftString, 121}}, soANSI, 1500, 3,
               [](std::mt19937& r) { return TTestKey{Str(RandomString(r, kLetters, 100, 120))}; },
               {0}});
  w.push_back({"multi-field key with nulls and a descending field",
               {{ftInteger}, {ftString, 11, true, true}, {ftDateTime}, {ftInteger, 4, false, false, true}},
               soANSI, 1500, 2,
               [seq = 0](std::mt19937& r) mutable {
                 // pick(pct) is true with about pct percent chance, and is used to make a field
                 // null.
                 auto pick = [&](int pct) { return std::uniform_int_distribution<int>(0, 99)(r) < pct; };
                 TTestKey k;
                 k.push_back(pick(20) ? TTestValue{} : Int(std::uniform_int_distribution<int>(0, 15)(r)));
                 k.push_back(pick(10) ? TTestValue{} : Str(RandomString(r, {"a", "A", "b", "B", "c"}, 0, 3)));
                 k.push_back(pick(10) ? TTestValue{} : Dbl(std::uniform_int_distribution<int>(0, 9)(r) / 4.0));
                 // The fourth field is hidden and takes a rising sequence number, so whole keys
                 // are distinct. The -1 field-count choice then compares only the first three
                 // fields.
                 k.push_back(Int(++seq));
                 return k;
               },
               {0, 1, 2, -1}});
  // This adds the four plain string workloads: ANSI and ASCII orders, each case-sensitive and
  // case-insensitive. Strings may be empty (0 picks).
  for (TSortOrder order : {soANSI, soASCII})
    for (bool ci : {false, true})
      w.push_back({order == soANSI ? (ci ? "ANSI case-insensitive string" : "ANSI case-sensitive string")
                                   : (ci ? "ASCII case-insensitive string" : "ASCII case-sensitive string"),
                   {{ftString, 21, ci}}, order, 800, 2,
                   [](std::mt19937& r) { return TTestKey{Str(RandomString(r, kMixed, 0, 8))}; },
                   {0}});
  return w;
}

class BTreeWorkloadTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BTreeWorkloadTest, MatchesOrderedModelThroughInsertsAndDeletes) {
  RunWorkload(Workloads()[GetParam()]);
}

// The range must match the workload count: three fixed workloads plus four string ones make 7.
INSTANTIATE_TEST_SUITE_P(Workloads, BTreeWorkloadTest, ::testing::Range<std::size_t>(0, 7));


TEST(BTreeTest, FortiethHundredByteEntrySplitsNodeMovingEntries21To40) {
  // One string field of size 87: 10 + 1 + 2 + 87 = 100-byte entries.
  TIndexHarness h({{ftString, 87}}, soASCII);
  // 10 entry header bytes + 1 bitmap byte + 2 length bytes + 87 string bytes = 100.
  ASSERT_EQ(h.Tree.MaximumKeySize(), 100);
  auto key = [](int i) { return TTestKey{Str(UdbFormat("k%03d", i))}; };
  for (int i = 1; i <= 39; ++i) h.Insert(key(i));
  ASSERT_EQ(h.Tree.Depth(), 1);
  // Offset 4 of a node holds its used bytes: 39 entries of 100 bytes are 3900, still in one root
  // leaf.
  EXPECT_EQ(GetLE32(h.Store.Block(h.RootAddress) + 4), 3900u);
  // After the 40th entry 4000 bytes are used. The middle byte, 2000, is the first byte of entry
  // 21, so entries 21 to 40 move and 20 stay.
  h.Insert(key(40));
  ASSERT_EQ(h.Tree.Depth(), 2);
  const std::uint8_t* root = h.Store.Block(h.RootAddress);
  // The root keeps its address and becomes an interior node (offset 0 holds 0) with one 100-byte
  // entry per leaf.
  EXPECT_EQ(GetLE32(root + 0), 0u);    // interior
  EXPECT_EQ(GetLE32(root + 4), 200u);  // two entries
  const std::uint8_t* e0 = root + 16;
  const std::uint8_t* e1 = root + 116;
  // Interior entries carry the number of records under the child at +2 and the child's address at
  // +6.
  EXPECT_EQ(GetLE32(e0 + 2), 20u);
  EXPECT_EQ(GetLE32(e1 + 2), 20u);
  const TUdbAddress left = static_cast<TUdbAddress>(GetLE32(e0 + 6));
  const TUdbAddress right = static_cast<TUdbAddress>(GetLE32(e1 + 6));
  // The right leaf starts with entry 21 and its key is the root's second key.
  const std::uint8_t* r = h.Store.Block(right);
  // In a one-string key the string's bytes start at +13: 10 header bytes, the bitmap byte, then a
  // 2-byte length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 16 + 13), 4), "k021");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e1 + 13), 4), "k021");
  // Leaf chain: left <-> right, both ends 0.
  EXPECT_EQ(GetLE32(h.Store.Block(left) + 8), static_cast<std::uint32_t>(right));
  EXPECT_EQ(GetLE32(h.Store.Block(left) + 12), 0u);
  EXPECT_EQ(GetLE32(r + 8), 0u);
  EXPECT_EQ(GetLE32(r + 12), static_cast<std::uint32_t>(left));
  EXPECT_EQ(h.Tree.CheckStructure(), "");
}

TEST(BTreeTest, DeletingEverythingFromThreeLevelTreeLeavesEmptyRootLeaf) {
  TIndexHarness h({{ftString, 121}}, soANSI);
  std::mt19937 rng(7);
  while (h.Tree.Depth() < 3) h.Insert(TTestKey{Str(RandomString(rng, kLetters, 110, 120))});
  for (int i = 0; i < 50; ++i) h.Insert(TTestKey{Str(RandomString(rng, kLetters, 110, 120))});
  ASSERT_GT(h.Store.LiveBlocks(), 10u);
  while (!h.Model.empty())
    h.DeleteAt(std::uniform_int_distribution<int>(0, static_cast<int>(h.Model.size()) - 1)(rng), false);
  EXPECT_EQ(h.Tree.Root(), h.RootAddress);
  EXPECT_EQ(h.Tree.Depth(), 1);
  EXPECT_EQ(h.Tree.RecordCount(), 0);
  // After every delete the root address stays the same; merges, removals and root collapse free
  // every node except the root.
  EXPECT_EQ(h.Store.LiveBlocks(), 1u);  // every other node went back to the store
  const std::uint8_t* root = h.Store.Block(h.RootAddress);
  // An empty root leaf is back in its created state: leaf flag 1, nothing used, no chain
  // neighbours.
  EXPECT_EQ(GetLE32(root + 0), 1u);
  EXPECT_EQ(GetLE32(root + 4), 0u);
  EXPECT_EQ(GetLE32(root + 8), 0u);
  EXPECT_EQ(GetLE32(root + 12), 0u);
  EXPECT_FALSE(h.Tree.First());
  // Type 5 finds the last entry when nothing is >= the key, but an empty index has no entry, so
  // the search reports not found.
  EXPECT_EQ(h.Tree.Search(h.Key({Str("x")}), stGreaterOrEqualElseLast), SearchNotFound);
}

TEST(BTreeTest, PartialKeyModifierCountsFieldsUpToFirstHiddenOne) {
  TIndexHarness h({{ftInteger}, {ftInteger}, {ftInteger, 4, false, false, true}, {ftInteger}}, soANSI);
  // Without PartialKey the FieldCount is ignored and all 4 fields count. A count above 4 is cut to
  // 4. A count of 0 or below stops before the hidden third field, giving 2.
  EXPECT_EQ(h.Tree.EffectiveFieldCount({false, 2}), 4);
  EXPECT_EQ(h.Tree.EffectiveFieldCount({true, 1}), 1);
  EXPECT_EQ(h.Tree.EffectiveFieldCount({true, 9}), 4);
  EXPECT_EQ(h.Tree.EffectiveFieldCount({true, 0}), 2);
  EXPECT_EQ(h.Tree.EffectiveFieldCount({true, -3}), 2);
}

TEST(BTreeTest, OneRecordMakesRootLeafWithOneEntry) {
  TIndexHarness h({{ftInteger}}, soANSI);
  h.Insert({Int(5)});
  EXPECT_EQ(h.Tree.RecordCount(), 1);
  EXPECT_EQ(h.Tree.Depth(), 1);
  EXPECT_EQ(GetLE32(h.Store.Block(h.RootAddress) + 0), 1u);
  // A single entry uses exactly MaximumKeySize bytes, so entries take a fixed size in this layout.
  EXPECT_EQ(GetLE32(h.Store.Block(h.RootAddress) + 4), static_cast<std::uint32_t>(h.Tree.MaximumKeySize()));
}

TEST(BTreeTest, EntryBytesFollowTheLayout) {
  // Fields: integer, null string, double -> bitmap 1010 0000, values packed.
  TIndexHarness h({{ftInteger}, {ftString, 11}, {ftDateTime}}, soANSI);
  ASSERT_EQ(h.Tree.KeyDataOffset(), 1);
  // 3 fields give KeyDataOffset 3 div 8 + 1 = 1; the size is 10 + 1 + 4 + (2 + 11) + 8 = 36.
  ASSERT_EQ(h.Tree.MaximumKeySize(), 10 + 1 + 4 + 2 + 11 + 8);
  h.Insert({Int(-2), TTestValue{}, Dbl(1.5)});
  const std::uint8_t* e = h.Store.Block(h.RootAddress) + 16;
  EXPECT_EQ(GetLE16(e), h.Tree.MaximumKeySize());
  EXPECT_EQ(GetLE32(e + 2), 0u);
  EXPECT_EQ(static_cast<TUdbAddress>(GetLE32(e + 6)), h.Model[0].Address);
  // One bitmap bit per field, from the high bit, set for a non-null value: value, null, value
  // gives 1010 0000.
  EXPECT_EQ(e[10], 0xA0);
  EXPECT_EQ(static_cast<std::int32_t>(GetLE32(e + 11)), -2);
  // The null string takes no bytes, so the double follows the 4-byte integer directly at +15 and
  // ends at +23.
  EXPECT_EQ(GetLEDouble(e + 15), 1.5);
  // The rest of the entry, up to MaximumKeySize, must be zero.
  for (int i = 23; i < h.Tree.MaximumKeySize(); ++i) EXPECT_EQ(e[i], 0) << i;
}

TEST(BTreeTest, NullFirstFieldsOrderBySecondField) {
  TIndexHarness h({{ftInteger}, {ftInteger}}, soANSI);
  h.Insert({Int(1), Int(0)});
  h.Insert({TTestValue{}, Int(9)});
  h.Insert({TTestValue{}, Int(3)});
  std::vector<TUdbAddress> order;
  for (bool ok = h.Tree.First(); ok; ok = h.Tree.Next()) order.push_back(h.Tree.CurrentRecordAddress());
  // (null, 3), (null, 9), (1, 0)
  EXPECT_EQ(order, (std::vector<TUdbAddress>{h.Model[0].Address, h.Model[1].Address, h.Model[2].Address}));
  // Addresses show insert order: (1, 0) got 0x10000, (null, 9) 0x10010 and (null, 3) 0x10020.
  // Nulls sort before values, and the second field breaks the tie.
  EXPECT_EQ(order[0], 0x10000 + 32);
  EXPECT_EQ(order[1], 0x10000 + 16);
  EXPECT_EQ(order[2], 0x10000);
}

TEST(BTreeTest, RangeMarksCompareBelowAndAboveEveryValue) {
  TIndexHarness h({{ftInteger}, {ftInteger, 4, false, true}}, soANSI);  // second field descending
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) h.Insert({Int(a), Int(b)});
  // Ten entries in all; positions 1 to 3 are the a = 1 group and 8 to 10 the a = 3 group.
  h.Insert({Int(2), TTestValue{}});
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Flags;
    TTestKey Key;
    TSearchType Type;
    int WantPosition;  // 0 = not found
  } cases[] = {
      {"all lowest, >=", {RecFlagLowest, RecFlagLowest}, {}, stGreaterOrEqual, 1},
      {"all highest, <=", {RecFlagHighest, RecFlagHighest}, {}, stLessOrEqual, 10},
      {"all highest, >", {RecFlagHighest, RecFlagHighest}, {}, stGreater, 0},
      // a = 2 group, descending second field: (2,3) (2,2) (2,1) (2,null) at 4..7
      {"2 then lowest, >=", {RecFlagValue, RecFlagLowest}, {Int(2), TTestValue{}}, stGreaterOrEqual, 4},
      {"2 then highest, <=", {RecFlagValue, RecFlagHighest}, {Int(2), TTestValue{}}, stLessOrEqual, 7},
      {"2 then highest, >", {RecFlagValue, RecFlagHighest}, {Int(2), TTestValue{}}, stGreater, 8},
      {"2 then lowest, <", {RecFlagValue, RecFlagLowest}, {Int(2), TTestValue{}}, stLess, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestKey k = c.Key;
    // Padding the key with nulls gives the layout a value for every field; the flag bytes then
    // decide which fields carry marks.
    k.resize(2);
    const TIndexKey key = h.Key(k, c.Flags);
    const int r = h.Tree.Search(key, c.Type);
    if (c.WantPosition == 0) {
      EXPECT_EQ(r, SearchNotFound);
    } else {
      ASSERT_EQ(r, SearchFound);
      EXPECT_EQ(h.Tree.LogicalPosition(), c.WantPosition);
    }
  }
}

TEST(BTreeTest, KeyFromVariantsMatchesKeyFromRecord) {
  TIndexHarness h({{ftInteger}, {ftString, 6, true}, {ftDateTime}}, soANSI);
  const TIndexKey fromRecord = h.Key({Int(42), Str("abcdef"), TTestValue{}});
  TIndexKey fromVariants;
  h.Tree.ConstructKeyBufFromVariants({base::TVariant(42), base::TVariant("abcdefgh"), base::TVariant()},
                                     fromVariants);
  // The string is cut to the field size (6) like a stored value.
  EXPECT_EQ(fromVariants.Data, fromRecord.Data);
  EXPECT_EQ(h.Tree.CompareKeys(fromVariants, fromRecord.Data.data()), 0);
  // Fewer values than fields: the rest are null and a partial compare ignores them.
  TIndexKey partial;
  h.Tree.ConstructKeyBufFromVariants({base::TVariant(42)}, partial);
  EXPECT_EQ(h.Tree.CompareKeys(partial, fromRecord.Data.data(), 1), 0);
  // Over all fields the partial key's null second field sorts before "abcdef", so the comparison
  // is negative.
  EXPECT_LT(h.Tree.CompareKeys(partial, fromRecord.Data.data()), 0);
}

TEST(BTreeTest, StringKeysAreCutTo255Bytes) {
  TIndexHarness h({{ftString, 301}}, soASCII);
  const std::string longA = std::string(255, 'x') + "a";
  const std::string longB = std::string(255, 'x') + "b";
  const TIndexKey a = h.Key({Str(longA)});
  // The string's length sits at +11, after the 10 header bytes and one bitmap byte; it is 255
  // although the field holds 301.
  EXPECT_EQ(GetLE16(a.Data.data() + 11), 255);
  // The two strings differ only at byte 256, which is cut off, so they compare equal.
  EXPECT_EQ(h.Tree.CompareKeys(a, h.Key({Str(longB)}).Data.data()), 0);
}

// --- errors ---------------------------------------------------------------

void ExpectEngineError(const std::function<void()>& f, int code, const std::string& context,
                       const std::string& text) {
  try {
    f();
    // Reached only when f returned normally. Exceptions of other types are not caught and fail the
    // test on their own.
    ADD_FAILURE() << "no error raised, expected " << text;
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Context(), context);
    EXPECT_EQ(e.CustomText(), text);
  }
}

TEST(BTreeErrorTest, EngineErrorsCarryTheirContextAndText) {
  TIndexHarness h({{ftInteger}}, soANSI);
  h.Insert({Int(1)});
  TIndexKey bad = h.Key({Int(1)});
  std::vector<std::uint8_t> longEntry = bad.Data;
  // The entry's length field now exceeds MaximumKeySize by one, which CompareKeys must reject
  // before reading the fields.
  PutLE16(longEntry.data(), static_cast<std::uint16_t>(h.Tree.MaximumKeySize() + 1));

  TTestBlockStore store;
  TBTree noCompare;
  noCompare.SetKeyFields(TTestRecordLayout(std::vector<TTestKeyFieldDef>{{ftInteger}}).Fields());
  TBTree hugeKey;
  // A 1400-byte string makes 1413-byte entries, too large for three to fit in a node, so Open must
  // refuse it.
  hugeKey.SetKeyFields(TTestRecordLayout(std::vector<TTestKeyFieldDef>{{ftString, 1400}}).Fields());
  hugeKey.SetCompareFunc(&UdbCompareASCII);
  TBTree empty;
  empty.SetKeyFields(TTestRecordLayout(std::vector<TTestKeyFieldDef>{{ftInteger}}).Fields());
  empty.SetCompareFunc(&UdbCompareASCII);
  empty.Open(&store);
  // `empty` is open on a root leaf with no entries, so it has no cursor.
  empty.SetRoot(TBTree::CreateRoot(store), 1);

  struct TCase {
    const char* Name;
    std::function<void()> Run;
    const char* Context;
    const char* Text;
  } cases[] = {
      {"entry longer than the key size", [&] { h.Tree.CompareKeys(bad, longEntry.data()); },
       "TBTree.CompareKeys", "KeySize out of range"},
      {"no comparison function", [&] { noCompare.Open(&store); }, "TBTree.Open",
       "No sort order function assigned"},
      {"fewer than three entries per node", [&] { hugeKey.Open(&store); }, "TBTree.Open",
       "KeySize out of range"},
      {"current key of an empty index", [&] { empty.CurrentKeyBuf(); }, "TBTree.GetCurrentKeyBuf",
       "CurrentKeyCursor is invalid"},
      {"record address of an empty index", [&] { empty.CurrentRecordAddress(); },
       "TNode.GetRecordAddress", "Node cursor out of range"},
      {"delete in an empty index", [&] { empty.DeleteKey(); }, "TBTree.GetCurrentKeyBuf",
       "CurrentKeyCursor is invalid"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectEngineError(c.Run, 0x2185, c.Context, c.Text);
  }
}

TEST(BTreeErrorTest, NodeErrorsCarryTheirContextAndText) {
  TNode unallocated;
  TNode node;
  // A 4096-byte buffer for entries of up to 100 bytes; Reset(true) makes the node an empty leaf
  // and Reset(false) an interior node.
  node.Allocate(4096, 100);
  node.Reset(true);
  TNode dest;
  dest.Allocate(4096, 100);
  dest.Reset(true);
  std::vector<std::uint8_t> entry(100, 0);  // length field 0
  TNode withZeroLength;
  withZeroLength.Allocate(4096, 100);
  withZeroLength.Reset(true);
  // The entry's length field is still 0 here. It is set to 100 only afterwards, for the interior
  // node.
  withZeroLength.InsertEntry(0, entry.data());
  TNode interior;
  interior.Allocate(4096, 100);
  interior.Reset(false);
  PutLE16(entry.data(), 100);
  interior.InsertEntry(0, entry.data());
  interior.SetCursor(0);
  std::vector<std::uint8_t> copy;

  struct TCase {
    const char* Name;
    std::function<void()> Run;
    const char* Context;
    const char* Text;
  } cases[] = {
      {"no buffer", [&] { unallocated.CheckOpen(); }, "TNode.CheckOpen", "Node Buffer not allocated"},
      {"split of an empty node", [&] { node.SplitInto(dest); }, "TNode.SplitNode", "Node is empty"},
      {"delete of a zero-length entry", [&] { withZeroLength.DeleteEntry(0); }, "TNode.DeleteKey",
       "Invalid key size in Delete key: 0"},
      {"read outside the used area", [&] { interior.ReadKey(100); }, "TNode.ReadKey",
       "ReadPos is out of range: 100"},
      {"cursor outside the node", [&] { node.CurrentKey(); }, "TNode.GetCurrentKey", "Node cursor out of range"},
      {"copy without cursor", [&] { node.CopyCurrentKey(copy); }, "TNode.CopyCurrentKey",
       "Cursor is out of range"},
      {"record address from an interior node", [&] { interior.RecordAddress(); }, "TNode.GetRecordAddress",
       "Attempt to read record address from non-leaf node"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectEngineError(c.Run, 0x2185, c.Context, c.Text);
  }
}

TEST(BTreeErrorTest, KeySizesNeedCoreSizeForEveryFieldType) {
  int kdo = 0, mks = 0;
  TKeyFields fields(9);
  const TFieldType types[] = {ftString, ftSmallint, ftWord, ftInteger, ftAutoInc,
                              ftBoolean, ftFloat, ftBCD, ftDateTime};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].DataType = types[i];
    fields[i].FieldSize = types[i] == ftString ? 21 : 0;
  }
  ComputeKeySizes(fields, kdo, mks);
  // Nine fields need two bitmap bytes (9 div 8 + 1).
  EXPECT_EQ(kdo, 2);  // 9 fields: 9 div 8 + 1
  // 10 header bytes + 2 bitmap bytes + a 21-byte string with its 2-byte length + core sizes 2, 2,
  // 4, 4, 1, 8, 8, 8 = 72.
  EXPECT_EQ(mks, 10 + 2 + (2 + 21) + 2 + 2 + 4 + 4 + 1 + 8 + 8 + 8);
  fields.push_back({});
  fields.back().DataType = ftBlob;
  try {
    // ftBlob has no core size, so the added tenth field makes ComputeKeySizes throw.
    ComputeKeySizes(fields, kdo, mks);
    ADD_FAILURE() << "no exception";
  } catch (const EUdbException& e) {
    EXPECT_STREQ(e.what(), "Error in setting CoreDataSize - field type not found: ftBlob");
  }
}

}  // namespace
}  // namespace udb
