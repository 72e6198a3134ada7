/*
 * Converts a QTextDocument to RTF. TWriter::Run walks the root frame and writes the body into
 * FBody, adding fonts, colours and lists to the tables the first time they are used. Only after
 * the body is done does it build the header, because those tables are complete only then.
 * Bookmarks are gathered first as position-sorted start/end events, and FlushBookmarks emits them
 * as the body writer passes each document position. FNeedPar puts off each paragraph's \par until
 * the next paragraph or table begins, which is why the last paragraph gets none.
 */
#include "app/richtext/RtfWriter.h"

#include "app/richtext/RichTextTypes.h"
#include "app/richtext/RtfCodePage.h"
#include "app/richtext/TextBookmarks.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using RichUnits::PixelsToTwips;

QByteArray Num(long long value) { return QByteArray::number(value); }

// RTF list number format (\levelnfc) of a Qt list style.
int NfcOf(QTextListFormat::Style style) {
  // Header and ParagraphProperties both test for 23 to choose a bullet instead of a numbered
  // marker.
  switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;  // bullet
  }
}

// The bullet character Word shows for a bullet style.
char16_t BulletOf(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListCircle: return u'o';
    case QTextListFormat::ListSquare: return 0x25AA;
    default: return 0x2022;
  }
}

struct TBookmarkEvent {
  int Position;
  // The Order value breaks ties at one position. A bookmark ending there closes before one
  // starting there opens, and an empty bookmark's end follows its own start.
  int Order;  // 0: end, 1: start, 2: end of an empty bookmark (after its start)
  QString Name;
};

class TWriter {
public:
  explicit TWriter(const QTextDocument& doc) : FDoc(doc) {}
  QByteArray Run();

private:
  // Text encoding.
  void AppendText(QByteArray& out, const QString& text);
  QByteArray EncodedName(const QString& text);

  // Tables of the header.
  int FontIndex(const QString& family);
  int ColorIndex(const QColor& color);
  int ListIndex(QTextList* list);
  QByteArray Header();

  // Body.
  void CollectBookmarks();
  void FlushBookmarks(int upToPosition);
  void WriteFrameItems(QTextFrame* frame, bool inTable);
  void WriteTable(QTextTable* table);
  void WriteBlock(const QTextBlock& block, bool inTable);
  QByteArray ParagraphProperties(const QTextBlock& block, bool inTable);
  QByteArray CharProperties(const QTextCharFormat& format);
  void WriteFragment(const QTextFragment& fragment);
  void WriteImage(const QTextImageFormat& format);
  QByteArray BorderProperties(const char* side, double widthPx, const QBrush& brush);
  std::vector<int> ColumnTwips(QTextTable* table);

  const QTextDocument& FDoc;
  QByteArray FBody;
  QStringList FFonts;
  QList<QRgb> FColors;  // index + 1 is the colour table index
  QList<QTextList*> FLists;
  std::vector<TBookmarkEvent> FEvents;
  size_t FNextEvent = 0;
  bool FNeedPar = false;
  QString FDefaultFamily;
  double FDefaultSize = 12;
};

int TWriter::FontIndex(const QString& family) {
  // An empty family maps to the default family. Indices follow insertion order, so f0 is the
  // default only because Run registers it before anything else.
  const QString name = family.isEmpty() ? FDefaultFamily : family;
  int index = FFonts.indexOf(name);
  if (index < 0) {
    FFonts.append(name);
    index = FFonts.size() - 1;
  }
  return index;
}

int TWriter::ColorIndex(const QColor& color) {
  // Alpha is forced opaque, so colours that differ only in transparency share one entry. The +1
  // skips the automatic entry 0 that Header writes as a bare ";".
  const QRgb rgb = color.rgb() | 0xFF000000u;
  int index = FColors.indexOf(rgb);
  if (index < 0) {
    FColors.append(rgb);
    index = FColors.size() - 1;
  }
  return index + 1;
}

