// Expression trees of the filter language and the parser that builds them.
//
// A filter text ("JournalDate = '12/20/2006' AND Level IN (1, 3)") is parsed
// into a tree of TUdbExprNode. Nodes are plain data: the evaluator
// (udbExprEvaluator.h) and the index optimizer are separate passes that read
// them. Every node is typed at parse time, so constants compared with a date
// field already hold date-time values, and the constant of a comparison
// with a field takes the field's type.
//
// Shape of the tree, per node class (Left / Right / Args):
//   ncConstant      Value holds the literal (Null for NULL); CURRENT_DATE,
//                   CURRENT_TIME and CURRENT_TIMESTAMP are constants read from
//                   the clock at parse time (Function = efCurrentDate ...).
//   ncField         TableIndex / FieldName / FieldIndex name the field.
//   ncUntyped       a parameter (":name" in FieldName); filters refuse them.
//   ncComparison    Operator opEQ..opLE: Left op Right. A field compared with
//                   a non-field always stands on the left (operands are
//                   swapped and the operator mirrored). opIsNull/opIsNotNull:
//                   Left only.
//   ncArithmetic    opAdd (also "||"), opSub, opMul, opDiv: Left op Right.
//   ncLogical       opNot: Left; opAnd, opOr: Left, Right. An AND or OR that
//                   a [NOT] BETWEEN was rewritten into has FromBetween set.
//   ncSpecial       opLike: Left LIKE Right [Args[0] = ESCAPE operand];
//                   opIn: Left IN (Args...). Negated for NOT LIKE / NOT IN.
//   ncFunction      Operator opFunction; Function says which:
//                     efUpper, efLower: Left
//                     efSubstring: Left FROM Args[0] [FOR Args[1]]
//                     efTrim: TrimMode, Left = source, Args[0] = trim character
//                             (absent when not written)
//                     efCast: Left AS CastType(CastSize, CastScale)
//                     efExtract: ExtractField FROM Left
//                     efAggregate: Aggregate(Left) (Left absent for COUNT(*))
//   ncSubQuery      never built (subqueries are refused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FormatSettings.h"
#include "base/Variant.h"
#include "udb/table/udbFields.h"
#include "udb/common/udbParserUtils.h"
#include "udb/common/udbTypes.h"

namespace udb {

enum TExprNodeClass : std::uint8_t {
  ncConstant, ncField, ncUntyped, ncComparison, ncArithmetic, ncLogical, ncFunction, ncSpecial,
  ncSubQuery,
};

// Operator codes.
enum TExprOperator : std::uint8_t {
  opNone = 0,
  opIsNull = 1, opIsNotNull = 2,
  opEQ = 3, opNE = 4, opGT = 5, opLT = 6, opGE = 7, opLE = 8,
  opNot = 9, opAnd = 10, opOr = 11,
  opAdd = 16, opSub = 17, opMul = 18, opDiv = 19,
  opLike = 30, opIn = 31,
  opFunction = 35,
};

// True for opEQ .. opLE.
inline bool IsRelationalOperator(TExprOperator op) { return op >= opEQ && op <= opLE; }
// "<" <-> ">", "<=" <-> ">="; others unchanged.
TExprOperator MirrorOperator(TExprOperator op);

enum TExprFunction : std::uint8_t {
  efNone, efUpper, efLower, efSubstring, efTrim, efCast, efExtract, efAggregate,
  efCurrentDate, efCurrentTime, efCurrentTimeStamp,
};

enum TExprScope : std::uint8_t { scConstant, scRowValue, scAggregate };
enum TTrimMode : std::uint8_t { tmBoth, tmLeading, tmTrailing };
enum TExtractField : std::uint8_t { xfNone, xfYear, xfMonth, xfDay, xfHour, xfMinute, xfSecond };

struct TUdbExprNode {
  TExprNodeClass NodeClass = ncConstant;
  TExprOperator Operator = opNone;
  // Engine field type of the node's value; ftUnknown for NULL and untyped.
  TFieldType DataType = ftUnknown;
  // Declared size: for strings the length the value may take (characters of
  // the field it comes from or is compared with); 0 = none. A string
  // constant carries the size of the field it is compared with only when the
  // filter allows partial comparison; the evaluator then compares both texts
  // over that many characters, and the index search must treat the
  // comparison as partial.
  int Size = 0;
  TUdbExprNode* Left = nullptr;   // owned by the TUdbExpr
  TUdbExprNode* Right = nullptr;  // owned by the TUdbExpr
  std::vector<TUdbExprNode*> Args;
  TParserToken Token;  // the token that produced the node (error positions)
  base::TVariant Value;  // constants
  // Field references: index into the parser's table list, the field's name
  // as defined and its TInternalFieldItem::FieldIndex.
  int TableIndex = -1;
  std::string FieldName;
  int FieldIndex = -1;
  TExprScope Scope = scConstant;
  bool CaseInsensitive = false;  // the filter's option, copied into every node

