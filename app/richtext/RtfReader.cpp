/*
 * Loads RTF into a QTextDocument. Run pulls tokens from the tokenizer and dispatches them. A stack
 * of TGroup copies holds the destination and the character and paragraph state of each brace
 * group, so closing a group restores its parent's state. Text bytes build up in FPendingBytes and
 * FPendingText and go to the cursor with the current character format whenever a control word or
 * group boundary arrives. Font, colour and list tables, pictures and bookmarks collect into member
 * state and are committed when their group pops. Tables grow cell by cell through EnsureContext,
 * FinishRow and CloseTable, and Finish stores the page set-up and bookmarks.
 */
#include "app/richtext/RtfReader.h"

#include "app/richtext/RichTextTypes.h"
#include "app/richtext/RtfCodePage.h"
#include "app/richtext/RtfTokenizer.h"
#include "app/richtext/TextBookmarks.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using RichUnits::TwipsToPixels;

// Limits applied to numbers read from the input.
constexpr int kMaxTwips = 31680;       // 22 in: indents, spacing, tab stops
// Used both when \cellx definitions are collected and when cells advance in EnsureContext.
constexpr int kMaxCellsPerRow = 63;
constexpr int kMaxTabs = 64;
constexpr int kMaxImagePixels = 10000; // shown width or height

// Selects which handler receives the words and bytes of the current group.
enum class TDest {
  Text,               // document text
  FontTable,
  ColorTable,
  ListTable,
  List,
  ListLevel,
  LevelText,
  ListOverrideTable,
  ListOverride,
  Pict,
  BkmkStart,
  BkmkEnd,
  FieldInst,
  Pn,                 // Word 6 paragraph numbering properties
};

// Holds raw RTF values (font and colour indices, half-points). CharFormat resolves them against
// the font and colour tables when text is inserted.
struct TCharState {
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  bool Hidden = false, Protected = false;
  int VAlign = 0;      // 0 normal, 1 superscript, 2 subscript
  int Font = -1;       // font table index; -1: \deff
  int SizeHalf = 24;   // half-points
  int Fore = 0, Back = 0;  // colour table index; 0: automatic
  // Kept across \plain, so a formatting reset inside a link result does not drop the link.
  QString Href;        // link target inside a HYPERLINK field result
};

struct TParaState {
  int Align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  // Sl is in twips. A negative Sl means exact line height, and a positive one means at-least
  // height.
  int Li = 0, Ri = 0, Fi = 0, Sb = 0, Sa = 0, Sl = 0;  // twips
  bool SlMult = false;
  int Ls = 0, Ilvl = 0;
  // Holds a QTextListFormat::Style value as an int, so that 0 can mean "not a list item".
  int PnStyle = 0;  // QTextListFormat::Style of a \pn list item; 0: none
  bool InTable = false;
  bool PageBreakBefore = false;
  int Shading = 0;  // colour table index of \cbpat
  QList<QTextOption::Tab> Tabs;
  // The type for the next \tx or \tb only; it returns to LeftTab after each stop.
  QTextOption::TabType PendingTabType = QTextOption::LeftTab;
};

struct TGroup {
  TDest Dest = TDest::Text;
  TCharState Char;
  TParaState Para;
  int Uc = 1;
  int Field = -1;  // index into FFields of the enclosing field
};

// Name is the decoded font name. CodePage is stored as read, and 0 is resolved to the document's
// code page at lookup.
struct TFontEntry {
  QString Name;
  int CodePage = 0;  // 0: the document's
};

// Holds the nine levels of one \list. By default every level is a bullet list (nfc 23 with
// U+2022), which StyleOfNfc maps to a disc.
struct TListDef {
  std::array<int, 9> Nfc;
  std::array<char16_t, 9> Bullet;
  TListDef() {
    Nfc.fill(23);
    Bullet.fill(0x2022);
  }
};

// Collects the \cl... words that precede each \cellx. Border widths start at 1 pixel when a side
// is named and may then be changed by \brdrw.
struct TCellDef {
  int Right = 0;                         // \cellx, twips
  std::array<double, 4> Border{};        // top, left, bottom, right; pixels
  std::array<int, 4> BorderColor{};      // colour table index
  int Shading = 0;
  uint8_t Merge = 0;                     // TMergeFlag bits
};

enum TMergeFlag : uint8_t { kHFirst = 1, kHMerge = 2, kVFirst = 4, kVMerge = 8 };

// Data accumulates hex-decoded or \bin bytes. HighNibble is -1 when no half byte is waiting for
// its partner.
struct TPict {
  QByteArray Data;
  int HighNibble = -1;
  const char* Format = nullptr;  // QImage format name; nullptr: let QImage guess
  bool Unsupported = false;      // a metafile or bitmap kind we do not decode
  // Goal sizes are in twips. Scales are percentages.
  int GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
};

// Maps \levelnfc to a Qt list style. For bullet levels (23, 255), the bullet character picks the
// shape: 'o' gives ListCircle, 0xA7 gives ListSquare, and anything else gives ListDisc. Any
// unknown format becomes decimal.
QTextListFormat::Style StyleOfNfc(int nfc, char16_t bullet) {
  switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23:
    case 255:
      if (bullet == u'o' || bullet == 0x25CB || bullet == 0x25E6) return QTextListFormat::ListCircle;
      if (bullet == 0x25AA || bullet == 0x25A0 || bullet == 0xA7 || bullet == 0xF0A7) return QTextListFormat::ListSquare;
      return QTextListFormat::ListDisc;
    default: return QTextListFormat::ListDecimal;
  }
}

QString HrefOfField(const QString& instruction) {
  const QString inst = instruction.trimmed();
  if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
  // Nine is the length of "HYPERLINK".
  QString rest = inst.mid(9).trimmed();
  QString prefix;
  if (rest.startsWith(QLatin1String("\\l"))) {
    prefix = QStringLiteral("#");
    rest = rest.mid(2).trimmed();
  }
  if (rest.startsWith(u'"')) {
    const int close = rest.indexOf(u'"', 1);
    return prefix + (close > 0 ? rest.mid(1, close - 1) : rest.mid(1));
  }
  return prefix + rest.section(u' ', 0, 0);
}

class TReader {
public:
  // The cursor starts at the beginning of the document, which Read has already cleared.
  TReader(const QByteArray& rtf, QTextDocument* doc) : FTok(rtf), FDoc(doc), FCursor(doc) {}
  void Run();

private:
  // Requires a non-empty stack. Run returns before dispatching any word, symbol or byte while the
  // stack is empty.
  TGroup& Top() { return FStack.back(); }

  // Token handling.
  void OpenGroup();
  void CloseGroup();
  // commit is false when SkipRestOfGroup drops a group, so nothing read there is committed.
  void PopGroup(bool commit);
  void SkipRestOfGroup();
  void HandleWord(const TRtfToken& t);
  bool HandleDestinationWord(const QByteArray& w);
  // The words of each destination.
  void HandleFontTableWord(const QByteArray& w, int param);
  void HandleColorTableWord(const QByteArray& w, int param);
  void HandleListWord(const QByteArray& w, int param);
  void HandleListOverrideWord(const QByteArray& w, int param);
  void HandlePictWord(const QByteArray& w, int param);
  void HandlePnWord(const QByteArray& w);
  // The words of the document text, by kind; each returns false for a word
  // that is not its kind.
  void HandleTextWord(const TRtfToken& t);
  bool HandleDocumentWord(const QByteArray& w, int param);
  bool HandleCharacterWord(const TRtfToken& t);
  bool HandleSpecialCharacterWord(const QByteArray& w);
  bool HandleParagraphWord(const TRtfToken& t);
  bool HandleTableWord(const QByteArray& w, const TRtfToken& t);
  void HandleSymbol(char symbol);
  void HandleByte(uint8_t byte, bool hex);
  void HandleUnicode(int value);
  void AppendChar(QChar c);