int TWriter::ListIndex(QTextList* list) {
  // This 1-based index matches the \listid and \ls numbers that Header assigns to list i as i + 1.
  int index = FLists.indexOf(list);
  if (index < 0) {
    FLists.append(list);
    index = FLists.size() - 1;
  }
  return index + 1;
}

void TWriter::AppendText(QByteArray& out, const QString& text) {
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    switch (c) {
      case u'\\': out += "\\\\"; continue;
      case u'{': out += "\\{"; continue;
      case u'}': out += "\\}"; continue;
      case u'\t': out += "\\tab "; continue;
      case 0x2028: out += "\\line "; continue;
      case 0x00A0: out += "\\~"; continue;
      case 0x00AD: out += "\\-"; continue;
      case 0x2011: out += "\\_"; continue;
      // Qt's frame markers, paragraph separator and object replacement character carry structure.
      // Images are written by WriteFragment instead.
      case 0x2029: case 0xFDD0: case 0xFDD1: case 0xFFFC: continue;  // structure, not text
      default: break;
    }
    // Any other control character is dropped.
    if (c < 0x20) continue;
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    out += "\\u" + Num(static_cast<int16_t>(c));
    const int fallback = RtfCodePage::EncodeCp1252(c);
    if (fallback >= 0x80 && fallback <= 0xFF) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[fallback >> 4];
      out += kHex[fallback & 15];
    } else {
      out += '?';
    }
  }
}

QByteArray TWriter::EncodedName(const QString& text) {
  QByteArray out;
  AppendText(out, text);
  return out;
}

void TWriter::CollectBookmarks() {
  // A document with no bookmark registry yields no events, so every FlushBookmarks call writes
  // nothing.
  const TTextBookmarks* marks = TTextBookmarks::Find(&FDoc);
  if (!marks) return;
  for (const TBookmark& b : marks->List()) {
    FEvents.push_back({b.Start, 1, b.Name});
    FEvents.push_back({b.End, b.End == b.Start ? 2 : 0, b.Name});
  }
  // Events are sorted by position and then by Order. The stable sort keeps the registry's order
  // for events that are otherwise equal.
  std::stable_sort(FEvents.begin(), FEvents.end(), [](const TBookmarkEvent& a, const TBookmarkEvent& b) {
    if (a.Position != b.Position) return a.Position < b.Position;
    return a.Order < b.Order;
  });
}

void TWriter::FlushBookmarks(int upToPosition) {
  // FNextEvent only moves forward, so each event is written once, at the first flush whose
  // position reaches it.
  while (FNextEvent < FEvents.size() && FEvents[FNextEvent].Position <= upToPosition) {
    const TBookmarkEvent& e = FEvents[FNextEvent++];
    // Order 0 and Order 2 both close a bookmark.
    FBody += e.Order == 1 ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ";
    FBody += EncodedName(e.Name);
    FBody += "}";
  }
}

QByteArray TWriter::CharProperties(const QTextCharFormat& format) {
  QByteArray p;
  const QStringList families = format.fontFamilies().toStringList();
  // Only the first family is used. An empty list gives an empty name, which FontIndex maps to f0.
  p += "\\f" + Num(FontIndex(families.value(0)));
  const double size = format.fontPointSize() > 0 ? format.fontPointSize() : FDefaultSize;
  // \fs counts half points: 10.5 pt gives \fs21.
  p += "\\fs" + Num(std::lround(size * 2));
  // Any weight above Normal, Medium for example, is written as plain bold.
  if (format.fontWeight() > QFont::Normal) p += "\\b";
  if (format.fontItalic()) p += "\\i";
  if (format.fontUnderline()) p += "\\ul";
  if (format.fontStrikeOut()) p += "\\strike";
  if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) p += "\\super";
  else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) p += "\\sub";
  if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
    p += "\\cf" + Num(ColorIndex(format.foreground().color()));
  if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
    p += "\\highlight" + Num(ColorIndex(format.background().color()));
  if (format.boolProperty(RichProps::kHidden)) p += "\\v";
  if (format.boolProperty(RichProps::kProtected)) p += "\\protect";
  // The space ends the last control word; readers consume it instead of taking it as text.
  p += ' ';
  return p;
}

