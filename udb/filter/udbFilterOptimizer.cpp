/*
 * Turns a parsed filter expression into a tree of optimizer nodes that records, for each
 * comparison, LIKE, IN, AND and OR, whether a table index answers it exactly, only narrows it to
 * candidates, or cannot help, and with which key range or prefix. Build analyses the tree
 * bottom-up once per compile. Fill then runs the index searches and leaves at every node an
 * address-sorted, duplicate-free record list, merged upward with the sorted-list intersection,
 * union and complement helpers. Index access goes through TIndexQueryMgr, whose items create a
 * TIndexDataInterface on first use to walk the B-tree. ExplainNodes, TFilterExplain::Lines and
 * ExprNodeText turn the tree and its expressions back into text.
 */
#include "udb/filter/udbFilterOptimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/common/udbEndian.h"
#include "udb/filter/udbExprEvaluator.h"
#include "udb/index/udbNode.h"

#define UDB_UNIT "udbFilterOptimizer"

namespace udb {

namespace {

using base::TVariant;
using base::TVarType;

// Multiplying a day count by this gives milliseconds. It is held as a double so that the products
// used for date-time bounds stay in floating point.
constexpr double kMSecsPerDay = static_cast<double>(base::MSecsPerDay);

// Key types whose values are whole numbers. MakeRange rounds constants for these keys to integers
// and clamps them to IntegralRange. Booleans count as 0 and 1.
bool IsIntegralKeyType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftBoolean;
}
bool IsFloatKeyType(TFieldType t) { return t == ftFloat || t == ftCurrency; }

// Value limits of each integral key type; ftInteger and ftAutoInc take the 32-bit default. Bounds
// beyond them are clamped, e.g. "x < 100000" on a smallint key gives hi = 99999, clamped to 32767.
void IntegralRange(TFieldType t, double& lo, double& hi) {
  switch (t) {
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftBoolean: lo = 0; hi = 1; break;
    default: lo = -2147483648.0; hi = 2147483647.0; break;
  }
}

// The only constants MakeRange accepts for integral and float keys. Strings and date-times are
// refused, so such a comparison gets no index.
bool IsNumberVariant(const TVariant& v) {
  const TVarType t = v.Type();
  return t == TVarType::Integer || t == TVarType::Float || t == TVarType::Boolean;
}

// Folds only A to Z. Every other byte, including the bytes of UTF-8 multibyte characters, compares
// unchanged.
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Byte-wise prefix test that ends CollectPrefix's walk in an ASCII-ordered index. With
// caseInsensitive both sides are ASCII-folded first. A value shorter than the prefix fails at
// once.
bool StartsWith(std::string_view s, std::string_view prefix, bool caseInsensitive) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(prefix[i]);
    if (caseInsensitive) {
      a = FoldAscii(a);
      b = FoldAscii(b);
    }
    if (a != b) return false;
  }
  return true;
}

// The smallest day count a with round(a * ms per day) >= y: the evaluator
// compares date-times rounded to the millisecond, so the millisecond y
// starts there. a * constant and round are both monotone in a.
double FirstOfMillisecond(double y) {
  // True when a day count a lands on millisecond y or later, using the same rounding as the
  // evaluator.
  auto reaches = [y](double a) { return std::round(a * kMSecsPerDay) >= y; };
  // Starts where the boundary would lie with exact arithmetic, e.g. y = 1000 gives 999.5 ms
  // expressed in days. The loops below correct for rounding in the product.
  double a = (y - 0.5) / kMSecsPerDay;
  int guard = 0;
  // Steps down one representable double at a time while a still reaches y, so a ends just below
  // the boundary. The next loop then steps up to the first double that reaches y. Both loops share
  // one guard of a million steps.
  while (reaches(a)) {
    a = std::nextafter(a, -std::numeric_limits<double>::infinity());
    UDB_ASSERT(++guard < 1000000, "Millisecond boundary not found");
  }
  while (!reaches(a)) {
    a = std::nextafter(a, std::numeric_limits<double>::infinity());
    UDB_ASSERT(++guard < 1000000, "Millisecond boundary not found");
  }
  return a;
}

// The key range of the non-null values v with `v op c` as the evaluator
// decides it, for a key field of type `type` (opNE gives the range of
// opEQ). False when the constant cannot be searched in such a key.
bool MakeRange(TExprOperator op, TFieldType type, const TVariant& c, TKeyRange& range) {
  // Resetting first means a false return leaves no stale bounds. opNE searches the equal keys
  // because AnalyseComparison marks the node Negated and FillNode complements that list.
  range = TKeyRange{};
  if (op == opNE) op = opEQ;
  auto setLow = [&](TVariant v, bool inclusive) { range.Low = {true, std::move(v), inclusive}; };
  auto setHigh = [&](TVariant v, bool inclusive) { range.High = {true, std::move(v), inclusive}; };
  if (IsIntegralKeyType(type)) {
    if (!IsNumberVariant(c)) return false;
    const double x = c.AsFloat();
    if (!std::isfinite(x)) return false;
    double tmin, tmax;
    IntegralRange(type, tmin, tmax);
    double lo = tmin, hi = tmax;
    // Worked: opLT with x = 2.5 gives hi = ceil(2.5) - 1 = 2; opGT with 2.5 gives lo = 3; opGE
    // with -1.2 gives lo = -1. An open side keeps the type's limit, so both bounds are always set
    // and inclusive.
    switch (op) {
      case opEQ:
        // A fractional constant equals no integer key. The range is Empty, but the result is still
        // true: the index answers, with no records.
        if (x != std::floor(x)) {
          range.Empty = true;
          return true;
        }
        lo = hi = x;
        break;
      case opLT: hi = std::ceil(x) - 1; break;
      case opLE: hi = std::floor(x); break;
      case opGT: lo = std::floor(x) + 1; break;
      case opGE: lo = std::ceil(x); break;
      default: return false;
    }
    lo = std::max(lo, tmin);
    hi = std::min(hi, tmax);
    // Clamping can cross the bounds, e.g. "smallint > 40000" gives lo = 40001 > 32767, which is an
    // Empty range.
    if (lo > hi) {
      range.Empty = true;
      return true;
    }
    // Boolean keys are built from boolean variants and the other integral keys from 64-bit
    // integers.
    auto value = [type](double d) {
      return type == ftBoolean ? TVariant(d != 0) : TVariant(static_cast<std::int64_t>(d));
    };
    setLow(value(lo), true);
    setHigh(value(hi), true);
    return true;
  }
  if (IsFloatKeyType(type)) {
    // Unlike integral keys, float keys refuse boolean constants. NaN is refused, but infinities
    // pass as ordinary bounds. Strict operators keep exclusive bounds, since no rounding is
    // involved.
    if (!IsNumberVariant(c) || c.Type() == TVarType::Boolean) return false;
    const double x = c.AsFloat();
    if (std::isnan(x)) return false;
    switch (op) {
      case opEQ: setLow(TVariant(x), true); setHigh(TVariant(x), true); break;
      case opLT: setHigh(TVariant(x), false); break;
      case opLE: setHigh(TVariant(x), true); break;
      case opGT: setLow(TVariant(x), false); break;
      case opGE: setLow(TVariant(x), true); break;
      default: return false;
    }
    return true;
  }
  // The evaluator compares date-times at millisecond precision, so y is the constant's millisecond
  // and every bound is the first day value of some millisecond. "=" covers [start of y, start of
  // y+1); "<=" ends before y+1; ">" starts at y+1.
  if (IsDateTimeFieldType(type)) {
    const TVarType t = c.Type();
    if (t != TVarType::DateTime && t != TVarType::Float && t != TVarType::Integer) return false;
    const double x = c.AsFloat();
    if (!std::isfinite(x)) return false;
    const double y = std::round(x * kMSecsPerDay);
    auto at = [](double d) { return TVariant::FromDateTime(d); };
    switch (op) {
      case opEQ:
        setLow(at(FirstOfMillisecond(y)), true);
        setHigh(at(FirstOfMillisecond(y + 1)), false);
        break;
      case opLT: setHigh(at(FirstOfMillisecond(y)), false); break;
      case opLE: setHigh(at(FirstOfMillisecond(y + 1)), false); break;
      case opGT: setLow(at(FirstOfMillisecond(y + 1)), true); break;
      case opGE: setLow(at(FirstOfMillisecond(y)), true); break;
      default: return false;
    }
    return true;
  }
  // Only string constants qualify. Cutting the constant and matching the index's case sensitivity
  // are left to the callers.
  if (type == ftString) {
    if (c.Type() != TVarType::String) return false;
    const TVariant v(c.AsString());
    switch (op) {
      case opEQ: setLow(v, true); setHigh(v, true); break;
      case opLT: setHigh(v, false); break;
      case opLE: setHigh(v, true); break;
      case opGT: setLow(v, false); break;
      case opGE: setLow(v, true); break;
      default: return false;
    }
    return true;
  }
  // No other field type has a searchable key here.
  return false;
}