  // Text output.
  int CurrentCodePage();
  void DecodePendingBytes();
  void FlushText();
  QTextCharFormat CharFormat();
  QColor ColorAt(int index) const;
  void EnsureContext(bool inTable);
  void EndParagraph();
  void ApplyBlockFormat();
  QTextList* ListFor(const TParaState& p);

  // Tables.
  void StartTable();
  void FinishRow();
  void CloseTable();

  // Destination commits.
  void CommitFont();
  void CommitColor();
  void CommitPicture();
  void CommitBookmark(bool start);
  void Finish();

  TRtfTokenizer FTok;
  QTextDocument* FDoc;
  QTextCursor FCursor;
  std::vector<TGroup> FStack;
  int FOverflow = 0;        // groups opened beyond kMaxDepth, not tracked
  int FUcSkip = 0;          // fallback characters still to skip after \uN
  // Set by \*. Any token other than a control word clears it, so it only applies to the word right
  // after it.
  bool FStarPending = false;
  // Set when the outermost group closes or the input runs out inside a skipped group. Run then
  // stops reading.
  bool FEnded = false;

  // Document tables.
  int FDocCodePage = RtfCodePage::kDefault;
  int FDefFont = 0;
  QMap<int, TFontEntry> FFonts;
  int FFontIndex = 0;
  int FFontCodePage = 0;
  QString FFontName;
  // Bytes of the current font name that have not yet been decoded. They are decoded with the
  // font's own code page, or with the document's when the font has none.
  QByteArray FFontBytes;
  bool FFontPending = false;
  QList<QColor> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  // Distinguishes an entry with no colour words, which becomes an invalid colour meaning
  // "automatic", from explicit black.
  bool FColorSet = false;
  QMap<int, TListDef> FListDefs;   // by \listid
  TListDef FCurList;
  int FCurListId = 0;
  int FCurLevel = 0;
  int FCurLevelNfc = 23;
  QString FCurLevelText;
  // An \ls with no override entry is looked up as a \listid of the same number.
  QMap<int, int> FOverrides;       // \ls -> \listid
  int FOverrideListId = 0, FOverrideLs = 0;
  TPageSetup FPage;

  // Text in progress.
  QByteArray FPendingBytes;
  // The code page FPendingBytes must be decoded with. A change of code page decodes the buffer
  // first.
  int FPendingCodePage = 0;
  QString FPendingText;
  bool FPendingPar = false;        // a paragraph ended; its successor not yet made
  bool FBlockAfterPage = false;    // the next paragraph starts a page
  QMap<QPair<int, int>, QTextList*> FLists;  // (\ls, \ilvl) -> list
  QTextList* FPnList = nullptr;
  int FPnStyle = 0;
  // A \pn paragraph continues FPnList only when it is the block right after this one.
  int FPnBlock = -1;               // block number of the last \pn item

  // Table in progress.
  QTextTable* FTable = nullptr;
  int FRow = 0, FCol = 0;
  // Set by \row and \cell. They make the next content move to a new row or the next cell.
  bool FRowDone = false, FCellDone = false;
  // The cell definitions from \cellx since the last \trowd. Rows without their own \trowd reuse
  // them.
  std::vector<TCellDef> FRowDefs;
  TCellDef FCellDef;
  int FBorderSide = -1;            // 0..3: cell side the \brdr words describe
  // Merge flags per row and column, applied all at once in CloseTable.
  std::vector<std::vector<uint8_t>> FMerges;

  // Other destinations.
  TPict FPict;
  QString FBookmarkName;
  QMap<QString, QTextCursor> FBookmarkStarts, FBookmarkEnds;
  // Names in the order of their first \bkmkstart; Finish adds bookmarks in this order.
  QStringList FBookmarkOrder;
  // Instruction text of each \field, indexed by TGroup::Field.
  std::vector<QString> FFields;
};

// Reads until the outermost group closes or the tokens run out. Finish then runs in both cases, so
// truncated input still yields a finished document.
void TReader::Run() {
  while (!FEnded) {
    const TRtfToken t = FTok.Next();
    if (t.Kind == TRtfToken::kEnd) break;
    if (FStarPending && t.Kind != TRtfToken::kControlWord) FStarPending = false;
    switch (t.Kind) {
      case TRtfToken::kGroupOpen: OpenGroup(); break;
      case TRtfToken::kGroupClose: CloseGroup(); break;
      case TRtfToken::kControlWord:
        // Tokens before the first '{' are ignored.
        if (FStack.empty()) break;
        if (FUcSkip > 0) {
          --FUcSkip;
          if (t.Word == "bin") FTok.ReadBinary(t.Param);
          break;
        }
        HandleWord(t);
        break;
      case TRtfToken::kControlSymbol:
        if (FStack.empty()) break;
        if (FUcSkip > 0) {
          --FUcSkip;
          break;
        }
        HandleSymbol(t.Symbol);
        break;
      case TRtfToken::kHexByte:
      case TRtfToken::kText:
        if (FStack.empty()) break;
        if (FUcSkip > 0) {
          --FUcSkip;
          break;
        }
        HandleByte(t.Byte, t.Kind == TRtfToken::kHexByte);
        break;
      case TRtfToken::kEnd: break;
    }
  }
  Finish();
}

void TReader::OpenGroup() {
  FUcSkip = 0;
  if (FStack.empty()) {
    FStack.emplace_back();
    return;
  }
  // Pending text is flushed before the group changes state, so it keeps the format it was typed
  // in.
  FlushText();
  // Groups deeper than kMaxDepth are only counted and not pushed. Words inside them change the top
  // group's state directly.
  if (FStack.size() >= static_cast<size_t>(TRtfReader::kMaxDepth)) {
    ++FOverflow;
    return;
  }
  FStack.push_back(FStack.back());
}

// Closing the root group ends the document. Anything after its '}' is never read, including extra
// closing braces.
void TReader::CloseGroup() {
  FUcSkip = 0;
  if (FStack.empty()) return;
  FlushText();
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  if (FStack.size() == 1) {
    FEnded = true;  // the outermost group closed: the document ends
    return;
  }
  PopGroup(true);
}

// The popped group is copied before pop_back, so its state can still be read. Callers only pop
// while the stack holds more than one group, so parent is valid.
void TReader::PopGroup(bool commit) {
  const TGroup popped = FStack.back();
  FStack.pop_back();
  TGroup& parent = FStack.back();
  if (!commit) return;
  // Fires for each inner {\fN ...} group and for the table group itself. CommitFont does nothing
  // when no font is pending.
  if (popped.Dest == TDest::FontTable) {
    CommitFont();
    return;
  }
  // A nested group inside a destination shares its parent's destination. Only the destination's
  // own group commits, not every brace inside it.
  if (popped.Dest == parent.Dest) return;
  switch (popped.Dest) {
    case TDest::List:
      FListDefs[FCurListId] = FCurList;
      break;
    case TDest::ListLevel:
      if (FCurLevel < 9) {
        FCurList.Nfc[FCurLevel] = FCurLevelNfc;
        // \leveltext: a length character, then the text; placeholders are
        // characters below 0x20.
        for (int i = 1; i < FCurLevelText.size(); ++i) {
          const char16_t c = FCurLevelText[i].unicode();
          if (c >= 0x20 && c != u';') {
            FCurList.Bullet[FCurLevel] = c;
            break;
          }
        }
      }
      // Levels are numbered by position, so the counter advances even past the ninth level, which
      // is not stored.
      ++FCurLevel;
      break;
    case TDest::ListOverride:
      if (FOverrideLs != 0) FOverrides[FOverrideLs] = FOverrideListId;
      break;
    case TDest::Pict: CommitPicture(); break;
    case TDest::BkmkStart: CommitBookmark(true); break;
    case TDest::BkmkEnd: CommitBookmark(false); break;
    case TDest::Pn:
      // The \pn group's own paragraph state is discarded on pop, so its list style is copied into
      // the enclosing text group.
      if (parent.Dest == TDest::Text) parent.Para.PnStyle = popped.Para.PnStyle;
      break;
    default: break;
  }
}