  bool Negated = false;      // NOT LIKE, NOT IN
  bool FromBetween = false;  // AND / OR built from [NOT] BETWEEN
  TExprFunction Function = efNone;
  TTrimMode TrimMode = tmBoth;
  TExtractField ExtractField = xfNone;
  TFieldType CastType = ftUnknown;
  int CastSize = 0;   // CAST length / precision, 0 = none
  int CastScale = 0;  // CAST scale
  TAggFunction Aggregate = afCount;
  bool Distinct = false;  // aggregate DISTINCT

  bool IsField() const { return NodeClass == ncField; }
  bool IsConstant() const { return NodeClass == ncConstant; }
  bool IsNullConstant() const { return NodeClass == ncConstant && Value.IsNull(); }
};

// Levels a parsed tree may have (a single node has height 1). The evaluator,
// the optimizer and the explain text walk trees recursively; the parser
// refuses taller ones with "Expression is nested too deeply". An IN list of
// any length adds one level.
constexpr int MaxExprTreeHeight = 1000;
// Height of the tree under `root` (0 for none), computed without recursion;
// `deepest` (optional) receives a node on the deepest level.
int UdbExprTreeHeight(const TUdbExprNode* root, const TUdbExprNode** deepest = nullptr);

// Type groups used by typing and evaluation.
bool IsStringFieldType(TFieldType t);    // ftString
bool IsNumericFieldType(TFieldType t);   // small integer, integer, word, float, currency, BCD, autoinc
bool IsDateTimeFieldType(TFieldType t);  // ftDate, ftTime, ftDateTime

// An expression: owns its nodes and knows its root.
class TUdbExpr {
public:
  TUdbExpr() = default;
  TUdbExpr(const TUdbExpr&) = delete;
  TUdbExpr& operator=(const TUdbExpr&) = delete;

  TUdbExprNode* Root() const { return FRoot; }
  void SetRoot(TUdbExprNode* root) { FRoot = root; }
  // Creates a node owned by this expression.
  TUdbExprNode* NewNode();
  // A copy of `node` and its whole subtree, owned by this expression (made
  // without recursion, whatever the tree's height).
  TUdbExprNode* CloneTree(const TUdbExprNode* node);
  std::size_t NodeCount() const { return FNodes.size(); }

  bool CaseInsensitive = false;    // strings compare without regard to case
  bool NoPartialCompare = false;   // string constants carry no declared size

private:
  std::vector<std::unique_ptr<TUdbExprNode>> FNodes;
  TUdbExprNode* FRoot = nullptr;
};

// A table whose fields a filter may name.
struct TUdbParserTable {
  std::string Name;
  std::string Alias;  // may be empty
  const TInternalFields* Fields = nullptr;  // not owned; must outlive the parse
};

// Parser option bits.
enum TUdbParserOption : unsigned {
  poAllowArithmetic = 1u << 0,   // filters set it
  poAllowParameters = 1u << 1,
  poStrictExtract = 1u << 2,     // EXTRACT operands must be dates/times
  poAllowSubqueries = 1u << 6,
};

// Recursive-descent parser of the filter language. Reusable: every Parse
// starts afresh.
//
// Errors are recorded, not raised: Parse returns false and ErrorText() gives
// the first message with " Character %d. Token '%s'" appended (column and
// text of the offending token). Parentheses and function calls nest at most
// 200 deep ("Invalid token"), and the tree is at most MaxExprTreeHeight
// levels high ("Expression is nested too deeply"). The only exceptions Parse lets through are
// the engine errors of a date literal that cannot be read (0x274A, 0x274B,
// see UdbStrToDateTime).
class TUdbExprParser {
public:
  void SetTables(std::vector<TUdbParserTable> tables) { FTables = std::move(tables); }
  const std::vector<TUdbParserTable>& Tables() const { return FTables; }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }
  void SetPartialCompare(bool value) { FPartialCompare = value; }
  // Settings used to read date literals; base::FormatSettings() by default.
  // The object must outlive the parser.
  void SetFormatSettings(const base::TFormatSettings* settings) { FSettings = settings; }

