// Index-assisted filtering: which comparisons of a parsed filter
// (udbExprParser.h) an index of the table can answer, the index searches
// that answer them, and how their record lists combine along the tree.
//
// Every optimizer node carries an index use:
//   iuNone        the node must be evaluated record by record;
//   iuCandidates  its record list is a superset of the records that satisfy
//                 it (the evaluator still tests each one);
//   iuExact       its record list is exactly the records that satisfy it.
// and a constant outcome (always false / always true / depends).
//
// What may use an index (the leading key field of the index must be the
// field; the index's tree must be open and compare strings with the same
// function as the data provider):
//   Field op constant, op one of = <> < <= > >=
//       strings: only an index whose case-insensitivity equals the filter's;
//       exact, except a string constant with a declared size (partial
//       comparison), which gives candidates. "<>" searches the equal records
//       and takes their complement (negated node).
//   Field LIKE 'ab%'    string field, pattern of at least two characters not
//       starting with "%" or "_", ascending key: candidates from the keys
//       that begin with the pattern's fixed start.
//   Field IN (constants) (not NOT IN): one equality search per value;
//       strings: under a case-sensitive filter a case-sensitive index is
//       exact and a case-insensitive one gives candidates; under a
//       case-insensitive filter only a case-insensitive index, exact.
//   constant op constant   decided at once (always true / always false).
//   AND   both exact -> exact; one side with an index -> candidates;
//         an always-false side makes it always false, an always-true side
//         leaves the other side's use.
//   OR    either side without an index -> none; both exact -> exact;
//         else candidates; an always-true side makes it always true, an
//         always-false side leaves the other side's use.
//   An AND written as BETWEEN whose two sides are exact on the same index
//   is answered by one range search.
//   IS NULL, NOT, NOT LIKE, NOT IN, arithmetic and functions never use an
//   index.
//
// Record lists are kept sorted by record address without duplicates, so
// intersection, union and complement are linear merges.
//
// Agreement with the evaluator: an exact list holds exactly the records the
// evaluator (udbExprEvaluator.h) accepts for that node, under the same null
// mode. In particular null keys are part of "<", "<=" and "<>" with the null
// mode off (null lies below every value) and of none with it on; date and
// time constants match to the millisecond as the evaluator compares them;
// an integer key compared with a fractional constant is searched with the
// nearest integer bound. String keys longer than 254 bytes are never
// searched (index keys keep at most 255 bytes of a string).
//
// Index searches move the cursor of the trees they use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "udb/filter/udbExprDataProvider.h"
#include "udb/filter/udbExprParser.h"
#include "udb/index/udbIndexManager.h"

namespace udb {

// Record addresses with their logical positions in the index they were
// found through.
using TCompoundList = TUdbRecordRefList;

enum TIndexUse : std::uint8_t { iuNone = 0, iuCandidates = 1, iuExact = 2 };
enum TConstantOutcome : std::uint8_t { coAlwaysFalse = 1, coAlwaysTrue = 2, coDepends = 3 };

// How a node's record list is obtained.
enum TIndexSearchKind : std::uint8_t {
  skNone,          // no list: not searched, or no index
  skConstant,      // decided without a search
  skCompare,       // one search with the comparison's operator
  skRange,         // a BETWEEN answered by one range search
  skInList,        // one equality search per IN value
  skPrefix,        // LIKE: the keys beginning with the pattern's fixed start
  skIntersection,  // AND of the children's lists
  skUnion,         // OR of the children's lists
};

// One bound of a key range, in the field's own order (not the index's).
struct TKeyBound {
  bool Present = false;  // false: open side
  base::TVariant Value;  // typed for the key field
  bool Inclusive = true;
};

// The non-null key values a comparison accepts.
struct TKeyRange {
  bool Empty = false;  // accepts no value at all
  TKeyBound Low;
  TKeyBound High;
};

// Search access to one index for the optimizer. Only the leading key field
// is compared. REQUIRES: the tree is open; it outlives the interface.
class TIndexDataInterface {
public:
  explicit TIndexDataInterface(TBTree& tree) : FTree(tree) {}

