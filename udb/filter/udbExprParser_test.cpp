/*
 * Tests the filter tokenizer, the pre-parser and TUdbExprParser against one table of ten Journal
 * fields. Most tests pass text through TUdbPreParser into the fixture's parser. They then compare
 * either the recorded error text or a Lisp-like dump of the resulting tree, so any change in tree
 * shape, operand order or error wording shows up as a string mismatch. The fixture keeps the field
 * list and the format settings as members because the parser holds pointers to both, and tests
 * change FSettings between parses to steer how date and time literals are read. The last test
 * feeds random input and checks only that success, an empty error text and a non-null root agree,
 * or that a date or time engine error was raised.
 */
#include "udb/filter/udbExprParser.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "base/DateTime.h"
#include "udb/common/udbCommon.h"

namespace udb {
namespace {

// Fields of the test table "Journal" (alias "j").
TInternalFields MakeJournalFields() {
  // Gives every node kind a field to work on: a sized string, integers, each date/time type, a
  // float, a boolean, a memo and a field named by a reserved word. The tests depend on these names
  // and types.
  TInternalFields fields;
  // ConstantTakesFieldTypeAndSize expects Size 30 on both sides of a Name comparison.
  fields.Add("Name", ftString, 31);  // 30 characters
  fields.Add("Level", ftInteger);
  fields.Add("Type", ftInteger);
  fields.Add("JournalDate", ftDate);
  fields.Add("StartTime", ftTime);
  fields.Add("Stamp", ftDateTime);
  fields.Add("Amount", ftFloat);
  fields.Add("Done", ftBoolean);
  fields.Add("Notes", ftMemo);
  // BuildsTypedTrees shows this field resolving both as [Order] and written bare.
  fields.Add("Order", ftInteger);  // reserved words
  return fields;
}

// Spells a node's operator for Dump. LIKE and IN take their NOT form from Negated rather than from
// a separate operator code. Any code not listed, such as opNone or opFunction, prints as "?".
const char* OperatorText(const TUdbExprNode& n) {
  switch (n.Operator) {
    case opIsNull: return "IS NULL";
    case opIsNotNull: return "IS NOT NULL";
    case opEQ: return "=";
    case opNE: return "<>";
    case opGT: return ">";
    case opLT: return "<";
    case opGE: return ">=";
    case opLE: return "<=";
    case opNot: return "NOT";
    case opAnd: return "AND";
    case opOr: return "OR";
    case opAdd: return "+";
    case opSub: return "-";
    case opMul: return "*";
    case opDiv: return "/";
    case opLike: return n.Negated ? "NOT LIKE" : "LIKE";
    case opIn: return n.Negated ? "NOT IN" : "IN";
    default: return "?";
  }
}

// Lisp-like form of a tree: (= Level 2), (IN Type 1 3), (CAST Level ftString).
std::string Dump(const TUdbExprNode* n) {
  // A missing child prints as "_", so an absent operand stays visible in the expected string.
  if (!n) return "_";
  std::ostringstream out;
  switch (n->NodeClass) {
    // Constants print through the variant's debug text, which is why string constants appear
    // quoted in the expected trees.
    case ncConstant: return n->Value.DebugText();
    // Fields print by their defined name rather than as written, so case and table prefixes
    // disappear: "level" and "j.Name" dump as Level and Name.
    case ncField: return n->FieldName;
    case ncFunction: {
      // Indexed by TExprFunction, so the order must follow that enum. An aggregate prints as AGG
      // without its aggregate kind.
      static const char* kNames[] = {"", "UPPER", "LOWER", "SUBSTRING", "TRIM", "CAST",
                                     "EXTRACT", "AGG", "CURRENT_DATE", "CURRENT_TIME",
                                     "CURRENT_TIMESTAMP"};
      out << "(" << kNames[n->Function];
      if (n->Function == efTrim) out << (n->TrimMode == tmLeading ? " LEADING" :
                                         n->TrimMode == tmTrailing ? " TRAILING" : " BOTH");
      // The extract field prints as its enum number, so YEAR shows as 1.
      if (n->Function == efExtract) out << " " << static_cast<int>(n->ExtractField);
      out << " " << Dump(n->Left);
      for (const TUdbExprNode* a : n->Args) out << " " << Dump(a);
      // Only the CAST target type is shown; size and scale are not part of the dump.
      if (n->Function == efCast) out << " " << FieldTypeName(n->CastType);
      out << ")";
      return out.str();
    }
    default:
      // Comparison, logical, arithmetic and special nodes share this form: the operator, Left,
      // then Right if present, then the Args (IN list items, or the LIKE escape).
      out << "(" << OperatorText(*n) << " " << Dump(n->Left);
      if (n->Right) out << " " << Dump(n->Right);
      for (const TUdbExprNode* a : n->Args) out << " " << Dump(a);
      out << ")";
      return out.str();
  }
}

// The parser keeps pointers to FFields and FSettings, so both live as fixture members for as long
// as the parser does.
class ExprParserTest : public ::testing::Test {
protected:
  ExprParserTest() : FFields(MakeJournalFields()) {
    FParser.SetTables({{"Journal", "j", &FFields}});
    FParser.SetFormatSettings(&FSettings);
  }