// Operator text for explain lines and ExprNodeText. Operators not listed show as "?".
const char* OperatorText(TExprOperator op) {
  switch (op) {
    case opEQ: return "=";
    case opNE: return "<>";
    case opGT: return ">";
    case opLT: return "<";
    case opGE: return ">=";
    case opLE: return "<=";
    case opAdd: return "+";
    case opSub: return "-";
    case opMul: return "*";
    case opDiv: return "/";
    case opAnd: return "AND";
    case opOr: return "OR";
    default: return "?";
  }
}

const char* UseText(TIndexUse use) {
  return use == iuExact ? "exact" : use == iuCandidates ? "candidates" : "none";
}

}  // namespace

// ---------------------------------------------------------------------------
// TIndexDataInterface

TIndexKey TIndexDataInterface::KeyFor(const TVariant& value) const {
  // One-field key buffer. Built from a null variant, it is the null key that CollectRange,
  // CollectPrefix and CollectNulls use to spot or gather null entries.
  TIndexKey key;
  FTree.ConstructKeyBufFromVariants({value}, key);
  return key;
}

// Compares one key field only, so in a compound index an entry counts as null when its leading
// field is null, whatever follows.
bool TIndexDataInterface::CurrentLeadingIsNull(const TIndexKey& nullKey) const {
  return FTree.CompareCurrentKey(nullKey, 1) == 0;
}

// The leading key field's value of the current entry. Entry layout
// (udbNode.h): the null bitmap at EntryKeyOffset, KeyDataOffset bytes long,
// then the values; a string value is a 2-byte length and its bytes.
std::string TIndexDataInterface::CurrentLeadingString() const {
  // Only CollectPrefix calls this, and only for the ASCII and ANSI compare functions. The length
  // is read little-endian, and the assertions stop a length that would run past the entry's bytes.
  const TIndexKey key = FTree.CurrentKeyBuf();
  const std::size_t at = static_cast<std::size_t>(EntryKeyOffset + FTree.KeyDataOffset());
  UDB_ASSERT(at + 2 <= key.Data.size(), "Index entry too short for its leading key");
  const std::size_t length = GetLE16(key.Data.data() + at);
  UDB_ASSERT(at + 2 + length <= key.Data.size(), "Index entry string runs past the entry");
  return std::string(reinterpret_cast<const char*>(key.Data.data() + at + 2), length);
}

void TIndexDataInterface::CollectRange(const TKeyRange& range, TCompoundList& list) {
  // An Empty range collects nothing and searches nothing.
  if (range.Empty) return;
  // In a descending key the index runs from high values to low ones and
  // keeps null keys at its end; in an ascending key null keys come first.
  const bool descending = FTree.KeyFields().at(0).Descending;
  // Walking forward, a descending index meets the high bound first, so start and end swap.
  const TKeyBound& start = descending ? range.High : range.Low;
  const TKeyBound& end = descending ? range.Low : range.High;
  const TSearchModifier leading{true, 1};
  const TIndexKey nullKey = KeyFor(TVariant());
  bool positioned;
  // Three starting points: at the bound (stGreaterOrEqual or stGreater by inclusivity), just past
  // the null keys when an ascending index has no low bound, or the first entry when a descending
  // index has no high bound.
  if (start.Present)
    positioned = FTree.Search(KeyFor(start.Value), start.Inclusive ? stGreaterOrEqual : stGreater,
                              leading) == SearchFound;
  else if (!descending)
    positioned = FTree.Search(nullKey, stGreater, leading) == SearchFound;  // first non-null key
  else
    positioned = FTree.First();
  // No entry at or after the start means no key is in range.
  if (!positioned) return;
  TIndexKey endKey;
  if (end.Present) endKey = KeyFor(end.Value);
  // pos starts at the entry found and rises by one per Next, so each collected record carries its
  // logical position in the index.
  for (int pos = FTree.LogicalPosition();; ++pos) {
    // A range holds only non-null values, and in a descending index null keys end the walk because
    // they sit at the end.
    if (CurrentLeadingIsNull(nullKey)) break;
    if (end.Present) {
      // Index order: negative when the end bound sorts before the entry.
      const int c = FTree.CompareCurrentKey(endKey, 1);
      // An inclusive end stops once an entry sorts past the bound. An exclusive end also stops at
      // an entry equal to it, e.g. the date end "first of millisecond y+1" from MakeRange.
      if (end.Inclusive ? c < 0 : c <= 0) break;
    }
    // Appends unsorted. FillNode normalises after all ranges and nulls are in.
    list.push_back({FTree.CurrentRecordAddress(), pos});
    if (!FTree.Next()) break;
  }
}

