/*
 * Turns table definitions into an indented "object TTableDef ... end" text and back, and checks
 * definitions read from a catalogue. TableDefToText writes properties and item collections through
 * TTextWriter. TableDefFromText runs TLexer and TParser to build a neutral tree of named values,
 * then maps the known names, ignoring case, onto a fresh definition; that definition replaces the
 * caller's only once all of the text has been read. ValidateStoredTableDef checks identity, field
 * layout, indexes and blob settings, and fills in derived offsets and key sizes.
 * ReadStoredTableDef does both steps behind a process-wide cache keyed on the text and the
 * catalogue name.
 */
#include "udb/table/udbTableDefText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "base/StringUtils.h"
#include "udb/common/udbCommon.h"
#include "udb/index/udbBTree.h"
#include "udb/table/udbTableHeader.h"

namespace udb {

namespace {

constexpr const char* kReadContext = "TTableDef.ReadFromText";
// Nesting of objects, collections and lists a definition text may have;
// deeper text is refused rather than recursed into.
constexpr int kMaxDepth = 32;

// ===========================================================================
// Writer
// ===========================================================================

std::string StringLiteral(std::string_view s) {
  // Runs of printable bytes go between single quotes, with each quote doubled; every other byte
  // becomes a decimal #n code, and the parts are joined with no separator. For example, "a\tb"
  // becomes 'a'#9'b' and "it's" becomes 'it''s'. Bytes of 128 and above count as printable only
  // when the whole string is valid UTF-8; otherwise they are written as #n codes, which LexString
  // turns back into single bytes.
  if (s.empty()) return "''";
  const bool utf8 = base::IsValidUtf8(s);
  std::string out;
  bool quoted = false;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bool plain = c >= 32 && c != 127 && (c < 128 || utf8);
    if (plain) {
      if (!quoted) out += '\'';
      quoted = true;
      out += ch;
      if (ch == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(c);
    }
  }
  if (quoted) out += '\'';
  return out;
}

std::string FloatLiteral(double v) {
  // NaN and infinities are written as 0, since the reader's number syntax has no form for them.
  if (!std::isfinite(v)) return "0";
  return base::FloatToStr(v);
}

class TTextWriter {
public:
  // Each indent level is two spaces.
  void Line(int indent, std::string_view text) {
    FOut.append(static_cast<std::size_t>(indent) * 2, ' ');
    FOut += text;
    FOut += '\n';
  }
  void Prop(int indent, std::string_view name, std::string_view value) {
    Line(indent, std::string(name) + " = " + std::string(value));
  }
  void Int(int indent, std::string_view name, std::int64_t v) { Prop(indent, name, std::to_string(v)); }
  void Bool(int indent, std::string_view name, bool v) { Prop(indent, name, v ? "True" : "False"); }
  void Str(int indent, std::string_view name, std::string_view v) {
    Prop(indent, name, StringLiteral(v));
  }
  void Float(int indent, std::string_view name, double v) { Prop(indent, name, FloatLiteral(v)); }

  // Writes "name = <", the items, and ">" after the last "end".
  template <typename Range, typename WriteItem>
  void Collection(int indent, std::string_view name, const Range& items, WriteItem writeItem) {
    // An empty range is written as "<>" on the property line, which the reader accepts as a
    // collection with no items.
    if (items.begin() == items.end()) {
      Prop(indent, name, "<>");
      return;
    }
    Prop(indent, name, "<");
    for (const auto& item : items) {
      Line(indent + 1, "item");
      writeItem(indent + 2, item);
      Line(indent + 1, "end");
    }
    // Removes the newline after the last "end" so that the closing ">" lands on that line, giving
    // "end>". This is why the property line uses a bare "<".
    FOut.pop_back();  // ">" goes right after the last "end"
    FOut += ">\n";
  }