void TWriter::WriteImage(const QTextImageFormat& format) {
  QImage image;
  // Sources are tried in this order: the document resource as QImage, as QPixmap, as raw bytes,
  // and finally the name as a file path. If none gives an image, nothing is written.
  const QVariant resource = FDoc.resource(QTextDocument::ImageResource, QUrl(format.name()));
  if (resource.canConvert<QImage>()) image = resource.value<QImage>();
  else if (resource.canConvert<QPixmap>()) image = resource.value<QPixmap>().toImage();
  else if (resource.typeId() == QMetaType::QByteArray) image.loadFromData(resource.toByteArray());
  if (image.isNull() && !format.name().isEmpty()) image.load(format.name());
  if (image.isNull()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Whatever the source format, the data is re-encoded as PNG to fit \pngblip.
  if (!image.save(&buffer, "PNG")) return;
  // \picw/\pich hold the image's pixel size. The goal sizes convert the displayed size to twips,
  // using the natural size when the format sets none.
  const double width = format.width() > 0 ? format.width() : image.width();
  const double height = format.height() > 0 ? format.height() : image.height();
  FBody += "{\\pict\\pngblip\\picw" + Num(image.width()) + "\\pich" + Num(image.height()) + "\\picwgoal" +
           Num(PixelsToTwips(width)) + "\\pichgoal" + Num(PixelsToTwips(height)) + "\n";
  const QByteArray hex = png.toHex();
  // The hex data is split into 128-character lines; readers ignore line breaks inside picture
  // data.
  for (int i = 0; i < hex.size(); i += 128) FBody += hex.mid(i, 128) + "\n";
  FBody += "}";
}

void TWriter::WriteFragment(const QTextFragment& fragment) {
  const QTextCharFormat format = fragment.charFormat();
  const QString text = fragment.text();
  const int base = fragment.position();
  // Each character of an image fragment is one image, so bookmarks at that position are flushed
  // before it is written.
  if (format.isImageFormat()) {
    for (int i = 0; i < text.size(); ++i) {
      FlushBookmarks(base + i);
      WriteImage(format.toImageFormat());
    }
    return;
  }
  const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
  if (link) {
    FBody += "{\\field{\\*\\fldinst HYPERLINK \"";
    AppendText(FBody, format.anchorHref());
    FBody += "\"}{\\fldrslt ";
  }
  FBody += "{" + CharProperties(format);
  int i = 0;
  while (i < text.size()) {
    FlushBookmarks(base + i);
    // Write up to the next bookmark event inside the fragment in one go.
    int stop = text.size();
    // Text is written up to the next pending bookmark position. For example, with base 100, 10
    // characters and an event at 104, characters 0-3 are written, the loop flushes at 104, and
    // then the rest is written.
    if (FNextEvent < FEvents.size()) stop = std::clamp(FEvents[FNextEvent].Position - base, i + 1, int(text.size()));
    AppendText(FBody, text.mid(i, stop - i));
    i = stop;
  }
  FBody += "}";
  if (link) FBody += "}}";
}

QByteArray TWriter::ParagraphProperties(const QTextBlock& block, bool inTable) {
  const QTextBlockFormat f = block.blockFormat();
  // \pard resets paragraph properties so nothing carries over from the previous paragraph.
  QByteArray p = "\\pard";
  if (inTable) p += "\\intbl";
  switch (f.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: p += "\\qc"; break;
    case Qt::AlignRight: p += "\\qr"; break;
    case Qt::AlignJustify: p += "\\qj"; break;
    default: p += "\\ql"; break;
  }
  QTextList* list = block.textList();
  if (list) {
    // Qt indent 1-9 maps to RTF level 0-8 with a fixed hanging indent: indent 2 gives level 1,
    // \fi-360\li1440. For list items, the block's own left margin and text indent are ignored.
    const int level = std::clamp(list->format().indent(), 1, 9) - 1;
    p += "\\fi-360\\li" + Num(720 * (level + 1));
  } else {
    if (f.leftMargin() != 0) p += "\\li" + Num(PixelsToTwips(f.leftMargin()));
    if (f.textIndent() != 0) p += "\\fi" + Num(PixelsToTwips(f.textIndent()));
  }
  if (f.rightMargin() != 0) p += "\\ri" + Num(PixelsToTwips(f.rightMargin()));
  if (f.topMargin() != 0) p += "\\sb" + Num(PixelsToTwips(f.topMargin()));
  if (f.bottomMargin() != 0) p += "\\sa" + Num(PixelsToTwips(f.bottomMargin()));
  switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      // A percentage becomes 240ths of a line: 150% gives \sl360\slmult1.
      p += "\\sl" + Num(std::lround(f.lineHeight() * 240 / 100)) + "\\slmult1";
      break;
    // A negative \sl means an exact line height; a positive one means at least that height.
    case QTextBlockFormat::FixedHeight: p += "\\sl-" + Num(PixelsToTwips(f.lineHeight())) + "\\slmult0"; break;
    case QTextBlockFormat::MinimumHeight: p += "\\sl" + Num(PixelsToTwips(f.lineHeight())) + "\\slmult0"; break;
    default: break;
  }
  for (const QTextOption::Tab& tab : f.tabPositions()) {
    // Left tabs need no type word before \tx.
    if (tab.type == QTextOption::RightTab) p += "\\tqr";
    else if (tab.type == QTextOption::CenterTab) p += "\\tqc";
    else if (tab.type == QTextOption::DelimiterTab) p += "\\tqdec";
    p += "\\tx" + Num(PixelsToTwips(tab.position));
  }
  if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) p += "\\pagebb";
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    p += "\\cbpat" + Num(ColorIndex(f.background().color()));
  if (list) {
    const int level = std::clamp(list->format().indent(), 1, 9) - 1;
    p += "\\ls" + Num(ListIndex(list)) + "\\ilvl" + Num(level);
    // The marker uses f0, the default family, which Run registers first.
    p += "{\\pntext\\f" + Num(FontIndex(QString())) + " ";
    const QTextListFormat::Style style = list->format().style();
    // Bullet styles show the bullet character; other styles show Qt's own item text for this
    // block.
    QString marker = NfcOf(style) == 23 ? QString(QChar(BulletOf(style))) : list->itemText(block);
    AppendText(p, marker);
    p += "\\tab}";
    return p;  // a space after the group would be text
  }
  p += ' ';
  return p;
}

