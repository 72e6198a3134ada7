/*
 * Tests printing through PDF printers that write into a temporary folder, so no physical printer
 * is involved, and checks file bytes, page counts, the printer's page layout and the blocks of the
 * printed document. A fixture holds the folder and one editor, with helpers that build a
 * high-resolution PDF printer, read a written file back and fill the editor with numbered
 * paragraphs. The cases cover a one-page print, a long entry whose page count ignores the screen's
 * zoom and layout, the page set-up reaching the printer, the title heading and footer, and the
 * preview dialog.
 */
#include "app/JournalPrint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "app/richtext/RichEditor.h"

namespace {

class JournalPrintTest : public ::testing::Test {
protected:
  // If the temporary folder could not be made, every file check after it would be meaningless, so
  // the test stops here.
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

  // A PDF printer writing `name` in the temporary folder.
  std::unique_ptr<QPrinter> PdfPrinter(const QString& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(FDir.filePath(name));
    return printer;
  }

  QByteArray FileBytes(const QString& name) {
    QFile file(FDir.filePath(name));
    // Empty bytes when the file cannot be opened, so a startsWith check simply fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void WriteParagraphs(int count) {
    // A hundred and fifty of these lines run past one page, which the multi-page and preview tests
    // rely on.
    for (int i = 0; i < count; ++i)
      FEditor.InsertText(QStringLiteral("Paragraph %1 of the day's entry, long enough to fill a line or so.\n").arg(i));
  }

  QTemporaryDir FDir;
  TRichEditor FEditor;
};

TEST_F(JournalPrintTest, PrintingToAPdfFileWritesAPdf) {
  FEditor.InsertText(QStringLiteral("Dear diary, today was quiet."));
  auto printer = PdfPrinter(QStringLiteral("entry.pdf"));
  EXPECT_EQ(JournalPrint::PrintEditor(FEditor, *printer), 1);
  const QByteArray pdf = FileBytes(QStringLiteral("entry.pdf"));
  EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(16).toStdString();
  EXPECT_GT(pdf.size(), 500);
}

TEST_F(JournalPrintTest, LongEntriesRunOverSeveralPagesWhateverTheView) {
  WriteParagraphs(150);
  auto normal = PdfPrinter(QStringLiteral("normal.pdf"));
  const int pages = JournalPrint::PrintEditor(FEditor, *normal);
  EXPECT_GT(pages, 1);

  // The screen's zoom and layout do not reach the paper.
  FEditor.SetZoom(200);
  FEditor.SetViewLayout(TViewLayout::Page);
  auto paged = PdfPrinter(QStringLiteral("paged.pdf"));
  EXPECT_EQ(JournalPrint::PrintEditor(FEditor, *paged), pages);
  EXPECT_TRUE(FileBytes(QStringLiteral("paged.pdf")).startsWith("%PDF"));
}

TEST_F(JournalPrintTest, PrinterTakesTheEditorsPaperAndMargins) {
  TPageSetup page;
  // Worked through ApplyPageSetup: 16838 / 20 is about 841.9 pt and 11906 / 20 is about 595.3 pt;
  // width exceeds height, so it is landscape with the portrait size passed apart; margins 720,
  // 1440, 360 and 1080 twips become 36, 72, 18 and 54 pt.
  page.PaperWidth = 16838;  // A4 landscape, in twips
  page.PaperHeight = 11906;
  page.MarginLeft = 720;
  page.MarginRight = 1440;
  page.MarginTop = 360;
  page.MarginBottom = 1080;
  page.Landscape = true;
  FEditor.SetPageSetup(page);

  auto printer = PdfPrinter(QStringLiteral("unused.pdf"));
  JournalPrint::ApplyPageSetup(FEditor, *printer);
  const QPageLayout layout = printer->pageLayout();
  EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  EXPECT_NEAR(paper.width(), 16838 / 20.0, 0.5);
  EXPECT_NEAR(paper.height(), 11906 / 20.0, 0.5);
  const QMarginsF margins = layout.margins(QPageLayout::Point);
  EXPECT_NEAR(margins.left(), 36, 0.01);
  EXPECT_NEAR(margins.right(), 72, 0.01);
  EXPECT_NEAR(margins.top(), 18, 0.01);
  EXPECT_NEAR(margins.bottom(), 54, 0.01);
}

TEST_F(JournalPrintTest, TheEntryIsPrintedUnderItsDateWithAFooter) {
  FEditor.InsertText(QStringLiteral("Dear diary, today was quiet."));
  const std::unique_ptr<QTextDocument> doc = JournalPrint::PrintedDocument(FEditor, "Sunday, 13 December 2026");
  const QTextBlock heading = doc->firstBlock();
  EXPECT_EQ(heading.text(), "Sunday, 13 December 2026");
  // Heading in bold, then an empty paragraph, then the entry's text; without a title the text is
  // the first block.
  EXPECT_EQ(QTextCursor(heading).charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(heading.next().text(), "");
  EXPECT_EQ(heading.next().next().text(), "Dear diary, today was quiet.");
  EXPECT_EQ(JournalPrint::PrintedDocument(FEditor, QString())->firstBlock().text(), "Dear diary, today was quiet.");
  // The footer joins the title and the page number with a middle dot between two pairs of spaces.
  EXPECT_EQ(JournalPrint::FooterText("Sunday, 13 December 2026", 1, 2),
            QString::fromUtf8("Sunday, 13 December 2026  \u00b7  Page 1 of 2"));
  auto printer = PdfPrinter(QStringLiteral("titled.pdf"));
  EXPECT_EQ(JournalPrint::PrintEditor(FEditor, *printer, "Sunday, 13 December 2026"), 1);
}

TEST_F(JournalPrintTest, PreviewShowsTheEntrysPages) {
  WriteParagraphs(150);
  auto printer = PdfPrinter(QStringLiteral("preview.pdf"));
  std::unique_ptr<QPrintPreviewDialog> dialog(JournalPrint::CreatePreviewDialog(FEditor, *printer, nullptr));
  dialog->show();
  // Events are processed so the shown dialog is laid out; updatePreview then asks for the pages
  // again so pageCount reflects the long entry.
  QApplication::processEvents();
  auto* preview = dialog->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(preview, nullptr);
  preview->updatePreview();
  EXPECT_GT(preview->pageCount(), 1);
  dialog->close();
}

} // namespace