// Skips the rest of the current group: used for destinations we do not
// read. The group was already pushed (or counted as overflow).
void TReader::SkipRestOfGroup() {
  // depth counts nested groups, so only the '}' that matches the skipped group stops the loop.
  // That brace gets the same bookkeeping as CloseGroup, but the group is popped without a commit.
  int depth = 0;
  for (;;) {
    const TRtfToken t = FTok.Next();
    switch (t.Kind) {
      // Input that ends inside a skipped group ends the document.
      case TRtfToken::kEnd: FEnded = true; return;
      case TRtfToken::kGroupOpen: ++depth; break;
      case TRtfToken::kGroupClose:
        if (depth > 0) {
          --depth;
          break;
        }
        FUcSkip = 0;
        if (FOverflow > 0) --FOverflow;
        else if (FStack.size() > 1) PopGroup(false);
        else FEnded = true;
        return;
      case TRtfToken::kControlWord:
        if (t.Word == "bin") FTok.ReadBinary(t.Param);
        break;
      default: break;
    }
  }
}

// Returns true when the word was a destination, whether it was skipped, read or transparent. A
// word that only names a destination in the right parent, such as \list outside \listtable,
// returns false and is treated as an ordinary word.
bool TReader::HandleDestinationWord(const QByteArray& w) {
  // Destinations whose content is not part of the document.
  static const QSet<QByteArray> kSkipped = {
      "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
      "footnote", "annotation", "pntext", "listtext", "nonshppict", "falt", "xmlnstbl", "generator", "themedata",
      "colorschememapping", "latentstyles", "datastore", "rsidtbl", "mmathPr", "userprops", "docvar",
      "nonesttables", "levelnumbers", "listname", "lfolevel", "pnseclvl", "pntxta", "pntxtb", "panose", "fontemb",
      "fontfile", "objdata", "objclass", "template", "revtbl", "filetbl", "atnid", "atnauthor", "comment",
      "doccomm", "keywords", "subject", "title", "author", "operator", "company", "picprop", "blipuid", "shpinst",
      "sp", "sn", "sv", "bkmkpub", "txe", "xe", "tc", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn",
      "background", "passwordhash", "pgdsctbl", "defchp", "defpap",
  };
  static const QSet<QByteArray> kRead = {
      "fonttbl", "colortbl", "listtable", "list", "listlevel", "leveltext", "listoverridetable", "listoverride",
      "pict", "bkmkstart", "bkmkend", "field", "fldinst", "fldrslt", "pn", "shppict", "object", "result", "upr", "ud",
  };
  if (kSkipped.contains(w)) {
    SkipRestOfGroup();
    return true;
  }
  if (!kRead.contains(w)) return false;
  TDest dest;
  if (w == "fonttbl") dest = TDest::FontTable;
  else if (w == "colortbl") {
    // A second \colortbl replaces the first one instead of adding to it.
    FColors.clear();
    FColorSet = false;
    dest = TDest::ColorTable;
  } else if (w == "listtable") dest = TDest::ListTable;
  else if (w == "list" && Top().Dest == TDest::ListTable) {
    FCurList = TListDef();
    FCurListId = 0;
    FCurLevel = 0;
    dest = TDest::List;
  } else if (w == "listlevel" && Top().Dest == TDest::List) {
    FCurLevelNfc = 0;
    FCurLevelText.clear();
    dest = TDest::ListLevel;
  } else if (w == "leveltext" && Top().Dest == TDest::ListLevel) {
    FCurLevelText.clear();
    dest = TDest::LevelText;
  } else if (w == "listoverridetable") dest = TDest::ListOverrideTable;
  else if (w == "listoverride" && Top().Dest == TDest::ListOverrideTable) {
    FOverrideListId = FOverrideLs = 0;
    dest = TDest::ListOverride;
  } else if (w == "pict") {
    FPict = TPict();
    dest = TDest::Pict;
  } else if (w == "bkmkstart" || w == "bkmkend") {
    FBookmarkName.clear();
    dest = w == "bkmkstart" ? TDest::BkmkStart : TDest::BkmkEnd;
  } else if (w == "field") {
    // \field does not change the destination. It records the field's index so that \fldinst and
    // \fldrslt groups inside it inherit it.
    FFields.emplace_back();
    Top().Field = static_cast<int>(FFields.size()) - 1;
    return true;
  } else if (w == "fldinst") {
    dest = TDest::FieldInst;
  } else if (w == "fldrslt") {
    // By the time \fldrslt appears, the instruction has been fully collected, so the link applies
    // to all of the result text.
    if (Top().Field >= 0) Top().Char.Href = HrefOfField(FFields[Top().Field]);
    dest = TDest::Text;
  } else if (w == "pn") dest = TDest::Pn;
  else if (w == "shppict" || w == "object" || w == "result" || w == "upr" || w == "ud") {
    return true;  // transparent: their content is read as usual
  } else {
    return false;
  }
  // An overflowed group shares the top group's state. Setting its destination would change the
  // enclosing group, so the whole group is dropped.
  if (FOverflow > 0) {
    // Too deep to track a destination of its own: drop it.
    SkipRestOfGroup();
    return true;
  }
  Top().Dest = dest;
  return true;
}

void TReader::HandleWord(const TRtfToken& t) {
  const QByteArray& w = t.Word;
  const int param = t.Param;
  if (w == "u") {
    HandleUnicode(param);
    return;
  }
  if (w == "bin") {
    const QByteArray data = FTok.ReadBinary(param);
    if (Top().Dest == TDest::Pict) FPict.Data += data;
    return;
  }
  // Flushes before any word can change the format, so earlier text is inserted with the format it
  // had.
  FlushText();
  const bool star = FStarPending;
  FStarPending = false;
  // Known destinations are read even when marked with \*. Only unknown starred destinations are
  // skipped.
  if (HandleDestinationWord(w)) return;
  if (star) {
    SkipRestOfGroup();  // an optional destination we do not know
    return;
  }

  // Every destination reads its own words; any other word is ignored there.
  switch (Top().Dest) {
    case TDest::FontTable: HandleFontTableWord(w, param); return;
    case TDest::ColorTable: HandleColorTableWord(w, param); return;
    case TDest::List:
    case TDest::ListLevel:
    case TDest::ListTable:
    case TDest::LevelText: HandleListWord(w, param); return;
    case TDest::ListOverride:
    case TDest::ListOverrideTable: HandleListOverrideWord(w, param); return;
    case TDest::Pict: HandlePictWord(w, param); return;
    case TDest::Pn: HandlePnWord(w); return;
    case TDest::BkmkStart:
    case TDest::BkmkEnd:
    case TDest::FieldInst: return;
    case TDest::Text: HandleTextWord(t); return;
  }
}