  std::string Take() { return std::move(FOut); }

private:
  std::string FOut;
};

// Property names here must match those in ReadKeyField. The reader skips names it does not know,
// so a renamed property would be dropped on read without an error.
void WriteKeyField(TTextWriter& w, int in, const TKeyFieldItem& k) {
  w.Str(in, "FieldName", k.FieldName);
  w.Prop(in, "DataType", FieldTypeName(k.DataType));
  w.Int(in, "FieldSize", k.FieldSize);
  w.Bool(in, "CaseInsensitive", k.CaseInsensitive);
  w.Bool(in, "Descending", k.Descending);
  w.Bool(in, "IsVariable", k.IsVariable);
  w.Int(in, "RecBufOffset", k.RecBufOffset);
  w.Int(in, "NullFlagOffset", k.NullFlagOffset);
  w.Int(in, "SizeMarkerOffset", k.SizeMarkerOffset);
  w.Int(in, "PhysicalFieldNo", k.PhysicalFieldNo);
  w.Str(in, "IndexName", k.IndexName);
  w.Bool(in, "Hidden", k.Hidden);
  w.Int(in, "KeyIndex", k.KeyIndex);
}

void WriteField(TTextWriter& w, int in, const TInternalFieldItem& f) {
  w.Str(in, "FieldName", f.FieldName);
  w.Int(in, "FieldNo", f.FieldNo);
  w.Int(in, "FieldIndex", f.FieldIndex);
  // The type is written by name; the reader turns it back through FieldTypeFromName and sets it
  // with SetDataType.
  w.Prop(in, "DataType", FieldTypeName(f.DataType()));
  w.Int(in, "FieldSize", f.FieldSize);
  w.Int(in, "NumDecimalPlaces", f.NumDecimalPlaces);
  w.Bool(in, "Required", f.Required);
  w.Int(in, "SizeMarkerOffset", f.SizeMarkerOffset);
  w.Int(in, "DataOffset", f.DataOffset);
  w.Int(in, "NullFlagOffset", f.NullFlagOffset);
  w.Bool(in, "IsVariable", f.IsVariable);
  w.Int(in, "FieldGeneratorID", f.FieldGeneratorID);
  w.Bool(in, "Hidden", f.Hidden);
  w.Prop(in, "CompressionMode", CompressionModeName(f.CompressionMode));
}

void WriteIndexDef(TTextWriter& w, int in, const TInternalIndexDef& d) {
  w.Int(in, "IndexSequence", d.IndexSequence);
  w.Str(in, "IndexName", d.IndexName);
  w.Bool(in, "Unique", d.Unique);
  w.Bool(in, "Primary", d.Primary);
  w.Bool(in, "Hidden", d.Hidden);
  w.Bool(in, "Maintained", d.Maintained);
  w.Bool(in, "Memory", d.Memory);
  w.Int(in, "MaximumKeySize", d.MaximumKeySize);
  w.Int(in, "KeyDataOffset", d.KeyDataOffset);
  w.Int(in, "IndexPageSize", d.IndexPageSize);
  w.Prop(in, "IndexKeyType", IndexKeyTypeName(d.IndexKeyType));
}

// ===========================================================================
// Reader: lexer
// ===========================================================================

enum class TTok { Eof, Ident, Integer, Float, String, Symbol, Binary };

// Int is set only for Integer tokens and Real only for Float tokens. Line is the line on which the
// token starts.
struct TToken {
  TTok Kind = TTok::Eof;
  std::string Text;        // identifier, string bytes, or the symbol
  std::int64_t Int = 0;
  double Real = 0;
  int Line = 1;
};

// Every lexer, parser and mapping failure raises InternalError with the same context. The message
// carries the line number and the reason.
[[noreturn]] void ReadError(int line, const std::string& why) {
  UdbRaise(UdbErr::InternalError, kReadContext,
           std::string(TableDefReadErrorText) + " (line " + std::to_string(line) + ": " + why + ")");
}

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// Dots are identifier characters, so a dotted name lexes as one identifier. This is also why a
// number directly followed by a dot without a digit is refused.
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class TLexer {
public:
  // The first token is lexed at once, giving one token of lookahead: Peek shows it, and Take
  // returns it and lexes the next.
  explicit TLexer(std::string_view text) : FText(text) { Advance(); }

  const TToken& Peek() const { return FToken; }
  TToken Take() {
    TToken t = std::move(FToken);
    Advance();
    return t;
  }
  int Line() const { return FToken.Line; }

private:
  // Counts newlines while skipping blanks so that each token records its line.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f') {
        break;
      }
      ++FPos;
    }
  }

  // At the end of the text the token stays Eof. A sign starts a number only when a digit or '$'
  // follows it; otherwise '+' is the concatenation symbol, and a lone '-' is an invalid character.
  void Advance() {
    SkipBlanks();
    FToken = TToken{};
    FToken.Line = FLine;
    if (FPos >= FText.size()) return;
    char c = FText[FPos];
    if (IsIdentStart(c)) {
      std::size_t start = FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      FToken.Kind = TTok::Ident;
      FToken.Text = std::string(FText.substr(start, FPos - start));
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      LexNumber();
    } else if (c == '\'' || c == '#') {
      LexString();
    } else if (c == '{') {
      LexBinary();
    } else if (std::string_view("=<>()[],:+").find(c) != std::string_view::npos) {
      FToken.Kind = TTok::Symbol;
      FToken.Text = std::string(1, c);
      ++FPos;
    } else {
      ReadError(FLine, "invalid character");
    }
  }

  // '$' introduces a hexadecimal value, which may be negated: "-$10" gives -16. Decimal text
  // becomes a Float only if it has a fraction or an exponent, and otherwise an Integer.
  void LexNumber() {
    std::size_t start = FPos;
    bool negative = false;
    if (FText[FPos] == '-' || FText[FPos] == '+') {
      negative = FText[FPos] == '-';
      ++FPos;
    }
    if (FPos < FText.size() && FText[FPos] == '$') {
      ++FPos;
      std::size_t digits = FPos;
      while (FPos < FText.size() && IsHex(FText[FPos])) ++FPos;
      std::uint64_t v = 0;
      // Hexadecimal values above 0xFFFFFFFF are refused, as is '$' with no digits.
      auto r = std::from_chars(FText.data() + digits, FText.data() + FPos, v, 16);
      if (digits == FPos || r.ec != std::errc() || v > 0xFFFFFFFFull)
        ReadError(FLine, "invalid number");
      FToken.Kind = TTok::Integer;
      FToken.Int = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
      return;
    }
    bool isFloat = false;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    // A dot starts a fraction only when a digit follows it.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    // 'e' starts an exponent only when digits follow, with an optional sign. Otherwise the
    // position goes back to the 'e', and the check below then refuses it, so "12e" is an error.
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      std::size_t mark = FPos++;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
      if (FPos < FText.size() && IsDigit(FText[FPos])) {
        isFloat = true;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      } else {
        FPos = mark;
      }
    }
    // A number must not run into identifier characters: "12abc" and "1.2.3" are both refused.
    if (FPos < FText.size() && IsIdentChar(FText[FPos])) ReadError(FLine, "invalid number");
    std::string_view body = FText.substr(start, FPos - start);
    // from_chars accepts no leading '+', so the sign is dropped; a '-' stays in the text to be
    // parsed.
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    if (isFloat) {
      double v = 0;
      if (!base::TryStrToFloat(body, v)) ReadError(FLine, "invalid number");
      FToken.Kind = TTok::Float;
      FToken.Real = v;
    } else {
      std::int64_t v = 0;
      auto r = std::from_chars(body.data(), body.data() + body.size(), v);
      // Values outside the int64 range fail in from_chars and are refused.
      if (r.ec != std::errc() || r.ptr != body.data() + body.size())
        ReadError(FLine, "invalid number");
      FToken.Kind = TTok::Integer;
      FToken.Int = v;
    }
  }

  // Binary property data: hexadecimal digits and blanks between braces.
  void LexBinary() {
    // The digits are only checked, not kept. A Binary token carries no data, so binary properties
    // reach the mapping empty.
    ++FPos;
    while (FPos < FText.size() && FText[FPos] != '}') {
      char c = FText[FPos];
      if (c == '\n') ++FLine;
      if (!IsHex(c) && c != ' ' && c != '\t' && c != '\r' && c != '\n')
        ReadError(FLine, "invalid binary data");
      ++FPos;
    }
    if (FPos >= FText.size()) ReadError(FLine, "unterminated binary data");
    ++FPos;
    FToken.Kind = TTok::Binary;
  }

  void LexString() {
    std::string out;
    // Quoted parts and #n codes written side by side form one string: 'a'#9'b' gives "a\tb". A
    // doubled quote stands for one quote, and a quoted part may not run past the end of a line. A
    // blank ends the string.
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            ReadError(FLine, "unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              out += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          out += FText[FPos++];
        }
      } else {
        ++FPos;
        int base = 10;
        if (FPos < FText.size() && FText[FPos] == '$') {
          base = 16;
          ++FPos;
        }
        std::size_t digits = FPos;
        while (FPos < FText.size() && (base == 16 ? IsHex(FText[FPos]) : IsDigit(FText[FPos])))
          ++FPos;
        std::uint32_t code = 0;
        auto r = std::from_chars(FText.data() + digits, FText.data() + FPos, code, base);
        if (digits == FPos || r.ec != std::errc() || code > 0x10FFFF)
          ReadError(FLine, "invalid character code");
        // Codes up to 0xFF become that single byte, which is how the writer's #n codes round-trip.
        // Larger codes, up to 0x10FFFF, are appended as UTF-8.
        if (code <= 0xFF)
          out += static_cast<char>(code);
        else
          base::AppendUtf8(out, code);
      }
    }
    FToken.Kind = TTok::String;
    FToken.Text = std::move(out);
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  TToken FToken;
};