void TWriter::WriteBlock(const QTextBlock& block, bool inTable) {
  // The \par owed by the previous paragraph is written only now, when another paragraph follows.
  if (FNeedPar) FBody += "\\par\n";
  FNeedPar = false;
  FBody += ParagraphProperties(block, inTable);
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().isValid()) WriteFragment(it.fragment());
  // Position + length - 1 is the paragraph separator. Bookmarks up to it are written inside this
  // paragraph, before any \par.
  FlushBookmarks(block.position() + block.length() - 1);
  FNeedPar = true;
}

void TWriter::WriteFrameItems(QTextFrame* frame, bool inTable) {
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      auto* table = qobject_cast<QTextTable*>(child);
      // A table inside a table cell is not written as a table; its cells' paragraphs are written
      // as paragraphs of the outer cell.
      if (table && !inTable) WriteTable(table);
      else WriteFrameItems(child, inTable);  // plain frames and nested tables: their paragraphs
    } else {
      WriteBlock(it.currentBlock(), inTable);
    }
  }
}

QByteArray TWriter::BorderProperties(const char* side, double widthPx, const QBrush& brush) {
  // A zero or negative width means no border. A positive width is kept at one twip or more.
  if (widthPx <= 0) return {};
  QByteArray p = QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw" + Num(std::max(1, PixelsToTwips(widthPx)));
  if (brush.style() != Qt::NoBrush) p += "\\brdrcf" + Num(ColorIndex(brush.color()));
  return p;
}