  // The pre-parser runs in filter mode (true), so the whole text becomes the WHERE section.
  // Arithmetic is allowed by default, as in ParseFilter.
  bool Parse(std::string_view text, unsigned options = poAllowArithmetic) {
    TUdbPreParser pre;
    pre.PreParse(text, true);
    return FParser.Parse(options, pre.Tokens());
  }
  // Prefixes a failure with "error: " so that a mismatching case shows the parser's own message.
  std::string DumpOf(std::string_view text) {
    if (!Parse(text)) return "error: " + FParser.ErrorText();
    return Dump(FParser.Root());
  }

  // US English settings make month/day/year the default date order; tests overwrite
  // ShortDateFormat to try other orders.
  base::TFormatSettings FSettings = base::UsEnglishFormatSettings();
  TInternalFields FFields;
  TUdbExprParser FParser;
};

// ---------------------------------------------------------------------------
// Tokenizer

std::string Kinds(std::string_view text) {
  // Names, strings, numbers and parameters print with their kind and text. Other kinds print by
  // their fixed spelling, or by their text when the kind has no spelling, as the function and type
  // words show.
  std::string out;
  for (const TParserToken& t : Tokenize(text)) {
    if (!out.empty()) out += " ";
    switch (t.Kind) {
      case tkEnd: out += "END"; break;
      case tkName: out += "name:" + t.Text; break;
      case tkString: out += "str:" + t.Text; break;
      case tkNumber: out += "num:" + t.Text; break;
      case tkParameter: out += "param:" + t.Text; break;
      default: out += std::string(TokenSpelling(t.Kind).empty() ? t.Text : TokenSpelling(t.Kind));
    }
  }
  return out;
}

// Each case shows one tokenizer rule. A minus directly before a digit joins the number ("a-5"),
// but not after a space. NOT LIKE, IS NOT NULL and NOT IN become single tokens whatever whitespace
// separates their words. Doubled quotes escape a quote. # and backquote delimit strings, and
// brackets delimit names. An unterminated quote yields a name token. Comments are dropped.
TEST(ParserTokenizerTest, SplitsTextIntoTokens) {
  struct TCase {
    const char* Text;
    const char* Tokens;
  } cases[] = {
      {"a-5", "name:a num:-5 END"},
      {"a - 5", "name:a - num:5 END"},
      {"x not like 'a%'", "name:x NOT LIKE str:a% END"},
      {"x IS  NOT\tNULL", "name:x IS NOT NULL END"},
      {"x is null", "name:x IS NULL END"},
      {"x NOT IN (1,2)", "name:x NOT IN ( num:1 , num:2 ) END"},
      {"'O''Hara' \"say \"\"hi\"\"\"", "str:O'Hara str:say \"hi\" END"},
      {"#12/20/2006# `b`", "str:12/20/2006 str:b END"},
      {"[Order] = 1", "name:Order = num:1 END"},
      {"t.'Name' 'j'.x", "name:t . name:Name name:j . name:x END"},
      {"Name = 'abc", "name:Name = name:'abc END"},
      {"a<=>b a<>b", "name:a <=> name:b name:a <> name:b END"},
      {"a || b", "name:a || name:b END"},
      {"x /* note */ = 1 // rest", "name:x = num:1 END"},
      {"a * b / c", "name:a * name:b / name:c END"},
      {":p = 1", "param:p = num:1 END"},
      {"upper(x) count(*) double  precision dec",
       "upper ( name:x ) count ( * ) double  precision dec END"},
      {"order by x; y", "ORDER BY name:x ; name:y END"},
      {".5 + 1.25", "num:.5 + num:1.25 END"},
  };
  for (const TCase& c : cases) {
    // Tags each failure with its input, so one failing case among many can be identified.
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Kinds(c.Text), c.Tokens);
  }
}

TEST(ParserTokenizerTest, TracksLinesAndCharacterColumns) {
  // Each two-byte escape pair is one character, so the second-line name spans columns 3 to 5
  // although it has five bytes. That puts "=" at 7, the string at 9 and END at 12.
  const TParserTokens tokens = Tokenize("a =\n  \xC3\xA9t\xC3\xA9 = 'x'");
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[2].Line, 2);
  EXPECT_EQ(tokens[2].Column, 3);
  EXPECT_EQ(tokens[3].Column, 7);  // counted in characters, not bytes
  EXPECT_EQ(tokens[4].Column, 9);
  EXPECT_EQ(tokens[5].Kind, tkEnd);
  EXPECT_EQ(tokens[5].Column, 12);
}