// A new \f commits the previous entry even when its ';' was missing. \fcharset maps a charset to a
// code page, with 0 keeping the document's, and \cpg sets one directly.
void TReader::HandleFontTableWord(const QByteArray& w, int param) {
  if (w == "f") {
    if (FFontPending) CommitFont();
    FFontName.clear();
    FFontBytes.clear();
    FFontIndex = param;
    FFontCodePage = 0;
    FFontPending = true;
  } else if (w == "fcharset") {
    FFontCodePage = RtfCodePage::OfCharset(param);
  } else if (w == "cpg") {
    FFontCodePage = std::clamp(param, 0, 65535);
  }
}

// A component not named for an entry stays 0. FColorSet marks the entry as an explicit colour.
void TReader::HandleColorTableWord(const QByteArray& w, int param) {
  if (w == "red") FRed = std::clamp(param, 0, 255), FColorSet = true;
  else if (w == "green") FGreen = std::clamp(param, 0, 255), FColorSet = true;
  else if (w == "blue") FBlue = std::clamp(param, 0, 255), FColorSet = true;
}

void TReader::HandleListWord(const QByteArray& w, int param) {
  const TDest dest = Top().Dest;
  if (w == "listid" && dest == TDest::List) FCurListId = param;
  else if ((w == "levelnfc" || w == "levelnfcn") && dest == TDest::ListLevel) FCurLevelNfc = param;
}

void TReader::HandleListOverrideWord(const QByteArray& w, int param) {
  if (w == "listid") FOverrideListId = param;
  else if (w == "ls") FOverrideLs = param;
}

// Format stays null for pictures with no blip word, and QImage then guesses the format. Metafile
// and bitmap kinds are flagged and dropped at commit unless a PNG or JPEG word also appeared.
void TReader::HandlePictWord(const QByteArray& w, int param) {
  if (w == "pngblip") FPict.Format = "PNG";
  else if (w == "jpegblip") FPict.Format = "JPG";
  else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "dibitmap" ||
           w == "wbitmap" || w == "pmmetafile")
    FPict.Unsupported = true;
  else if (w == "picwgoal") FPict.GoalW = std::clamp(param, 0, kMaxTwips * 4);
  else if (w == "pichgoal") FPict.GoalH = std::clamp(param, 0, kMaxTwips * 4);
  else if (w == "picscalex") FPict.ScaleX = std::clamp(param, 1, 1000);
  else if (w == "picscaley") FPict.ScaleY = std::clamp(param, 1, 1000);
}

// \pnlvlcont sets 0, meaning the paragraph is not a list item.
void TReader::HandlePnWord(const QByteArray& w) {
  int& style = Top().Para.PnStyle;
  if (w == "pnlvlblt") style = QTextListFormat::ListDisc;
  else if (w == "pnlvlbody" || w == "pndec" || w == "pnlvl") style = QTextListFormat::ListDecimal;
  else if (w == "pnucltr") style = QTextListFormat::ListUpperAlpha;
  else if (w == "pnlcltr") style = QTextListFormat::ListLowerAlpha;
  else if (w == "pnucrm") style = QTextListFormat::ListUpperRoman;
  else if (w == "pnlcrm") style = QTextListFormat::ListLowerRoman;
  else if (w == "pnlvlcont") style = 0;
}

void TReader::HandleTextWord(const TRtfToken& t) {
  const QByteArray& w = t.Word;
  // Words of the document text; every other word is ignored here.
  static const QSet<QByteArray> kTextWords = {
      "ansi", "ansicpg", "b", "bullet", "cb", "cbpat", "cf", "chcbpat", "deff", "dn", "emdash", "emspace", "endash",
      "enspace", "f", "fi", "fs", "highlight", "i", "ilvl", "intbl", "itap", "landscape", "ldblquote", "li", "lin",
      "line", "lndscpsxn", "lquote", "ls", "mac", "margb", "margbsxn", "margl", "marglsxn", "margr", "margrsxn",
      "margt", "margtsxn", "nestcell", "nestrow", "nosupersub", "page", "pagebb", "paperh", "paperw", "par", "pard",
      "pc", "pca", "pghsxn", "pgwsxn", "plain", "protect", "qc", "qj", "ql", "qmspace", "qr", "rdblquote", "ri",
      "rin", "rquote", "sa", "sb", "sect", "sl", "slmult", "strike", "striked", "sub", "super", "tab", "tb", "tqc",
      "tqdec", "tqr", "tx", "uc", "ulnone", "up", "v",
      // tables
      "box", "brdrb", "brdrbar", "brdrbtw", "brdrcf", "brdrl", "brdrnil", "brdrnone", "brdrr", "brdrt", "brdrw",
      "cell", "cellx", "clbrdrb", "clbrdrl", "clbrdrr", "clbrdrt", "clcbpat", "clmgf", "clmrg", "clvmgf", "clvmrg",
      "row", "trowd",
  };
  if (!kTextWords.contains(w) && !w.startsWith("ul") && !w.startsWith("trbrdr")) return;
  if (HandleDocumentWord(w, t.Param)) return;
  if (HandleCharacterWord(t)) return;
  if (HandleSpecialCharacterWord(w)) return;
  if (HandleParagraphWord(t)) return;
  HandleTableWord(w, t);
}

bool TReader::HandleDocumentWord(const QByteArray& w, int param) {
  // A missing or non-positive \ansicpg falls back to 1252. Larger values are capped at 65535.
  if (w == "ansicpg") FDocCodePage = param > 0 ? std::min(param, 65535) : RtfCodePage::kDefault;
  else if (w == "ansi") FDocCodePage = RtfCodePage::kDefault;
  else if (w == "mac") FDocCodePage = 10000;
  else if (w == "pc") FDocCodePage = 437;
  else if (w == "pca") FDocCodePage = 850;
  else if (w == "deff") FDefFont = param;
  else if (w == "paperw" || w == "pgwsxn") FPage.PaperWidth = param;
  else if (w == "paperh" || w == "pghsxn") FPage.PaperHeight = param;
  else if (w == "margl" || w == "marglsxn") FPage.MarginLeft = param;
  else if (w == "margr" || w == "margrsxn") FPage.MarginRight = param;
  else if (w == "margt" || w == "margtsxn") FPage.MarginTop = param;
  else if (w == "margb" || w == "margbsxn") FPage.MarginBottom = param;
  else if (w == "landscape" || w == "lndscpsxn") FPage.Landscape = true;
  else if (w == "uc") Top().Uc = std::clamp(param, 0, 16);
  else return false;
  return true;
}

bool TReader::HandleCharacterWord(const TRtfToken& t) {
  const QByteArray& w = t.Word;
  const int param = t.Param;
  // A word with no parameter or a non-zero one turns the property on, so \b sets bold and \b0
  // clears it.
  const bool on = !t.HasParam || param != 0;
  TCharState& c = Top().Char;
  if (w == "plain") {
    const QString href = c.Href;
    c = TCharState();
    c.Href = href;
  } else if (w == "b") c.Bold = on;
  else if (w == "i") c.Italic = on;
  else if (w == "strike" || w == "striked") c.Strike = on;
  else if (w == "ulnone") c.Underline = false;
  else if (w.startsWith("ul") && w != "ulc") c.Underline = on;
  else if (w == "super") c.VAlign = 1;
  else if (w == "sub") c.VAlign = 2;
  else if (w == "nosupersub") c.VAlign = 0;
  else if (w == "up") c.VAlign = param > 0 ? 1 : 0;
  else if (w == "dn") c.VAlign = param > 0 ? 2 : 0;
  else if (w == "v") c.Hidden = on;
  else if (w == "protect") c.Protected = on;
  else if (w == "f") c.Font = param;
  else if (w == "fs") c.SizeHalf = std::clamp(t.HasParam ? param : 24, 2, 3276);
  else if (w == "cf") c.Fore = param;
  else if (w == "highlight" || w == "cb" || w == "chcbpat") c.Back = param;
  else return false;
  return true;
}