// ===========================================================================
// Reader: parser into a neutral tree
// ===========================================================================

struct TProp;
// Only collections keep their contents, one property list per item. Sets, lists and binary values
// keep only their kind. Line is used in error messages.
struct TValue {
  enum class Kind { Integer, Float, String, Ident, Collection, Set, List, Binary } Type{};
  std::int64_t Int = 0;
  double Real = 0;
  std::string Text;
  std::vector<std::vector<TProp>> Items;  // collection items
  int Line = 0;
};
struct TProp {
  std::string Name;
  TValue Value;
};

// A recursive-descent parser over the lexer's single-token lookahead. Every nested object, value,
// collection item and list element adds one level of depth, and more than kMaxDepth levels is an
// error.
class TParser {
public:
  explicit TParser(std::string_view text) : FLex(text) {}

  // The root object's class name and properties; child objects are skipped.
  std::vector<TProp> ParseRoot(std::string& className) {
    // After the root object's "end", only the end of the text may follow.
    std::vector<TProp> props = ParseObject(0, className);
    if (FLex.Peek().Kind != TTok::Eof) ReadError(FLex.Line(), "text after the final end");
    return props;
  }

private:
  static bool IsObjectKeyword(const TToken& t) {
    return t.Kind == TTok::Ident && (base::SameText(t.Text, "object") ||
                                     base::SameText(t.Text, "inherited") ||
                                     base::SameText(t.Text, "inline"));
  }
  static bool IsWord(const TToken& t, std::string_view word) {
    return t.Kind == TTok::Ident && base::SameText(t.Text, word);
  }
  bool IsSymbol(char c) const {
    return FLex.Peek().Kind == TTok::Symbol && FLex.Peek().Text[0] == c;
  }
  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) ReadError(FLex.Line(), std::string("expected '") + c + "'");
    FLex.Take();
  }
  TToken ExpectIdent(const char* what) {
    if (FLex.Peek().Kind != TTok::Ident) ReadError(FLex.Line(), std::string("expected ") + what);
    return FLex.Take();
  }
  void CheckDepth(int depth) {
    if (depth > kMaxDepth) ReadError(FLex.Line(), "nesting too deep");
  }
  // Optional "[n]" after an object header or "item".
  void SkipOrderIndex() {
    // Any integer is accepted between the brackets, and the value is dropped.
    if (!IsSymbol('[')) return;
    FLex.Take();
    if (FLex.Peek().Kind != TTok::Integer) ReadError(FLex.Line(), "expected an integer");
    FLex.Take();
    ExpectSymbol(']');
  }

  // The header is either "object Name" or "object Name: Class". After the colon the class name
  // replaces the first identifier, so "object Def: TTableDef" yields TTableDef. Child objects are
  // fully parsed for syntax and then dropped.
  std::vector<TProp> ParseObject(int depth, std::string& className) {
    CheckDepth(depth);
    if (!IsObjectKeyword(FLex.Peek())) ReadError(FLex.Line(), "expected 'object'");
    FLex.Take();
    TToken first = ExpectIdent("a class name");
    className = first.Text;
    if (IsSymbol(':')) {
      FLex.Take();
      className = ExpectIdent("a class name").Text;
    }
    SkipOrderIndex();
    std::vector<TProp> props;
    for (;;) {
      const TToken& t = FLex.Peek();
      if (t.Kind == TTok::Eof) ReadError(t.Line, "missing 'end'");
      if (IsWord(t, "end")) {
        FLex.Take();
        return props;
      }
      if (IsObjectKeyword(t)) {
        std::string childClass;
        ParseObject(depth + 1, childClass);  // child components are not part of a definition
        continue;
      }
      props.push_back(ParseProperty(depth));
    }
  }

  TProp ParseProperty(int depth) {
    TProp p;
    p.Name = ExpectIdent("a property name").Text;
    ExpectSymbol('=');
    // Values are parsed one level deeper than their property, so properties inside collection
    // items also count toward the nesting limit.
    p.Value = ParseValue(depth + 1);
    return p;
  }

  TValue ParseValue(int depth) {
    CheckDepth(depth);
    TValue v;
    v.Line = FLex.Line();
    const TToken& t = FLex.Peek();
    switch (t.Kind) {
      // ReadError never returns, so this case cannot fall through.
      case TTok::Eof:
        ReadError(t.Line, "missing value");
      case TTok::Integer:
        v.Type = TValue::Kind::Integer;
        v.Int = FLex.Take().Int;
        return v;
      case TTok::Float:
        v.Type = TValue::Kind::Float;
        v.Real = FLex.Take().Real;
        return v;
      case TTok::Ident:
        v.Type = TValue::Kind::Ident;
        v.Text = FLex.Take().Text;
        return v;
      case TTok::String:
        v.Type = TValue::Kind::String;
        v.Text = FLex.Take().Text;
        // A string followed by '+' and another string is joined into one: 'ab' + 'cd' gives
        // "abcd".
        while (IsSymbol('+')) {
          FLex.Take();
          if (FLex.Peek().Kind != TTok::String) ReadError(FLex.Line(), "expected a string");
          v.Text += FLex.Take().Text;
        }
        return v;
      case TTok::Binary:
        FLex.Take();
        v.Type = TValue::Kind::Binary;
        return v;
      case TTok::Symbol:
        break;
    }
    // Only '<', '[' and '(' can start a value among the symbols; any other symbol is refused.
    char c = t.Text[0];
    if (c == '<') {
      FLex.Take();
      v.Type = TValue::Kind::Collection;
      // Items are read until '>'. Each item is "item", an optional [n], properties, then "end".
      while (!IsSymbol('>')) {
        if (!IsWord(FLex.Peek(), "item")) ReadError(FLex.Line(), "expected 'item'");
        FLex.Take();
        SkipOrderIndex();
        std::vector<TProp> item;
        for (;;) {
          if (FLex.Peek().Kind == TTok::Eof) ReadError(FLex.Line(), "missing 'end'");
          if (IsWord(FLex.Peek(), "end")) {
            FLex.Take();
            break;
          }
          item.push_back(ParseProperty(depth));
        }
        v.Items.push_back(std::move(item));
      }
      FLex.Take();
      return v;
    }
    if (c == '[') {
      FLex.Take();
      v.Type = TValue::Kind::Set;
      // A set must hold identifiers separated by commas; the elements are checked and dropped.
      if (!IsSymbol(']')) {
        for (;;) {
          ExpectIdent("a set element");
          if (!IsSymbol(',')) break;
          FLex.Take();
        }
      }
      ExpectSymbol(']');
      return v;
    }
    if (c == '(') {
      FLex.Take();
      v.Type = TValue::Kind::List;
      while (!IsSymbol(')')) ParseValue(depth + 1);
      FLex.Take();
      return v;
    }
    ReadError(t.Line, "unexpected '" + t.Text + "'");
  }

  TLexer FLex;
};

