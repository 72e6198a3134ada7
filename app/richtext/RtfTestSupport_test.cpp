// Implementation of RtfTestSupport.h (named *_test.cpp so that it is built
// into the test binary only).
#include "app/richtext/RtfTestSupport.h"

#include "app/richtext/RichTextTypes.h"
#include "app/richtext/TextBookmarks.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace RtfTestSupport {
namespace {

// Lengths go through RichUnits::PixelsToTwips and are printed as numbers, so values that survive
// RTF give identical strings.
QString Tw(double px) { return QString::number(RichUnits::PixelsToTwips(px)); }

// An unset property and an explicit NoBrush both print "-", so they compare equal.
QString Color(const QBrush& brush, bool has) {
  if (!has || brush.style() == Qt::NoBrush) return QStringLiteral("-");
  return brush.color().name();
}

// For a block in a table, prints the cell's row, column and spans, then its four border widths. A
// side with no border of its own shows the table's border(). Last come the shading and the table
// size. Every other block prints "body".
QString BlockPlace(const QTextBlock& block) {
  QTextCursor c(block);
  if (QTextTable* table = c.currentTable()) {
    const QTextTableCell cell = table->cellAt(c);
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    const QTextTableFormat tf = table->format();
    auto side = [&](QTextFormat::Property p) {
      return Tw(f.hasProperty(p) ? f.doubleProperty(p) : tf.border());
    };
    return QStringLiteral("cell %1,%2 span %3x%4 border %5/%6/%7/%8 shade %9 table %10x%11")
        .arg(cell.row()).arg(cell.column()).arg(cell.rowSpan()).arg(cell.columnSpan())
        .arg(side(QTextFormat::TableCellTopBorder), side(QTextFormat::TableCellLeftBorder),
             side(QTextFormat::TableCellBottomBorder), side(QTextFormat::TableCellRightBorder),
             Color(f.background(), f.hasProperty(QTextFormat::BackgroundBrush)))
        .arg(table->rows()).arg(table->columns());
  }
  return QStringLiteral("body");
}

} // namespace

// The default family and size are read once so that runs without their own family or size print
// the document defaults. With PrepareDocument, an unset family prints as "Arial".
QStringList Describe(const QTextDocument& doc) {
  QStringList lines;
  const QString defaultFamily = doc.defaultFont().family();
  const double defaultSize = doc.defaultFont().pointSizeF();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat f = block.blockFormat();
    QString tabs;
    // Each tab is printed as twips:type with a trailing comma.
    for (const QTextOption::Tab& tab : f.tabPositions()) tabs += QStringLiteral("%1:%2,").arg(Tw(tab.position)).arg(tab.type);
    QString list = QStringLiteral("-");
    if (QTextList* l = block.textList())
      list = QStringLiteral("%1/%2/#%3").arg(l->format().style()).arg(l->format().indent()).arg(l->itemText(block));
    QString line = QStringLiteral("P %1 | align %2 li %3 ri %4 fi %5 sb %6 sa %7 lh %8:%9 tabs %10 pb %11 bg %12 list %13")
                       .arg(BlockPlace(block))
                       .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                       .arg(Tw(f.leftMargin()), Tw(f.rightMargin()), Tw(f.textIndent()), Tw(f.topMargin()),
                            Tw(f.bottomMargin()))
                       .arg(f.lineHeightType())
                       .arg(f.lineHeightType() == QTextBlockFormat::ProportionalHeight ? QString::number(f.lineHeight())
                                                                                       : Tw(f.lineHeight()))
                       .arg(tabs)
                       .arg(int(f.pageBreakPolicy()))
                       .arg(Color(f.background(), f.hasProperty(QTextFormat::BackgroundBrush)), list);
    lines << line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat c = fragment.charFormat();
      if (c.isImageFormat()) {
        const QTextImageFormat img = c.toImageFormat();
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
        // The stored pixel size and the shown size both print. When the format sets no width or
        // height, the shown size falls back to the image's own size.
        lines << QStringLiteral("  IMG %1x%2 shown %3x%4").arg(image.width()).arg(image.height())
                     .arg(Tw(img.width() > 0 ? img.width() : image.width()),
                          Tw(img.height() > 0 ? img.height() : image.height()));
        continue;
      }
      const QStringList families = c.fontFamilies().toStringList();
      lines << QStringLiteral("  R '%1' b%2 i%3 u%4 s%5 va%6 %7 %8pt fg %9 bg %10 h%11 p%12 href %13")
                   .arg(fragment.text())
                   .arg(c.fontWeight() > QFont::Normal).arg(c.fontItalic()).arg(c.fontUnderline())
                   .arg(c.fontStrikeOut()).arg(int(c.verticalAlignment()))
                   .arg(families.isEmpty() ? defaultFamily : families.first())
                   .arg(c.fontPointSize() > 0 ? c.fontPointSize() : defaultSize)
                   .arg(Color(c.foreground(), c.hasProperty(QTextFormat::ForegroundBrush)),
                        Color(c.background(), c.hasProperty(QTextFormat::BackgroundBrush)))
                   .arg(c.boolProperty(RichProps::kHidden)).arg(c.boolProperty(RichProps::kProtected))
                   .arg(c.isAnchor() ? c.anchorHref() : QStringLiteral("-"));
    }
  }
  if (const TTextBookmarks* marks = TTextBookmarks::Find(&doc))
    for (const TBookmark& b : marks->List())
      lines << QStringLiteral("BM %1 [%2,%3) '%4'").arg(b.Name).arg(b.Start).arg(b.End).arg(BookmarkText(doc, b.Name));
  const TPageSetup page = RichPage::Of(&doc);
  lines << QStringLiteral("PAGE %1x%2 %3/%4/%5/%6 %7").arg(page.PaperWidth).arg(page.PaperHeight)
               .arg(page.MarginLeft).arg(page.MarginRight).arg(page.MarginTop).arg(page.MarginBottom)
               .arg(page.Landscape);
  return lines;
}

QString BookmarkText(const QTextDocument& doc, const QString& name) {
  const TTextBookmarks* marks = TTextBookmarks::Find(&doc);
  if (!marks) return QStringLiteral("<none>");
  const auto b = marks->Get(name);
  if (!b) return QStringLiteral("<none>");
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(b->Start);
  c.setPosition(b->End, QTextCursor::KeepAnchor);
  return c.selectedText();
}

} // namespace RtfTestSupport