  // Parses a token stream ending with tkEnd (or ";").
  bool Parse(unsigned options, const TParserTokens& tokens);
  // Pre-parses `text` as a filter (one WHERE section) and parses it with
  // arithmetic allowed.
  bool ParseFilter(std::string_view text);

  bool Failed() const { return !FErrorText.empty(); }
  // The first error: message + " Character %d. Token '%s'"; empty after success.
  const std::string& ErrorText() const { return FErrorText; }
  // The message alone, without position.
  const std::string& ErrorMessage() const { return FErrorMessage; }

  // Valid after a successful Parse until the next Parse.
  TUdbExpr* Expr() const { return FExpr.get(); }
  TUdbExprNode* Root() const { return FExpr ? FExpr->Root() : nullptr; }
  // Hands the expression over to the caller.
  std::unique_ptr<TUdbExpr> TakeExpr() { return std::move(FExpr); }

private:
  const TParserToken& Current() const { return (*FTokens)[FPos]; }
  const TParserToken& Peek(int ahead = 1) const;
  bool AtEnd() const;
  void Next();
  // Records `message` at the current token (first error only); returns nullptr.
  TUdbExprNode* Error(const char* message);
  TUdbExprNode* ErrorAt(const char* message, const TParserToken& token);

  TUdbExprNode* ParseCondition();
  TUdbExprNode* ParseTerm();
  TUdbExprNode* ParseFactor();
  TUdbExprNode* ParsePredicate();
  TUdbExprNode* ParseLikeTail(TUdbExprNode* value, const TParserToken& opToken, bool negated);
  TUdbExprNode* ParseBetweenTail(TUdbExprNode* value, const TParserToken& opToken, bool negated);
  TUdbExprNode* ParseInTail(TUdbExprNode* value, const TParserToken& opToken, bool negated);
  TUdbExprNode* ParseValue();
  TUdbExprNode* ParseProduct();
  TUdbExprNode* ParseCharacterValue();
  TUdbExprNode* ParsePrimary();
  TUdbExprNode* ParseNumber();
  TUdbExprNode* ParseName();
  bool FindFieldNamed(std::string_view name) const;
  TUdbExprNode* ParseParenthesized();
  TUdbExprNode* ParseStringFunction();
  TUdbExprNode* ParseCast();
  bool ParseDataType(TUdbExprNode* cast);
  TUdbExprNode* ParseExtract();
  TUdbExprNode* ParseAggregate();
  TUdbExprNode* ParseSubquery();

  // Node builders that apply typing and scope rules (nullptr after an error).
  TUdbExprNode* NewNode(TExprNodeClass nodeClass, TExprOperator op, const TParserToken& token);
  TUdbExprNode* MakeComparison(TExprOperator op, TUdbExprNode* left, TUdbExprNode* right,
                               const TParserToken& token);
  TUdbExprNode* MakeArithmetic(TExprOperator op, TUdbExprNode* left, TUdbExprNode* right,
                               const TParserToken& token);
  TUdbExprNode* MakeLogical(TExprOperator op, TUdbExprNode* left, TUdbExprNode* right,
                            const TParserToken& token);
  // Gives a constant (or untyped) `operand` the type of `other` for an
  // equality-like comparison; false after recording an error.
  bool TypeOperandLike(TUdbExprNode* operand, const TUdbExprNode* other,
                       const TParserToken& token);
  // Converts a string constant to a date/time type in place (may raise).
  void ConvertToDateTime(TUdbExprNode* constant, TFieldType target);
  // Wraps a non-constant string operand in an implicit CAST to `target`.
  TUdbExprNode* WrapCast(TUdbExprNode* operand, TFieldType target);
  bool CombineScope(TUdbExprNode* node, const TUdbExprNode* a, const TUdbExprNode* b);

  std::vector<TUdbParserTable> FTables;
  bool FCaseInsensitive = false;
  bool FPartialCompare = true;
  const base::TFormatSettings* FSettings = nullptr;

  unsigned FOptions = 0;
  const TParserTokens* FTokens = nullptr;
  std::size_t FPos = 0;
  int FNesting = 0;  // open parentheses and function calls being parsed
  std::unique_ptr<TUdbExpr> FExpr;
  std::string FErrorText;
  std::string FErrorMessage;
};

}  // namespace udb
