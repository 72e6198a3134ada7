// Export of entries with topics (bookmarked headings), formatting and a
// picture to Markdown, HTML and PDF (the PDF's text read back with pdftotext).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "app/JournalExport.h"
#include "app/richtext/RtfWriter.h"
#include "app/richtext/TextBookmarks.h"

namespace {

// An entry as the Topic command leaves it: a bold "(topic) question"
// paragraph that is a bookmark named after the topic, then the answer.
QByteArray TopicEntry(const QList<std::pair<QString, QString>>& topics, bool withPicture = false) {
  // Builds an entry as the Topic command leaves it: for each pair, a bold question paragraph
  // bookmarked from its first to its last character, then the answer in a plain format.
  QTextDocument doc;
  QTextCursor c(&doc);
  bool first = true;
  for (const auto& [topic, answer] : topics) {
    // A new block goes before every pair except the first, so the document does not begin with an
    // empty paragraph.
    if (!first) c.insertBlock();
    first = false;
    const int start = c.position();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("(%1) What about %1?").arg(topic), bold);
    TTextBookmarks::Of(&doc)->Add(topic, start, c.position());
    c.insertBlock();
    // An empty format, so the answer does not inherit the bold.
    c.insertText(answer, QTextCharFormat());
  }
  if (withPicture) {
    // A 4x3 red image, registered as resource "pic1" and inserted in its own paragraph after all
    // the topics.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic1")), image);
    c.insertBlock();
    QTextImageFormat f;
    f.setName(QStringLiteral("pic1"));
    c.insertImage(f);
  }
  // The document is saved as RTF so the export reads it through the same reader as real entries.
  return TRtfWriter::Write(doc);
}

QList<TJournalEntry> Entries() {
  QList<TJournalEntry> entries;
  // The first day has an asterisk to test escaping, plus the picture; the second day has one
  // topic.
  entries.append({QDate(2025, 1, 6), TopicEntry({{"Gratitude", "The * sun came out."}, {"Work", "Shipped it."}}, true)});
  entries.append({QDate(2025, 1, 7), TopicEntry({{"Health", "Walked 5 km."}})});
  return entries;
}

TEST(JournalExport, MarkdownHasDatesTopicsAsHeadingsAndAnEmbeddedPicture) {
  const QString md = JournalExport::ToMarkdown(Entries());
  const qsizetype day1 = md.indexOf(QStringLiteral("## Monday, 6 January 2025\n"));
  const qsizetype gratitude = md.indexOf(QStringLiteral("### (Gratitude) What about Gratitude?\n"));
  // Markdown escapes the asterisk.
  const qsizetype sun = md.indexOf(QStringLiteral("The \\* sun came out.\n"));
  const qsizetype work = md.indexOf(QStringLiteral("### (Work) What about Work?\n"));
  const qsizetype picture = md.indexOf(QStringLiteral("![picture 1](data:image/png;base64,"));
  const qsizetype day2 = md.indexOf(QStringLiteral("## Tuesday, 7 January 2025\n"));
  const qsizetype health = md.indexOf(QStringLiteral("### (Health) What about Health?\n"));
  // The Markdown must begin with the first date heading; the chain below checks the order of each
  // later piece.
  EXPECT_EQ(day1, 0) << md.toStdString();
  EXPECT_TRUE(day1 < gratitude && gratitude < sun && sun < work && work < picture && picture < day2 &&
              day2 < health)
      << md.toStdString();
  // The embedded picture is the PNG it was.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)\\)")).match(md);
  ASSERT_TRUE(m.hasMatch());
  // Decoding the embedded text must give back the same size and red pixel.
  const QImage back = QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG");
  EXPECT_EQ(back.size(), QSize(4, 3));
  EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
}

TEST(JournalExport, HtmlIsOnePageWithEscapedTextAndADataUriPicture) {
  QList<TJournalEntry> entries = Entries();
  // A third entry whose answer holds markup, to check that the HTML escapes it.
  entries.append({QDate(2025, 1, 8), TopicEntry({{"Plans", "<script>alert(1)</script> & more"}})});
  const QString html = JournalExport::ToHtml(entries, QStringLiteral("Journal <of> me"));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
  // The title is escaped too.
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Journal &lt;of&gt; me</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<h2>Monday, 6 January 2025</h2>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<h3>(Gratitude) What about Gratitude?</h3>")));
  // HTML leaves the asterisk as it is.
  EXPECT_TRUE(html.contains(QStringLiteral("<p>The * sun came out.</p>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"data:image/png;base64,")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
  // The resource name "pic1" must not appear; the picture is inside the page.
  EXPECT_FALSE(html.contains(QStringLiteral("pic1")));  // no reference outside the page
}

TEST(JournalExport, PdfTextReadsBackWithPdftotext) {
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // The test is skipped when the text extractor is not installed.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
  QString error;
  ASSERT_TRUE(JournalExport::Write(Entries(), JournalExport::TFormat::Pdf, pdf, QStringLiteral("My Journal"), &error))
      << error.toStdString();
  // After a successful write no ".part" file is left behind.
  EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
  QProcess p;
  p.start(pdftotext, {pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  // simplified joins the PDF's line breaks, so phrases can be matched whole.
  const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
  for (const char* expected : {"My Journal", "Monday, 6 January 2025", "(Gratitude) What about Gratitude?",
                               "The * sun came out.", "Tuesday, 7 January 2025", "Walked 5 km."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(JournalExport, WriteReplacesTheFileAndReportsAFolderThatIsNotThere) {
  QTemporaryDir dir;
  const QString md = dir.filePath(QStringLiteral("out.md"));
  QFile old(md);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old file is longer than the new export, so any leftover tail would show up if the file
  // were not fully replaced.
  old.write("an older export that is much longer than the new one ..........................");
  old.close();
  // Only the second entry is written, with an empty title.
  ASSERT_TRUE(JournalExport::Write(Entries().mid(1), JournalExport::TFormat::Markdown, md, QString()));
  QFile in(md);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_TRUE(in.readAll().startsWith("## Tuesday, 7 January 2025\n"));

  QString error;
  for (auto format : {JournalExport::TFormat::Markdown, JournalExport::TFormat::Html, JournalExport::TFormat::Pdf}) {
    error.clear();
    // The "missing" folder does not exist, so each format must fail and give a reason.
    EXPECT_FALSE(JournalExport::Write(Entries(), format, dir.filePath(QStringLiteral("missing/out")), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(JournalExport, FormatNames) {
  using F = JournalExport::TFormat;
  // Upper-case "MD" checks that the names are matched without regard to case.
  EXPECT_EQ(JournalExport::FormatFromName(QStringLiteral("MD")), F::Markdown);
  EXPECT_EQ(JournalExport::FormatFromName(QStringLiteral("html")), F::Html);
  EXPECT_EQ(JournalExport::FormatFromName(QStringLiteral("pdf")), F::Pdf);
  EXPECT_EQ(JournalExport::FormatFromName(QStringLiteral("docx")), std::nullopt);
}

}  // namespace