// Word lookups ignore case: reserved words, the two-word type "double precision" and aggregate and
// string function names are found in any spelling.
TEST(ParserTokenizerTest, TokenTableKnowsEveryReservedWord) {
  for (const char* word : {"SELECT", "between", "Current_Timestamp", "TEMPORARY", "autoinc"})
    EXPECT_TRUE(IsReservedWord(word)) << word;
  for (const char* word : {"Level", "LEADING", "DEC", "REAL"})
    EXPECT_FALSE(IsReservedWord(word)) << word;
  EXPECT_EQ(TokenSpelling(tkIsNotNull), "IS NOT NULL");
  EXPECT_EQ(DataTypeOfWord("double precision"), ftFloat);
  EXPECT_EQ(DataTypeOfWord("timestamp"), ftDateTime);
  EXPECT_EQ(AggFuncCode("Max"), afMax);
  EXPECT_EQ(StrFuncCode("substring"), sfSubstring);
}

// In statement mode, WHERE holds a, =, 1 and END, four tokens. Asking for a section that is absent
// throws, so callers test HasSection first. In filter mode the whole text, ORDER BY included, is
// one WHERE section of six tokens: a, =, 1, ORDER BY, a, END.
TEST(ParserTokenizerTest, PreParserCutsStatementSections) {
  TUdbPreParser pre;
  pre.PreParse("SELECT a FROM t WHERE a = 1 ORDER BY a", false);
  EXPECT_EQ(pre.GetSection(secWhere).size(), 4u);  // a = 1 END
  EXPECT_EQ(pre.GetSection(secFrom).front().Text, "t");
  EXPECT_FALSE(pre.HasSection(secHaving));
  EXPECT_THROW(pre.GetSection(secHaving), EUdbAssertion);
  pre.PreParse("a = 1 ORDER BY a", true);  // a filter is one WHERE section
  EXPECT_EQ(pre.GetSection(secWhere).size(), 6u);
}

// ---------------------------------------------------------------------------
// Errors

struct TErrorCase {
  const char* Text;
  const char* Error;
  unsigned Options = poAllowArithmetic;
};

