/*
 * Builds expression trees for filters from the pre-parser's tokens by recursive descent, from
 * conditions through predicates and values down to primaries, with every node owned by one
 * TUdbExpr. The node builders settle types while the tree grows. Operands are swapped so a field
 * comes first, constants are converted to the type of the other side, and strings facing dates are
 * converted at once or wrapped in a CAST node. Scopes are combined, and a node where row values
 * and aggregates meet is refused. A failure records its first message and returns nullptr, which
 * callers pass up until Parse discards the partial tree. Depth is bounded both by a nesting
 * counter during descent and by a height check on the finished tree.
 */
#include "udb/filter/udbExprParser.h"

#include <algorithm>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbExprParser"

namespace udb {

namespace {

// Nesting of parentheses and function calls beyond this is refused, so that
// a hostile filter text cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// Used only for the tree-height check in Parse; passing kMaxNesting during descent reports
// 'Invalid token' instead.
const char* const kTooDeep = "Expression is nested too deeply";

const char* const kTypesDoNotMatch = "Expression data types do not match";

// TakesLength lets a parenthesised length follow the type word, and TakesScale allows a second
// number after a comma; ParseDataType reads both.
struct TCastTypeEntry {
  const char* Word;
  TFieldType Type;
  bool TakesLength;
  bool TakesScale;
};

// Target types CAST accepts, by word.
constexpr TCastTypeEntry kCastTypes[] = {
    {"CHAR", ftString, true, false},     {"CHARACTER", ftString, true, false},
    {"VARCHAR", ftString, true, false},  {"INTEGER", ftInteger, false, false},
    {"INT", ftInteger, false, false},    {"SMALLINT", ftSmallint, false, false},
    {"DATE", ftDate, false, false},      {"TIME", ftTime, false, false},
    {"TIMESTAMP", ftDateTime, false, false}, {"DATETIME", ftDateTime, false, false},
    {"DECIMAL", ftFloat, true, true},    {"NUMERIC", ftFloat, true, true},
    {"FLOAT", ftFloat, true, false},     {"BOOLEAN", ftBoolean, false, false},
    {"MONEY", ftCurrency, false, false}, {"BLOB", ftBlob, true, true},
    {"AUTOINC", ftAutoInc, false, false},
};

// Linear search that ignores case. It returns nullptr for a word not in the table, which
// ParseDataType reports as an unknown datatype.
const TCastTypeEntry* FindCastType(std::string_view word) {
  for (const TCastTypeEntry& entry : kCastTypes)
    if (base::SameText(entry.Word, word)) return &entry;
  return nullptr;
}

// Names, and every token kind numbered from tkAggFunc upward, count as words here, so a type
// written as a keyword token gets past the first check in ParseDataType.
bool IsWordToken(TTokenKind kind) { return kind == tkName || kind >= tkAggFunc; }

// RAII nesting counter.
class TNestingGuard {
public:
  // Incrementing on construction and decrementing on destruction keeps FNesting right on every
  // return path, errors included.
  explicit TNestingGuard(int& depth) : FDepth(depth) { ++FDepth; }
  ~TNestingGuard() { --FDepth; }
  // Checked after the increment, so the guarded call at depth 201 is the first one refused.
  bool TooDeep() const { return FDepth > kMaxNesting; }

private:
  int& FDepth;
};

}  // namespace

// Used when a comparison's operands are swapped so that the field comes first: '5 > Level' becomes
// 'Level < 5'. Equality, inequality and any other operator read the same both ways and pass
// through unchanged.
TExprOperator MirrorOperator(TExprOperator op) {
  switch (op) {
    case opLT: return opGT;
    case opGT: return opLT;
    case opLE: return opGE;
    case opGE: return opLE;
    default: return op;
  }
}

// Only ftString counts. Memo and other text-like types are not strings to the parser, so they
// cannot be a LIKE pattern or be joined with '||'.
bool IsStringFieldType(TFieldType t) { return t == ftString; }

// Booleans and date-time types are not numeric. MakeArithmetic turns any pair of the types listed
// here into a float result.
bool IsNumericFieldType(TFieldType t) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeFieldType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// ---------------------------------------------------------------------------
// TUdbExpr

TUdbExprNode* TUdbExpr::NewNode() {
  // Every node is owned by this expression through a unique_ptr. Growing FNodes moves the
  // pointers, not the nodes, so raw node pointers held elsewhere stay valid while the expression
  // lives.
  FNodes.push_back(std::make_unique<TUdbExprNode>());
  return FNodes.back().get();
}

// Copies the subtree under node into new nodes of this expression and returns the copy's root;
// nullptr gives nullptr.
TUdbExprNode* TUdbExpr::CloneTree(const TUdbExprNode* node) {
  if (!node) return nullptr;
  // Without recursion: the tree may be a long chain (the parser clones the
  // operand of BETWEEN before it checks the whole tree's height).
  TUdbExprNode* root = NewNode();
  *root = *node;
  std::vector<TUdbExprNode*> pending{root};  // copies whose children still point at the originals
  // Replaces a child pointer of a new copy with a copy of the child it pointed at. That copy is
  // then queued so its own children get the same treatment; null children stay null.
  auto copyChild = [&](TUdbExprNode*& child) {
    if (!child) return;
    TUdbExprNode* copy = NewNode();
    *copy = *child;
    child = copy;
    pending.push_back(copy);
  };
  while (!pending.empty()) {
    TUdbExprNode* copy = pending.back();
    pending.pop_back();
    copyChild(copy->Left);
    copyChild(copy->Right);
    for (TUdbExprNode*& arg : copy->Args) copyChild(arg);
  }
  return root;
}

// Height counts nodes, the root being 1, and is found with an explicit stack so a very deep tree
// cannot overflow the call stack. For 'a + b + c', built as (a + b) + c, a and b sit at level 3,
// so the height is 3. deepest gets the first node reached at the greatest level, or nullptr for an
// empty tree.
int UdbExprTreeHeight(const TUdbExprNode* root, const TUdbExprNode** deepest) {
  if (deepest) *deepest = nullptr;
  if (!root) return 0;
  int height = 0;
  std::vector<std::pair<const TUdbExprNode*, int>> pending{{root, 1}};
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    if (level > height) {
      height = level;
      if (deepest) *deepest = node;
    }
    for (const TUdbExprNode* child : {node->Left, node->Right})
      if (child) pending.emplace_back(child, level + 1);
    for (const TUdbExprNode* arg : node->Args)
      if (arg) pending.emplace_back(arg, level + 1);
  }
  return height;
}

