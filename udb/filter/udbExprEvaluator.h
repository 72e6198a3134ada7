// Evaluation of parsed filter expressions (udbExprParser.h), one record at a
// time, through a data provider (udbExprDataProvider.h).
//
// Values are variants plus one more state, empty (unknown), which comparisons
// give in null mode and arithmetic gives for null operands.
//
// Null mode (a flag of the evaluator):
//   on   a comparison with a null or empty operand is unknown;
//   off  null lies below every value: with the left operand null and the
//        right one not, "=" false, "<>" true, "<" true, "<=" true, ">" false,
//        ">=" false; two nulls are equal.
// Logic over unknown:
//   NOT unknown = unknown; AND with an unknown operand = unknown;
//   OR: both known -> disjunction; one unknown -> whether the other is true;
//       both unknown -> unknown.
// A record satisfies the condition only when the root gives boolean true.
//
// Strings of string-typed operands compare through the provider's
// comparison function (the table's sort order). Under partial comparison a
// string constant compared with a field carries the field's declared size;
// both texts are then cut to that many bytes first (so a constant longer
// than the field matches on the field's width). Field values are
// upper-cased when the filter is case-insensitive, and the comparison
// ignores case then.
//
// Evaluate may throw: EZeroDivide (division by zero), EUdbDatabaseError
// (unsupported CAST target, date text that cannot be read, aggregates),
// base::EVariantError / base::EConvertError (values that do not convert,
// e.g. CAST('abc' AS INTEGER)).
#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FormatSettings.h"
#include "base/Variant.h"
#include "udb/filter/udbExprDataProvider.h"
#include "udb/filter/udbExprParser.h"

namespace udb {

// Floating-point division by zero in a filter expression.
class EZeroDivide : public std::runtime_error {
public:
  EZeroDivide() : std::runtime_error("Floating point division by zero") {}
};

// A value during evaluation: a variant, or empty (unknown).
struct TExprValue {
  bool Empty = false;
  base::TVariant Value;

  TExprValue() = default;
  TExprValue(base::TVariant value) : Value(std::move(value)) {}
  static TExprValue Unknown() {
    TExprValue v;
    v.Empty = true;
    return v;
  }
  bool IsNull() const { return !Empty && Value.IsNull(); }
  bool IsNullOrEmpty() const { return Empty || Value.IsNull(); }
  bool IsTrue() const {
    return !Empty && Value.Type() == base::TVarType::Boolean && Value.AsBoolean();
  }
};

// Comparisons, arithmetic and logic on values (no tree walking).
class TUdbOpEvaluator {
public:
  TUdbOpEvaluator(TUdbCompareFunc compare, bool nullMode) : FCompare(compare), FNullMode(nullMode) {}

  // Relational operator `op` (opEQ..opLE) on values of the nodes `leftNode`
  // and `rightNode` (their types and declared sizes decide how strings compare).
  TExprValue Compare(TExprOperator op, const TExprValue& left, const TExprValue& right,
                     const TUdbExprNode& leftNode, const TUdbExprNode& rightNode,
                     bool caseInsensitive) const;
  // opAdd, opSub, opMul, opDiv; `resultType` is the node's type.
  TExprValue Arithmetic(TExprOperator op, const TExprValue& left, const TExprValue& right,
                        TFieldType resultType) const;
  // opNot (right ignored), opAnd, opOr.
  TExprValue Logic(TExprOperator op, const TExprValue& left, const TExprValue& right) const;

  // Variant order: nulls (and empties) equal each other and lie below every
  // value; numbers, booleans and date-times by value; strings by the
  // comparison function; a string against a number is read as a number when
  // it is one. Result negative, 0 or positive.
  int VariantCompare(const base::TVariant& a, const base::TVariant& b, bool caseInsensitive) const;

  bool NullMode() const { return FNullMode; }

private:
  TUdbCompareFunc FCompare;
  bool FNullMode;
};

// "%" matches any run of characters (also none), "_" exactly one character
// (one UTF-8 sequence), every other character itself, byte for byte.
bool UdbLikeMatch(std::string_view text, std::string_view pattern);

// A field reference bound to the provider's field.
struct TExprEvaluatorNode {
  const TUdbExprNode* Expr = nullptr;
  int FieldNo = -1;  // the provider's FieldIndex
};

class TExprEvaluator {
public:
  // Binds every field reference of `root` to the provider's fields by name.
  // REQUIRES: provider != nullptr (assertion "ExprNodeDataProvider is not
  // assigned") and provider->CompareFunc assigned (assertion "String
  // Comparison method is not assigned"); every field of the tree known to
  // the provider (assertion "The Evaluator node data provider could not be
  // found: Field not found in TExprEvaluator"). The provider and the tree
  // must outlive the evaluator. `settings` (for reading date texts) defaults
  // to base::FormatSettings().
  TExprEvaluator(TUdbExprDataProvider* provider, const TUdbExprNode* root, bool nullMode,
                 const base::TFormatSettings* settings = nullptr);

  // Forgets the field values read for the previous record. Call it after
  // the provider's current record changed (EvaluateCondition does).
  void ResetRecordState();
  // Whether the provider's current record satisfies the condition (root is
  // boolean true; unknown counts as false). Resets the per-record state
  // first. A missing root is satisfied by every record.
  bool EvaluateCondition();
  // Value of `node` (a node of the evaluator's tree) for the current record.
  TExprValue Evaluate(const TUdbExprNode* node);

private:
  void Bind(const TUdbExprNode* node);
  TExprValue FieldValue(const TUdbExprNode* node);
  TExprValue EvaluateComparison(const TUdbExprNode* node);
  TExprValue EvaluateLike(const TUdbExprNode* node);
  TExprValue EvaluateIn(const TUdbExprNode* node);
  TExprValue EvaluateFunction(const TUdbExprNode* node);
  TExprValue EvaluateCast(const TUdbExprNode* node, const TExprValue& value);
  TExprValue EvaluateExtract(const TUdbExprNode* node, const TExprValue& value);
  base::TDateTime ToDateTime(const base::TVariant& value, TFieldType target) const;
  bool NullTest(const TUdbExprNode* operand);

  TUdbExprDataProvider* FProvider;
  const TUdbExprNode* FRoot;
  const base::TFormatSettings* FSettings;
  TUdbOpEvaluator FOps;
  std::vector<TExprEvaluatorNode> FNodes;  // one per field reference
  std::unordered_map<const TUdbExprNode*, std::size_t> FNodeOf;
  // Per-record state: the field values read for the current record, by
  // FieldNo, so that a field named several times is read once.
  std::unordered_map<int, base::TVariant> FRecordValues;
};

// Runs a condition over candidate records.
class TExprResultListGenerator {
public:
  // Appends to `result` every candidate that LoadRecord can make current and
  // that satisfies `root` (every loadable candidate when root is nullptr), in
  // candidate order. A provider without CompareFunc raises 0x2751 from
  // "TExprResultListGenerator.CreateResultList".
  static void CreateResultList(TUdbExprDataProvider* provider, const TUdbExprNode* root,
                               bool nullMode, const TUdbRecordRefList& candidates,
                               TUdbRecordRefList& result,
                               const base::TFormatSettings* settings = nullptr);
};

}  // namespace udb