// Each message ends with the one-based column and the text of the offending token. At end of input
// the token is empty and the column is one past the last character. For example, "Level IN (1, 2"
// has 14 characters, so it reports column 15.
TEST_F(ExprParserTest, RecordsFirstErrorWithPosition) {
  // Some entries follow from tokenizer rules. In "Level-5" the minus joins the number, so two
  // operands meet with no operator between them. An unterminated quote produces a name and so
  // "Field not found". Columns restart on each line, so Nope on the second line is at 5.
  const TErrorCase cases[] = {
      {"", "Expression incorrectly terminated Character 1. Token ''"},
      {"Name = NULL", "Expression data types do not match Character 6. Token '='"},
      {"Level IN ()", "IN list is empty Character 11. Token ')'"},
      {"UPPER Name = 'A'", "Missing Left Parenthesis Character 7. Token 'Name'"},
      {"Name = 'abc", "Field not found Character 8. Token ''abc'"},
      {"Level-5", "Expression incorrectly terminated Character 6. Token '-5'"},
      {"Level BETWEEN 1 5", "missing AND operator in between predicate Character 17. Token '5'"},
      {"Level IN (1, 2", "Missing Right Parenthesis Character 15. Token ''"},
      {"Level IN (1 2)", "Missing Right Parenthesis or comma Character 13. Token '2'"},
      {"Level IN 1", "Missing Left Parenthesis Character 10. Token '1'"},
      {"Level IN (SELECT x)", "Subqueries are not supported Character 11. Token 'SELECT'"},
      {"(Level = 1", "Missing Right Parenthesis Character 11. Token ''"},
      {"Level = ()", "Expression is empty Character 9. Token '('"},
      {"Name LIKE ()", "Expression is empty Character 11. Token '('"},
      {"Name LIKE 5", "Character value expression return type is invalid Character 11. Token '5'"},
      {"Name LIKE Level", "Character value expression return type is invalid Character 11. Token 'Level'"},
      {"Level = 1 +", "Expression incorrectly terminated Character 12. Token ''"},
      {"Level = 1 AND", "Expression incorrectly terminated Character 14. Token ''"},
      {"Nope = 1", "Field not found Character 1. Token 'Nope'"},
      {"Level = 1\nAND Nope = 2", "Field not found Character 5. Token 'Nope'"},
      {"X.Name = 'a'", "Table and/or field not found Character 1. Token 'X'"},
      {"j.Nope = 'a'", "Table and/or field not found Character 1. Token 'j'"},
      {"Key = 1", "Invalid token Character 1. Token 'Key'"},
      {"Level = Key", "Invalid token Character 9. Token 'Key'"},
      {"SUBSTRING(Name 2) = 'a'",
       "Missing FROM or COMMA token in SUBSTRING function Character 16. Token '2'"},
      {"TRIM(Name = 'a'", "Missing Right Parenthesis Character 11. Token '='"},
      {"CAST(Level INTEGER) = 1", "Missing AS operator in Cast expression Character 12. Token 'INTEGER'"},
      {"CAST(Done AS FLOAT) = 1", "Cannot convert type ftBoolean -> ftFloat Character 1. Token 'CAST'"},
      {"CAST(Done AS DATE) = 1", "Cannot convert type ftBoolean -> ftDate Character 1. Token 'CAST'"},
      {"CAST(Level AS REAL) = 1", "Unknown Datatype Character 15. Token 'REAL'"},
      {"CAST(Level AS VARCHAR2) = 1", "Unknown Datatype Character 15. Token 'VARCHAR2'"},
      {"CAST(Level AS 5) = 1", "Data type is invalid Character 15. Token '5'"},
      {"CAST(Name AS CHAR()) = 'a'",
       "Data type length/precision not specified Character 19. Token ')'"},
      {"CAST(Name AS CHAR(5,2)) = 'a'", "Data type scale invalid Character 21. Token '2'"},
      {"CAST(Level AS DECIMAL(5,7)) = 1", "Data type scale invalid Character 25. Token '7'"},
      {"CAST(Notes AS BLOB(10,2)) = 1", "Data type scale invalid Character 23. Token '2'"},
      {"CAST(Name AS CHAR(5) = 'a'", "Missing Right Parenthesis Character 22. Token '='"},
      {"EXTRACT(WEEK FROM Stamp) = 1",
       "Invalid extract field in EXTRACT expression Character 9. Token 'WEEK'"},
      {"EXTRACT(YEAR Stamp) = 1", "Missing FROM operator in Extract expression Character 14. Token 'Stamp'"},
      {"EXTRACT(HOUR FROM JournalDate) = 1",
       "Extract value expression result type is invalid for extract field Character 19. Token 'JournalDate'",
       poAllowArithmetic | poStrictExtract},
      {"EXTRACT(YEAR FROM Name) = 1",
       "Extract value expression result type is invalid for extract field Character 19. Token 'Name'",
       poAllowArithmetic | poStrictExtract},
      {"Level * 2 = 4", "Arithmetic operators not supported Character 7. Token '*'", 0},
      {"Name || 'x' = 'a'", "Arithmetic operators not supported Character 6. Token '||'", 0},
      {"Level = :p", "Parameters are not supported Character 9. Token 'p'"},
      {"Level = :", "Parameter name expected but none found Character 9. Token ''",
       poAllowArithmetic | poAllowParameters},
      {"EXISTS (SELECT 1)", "Subqueries are not supported Character 1. Token 'EXISTS'"},
      {"EXISTS (Level)", "Missing select token Character 9. Token 'Level'",
       poAllowArithmetic | poAllowSubqueries},
      {"Level = 1 Name", "Invalid token Character 11. Token 'Name'"},
      {"Level = 1 )", "Expression incorrectly terminated Character 11. Token ')'"},
      {"Level => 1", "Invalid token Character 7. Token '=>'"},
      {"Level = ,", "Invalid token Character 9. Token ','"},
      {"Level + Name = 1", "Expression data types do not match Character 7. Token '+'"},
      {"Done - 1 = 0", "Expression data types do not match Character 6. Token '-'"},
      {"Notes = 'x'", "Expression data types do not match Character 7. Token '='"},
      {"Level = 'abc'", "Expression data types do not match Character 7. Token '='"},
      {"Done = 5", "Expression data types do not match Character 6. Token '='"},
      {"COUNT(*) > 1 AND Level = 1", "Scope is invalid Character 14. Token 'AND'"},
      {"MAX(Level) + Level > 1", "Scope is invalid Character 12. Token '+'"},
      {"1.2.3 = Level", "Invalid token Character 1. Token '1.2.3'"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_FALSE(Parse(c.Text, c.Options));
    EXPECT_EQ(FParser.ErrorText(), c.Error);
    // The fixture's parser is reused across cases, so a failed Parse must leave no tree reachable.
    EXPECT_EQ(FParser.Root(), nullptr);
  }
}

// The parser is reused, so a successful Parse must reset the error. ErrorMessage lacks the
// position suffix that ErrorText carries.
TEST_F(ExprParserTest, ErrorIsClearedByNextParse) {
  EXPECT_FALSE(Parse("Nope = 1"));
  EXPECT_EQ(FParser.ErrorMessage(), "Field not found");
  EXPECT_TRUE(Parse("Level = 1"));
  EXPECT_TRUE(FParser.ErrorText().empty());
  EXPECT_NE(FParser.Root(), nullptr);
}

// A literal written as a time is a time when it meets a time field, in any
// date order: "12:05:07" is not the date 12/05/07 (or 2012-05-07) at midnight.
TEST_F(ExprParserTest, TimeLiteralsComparedWithTimeFieldsAreTimes) {
  const struct {
    const char* Literal;
    int Hour, Minute, Second, MSec;
  } cases[] = {
      {"12:05:07", 12, 5, 7, 0},      {"12:05", 12, 5, 0, 0},        {"00:00:01", 0, 0, 1, 0},
      {"23:59:59.999", 23, 59, 59, 999}, {"1:02:03 PM", 13, 2, 3, 0}, {" 07:08:09", 7, 8, 9, 0},
      {"12:05:07 AM", 0, 5, 7, 0},
  };
  // Every date order is tried because a time literal must not be read through the date pattern. 12
  // AM maps to hour 0 and 1 PM to hour 13.
  for (const char* dateFormat : {"M/d/yyyy", "yyyy-mm-dd", "dd.mm.yy"}) {
    FSettings.ShortDateFormat = dateFormat;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(dateFormat) + " " + c.Literal);
      ASSERT_TRUE(Parse(std::string("StartTime = '") + c.Literal + "'")) << FParser.ErrorText();
      // The constant is the Right operand because the field is written first.
      const TUdbExprNode* constant = FParser.Root()->Right;
      ASSERT_TRUE(constant->IsConstant());
      EXPECT_EQ(constant->DataType, ftTime);
      // Values compare as day fractions, so a small tolerance absorbs floating-point rounding.
      EXPECT_NEAR(constant->Value.AsFloat(), base::EncodeTime(c.Hour, c.Minute, c.Second, c.MSec), 1e-9);
    }
  }
  // On date-time fields the date still comes first, the time after it.
  FSettings.ShortDateFormat = "yyyy-mm-dd";
  ASSERT_TRUE(Parse("Stamp = '2006-12-20 12:05:07'"));
  EXPECT_NEAR(FParser.Root()->Right->Value.AsFloat(),
              base::EncodeDate(2006, 12, 20) + base::EncodeTime(12, 5, 7, 0), 1e-9);
  // A time that is no time is refused as one.
  EXPECT_THROW(Parse("StartTime = '25:61:00'"), EUdbDatabaseError);
}