bool TReader::HandleSpecialCharacterWord(const QByteArray& w) {
  // \sect ends the paragraph like \par. Section layout is not kept.
  if (w == "par" || w == "sect") EndParagraph();
  else if (w == "page") {
    EndParagraph();
    FBlockAfterPage = true;
  } else if (w == "line" || w == "nestrow") AppendChar(QChar(0x2028));
  else if (w == "tab" || w == "nestcell") AppendChar(u'\t');
  else if (w == "emdash") AppendChar(QChar(0x2014));
  else if (w == "endash") AppendChar(QChar(0x2013));
  else if (w == "emspace") AppendChar(QChar(0x2003));
  else if (w == "enspace") AppendChar(QChar(0x2002));
  else if (w == "qmspace") AppendChar(QChar(0x2005));
  else if (w == "bullet") AppendChar(QChar(0x2022));
  else if (w == "lquote") AppendChar(QChar(0x2018));
  else if (w == "rquote") AppendChar(QChar(0x2019));
  else if (w == "ldblquote") AppendChar(QChar(0x201C));
  else if (w == "rdblquote") AppendChar(QChar(0x201D));
  else return false;
  return true;
}

bool TReader::HandleParagraphWord(const TRtfToken& t) {
  const QByteArray& w = t.Word;
  const int param = t.Param;
  const bool on = !t.HasParam || param != 0;
  TParaState& p = Top().Para;
  auto twips = [](int v) { return std::clamp(v, -kMaxTwips, kMaxTwips); };
  if (w == "pard") {
    // \pard also clears InTable and the tab stops, so a paragraph after \pard leaves any table
    // unless it repeats \intbl.
    p = TParaState();
  } else if (w == "ql") p.Align = 0;
  else if (w == "qc") p.Align = 1;
  else if (w == "qr") p.Align = 2;
  else if (w == "qj") p.Align = 3;
  else if (w == "li" || w == "lin") p.Li = twips(param);
  else if (w == "ri" || w == "rin") p.Ri = twips(param);
  else if (w == "fi") p.Fi = twips(param);
  else if (w == "sb") p.Sb = std::clamp(param, 0, kMaxTwips);
  else if (w == "sa") p.Sa = std::clamp(param, 0, kMaxTwips);
  else if (w == "sl") p.Sl = twips(param);
  else if (w == "slmult") p.SlMult = on;
  else if (w == "pagebb") p.PageBreakBefore = on;
  else if (w == "cbpat") p.Shading = param;
  else if (w == "tqr") p.PendingTabType = QTextOption::RightTab;
  else if (w == "tqc") p.PendingTabType = QTextOption::CenterTab;
  else if (w == "tqdec") p.PendingTabType = QTextOption::DelimiterTab;
  else if (w == "tx" || w == "tb") {
    if (p.Tabs.size() < kMaxTabs) {
      QTextOption::Tab tab;
      // Tab positions are stored in pixels. Example: \tqr\tx2880 gives a right tab at 2880 / 15 =
      // 192 pixels.
      tab.position = TwipsToPixels(std::clamp(param, 0, kMaxTwips));
      tab.type = p.PendingTabType;
      if (tab.type == QTextOption::DelimiterTab) tab.delimiter = u'.';
      p.Tabs.append(tab);
    }
    // The pending type resets even when the 64-stop limit drops the stop.
    p.PendingTabType = QTextOption::LeftTab;
  } else if (w == "ls") p.Ls = param;
  else if (w == "ilvl") p.Ilvl = std::clamp(param, 0, 8);
  else if (w == "intbl") p.InTable = on;
  else if (w == "itap") p.InTable = param > 0;
  else return false;
  return true;
}

bool TReader::HandleTableWord(const QByteArray& w, const TRtfToken& t) {
  const int param = t.Param;
  // EnsureContext makes an empty cell still open the table or advance the cell. The paragraph
  // format goes to the cell's current block.
  if (w == "cell") {
    EnsureContext(true);
    ApplyBlockFormat();
    FCellDone = true;
  } else if (w == "row") {
    FinishRow();
  } else if (w == "trowd") {
    FRowDefs.clear();
    FCellDef = TCellDef();
    FBorderSide = -1;
  } else if (w == "cellx") {
    FCellDef.Right = std::clamp(param, 0, kMaxTwips * 2);
    // Definitions beyond 63 are dropped, which matches the column limit in EnsureContext.
    if (FRowDefs.size() < static_cast<size_t>(kMaxCellsPerRow)) FRowDefs.push_back(FCellDef);
    FCellDef = TCellDef();
    FBorderSide = -1;
  } else if (w == "clbrdrt" || w == "clbrdrl" || w == "clbrdrb" || w == "clbrdrr") {
    FBorderSide = w == "clbrdrt" ? 0 : w == "clbrdrl" ? 1 : w == "clbrdrb" ? 2 : 3;
    FCellDef.Border[FBorderSide] = 1;
  } else if (w == "brdrt" || w == "brdrl" || w == "brdrb" || w == "brdrr" || w == "box" || w == "brdrbtw" ||
             w == "brdrbar" || w.startsWith("trbrdr")) {
    // Deselects the side, so following \brdrw and \brdrcf words do not change a cell border.
    FBorderSide = -1;  // paragraph and row borders: not kept
  } else if (w == "brdrw") {
    // Example: \brdrw15 gives a 1-pixel border. Widths are capped at 1440 twips (96 pixels).
    if (FBorderSide >= 0) FCellDef.Border[FBorderSide] = TwipsToPixels(std::clamp(param, 0, 1440));
  } else if (w == "brdrcf") {
    if (FBorderSide >= 0) FCellDef.BorderColor[FBorderSide] = param;
  } else if (w == "brdrnone" || w == "brdrnil") {
    if (FBorderSide >= 0) FCellDef.Border[FBorderSide] = 0;
  } else if (w == "clcbpat") {
    FCellDef.Shading = param;
  } else if (w == "clmgf") FCellDef.Merge |= kHFirst;
  else if (w == "clmrg") FCellDef.Merge |= kHMerge;
  else if (w == "clvmgf") FCellDef.Merge |= kVFirst;
  else if (w == "clvmrg") FCellDef.Merge |= kVMerge;
  else return false;
  return true;
}

void TReader::HandleSymbol(char symbol) {
  switch (symbol) {
    // Symbols other than these four are ignored here.
    case '*': FStarPending = true; break;
    case '~': AppendChar(QChar(0x00A0)); break;
    case '-': AppendChar(QChar(0x00AD)); break;
    case '_': AppendChar(QChar(0x2011)); break;
    default: break;
  }
}