void TIndexDataInterface::CollectNulls(TCompoundList& list) {
  std::vector<TCollectedRecord> found;
  // Gathers every entry whose leading field equals the null key, together with its logical
  // position.
  FTree.Collect(KeyFor(TVariant()), 1, stEqual, found, true);
  for (const TCollectedRecord& r : found) list.push_back({r.RecordAddress, r.LogicalPosition});
}

void TIndexDataInterface::CollectPrefix(const std::string& prefix, bool caseInsensitive,
                                        TCompoundList& list) {
  // Every string beginning with the prefix sorts at or after it (a byte
  // prefix sorts first in both sort orders). Where the run ends:
  //   soASCII  the strings beginning with the prefix are contiguous;
  //   soANSI   they sort before prefix + U+FFFF, which the locale-aware
  //            collation places after every other character;
  //   other comparison functions: no known end, walk to the end of the index.
  const TUdbCompareFunc compare = FTree.CompareFunc();
  const std::string ansiEnd = prefix + "\xEF\xBF\xBF";
  const TIndexKey nullKey = KeyFor(TVariant());
  // Starts at the first key at or after the prefix. If there is none, nothing can match.
  if (FTree.Search(KeyFor(TVariant(prefix)), stGreaterOrEqual, TSearchModifier{true, 1}) !=
      SearchFound)
    return;
  for (int pos = FTree.LogicalPosition();; ++pos) {
    if (CurrentLeadingIsNull(nullKey)) break;
    // For other compare functions no end test runs, so every later non-null entry is collected.
    // That is acceptable because a prefix node is only ever candidates, and the evaluator rechecks
    // each record.
    if (compare == &UdbCompareASCII || compare == &UdbCompareANSI) {
      const std::string value = CurrentLeadingString();
      // ASCII order stops at the first value not starting with the prefix. ANSI order stops once a
      // value sorts after ansiEnd.
      if (compare == &UdbCompareASCII ? !StartsWith(value, prefix, caseInsensitive)
                                      : UdbCompareANSI(value, ansiEnd, caseInsensitive) > 0)
        break;
    }
    list.push_back({FTree.CurrentRecordAddress(), pos});
    if (!FTree.Next()) break;
  }
}

// ---------------------------------------------------------------------------
// TIndexQueryItem, TIndexQueryMgr

TIndexQueryItem::TIndexQueryItem(TIndexItem& item) : FItem(item), FName(item.IndexName()) {
  // Copies the key-field descriptions so FindForField can match them without touching the tree.
  for (const TKeyFieldItem& k : item.KeyFields())
    FKeyFields.push_back({k.FieldName, k.DataType, k.FieldSize, k.CaseInsensitive, k.Descending});
}

bool TIndexQueryItem::Usable(TUdbCompareFunc compare) const {
  const TBTree& tree = FItem.Tree();
  // An index sorted by a compare function other than the provider's is never used. A null compare
  // function rules out every index.
  return tree.IsOpen() && tree.KeyFieldCount() > 0 && compare != nullptr &&
         tree.CompareFunc() == compare;
}

TIndexDataInterface& TIndexQueryItem::Interface() {
  // Created on first use and kept, so later searches on the same index reuse one interface.
  if (!FInterface) FInterface = std::make_unique<TIndexDataInterface>(FItem.Tree());
  return *FInterface;
}

TIndexQueryMgr::TIndexQueryMgr(TIndexManager* indexes) {
  // Without an index manager there are no items, and every node reports that it has no index.
  if (!indexes) return;
  for (int i = 0; i < indexes->Count(); ++i)
    FItems.push_back(std::make_unique<TIndexQueryItem>(indexes->Item(i)));
}

