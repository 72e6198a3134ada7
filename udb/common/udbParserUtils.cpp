/*
 * Turns filter or statement text into tokens, sorts those tokens into statement sections, and
 * converts date and time strings into base::TDateTime values. TTokenizer reads the text once from
 * start to end. It skips blanks and comments, picks a reader from the first character, and each
 * reader fills one token and moves the position forward while tracking line and column. Word kinds
 * come from the compound-word pairs, then the three mapper tables, then the reserved-word part of
 * kTokenTable. TUdbPreParser::PreParse tags each token with the section opened by the latest
 * section keyword, and GetSection copies one section out. UdbStrToDateTime splits text into up to
 * three parts for the date, falls back from locale order to year-month-day, reads any remaining
 * text as a time, and raises on failure.
 */
#include "udb/common/udbParserUtils.h"

#include <algorithm>
#include <array>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"

#define UDB_UNIT "udbParserUtils"

namespace udb {

namespace {

// Order matters here: TokenSpelling returns the first entry for a kind, and ReservedWordKind scans
// only from the SELECT entry onward. Single-word lookups therefore never match punctuation or
// compound spellings such as "IS NULL". A reserved word placed before SELECT would stop being
// recognised.
const std::vector<TTokenSpelling> kTokenTable = {
    {"(", tkLParen}, {")", tkRParen}, {",", tkComma}, {";", tkSemicolon}, {".", tkPoint},
    {"=", tkEQ}, {"<>", tkNE}, {"<", tkLT}, {">", tkGT}, {"<=", tkLE}, {">=", tkGE},
    {"+", tkPlus}, {"-", tkMinus}, {"*", tkStar}, {"/", tkSlash}, {"||", tkConcat},
    {"IS NULL", tkIsNull}, {"IS NOT NULL", tkIsNotNull}, {"NOT LIKE", tkNotLike},
    {"NOT BETWEEN", tkNotBetween}, {"NOT IN", tkNotIn}, {"ORDER BY", tkOrderBy},
    {"GROUP BY", tkGroupBy}, {"PRIMARY KEY", tkPrimaryKey},
    // Reserved words.
    {"SELECT", tkSelect}, {"DISTINCT", tkDistinct}, {"ALL", tkAll}, {"ASC", tkAsc},
    {"ASCENDING", tkAscending}, {"DESC", tkDesc}, {"DESCENDING", tkDescending}, {"AND", tkAnd},
    {"OR", tkOr}, {"NOT", tkNot}, {"LIKE", tkLike}, {"IS", tkIs}, {"NULL", tkNull},
    {"FROM", tkFrom}, {"WHERE", tkWhere}, {"GROUP", tkGroup}, {"BY", tkBy}, {"HAVING", tkHaving},
    {"UNION", tkUnion}, {"PLAN", tkPlan}, {"FOR", tkFor}, {"UPDATE", tkUpdate},
    {"ORDER", tkOrder}, {"BETWEEN", tkBetween}, {"CASE", tkCase}, {"AS", tkAs},
    {"WHEN", tkWhen}, {"THEN", tkThen}, {"NULLIF", tkNullIf}, {"COALESCE", tkCoalesce},
    {"JOIN", tkJoin}, {"INNER", tkInner}, {"OUTER", tkOuter}, {"LEFT", tkLeft},
    {"RIGHT", tkRight}, {"CROSS", tkCross}, {"NATURAL", tkNatural}, {"FULL", tkFull},
    {"CAST", tkCast}, {"IN", tkIn}, {"ON", tkOn}, {"USING", tkUsing}, {"ESCAPE", tkEscape},
    {"TRUE", tkTrue}, {"FALSE", tkFalse}, {"CHARACTER", tkCharacter}, {"CHAR", tkChar},
    {"VARCHAR", tkVarChar}, {"INTEGER", tkInteger}, {"INT", tkInt}, {"AUTOINC", tkAutoInc},
    {"SMALLINT", tkSmallInt}, {"DATE", tkDate}, {"TIME", tkTime}, {"TIMESTAMP", tkTimeStamp},
    {"DATETIME", tkDateTime}, {"DECIMAL", tkDecimal}, {"NUMERIC", tkNumeric},
    {"FLOAT", tkFloat}, {"BOOLEAN", tkBoolean}, {"MONEY", tkMoney}, {"BLOB", tkBlob},
    {"EXTRACT", tkExtract}, {"YEAR", tkYear}, {"MONTH", tkMonth}, {"DAY", tkDay},
    {"HOUR", tkHour}, {"MINUTE", tkMinute}, {"SECOND", tkSecond},
    {"CURRENT_TIME", tkCurrentTime}, {"CURRENT_DATE", tkCurrentDate},
    {"CURRENT_TIMESTAMP", tkCurrentTimeStamp}, {"EXISTS", tkExists}, {"ANY", tkAny},
    {"SOME", tkSome}, {"INTO", tkInto}, {"INSERT", tkInsert}, {"VALUES", tkValues},
    {"DELETE", tkDelete}, {"SET", tkSet}, {"CREATE", tkCreate}, {"TABLE", tkTable},
    {"ADD", tkAdd}, {"DROP", tkDrop}, {"ALTER", tkAlter}, {"COLUMN", tkColumn},
    {"UNIQUE", tkUnique}, {"INDEX", tkIndex}, {"PRIMARY", tkPrimary}, {"KEY", tkKey},
    {"TYPE", tkType}, {"TO", tkTo}, {"TEMPORARY", tkTemporary},
};
// The reserved words start at the entry of "SELECT".
std::size_t FirstReservedEntry() {
  // Computed once on first call. If no tkSelect entry existed, find_if would return end, the
  // result would equal the table size, and no word would count as reserved.
  static const std::size_t first = static_cast<std::size_t>(
      std::find_if(kTokenTable.begin(), kTokenTable.end(),
                   [](const TTokenSpelling& e) { return e.Kind == tkSelect; }) -
      kTokenTable.begin());
  return first;
}

// Code holds a TAggFunction or TStrFunction value, or a TFieldType stored as int and cast back in
// DataTypeOfWord.
struct TWordCode {
  const char* Word;
  int Code;
};
constexpr std::array<TWordCode, 5> kAggFunctions = {
    {{"COUNT", afCount}, {"AVG", afAvg}, {"SUM", afSum}, {"MAX", afMax}, {"MIN", afMin}}};
constexpr std::array<TWordCode, 4> kStrFunctions = {
    {{"UPPER", sfUpper}, {"LOWER", sfLower}, {"SUBSTRING", sfSubstring}, {"TRIM", sfTrim}}};
constexpr std::array<TWordCode, 15> kDataTypeWords = {{
    {"CHARACTER", ftString}, {"CHAR", ftString}, {"VARCHAR", ftString},
    {"NUMERIC", ftFloat}, {"DECIMAL", ftFloat}, {"DEC", ftFloat}, {"FLOAT", ftFloat},
    {"REAL", ftFloat}, {"DOUBLE PRECISION", ftFloat}, {"INTEGER", ftInteger},
    {"INT", ftInteger}, {"SMALLINT", ftSmallint}, {"DATE", ftDate}, {"TIME", ftTime},
    {"TIMESTAMP", ftDateTime},
}};

// Does a linear, case-insensitive scan and returns the first match. It returns -1 rather than 0
// because 0 is a valid code (afCount, sfUpper).
template <std::size_t N>
int LookUpWord(const std::array<TWordCode, N>& table, std::string_view word) {
  for (const TWordCode& entry : table)
    if (base::SameText(entry.Word, word)) return entry.Code;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsQuoteStart(char c) { return c == '\'' || c == '"' || c == '#' || c == '`' || c == '['; }
// Characters that end a word (besides blanks).
bool EndsWord(char c) {
  // Quote openers, ':' and '|' end a word, so "a||b" and "x:y" split into separate tokens. '.'
  // also ends a word, so "T.Field" gives name, point, name.
  switch (c) {
    case '(': case ')': case ',': case ';': case '.': case '<': case '=': case '>':
    case '+': case '-': case '*': case '/': case ':': case '|':
    case '\'': case '"': case '#': case '`': case '[':
      return true;
    default:
      return IsBlank(c);
  }
}

// Each instance is used once: Run consumes the text from FPos to the end. FText is a view, so the
// text must outlive the tokenizer.
class TTokenizer {
public:
  explicit TTokenizer(std::string_view text) : FText(text) {}

  // Line and column are taken after skipping, so they mark the token's first character. The final
  // tkEnd gets the position just after the last character.
  TParserTokens Run() {
    TParserTokens tokens;
    for (;;) {
      SkipBlanksAndComments();
      TParserToken token;
      token.Line = FLine;
      token.Column = FColumn;
      if (FPos >= FText.size()) {
        token.Kind = tkEnd;
        tokens.push_back(std::move(token));
        return tokens;
      }
      // The previous token decides this, so a word after "." stays a name even when it is
      // reserved: "T.SELECT" gives tkName "SELECT".
      const bool afterPoint = !tokens.empty() && tokens.back().Kind == tkPoint;
      ReadToken(token, afterPoint);
      tokens.push_back(std::move(token));
    }
  }

private:
  // Returns '\0' past the end, so one- or two-character lookahead needs no separate bounds check.
  char At(std::size_t pos) const { return pos < FText.size() ? FText[pos] : '\0'; }

  // Moves to `pos`, counting the line breaks and characters passed.
  void AdvanceTo(std::size_t pos) {
    // Clamped to the text end. Bytes that base::IsUtf8ContinuationByte accepts do not advance the
    // column, so a two-byte character moves the column by one.
    for (; FPos < pos && FPos < FText.size(); ++FPos) {
      if (FText[FPos] == '\n') {
        ++FLine;
        FColumn = 1;
      } else if (!base::IsUtf8ContinuationByte(FText[FPos])) {
        ++FColumn;
      }
    }
  }

  void SkipBlanksAndComments() {
    for (;;) {
      std::size_t p = FPos;
      while (p < FText.size() && IsBlank(FText[p])) ++p;
      if (At(p) == '/' && At(p + 1) == '*') {
        const std::size_t close = FText.find("*/", p + 2);
        p = close == std::string_view::npos ? FText.size() : close + 2;
      } else if (At(p) == '/' && At(p + 1) == '/') {
        const std::size_t eol = FText.find('\n', p + 2);
        p = eol == std::string_view::npos ? FText.size() : eol;
      }
      if (p == FPos) return;
      AdvanceTo(p);
    }
  }

  // Returns `pos` unchanged when the character there already ends a word.
  std::size_t WordEnd(std::size_t pos) const {
    while (pos < FText.size() && !EndsWord(FText[pos])) ++pos;
    return pos;
  }

  // The next word after blanks from `pos` (empty when something else follows).
  std::string_view PeekWord(std::size_t pos, std::size_t& end) const {
    while (pos < FText.size() && IsBlank(FText[pos])) ++pos;
    // Blanks here include CR and LF, so "IS" and "NULL" on separate lines still form one compound
    // token.
    end = WordEnd(pos);
    return FText.substr(pos, end - pos);
  }

  void ReadToken(TParserToken& token, bool afterPoint) {
    const char c = FText[FPos];
    if (IsQuoteStart(c)) return ReadQuoted(token, afterPoint);
    // These are checked before punctuation, so ".5" and "-5" become numbers rather than tkPoint or
    // tkMinus. In "a-1" the "-1" is read as one number token after the name "a".
    if (IsDigit(c) || (c == '.' && IsDigit(At(FPos + 1))) ||
        ((c == '+' || c == '-') && (IsDigit(At(FPos + 1)) || At(FPos + 1) == '.')))
      return ReadNumber(token);
    switch (c) {
      case '(': return Single(token, tkLParen);
      case ')': return Single(token, tkRParen);
      case ',': return Single(token, tkComma);
      case ';': return Single(token, tkSemicolon);
      case '.': return Single(token, tkPoint);
      case '+': return Single(token, tkPlus);
      case '-': return Single(token, tkMinus);
      case '*': return Single(token, tkStar);
      case '/': return Single(token, tkSlash);
      case '<': case '=': case '>': return ReadRelOp(token);
      case ':': return ReadParameter(token);
      case '|': return ReadBars(token);
      default: return ReadWord(token, afterPoint);
    }
  }

  void Single(TParserToken& token, TTokenKind kind) {
    token.Kind = kind;
    token.Text = std::string(1, FText[FPos]);
    AdvanceTo(FPos + 1);
  }

  // Doubling applies only to ' and ". For #, ` and [ the first closing delimiter ends the token.
  // Example: 'it''s' gives the content it's.
  void ReadQuoted(TParserToken& token, bool afterPoint) {
    const char open = FText[FPos];
    const char close = open == '[' ? ']' : open;
    const bool doubling = open == '\'' || open == '"';
    std::string content;
    std::size_t p = FPos + 1;
    bool closed = false;
    while (p < FText.size()) {
      if (FText[p] == close) {
        if (doubling && At(p + 1) == close) {
          content += close;
          p += 2;
          continue;
        }
        closed = true;
        break;
      }
      content += FText[p++];
    }
    if (!closed) {
      // The delimiter and the rest of the word form an ordinary word.
      const std::size_t end = WordEnd(FPos + 1);
      // Example: "'abc def" gives tkName "'abc", and "def" is read as the next token.
      token.Text = std::string(FText.substr(FPos, end - FPos));
      token.Kind = tkName;
      AdvanceTo(end);
      return;
    }
    token.Text = std::move(content);
    // The character right after the closing delimiter decides this case: "\"T\".F" gives tkName T,
    // then tkPoint, then F.
    const bool qualifier = At(p + 1) == '.';
    token.Kind = (open == '[' || afterPoint || qualifier) ? tkName : tkString;
    AdvanceTo(p + 1);
  }

  // Starts one past FPos so a leading sign or point stays in the text: "-1.5" gives "-1.5". The
  // points are not counted, so "1.2.3" is one number token.
  void ReadNumber(TParserToken& token) {
    std::size_t p = FPos + 1;
    while (p < FText.size() && (IsDigit(FText[p]) || FText[p] == '.')) ++p;
    token.Kind = tkNumber;
    token.Text = std::string(FText.substr(FPos, p - FPos));
    AdvanceTo(p);
  }

  // Reads greedily and then matches against table spellings. "=<", "<<" and "<>=" all end up as
  // tkBadRelOp. The six operator spellings must stay in kTokenTable for this match to work.
  void ReadRelOp(TParserToken& token) {
    std::size_t p = FPos;
    while (p < FText.size() && (FText[p] == '<' || FText[p] == '=' || FText[p] == '>')) ++p;
    token.Text = std::string(FText.substr(FPos, p - FPos));
    token.Kind = tkBadRelOp;
    for (TTokenKind kind : {tkEQ, tkNE, tkLT, tkGT, tkLE, tkGE})
      if (TokenSpelling(kind) == token.Text) token.Kind = kind;
    AdvanceTo(p);
  }

  // Text runs up to the next separator and excludes the colon. A ":" followed by a blank gives an
  // empty name, and ":1" gives the name "1".
  void ReadParameter(TParserToken& token) {
    const std::size_t end = WordEnd(FPos + 1);
    token.Kind = tkParameter;
    token.Text = std::string(FText.substr(FPos + 1, end - FPos - 1));
    AdvanceTo(end);
  }

  // Only exactly two bars are concatenation. "|" or "|||" becomes a tkName made of bars.
  void ReadBars(TParserToken& token) {
    std::size_t p = FPos;
    while (p < FText.size() && FText[p] == '|') ++p;
    token.Text = std::string(FText.substr(FPos, p - FPos));
    token.Kind = token.Text == "||" ? tkConcat : tkName;
    AdvanceTo(p);
  }

  void ReadWord(TParserToken& token, bool afterPoint) {
    std::size_t end = WordEnd(FPos);
    if (end == FPos) end = FPos + 1;  // a lone character no rule claims
    const std::string_view word = FText.substr(FPos, end - FPos);
    token.Text = std::string(word);
    if (afterPoint) {
      token.Kind = tkName;
      AdvanceTo(end);
      return;
    }
    // Two-word tokens.
    struct TPair {
      const char* First;
      const char* Second;
      TTokenKind Kind;
    };
    static constexpr TPair kPairs[] = {
        {"NOT", "LIKE", tkNotLike},   {"NOT", "BETWEEN", tkNotBetween}, {"NOT", "IN", tkNotIn},
        {"IS", "NULL", tkIsNull},     {"ORDER", "BY", tkOrderBy},       {"GROUP", "BY", tkGroupBy},
        {"PRIMARY", "KEY", tkPrimaryKey}, {"DOUBLE", "PRECISION", tkDataType},
    };
    // Looks at the next word without moving the position. A compound token's Text spans both words
    // as written, so "not   like" keeps its three blanks.
    std::size_t nextEnd = 0;
    const std::string_view next = PeekWord(end, nextEnd);
    for (const TPair& pair : kPairs) {
      if (base::SameText(word, pair.First) && base::SameText(next, pair.Second)) {
        token.Kind = pair.Kind;
        token.Text = std::string(FText.substr(FPos, nextEnd - FPos));
        AdvanceTo(nextEnd);
        return;
      }
    }
    // Needs a third word. When it is not NULL, "IS" falls through to tkIs here, and "NOT" is read
    // next as tkNot.
    if (base::SameText(word, "IS") && base::SameText(next, "NOT")) {
      std::size_t thirdEnd = 0;
      const std::string_view third = PeekWord(nextEnd, thirdEnd);
      if (base::SameText(third, "NULL")) {
        token.Kind = tkIsNotNull;
        token.Text = std::string(FText.substr(FPos, thirdEnd - FPos));
        AdvanceTo(thirdEnd);
        return;
      }
    }
    // The mapper tables are checked before reserved words, so mapped words such as CHAR, INTEGER
    // and DATE come out as tkDataType, with the word kept in Text.
    if (AggFuncCode(word) >= 0)
      token.Kind = tkAggFunc;
    else if (StrFuncCode(word) >= 0)
      token.Kind = tkStrFunc;
    else if (DataTypeOfWord(word) != ftUnknown)
      token.Kind = tkDataType;
    else
      token.Kind = ReservedWordKind(word);
    AdvanceTo(end);
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  int FColumn = 1;  // of FPos, in characters
};

// Section started by a token, secNone when the token starts none.
TSqlSection SectionStartedBy(TTokenKind kind) {
  switch (kind) {
    case tkSelect: return secSelect;
    case tkFrom: return secFrom;
    case tkWhere: return secWhere;
    case tkGroupBy: return secGroupBy;
    case tkHaving: return secHaving;
    case tkOrderBy: return secOrderBy;
    case tkPlan: return secPlan;
    case tkUnion: return secUnion;
    default: return secNone;
  }
}

}  // namespace

const std::vector<TTokenSpelling>& TokenTable() { return kTokenTable; }

// Linear scan returning the first match. It gives an empty view for kinds with no entry, such as
// tkName, tkEnd, tkBadRelOp and the mapper kinds.
std::string_view TokenSpelling(TTokenKind kind) {
  for (const TTokenSpelling& entry : kTokenTable)
    if (entry.Kind == kind) return entry.Spelling;
  return {};
}

// tkName doubles as the "not reserved" result, since names have no table entry.
TTokenKind ReservedWordKind(std::string_view word) {
  for (std::size_t i = FirstReservedEntry(); i < kTokenTable.size(); ++i)
    if (base::SameText(kTokenTable[i].Spelling, word)) return kTokenTable[i].Kind;
  return tkName;
}

bool IsReservedWord(std::string_view word) { return ReservedWordKind(word) != tkName; }

int AggFuncCode(std::string_view word) { return LookUpWord(kAggFunctions, word); }
int StrFuncCode(std::string_view word) { return LookUpWord(kStrFunctions, word); }

TFieldType DataTypeOfWord(std::string_view word) {
  // "DOUBLE PRECISION" may be written with several blanks.
  if (base::StartsText("DOUBLE", word) && word.size() > 6 && IsBlank(word[6])) {
    // Example: "double   precision" trims to "precision" and gives ftFloat. "DOUBLEX" fails the
    // blank check and goes to the table lookup.
    const std::string rest = base::Trim(word.substr(6));
    return base::SameText(rest, "PRECISION") ? ftFloat : ftUnknown;
  }
  const int code = LookUpWord(kDataTypeWords, word);
  return code < 0 ? ftUnknown : static_cast<TFieldType>(code);
}

// The tokenizer is a temporary, so `text` only needs to live for the duration of this call.
TParserTokens Tokenize(std::string_view text) { return TTokenizer(text).Run(); }

// Replaces any earlier tokens. In statement mode, tokens before the first section keyword stay
// secNone, and the tkEnd token is always kept last with secNone. Example: "SELECT a FROM t WHERE
// x=1" tags a with secSelect, t with secFrom, and x, =, 1 with secWhere. In filter mode, keywords
// such as SELECT are kept as ordinary secWhere tokens.
void TUdbPreParser::PreParse(std::string_view text, bool isFilter) {
  TParserTokens all = Tokenize(text);
  FTokens.clear();
  TSqlSection section = isFilter ? secWhere : secNone;
  for (TParserToken& token : all) {
    if (!isFilter) {
      const TSqlSection started = SectionStartedBy(token.Kind);
      if (started != secNone) {
        section = started;
        continue;
      }
    }
    token.Section = token.Kind == tkEnd ? secNone : section;
    FTokens.push_back(std::move(token));
  }
}

bool TUdbPreParser::HasSection(TSqlSection section) const {
  return std::any_of(FTokens.begin(), FTokens.end(),
                     [section](const TParserToken& t) { return t.Section == section; });
}

// A section that appears twice is returned joined: in "SELECT a UNION SELECT b" both a and b are
// secSelect, and secUnion has no tokens. The final copy of tkEnd gives the consumer an end marker;
// the assertion guarantees FTokens is non-empty.
TParserTokens TUdbPreParser::GetSection(TSqlSection section) const {
  UDB_ASSERT(section != secNone && HasSection(section), "Invalid section request in GetSection");
  TParserTokens result;
  for (const TParserToken& token : FTokens)
    if (token.Section == section) result.push_back(token);
  TParserToken end = FTokens.back();  // the tkEnd token
  end.Section = section;
  result.push_back(std::move(end));
  return result;
}

// ---------------------------------------------------------------------------
// Text to date-time conversion.

namespace {

enum TDatePart { dpDay, dpMonth, dpYear };

bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// Day, month and year order of a short date format.
std::array<TDatePart, 3> LocaleDateOrder(const base::TFormatSettings& settings) {
  // A letter missing from the format counts as positioned at the end. "dd/mm/yyyy" gives D,M,Y,
  // "m/d/yyyy" gives M,D,Y, and "yyyy-mm-dd" gives Y,M,D.
  const std::string format = base::UpperCase(settings.ShortDateFormat);
  auto position = [&](char letter) {
    const std::size_t p = format.find(letter);
    return p == std::string::npos ? format.size() : p;
  };
  const std::size_t d = position('D'), m = position('M');
  const TDatePart first = d <= m ? dpDay : dpMonth;
  const TDatePart second = d <= m ? dpMonth : dpDay;
  if (!format.empty() && format[0] == 'Y') return {dpYear, first, second};
  return {first, second, dpYear};
}

// Reads the date parts of `parts` in `order`; false when not a valid date.
bool ReadDateParts(const std::vector<std::string>& parts, const std::array<TDatePart, 3>& order,
                   const base::TFormatSettings& settings, base::TDateTime& result) {
  // Each part is read by the order entry at its index. Unread fields keep their starting values of
  // 0 or -1, which the final range check rejects.
  if (parts.size() < 2) return false;
  int day = 0, month = 0, year = -1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    int value = 0;
    switch (order[i]) {
      case dpDay:
        if (part.size() > 2 || !AllDigits(part)) return false;
        day = std::stoi(part);
        break;
      case dpMonth:
        if (part.size() <= 2) {
          if (!AllDigits(part)) return false;
          month = std::stoi(part);
        } else {
          month = 0;
          for (int m = 0; m < 12; ++m)
            if (base::SameText(part, settings.ShortMonthNames[m])) month = m + 1;
          if (month == 0) return false;
        }
        break;
      case dpYear:
        // The nine-digit limit keeps std::stoi within int range.
        if (!AllDigits(part) || part.size() > 9) return false;
        value = std::stoi(part);
        // Years below 100 are placed relative to the current year through the century window, so
        // "07" becomes a four-digit year.
        if (value < 100) {
          int currentYear, m, d;
          base::DecodeDate(base::Date(), currentYear, m, d);
          value = base::ExpandTwoDigitYear(value, currentYear,
                                           settings.TwoDigitYearCenturyWindow);
        }
        year = value;
        break;
    }
  }
  // Ranges are checked first. base::TryEncodeDate then rejects dates that do not exist, such as
  // day 31 of a 30-day month.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  return base::TryEncodeDate(year, month, day, result);
}

// Reads up to four numbers (hour, minute, second, millisecond) with AM/PM.
bool ReadTimeText(std::string_view text, const base::TFormatSettings& settings,
                  base::TDateTime& result) {
  // Non-digits are skipped and at most four numbers of up to four digits are taken; missing
  // numbers stay 0. "7:30 PM" gives hour 19, "12 AM" gives hour 0, and "12:05:07.250" gives 12, 5,
  // 7, 250.
  int numbers[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t p = 0;
  while (p < text.size() && count < 4) {
    if (!IsDigit(text[p])) {
      ++p;
      continue;
    }
    std::size_t end = p;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end - p > 4) return false;
    numbers[count++] = std::stoi(std::string(text.substr(p, end - p)));
    p = end;
  }
  if (count == 0) return false;
  const std::string upper = base::UpperCase(text);
  auto contains = [&](const std::string& marker) {
    // An empty marker is ignored, so empty TimeAMString or TimePMString settings never match. PM
    // is tested before AM.
    return !marker.empty() && upper.find(base::UpperCase(marker)) != std::string::npos;
  };
  int hour = numbers[0];
  if (contains("PM") || contains(settings.TimePMString)) {
    if (hour < 12) hour += 12;
  } else if (contains("AM") || contains(settings.TimeAMString)) {
    if (hour == 12) hour = 0;
  }
  return base::TryEncodeTime(hour, numbers[1], numbers[2], numbers[3], result);
}

// True when the first number of `text` is followed by a time separator:
// the text is written as a time ("12:05", "12:05:07.250"), not as a date.
bool StartsAsTime(std::string_view text, const base::TFormatSettings& settings) {
  // Only spaces are skipped. "12:05" returns true; "12-05" returns false because '-' is not a time
  // separator.
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  const std::size_t digits = p;
  while (p < text.size() && IsDigit(text[p])) ++p;
  return p > digits && p < text.size() && (text[p] == ':' || text[p] == settings.TimeSeparator);
}

[[noreturn]] void RaiseDateFormat(std::string_view text) {
  // The expected format in this message is fixed text and does not follow the locale.
  UdbRaise(UdbErr::InvalidDateValue, "TExprOptimizerMgr.ConvertStrToDateTime",
           UdbFormat("Value %.*s was not of the expected format %s", static_cast<int>(text.size()),
                     text.data(), "yyyy-mmm-dd"));
}

[[noreturn]] void RaiseTimeFormat(std::string_view text, const base::TFormatSettings& settings) {
  UdbRaise(UdbErr::InvalidTimeValue, "TExprOptimizerMgr.ConvertStrToDateTime",
           UdbFormat("Value %.*s was not of the expected format %s", static_cast<int>(text.size()),
                     text.data(), settings.LongTimeFormat.c_str()));
}

}  // namespace

base::TDateTime UdbStrToDateTime(std::string_view text, TFieldType target,
                                 const base::TFormatSettings& settings) {
  // Runs before the date split so "12:05:07" is read as a time instead of three date parts.
  if (target == ftTime && StartsAsTime(text, settings)) {
    base::TDateTime time = 0;
    if (ReadTimeText(text, settings, time)) return time;
    RaiseTimeFormat(text, settings);
  }
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  std::vector<std::string> parts;
  // At most three parts are taken. `p` is then left on the character after the third part, so
  // `rest` begins at the separator before any time.
  while (p < text.size() && parts.size() < 3) {
    while (p < text.size() && !IsAlnum(text[p])) ++p;
    if (p >= text.size()) break;
    std::size_t end = p;
    while (end < text.size() && IsAlnum(text[end])) ++end;
    parts.emplace_back(text.substr(p, end - p));
    p = end;
  }
  const std::string_view rest = text.substr(std::min(p, text.size()));

  base::TDateTime date = 0;
  // The locale order is tried first, then year, month, day, so an ISO-style text is still accepted
  // under a day-first locale.
  const bool dateRead = ReadDateParts(parts, LocaleDateOrder(settings), settings, date) ||
                        ReadDateParts(parts, {dpYear, dpMonth, dpDay}, settings, date);
  // With no date, an ftTime target reads the whole text as a time; every other target raises the
  // date error.
  if (!dateRead) {
    if (target == ftTime) {
      base::TDateTime time = 0;
      if (ReadTimeText(text, settings, time)) return time;
      RaiseTimeFormat(text, settings);
    }
    RaiseDateFormat(text);
  }
  // Other targets return the date alone, and any text after it is ignored.
  if (target != ftTime && target != ftDateTime) return date;
  base::TDateTime time = 0;
  // A blank rest leaves the time at 0, which is midnight. An unreadable rest raises the time
  // error, reporting the whole text.
  if (!base::Trim(rest).empty() && !ReadTimeText(rest, settings, time))
    RaiseTimeFormat(text, settings);
  // For ftTime the date part is dropped, so only the time of day is returned.
  return target == ftTime ? time : base::ComposeDateTime(date, time);
}

}  // namespace udb