// ===========================================================================
// Reader: mapping onto the definition
// ===========================================================================

[[noreturn]] void BadValue(const TProp& p) { ReadError(p.Value.Line, "invalid value of " + p.Name); }

// Only Integer values within [min, max] pass. Anything else raises an error naming the property
// and its line.
std::int64_t AsInt(const TProp& p, std::int64_t min, std::int64_t max) {
  if (p.Value.Type != TValue::Kind::Integer || p.Value.Int < min || p.Value.Int > max) BadValue(p);
  return p.Value.Int;
}
int AsInt32(const TProp& p) {
  return static_cast<int>(AsInt(p, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()));
}
double AsFloat(const TProp& p) {
  // An integer is also accepted where a float is expected, so "CreationDate = 0" reads as 0.0.
  if (p.Value.Type == TValue::Kind::Integer) return static_cast<double>(p.Value.Int);
  if (p.Value.Type != TValue::Kind::Float) BadValue(p);
  return p.Value.Real;
}
std::string AsString(const TProp& p) {
  if (p.Value.Type != TValue::Kind::String) BadValue(p);
  return p.Value.Text;
}
bool AsBool(const TProp& p) {
  // Only the identifiers True and False are accepted, ignoring case; 1, 0 or a quoted 'True' is
  // refused.
  if (p.Value.Type == TValue::Kind::Ident) {
    if (base::SameText(p.Value.Text, "True")) return true;
    if (base::SameText(p.Value.Text, "False")) return false;
  }
  BadValue(p);
}
template <typename E>
E AsEnum(const TProp& p, bool (*fromName)(std::string_view, E&)) {
  E value{};
  // The value must be an identifier that fromName recognises; an unknown name is refused.
  if (p.Value.Type != TValue::Kind::Ident || !fromName(p.Value.Text, value)) BadValue(p);
  return value;
}
const std::vector<std::vector<TProp>>& AsCollection(const TProp& p) {
  if (p.Value.Type != TValue::Kind::Collection) BadValue(p);
  return p.Value.Items;
}