TIndexQueryItem* TIndexQueryMgr::FindForField(const std::string& fieldName, TFieldType type,
                                              const bool* caseInsensitive,
                                              TUdbCompareFunc compare, bool ascendingOnly) {
  // Returns the first qualifying index in manager order. Its leading key must match the field by
  // name (compared with SameText) and by type. A null caseInsensitive accepts either case
  // sensitivity; ascendingOnly skips descending keys for prefix searches.
  for (const auto& item : FItems) {
    if (item->KeyFields().empty() || !item->Usable(compare)) continue;
    const TIndexQueryKeyField& k = item->KeyFields().front();
    if (!base::SameText(k.FieldName, fieldName) || k.DataType != type) continue;
    if (type == ftString) {
      // Longer strings are cut in the key, so its order is not the field's.
      if (k.FieldSize > MaxStringKeyBytes) continue;
      if (caseInsensitive && k.CaseInsensitive != *caseInsensitive) continue;
    }
    if (ascendingOnly && k.Descending) continue;
    return item.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TExprOptimizerMgr

void TExprOptimizerMgr::Normalize(TCompoundList& list) {
  // A stable sort then unique keeps, for each address, the entry that came first in the input
  // along with its position. E.g. [(7,p2),(3,p5),(7,p9)] becomes [(3,p5),(7,p2)].
  std::stable_sort(list.begin(), list.end(), [](const TUdbRecordRef& a, const TUdbRecordRef& b) {
    return a.Address < b.Address;
  });
  list.erase(std::unique(list.begin(), list.end(),
                         [](const TUdbRecordRef& a, const TUdbRecordRef& b) {
                           return a.Address == b.Address;
                         }),
             list.end());
}

// Both inputs must be address-sorted without duplicates (as Normalize leaves them), and so is the
// output. On equal addresses the entry of a is kept, which is how Run's provider list passes its
// positions on through opAnd.
TCompoundList TExprOptimizerMgr::InternalCombineRecordLists(TExprOperator op,
                                                            const TCompoundList& a,
                                                            const TCompoundList& b) {
  TCompoundList out;
  std::size_t i = 0, j = 0;
  switch (op) {
    case opAnd:
      out.reserve(std::min(a.size(), b.size()));
      // Intersection: the side with the smaller address steps on, and a shared address is copied
      // once from a.
      while (i < a.size() && j < b.size()) {
        if (a[i].Address < b[j].Address)
          ++i;
        else if (b[j].Address < a[i].Address)
          ++j;
        else {
          out.push_back(a[i]);
          ++i;
          ++j;
        }
      }
      return out;
    case opOr:
      out.reserve(a.size() + b.size());
      while (i < a.size() || j < b.size()) {
        // Union merge: takes from a when b is used up or a's address is smaller, takes from b in
        // the mirror case, and takes one copy from a on a tie.
        if (j == b.size() || (i < a.size() && a[i].Address < b[j].Address))
          out.push_back(a[i++]);
        else if (i == a.size() || b[j].Address < a[i].Address)
          out.push_back(b[j++]);
        else {
          out.push_back(a[i]);
          ++i;
          ++j;
        }
      }
      return out;
    default:
      // Any operator other than AND and OR raises an internal error.
      UdbRaise(UdbErr::InternalError, "TExprOptimizerMgr.InternalCombineRecordLists", "Invalid operator");
  }
}

// The records of all that list does not hold. Both must be address-sorted; j only moves forward,
// so one pass suffices. Negated "<>" nodes use it.
TCompoundList TExprOptimizerMgr::Complement(const TCompoundList& all, const TCompoundList& list) {
  TCompoundList out;
  std::size_t j = 0;
  for (const TUdbRecordRef& r : all) {
    while (j < list.size() && list[j].Address < r.Address) ++j;
    if (j < list.size() && list[j].Address == r.Address) continue;
    out.push_back(r);
  }
  return out;
}

// ---------------------------------------------------------------------------
// TFilterOptimizer: building

TFilterOptimizer::TFilterOptimizer(TUdbExprDataProvider* provider, TIndexQueryMgr* indexes)
    : FProvider(provider), FIndexes(indexes) {}

TFilterOptimizer::~TFilterOptimizer() = default;

void TFilterOptimizer::Clear() {
  // Nodes are owned by FNodes, and FRoot and every Left and Right pointer point into it, so
  // clearing invalidates them all.
  FNodes.clear();
  FRoot = nullptr;
}

// Case sensitivity and null mode are stored before the walk because every analysis reads them.
void TFilterOptimizer::Build(const TUdbExprNode* root, bool caseInsensitive, bool nullMode) {
  UDB_ASSERT(root != nullptr, "Expr root is not assigned");
  Clear();
  FCaseInsensitive = caseInsensitive;
  FNullMode = nullMode;
  FRoot = BuildNode(root);
}

// Linear search over all nodes, by the expression they were built for.
const TExprOptimizerNode* TFilterOptimizer::NodeFor(const TUdbExprNode* expr) const {
  for (const auto& n : FNodes)
    if (n->Expr == expr) return n.get();
  return nullptr;
}

// Children are analysed before their parent because AnalyseAnd and AnalyseOr read the children's
// Use and Outcome. Constants, fields, functions and subqueries get no node; a parent sees nullptr,
// which UseOf counts as iuNone.
TExprOptimizerNode* TFilterOptimizer::BuildNode(const TUdbExprNode* expr) {
  if (!expr) return nullptr;
  const TExprNodeClass c = expr->NodeClass;
  if (c != ncComparison && c != ncArithmetic && c != ncLogical && c != ncSpecial) return nullptr;
  FNodes.push_back(std::make_unique<TExprOptimizerNode>());
  TExprOptimizerNode* node = FNodes.back().get();
  node->Expr = expr;
  node->Left = BuildNode(expr->Left);
  node->Right = BuildNode(expr->Right);
  switch (c) {
    case ncComparison: AnalyseComparison(node); break;
    case ncSpecial:
      if (expr->Operator == opLike)
        AnalyseLike(node);
      else
        AnalyseIn(node);
      break;
    case ncLogical:
      if (expr->Operator == opAnd)
        AnalyseAnd(node);
      else if (expr->Operator == opOr)
        AnalyseOr(node);
      else
        node->Reason = "NOT never uses an index";
      break;
    default:
      node->Reason = "not a condition";
      break;
  }
  return node;
}

// Decides a comparison or LIKE of two constants now. False when it cannot
// be decided here (the evaluator will meet the same problem).
bool TFilterOptimizer::DecideConstant(TExprOptimizerNode* node) {
  // Evaluates the expression once with the provider and null mode. Any exception leaves the node
  // without index use. Only a successful evaluation makes the node exact with skConstant.
  try {
    TExprEvaluator evaluator(FProvider, node->Expr, FNullMode);
    const TExprValue v = evaluator.Evaluate(node->Expr);
    // Unknown counts as false: AND and OR only take records whose operands
    // are true.
    node->Outcome = v.IsTrue() ? coAlwaysTrue : coAlwaysFalse;
  } catch (const std::exception&) {
    node->Reason = "constant comparison cannot be decided";
    return false;
  }
  node->Use = iuExact;
  node->SearchKind = skConstant;
  return true;
}

void TFilterOptimizer::AnalyseComparison(TExprOptimizerNode* node) {
  const TUdbExprNode* e = node->Expr;
  // Besides IS NULL, any non-relational comparison returns without a reason. A comparison is only
  // indexed with the field on the left and the constant on the right.
  if (e->Operator == opIsNull || e->Operator == opIsNotNull) {
    node->Reason = "IS NULL never uses an index";
    return;
  }
  if (!IsRelationalOperator(e->Operator)) return;
  const TUdbExprNode* field = e->Left;
  const TUdbExprNode* constant = e->Right;
  if (field && constant && field->IsConstant() && constant->IsConstant()) {
    DecideConstant(node);
    return;
  }
  // A null constant is excluded, so "x = NULL" is never searched.
  if (!field || !field->IsField() || !constant || !constant->IsConstant() ||
      constant->IsNullConstant()) {
    node->Reason = "not a field compared with a constant";
    return;
  }
  const bool isString = field->DataType == ftString;
  TUdbCompareFunc compare = FProvider ? FProvider->CompareFunc : nullptr;
  // For string fields the index must share the filter's case sensitivity. Other types accept any
  // index on the field.
  TIndexQueryItem* index = FIndexes ? FIndexes->FindForField(field->FieldName, field->DataType,
                                                             isString ? &FCaseInsensitive : nullptr,
                                                             compare)
                                    : nullptr;
  if (!index) {
    // Looking again without the case constraint only chooses the more precise reason text.
    const bool otherCase =
        isString && FIndexes &&
        FIndexes->FindForField(field->FieldName, field->DataType, nullptr, compare) != nullptr;
    node->Reason =
        otherCase ? "no index with the filter's case sensitivity" : "no index on the field";
    return;
  }
  TVariant value = constant->Value;
  if (isString && value.Type() == TVarType::String) {
    if (constant->Size > 0)
      value = TVariant(std::string(
          base::Utf8Prefix(value.AsString(), static_cast<std::size_t>(constant->Size))));
    if (static_cast<int>(value.AsString().size()) > index->KeyFields().front().FieldSize - 1) {
      node->Reason = "constant longer than the field";
      return;
    }
  }
  if (!MakeRange(e->Operator, field->DataType, value, node->Range)) {
    node->Reason = "constant does not fit the key";
    return;
  }
  node->Index = index;
  // Worked: with null mode off, "x < 5" also collects the null keys, and for "x <> 5" nulls stay
  // out of the excluded list, so the complement keeps them. With null mode on, "x <> 5" excludes
  // nulls along with the 5s.
  node->Negated = e->Operator == opNE;
  // Null keys: with the null mode off they satisfy "<", "<=" and "<>" (a
  // negated node keeps them out of its excluded list); with it on, nothing.
  if (node->Negated)
    node->IncludeNulls = FNullMode;  // excluded along with the equal keys
  else
    node->IncludeNulls = !FNullMode && (e->Operator == opLT || e->Operator == opLE);
  node->Use = (isString && constant->Size > 0) ? iuCandidates : iuExact;
  node->SearchKind = skCompare;
}

// LIKE becomes a prefix search: the pattern must have at least two characters and must not start
// with a wildcard. The prefix runs up to the first % or _, e.g. 'abc%d' gives 'abc'. The node is
// always candidates, because the rest of the pattern is left to the evaluator.
void TFilterOptimizer::AnalyseLike(TExprOptimizerNode* node) {
  const TUdbExprNode* e = node->Expr;
  if (e->Negated) {
    node->Reason = "NOT LIKE never uses an index";
    return;
  }
  const TUdbExprNode* field = e->Left;
  const TUdbExprNode* pattern = e->Right;
  if (field && pattern && field->IsConstant() && pattern->IsConstant()) {
    DecideConstant(node);
    return;
  }
  if (!field || !field->IsField() || field->DataType != ftString || !pattern ||
      !pattern->IsConstant() || pattern->Value.Type() != TVarType::String) {
    node->Reason = "not a string field matched with a constant";
    return;
  }
  const std::string text = pattern->Value.AsString();
  if (base::Utf8Length(text) < 2 || text[0] == '%' || text[0] == '_') {
    node->Reason = "pattern too short or starts with a wildcard";
    return;
  }
  const std::string prefix = text.substr(0, text.find_first_of("%_"));
  TUdbCompareFunc compare = FProvider ? FProvider->CompareFunc : nullptr;
  TIndexQueryItem* index = FIndexes ? FIndexes->FindForField(field->FieldName, ftString,
                                                             &FCaseInsensitive, compare, true)
                                    : nullptr;
  if (!index) {
    node->Reason = "no ascending index with the filter's case sensitivity";
    return;
  }
  if (static_cast<int>(prefix.size()) > index->KeyFields().front().FieldSize - 1) {
    node->Reason = "pattern longer than the field";
    return;
  }
  node->Index = index;
  node->Prefix = prefix;
  node->CaseInsensitive = FCaseInsensitive;
  node->Use = iuCandidates;
  node->SearchKind = skPrefix;
}

// Each IN item becomes an equality range, searched once per item, plus one null search when nulls
// may match. All items must be constants, or the whole IN gets no index.
void TFilterOptimizer::AnalyseIn(TExprOptimizerNode* node) {
  const TUdbExprNode* e = node->Expr;
  if (e->Negated) {
    node->Reason = "NOT IN never uses an index";
    return;
  }
  const TUdbExprNode* field = e->Left;
  if (!field || !field->IsField()) {
    node->Reason = "not a field";
    return;
  }
  for (const TUdbExprNode* item : e->Args)
    if (!item || !item->IsConstant()) {
      node->Reason = "IN list holds more than constants";
      return;
    }
  const bool isString = field->DataType == ftString;
  TUdbCompareFunc compare = FProvider ? FProvider->CompareFunc : nullptr;
  TIndexQueryItem* index = nullptr;
  TIndexUse use = iuExact;
  if (FIndexes) {
    if (!isString) {
      index = FIndexes->FindForField(field->FieldName, field->DataType, nullptr, compare);
    } else {
      // A case-insensitive index finds every spelling of a value: exact for a
      // case-insensitive filter, candidates for a case-sensitive one. A
      // case-sensitive index serves only a case-sensitive filter.
      const bool cs = false, ci = true;
      // A case-insensitive filter tries only case-insensitive indexes. A case-sensitive filter
      // prefers a case-sensitive index and falls back to a case-insensitive one as candidates.
      if (!FCaseInsensitive)
        index = FIndexes->FindForField(field->FieldName, ftString, &cs, compare);
      if (!index) {
        index = FIndexes->FindForField(field->FieldName, ftString, &ci, compare);
        if (!FCaseInsensitive) use = iuCandidates;
      }
    }
  }
  if (!index) {
    node->Reason = "no index on the field";
    return;
  }
  std::vector<TKeyRange> ranges;
  bool nulls = false;
  for (const TUdbExprNode* item : e->Args) {
    // Worked: "x IN (1, NULL)" with null mode off collects the 1s and the null keys; with null
    // mode on it collects the 1s only.
    if (item->IsNullConstant()) {
      // Null equals null only with the null mode off.
      nulls = nulls || !FNullMode;
      continue;
    }
    TVariant value = item->Value;
    if (isString && value.Type() == TVarType::String) {
      if (item->Size > 0) {
        value = TVariant(
            std::string(base::Utf8Prefix(value.AsString(), static_cast<std::size_t>(item->Size))));
        // A cut item makes the search find more than the evaluator accepts, so the whole IN
        // becomes candidates.
        use = iuCandidates;
      }
      if (static_cast<int>(value.AsString().size()) > index->KeyFields().front().FieldSize - 1) {
        node->Reason = "constant longer than the field";
        return;
      }
    }
    TKeyRange range;
    // One item that does not fit the key removes index use for the whole list.
    if (!MakeRange(opEQ, field->DataType, value, range)) {
      node->Reason = "constant does not fit the key";
      return;
    }
    ranges.push_back(std::move(range));
  }
  node->Index = index;
  node->InRanges = std::move(ranges);
  node->IncludeNulls = nulls;
  node->Use = use;
  node->SearchKind = skInList;
}

namespace {
// These helpers treat a missing node as iuNone and never as always true or false.
bool AlwaysFalse(const TExprOptimizerNode* n) {
  return n && n->Use == iuExact && n->Outcome == coAlwaysFalse;
}
bool AlwaysTrue(const TExprOptimizerNode* n) {
  return n && n->Use == iuExact && n->Outcome == coAlwaysTrue;
}
TIndexUse UseOf(const TExprOptimizerNode* n) { return n ? n->Use : iuNone; }
}  // namespace

// BETWEEN comes from the parser as (f >= a) AND (f <= b) flagged FromBetween. When both sides are
// exact, non-negated compares on one index, a single range from l's Low to r's High replaces two
// searches and their intersection.
bool TFilterOptimizer::IsBetweenRange(const TExprOptimizerNode* node) const {
  const TExprOptimizerNode* l = node->Left;
  const TExprOptimizerNode* r = node->Right;
  return node->Expr->FromBetween && node->Expr->Operator == opAnd && l && r &&
         l->SearchKind == skCompare && r->SearchKind == skCompare && l->Use == iuExact &&
         r->Use == iuExact && l->Index && l->Index == r->Index && !l->Negated && !r->Negated &&
         l->Expr->Operator == opGE && r->Expr->Operator == opLE;
}

// Worked: false AND anything is exact false; exact AND exact is exact; exact AND unindexed is
// candidates, since only the indexed side is searched and the evaluator checks the rest.
void TFilterOptimizer::AnalyseAnd(TExprOptimizerNode* node) {
  TExprOptimizerNode* l = node->Left;
  TExprOptimizerNode* r = node->Right;
  node->SearchKind = skIntersection;
  if (AlwaysFalse(l) || AlwaysFalse(r)) {
    node->Use = iuExact;
    node->Outcome = coAlwaysFalse;
    return;
  }
  if (AlwaysTrue(l) || AlwaysTrue(r)) {
    // The other side alone decides.
    const TExprOptimizerNode* other = AlwaysTrue(l) ? r : l;
    node->Use = UseOf(other);
    node->Outcome = other ? other->Outcome : coDepends;
    if (node->Use == iuNone) node->Reason = "the other side uses no index";
    return;
  }
  if (UseOf(l) == iuExact && UseOf(r) == iuExact) {
    node->Use = iuExact;
    if (IsBetweenRange(node)) {
      node->SearchKind = skRange;
      node->Index = l->Index;
      node->Range.Empty = l->Range.Empty || r->Range.Empty;
      node->Range.Low = l->Range.Low;
      node->Range.High = r->Range.High;
    }
  } else if (UseOf(l) != iuNone || UseOf(r) != iuNone) {
    node->Use = iuCandidates;
  } else {
    node->Use = iuNone;
    node->Reason = "neither side uses an index";
  }
}

// Unlike AND, a side without an index could match any record, so the whole OR falls to no index.
// true OR anything is exact true; exact OR candidates is candidates.
void TFilterOptimizer::AnalyseOr(TExprOptimizerNode* node) {
  TExprOptimizerNode* l = node->Left;
  TExprOptimizerNode* r = node->Right;
  node->SearchKind = skUnion;
  if (AlwaysTrue(l) || AlwaysTrue(r)) {
    node->Use = iuExact;
    node->Outcome = coAlwaysTrue;
    return;
  }
  if (AlwaysFalse(l) || AlwaysFalse(r)) {
    const TExprOptimizerNode* other = AlwaysFalse(l) ? r : l;
    node->Use = UseOf(other);
    node->Outcome = other ? other->Outcome : coDepends;
    if (node->Use == iuNone) node->Reason = "the other side uses no index";
    return;
  }
  if (UseOf(l) == iuNone || UseOf(r) == iuNone) {
    node->Use = iuNone;
    node->Reason = "a side uses no index";
  } else if (UseOf(l) == iuExact && UseOf(r) == iuExact) {
    node->Use = iuExact;
  } else {
    node->Use = iuCandidates;
  }
}

// ---------------------------------------------------------------------------
// TFilterOptimizer: filling

void TFilterOptimizer::Fill(const TCompoundList& allRecords) {
  // The root must use an index. Filled nodes are not searched again until the next Build, so a
  // list filled by an earlier Fill (e.g. RunDirect's empty allRecords) stays in place.
  UDB_ASSERT(FRoot != nullptr && FRoot->Use != iuNone, "Optimizer filled without index use");
  FillNode(FRoot, allRecords);
}

// Tells RunDirect whether an empty record list would suffice, i.e. whether some node still to be
// filled would copy or complement every record.
bool TFilterOptimizer::FillNeedsAllRecords() const {
  UDB_ASSERT(FRoot != nullptr && FRoot->Use != iuNone, "Optimizer filled without index use");
  return NodeNeedsAllRecords(FRoot);
}

// Follows FillNode's choices without searching.
bool TFilterOptimizer::NodeNeedsAllRecords(const TExprOptimizerNode* node) {
  // Mirrors FillNode: only always-true nodes and negated compares use allRecords. IN lists and
  // prefixes never do, and AND and OR depend only on the sides they would fill.
  if (node->Filled) return false;
  if (AlwaysFalse(node)) return false;
  if (AlwaysTrue(node)) return true;
  switch (node->SearchKind) {
    case skCompare:
    case skRange:
      return node->Negated;
    case skIntersection:
    case skUnion: {
      const bool intersection = node->SearchKind == skIntersection;
      auto neutral = [intersection](const TExprOptimizerNode* n) {
        return intersection ? (AlwaysTrue(n) || UseOf(n) == iuNone) : AlwaysFalse(n);
      };
      return (!neutral(node->Left) && NodeNeedsAllRecords(node->Left)) ||
             (!neutral(node->Right) && NodeNeedsAllRecords(node->Right));
    }
    default:
      return false;
  }
}

void TFilterOptimizer::FillNode(TExprOptimizerNode* node, const TCompoundList& allRecords) {
  if (node->Filled) return;
  node->Filled = true;
  node->List.clear();
  // An always-false node keeps an empty list. An always-true node takes every record, which must
  // already be address-sorted.
  if (node->Use == iuExact && node->Outcome == coAlwaysFalse) return;
  if (node->Use == iuExact && node->Outcome == coAlwaysTrue) {
    node->List = allRecords;
    return;
  }
  switch (node->SearchKind) {
    case skCompare:
    case skRange: {
      TIndexDataInterface& index = node->Index->Interface();
      index.CollectRange(node->Range, node->List);
      ++node->Searches;
      if (node->IncludeNulls) {
        index.CollectNulls(node->List);
        ++node->Searches;
      }
      // Null keys are appended after the range, out of address order, so normalising comes before
      // the complement.
      TExprOptimizerMgr::Normalize(node->List);
      if (node->Negated) node->List = TExprOptimizerMgr::Complement(allRecords, node->List);
      return;
    }
    case skInList: {
      TIndexDataInterface& index = node->Index->Interface();
      for (const TKeyRange& range : node->InRanges) {
        index.CollectRange(range, node->List);
        ++node->Searches;
      }
      if (node->IncludeNulls) {
        index.CollectNulls(node->List);
        ++node->Searches;
      }
      TExprOptimizerMgr::Normalize(node->List);
      return;
    }
    case skPrefix:
      node->Index->Interface().CollectPrefix(node->Prefix, node->CaseInsensitive, node->List);
      ++node->Searches;
      TExprOptimizerMgr::Normalize(node->List);
      return;
    case skIntersection:
    case skUnion: {
      const TExprOperator op = node->SearchKind == skIntersection ? opAnd : opOr;
      TExprOptimizerNode* l = node->Left;
      TExprOptimizerNode* r = node->Right;
      // A side that is always true (AND) or always false (OR) leaves the
      // other side's list; a side without an index (AND only) adds nothing.
      auto neutral = [op](const TExprOptimizerNode* n) {
        return op == opAnd ? (AlwaysTrue(n) || UseOf(n) == iuNone) : AlwaysFalse(n);
      };
      const bool useL = !neutral(l), useR = !neutral(r);
      if (useL) FillNode(l, allRecords);
      if (useR) FillNode(r, allRecords);
      if (useL && useR)
        node->List = TExprOptimizerMgr::InternalCombineRecordLists(op, l->List, r->List);
      else if (useL)
        node->List = l->List;
      else if (useR)
        node->List = r->List;
      return;
    }
    default:
      // Any other search kind raises an internal error.
      UdbRaise(UdbErr::InternalError, "TExprOptimizerMgr.InternalCombineRecordLists", "Invalid operator");
  }
}

// ---------------------------------------------------------------------------
// Explain

void TFilterOptimizer::ExplainNode(const TExprOptimizerNode* node, int depth,
                                   std::vector<TFilterExplainNode>& out) const {
  // Adds one explain line per node in pre-order, with depth as the indent level. Records stays -1
  // for a node Fill never reached.
  TFilterExplainNode x;
  x.Depth = depth;
  const TUdbExprNode* e = node->Expr;
  // AND and OR list their sides below them; a BETWEEN answered by one range
  // search stands alone.
  const bool combinator = e->NodeClass == ncLogical &&
                          (e->Operator == opAnd || e->Operator == opOr) &&
                          node->SearchKind != skRange;
  // A BETWEEN node shows its own BETWEEN text even when it is not answered by one range, while its
  // sides are still listed below it.
  x.Text = combinator && !e->FromBetween ? OperatorText(e->Operator) : ExprNodeText(e);
  x.Use = node->Use;
  x.Outcome = node->Outcome;
  if (node->Index) x.IndexName = node->Index->IndexName();
  x.SearchKind = node->SearchKind;
  x.Negated = node->Negated;
  x.Searched = node->Filled;
  x.Searches = node->Searches;
  x.Records = node->Filled ? static_cast<int>(node->List.size()) : -1;
  x.Reason = node->Reason;
  out.push_back(std::move(x));
  if (!combinator) return;
  // Sides that have no optimizer node, such as a field or function used as a condition, still get
  // a line with the reason "not a comparison".
  for (const TUdbExprNode* childExpr : {e->Left, e->Right}) {
    const TExprOptimizerNode* child = childExpr == e->Left ? node->Left : node->Right;
    if (child) {
      ExplainNode(child, depth + 1, out);
    } else if (childExpr) {
      TFilterExplainNode c;
      c.Depth = depth + 1;
      c.Text = ExprNodeText(childExpr);
      c.Reason = "not a comparison";
      out.push_back(std::move(c));
    }
  }
}

std::vector<TFilterExplainNode> TFilterOptimizer::ExplainNodes() const {
  std::vector<TFilterExplainNode> out;
  if (FRoot) ExplainNode(FRoot, 0, out);
  return out;
}

std::vector<std::string> TFilterExplain::Lines() const {
  std::vector<std::string> lines;
  for (const TFilterExplainNode& n : Nodes) {
    // Two spaces of indent per depth level, then the node text.
    std::string line(static_cast<std::size_t>(n.Depth) * 2, ' ');
    line += n.Text + ": ";
    if (n.SearchKind == skConstant) {
      line += n.Outcome == coAlwaysTrue ? "always true" : "always false";
    } else if (n.Use == iuNone) {
      line += "no index";
      if (!n.Reason.empty()) line += " (" + n.Reason + ")";
    } else {
      std::string details = UseText(n.Use);
      if (n.Negated) details += ", complement of the equal keys";
      if (n.SearchKind == skRange) details += ", one range search";
      if (n.SearchKind == skPrefix) details += ", prefix search";
      if (n.SearchKind == skInList && n.Searched)
        details += ", " + std::to_string(n.Searches) + (n.Searches == 1 ? " search" : " searches");
      if (!n.Searched) details += ", not searched";
      if (!n.IndexName.empty())
        line += "index " + n.IndexName + " (" + details + ")";
      else if (n.SearchKind == skIntersection)
        line += details + " (intersection)";
      else if (n.SearchKind == skUnion)
        line += details + " (union)";
      else
        line += details;
    }
    if (n.Records >= 0)
      line += " -> " + std::to_string(n.Records) + (n.Records == 1 ? " record" : " records");
    lines.push_back(std::move(line));
  }
  // The summary line reports how the root was answered and the result against all candidate
  // records, e.g. "result: 40 candidates evaluated, 12 of 500 records".
  std::string summary = "result: ";
  if (RootUse == iuExact)
    summary += PlacedDirectly ? "from the indexes, placed directly, " : "from the indexes, ";
  else if (RootUse == iuCandidates)
    summary += std::to_string(Evaluated) + " candidates evaluated, ";
  else
    summary += "all " + std::to_string(Evaluated) + " records evaluated, ";
  summary += std::to_string(ResultRecords) + " of " + std::to_string(AllRecords) + " records";
  lines.push_back(std::move(summary));
  return lines;
}

// ---------------------------------------------------------------------------
// ExprNodeText

namespace {

// Falls back to the plain number when the value cannot be decoded as a date. Milliseconds are
// shown only when they are not zero.
std::string DateTimeText(double value, TFieldType type) {
  try {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    base::DecodeDate(value, y, mo, d);
    base::DecodeTime(value, h, mi, s, ms);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, mo, d);
    if (ms != 0)
      std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", h, mi, s, ms);
    else
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, mi, s);
    if (type == ftDate) return date;
    if (type == ftTime) return time;
    return std::string(date) + " " + time;
  } catch (const std::exception&) {
    return base::FloatToStr(value);
  }
}

std::string ConstantText(const TUdbExprNode* n) {
  // The current-date functions show by name, not by their value.
  switch (n->Function) {
    case efCurrentDate: return "CURRENT_DATE";
    case efCurrentTime: return "CURRENT_TIME";
    case efCurrentTimeStamp: return "CURRENT_TIMESTAMP";
    default: break;
  }
  const TVariant& v = n->Value;
  switch (v.Type()) {
    case TVarType::Null: return "NULL";
    case TVarType::Boolean: return v.AsBoolean() ? "TRUE" : "FALSE";
    case TVarType::Integer: return std::to_string(v.AsInteger());
    case TVarType::Float: return base::FloatToStr(v.AsFloat());
    case TVarType::String: return base::QuotedStr(v.AsString());
    case TVarType::DateTime:
      return "'" +
             DateTimeText(v.AsFloat(),
                          IsDateTimeFieldType(n->DataType) ? n->DataType : ftDateTime) +
             "'";
    case TVarType::Bytes: return "<bytes>";
  }
  return "?";
}

const char* TypeText(TFieldType t) {
  switch (t) {
    case ftString: return "VARCHAR";
    case ftSmallint: return "SMALLINT";
    case ftInteger: return "INTEGER";
    case ftBoolean: return "BOOLEAN";
    case ftFloat: return "FLOAT";
    case ftCurrency: return "MONEY";
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime: return "TIMESTAMP";
    case ftAutoInc: return "AUTOINC";
    default: return "BLOB";
  }
}

const char* ExtractText(TExtractField f) {
  switch (f) {
    case xfYear: return "YEAR";
    case xfMonth: return "MONTH";
    case xfDay: return "DAY";
    case xfHour: return "HOUR";
    case xfMinute: return "MINUTE";
    case xfSecond: return "SECOND";
    default: return "?";
  }
}

const char* AggregateText(TAggFunction f) {
  switch (f) {
    case afCount: return "COUNT";
    case afAvg: return "AVG";
    case afSum: return "SUM";
    case afMax: return "MAX";
    case afMin: return "MIN";
  }
  return "?";
}

// Operand text, parenthesised when it is itself a logical or arithmetic
// node that would read differently without.
std::string OperandText(const TUdbExprNode* operand, const TUdbExprNode* parent) {
  const std::string text = ExprNodeText(operand);
  if (!operand) return text;
  const bool compound =
      (operand->NodeClass == ncLogical && !operand->FromBetween &&
       (operand->Operator != parent->Operator || parent->NodeClass != ncLogical)) ||
      (operand->NodeClass == ncArithmetic && parent->NodeClass == ncArithmetic);
  return compound ? "(" + text + ")" : text;
}

}  // namespace