void TReader::HandleUnicode(int value) {
  if (value < 0) value += 65536;
  value = std::clamp(value, 0, 65535);
  const QChar c(static_cast<char16_t>(value));
  switch (Top().Dest) {
    case TDest::Text: AppendChar(c); break;
    case TDest::FontTable:
      // Bytes already collected for the name are decoded first, so they stay ahead of this
      // character.
      FFontName += RtfCodePage::Decode(FFontBytes, FFontCodePage ? FFontCodePage : FDocCodePage) + c;
      FFontBytes.clear();
      break;
    case TDest::BkmkStart:
    case TDest::BkmkEnd: FBookmarkName += c; break;
    case TDest::FieldInst:
      if (Top().Field >= 0) FFields[Top().Field] += c;
      break;
    case TDest::LevelText: FCurLevelText += c; break;
    default: break;
  }
  // Set after the character has been stored. Run then drops the next Uc tokens as its fallback.
  FUcSkip = Top().Uc;
}

void TReader::AppendChar(QChar c) {
  if (Top().Dest != TDest::Text) return;
  DecodePendingBytes();
  FPendingText += c;
}

void TReader::HandleByte(uint8_t byte, bool hex) {
  TGroup& g = Top();
  switch (g.Dest) {
    case TDest::Text: {
      // Raw line ends and other control bytes in the source are layout and are ignored, except
      // tab. The same values written as \'hh are kept.
      if (!hex && byte < 0x20) {
        if (byte == '\t') AppendChar(u'\t');
        return;
      }
      const int cp = CurrentCodePage();
      // Bytes of one code page build up so that double-byte sequences decode together. A change of
      // font code page decodes what came before with the old code page.
      if (!FPendingBytes.isEmpty() && cp != FPendingCodePage) DecodePendingBytes();
      FPendingCodePage = cp;
      FPendingBytes.append(static_cast<char>(byte));
      return;
    }
    case TDest::FontTable:
      if (byte == ';' && !hex) CommitFont();
      else if (byte >= 0x20 || hex) FFontBytes.append(static_cast<char>(byte));
      return;
    case TDest::ColorTable:
      if (byte == ';' && !hex) CommitColor();
      return;
    case TDest::Pict: {
      int v = -1;
      if (byte >= '0' && byte <= '9') v = byte - '0';
      else if (byte >= 'a' && byte <= 'f') v = byte - 'a' + 10;
      else if (byte >= 'A' && byte <= 'F') v = byte - 'A' + 10;
      // Pairs of hex digits make one byte, for example "89 50" gives 0x89 0x50. Whitespace, other
      // characters and \'hh inside the picture are ignored.
      if (v < 0 || hex) return;
      if (FPict.HighNibble < 0) FPict.HighNibble = v;
      else {
        FPict.Data.append(static_cast<char>(FPict.HighNibble * 16 + v));
        FPict.HighNibble = -1;
      }
      return;
    }
    case TDest::BkmkStart:
    case TDest::BkmkEnd:
      // Each byte is decoded alone with the document code page, not the font's.
      if (byte >= 0x20 || hex) FBookmarkName += RtfCodePage::Decode(QByteArray(1, char(byte)), FDocCodePage);
      return;
    case TDest::FieldInst:
      if (g.Field >= 0 && (byte >= 0x20 || hex))
        FFields[g.Field] += RtfCodePage::Decode(QByteArray(1, char(byte)), FDocCodePage);
      return;
    case TDest::LevelText:
      // Hex bytes below 0x20 are the length and placeholder characters. They are kept raw, so
      // PopGroup can skip them when it picks the bullet.
      if (hex && byte < 0x20) {
        FCurLevelText += QChar(byte);
      } else {
        const QString decoded = RtfCodePage::Decode(QByteArray(1, char(byte)), FDocCodePage);
        if (!decoded.isEmpty()) FCurLevelText += decoded[0];
      }
      return;
    default: return;
  }
}

int TReader::CurrentCodePage() {
  // Font -1 falls back to \deff. A font that is missing or has no code page of its own yields the
  // document code page.
  const int font = Top().Char.Font >= 0 ? Top().Char.Font : FDefFont;
  const auto it = FFonts.constFind(font);
  if (it != FFonts.constEnd() && it->CodePage > 0) return it->CodePage;
  return FDocCodePage;
}

void TReader::DecodePendingBytes() {
  if (FPendingBytes.isEmpty()) return;
  FPendingText += RtfCodePage::Decode(FPendingBytes, FPendingCodePage);
  FPendingBytes.clear();
}

QColor TReader::ColorAt(int index) const {
  // Index 0 and indices beyond the table give an invalid colour. Callers then set no colour, which
  // leaves it automatic.
  if (index <= 0 || index >= FColors.size()) return {};
  return FColors[index];
}