bool Is(const TProp& p, std::string_view name) { return base::SameText(p.Name, name); }

// Properties the text leaves out keep the item's defaults. Unknown names are skipped, and a
// repeated name overwrites the earlier value.
void ReadKeyField(const std::vector<TProp>& props, TKeyFieldItem& k) {
  for (const TProp& p : props) {
    if (Is(p, "FieldName")) k.FieldName = AsString(p);
    else if (Is(p, "DataType")) k.DataType = AsEnum<TFieldType>(p, FieldTypeFromName);
    else if (Is(p, "FieldSize")) k.FieldSize = AsInt32(p);
    else if (Is(p, "CaseInsensitive")) k.CaseInsensitive = AsBool(p);
    else if (Is(p, "Descending")) k.Descending = AsBool(p);
    else if (Is(p, "IsVariable")) k.IsVariable = AsBool(p);
    else if (Is(p, "RecBufOffset")) k.RecBufOffset = AsInt32(p);
    else if (Is(p, "NullFlagOffset")) k.NullFlagOffset = AsInt32(p);
    else if (Is(p, "SizeMarkerOffset")) k.SizeMarkerOffset = AsInt32(p);
    else if (Is(p, "PhysicalFieldNo")) k.PhysicalFieldNo = AsInt32(p);
    else if (Is(p, "IndexName")) k.IndexName = AsString(p);
    else if (Is(p, "Hidden")) k.Hidden = AsBool(p);
    else if (Is(p, "KeyIndex")) k.KeyIndex = AsInt32(p);
  }
}

void ReadField(const std::vector<TProp>& props, TInternalFieldItem& f) {
  for (const TProp& p : props) {
    if (Is(p, "FieldName")) f.FieldName = AsString(p);
    else if (Is(p, "FieldNo")) f.FieldNo = AsInt32(p);
    else if (Is(p, "FieldIndex")) f.FieldIndex = AsInt32(p);
    else if (Is(p, "DataType")) f.SetDataType(AsEnum<TFieldType>(p, FieldTypeFromName));
    else if (Is(p, "FieldSize")) f.FieldSize = AsInt32(p);
    else if (Is(p, "NumDecimalPlaces")) f.NumDecimalPlaces = AsInt32(p);
    else if (Is(p, "Required")) f.Required = AsBool(p);
    else if (Is(p, "SizeMarkerOffset")) f.SizeMarkerOffset = AsInt32(p);
    else if (Is(p, "DataOffset")) f.DataOffset = AsInt32(p);
    else if (Is(p, "NullFlagOffset")) f.NullFlagOffset = AsInt32(p);
    else if (Is(p, "IsVariable")) f.IsVariable = AsBool(p);
    else if (Is(p, "FieldGeneratorID")) f.FieldGeneratorID = AsInt32(p);
    else if (Is(p, "Hidden")) f.Hidden = AsBool(p);
    else if (Is(p, "CompressionMode"))
      f.CompressionMode = AsEnum<TCompressionMode>(p, CompressionModeFromName);
  }
}

void ReadIndexDef(const std::vector<TProp>& props, TInternalIndexDef& d) {
  for (const TProp& p : props) {
    if (Is(p, "IndexSequence")) d.IndexSequence = AsInt32(p);
    else if (Is(p, "IndexName")) d.IndexName = AsString(p);
    else if (Is(p, "Unique")) d.Unique = AsBool(p);
    else if (Is(p, "Primary")) d.Primary = AsBool(p);
    else if (Is(p, "Hidden")) d.Hidden = AsBool(p);
    else if (Is(p, "Maintained")) d.Maintained = AsBool(p);
    else if (Is(p, "Memory")) d.Memory = AsBool(p);
    else if (Is(p, "MaximumKeySize")) d.MaximumKeySize = AsInt32(p);
    else if (Is(p, "KeyDataOffset")) d.KeyDataOffset = AsInt32(p);
    else if (Is(p, "IndexPageSize")) d.IndexPageSize = AsInt32(p);
    else if (Is(p, "IndexKeyType")) d.IndexKeyType = AsEnum<TIndexKeyType>(p, IndexKeyTypeFromName);
  }
}

}  // namespace

// Properties are written in a fixed order, but the reader accepts them in any order.
std::string TableDefToText(const TTableDefProperties& def) {
  TTextWriter w;
  w.Line(0, "object TTableDef");
  w.Int(1, "TableID", def.TableID);
  w.Int(1, "OwnerFlag", def.OwnerFlag);
  w.Str(1, "TableName", def.TableName);
  w.Str(1, "AltName", def.AltName);
  w.Str(1, "Version", def.Version);
  w.Str(1, "OS", def.OS);
  w.Float(1, "CreationDate", def.CreationDate);
  w.Float(1, "LastModDate", def.LastModDate);
  w.Str(1, "CreatedBy", def.CreatedBy);
  w.Str(1, "Password", def.Password);
  w.Bool(1, "Encrypted", def.Encrypted);
  w.Int(1, "SecurityLevel", def.SecurityLevel);
  w.Bool(1, "Memory", def.Memory);
  w.Int(1, "RecordSize", def.RecordSize);
  w.Int(1, "DefaultBlobSize", def.DefaultBlobSize);
  w.Bool(1, "UsesBlobs", def.UsesBlobs);
  w.Prop(1, "SortOrder", SortOrderName(def.SortOrder));
  w.Bool(1, "InternalTable", def.InternalTable);
  w.Prop(1, "EncryptionLevel", EncryptionLevelName(def.EncryptionLevel));
  w.Collection(1, "KeyFields", def.KeyFields,
               [&w](int in, const TKeyFieldItem& k) { WriteKeyField(w, in, k); });
  w.Collection(1, "InternalFields", def.InternalFields,
               [&w](int in, const TInternalFieldItem& f) { WriteField(w, in, f); });
  w.Collection(1, "InternalIndexDefs", def.InternalIndexDefs,
               [&w](int in, const TInternalIndexDef& d) { WriteIndexDef(w, in, d); });
  w.Bool(1, "BlobCompression", def.BlobCompression);
  w.Line(0, "end");
  return w.Take();
}