std::vector<int> TWriter::ColumnTwips(QTextTable* table) {
  const int columns = table->columns();
  const int available = RichPage::Of(&FDoc).TextWidth();
  const QList<QTextLength> constraints = table->format().columnWidthConstraints();
  std::vector<int> widths(columns, 0);
  int used = 0, variable = 0;
  for (int c = 0; c < columns; ++c) {
    const QTextLength length = constraints.value(c);
    if (length.type() == QTextLength::FixedLength) widths[c] = std::max(1, PixelsToTwips(length.rawValue()));
    else if (length.type() == QTextLength::PercentageLength) widths[c] = std::max(1, int(available * length.rawValue() / 100));
    else {
      ++variable;
      continue;
    }
    used += widths[c];
  }
  if (variable > 0) {
    // Columns without a constraint share the rest equally, each getting at least 360. With 9000
    // available, one fixed 3000 column and two free columns, each free column gets 3000.
    const int share = std::max(360, (available - used) / variable);
    for (int c = 0; c < columns; ++c)
      if (widths[c] == 0) widths[c] = share;
  }
  return widths;
}

void TWriter::WriteTable(QTextTable* table) {
  if (FNeedPar) FBody += "\\par\n";
  FNeedPar = false;
  const std::vector<int> widths = ColumnTwips(table);
  const QTextTableFormat tf = table->format();
  for (int r = 0; r < table->rows(); ++r) {
    FBody += "\\trowd\\trgaph108\\trleft0";
    int right = 0;
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      // For a cell covered by a span, cellAt returns the spanning cell, whose row or column
      // differs from r or c. That marks the cell as a continuation, while the span's origin cell
      // is marked as the first.
      if (cell.row() != r) FBody += "\\clvmrg";
      else if (cell.rowSpan() > 1) FBody += "\\clvmgf";
      if (cell.column() != c) FBody += "\\clmrg";
      else if (cell.columnSpan() > 1) FBody += "\\clmgf";
      const QTextTableCellFormat cf = cell.format().toTableCellFormat();
      // Each side uses the cell's own width and brush when it has them, and the table's border
      // width and brush otherwise.
      auto side = [&](QTextFormat::Property width, QTextFormat::Property brush) {
        return std::pair<double, QBrush>(cf.hasProperty(width) ? cf.doubleProperty(width) : tf.border(),
                                         cf.hasProperty(brush) ? cf.brushProperty(brush) : tf.borderBrush());
      };
      const auto top = side(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush);
      const auto left = side(QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush);
      const auto bottom = side(QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush);
      const auto rightB = side(QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush);
      FBody += BorderProperties("t", top.first, top.second);
      FBody += BorderProperties("l", left.first, left.second);
      FBody += BorderProperties("b", bottom.first, bottom.second);
      FBody += BorderProperties("r", rightB.first, rightB.second);
      if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
        FBody += "\\clcbpat" + Num(ColorIndex(cf.background().color()));
      // \cellx is a cumulative right edge: widths 2000 and 3000 give \cellx2000 and then
      // \cellx5000.
      right += widths[c];
      FBody += "\\cellx" + Num(right);
    }
    FBody += "\n";
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      if (cell.row() == r && cell.column() == c) {
        // Cleared so the cell's first paragraph gets no \par. Later paragraphs in the cell are
        // separated by \par, and the last one ends with \cell.
        FNeedPar = false;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (QTextFrame* child = it.currentFrame()) WriteFrameItems(child, true);
          else WriteBlock(it.currentBlock(), true);
        }
      } else {
        // A covered cell still gets an empty paragraph, so every column has its own \cell.
        FBody += "\\pard\\intbl ";
      }
      FNeedPar = false;
      FBody += "\\cell ";
    }
    FBody += "\\row\n";
  }
  // A paragraph right after the table must not start with \par, since \row already ended the row.
  FNeedPar = false;
}