  // Appends the records whose leading key is not null and lies in `range`,
  // in index order. One search.
  void CollectRange(const TKeyRange& range, TCompoundList& list);
  // Appends the records whose leading key is null. One search.
  void CollectNulls(TCompoundList& list);
  // Appends (a superset of) the records whose leading string key begins with
  // `prefix` (under `caseInsensitive`, ignoring ASCII case). One search.
  // REQUIRES: the leading key field is an ascending string.
  void CollectPrefix(const std::string& prefix, bool caseInsensitive, TCompoundList& list);

  TBTree& Tree() { return FTree; }

private:
  TIndexKey KeyFor(const base::TVariant& value) const;
  bool CurrentLeadingIsNull(const TIndexKey& nullKey) const;
  std::string CurrentLeadingString() const;

  TBTree& FTree;
};

// One index of the table as the optimizer sees it.
struct TIndexQueryKeyField {
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int FieldSize = 0;
  bool CaseInsensitive = false;
  bool Descending = false;
};

class TIndexQueryItem {
public:
  explicit TIndexQueryItem(TIndexItem& item);
  const std::string& IndexName() const { return FName; }
  const std::vector<TIndexQueryKeyField>& KeyFields() const { return FKeyFields; }
  // Usable for searches: the tree is open and compares strings with `compare`.
  bool Usable(TUdbCompareFunc compare) const;
  // Created on first use.
  TIndexDataInterface& Interface();

private:
  TIndexItem& FItem;
  std::string FName;
  std::vector<TIndexQueryKeyField> FKeyFields;
  std::unique_ptr<TIndexDataInterface> FInterface;
};

// The indexes of a table, one item per index, in definition order.
class TIndexQueryMgr {
public:
  // `indexes` may be nullptr (no index is used); it must outlive this object.
  explicit TIndexQueryMgr(TIndexManager* indexes);
  int Count() const { return static_cast<int>(FItems.size()); }
  TIndexQueryItem& Item(int i) { return *FItems.at(static_cast<std::size_t>(i)); }

  // The first usable index (see TIndexQueryItem::Usable) whose leading key
  // field is `fieldName` (ignoring case) of type `type`; for strings with the
  // given case-insensitivity when `caseInsensitive` is not nullptr; with an
  // ascending leading key when `ascendingOnly`. nullptr when none.
  TIndexQueryItem* FindForField(const std::string& fieldName, TFieldType type,
                                const bool* caseInsensitive, TUdbCompareFunc compare,
                                bool ascendingOnly = false);

private:
  std::vector<std::unique_ptr<TIndexQueryItem>> FItems;
};

// One optimizer node per comparison, arithmetic, logical and special node.
struct TExprOptimizerNode {
  TExprOptimizerNode* Left = nullptr;   // owned by the optimizer
  TExprOptimizerNode* Right = nullptr;  // owned by the optimizer
  const TUdbExprNode* Expr = nullptr;
  TIndexQueryItem* Index = nullptr;     // the index it searches, or none
  TConstantOutcome Outcome = coDepends;
  TIndexUse Use = iuNone;
  TCompoundList List;                   // sorted by address once filled
  bool Negated = false;  // "<>": List holds the excluded records until complemented

  // What to search (leaves with an index).
  TKeyRange Range;                      // comparisons
  std::vector<TKeyRange> InRanges;      // IN: one per non-null value
  bool IncludeNulls = false;            // null keys are part of the result
  std::string Prefix;                   // LIKE
  bool CaseInsensitive = false;         // LIKE: prefix match ignores case

  TIndexSearchKind SearchKind = skNone;
  bool Filled = false;                  // List was computed
  int Searches = 0;                     // index searches made for it
  std::string Reason;                   // why no index (explain)
};

// Explain record of one node.
struct TFilterExplainNode {
  int Depth = 0;             // 0 = root
  std::string Text;          // "Name = 'x'", "AND", "Born BETWEEN '...' AND '...'"
  TIndexUse Use = iuNone;
  TConstantOutcome Outcome = coDepends;
  std::string IndexName;     // empty when no index of its own
  TIndexSearchKind SearchKind = skNone;
  bool Negated = false;
  bool Searched = false;     // its list was computed (false: index not needed)
  int Searches = 0;
  int Records = -1;          // size of its list once computed, else -1
  std::string Reason;        // why no index, when there is none
};

struct TFilterExplain {
  std::vector<TFilterExplainNode> Nodes;  // pre-order; AND/OR children follow their parent
  TIndexUse RootUse = iuNone;
  int AllRecords = 0;         // records of the data provider
  int Evaluated = 0;          // records the evaluator tested
  int ResultRecords = 0;
  // An exact answer whose records the data provider placed in its order
  // directly, without listing every record.
  bool PlacedDirectly = false;