// The text is read into a fresh TTableDefProperties, so any error leaves def unchanged. Properties
// missing from the text keep that type's defaults, and unknown property names are ignored.
void TableDefFromText(std::string_view text, TTableDefProperties& def) {
  TParser parser(text);
  std::string className;
  std::vector<TProp> props = parser.ParseRoot(className);
  // The class name is checked only after the whole text has parsed.
  if (!base::SameText(className, "TTableDef")) ReadError(1, "not a TTableDef");

  TTableDefProperties result;
  for (const TProp& p : props) {
    if (Is(p, "TableID")) result.TableID = AsInt32(p);
    else if (Is(p, "OwnerFlag")) result.OwnerFlag = static_cast<std::uint32_t>(AsInt(p, 0, 0xFFFFFFFFll));
    else if (Is(p, "TableName")) result.TableName = AsString(p);
    else if (Is(p, "AltName")) result.AltName = AsString(p);
    else if (Is(p, "Version")) result.Version = AsString(p);
    else if (Is(p, "OS")) result.OS = AsString(p);
    else if (Is(p, "CreationDate")) result.CreationDate = AsFloat(p);
    else if (Is(p, "LastModDate")) result.LastModDate = AsFloat(p);
    else if (Is(p, "CreatedBy")) result.CreatedBy = AsString(p);
    else if (Is(p, "Password")) result.Password = AsString(p);
    else if (Is(p, "Encrypted")) result.Encrypted = AsBool(p);
    else if (Is(p, "SecurityLevel")) result.SecurityLevel = AsInt32(p);
    else if (Is(p, "Memory")) result.Memory = AsBool(p);
    else if (Is(p, "RecordSize")) result.RecordSize = AsInt32(p);
    else if (Is(p, "DefaultBlobSize")) result.DefaultBlobSize = AsInt32(p);
    else if (Is(p, "UsesBlobs")) result.UsesBlobs = AsBool(p);
    else if (Is(p, "SortOrder")) result.SortOrder = AsEnum<TSortOrder>(p, SortOrderFromName);
    else if (Is(p, "InternalTable")) result.InternalTable = AsBool(p);
    else if (Is(p, "EncryptionLevel"))
      result.EncryptionLevel = AsEnum<TEncryptionLevel>(p, EncryptionLevelFromName);
    else if (Is(p, "BlobCompression")) result.BlobCompression = AsBool(p);
    else if (Is(p, "KeyFields")) {
      // Cleared first, so a repeated collection property replaces the earlier one rather than
      // appending to it.
      result.KeyFields.clear();
      for (const auto& item : AsCollection(p)) {
        TKeyFieldItem k;
        ReadKeyField(item, k);
        result.KeyFields.push_back(std::move(k));
      }
    } else if (Is(p, "InternalFields")) {
      result.InternalFields.Clear();
      for (const auto& item : AsCollection(p)) ReadField(item, result.InternalFields.Add());
      // A field's index is its place in the record: 0 .. count - 1, each once.
      std::vector<bool> seen(static_cast<std::size_t>(result.InternalFields.Count()), false);
      for (const TInternalFieldItem& f : result.InternalFields) {
        if (f.FieldIndex < 0 || f.FieldIndex >= result.InternalFields.Count() ||
            seen[static_cast<std::size_t>(f.FieldIndex)])
          BadValue(p);
        seen[static_cast<std::size_t>(f.FieldIndex)] = true;
      }
    } else if (Is(p, "InternalIndexDefs")) {
      result.InternalIndexDefs.clear();
      for (const auto& item : AsCollection(p)) {
        TInternalIndexDef d;
        ReadIndexDef(item, d);
        result.InternalIndexDefs.push_back(std::move(d));
      }
    }
  }
  def = std::move(result);
}

// ===========================================================================
// Validation of stored definitions
// ===========================================================================