// Date conversion failures escape Parse as EUdbDatabaseError rather than being recorded as parser
// errors. The custom text repeats the literal and the expected pattern. A bad date is reported as
// InvalidDateValue, and a bad time part of a date-time literal as InvalidTimeValue.
TEST_F(ExprParserTest, UnreadableDateLiteralRaisesEngineError) {
  try {
    Parse("JournalDate = 'garbage'");
    FAIL() << "no error raised";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidDateValue);
    EXPECT_EQ(e.Context(), "TExprOptimizerMgr.ConvertStrToDateTime");
    EXPECT_EQ(e.CustomText(), "Value garbage was not of the expected format yyyy-mmm-dd");
  }
  try {
    Parse("Stamp = '12/20/2006 25:99'");
    FAIL() << "no error raised";
  } catch (const EUdbDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), UdbErr::InvalidTimeValue);
    EXPECT_EQ(e.CustomText(),
              "Value 12/20/2006 25:99 was not of the expected format h:mm:ss AMPM");
  }
}

// ---------------------------------------------------------------------------
// Trees

TEST_F(ExprParserTest, BuildsTypedTrees) {
  // The expected trees show the parse rules. AND binds tighter than OR, and equal operators group
  // to the left. A constant left of a field is swapped to the right with the operator mirrored (5
  // < Level becomes Level > 5). BETWEEN becomes >= and <= joined by AND, and NOT BETWEEN becomes <
  // and > joined by OR. || is stored as +. TRIM keeps its source as Left and the trim character
  // after it. Text after ";" is ignored.
  struct TCase {
    const char* Text;
    const char* Tree;
  } cases[] = {
      {"Level = 2 AND Type IN (1, 3)", "(AND (= Level 2) (IN Type 1 3))"},
      {"level = 2 and TYPE = 3 And Name = 'x'", "(AND (AND (= Level 2) (= Type 3)) (= Name 'x'))"},
      {"Level = 1 OR Level = 2 AND Type = 3", "(OR (= Level 1) (AND (= Level 2) (= Type 3)))"},
      {"NOT Level = 1", "(NOT (= Level 1))"},
      {"5 < Level", "(> Level 5)"},
      {"5 >= Level", "(<= Level 5)"},
      {"Level BETWEEN 1 AND 5", "(AND (>= Level 1) (<= Level 5))"},
      {"(Level >= 1) AND (Level <= 5)", "(AND (>= Level 1) (<= Level 5))"},
      {"Level NOT BETWEEN 1 AND 5", "(OR (< Level 1) (> Level 5))"},
      {"Name IS NULL", "(IS NULL Name)"},
      {"Name IS NOT NULL", "(IS NOT NULL Name)"},
      {"Name NOT LIKE 'a%' ESCAPE '\\'", "(NOT LIKE Name 'a%' '\\')"},
      {"Notes LIKE '%memo%'", "(LIKE Notes '%memo%')"},
      {"Level NOT IN (1)", "(NOT IN Level 1)"},
      {"Level - 5 = 0", "(= (- Level 5) 0)"},
      {"Level + 2 * 3 = 7", "(= (+ Level (* 2 3)) 7)"},
      {"Name || 'x' = 'ax'", "(= (+ Name 'x') 'ax')"},
      {"j.Name = 'a' AND Journal.Level = 1 AND [Order] = 2",
       "(AND (AND (= Name 'a') (= Level 1)) (= Order 2))"},
      {"Order = 2 AND Type = 1", "(AND (= Order 2) (= Type 1))"},
      {"UPPER(Name) = 'A'", "(= (UPPER Name) 'A')"},
      {"SUBSTRING(Name FROM 2 FOR 3) = 'b'", "(= (SUBSTRING Name 2 3) 'b')"},
      {"SUBSTRING(Name, 2) = 'b'", "(= (SUBSTRING Name 2) 'b')"},
      {"TRIM(LEADING 'x' FROM Name) = 'a'", "(= (TRIM LEADING Name 'x') 'a')"},
      {"TRIM(Name) = 'a'", "(= (TRIM BOTH Name) 'a')"},
      {"TRIM(TRAILING FROM Name) = 'a'", "(= (TRIM TRAILING Name) 'a')"},
      {"CAST(Level AS CHAR(3)) = '5'", "(= (CAST Level ftString) '5')"},
      {"CAST Level AS INTEGER = 5", "(= (CAST Level ftInteger) 5)"},
      {"CAST(Notes AS BLOB(0,1)) IS NULL", "(IS NULL (CAST Notes ftMemo))"},
      {"EXTRACT(YEAR FROM Stamp) = 2006", "(= (EXTRACT 1 Stamp) 2006)"},
      {"Level = 1; garbage", "(= Level 1)"},
      {"Level /* why */ = 1 // tail", "(= Level 1)"},
      {"(Level = 1)", "(= Level 1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DumpOf(c.Text), c.Tree);
  }
}

// FromBetween tells the rewritten AND apart from a hand-written one of the same shape. Each
// comparison holds its own copy of the operand, so the two subtrees share no node.
TEST_F(ExprParserTest, BetweenMarksRewrittenNode) {
  ASSERT_TRUE(Parse("Level BETWEEN 1 AND 5"));
  const TUdbExprNode* root = FParser.Root();
  EXPECT_TRUE(root->FromBetween);
  EXPECT_NE(root->Left->Left, root->Right->Left);  // the operand is copied, not shared
  ASSERT_TRUE(Parse("(Level >= 1) AND (Level <= 5)"));
  EXPECT_FALSE(FParser.Root()->FromBetween);
}

TEST_F(ExprParserTest, ConstantTakesFieldTypeAndSize) {
  // The constant takes the field's integer type while holding a double variant, and the comparison
  // node itself is boolean.
  ASSERT_TRUE(Parse("Level = 2"));
  const TUdbExprNode* c = FParser.Root()->Right;
  EXPECT_EQ(c->DataType, ftInteger);
  EXPECT_EQ(c->Value, base::TVariant(2.0));
  EXPECT_EQ(FParser.Root()->Left->Scope, scRowValue);
  EXPECT_EQ(c->Scope, scConstant);
  EXPECT_EQ(FParser.Root()->DataType, ftBoolean);

  // With partial comparison on, which is the default, the field's declared size of 30 is copied
  // onto the string constant.
  ASSERT_TRUE(Parse("Name = 'ab'"));
  EXPECT_EQ(FParser.Root()->Left->Size, 30);
  EXPECT_EQ(FParser.Root()->Right->Size, 30);  // partial comparison by default
  // Turning partial comparison off leaves the constant without a size and marks the whole
  // expression NoPartialCompare.
  FParser.SetPartialCompare(false);
  ASSERT_TRUE(Parse("Name = 'ab'"));
  EXPECT_EQ(FParser.Root()->Right->Size, 0);
  EXPECT_TRUE(FParser.Expr()->NoPartialCompare);

  // Constants are converted to the field's type: the number 5 becomes the text "5", and the text
  // 'true' becomes a boolean.
  ASSERT_TRUE(Parse("Name = 5"));
  EXPECT_EQ(FParser.Root()->Right->Value, base::TVariant("5"));
  ASSERT_TRUE(Parse("Done = 'true'"));
  EXPECT_EQ(FParser.Root()->Right->Value, base::TVariant(true));

  // The case-insensitive option is copied into every node, constants included.
  FParser.SetCaseInsensitive(true);
  ASSERT_TRUE(Parse("Name = 'ab'"));
  EXPECT_TRUE(FParser.Root()->CaseInsensitive);
  EXPECT_TRUE(FParser.Root()->Right->CaseInsensitive);
}

TEST_F(ExprParserTest, DateLiteralsFollowShortDateOrderWithFallback) {
  const base::TVariant dec20 = base::TVariant::FromDateTime(base::EncodeDate(2006, 12, 20));
  // Each spelling must give the same day: the short date order first, then fallback forms such as
  // year-first order, month names, two-digit years, dashes and leading spaces. Double quotes
  // delimit strings too.
  for (const char* text : {"JournalDate = '12/20/2006'", "JournalDate = \"12/20/2006\"",
                           "JournalDate = '2006-12-20'", "JournalDate = 'dec 20, 2006'",
                           "JournalDate = '12/20/06'", "JournalDate = '  12-20-2006'",
                           "'12/20/2006' = JournalDate", "JournalDate IN ('12/20/2006')"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Parse(text)) << FParser.ErrorText();
    const TUdbExprNode* root = FParser.Root();
    // For IN the constant is the first Args item; otherwise it is the Right operand after any
    // swap.
    const TUdbExprNode* constant = root->Operator == opIn ? root->Args[0] : root->Right;
    EXPECT_EQ(root->Left->FieldName, "JournalDate");
    EXPECT_EQ(constant->DataType, ftDate);
    EXPECT_EQ(constant->Value, dec20);
  }

  // A date-time literal reads the date first and then a time with an AM/PM suffix, so 3:30 PM adds
  // hour 15.
  ASSERT_TRUE(Parse("Stamp = '12/20/2006 3:30 PM'"));
  EXPECT_EQ(FParser.Root()->Right->Value,
            base::TVariant::FromDateTime(base::EncodeDate(2006, 12, 20) +
                                         base::EncodeTime(15, 30, 0, 0)));
  ASSERT_TRUE(Parse("StartTime = '12:15 AM'"));
  EXPECT_EQ(FParser.Root()->Right->Value,
            base::TVariant::FromDateTime(base::EncodeTime(0, 15, 0, 0)));
  // Subtraction also gives a string operand the date field's type.
  ASSERT_TRUE(Parse("JournalDate - '12/1/2006' > 3"));
  EXPECT_EQ(FParser.Root()->Left->Right->DataType, ftDate);

  // Changing ShortDateFormat changes which day/month order is read first.
  FSettings.ShortDateFormat = "d.M.yyyy";
  ASSERT_TRUE(Parse("JournalDate = '20.12.2006'"));
  EXPECT_EQ(FParser.Root()->Right->Value, dec20);
  FSettings.ShortDateFormat = "yyyy/MM/dd";
  ASSERT_TRUE(Parse("JournalDate = '2006/12/20'"));
  EXPECT_EQ(FParser.Root()->Right->Value, dec20);
}

// 100000 parentheses exceed the 200-deep nesting limit, so the parser stops with "Invalid token"
// instead of recursing until the stack runs out. 50 levels stay within the limit.
TEST_F(ExprParserTest, DeepNestingIsRefusedNotOverflowed) {
  const std::string text = std::string(100000, '(') + "Level = 1" + std::string(100000, ')');
  EXPECT_FALSE(Parse(text));
  EXPECT_EQ(FParser.ErrorMessage(), "Invalid token");
  const std::string fine = std::string(50, '(') + "Level = 1" + std::string(50, ')');
  EXPECT_TRUE(Parse(fine));
}

TEST_F(ExprParserTest, RandomTokenSoupNeverCrashes) {
  const char* vocabulary[] = {
      "Level", "Name", "JournalDate", "Stamp", "Notes", "Done", "j", ".", "(", ")", ",", ";",
      "=", "<>", "<", ">=", "<=>", "+", "-", "*", "/", "||", "AND", "OR", "NOT", "LIKE",
      "BETWEEN", "IN", "IS", "NULL", "IS NULL", "NOT IN", "ESCAPE", "'a%'", "'12/20/2006'",
      "\"x\"", "'", "[", "]", "#", "`", "1", "-5", "2.5", ".", "1.2.3", "UPPER", "LOWER",
      "SUBSTRING", "TRIM", "LEADING", "FROM", "FOR", "CAST", "AS", "CHAR", "(3)", "INTEGER",
      "BLOB", "DATE", "EXTRACT", "YEAR", "SECOND", "COUNT", "MAX", "*", "DISTINCT", "SELECT",
      "EXISTS", ":", ":p", "TRUE", "CURRENT_DATE", "/*", "*/", "//", "\n", "\xC3\xA9", "DOUBLE",
      "PRECISION"};
  // A fixed seed keeps every failing input reproducible.
  std::mt19937 random(20061220);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Every fourth round is raw bytes from 1 to 255, 3 to 42 of them. The others join vocabulary
    // entries, adding a space only two times in three so that tokens sometimes run together.
    if (round % 4 == 3) {
      for (int i = length(random) * 3; i > 0; --i) text += static_cast<char>(byte(random));
    } else {
      for (int i = length(random); i > 0; --i) {
        text += vocabulary[pick(random)];
        if (random() % 3) text += ' ';
      }
    }
    SCOPED_TRACE(text);
    try {
      // Subqueries are allowed on odd rounds, so both the refusal path and the subquery path are
      // reached.
      const bool ok = Parse(text, poAllowArithmetic | (round % 2 ? poAllowSubqueries : 0u));
      // Success, an empty error text and a non-null root must always agree. The only exception
      // allowed out is a date or time conversion error.
      EXPECT_EQ(ok, FParser.ErrorText().empty());
      EXPECT_EQ(ok, FParser.Root() != nullptr);
    } catch (const EUdbDatabaseError& e) {
      EXPECT_TRUE(e.ErrorCode() == UdbErr::InvalidTimeValue || e.ErrorCode() == UdbErr::InvalidDateValue) << e.what();
    }
  }
}

}  // namespace
}  // namespace udb