QByteArray TWriter::Header() {
  // \deff0 names f0, which Run makes the document's default family.
  QByteArray h = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720\n{\\fonttbl";
  for (int i = 0; i < FFonts.size(); ++i) h += "{\\f" + Num(i) + "\\fnil\\fcharset0 " + EncodedName(FFonts[i]) + ";}";
  // The leading ";" is automatic colour entry 0, which is why ColorIndex adds 1.
  h += "}\n{\\colortbl;";
  for (QRgb rgb : FColors)
    h += "\\red" + Num(qRed(rgb)) + "\\green" + Num(qGreen(rgb)) + "\\blue" + Num(qBlue(rgb)) + ";";
  h += "}\n";
  if (!FLists.isEmpty()) {
    h += "{\\*\\listtable\n";
    for (int i = 0; i < FLists.size(); ++i) {
      const QTextListFormat::Style style = FLists[i]->format().style();
      const int nfc = NfcOf(style);
      h += "{\\list\\listtemplateid" + Num(i + 1) + "\\listhybrid";
      // Every list defines all nine levels with the same number format and indent pattern.
      for (int level = 0; level < 9; ++level) {
        h += "{\\listlevel\\levelnfc" + Num(nfc) + "\\levelnfcn" + Num(nfc) +
             "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1";
        if (nfc == 23) {
          h += "{\\leveltext\\'01";
          AppendText(h, QString(QChar(BulletOf(style))));
          h += ";}{\\levelnumbers;}";
        } else {
          // The level text has length 2: a placeholder for the level number, then '.'.
          // \levelnumbers \'01 points at that placeholder; level 2, for example, gives \'02\'02.
          h += "{\\leveltext\\'02\\'0" + Num(level) + ".;}{\\levelnumbers\\'01;}";
        }
        h += "\\fi-360\\li" + Num(720 * (level + 1)) + "}";
      }
      h += "{\\listname ;}\\listid" + Num(i + 1) + "}\n";
    }
    h += "}\n{\\*\\listoverridetable";
    // Overrides map one to one, so \lsN in the body selects list N.
    for (int i = 0; i < FLists.size(); ++i)
      h += "{\\listoverride\\listid" + Num(i + 1) + "\\listoverridecount0\\ls" + Num(i + 1) + "}";
    h += "}\n";
  }
  h += "{\\*\\generator Quillory;}";
  const TPageSetup page = RichPage::Of(&FDoc);
  h += "\\paperw" + Num(page.PaperWidth) + "\\paperh" + Num(page.PaperHeight) + "\\margl" + Num(page.MarginLeft) +
       "\\margr" + Num(page.MarginRight) + "\\margt" + Num(page.MarginTop) + "\\margb" + Num(page.MarginBottom);
  if (page.Landscape) h += "\\landscape";
  h += "\\viewkind4\\uc1\n";
  return h;
}

QByteArray TWriter::Run() {
  // The default family and size must be set before the body is written, because CharProperties and
  // FontIndex use them.
  FDefaultFamily = FDoc.defaultFont().family();
  if (FDoc.defaultFont().pointSizeF() > 0) FDefaultSize = FDoc.defaultFont().pointSizeF();
  // Registering the default family first makes it index 0.
  FontIndex(QString());  // f0: the default family
  CollectBookmarks();
  WriteFrameItems(FDoc.rootFrame(), false);
  // This writes the bookmark events that no block reached.
  FlushBookmarks(INT32_MAX);
  // The header is built last, because the body fills its font, colour and list tables.
  return Header() + FBody + "}\n";
}

} // namespace

// A fresh TWriter on each call means no tables or bookmark state carry over between documents.
QByteArray TRtfWriter::Write(const QTextDocument& doc) { return TWriter(doc).Run(); }