namespace {

constexpr const char* kValidateContext = "TTableDef.Validate";
constexpr int kMaxStringFieldSize = 0xFFFF;  // what a 2-byte size marker can count

// Every validation failure raises InternalError with context "TTableDef.Validate" and the reason
// in brackets.
[[noreturn]] void Invalid(const std::string& why) {
  UdbRaise(UdbErr::InternalError, kValidateContext, std::string(TableDefReadErrorText) + " (" + why + ")");
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// An empty catalogue name skips the name check. A name starting with '$' marks a system table: its
// identifier must lie in [SystemIdentifierBase, SystemIdentifierBase + SlotCount), and user tables
// use UserIdentifierBase in the same way. InternalTable must match the system flag, and in-memory
// tables are refused.
void ValidateIdentity(const TTableDefProperties& def, std::string_view catalogueName) {
  if (!catalogueName.empty() && !base::SameText(def.TableName, catalogueName))
    Invalid("the catalogue record of " + Quoted(catalogueName) + " holds the definition of " +
            Quoted(def.TableName));
  const bool system = !def.TableName.empty() && def.TableName.front() == '$';
  const TTableId base = system ? TTableHeaderMgr::SystemIdentifierBase : TTableHeaderMgr::UserIdentifierBase;
  if (def.TableID < base || def.TableID >= base + TTableHeaderMgr::SlotCount)
    Invalid(UdbFormat("table identifier %d is not one of a %s table", def.TableID, system ? "system" : "user"));
  if (def.InternalTable != system)
    Invalid(system ? "a system table not marked internal" : "a user table marked internal");
  if (def.Memory) Invalid("an in-memory table in a catalogue");
}

// Strings must be 1 to 0xFFFF bytes, byte fields at least 1, and every other type exactly its
// stored size. A field is variable exactly when it is a string.
void ValidateFields(TTableDefProperties& def) {
  TInternalFields& fields = def.InternalFields;
  if (fields.Empty()) Invalid("no fields");
  for (const TInternalFieldItem& f : fields) {
    const TFieldType type = f.DataType();
    if (!IsStorableFieldType(type)) Invalid("field " + Quoted(f.FieldName) + " has no type a record can hold");
    bool sizeOk;
    if (type == ftString)
      sizeOk = f.FieldSize >= 1 && f.FieldSize <= kMaxStringFieldSize;
    else if (type == ftBytes)
      sizeOk = f.FieldSize >= 1;
    else
      sizeOk = f.FieldSize == StoredFieldSize(type);
    if (!sizeOk) Invalid(UdbFormat("field %s has the invalid size %d", Quoted(f.FieldName).c_str(), f.FieldSize));
    if (f.IsVariable != (type == ftString))
      Invalid("field " + Quoted(f.FieldName) + (f.IsVariable ? " is variable" : " is not variable"));
  }

  // The default layout is computed on a copy. Errors from SetDefaultOffsets become validation
  // errors that carry their custom text, or what() when that text is empty.
  TInternalFields layout = fields;
  try {
    layout.SetDefaultOffsets();
  } catch (const EUdbDatabaseError& e) {
    Invalid(e.CustomText().empty() ? e.what() : e.CustomText());
  }
  const int size = layout.RecordSize();
  if (def.RecordSize == 0) {
    // A definition without a record size has always taken its fields' layout.
    fields = layout;
    def.RecordSize = size;
    return;
  }
  // A stored record size must equal the computed layout's size, but the stored offsets are kept
  // rather than replaced by that layout.
  if (def.RecordSize != size) Invalid(UdbFormat("record size %d, its fields give %d", def.RecordSize, size));

  // The stored offsets are the ones the records were written with: each must
  // lie inside the record, behind the header and the null flags.
  const std::int64_t slotsStart = RecHeaderSize + fields.Count();
  // With a header of H bytes and two fields, null flags must lie in [H, H+2). Data and size
  // markers start at H+2, and a variable field's 2-byte marker must end at or before its data.
  for (int i = 0; i < fields.Count(); ++i) {
    TInternalFieldItem& f = fields.Items(i);
    const bool inside =
        f.NullFlagOffset >= RecHeaderSize && f.NullFlagOffset < slotsStart && f.DataOffset >= slotsStart &&
        std::int64_t{f.DataOffset} + f.FieldSize <= size &&
        (!f.IsVariable ||
         (f.SizeMarkerOffset >= slotsStart && std::int64_t{f.SizeMarkerOffset} + 2 <= f.DataOffset));
    if (!inside)
      Invalid(UdbFormat("field %s lies outside the record of %d bytes (null flag %d, size marker %d, data %d)",
                        Quoted(f.FieldName).c_str(), size, f.NullFlagOffset, f.SizeMarkerOffset, f.DataOffset));
    // Fixed-size fields get size marker 0, and FieldNo is renumbered to the field's position.
    if (!f.IsVariable) f.SizeMarkerOffset = 0;
    f.FieldNo = i;
  }
}

// A stored table needs between one and MaxIndexEntries index definitions, the number of entries a
// table header holds.
void ValidateIndexes(TTableDefProperties& def) {
  const auto count = def.InternalIndexDefs.size();
  if (count == 0) Invalid("no index");
  if (count > static_cast<std::size_t>(TTableHeader::MaxIndexEntries))
    Invalid(UdbFormat("%d indexes, at most %d fit a table header", static_cast<int>(count),
                      TTableHeader::MaxIndexEntries));

  // Key fields take their layout from their fields, as a session opening the
  // table does.
  for (TKeyFieldItem& key : def.KeyFields) {
    // Each key field must name an existing field of an indexable type. It then takes that field's
    // type, size, offsets and number, as set by ValidateFields.
    const TInternalFieldItem* field = def.InternalFields.FindField(key.FieldName);
    if (field == nullptr) Invalid("key field " + Quoted(key.FieldName) + " names no field");
    if (!IsKeyFieldType(field->DataType()))
      Invalid("key field " + Quoted(key.FieldName) + " is of a type that cannot be indexed");
    key.DataType = field->DataType();
    key.FieldSize = field->FieldSize;
    key.IsVariable = field->IsVariable;
    key.RecBufOffset = field->DataOffset;
    key.NullFlagOffset = field->NullFlagOffset;
    key.SizeMarkerOffset = field->SizeMarkerOffset;
    key.PhysicalFieldNo = field->FieldNo;
  }

  // Which key fields each index gets once orphans are fitted (as on open).
  TTableDef fitted;
  // Fitting happens on a scratch TTableDef, so def's own key fields are left as stored.
  fitted.KeyFields = def.KeyFields;
  fitted.InternalIndexDefs = def.InternalIndexDefs;
  fitted.FitKeyFieldsToIndexes();
  for (TInternalIndexDef& index : def.InternalIndexDefs) {
    // Every index must use the default node size.
    if (index.IndexPageSize != DefaultIndexPageSize)
      Invalid(UdbFormat("index %s has the node size %d", Quoted(index.IndexName).c_str(), index.IndexPageSize));
    const TKeyFields keys = fitted.KeyFieldsOf(index.IndexName);
    if (keys.size() > static_cast<std::size_t>(MaxIndexKeyFields))
      Invalid(UdbFormat("index %s has %d key fields", Quoted(index.IndexName).c_str(), static_cast<int>(keys.size())));
    int keyDataOffset = 0;
    int maximumKeySize = 0;
    // KeyDataOffset and MaximumKeySize are recomputed from the fitted keys, replacing the stored
    // values. Keys over MaxKeySizeLimit bytes are refused.
    ComputeKeySizes(keys, keyDataOffset, maximumKeySize);
    if (maximumKeySize > MaxKeySizeLimit)
      Invalid(UdbFormat("index %s has keys of %d bytes", Quoted(index.IndexName).c_str(), maximumKeySize));
    index.KeyDataOffset = keyDataOffset;
    index.MaximumKeySize = maximumKeySize;
  }
}

// Nothing is checked without blob fields and without UsesBlobs. Blob fields require UsesBlobs, and
// UsesBlobs alone still requires DefaultBlobSize to lie within [MinBlockSize, MaxBlockSize].
void ValidateBlobStore(const TTableDefProperties& def) {
  if (!def.InternalFields.HasBlobs() && !def.UsesBlobs) return;
  if (!def.UsesBlobs) Invalid("blob fields without UsesBlobs");
  if (def.DefaultBlobSize < static_cast<int>(MinBlockSize) || def.DefaultBlobSize > static_cast<int>(MaxBlockSize))
    Invalid(UdbFormat("blob block size %d", def.DefaultBlobSize));
}

}  // namespace

// Order matters: ValidateIndexes copies the offsets and field numbers that ValidateFields has just
// checked or filled in.
void ValidateStoredTableDef(TTableDefProperties& def, std::string_view catalogueName) {
  ValidateIdentity(def, catalogueName);
  ValidateFields(def);
  ValidateIndexes(def);
  ValidateBlobStore(def);
}

namespace {

// Definitions read from catalogue texts, kept for the process: every
// connection reads a table's catalogue record under its access bracket when
// it opens the table, but reading and checking the same text again gives the
// same definition (the result depends on nothing but the text and the name it
// is checked against). The whole text is the key, so a definition changed by
// any connection or process is a different text and read afresh, and equal
// texts give equal definitions whichever file they come from.
class TStoredDefCache {
public:
  // A hit needs the hash, the name and the whole text to be equal; the hash only skips most full
  // comparisons. The entry is copied out, and its LastUse moves to the newest clock value.
  bool Find(std::size_t hash, std::string_view name, std::string_view text, TTableDefProperties& def) {
    std::lock_guard<std::mutex> lock(FGuard);
    for (TEntry& e : FEntries) {
      if (e.Hash != hash || e.Name != name || e.Text != text) continue;
      e.LastUse = ++FClock;
      def = e.Def;
      ++FHits;
      return true;
    }
    return false;
  }