  // One line per node, indented two blanks per level, then a summary:
  //   "Name = 'x': index ByName (exact) -> 3 records"
  //   "AND: candidates (intersection) -> 10 records"
  //   "Note LIKE '%x': no index (pattern starts with a wildcard)"
  //   "result: 10 candidates evaluated, 4 records of 2000"
  //   "result: from the indexes, placed directly, 4 of 2000 records"
  std::vector<std::string> Lines() const;
};

// Builds the optimizer tree for an expression and fills its record lists.
class TFilterOptimizer {
public:
  // `provider` supplies the string comparison and evaluates constant
  // comparisons; `indexes` offers the table's indexes. Both must outlive the
  // optimizer; the expression must outlive the tree.
  TFilterOptimizer(TUdbExprDataProvider* provider, TIndexQueryMgr* indexes);
  ~TFilterOptimizer();

  // Analyses `root` bottom-up (no searches). REQUIRES: root != nullptr
  // (assertion "Expr root is not assigned").
  void Build(const TUdbExprNode* root, bool caseInsensitive, bool nullMode);
  void Clear();

  TExprOptimizerNode* Root() const { return FRoot; }
  TIndexUse RootUse() const { return FRoot ? FRoot->Use : iuNone; }
  // The index use of the node standing for `expr`, iuNone when there is none.
  const TExprOptimizerNode* NodeFor(const TUdbExprNode* expr) const;

  // Fills the lists top-down from the root. `allRecords` (sorted by address)
  // is used for complements and an always-true root. REQUIRES: RootUse() !=
  // iuNone.
  void Fill(const TCompoundList& allRecords);
  // Whether Fill reads `allRecords` for this tree: a "<>" search it must
  // complement, or an always-true node whose list is every record, on the
  // nodes Fill visits. When false, Fill may be given an empty list.
  // REQUIRES: RootUse() != iuNone.
  bool FillNeedsAllRecords() const;

  // Per-node explain records (lists as far as filled).
  std::vector<TFilterExplainNode> ExplainNodes() const;

private:
  TExprOptimizerNode* BuildNode(const TUdbExprNode* expr);
  void AnalyseComparison(TExprOptimizerNode* node);
  void AnalyseLike(TExprOptimizerNode* node);
  void AnalyseIn(TExprOptimizerNode* node);
  void AnalyseAnd(TExprOptimizerNode* node);
  void AnalyseOr(TExprOptimizerNode* node);
  bool DecideConstant(TExprOptimizerNode* node);
  void FillNode(TExprOptimizerNode* node, const TCompoundList& allRecords);
  static bool NodeNeedsAllRecords(const TExprOptimizerNode* node);
  bool IsBetweenRange(const TExprOptimizerNode* node) const;
  void ExplainNode(const TExprOptimizerNode* node, int depth,
                   std::vector<TFilterExplainNode>& out) const;

  TUdbExprDataProvider* FProvider;
  TIndexQueryMgr* FIndexes;
  bool FCaseInsensitive = false;
  bool FNullMode = false;
  std::vector<std::unique_ptr<TExprOptimizerNode>> FNodes;
  TExprOptimizerNode* FRoot = nullptr;
};

// Record-list operations of the optimizer. Lists are sorted by address.
class TExprOptimizerMgr {
public:
  // opAnd: intersection; opOr: union (records of `a` keep their positions).
  // Any other operator raises 0x2185 ("TExprOptimizerMgr.InternalCombineRecordLists",
  // "Invalid operator").
  static TCompoundList InternalCombineRecordLists(TExprOperator op, const TCompoundList& a,
                                                  const TCompoundList& b);
  // Records of `all` that are not in `list`.
  static TCompoundList Complement(const TCompoundList& all, const TCompoundList& list);
  // Sorts by address and drops repeated addresses.
  static void Normalize(TCompoundList& list);
};

// Filter text of an expression node, for explain lines: fields by name,
// strings quoted, dates as 'yyyy-mm-dd', times as 'hh:nn:ss', BETWEEN
// rewritten back.
std::string ExprNodeText(const TUdbExprNode* node);

}  // namespace udb
