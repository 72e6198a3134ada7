// Tokens of the filter language, the tokenizer and the pre-parser.
//
// The filter language is the condition part of an SQL statement
// ("Level = 2 AND Type IN (1, 3)"). The tokenizer knows the keywords of the
// whole statement grammar; the pre-parser cuts a token stream into the
// sections of a statement, and a filter is always treated as one WHERE
// section.
//
// One token table (TokenTable) maps every fixed spelling to its kind; the
// tokenizer reads words through it and error messages spell kinds with it.
//
// Tokenizer rules (keywords and names are case-insensitive):
//   - blanks, tabs, CR and LF separate tokens; LF advances the line and
//     resets the column to 1. Columns count characters (UTF-8 sequences).
//   - ' " # ` [ open a quoted token running to the matching delimiter (] for
//     [); inside ' and " quoting a doubled delimiter is one character. A
//     quoted token directly followed by "." and a quoted token after "." are
//     names, as are [bracketed] tokens; other quoted tokens are strings. When
//     the closing delimiter is missing, the delimiter and what follows up to
//     the next separator are read as a word.
//   - ( ) , ; . are single-character tokens ("." followed by a digit starts
//     a number instead).
//   - a run of digits and points is a number; "+" or "-" directly followed
//     by a digit or point starts a signed number ("-5"), otherwise they are
//     operators. "*" multiplies; "/" divides unless it opens a comment
//     ("/* ... */" or "// ... end of line"), which is skipped.
//   - a run of "<", "=", ">" is one relational operator; runs other than
//     < <= = >= > <> become tkBadRelOp.
//   - ":" followed by a word is a parameter (tkParameter, text = the name,
//     possibly empty).
//   - any other run of characters up to a separator is a word: "||" is
//     concatenation; NOT LIKE, NOT BETWEEN, NOT IN, IS NULL, IS NOT NULL,
//     ORDER BY, GROUP BY, PRIMARY KEY and DOUBLE PRECISION are each one
//     token; a word after "." is a name; a word known to the aggregate,
//     string-function or data-type mapper becomes tkAggFunc, tkStrFunc or
//     tkDataType; a reserved word becomes its keyword kind; anything else is
//     a name.
//   - the token list always ends with one tkEnd token (empty text, column
//     just after the last character).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "udb/common/udbTypes.h"