std::string ExprNodeText(const TUdbExprNode* n) {
  // A missing node reads as "NULL", as does a missing operand in any text below.
  if (!n) return "NULL";
  switch (n->NodeClass) {
    case ncConstant: return ConstantText(n);
    case ncField: return n->FieldName;
    case ncUntyped: return ":" + n->FieldName;
    case ncComparison:
      if (n->Operator == opIsNull) return ExprNodeText(n->Left) + " IS NULL";
      if (n->Operator == opIsNotNull) return ExprNodeText(n->Left) + " IS NOT NULL";
      return ExprNodeText(n->Left) + " " + OperatorText(n->Operator) + " " + ExprNodeText(n->Right);
    case ncArithmetic:
      return OperandText(n->Left, n) + " " + OperatorText(n->Operator) + " " +
             OperandText(n->Right, n);
    case ncLogical:
      if (n->Operator == opNot) return "NOT (" + ExprNodeText(n->Left) + ")";
      // Rebuilds BETWEEN from its two comparisons: the field and low bound come from the left one,
      // the high bound from the right one. An OR marks NOT BETWEEN.
      if (n->FromBetween && n->Left && n->Right && n->Left->NodeClass == ncComparison &&
          n->Right->NodeClass == ncComparison)
        return ExprNodeText(n->Left->Left) + (n->Operator == opOr ? " NOT BETWEEN " : " BETWEEN ") +
               ExprNodeText(n->Left->Right) + " AND " + ExprNodeText(n->Right->Right);
      return OperandText(n->Left, n) + " " + OperatorText(n->Operator) + " " +
             OperandText(n->Right, n);
    case ncSpecial:
      if (n->Operator == opLike) {
        std::string text = ExprNodeText(n->Left) + (n->Negated ? " NOT LIKE " : " LIKE ") +
                           ExprNodeText(n->Right);
        if (!n->Args.empty()) text += " ESCAPE " + ExprNodeText(n->Args[0]);
        return text;
      } else {
        // Items are joined by ", " inside brackets after the field, e.g. "x IN (1, 2)".
        std::string text = ExprNodeText(n->Left) + (n->Negated ? " NOT IN (" : " IN (");
        for (std::size_t i = 0; i < n->Args.size(); ++i)
          text += (i ? ", " : "") + ExprNodeText(n->Args[i]);
        return text + ")";
      }
    case ncFunction:
      switch (n->Function) {
        case efUpper: return "UPPER(" + ExprNodeText(n->Left) + ")";
        case efLower: return "LOWER(" + ExprNodeText(n->Left) + ")";
        case efSubstring: {
          std::string text = "SUBSTRING(" + ExprNodeText(n->Left);
          if (!n->Args.empty()) text += " FROM " + ExprNodeText(n->Args[0]);
          if (n->Args.size() > 1) text += " FOR " + ExprNodeText(n->Args[1]);
          return text + ")";
        }
        case efTrim: {
          std::string text = "TRIM(";
          text += n->TrimMode == tmLeading    ? "LEADING "
                  : n->TrimMode == tmTrailing ? "TRAILING "
                                              : "";
          if (!n->Args.empty()) text += ExprNodeText(n->Args[0]) + " FROM ";
          return text + ExprNodeText(n->Left) + ")";
        }
        case efCast:
          return std::string("CAST(") + ExprNodeText(n->Left) + " AS " + TypeText(n->CastType) +
                 ")";
        case efExtract:
          return std::string("EXTRACT(") + ExtractText(n->ExtractField) + " FROM " +
                 ExprNodeText(n->Left) + ")";
        case efAggregate:
          return std::string(AggregateText(n->Aggregate)) + "(" + (n->Distinct ? "DISTINCT " : "") +
                 (n->Left ? ExprNodeText(n->Left) : "*") + ")";
        default: return ConstantText(n);
      }
    case ncSubQuery: return "(SELECT ...)";
  }
  return "?";
}

}  // namespace udb