  void Store(std::size_t hash, std::string_view name, std::string_view text, const TTableDefProperties& def) {
    // Texts over MaxTextBytes are never cached, so they are parsed and validated on every read.
    if (text.size() > MaxTextBytes) return;
    std::lock_guard<std::mutex> lock(FGuard);
    // Find and Store take the lock separately, so two threads can read the same text at once; an
    // entry already present is not added twice.
    for (const TEntry& e : FEntries)
      if (e.Hash == hash && e.Name == name && e.Text == text) return;
    // When the cache is full, the entry with the smallest LastUse is evicted, found by a linear
    // scan over at most 64 entries.
    if (FEntries.size() >= MaxEntries) {
      auto oldest = FEntries.begin();
      for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
        if (it->LastUse < oldest->LastUse) oldest = it;
      FEntries.erase(oldest);
    }
    FEntries.push_back(TEntry{hash, std::string(name), std::string(text), def, ++FClock});
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(FGuard);
    FEntries.clear();
    FHits = 0;
  }

  std::size_t Hits() {
    std::lock_guard<std::mutex> lock(FGuard);
    return FHits;
  }

  // A process opens a handful of tables (a journal has about a dozen with
  // its system tables); definitions are a few kilobytes of text.
  static constexpr std::size_t MaxEntries = 64;
  static constexpr std::size_t MaxTextBytes = 256 * 1024;

private:
  // LastUse comes from FClock, which rises on each hit and each store.
  struct TEntry {
    std::size_t Hash;
    std::string Name;
    std::string Text;
    TTableDefProperties Def;
    std::uint64_t LastUse;
  };
  std::mutex FGuard;
  std::vector<TEntry> FEntries;
  std::uint64_t FClock = 0;
  std::size_t FHits = 0;
};

TStoredDefCache& StoredDefCache() {
  // A function-local static, constructed on first use.
  static TStoredDefCache cache;
  return cache;
}

}  // namespace

// The catalogue name is part of the key because validation checks the definition's name against
// it. The cached definition is the validated one, so a hit skips both parsing and validation. A
// text that fails is never stored, and def is left unchanged.
void ReadStoredTableDef(std::string_view text, TTableDefProperties& def, std::string_view catalogueName) {
  TStoredDefCache& cache = StoredDefCache();
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (cache.Find(hash, catalogueName, text, def)) return;
  TTableDefProperties read;
  // Either call may raise, leaving the cache and def untouched.
  TableDefFromText(text, read);
  ValidateStoredTableDef(read, catalogueName);
  cache.Store(hash, catalogueName, text, read);
  def = std::move(read);
}

// Also resets the hit counter to 0.
void UdbClearStoredTableDefCache() { StoredDefCache().Clear(); }

std::size_t UdbStoredTableDefCacheHits() { return StoredDefCache().Hits(); }

}  // namespace udb