namespace udb {

enum TTokenKind : std::uint8_t {
  tkEnd,
  tkName,       // field, table or alias name (Text is the bare name)
  tkString,     // quoted string literal (Text is the content)
  tkNumber,     // digits and points, possibly signed
  tkParameter,  // ":name" (Text is the name)
  // punctuation
  tkLParen, tkRParen, tkComma, tkSemicolon, tkPoint,
  // operators
  tkEQ, tkNE, tkLT, tkGT, tkLE, tkGE, tkBadRelOp,
  tkPlus, tkMinus, tkStar, tkSlash, tkConcat,
  // compound words
  tkIsNull, tkIsNotNull, tkNotLike, tkNotBetween, tkNotIn, tkOrderBy, tkGroupBy, tkPrimaryKey,
  // mapper words (the word itself is kept in Text)
  tkAggFunc, tkStrFunc, tkDataType,
  // reserved words
  tkSelect, tkDistinct, tkAll, tkAsc, tkAscending, tkDesc, tkDescending, tkAnd, tkOr, tkNot,
  tkLike, tkIs, tkNull, tkFrom, tkWhere, tkGroup, tkBy, tkHaving, tkUnion, tkPlan, tkFor,
  tkUpdate, tkOrder, tkBetween, tkCase, tkAs, tkWhen, tkThen, tkNullIf, tkCoalesce, tkJoin,
  tkInner, tkOuter, tkLeft, tkRight, tkCross, tkNatural, tkFull, tkCast, tkIn, tkOn, tkUsing,
  tkEscape, tkTrue, tkFalse, tkCharacter, tkChar, tkVarChar, tkInteger, tkInt, tkAutoInc,
  tkSmallInt, tkDate, tkTime, tkTimeStamp, tkDateTime, tkDecimal, tkNumeric, tkFloat, tkBoolean,
  tkMoney, tkBlob, tkExtract, tkYear, tkMonth, tkDay, tkHour, tkMinute, tkSecond, tkCurrentTime,
  tkCurrentDate, tkCurrentTimeStamp, tkExists, tkAny, tkSome, tkInto, tkInsert, tkValues,
  tkDelete, tkSet, tkCreate, tkTable, tkAdd, tkDrop, tkAlter, tkColumn, tkUnique, tkIndex,
  tkPrimary, tkKey, tkType, tkTo, tkTemporary,
};

// Sections of an SQL statement a token can belong to.
enum TSqlSection : std::uint8_t {
  secNone, secSelect, secFrom, secWhere, secGroupBy, secHaving, secOrderBy, secPlan, secUnion,
};

struct TParserToken {
  TTokenKind Kind = tkEnd;
  TSqlSection Section = secNone;
  // For quoted tokens the text between the delimiters with doubled
  // delimiters reduced; for words and operators the text as written.
  std::string Text;
  int Line = 1;    // from 1
  int Column = 1;  // from 1, of the token's first character (a quote's delimiter)
};

using TParserTokens = std::vector<TParserToken>;

// One entry of the token table.
struct TTokenSpelling {
  const char* Spelling;  // upper case; compound tokens with one blank ("IS NOT NULL")
  TTokenKind Kind;
};

// All fixed spellings: punctuation, operators, compound words and the
// reserved words.
const std::vector<TTokenSpelling>& TokenTable();
// The spelling of `kind` from the token table; "" for kinds without a fixed
// spelling (names, strings, numbers, the end).
std::string_view TokenSpelling(TTokenKind kind);
// The reserved-word kind of `word` (any case), or tkName when it is not reserved.
TTokenKind ReservedWordKind(std::string_view word);
bool IsReservedWord(std::string_view word);

// Name mappers (word, any case, to code; -1 when unknown).
enum TAggFunction : int { afCount, afAvg, afSum, afMax, afMin };
enum TStrFunction : int { sfUpper, sfLower, sfSubstring, sfTrim };
int AggFuncCode(std::string_view word);   // TAggFuncMapper
int StrFuncCode(std::string_view word);   // TStrFuncMapper
// TDataTypeMapper: CHARACTER CHAR VARCHAR -> ftString; NUMERIC DECIMAL DEC
// FLOAT REAL "DOUBLE PRECISION" -> ftFloat; INTEGER INT -> ftInteger;
// SMALLINT -> ftSmallint; DATE, TIME, TIMESTAMP -> ftDate, ftTime,
// ftDateTime. ftUnknown when the word is not mapped.
TFieldType DataTypeOfWord(std::string_view word);

// Splits `text` into tokens (rules above). Never fails: every character ends
// up in some token.
TParserTokens Tokenize(std::string_view text);

// Cuts a statement into its sections. A filter text is one WHERE section.
class TUdbPreParser {
public:
  // Tokenizes `text`. With `isFilter` every token belongs to secWhere;
  // otherwise the section keywords (SELECT, FROM, WHERE, GROUP BY, HAVING,
  // ORDER BY, PLAN, UNION) start their sections and are not part of them.
  void PreParse(std::string_view text, bool isFilter = true);
  bool HasSection(TSqlSection section) const;
  // The tokens of `section`, ending with a tkEnd token. A section that is
  // not present raises the assertion "Invalid section request in GetSection".
  TParserTokens GetSection(TSqlSection section) const;
  const TParserTokens& Tokens() const { return FTokens; }

private:
  TParserTokens FTokens;  // all tokens, tkEnd last
};

// Text to date-time conversion used for string constants compared with date
// fields and for CAST of strings to dates:
//   1. Leading blanks are skipped; the date is the first up to three parts,
//      each a run of ASCII letters and digits, separated by runs of other
//      characters.
//   2. Parts are read in the order of settings.ShortDateFormat: Y first when
//      the format starts with Y, then D and M in format order; otherwise D
//      and M in format order, then Y.
//   3. Day: up to 2 digits. Month: up to 2 digits, or one of the short month
//      names (any case). Year: digits; below 100 goes through the century
//      window (TwoDigitYearCenturyWindow).
//   4. Valid with 2 or 3 parts read, a year, month 1..12, day 1..31 and an
//      existing date. Otherwise the text is read again as year, month, day.
//   5. For ftTime and ftDateTime targets, text after the date is read as a
//      time: up to four numbers (hour, minute, second, millisecond)
//      separated by non-digits; "PM" (or TimePMString) adds 12 to hours
//      below 12, "AM" (or TimeAMString) turns hour 12 into 0.
//   6. For ftTime targets, a text whose first number is followed by the time
//      separator (':' or settings.TimeSeparator), such as "12:05:07", is a
//      time alone and is read as one (never as the date 2012-05-07); so is a
//      text that holds no date. Only the time of day is kept.
// Failures raise EUdbDatabaseError from "TExprOptimizerMgr.ConvertStrToDateTime":
// 0x274B "Value <text> was not of the expected format yyyy-mmm-dd" for the
// date, 0x274A with the long time format for the time.
// `settings` defaults to base::FormatSettings().
base::TDateTime UdbStrToDateTime(std::string_view text, TFieldType target,
                                 const base::TFormatSettings& settings = base::FormatSettings());

}  // namespace udb
