/*
 * Evaluates a parsed filter expression for the record a provider has made current, and builds the
 * list of candidates that satisfy it. TExprEvaluator binds every field node to the provider's
 * field index once, at construction. On each EvaluateCondition it clears a per-record value cache
 * and walks the tree recursively, taking comparison, arithmetic and logic results from
 * TUdbOpEvaluator, which holds the table's string comparison and the null mode. LIKE is matched on
 * UTF-8 text by UdbLikeMatch, with a fast path for simple patterns. TExprResultListGenerator loads
 * each candidate in turn and keeps, in candidate order, those whose condition is true.
 */
#include "udb/filter/udbExprEvaluator.h"

#include <algorithm>
#include <cmath>

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbExprEvaluator"

namespace udb {

namespace {

using base::TVariant;
using base::TVarType;

using base::IsUtf8ContinuationByte;

// Length of the UTF-8 sequence starting at `pos` (at least 1).
std::size_t SequenceLength(std::string_view s, std::size_t pos) {
  // Only bytes after the lead byte are tested, so the length is at least 1. For example, a
  // two-byte character at pos 0 stops end at 2 and gives 2.
  std::size_t end = pos + 1;
  while (end < s.size() && IsUtf8ContinuationByte(s[end])) ++end;
  return end - pos;
}

// The UTF-8 characters of `s`, each as its byte sequence.
std::vector<std::string_view> Characters(std::string_view s) {
  std::vector<std::string_view> chars;
  // Each step advances by at least one byte, so malformed text still ends the loop.
  for (std::size_t p = 0; p < s.size();) {
    const std::size_t n = SequenceLength(s, p);
    chars.push_back(s.substr(p, n));
    p += n;
  }
  return chars;
}

// Booleans and date-times count as numbers, so they compare with each other and with numbers
// through their float value.
bool IsNumberLike(TVarType t) {
  return t == TVarType::Integer || t == TVarType::Float || t == TVarType::Boolean ||
         t == TVarType::DateTime;
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

bool ApplyRelation(TExprOperator op, int order) {
  switch (op) {
    case opEQ: return order == 0;
    case opNE: return order != 0;
    case opLT: return order < 0;
    case opGT: return order > 0;
    case opLE: return order <= 0;
    case opGE: return order >= 0;
    default: return false;
  }
}

// The strings TRUE and FALSE, in any letter case, are read directly. Every other value, including
// other strings, goes through the variant's AsBoolean.
bool ToBoolean(const TVariant& v) {
  if (v.Type() == TVarType::String) {
    const std::string text = v.AsString();
    if (base::SameText(text, "TRUE")) return true;
    if (base::SameText(text, "FALSE")) return false;
  }
  return v.AsBoolean();
}

}  // namespace

// ---------------------------------------------------------------------------
// TUdbOpEvaluator

int TUdbOpEvaluator::VariantCompare(const TVariant& a, const TVariant& b,
                                    bool caseInsensitive) const {
  // Null sorts below every value: (null, 5) gives -1, (5, null) gives 1, and two nulls are equal.
  if (a.IsNull() || b.IsNull()) return a.IsNull() ? (b.IsNull() ? 0 : -1) : 1;
  const TVarType ta = a.Type(), tb = b.Type();
  if (ta == TVarType::String && tb == TVarType::String)
    return FCompare(a.AsString(), b.AsString(), caseInsensitive);
  if (ta == TVarType::DateTime || tb == TVarType::DateTime) {
    // Date-times compare to the millisecond, so that values computed by
    // different routes (a date plus a time, the time part of a date-time)
    // are equal when they name the same instant.
    if (IsNumberLike(ta) && IsNumberLike(tb)) {
      // Rounding the day fraction to whole milliseconds makes 0.5 and 0.5000000001 days both
      // 43200000, so they compare equal.
      const double x = std::round(a.AsFloat() * base::MSecsPerDay);
      const double y = std::round(b.AsFloat() * base::MSecsPerDay);
      return Sign(x - y);
    }
  }
  // Two number-like values without a date-time side compare by the sign of their float difference.
  if (IsNumberLike(ta) && IsNumberLike(tb)) return Sign(a.AsFloat() - b.AsFloat());
  // A string against a number compares numerically when the string parses as a float, so "10"
  // against 9 gives 1. When parsing fails, the comparison falls through to the later cases.
  if ((ta == TVarType::String && IsNumberLike(tb)) || (IsNumberLike(ta) && tb == TVarType::String)) {
    double x = 0, y = 0;
    const bool xOk = ta == TVarType::String ? base::TryStrToFloat(a.AsString(), x)
                                            : (x = a.AsFloat(), true);
    const bool yOk = tb == TVarType::String ? base::TryStrToFloat(b.AsString(), y)
                                            : (y = b.AsFloat(), true);
    if (xOk && yOk) return Sign(x - y);
  }
  // When either side holds bytes, the other side counts as empty bytes, and the two are ordered
  // with the operator < of TBytes.
  if (ta == TVarType::Bytes || tb == TVarType::Bytes) {
    const base::TBytes x = ta == TVarType::Bytes ? a.AsBytes() : base::TBytes{};
    const base::TBytes y = tb == TVarType::Bytes ? b.AsBytes() : base::TBytes{};
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // Every remaining mix compares the string forms with the table's comparison.
  return FCompare(a.AsString(), b.AsString(), caseInsensitive);
}

TExprValue TUdbOpEvaluator::Compare(TExprOperator op, const TExprValue& left,
                                    const TExprValue& right, const TUdbExprNode& leftNode,
                                    const TUdbExprNode& rightNode, bool caseInsensitive) const {
  const bool leftNull = left.IsNullOrEmpty(), rightNull = right.IsNullOrEmpty();
  // In null mode, a null or empty value on either side makes the comparison unknown instead of
  // true or false.
  if (FNullMode && (leftNull || rightNull)) return TExprValue::Unknown();
  // Outside null mode, null is the lowest value: null < 5 is true and null = 5 is false. A null on
  // the right only, or on both sides, goes through VariantCompare below, which gives the same
  // ordering, so two nulls are equal.
  if (leftNull && !rightNull) {
    // Null lies below every value.
    return TVariant(op == opNE || op == opLT || op == opLE);
  }
  int order;
  if (!leftNull && !rightNull && IsStringFieldType(leftNode.DataType) &&
      IsStringFieldType(rightNode.DataType)) {
    std::string a = left.Value.AsString(), b = right.Value.AsString();
    // The smallest positive Size among constant operands cuts both strings with Utf8Prefix before
    // comparing. For example, with a constant of Size 3, a field value 'abcdef' compared to 'abc'
    // compares 'abc' with 'abc' and is equal.
    int limit = 0;
    for (const TUdbExprNode* node : {&leftNode, &rightNode})
      if (node->IsConstant() && node->Size > 0 && (limit == 0 || node->Size < limit))
        limit = node->Size;
    if (limit > 0) {
      a = std::string(base::Utf8Prefix(a, static_cast<std::size_t>(limit)));
      b = std::string(base::Utf8Prefix(b, static_cast<std::size_t>(limit)));
    }
    order = FCompare(a, b, caseInsensitive);
  } else {
    // Empty values are passed as true Null variants, so VariantCompare's null ordering covers them
    // too.
    order = VariantCompare(left.IsNullOrEmpty() ? TVariant() : left.Value,
                           right.IsNullOrEmpty() ? TVariant() : right.Value, caseInsensitive);
  }
  return TVariant(ApplyRelation(op, order));
}

TExprValue TUdbOpEvaluator::Arithmetic(TExprOperator op, const TExprValue& left,
                                       const TExprValue& right, TFieldType resultType) const {
  // Any null or empty operand makes the arithmetic result unknown.
  if (left.IsNullOrEmpty() || right.IsNullOrEmpty()) return TExprValue::Unknown();
  const TVariant& a = left.Value;
  const TVariant& b = right.Value;
  // Addition concatenates when the result type is a string type or both operands are strings, so
  // 'ab' + 'cd' gives 'abcd'; otherwise both operands are converted to floats.
  if (op == opAdd && (IsStringFieldType(resultType) ||
                      (a.Type() == TVarType::String && b.Type() == TVarType::String)))
    return TVariant(a.AsString() + b.AsString());
  const double x = a.AsFloat(), y = b.AsFloat();
  double result = 0;
  switch (op) {
    case opAdd: result = x + y; break;
    case opSub: result = x - y; break;
    case opMul: result = x * y; break;
    case opDiv:
      // Division by zero throws EZeroDivide instead of yielding an infinite or NaN value.
      if (y == 0) throw EZeroDivide();
      result = x / y;
      break;
    default: return TExprValue::Unknown();
  }
  // A date-time result type wraps the float result as a date-time variant; other result types get
  // a plain float.
  if (IsDateTimeFieldType(resultType)) return TVariant::FromDateTime(result);
  return TVariant(result);
}

TExprValue TUdbOpEvaluator::Logic(TExprOperator op, const TExprValue& left,
                                  const TExprValue& right) const {
  // Null operands of logic count as unknown.
  const bool leftKnown = !left.IsNullOrEmpty(), rightKnown = !right.IsNullOrEmpty();
  switch (op) {
    case opNot:
      // NOT of an unknown operand stays unknown.
      if (!leftKnown) return TExprValue::Unknown();
      return TVariant(!ToBoolean(left.Value));
    case opAnd:
      // AND with any unknown operand is unknown, even when the other side is false.
      if (!leftKnown || !rightKnown) return TExprValue::Unknown();
      return TVariant(ToBoolean(left.Value) && ToBoolean(right.Value));
    case opOr:
      if (leftKnown && rightKnown) return TVariant(ToBoolean(left.Value) || ToBoolean(right.Value));
      // With one side unknown, OR answers with the known side's truth, so true OR unknown gives
      // true and false OR unknown gives false.
      if (leftKnown) return TVariant(left.IsTrue());
      if (rightKnown) return TVariant(right.IsTrue());
      return TExprValue::Unknown();
    default:
      return TExprValue::Unknown();
  }
}

// ---------------------------------------------------------------------------
// LIKE

namespace {

// Patterns without "_" whose "%" stand only at the start and the end
// ('word', 'word%', '%word', '%word%') are byte comparisons: "%" tries the
// positions where a character begins, and a literal whose first byte begins
// a character matches nowhere else. False (no answer) for other patterns.
bool SimpleLikeMatch(std::string_view text, std::string_view pattern, bool& match) {
  // lead counts the leading '%' characters and trail stops before the trailing ones without
  // crossing lead, so '%%' gives lead 2 and an empty literal.
  std::size_t lead = 0;
  while (lead < pattern.size() && pattern[lead] == '%') ++lead;
  std::size_t trail = pattern.size();
  while (trail > lead && pattern[trail - 1] == '%') --trail;
  const std::string_view literal = pattern.substr(lead, trail - lead);
  // A wildcard inside the literal, as in 'a%b' or 'a_', needs the general matcher.
  if (literal.find_first_of("%_") != std::string_view::npos) return false;
  const bool leading = lead > 0, trailing = trail < pattern.size();
  if (literal.empty()) {
    // A pattern made only of '%' matches any text; the empty pattern matches only empty text.
    match = leading || text.empty();
    return true;
  }
  // A leading '%' before a literal that starts on a continuation byte is left to the general
  // matcher.
  if (leading && IsUtf8ContinuationByte(literal[0])) return false;
  // '%word%' searches anywhere, '%word' tests the end, 'word%' tests the start, and 'word' needs
  // the text to be equal.
  if (leading && trailing)
    match = text.find(literal) != std::string_view::npos;
  else if (leading)
    match = text.size() >= literal.size() && text.substr(text.size() - literal.size()) == literal;
  else if (trailing)
    match = text.substr(0, literal.size()) == literal;
  else
    match = text == literal;
  return true;
}

}  // namespace

bool UdbLikeMatch(std::string_view text, std::string_view pattern) {
  if (bool match = false; SimpleLikeMatch(text, pattern, match)) return match;
  // Greedy matching with backtracking: starP and starT remember the last '%' seen and the text
  // position it was last tried from.
  std::size_t t = 0, p = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      // A '%' first matches nothing; the pattern moves past it and the text position is saved for
      // a later retry.
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == '_') {
      // '_' consumes one whole UTF-8 character of the text, so a two-byte character matches a
      // single '_'.
      t += SequenceLength(text, t);
      p += SequenceLength(pattern, p);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      // Bytes outside wildcards must be equal, so case matters unless both sides were upper-cased
      // beforehand.
      ++t;
      ++p;
    } else if (starP != std::string_view::npos) {
      // Let the last "%" take one more character and retry after it.
      starT += SequenceLength(text, starT);
      t = starT;
      p = starP + 1;
    } else {
      // A mismatch with no earlier '%' to widen means no match.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // When the text runs out, trailing '%' characters match the empty rest, but any remaining '_' or
  // literal byte fails the match.
  return p == pattern.size();
}

// ---------------------------------------------------------------------------
// TExprEvaluator

TExprEvaluator::TExprEvaluator(TUdbExprDataProvider* provider, const TUdbExprNode* root,
                               bool nullMode, const base::TFormatSettings* settings)
    : FProvider(provider),
      FRoot(root),
      FSettings(settings),
      FOps(provider ? provider->CompareFunc : nullptr, nullMode) {
  // FOps was initialised before these checks with a null test on provider, so building the member
  // cannot dereference a null provider.
  UDB_ASSERT(FProvider != nullptr, "ExprNodeDataProvider is not assigned");
  UDB_ASSERT(FProvider->CompareFunc != nullptr, "String Comparison method is not assigned");
  if (FRoot) Bind(FRoot);
}

// Depth-first over Left, Right and Args. Each distinct field node gets one entry in FNodes, and
// FNodeOf maps the node to that entry, so a node reached twice is bound once. A field the provider
// cannot find fails the assertion.
void TExprEvaluator::Bind(const TUdbExprNode* node) {
  if (!node) return;
  if (node->NodeClass == ncField && FNodeOf.find(node) == FNodeOf.end()) {
    const TInternalFieldItem* field = FProvider->FindField(node->FieldName);
    UDB_ASSERT(field != nullptr,
               "The Evaluator node data provider could not be found: "
               "Field not found in TExprEvaluator");
    TExprEvaluatorNode evalNode;
    evalNode.Expr = node;
    evalNode.FieldNo = field->FieldIndex;
    FNodeOf[node] = FNodes.size();
    FNodes.push_back(std::move(evalNode));
  }
  Bind(node->Left);
  Bind(node->Right);
  for (const TUdbExprNode* arg : node->Args) Bind(arg);
}

// The cache is per record and must be cleared before each new record, or values from the previous
// record would be reused.
void TExprEvaluator::ResetRecordState() { FRecordValues.clear(); }

bool TExprEvaluator::EvaluateCondition() {
  ResetRecordState();
  // Without an expression, every record passes.
  if (!FRoot) return true;
  // A root IS NULL or IS NOT NULL on a field asks the provider directly instead of reading and
  // converting the value.
  if ((FRoot->Operator == opIsNull || FRoot->Operator == opIsNotNull) &&
      FRoot->NodeClass == ncComparison && FRoot->Left && FRoot->Left->IsField()) {
    const bool isNull = FProvider->IsFieldNull(FNodes[FNodeOf.at(FRoot->Left)].FieldNo);
    return FRoot->Operator == opIsNull ? isNull : !isNull;
  }
  return Evaluate(FRoot).IsTrue();
}

TExprValue TExprEvaluator::FieldValue(const TUdbExprNode* node) {
  const auto found = FNodeOf.find(node);
  UDB_ASSERT(found != FNodeOf.end(),
             "The Evaluator node data provider could not be found: "
             "Field not found in TExprEvaluator");
  const int fieldNo = FNodes[found->second].FieldNo;
  // Each field index is read from the provider at most once per record; other nodes naming the
  // same field reuse the cached value.
  auto cached = FRecordValues.find(fieldNo);
  if (cached == FRecordValues.end())
    cached = FRecordValues.emplace(fieldNo, FProvider->GetFieldValue(fieldNo)).first;
  const TVariant& value = cached->second;
  // Case-insensitive string nodes return the upper-cased text while the cache keeps the original,
  // so other nodes still see the value unchanged.
  if (node->CaseInsensitive && IsStringFieldType(node->DataType) &&
      value.Type() == TVarType::String)
    return TVariant(base::UpperCase(value.AsString()));
  return value;
}

bool TExprEvaluator::NullTest(const TUdbExprNode* operand) {
  // A missing operand counts as null; a field asks the provider, and any other operand is
  // evaluated and tested with IsNull.
  if (!operand) return true;
  if (operand->IsField()) return FProvider->IsFieldNull(FNodes[FNodeOf.at(operand)].FieldNo);
  return Evaluate(operand).IsNull();
}

TExprValue TExprEvaluator::Evaluate(const TUdbExprNode* node) {
  // A missing node yields an empty value, which IsNullOrEmpty treats as null.
  if (!node) return TExprValue();
  switch (node->NodeClass) {
    case ncConstant:
      return TExprValue(node->Value);
    case ncField:
      return FieldValue(node);
    case ncComparison:
      return EvaluateComparison(node);
    case ncArithmetic:
      return FOps.Arithmetic(node->Operator, Evaluate(node->Left), Evaluate(node->Right),
                             node->DataType);
    case ncLogical: {
      const TExprValue left = Evaluate(node->Left);
      // NOT has no right operand, so only the left side is evaluated.
      const TExprValue right = node->Operator == opNot ? TExprValue() : Evaluate(node->Right);
      return FOps.Logic(node->Operator, left, right);
    }
    case ncSpecial:
      return node->Operator == opLike ? EvaluateLike(node) : EvaluateIn(node);
    case ncFunction:
      return EvaluateFunction(node);
    case ncUntyped:
    case ncSubQuery:
      break;
  }
  // Parameter and subquery nodes cannot be evaluated per record and raise an internal error.
  UdbRaise(UdbErr::InternalError, "TExprEvaluator.Evaluate", "Parameters and subqueries cannot be evaluated");
}

TExprValue TExprEvaluator::EvaluateComparison(const TUdbExprNode* node) {
  if (node->Operator == opIsNull) return TVariant(NullTest(node->Left));
  if (node->Operator == opIsNotNull) return TVariant(!NullTest(node->Left));
  // A default node is passed for a missing operand, since Compare takes node references for the
  // string-size check.
  static const TUdbExprNode kNullNode;
  const TExprValue left = Evaluate(node->Left);
  const TExprValue right = Evaluate(node->Right);
  return FOps.Compare(node->Operator, left, right, node->Left ? *node->Left : kNullNode,
                      node->Right ? *node->Right : kNullNode, node->CaseInsensitive);
}

// LIKE: a null value gives false (also for NOT LIKE). Under a
// case-insensitive filter both the value and the pattern are upper-cased.
TExprValue TExprEvaluator::EvaluateLike(const TUdbExprNode* node) {
  const TExprValue value = Evaluate(node->Left);
  if (value.IsNullOrEmpty()) return TVariant(false);
  const TExprValue pattern = Evaluate(node->Right);
  // A null or empty pattern also gives false, whether or not the LIKE is negated.
  if (pattern.IsNullOrEmpty()) return TVariant(false);
  std::string text = value.Value.AsString();
  std::string mask = pattern.Value.AsString();
  if (node->CaseInsensitive) {
    text = base::UpperCase(text);
    mask = base::UpperCase(mask);
  }
  const bool match = UdbLikeMatch(text, mask);
  return TVariant(node->Negated ? !match : match);
}

TExprValue TExprEvaluator::EvaluateIn(const TUdbExprNode* node) {
  const TExprValue value = Evaluate(node->Left);
  static const TUdbExprNode kNullNode;
  const TUdbExprNode& valueNode = node->Left ? *node->Left : kNullNode;
  bool found = false;
  // Each item goes through Compare with opEQ and its own node, so size cuts and null handling
  // match '='. The first equal item ends the scan. Outside null mode, a null value matches a null
  // item, because two nulls compare equal.
  for (const TUdbExprNode* item : node->Args) {
    const TExprValue itemValue = Evaluate(item);
    if (FOps.Compare(opEQ, value, itemValue, valueNode, *item, node->CaseInsensitive).IsTrue()) {
      found = true;
      break;
    }
  }
  return TVariant(node->Negated ? !found : found);
}

base::TDateTime TExprEvaluator::ToDateTime(const TVariant& value, TFieldType target) const {
  // Strings are parsed as the target type, using the evaluator's format settings or the global
  // ones when none were given.
  if (value.Type() == TVarType::String)
    return UdbStrToDateTime(value.AsString(), target,
                            FSettings ? *FSettings : base::FormatSettings());
  return value.AsDateTime();
}

TExprValue TExprEvaluator::EvaluateFunction(const TUdbExprNode* node) {
  switch (node->Function) {
    case efUpper:
    case efLower: {
      const TExprValue v = Evaluate(node->Left);
      // UPPER and LOWER of a null value give Null.
      if (v.IsNullOrEmpty()) return TVariant();
      const std::string text = v.Value.AsString();
      return TVariant(node->Function == efUpper ? base::UpperCase(text) : base::LowerCase(text));
    }
    case efSubstring: {
      // Positions and lengths count characters; a start below 1 counts as 1.
      const TExprValue v = Evaluate(node->Left);
      const TExprValue start = node->Args.empty() ? TExprValue() : Evaluate(node->Args[0]);
      const TExprValue length = node->Args.size() > 1 ? Evaluate(node->Args[1]) : TExprValue();
      if (v.IsNullOrEmpty() || start.IsNullOrEmpty()) return TVariant();
      if (node->Args.size() > 1 && length.IsNullOrEmpty()) return TVariant();
      const std::string text = v.Value.AsString();
      const std::vector<std::string_view> chars = Characters(text);
      // For example, SUBSTRING('abcdef' FROM 0 FOR 3) gives from 1, first 0 and count 3, so 'abc'.
      // A start beyond the last character gives an empty string.
      const double from = std::max(1.0, std::floor(start.Value.AsFloat()));
      if (from > static_cast<double>(chars.size())) return TVariant(std::string());
      const std::size_t first = static_cast<std::size_t>(from) - 1;
      std::size_t count = chars.size() - first;
      if (node->Args.size() > 1) {
        const double wanted = std::floor(length.Value.AsFloat());
        // A length of zero or less gives an empty string, and the 1e9 cap keeps the conversion
        // from double to size_t in range.
        count = wanted <= 0 ? 0 : std::min(count, static_cast<std::size_t>(std::min(wanted, 1e9)));
      }
      std::string result;
      for (std::size_t i = first; i < first + count; ++i) result += chars[i];
      return TVariant(result);
    }
    case efTrim: {
      // The trim character is the first character of the character operand,
      // a blank when it is absent or null. A null source or an empty
      // character operand gives an empty string.
      std::string trimChar = " ";
      if (!node->Args.empty()) {
        const TExprValue c = Evaluate(node->Args[0]);
        if (!c.IsNullOrEmpty()) {
          const std::string text = c.Value.AsString();
          if (text.empty()) return TVariant(std::string());
          // Only the first UTF-8 character of the operand is used, so TRIM('xy' FROM 'xxaxx')
          // strips 'x' and gives 'a'.
          trimChar = std::string(text.substr(0, SequenceLength(text, 0)));
        }
      }
      const TExprValue v = Evaluate(node->Left);
      if (v.IsNullOrEmpty()) return TVariant(std::string());
      std::string_view text;
      const std::string source = v.Value.AsString();
      text = source;
      // Every mode except trailing strips the front and every mode except leading strips the back,
      // removing repeated copies. For example, '  ab  ' trimmed on both sides with a blank gives
      // 'ab'.
      if (node->TrimMode != tmTrailing)
        while (text.size() >= trimChar.size() && text.substr(0, trimChar.size()) == trimChar)
          text.remove_prefix(trimChar.size());
      if (node->TrimMode != tmLeading)
        while (text.size() >= trimChar.size() &&
               text.substr(text.size() - trimChar.size()) == trimChar)
          text.remove_suffix(trimChar.size());
      return TVariant(std::string(text));
    }
    case efCast:
      return EvaluateCast(node, Evaluate(node->Left));
    case efExtract:
      return EvaluateExtract(node, Evaluate(node->Left));
    case efCurrentDate:
    case efCurrentTime:
    case efCurrentTimeStamp:
      // The current date and time come from the value stored in the node, so every record
      // evaluated against the same node sees the same moment.
      return TExprValue(node->Value);
    case efAggregate:
    case efNone:
      break;
  }
  // Aggregate functions and nodes without a function raise an internal error.
  UdbRaise(UdbErr::InternalError, "TExprEvaluator.EvaluateFunctionExpr",
           "Aggregate functions cannot be evaluated for one record");
}

TExprValue TExprEvaluator::EvaluateCast(const TUdbExprNode* node, const TExprValue& value) {
  if (value.IsNullOrEmpty()) return TVariant();
  const TVariant& v = value.Value;
  switch (node->CastType) {
    case ftString: {
      const std::string text = v.AsString();
      // A size of zero or less keeps the whole text. Otherwise the text is cut to CastSize
      // characters, so CAST('héllo' AS CHAR(2)) gives 'hé'.
      if (node->CastSize <= 0) return TVariant(text);
      const std::vector<std::string_view> chars = Characters(text);
      std::string cut;
      for (std::size_t i = 0; i < chars.size() && i < static_cast<std::size_t>(node->CastSize); ++i)
        cut += chars[i];
      return TVariant(cut);
    }
    case ftMemo:
    case ftFmtMemo:
      return TVariant(v.AsString());
    case ftSmallint:
    case ftInteger:
      return TVariant(v.AsInteger());
    case ftBoolean:
      // A cast to boolean accepts the strings TRUE and FALSE in any letter case, as ToBoolean
      // does.
      return TVariant(ToBoolean(v));
    case ftFloat:
    case ftCurrency:
      return TVariant(v.AsFloat());
    case ftDate:
      // Casting to a date keeps only the date part, and casting to a time keeps only the time
      // part.
      return TVariant::FromDateTime(base::DateOf(ToDateTime(v, ftDate)));
    case ftTime:
      return TVariant::FromDateTime(base::TimeOf(ToDateTime(v, ftTime)));
    case ftDateTime:
      return TVariant::FromDateTime(ToDateTime(v, ftDateTime));
    default:
      break;
  }
  // Any other target type raises InvalidFieldType with the type's name.
  UdbRaise(UdbErr::InvalidFieldType, "TExprEvaluator.EvaluateCastExpr", FieldTypeName(node->CastType));
}

TExprValue TExprEvaluator::EvaluateExtract(const TUdbExprNode* node, const TExprValue& value) {
  // The extract field is checked before the null test, so an invalid field raises even for a null
  // value.
  if (node->ExtractField < xfYear || node->ExtractField > xfSecond)
    UdbRaise(UdbErr::InvalidFieldType, "TExprEvaluator.EvaluateExtractExpr",
             "Invalid extract field in EXTRACT expression");
  if (value.IsNullOrEmpty()) return TVariant();
  const base::TDateTime dt = ToDateTime(value.Value, ftDateTime);
  int year, month, day, hour, minute, second, msec;
  base::DecodeDateTime(dt, year, month, day, hour, minute, second, msec);
  switch (node->ExtractField) {
    case xfYear: return TVariant(year);
    case xfMonth: return TVariant(month);
    case xfDay: return TVariant(day);
    case xfHour: return TVariant(hour);
    case xfMinute: return TVariant(minute);
    // Seconds carry the milliseconds as a fraction, so 12:30:05.250 gives 5.25.
    default: return TVariant(second + msec / 1000.0);
  }
}

// ---------------------------------------------------------------------------
// TExprResultListGenerator

void TExprResultListGenerator::CreateResultList(TUdbExprDataProvider* provider,
                                                const TUdbExprNode* root, bool nullMode,
                                                const TUdbRecordRefList& candidates,
                                                TUdbRecordRefList& result,
                                                const base::TFormatSettings* settings) {
  UDB_ASSERT(provider != nullptr, "ExprNodeDataProvider is not assigned");
  // A missing compare function raises an error here instead of reaching the evaluator's assertion.
  if (!provider->CompareFunc) UdbRaise(UdbErr::InvalidProcedureName, "TExprResultListGenerator.CreateResultList");
  TExprEvaluator evaluator(provider, root, nullMode, settings);
  for (const TUdbRecordRef& candidate : candidates) {
    // Records the provider cannot load are skipped. Kept records keep their address and position
    // and stay in candidate order.
    if (!provider->LoadRecord(candidate.Address)) continue;
    if (evaluator.EvaluateCondition()) result.push_back(candidate);
  }
}

}  // namespace udb
