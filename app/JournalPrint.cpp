#include "app/JournalPrint.h"

#include "app/richtext/RichEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <QFontMetricsF>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace JournalPrint {

namespace {

constexpr double kTwipsPerPoint = 20.0;

// A copy of `source` for the paper: no screen margins on the root frame (the
// printer's margins take their place), always wrapped at the paper's width.
std::unique_ptr<QTextDocument> PrintCopy(const QTextDocument& source) {
  std::unique_ptr<QTextDocument> doc(source.clone());
  QTextFrameFormat root = doc->rootFrame()->frameFormat();
  root.setMargin(0);
  root.setPadding(0);
  doc->rootFrame()->setFrameFormat(root);
  doc->setDocumentMargin(0);
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  return doc;
}

} // namespace

std::unique_ptr<QTextDocument> PrintedDocument(const TRichEditor& editor, const QString& title) {
  std::unique_ptr<QTextDocument> doc = PrintCopy(*editor.Document());
  if (title.isEmpty()) return doc;
  QTextCharFormat heading;
  heading.setFontWeight(QFont::Bold);
  heading.setFontPointSize(std::max(14.0, doc->defaultFont().pointSizeF() * 1.4));
  // Two new paragraphs before the text: the heading and an empty line.
  QTextCursor cursor(doc.get());
  cursor.movePosition(QTextCursor::Start);
  const QTextBlockFormat first = cursor.blockFormat();
  cursor.insertBlock(first, QTextCharFormat());
  cursor.insertBlock(first, QTextCharFormat());
  cursor.movePosition(QTextCursor::Start);
  cursor.setBlockCharFormat(heading);
  cursor.insertText(title, heading);
  return doc;
}

QString FooterText(const QString& title, int page, int pages) {
  const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
  return title.isEmpty() ? number : title + QStringLiteral("  \u00b7  ") + number;
}

void ApplyPageSetup(const TRichEditor& editor, QPrinter& printer) {
  TPageSetup page = editor.PageSetup();
  page.Normalize();
  // The set-up's paper size is already oriented; QPageLayout wants the
  // portrait size and the orientation apart.
  const double width = page.PaperWidth / kTwipsPerPoint;
  const double height = page.PaperHeight / kTwipsPerPoint;
  const QPageLayout::Orientation orientation = width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
  const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Point);
  const QMarginsF margins(page.MarginLeft / kTwipsPerPoint, page.MarginTop / kTwipsPerPoint,
                          page.MarginRight / kTwipsPerPoint, page.MarginBottom / kTwipsPerPoint);
  QPageLayout layout(size, orientation, margins, QPageLayout::Point);
  if (!printer.setPageLayout(layout)) {
    // The printer refuses margins below its hardware minimum: keep its own
    // margins and take the paper only.
    printer.setPageSize(size);
    printer.setPageOrientation(orientation);
  }
}

int PrintDocument(const TRichEditor& editor, QPrinter& printer, const QString& title) {
  std::unique_ptr<QTextDocument> doc = PrintedDocument(editor, title);

  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // Lay the copy out in the printer's own device pixels; the painter's origin
  // is the top left corner of the printable area.
  doc->documentLayout()->setPaintDevice(&printer);
  const QSizeF area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
  // The footer takes a band at the bottom of each page: two lines of its font.
  QFont footerFont = doc->defaultFont();
  footerFont.setPointSizeF(8);
  const QFontMetricsF footerMetrics(footerFont, &printer);
  const double footerBand = footerMetrics.height() * 2;
  const QSizeF body(area.width(), std::max(area.height() - footerBand, area.height() / 2));
  doc->setPageSize(body);
  const int pages = std::max(1, doc->pageCount());
  for (int page = 0; page < pages; ++page) {
    if (page > 0) printer.newPage();
    painter.save();
    const QRectF view(0, page * body.height(), body.width(), body.height());
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(&painter, context);
    painter.restore();
    painter.save();
    painter.setFont(footerFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, area.height() - footerMetrics.height(), area.width(), footerMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignBottom, FooterText(title, page + 1, pages));
    painter.restore();
  }
  painter.end();
  return pages;
}

int PrintEditor(const TRichEditor& editor, QPrinter& printer, const QString& title) {
  ApplyPageSetup(editor, printer);
  return PrintDocument(editor, printer, title);
}

bool PrintWithDialog(const TRichEditor& editor, QWidget* parent, const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  ApplyPageSetup(editor, printer);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  return PrintDocument(editor, printer, title) > 0;
}

QPrintPreviewDialog* CreatePreviewDialog(const TRichEditor& editor, QPrinter& printer, QWidget* parent,
                                         const QString& title) {
  ApplyPageSetup(editor, printer);
  auto* dialog = new QPrintPreviewDialog(&printer, parent);
  dialog->setObjectName(QStringLiteral("dlgPrintPreview"));
  dialog->setWindowTitle(QStringLiteral("Print Preview"));
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                   [&editor, title](QPrinter* target) { PrintDocument(editor, *target, title); });
  return dialog;
}

void ShowPreview(const TRichEditor& editor, QWidget* parent, const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  std::unique_ptr<QPrintPreviewDialog> dialog(CreatePreviewDialog(editor, printer, parent, title));
  dialog->exec();
}

} // namespace JournalPrint