// Builds a complete format from the group state each time instead of merging into the cursor's
// format, so no property carries over between runs.
QTextCharFormat TReader::CharFormat() {
  const TCharState& c = Top().Char;
  QTextCharFormat f;
  const auto it = FFonts.constFind(c.Font >= 0 ? c.Font : FDefFont);
  if (it != FFonts.constEnd() && !it->Name.isEmpty()) f.setFontFamilies(QStringList{it->Name});
  f.setFontPointSize(c.SizeHalf / 2.0);
  f.setFontWeight(c.Bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(c.Italic);
  f.setFontUnderline(c.Underline);
  f.setFontStrikeOut(c.Strike);
  if (c.VAlign == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  else if (c.VAlign == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  if (const QColor fore = ColorAt(c.Fore); fore.isValid()) f.setForeground(fore);
  if (const QColor back = ColorAt(c.Back); back.isValid()) f.setBackground(back);
  if (c.Hidden) f.setProperty(RichProps::kHidden, true);
  if (c.Protected) f.setProperty(RichProps::kProtected, true);
  if (!c.Href.isEmpty()) {
    f.setAnchor(true);
    f.setAnchorHref(c.Href);
  }
  return f;
}

void TReader::FlushText() {
  // Pending text outside the text destination belongs to no text and is discarded.
  if (FStack.empty() || Top().Dest != TDest::Text) {
    FPendingBytes.clear();
    FPendingText.clear();
    return;
  }
  DecodePendingBytes();
  // Characters that are structure in a QTextDocument, and control
  // characters, are not text.
  FPendingText.removeIf([](QChar ch) {
    const char16_t c = ch.unicode();
    return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1;
  });
  if (FPendingText.isEmpty()) return;
  // The context comes first, so text after \par, \cell or \row lands in the new paragraph, cell or
  // row.
  EnsureContext(Top().Para.InTable);
  FCursor.insertText(FPendingText, CharFormat());
  FPendingText.clear();
}

// Puts the cursor where the next content of a paragraph with the given
// table flag goes: opens, extends or closes the table, or starts the
// paragraph whose predecessor ended with \par.
void TReader::EnsureContext(bool inTable) {
  // Example: the first \intbl text starts a table. After \row the next content moves to a new row,
  // and after \cell to the next column. Columns are added until 63, and after that each extra cell
  // is a new block in the last cell. Content outside a table closes any open table.
  if (inTable) {
    if (!FTable) {
      StartTable();
      return;
    }
    if (FRowDone) {
      // Rows are added only when needed, so a row already made by appendRows is reused.
      if (FRow + 1 >= FTable->rows()) FTable->appendRows(1);
      ++FRow;
      FCol = 0;
      FRowDone = FCellDone = FPendingPar = false;
      FCursor = FTable->cellAt(FRow, 0).firstCursorPosition();
      return;
    }
    if (FCellDone) {
      FCellDone = FPendingPar = false;
      if (FCol + 1 < FTable->columns() || FTable->columns() < kMaxCellsPerRow) {
        ++FCol;
        if (FCol >= FTable->columns()) FTable->appendColumns(1);
        FCursor = FTable->cellAt(FRow, FCol).firstCursorPosition();
      } else {
        // More cells than a row may have: the rest go into the last cell.
        FCursor = FTable->cellAt(FRow, FCol).lastCursorPosition();
        FCursor.insertBlock();
      }
      return;
    }
  } else if (FTable) {
    CloseTable();
  }
  // Table moves return earlier. This branch only runs inside a cell or outside a table, and it
  // makes the paragraph that a \par promised.
  if (FPendingPar) {
    FCursor.insertBlock();
    FPendingPar = false;
  }
}

// The next block is made lazily. A \par right before \cell, \row or a table leaves no empty block,
// because StartTable and the row and cell moves clear FPendingPar.
void TReader::EndParagraph() {
  EnsureContext(Top().Para.InTable);
  ApplyBlockFormat();
  FPendingPar = true;
}

// Returns one QTextList per (\ls, \ilvl). \ls is mapped through the override table to a \listid.
// createList makes the current block the list's first item.
QTextList* TReader::ListFor(const TParaState& p) {
  if (p.Ls > 0) {
    const QPair<int, int> key(p.Ls, p.Ilvl);
    if (QTextList* list = FLists.value(key)) return list;
    const TListDef def = FListDefs.value(FOverrides.value(p.Ls, p.Ls));
    QTextListFormat format;
    format.setStyle(StyleOfNfc(def.Nfc[p.Ilvl], def.Bullet[p.Ilvl]));
    format.setIndent(p.Ilvl + 1);
    QTextList* list = FCursor.createList(format);
    FLists.insert(key, list);
    return list;
  }
  if (p.PnStyle != 0) {
    const int block = FCursor.block().blockNumber();
    // A \pn paragraph joins the previous \pn list only if the style matches and the previous item
    // is the block just before. Anything else between them starts a new list.
    if (FPnList && FPnStyle == p.PnStyle && FPnBlock == block - 1) {
      FPnBlock = block;
      return FPnList;
    }
    QTextListFormat format;
    format.setStyle(static_cast<QTextListFormat::Style>(p.PnStyle));
    FPnList = FCursor.createList(format);
    FPnStyle = p.PnStyle;
    FPnBlock = block;
    return FPnList;
  }
  return nullptr;
}

// A fresh block format replaces the block's existing one, so the paragraph state is the only
// source of its look.
void TReader::ApplyBlockFormat() {
  const TParaState& p = Top().Para;
  QTextBlockFormat f;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  f.setAlignment(kAlign[std::clamp(p.Align, 0, 3)]);
  const bool listed = p.Ls > 0 || p.PnStyle != 0;
  // List items skip \li and \fi, because the list format's indent sets their position.
  if (!listed) {
    if (p.Li) f.setLeftMargin(TwipsToPixels(p.Li));
    if (p.Fi) f.setTextIndent(TwipsToPixels(p.Fi));
  }
  if (p.Ri) f.setRightMargin(TwipsToPixels(p.Ri));
  if (p.Sb) f.setTopMargin(TwipsToPixels(p.Sb));
  if (p.Sa) f.setBottomMargin(TwipsToPixels(p.Sa));
  if (p.Sl != 0) {
    // \slmult counts in 240ths of a line, so \sl360\slmult1 gives 150%. Without \slmult a positive
    // value is a minimum and a negative one a fixed height, so \sl-240 gives exactly 16 pixels.
    if (p.SlMult) f.setLineHeight(std::max(1, p.Sl) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
    else if (p.Sl > 0) f.setLineHeight(TwipsToPixels(p.Sl), QTextBlockFormat::MinimumHeight);
    else f.setLineHeight(TwipsToPixels(-p.Sl), QTextBlockFormat::FixedHeight);
  }
  if (!p.Tabs.isEmpty()) f.setTabPositions(p.Tabs);
  if (p.PageBreakBefore || FBlockAfterPage) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  if (const QColor shade = ColorAt(p.Shading); shade.isValid()) f.setBackground(shade);
  // A \page break applies to one paragraph only.
  FBlockAfterPage = false;
  FCursor.setBlockFormat(f);
  if (listed) {
    // Computed before ListFor, because ListFor updates FPnBlock and creating a list already adds
    // the block to it. Only a reused list needs the explicit add.
    const bool existing = (p.Ls > 0 && FLists.contains({p.Ls, p.Ilvl})) ||
                          (p.Ls <= 0 && FPnList && FPnStyle == p.PnStyle &&
                           FPnBlock == FCursor.block().blockNumber() - 1);
    QTextList* list = ListFor(p);
    if (list && existing) list->add(FCursor.block());
  }
}

void TReader::StartTable() {
  QTextTableFormat format;
  format.setBorderCollapse(true);
  format.setBorder(0);
  format.setCellSpacing(0);
  format.setCellPadding(4);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  // The column count comes from the \cellx definitions seen so far, with at least 1. EnsureContext
  // adds more columns as cells arrive.
  const int columns = std::max<int>(1, static_cast<int>(FRowDefs.size()));
  // The table follows the last paragraph directly, with no empty block made by a pending \par.
  FPendingPar = false;
  FTable = FCursor.insertTable(1, columns, format);
  FRow = FCol = 0;
  FRowDone = FCellDone = false;
  FMerges.clear();
  FCursor = FTable->cellAt(0, 0).firstCursorPosition();
}

// A \row with no open table is ignored.
void TReader::FinishRow() {
  if (!FTable) return;
  FPendingPar = false;
  const int columns = FTable->columns();
  // Column widths come from the first row only. Each width is the \cellx minus the previous one,
  // at least 15 twips. Example: \cellx2880\cellx5760 gives two columns of 192 pixels. Columns
  // without a definition get a default QTextLength.
  if (FRow == 0 && !FRowDefs.empty()) {
    QList<QTextLength> widths;
    int left = 0;
    for (int c = 0; c < columns; ++c) {
      if (c < static_cast<int>(FRowDefs.size())) {
        const int right = std::max(FRowDefs[c].Right, left + 15);
        widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(right - left)));
        left = right;
      } else {
        widths.append(QTextLength());
      }
    }
    QTextTableFormat format = FTable->format();
    format.setColumnWidthConstraints(widths);
    FTable->setFormat(format);
  }
  if (static_cast<int>(FMerges.size()) <= FRow) FMerges.resize(FRow + 1);
  FMerges[FRow].assign(columns, 0);
  // FRowDefs stays in place until the next \trowd, so rows without their own definitions repeat
  // the same borders, shading and merge flags.
  for (int c = 0; c < columns && c < static_cast<int>(FRowDefs.size()); ++c) {
    const TCellDef& def = FRowDefs[c];
    FMerges[FRow][c] = def.Merge;
    QTextTableCell cell = FTable->cellAt(FRow, c);
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    const QTextFormat::Property widthProps[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                                 QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
    const QTextFormat::Property brushProps[4] = {
        QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellLeftBorderBrush,
        QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellRightBorderBrush};
    for (int s = 0; s < 4; ++s) {
      format.setProperty(widthProps[s], def.Border[s]);
      if (const QColor color = ColorAt(def.BorderColor[s]); color.isValid())
        format.setProperty(brushProps[s], QBrush(color));
    }
    if (const QColor shade = ColorAt(def.Shading); shade.isValid()) format.setBackground(shade);
    cell.setFormat(format);
  }
  // The next content starts a new row rather than continuing this one.
  FRowDone = true;
  FCellDone = false;
}

// Merges wait until the table closes, because a vertical span depends on flags in later rows.
void TReader::CloseTable() {
  QTextTable* table = FTable;
  FTable = nullptr;
  const int rows = std::min<int>(table->rows(), static_cast<int>(FMerges.size()));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < static_cast<int>(FMerges[r].size()); ++c) {
      const uint8_t flags = FMerges[r][c];
      if (!(flags & (kHFirst | kVFirst))) continue;
      int colSpan = 1, rowSpan = 1;
      // Example: flags [kHFirst, kHMerge, 0] in row r give mergeCells(r, 0, 1, 2). kVMerge cells
      // below a kVFirst cell in the same column extend the row span.
      if (flags & kHFirst)
        while (c + colSpan < static_cast<int>(FMerges[r].size()) && (FMerges[r][c + colSpan] & kHMerge)) ++colSpan;
      if (flags & kVFirst)
        while (r + rowSpan < rows && c < static_cast<int>(FMerges[r + rowSpan].size()) &&
               (FMerges[r + rowSpan][c] & kVMerge))
          ++rowSpan;
      if (colSpan > 1 || rowSpan > 1) table->mergeCells(r, c, rowSpan, colSpan);
    }
  }
  FMerges.clear();
  FRowDone = FCellDone = FPendingPar = false;
  // The block Qt keeps after every table; the table is always the last
  // thing written so far.
  FCursor.setPosition(table->lastPosition() + 1);
}

void TReader::CommitFont() {
  if (!FFontPending) return;
  // The name is the characters decoded so far plus the remaining bytes. A repeated font index
  // replaces the earlier entry.
  const int cp = FFontCodePage ? FFontCodePage : FDocCodePage;
  QString name = FFontName + RtfCodePage::Decode(FFontBytes, cp);
  FFonts[FFontIndex] = TFontEntry{name.trimmed(), FFontCodePage};
  FFontName.clear();
  FFontBytes.clear();
  FFontPending = false;
}

void TReader::CommitColor() {
  // Each ';' appends one entry. In "{\colortbl;\red255\green0\blue0;}" index 0 is automatic and
  // index 1 is red.
  FColors.append(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
  FRed = FGreen = FBlue = 0;
  FColorSet = false;
}

void TReader::CommitPicture() {
  // Without a PNG or JPEG word, a flagged metafile or bitmap is dropped before QImage sees it.
  if (FPict.Unsupported && !FPict.Format) return;
  QImage image;
  if (!image.loadFromData(FPict.Data, FPict.Format) || image.isNull()) return;
  // Goal sizes in twips become pixels and are then scaled. Example: \picwgoal1440\picscalex50
  // gives 96 * 0.5 = 48 pixels. With no goal size, the image's own pixel size is used.
  double width = FPict.GoalW > 0 ? TwipsToPixels(FPict.GoalW) : image.width();
  double height = FPict.GoalH > 0 ? TwipsToPixels(FPict.GoalH) : image.height();
  width = std::clamp(width * FPict.ScaleX / 100.0, 1.0, double(kMaxImagePixels));
  height = std::clamp(height * FPict.ScaleY / 100.0, 1.0, double(kMaxImagePixels));
  // A random name per picture keeps resources from replacing each other.
  const QString name = QStringLiteral("image:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  FDoc->addResource(QTextDocument::ImageResource, QUrl(name), image);
  // The picture group sits inside the text destination around it.
  const TGroup& outer = FStack.back();
  if (outer.Dest != TDest::Text) return;
  EnsureContext(outer.Para.InTable);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(width);
  format.setHeight(height);
  FCursor.insertImage(format);
}

// \bkmkstart calls EnsureContext first, so the mark sits in the paragraph or cell where the next
// text goes.
void TReader::CommitBookmark(bool start) {
  const QString name = FBookmarkName.trimmed();
  FBookmarkName.clear();
  if (name.isEmpty()) return;
  if (start) {
    // The bookmark begins where the next text goes.
    EnsureContext(Top().Para.InTable);
  }
  QTextCursor mark(FCursor);
  mark.clearSelection();
  // With keep-position the mark stays put while later text is inserted at the cursor. A start
  // therefore stays before the bookmarked text, and an end stays after it.
  mark.setKeepPositionOnInsert(true);
  if (start) {
    // A repeated start moves the bookmark's start but keeps its place in the order.
    if (!FBookmarkStarts.contains(name)) FBookmarkOrder.append(name);
    FBookmarkStarts.insert(name, mark);
  } else {
    FBookmarkEnds.insert(name, mark);
  }
}

// Flushes the last text, closes an open table or formats the last paragraph, and commits a font
// left without ';'. The page set-up is normalized by RichPage::Set.
void TReader::Finish() {
  if (!FStack.empty()) {
    FlushText();
    if (FTable) {
      CloseTable();
    } else if (Top().Dest == TDest::Text) {
      if (FPendingPar) {
        FCursor.insertBlock();
        FPendingPar = false;
      }
      ApplyBlockFormat();
    }
  }
  if (FFontPending) CommitFont();
  RichPage::Set(FDoc, FPage);
  TTextBookmarks* marks = TTextBookmarks::Of(FDoc);
  for (const QString& name : FBookmarkOrder) {
    const int start = FBookmarkStarts.value(name).position();
    // A start without an end gives an empty bookmark at the start, and an end before the start is
    // moved to it. Names that only have an end are never added.
    const int end = FBookmarkEnds.contains(name) ? FBookmarkEnds.value(name).position() : start;
    marks->Add(name, start, std::max(start, end));
  }
}

} // namespace

namespace {

// Text that is not RTF: UTF-8 with any line ends; control characters other
// than tabs and line ends are dropped.
QString PlainText(const QByteArray& data) {
  // Invalid UTF-8 decodes to replacement characters. Both CRLF and a lone CR become LF.
  QString text = QString::fromUtf8(data);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  text.removeIf([](QChar ch) {
    const char16_t c = ch.unicode();
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1;
  });
  return text;
}

} // namespace

// Only ASCII whitespace is skipped before the check, and the prefix must be exactly "{\rtf".
bool TRtfReader::LooksLikeRtf(const QByteArray& data) {
  int i = 0;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
  return data.mid(i, 5) == "{\\rtf";
}

// Requires a non-null document. Undo is off during the load, so the load is not an undo step, and
// the previous setting is restored afterwards.
bool TRtfReader::Read(const QByteArray& rtf, QTextDocument* doc) {
  Q_ASSERT(doc);
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  doc->clear();
  // Old bookmarks and page set-up are reset before the load, so nothing of the previous document
  // remains even when the input has none of its own.
  if (TTextBookmarks* marks = TTextBookmarks::Find(doc)) marks->Clear();
  RichPage::Set(doc, TPageSetup());
  const bool isRtf = LooksLikeRtf(rtf);
  // One edit block for the whole load: the document lays itself out once at
  // the end instead of after every insertion (which is quadratic in the
  // length of a paragraph).
  QTextCursor editBlock(doc);
  editBlock.beginEditBlock();
  if (isRtf) TReader(rtf, doc).Run();
  else if (!rtf.isEmpty()) QTextCursor(doc).insertText(PlainText(rtf));
  editBlock.endEditBlock();
  doc->setUndoRedoEnabled(undo);
  // Returns false only for non-empty input that is not RTF, which is still loaded as plain text.
  // Empty input leaves an empty document and returns true.
  return isRtf || rtf.isEmpty();
}