// ---------------------------------------------------------------------------
// Token access and errors

const TParserToken& TUdbExprParser::Peek(int ahead) const {
  // Positions past the end are clamped to the last token, so lookahead near the end rereads that
  // final token. This needs a non-empty list, which Parse guarantees.
  const std::size_t pos = std::min(FPos + static_cast<std::size_t>(ahead), FTokens->size() - 1);
  return (*FTokens)[pos];
}

bool TUdbExprParser::AtEnd() const {
  // A semicolon ends the expression just as the end token does.
  return Current().Kind == tkEnd || Current().Kind == tkSemicolon;
}

void TUdbExprParser::Next() {
  // Never moves past the last token or off an end token, so Current stays readable after any
  // number of calls.
  if (FPos + 1 < FTokens->size() && Current().Kind != tkEnd) ++FPos;
}

TUdbExprNode* TUdbExprParser::Error(const char* message) { return ErrorAt(message, Current()); }

// Only the first error is kept; failures it causes further up, such as a missing operand, do not
// overwrite its message or position. Returns nullptr so that callers can return its result
// directly.
TUdbExprNode* TUdbExprParser::ErrorAt(const char* message, const TParserToken& token) {
  if (FErrorText.empty()) {
    FErrorMessage = message;
    FErrorText = UdbFormat("%s Character %d. Token '%s'", message, token.Column, token.Text.c_str());
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Entry points

bool TUdbExprParser::Parse(unsigned options, const TParserTokens& tokens) {
  // An empty token list is replaced by this one-token list so that Peek and Current have a token
  // to read.
  static const TParserTokens kEndOnly(1);
  FOptions = options;
  FTokens = tokens.empty() ? &kEndOnly : &tokens;
  FPos = 0;
  FErrorText.clear();
  FErrorMessage.clear();
  // Each parse starts a new expression and releases any tree from the previous parse. The case
  // flag and the partial-comparison flag are copied into it before any node is built.
  FExpr = std::make_unique<TUdbExpr>();
  FExpr->CaseInsensitive = FCaseInsensitive;
  FExpr->NoPartialCompare = !FPartialCompare;
  FNesting = 0;

  // Tokens left after a complete condition are an error: 'Level = 1 Name' reports Invalid token,
  // and 'Level = 1 = 2' reports Expression incorrectly terminated.
  TUdbExprNode* root = ParseCondition();
  if (root && !Failed() && !AtEnd())
    Error(Current().Kind == tkName ? "Invalid token" : "Expression incorrectly terminated");
  if (root && !Failed()) {
    // Long chains ("a + b + c ...", "x = 1 OR x = 2 OR ...") are built
    // without recursion but make deep trees, which every later pass walks
    // recursively: their height is bounded here.
    const TUdbExprNode* deepest = nullptr;
    // The error points at the token of a deepest node.
    if (UdbExprTreeHeight(root, &deepest) > MaxExprTreeHeight) ErrorAt(kTooDeep, deepest->Token);
  }
  // The token list belongs to the caller; the pointer is cleared so it is not used after Parse
  // returns.
  FTokens = nullptr;
  if (Failed() || !root) {
    if (!Failed()) FErrorText = "Invalid token";  // not reached: every failure records a message
    // On failure no partial tree is kept.
    FExpr.reset();
    return false;
  }
  FExpr->SetRoot(root);
  return true;
}

bool TUdbExprParser::ParseFilter(std::string_view text) {
  // The pre-parser's tokens live only in this call, which is enough because Parse drops its
  // pointer to them. Only arithmetic is enabled: parameters and subqueries are refused, and
  // EXTRACT accepts any source type.
  TUdbPreParser preParser;
  preParser.PreParse(text, true);
  return Parse(poAllowArithmetic, preParser.Tokens());
}

// ---------------------------------------------------------------------------
// Node builders

TUdbExprNode* TUdbExprParser::NewNode(TExprNodeClass nodeClass, TExprOperator op,
                                      const TParserToken& token) {
  // Each node takes the parser's case flag as it stood when the node was built.
  TUdbExprNode* node = FExpr->NewNode();
  node->NodeClass = nodeClass;
  node->Operator = op;
  node->Token = token;
  node->CaseInsensitive = FCaseInsensitive;
  return node;
}

// Row values and aggregates may not meet in one node. Otherwise the node takes the widest scope of
// its operands, aggregate over row value over constant, and a missing operand counts as constant.
// 'SUM(Amount) + Level' fails here with 'Scope is invalid'.
bool TUdbExprParser::CombineScope(TUdbExprNode* node, const TUdbExprNode* a,
                                  const TUdbExprNode* b) {
  const TExprScope sa = a ? a->Scope : scConstant;
  const TExprScope sb = b ? b->Scope : scConstant;
  if ((sa == scRowValue && sb == scAggregate) || (sa == scAggregate && sb == scRowValue)) {
    ErrorAt("Scope is invalid", node->Token);
    return false;
  }
  if (sa == scAggregate || sb == scAggregate)
    node->Scope = scAggregate;
  else if (sa == scRowValue || sb == scRowValue)
    node->Scope = scRowValue;
  else
    node->Scope = scConstant;
  return true;
}

// Reads the string constant as a value of the target date or time type, using the parser's
// settings or the global ones when none were set, and rewrites the node in place. Size goes back
// to 0 because the node is no longer a string.
void TUdbExprParser::ConvertToDateTime(TUdbExprNode* constant, TFieldType target) {
  const base::TFormatSettings& settings = FSettings ? *FSettings : base::FormatSettings();
  const base::TDateTime value = UdbStrToDateTime(constant->Value.AsString(), target, settings);
  constant->Value = base::TVariant::FromDateTime(value);
  constant->DataType = target;
  constant->Size = 0;
}

// Used where a non-constant string meets a date or time, so the string is converted when
// evaluated, record by record. The cast borrows the operand's token, for error positions, and its
// scope.
TUdbExprNode* TUdbExprParser::WrapCast(TUdbExprNode* operand, TFieldType target) {
  TUdbExprNode* cast = NewNode(ncFunction, opFunction, operand->Token);
  cast->Function = efCast;
  cast->CastType = target;
  cast->DataType = target;
  cast->Left = operand;
  cast->Scope = operand->Scope;
  return cast;
}

// Gives the constant or untyped `operand` the type (and, for strings under
// partial comparison, the size) of `other`, converting the stored value.
bool TUdbExprParser::TypeOperandLike(TUdbExprNode* operand, const TUdbExprNode* other,
                                     const TParserToken& token) {
  const TFieldType target = other->DataType;
  // Parameters and other untyped nodes have no value yet; they only adopt the other side's type
  // and size.
  if (operand->NodeClass == ncUntyped) {
    operand->DataType = target;
    operand->Size = other->Size;
    return true;
  }
  // Nothing is converted for fields and other non-constants, for NULL, or when the other side's
  // type is unknown.
  if (!operand->IsConstant() || operand->IsNullConstant() || target == ftUnknown) return true;
  base::TVariant& value = operand->Value;
  const base::TVarType kind = value.Type();
  if (IsDateTimeFieldType(target)) {
    // ConvertToDateTime also sets the type, hence the early return.
    if (kind == base::TVarType::String) {
      ConvertToDateTime(operand, target);
      return true;
    }
    // A number is taken as a date-time serial value; a boolean or any other kind cannot be a date.
    if (kind == base::TVarType::Float || kind == base::TVarType::Integer)
      value = base::TVariant::FromDateTime(value.AsFloat());
    else if (kind != base::TVarType::DateTime)
      return ErrorAt(kTypesDoNotMatch, token), false;
  } else if (IsStringFieldType(target)) {
    // A date-time constant cannot become text.
    if (kind == base::TVarType::DateTime)
      return ErrorAt(kTypesDoNotMatch, token), false;
    // Other constants become their text. The size is the field's width only under partial
    // comparison against a field: in Name = 'abcdefghijXYZ' the constant gets Size 10 and is
    // compared over 10 bytes.
    value = base::TVariant(value.AsString());
    operand->Size = (FPartialCompare && other->IsField()) ? other->Size : 0;
  } else if (IsNumericFieldType(target)) {
    // The text must read as a number: Level = '5' becomes 5.0, while '5x' is refused.
    if (kind == base::TVarType::String) {
      double number = 0;
      if (!base::TryStrToFloat(value.AsString(), number))
        return ErrorAt(kTypesDoNotMatch, token), false;
      value = base::TVariant(number);
    } else if (kind == base::TVarType::Boolean) {
      return ErrorAt(kTypesDoNotMatch, token), false;
    } else if (kind == base::TVarType::DateTime) {
      // A date-time constant compared with a number becomes its serial value.
      value = base::TVariant(value.AsFloat());
    }
  } else if (target == ftBoolean) {
    // Only the words TRUE and FALSE, in any case, convert to a boolean.
    if (kind == base::TVarType::String) {
      const std::string text = value.AsString();
      if (base::SameText(text, "TRUE"))
        value = base::TVariant(true);
      else if (base::SameText(text, "FALSE"))
        value = base::TVariant(false);
      else
        return ErrorAt(kTypesDoNotMatch, token), false;
    } else if (kind != base::TVarType::Boolean) {
      return ErrorAt(kTypesDoNotMatch, token), false;
    }
  } else {
    return true;  // other types keep the constant as written
  }
  operand->DataType = target;
  return true;
}

TUdbExprNode* TUdbExprParser::MakeComparison(TExprOperator op, TUdbExprNode* left,
                                             TUdbExprNode* right, const TParserToken& token) {
  if (!left || !right || Failed()) return nullptr;
  // A NULL constant written on the right of a comparison is refused, so 'Level = NULL' is an
  // error; IS NULL tests for null.
  if (right->IsNullConstant()) return ErrorAt(kTypesDoNotMatch, token);
  // The field goes left and the operator is mirrored, so constants and other non-field operands
  // end up on the right.
  if (right->IsField() && !left->IsField()) {
    std::swap(left, right);
    op = MirrorOperator(op);
  }
  // Blobs and byte types have no order, so they cannot be compared at all.
  auto unorderable = [](TFieldType t) { return IsBlobType(t) || t == ftBytes || t == ftVarBytes; };
  if (unorderable(left->DataType) || unorderable(right->DataType))
    return ErrorAt(kTypesDoNotMatch, token);

  // Decides which side gets typed. The left side is typed when it is untyped, or when it is a
  // constant facing a non-constant; otherwise the right side is typed when it is untyped or
  // constant. Two constants therefore make the right one take the left one's type.
  if (left->NodeClass == ncUntyped || (left->IsConstant() && !right->IsConstant())) {
    if (!TypeOperandLike(left, right, token)) return nullptr;
  } else if (right->NodeClass == ncUntyped || right->IsConstant()) {
    if (!TypeOperandLike(right, left, token)) return nullptr;
  }
  // A string compared with a date or time is read as that date or time.
  if (IsStringFieldType(left->DataType) && IsDateTimeFieldType(right->DataType)) {
    // A string that still faces a date or time after typing is read as one: a constant is
    // converted once here, anything else through a CAST node evaluated per record.
    if (left->IsConstant())
      ConvertToDateTime(left, right->DataType);
    else
      left = WrapCast(left, right->DataType);
  } else if (IsDateTimeFieldType(left->DataType) && IsStringFieldType(right->DataType)) {
    if (right->IsConstant())
      ConvertToDateTime(right, left->DataType);
    else
      right = WrapCast(right, left->DataType);
  }

  TUdbExprNode* node = NewNode(ncComparison, op, token);
  node->Left = left;
  node->Right = right;
  node->DataType = ftBoolean;
  if (!CombineScope(node, left, right)) return nullptr;
  return node;
}

// Result types:
//   numeric op numeric                  -> float
//   string "+"/"||" string              -> string (concatenation)
//   date/time "+" numeric               -> date-time
//   date/time "-" numeric               -> the left operand's type
//   date/time "-" date/time             -> float (days)
//   string "-" date/time, date/time "-" string
//                                       -> float (the string is read as that type)
// NULL and untyped operands take the other operand's type. Anything else is
// "Expression data types do not match".
TUdbExprNode* TUdbExprParser::MakeArithmetic(TExprOperator op, TUdbExprNode* left,
                                             TUdbExprNode* right, const TParserToken& token) {
  if (!left || !right || Failed()) return nullptr;
  // An untyped operand takes the other side's type; two untyped operands both stay untyped.
  if (left->NodeClass == ncUntyped) left->DataType = right->DataType;
  if (right->NodeClass == ncUntyped) right->DataType = left->DataType;
  TFieldType lt = left->DataType, rt = right->DataType;
  // NULL has no type, so it borrows the other side's type for choosing the result: 'Level + NULL'
  // counts as numeric and gives float.
  if (lt == ftUnknown) lt = rt;
  if (rt == ftUnknown) rt = lt;

  TFieldType result = ftUnknown;
  // Any numeric pair yields float, so 'Level / 2' with Level 5 gives 2.5 rather than an integer
  // quotient.
  if (IsNumericFieldType(lt) && IsNumericFieldType(rt)) {
    result = ftFloat;
  } else if (op == opAdd && IsStringFieldType(lt) && IsStringFieldType(rt)) {
    result = ftString;
  } else if (op == opAdd && IsDateTimeFieldType(lt) && IsNumericFieldType(rt)) {
    result = ftDateTime;
  } else if (op == opSub && IsDateTimeFieldType(lt) && IsNumericFieldType(rt)) {
    result = lt;
  } else if (op == opSub && IsDateTimeFieldType(lt) && IsDateTimeFieldType(rt)) {
    result = ftFloat;
  } else if (op == opSub && IsStringFieldType(lt) && IsDateTimeFieldType(rt) &&
             left->DataType != ftUnknown) {
    // A string operand of a subtraction with a date or time is read as that date or time: a
    // constant at once, anything else through a CAST. The result is a day count, e.g. JournalDate
    // - '12/10/2006' with JournalDate on 20 December gives 10.
    if (left->IsConstant())
      ConvertToDateTime(left, rt);
    else
      left = WrapCast(left, rt);
    result = ftFloat;
  } else if (op == opSub && IsDateTimeFieldType(lt) && IsStringFieldType(rt) &&
             right->DataType != ftUnknown) {
    if (right->IsConstant())
      ConvertToDateTime(right, lt);
    else
      right = WrapCast(right, lt);
    result = ftFloat;
  } else {
    // Every other pairing, such as a boolean in arithmetic or a date plus a date, is an error.
    return ErrorAt(kTypesDoNotMatch, token);
  }

  TUdbExprNode* node = NewNode(ncArithmetic, op, token);
  node->Left = left;
  node->Right = right;
  node->DataType = result;
  // A concatenation's size is the sum of both sizes, and it is left unset when either side has
  // none.
  if (result == ftString && left->Size > 0 && right->Size > 0)
    node->Size = left->Size + right->Size;
  if (!CombineScope(node, left, right)) return nullptr;
  return node;
}

TUdbExprNode* TUdbExprParser::MakeLogical(TExprOperator op, TUdbExprNode* left,
                                          TUdbExprNode* right, const TParserToken& token) {
  // NOT has only a left operand. A null operand means its parse has already failed.
  if (!left || (op != opNot && !right) || Failed()) return nullptr;
  TUdbExprNode* node = NewNode(ncLogical, op, token);
  node->Left = left;
  node->Right = right;
  node->DataType = ftBoolean;
  if (!CombineScope(node, left, right)) return nullptr;
  return node;
}

// ---------------------------------------------------------------------------
// Grammar

// condition := term { OR term }
TUdbExprNode* TUdbExprParser::ParseCondition() {
  // Nesting is counted once per condition, so each parenthesised group or IN item adds a level
  // here; the OR and AND loops add none.
  TNestingGuard guard(FNesting);
  if (guard.TooDeep()) return Error("Invalid token");
  TUdbExprNode* node = ParseTerm();
  while (node && Current().Kind == tkOr) {
    const TParserToken op = Current();
    Next();
    // Chains associate to the left: 'a OR b OR c' builds (a OR b) OR c without recursion, and the
    // height check in Parse bounds how long such chains can get.
    node = MakeLogical(opOr, node, ParseTerm(), op);
  }
  return node;
}

// term := factor { AND factor }
TUdbExprNode* TUdbExprParser::ParseTerm() {
  TUdbExprNode* node = ParseFactor();
  while (node && Current().Kind == tkAnd) {
    const TParserToken op = Current();
    Next();
    node = MakeLogical(opAnd, node, ParseFactor(), op);
  }
  return node;
}

// factor := [ NOT ] predicate
TUdbExprNode* TUdbExprParser::ParseFactor() {
  if (Current().Kind != tkNot) return ParsePredicate();
  const TParserToken op = Current();
  Next();
  // NOT binds to a single predicate: 'NOT Level = 5 AND Done' is (NOT (Level = 5)) AND Done.
  return MakeLogical(opNot, ParsePredicate(), nullptr, op);
}

// predicate := value [ relational-operator value
//                    | IS NULL | IS NOT NULL
//                    | [NOT] LIKE character-value [ ESCAPE character-value ]
//                    | [NOT] BETWEEN value AND value
//                    | [NOT] IN ( condition { , condition } ) ]
TUdbExprNode* TUdbExprParser::ParsePredicate() {
  TUdbExprNode* value = ParseValue();
  if (!value) return nullptr;
  const TParserToken op = Current();
  switch (op.Kind) {
    case tkEQ: case tkNE: case tkLT: case tkGT: case tkLE: case tkGE: {
      // Relies on the token kinds tkEQ to tkGE being consecutive and in the same order as this
      // table.
      static constexpr TExprOperator kOps[] = {opEQ, opNE, opLT, opGT, opLE, opGE};
      const TExprOperator code = kOps[op.Kind - tkEQ];
      Next();
      // The right side is a value, not a predicate, so a second comparison operator is left over
      // and then rejected by Parse.
      return MakeComparison(code, value, ParseValue(), op);
    }
    case tkBadRelOp:
      return Error("Invalid token");
    case tkIsNull:
    case tkIsNotNull: {
      Next();
      // IS [NOT] NULL applies no type check, and the node has only a left operand.
      TUdbExprNode* node = NewNode(ncComparison, op.Kind == tkIsNull ? opIsNull : opIsNotNull, op);
      node->Left = value;
      node->DataType = ftBoolean;
      node->Scope = value->Scope;
      return node;
    }
    case tkLike:
    case tkNotLike:
      return ParseLikeTail(value, op, op.Kind == tkNotLike);
    case tkBetween:
    case tkNotBetween:
      return ParseBetweenTail(value, op, op.Kind == tkNotBetween);
    case tkIn:
    case tkNotIn:
      return ParseInTail(value, op, op.Kind == tkNotIn);
    default:
      return value;
  }
}

// [NOT] LIKE character-value [ ESCAPE character-value ]
TUdbExprNode* TUdbExprParser::ParseLikeTail(TUdbExprNode* value, const TParserToken& opToken,
                                            bool negated) {
  Next();
  // Only the pattern and the escape must be string-typed; the value on the left is not checked
  // here.
  TUdbExprNode* pattern = ParseCharacterValue();
  if (!pattern) return nullptr;
  TUdbExprNode* escape = nullptr;
  if (Current().Kind == tkEscape) {
    Next();
    escape = ParseCharacterValue();
    if (!escape) return nullptr;
  }
  TUdbExprNode* node = NewNode(ncSpecial, opLike, opToken);
  node->Left = value;
  node->Right = pattern;
  // The escape expression, when given, is the node's only argument.
  if (escape) node->Args.push_back(escape);
  node->Negated = negated;
  node->DataType = ftBoolean;
  if (!CombineScope(node, value, pattern)) return nullptr;
  return node;
}

// [NOT] BETWEEN value AND value, rewritten as
//   x BETWEEN a AND b      ->  (x >= a) AND (x <= b)
//   x NOT BETWEEN a AND b  ->  (x < a) OR (x > b)
TUdbExprNode* TUdbExprParser::ParseBetweenTail(TUdbExprNode* value, const TParserToken& opToken,
                                               bool negated) {
  Next();
  TUdbExprNode* low = ParseValue();
  if (!low) return nullptr;
  // The AND that separates the bounds is consumed here, so a later AND belongs to the enclosing
  // term.
  if (Current().Kind != tkAnd) return Error("missing AND operator in between predicate");
  const TParserToken andToken = Current();
  Next();
  TUdbExprNode* high = ParseValue();
  if (!high) return nullptr;
  // Each comparison needs its own copy of the value, because a node belongs to one parent and
  // MakeComparison may retype or swap operands in place. The copy is taken before either
  // comparison is built. 'Level BETWEEN 1 AND 5' becomes (Level >= 1) AND (Level <= 5).
  TUdbExprNode* valueCopy = FExpr->CloneTree(value);
  TUdbExprNode* lower = MakeComparison(negated ? opLT : opGE, value, low, opToken);
  TUdbExprNode* upper = MakeComparison(negated ? opGT : opLE, valueCopy, high, opToken);
  TUdbExprNode* node = MakeLogical(negated ? opOr : opAnd, lower, upper, andToken);
  if (node) node->FromBetween = true;
  return node;
}

// [NOT] IN ( condition { , condition } )
TUdbExprNode* TUdbExprParser::ParseInTail(TUdbExprNode* value, const TParserToken& opToken,
                                          bool negated) {
  Next();
  if (Current().Kind != tkLParen) return Error("Missing Left Parenthesis");
  Next();
  if (Current().Kind == tkSelect) return Error("Subqueries are not supported");
  if (Current().Kind == tkRParen) return Error("IN list is empty");
  TUdbExprNode* node = NewNode(ncSpecial, opIn, opToken);
  node->Left = value;
  node->Negated = negated;
  node->DataType = ftBoolean;
  node->Scope = value->Scope;
  for (;;) {
    if (AtEnd()) return Error("Missing Right Parenthesis");
    // Each item is a full condition, parsed under the nesting guard.
    TUdbExprNode* item = ParseCondition();
    if (!item) return nullptr;
    if (IsBlobType(item->DataType) || IsBlobType(value->DataType))
      return ErrorAt(kTypesDoNotMatch, item->Token);
    // Constant and untyped items take the value's type, as in a comparison: in Level IN ('5') the
    // item becomes 5.0. A string item against a date or time value is then read as that date or
    // time.
    if (item->IsConstant() || item->NodeClass == ncUntyped)
      if (!TypeOperandLike(item, value, item->Token)) return nullptr;
    if (item->IsConstant() && IsStringFieldType(item->DataType) &&
        IsDateTimeFieldType(value->DataType))
      ConvertToDateTime(item, value->DataType);
    // The node's own scope accumulates item by item, so mixing row values and aggregates across
    // the list is refused.
    if (!CombineScope(node, node, item)) return nullptr;
    node->Args.push_back(item);
    if (Current().Kind == tkComma) {
      Next();
      continue;
    }
    if (Current().Kind == tkRParen) {
      Next();
      return node;
    }
    return Error(AtEnd() ? "Missing Right Parenthesis" : "Missing Right Parenthesis or comma");
  }
}

// value := product { ( "+" | "-" | "||" ) product }
TUdbExprNode* TUdbExprParser::ParseValue() {
  TUdbExprNode* node = ParseProduct();
  while (node && (Current().Kind == tkPlus || Current().Kind == tkMinus ||
                  Current().Kind == tkConcat)) {
    // Arithmetic operators are refused unless poAllowArithmetic is set; ParseFilter sets it.
    if (!(FOptions & poAllowArithmetic)) return Error("Arithmetic operators not supported");
    const TParserToken op = Current();
    Next();
    // '+' and '||' both build opAdd. Whether that adds or concatenates follows from the operand
    // types in MakeArithmetic.
    node = MakeArithmetic(op.Kind == tkMinus ? opSub : opAdd, node, ParseProduct(), op);
  }
  return node;
}

// product := primary { ( "*" | "/" ) primary }
TUdbExprNode* TUdbExprParser::ParseProduct() {
  TUdbExprNode* node = ParsePrimary();
  while (node && (Current().Kind == tkStar || Current().Kind == tkSlash)) {
    if (!(FOptions & poAllowArithmetic)) return Error("Arithmetic operators not supported");
    const TParserToken op = Current();
    Next();
    node = MakeArithmetic(op.Kind == tkStar ? opMul : opDiv, node, ParsePrimary(), op);
  }
  return node;
}

// character-value := value, of a string type
TUdbExprNode* TUdbExprParser::ParseCharacterValue() {
  // An empty pair of parentheses is reported as an empty expression.
  if (Current().Kind == tkLParen && Peek().Kind == tkRParen) return Error("Expression is empty");
  TUdbExprNode* node = ParseValue();
  if (!node) return nullptr;
  // Untyped operands such as parameters become strings. Every type other than ftString is refused,
  // memo included.
  if (node->NodeClass == ncUntyped) node->DataType = ftString;
  if (!IsStringFieldType(node->DataType))
    return ErrorAt("Character value expression return type is invalid", node->Token);
  return node;
}

// primary := number | string | TRUE | FALSE | NULL | CURRENT_DATE | CURRENT_TIME
//          | CURRENT_TIMESTAMP | field-name | table-name "." field-name
//          | ( condition ) | string-function | cast | extract | aggregate
//          | parameter
TUdbExprNode* TUdbExprParser::ParsePrimary() {
  const TParserToken token = Current();
  // Literals share this builder, which also consumes the token. CURRENT_DATE, CURRENT_TIME and
  // CURRENT_TIMESTAMP take the clock's value at parse time and record their function code in the
  // node.
  auto constant = [&](TFieldType type, base::TVariant value, TExprFunction function = efNone) {
    TUdbExprNode* node = NewNode(ncConstant, function == efNone ? opNone : opFunction, token);
    node->DataType = type;
    node->Value = std::move(value);
    node->Function = function;
    Next();
    return node;
  };
  switch (token.Kind) {
    case tkNumber: return ParseNumber();
    case tkString: return constant(ftString, base::TVariant(token.Text));
    case tkTrue: return constant(ftBoolean, base::TVariant(true));
    case tkFalse: return constant(ftBoolean, base::TVariant(false));
    // NULL is a constant of unknown type, which comparisons and arithmetic let take the other
    // side's type.
    case tkNull: return constant(ftUnknown, base::TVariant());
    case tkCurrentDate:
      return constant(ftDate, base::TVariant::FromDateTime(base::Date()), efCurrentDate);
    case tkCurrentTime:
      return constant(ftTime, base::TVariant::FromDateTime(base::Time()), efCurrentTime);
    case tkCurrentTimeStamp:
      return constant(ftDateTime, base::TVariant::FromDateTime(base::Now()), efCurrentTimeStamp);
    case tkName: return ParseName();
    case tkLParen: return ParseParenthesized();
    case tkStrFunc: return ParseStringFunction();
    case tkCast: return ParseCast();
    case tkExtract: return ParseExtract();
    case tkAggFunc: return ParseAggregate();
    case tkParameter: {
      if (!(FOptions & poAllowParameters)) return Error("Parameters are not supported");
      if (token.Text.empty()) return Error("Parameter name expected but none found");
      // A parameter becomes an untyped node named by FieldName; its type comes from whatever it
      // meets later.
      TUdbExprNode* node = NewNode(ncUntyped, opNone, token);
      node->FieldName = token.Text;
      Next();
      return node;
    }
    case tkSelect: case tkExists: case tkAny: case tkSome: case tkAll:
      return ParseSubquery();
    case tkEnd: case tkSemicolon:
      return Error("Expression incorrectly terminated");
    default:
      // A reserved word that names a field of the table list is taken as
      // that field ("Type IN (1, 3)"); brackets are needed only where the
      // word would otherwise be read as syntax.
      if ((token.Kind >= tkSelect || token.Kind == tkDataType) && FindFieldNamed(token.Text))
        return ParseName();
      return Error("Invalid token");
  }
}

TUdbExprNode* TUdbExprParser::ParseNumber() {
  const TParserToken token = Current();
  double value = 0;
  if (!base::TryStrToFloat(token.Text, value)) return Error("Invalid token");
  TUdbExprNode* node = NewNode(ncConstant, opNone, token);
  // Every number is a float constant, integers included, so 'Level = 1' compares an integer field
  // with 1.0.
  node->DataType = ftFloat;
  node->Value = base::TVariant(value);
  Next();
  return node;
}

// Lets ParsePrimary accept a reserved word as a field name when any table in the list has a field
// of that name.
bool TUdbExprParser::FindFieldNamed(std::string_view name) const {
  for (const TUdbParserTable& table : FTables)
    if (table.Fields && table.Fields->FindField(name)) return true;
  return false;
}

// field-name | table-name "." field-name
TUdbExprNode* TUdbExprParser::ParseName() {
  const TParserToken nameToken = Current();
  Next();
  int tableIndex = -1;
  const TInternalFieldItem* field = nullptr;
  // Qualified names match the table's name or its alias, ignoring case. A matching table without
  // the field lets the search go on to the next table.
  if (Current().Kind == tkPoint) {
    Next();
    const TParserToken fieldToken = Current();
    // The error is reported at the table-name token, not at the word after the dot.
    if (fieldToken.Kind != tkName) return ErrorAt("Table and/or field not found", nameToken);
    Next();
    for (std::size_t i = 0; i < FTables.size() && !field; ++i) {
      const TUdbParserTable& table = FTables[i];
      if (!table.Fields) continue;
      if (!base::SameText(table.Name, nameToken.Text) &&
          (table.Alias.empty() || !base::SameText(table.Alias, nameToken.Text)))
        continue;
      field = table.Fields->FindField(fieldToken.Text);
      tableIndex = static_cast<int>(i);
    }
    if (!field) return ErrorAt("Table and/or field not found", nameToken);
  } else {
    // An unqualified name takes the first table, in list order, that has the field.
    for (std::size_t i = 0; i < FTables.size() && !field; ++i) {
      if (!FTables[i].Fields) continue;
      field = FTables[i].Fields->FindField(nameToken.Text);
      tableIndex = static_cast<int>(i);
    }
    if (!field) return ErrorAt("Field not found", nameToken);
  }
  TUdbExprNode* node = NewNode(ncField, opNone, nameToken);
  node->TableIndex = tableIndex;
  node->FieldName = field->FieldName;
  node->FieldIndex = field->FieldIndex;
  node->DataType = field->DataType();
  // Only string fields carry a size, their display width, which TypeOperandLike copies to a
  // constant under partial comparison.
  node->Size = IsStringFieldType(field->DataType()) ? field->DisplaySize() : 0;
  node->Scope = scRowValue;
  return node;
}

// ( condition )
TUdbExprNode* TUdbExprParser::ParseParenthesized() {
  // Refused when '(' is directly followed by ')'. A '(' that opens a SELECT goes to ParseSubquery,
  // which refuses it.
  if (Peek().Kind == tkRParen) return Error("Expression is empty");
  Next();
  if (Current().Kind == tkSelect) return ParseSubquery();
  TUdbExprNode* node = ParseCondition();
  if (!node) return nullptr;
  if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis");
  Next();
  return node;
}

// string-function := UPPER ( value ) | LOWER ( value )
//                  | SUBSTRING ( value ( FROM | , ) value [ ( FOR | , ) value ] )
//                  | TRIM ( [ LEADING | TRAILING | BOTH ] [ value FROM ] value )
TUdbExprNode* TUdbExprParser::ParseStringFunction() {
  // Each string function counts as a nesting level of its own.
  TNestingGuard guard(FNesting);
  if (guard.TooDeep()) return Error("Invalid token");
  const TParserToken token = Current();
  const int code = StrFuncCode(token.Text);
  Next();
  if (Current().Kind != tkLParen) return Error("Missing Left Parenthesis");
  Next();
  TUdbExprNode* node = NewNode(ncFunction, opFunction, token);
  // The result is always typed string, and the source's type is not checked.
  node->DataType = ftString;
  TUdbExprNode* source = nullptr;
  switch (code) {
    case sfUpper:
    case sfLower:
      node->Function = code == sfUpper ? efUpper : efLower;
      source = ParseValue();
      break;
    case sfSubstring: {
      node->Function = efSubstring;
      source = ParseValue();
      if (!source) return nullptr;
      if (Current().Kind != tkFrom && Current().Kind != tkComma)
        return Error("Missing FROM or COMMA token in SUBSTRING function");
      Next();
      TUdbExprNode* start = ParseValue();
      if (!start) return nullptr;
      // The start goes to Args[0] and the optional length to Args[1].
      node->Args.push_back(start);
      if (Current().Kind == tkFor || Current().Kind == tkComma) {
        Next();
        TUdbExprNode* length = ParseValue();
        if (!length) return nullptr;
        node->Args.push_back(length);
      }
      break;
    }
    default: {  // sfTrim
      node->Function = efTrim;
      const TParserToken& word = Current();
      // A trim-mode word is recognised only as a name not followed by ')', so a field called
      // Leading can still be trimmed with TRIM(Leading). BOTH only consumes the word.
      if (word.Kind == tkName && Peek().Kind != tkRParen) {
        if (base::SameText(word.Text, "LEADING")) {
          node->TrimMode = tmLeading;
          Next();
        } else if (base::SameText(word.Text, "TRAILING")) {
          node->TrimMode = tmTrailing;
          Next();
        } else if (base::SameText(word.Text, "BOTH")) {
          Next();
        }
      }
      // After a mode word, FROM with no trim character before it leaves only the source to read.
      if (Current().Kind == tkFrom) {
        Next();
        source = ParseValue();
        break;
      }
      source = ParseValue();
      // A value followed by FROM was the trim character, so it moves to Args and the source
      // follows, as in TRIM('x' FROM s).
      if (source && Current().Kind == tkFrom) {
        node->Args.push_back(source);
        Next();
        source = ParseValue();
      }
      break;
    }
  }
  if (!source) return nullptr;
  if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis");
  Next();
  node->Left = source;
  // The result size is the source's size. The source's scope and then each argument's scope are
  // combined into the node.
  node->Size = source->Size;
  if (!CombineScope(node, source, nullptr)) return nullptr;
  for (const TUdbExprNode* arg : node->Args)
    if (!CombineScope(node, node, arg)) return nullptr;
  return node;
}

// cast := CAST [ ( ] value AS data-type [ ) ]
TUdbExprNode* TUdbExprParser::ParseCast() {
  TNestingGuard guard(FNesting);
  if (guard.TooDeep()) return Error("Invalid token");
  const TParserToken token = Current();
  Next();
  // The parentheses around CAST are optional, but when '(' opens them, ')' must close them.
  const bool parenthesized = Current().Kind == tkLParen;
  if (parenthesized) Next();
  TUdbExprNode* value = ParseValue();
  if (!value) return nullptr;
  if (Current().Kind != tkAs) return Error("Missing AS operator in Cast expression");
  Next();
  TUdbExprNode* node = NewNode(ncFunction, opFunction, token);
  node->Function = efCast;
  node->Left = value;
  if (!ParseDataType(node)) return nullptr;
  if (parenthesized) {
    if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis");
    Next();
  }
  const TFieldType target = node->CastType;
  // A boolean cannot be cast to a float, a date or time, or a blob; the message names both types.
  if (value->DataType == ftBoolean &&
      (target == ftFloat || IsDateTimeFieldType(target) || IsBlobType(target))) {
    const std::string message = "Cannot convert type " + std::string(FieldTypeName(ftBoolean)) +
                                " -> " + std::string(FieldTypeName(target));
    return ErrorAt(message.c_str(), token);
  }
  node->DataType = target;
  // Only string targets carry a size: CAST(Name AS CHAR(2)) gets Size 2.
  node->Size = IsStringFieldType(target) ? node->CastSize : 0;
  node->Scope = value->Scope;
  return node;
}

// data-type := type-word [ ( length [ , scale ] ) ]
bool TUdbExprParser::ParseDataType(TUdbExprNode* cast) {
  const TParserToken typeToken = Current();
  if (!IsWordToken(typeToken.Kind)) return Error("Data type is invalid"), false;
  // A plain name is never a type; only keyword tokens are looked up in kCastTypes.
  const TCastTypeEntry* entry = typeToken.Kind == tkName ? nullptr : FindCastType(typeToken.Text);
  if (!entry) return Error("Unknown Datatype"), false;
  Next();
  cast->CastType = entry->Type;
  // The length is optional. Types without TakesLength never read one, so a '(' after them is left
  // to the caller.
  if (!entry->TakesLength || Current().Kind != tkLParen) return true;
  Next();
  int length = 0;
  const int minLength = entry->Type == ftBlob ? 0 : 1;  // BLOB(0, scale): no length
  // The length must be a whole number of at least 1, or at least 0 for BLOB.
  if (Current().Kind != tkNumber || !base::TryStrToInt(Current().Text, length) ||
      length < minLength)
    return Error("Data type length/precision not specified"), false;
  cast->CastSize = length;
  Next();
  if (Current().Kind == tkComma) {
    Next();
    int scale = 0;
    if (!entry->TakesScale || Current().Kind != tkNumber ||
        !base::TryStrToInt(Current().Text, scale) || scale < 0)
      return Error("Data type scale invalid"), false;
    // For BLOB the scale picks the target type: 0 keeps blob, 1 gives memo, 3 formatted memo and 5
    // graphic, and any other value is refused. BLOB(0,1) therefore casts to memo.
    if (entry->Type == ftBlob) {
      switch (scale) {
        case 0: break;
        case 1: cast->CastType = ftMemo; break;
        case 3: cast->CastType = ftFmtMemo; break;
        case 5: cast->CastType = ftGraphic; break;
        default: return Error("Data type scale invalid"), false;
      }
    } else if (scale > length) {
      // For other types the scale may not exceed the length: DECIMAL(5,6) is refused.
      return Error("Data type scale invalid"), false;
    }
    cast->CastScale = scale;
    Next();
  }
  if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis"), false;
  Next();
  return true;
}

// extract := EXTRACT [ ( ] ( YEAR | MONTH | DAY | HOUR | MINUTE | SECOND ) FROM value [ ) ]
TUdbExprNode* TUdbExprParser::ParseExtract() {
  TNestingGuard guard(FNesting);
  if (guard.TooDeep()) return Error("Invalid token");
  const TParserToken token = Current();
  Next();
  const bool parenthesized = Current().Kind == tkLParen;
  if (parenthesized) Next();
  TExtractField field = xfNone;
  switch (Current().Kind) {
    case tkYear: field = xfYear; break;
    case tkMonth: field = xfMonth; break;
    case tkDay: field = xfDay; break;
    case tkHour: field = xfHour; break;
    case tkMinute: field = xfMinute; break;
    case tkSecond: field = xfSecond; break;
    default: return Error("Invalid extract field in EXTRACT expression");
  }
  Next();
  if (Current().Kind != tkFrom) return Error("Missing FROM operator in Extract expression");
  Next();
  TUdbExprNode* value = ParseValue();
  if (!value) return nullptr;
  // Only under poStrictExtract must the source be a date or time, and then a pure date cannot give
  // hours, minutes or seconds. ParseFilter does not set this option, so EXTRACT(YEAR FROM
  // '12/20/2006') parses.
  if (FOptions & poStrictExtract) {
    const TFieldType t = value->DataType;
    const bool needsTime = field == xfHour || field == xfMinute || field == xfSecond;
    if (!IsDateTimeFieldType(t) || (needsTime && t == ftDate))
      return ErrorAt("Extract value expression result type is invalid for extract field",
                     value->Token);
  }
  if (parenthesized) {
    if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis");
    Next();
  }
  TUdbExprNode* node = NewNode(ncFunction, opFunction, token);
  node->Function = efExtract;
  node->ExtractField = field;
  node->Left = value;
  // SECOND is a float so fractions survive (30.25 for 10:20:30.250); the other fields are
  // integers.
  node->DataType = field == xfSecond ? ftFloat : ftInteger;
  node->Scope = value->Scope;
  return node;
}

// aggregate := ( COUNT | AVG | SUM | MAX | MIN ) ( [ DISTINCT | ALL ] value | * )
TUdbExprNode* TUdbExprParser::ParseAggregate() {
  TNestingGuard guard(FNesting);
  if (guard.TooDeep()) return Error("Invalid token");
  const TParserToken token = Current();
  const auto function = static_cast<TAggFunction>(AggFuncCode(token.Text));
  Next();
  if (Current().Kind != tkLParen) return Error("Missing Left Parenthesis");
  Next();
  TUdbExprNode* node = NewNode(ncFunction, opFunction, token);
  node->Function = efAggregate;
  node->Aggregate = function;
  // DISTINCT sets the flag; ALL is consumed and leaves it unset.
  if (Current().Kind == tkDistinct || Current().Kind == tkAll) {
    node->Distinct = Current().Kind == tkDistinct;
    Next();
  }
  // '*' is accepted only for COUNT, which then has no argument node.
  if (function == afCount && Current().Kind == tkStar) {
    Next();
  } else {
    node->Left = ParseValue();
    if (!node->Left) return nullptr;
    // An aggregate inside an aggregate is refused.
    if (node->Left->Scope == scAggregate) return ErrorAt("Scope is invalid", node->Left->Token);
  }
  if (Current().Kind != tkRParen) return Error("Missing Right Parenthesis");
  Next();
  switch (function) {
    case afCount: node->DataType = ftInteger; break;
    case afAvg: case afSum: node->DataType = ftFloat; break;
    // MAX and MIN take the argument's type and size. Left is set in this branch, since only COUNT
    // may go without an argument.
    default: node->DataType = node->Left->DataType; node->Size = node->Left->Size; break;
  }
  node->Scope = scAggregate;
  return node;
}

// subquery := ( SELECT ... ) | ( EXISTS | ANY | SOME | ALL ) ( SELECT ... )
// Only recognised to be refused.
TUdbExprNode* TUdbExprParser::ParseSubquery() {
  // A bare SELECT is refused whatever the options. With poAllowSubqueries, EXISTS, ANY, SOME and
  // ALL are checked for '( SELECT' and then refused as well, so no path here returns a node.
  if (!(FOptions & poAllowSubqueries) || Current().Kind == tkSelect)
    return Error("Subqueries are not supported");
  Next();
  if (Current().Kind != tkLParen) return Error("Missing Left Parenthesis");
  Next();
  if (Current().Kind != tkSelect) return Error("Missing select token");
  return Error("Subqueries are not supported");
}

}  // namespace udb
