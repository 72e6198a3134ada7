/*
 * Turns journal entries into Markdown, one HTML page or a PDF. Each entry's RTF is loaded into a
 * QTextDocument by TRtfReader and flattened into paragraphs of formatted text runs and PNG
 * pictures; a paragraph in which a non-empty bookmark starts is marked as a topic. ToMarkdown and
 * HtmlBody walk those paragraphs and skip blank ones. HtmlBody serves both the HTML page, where
 * pictures become data URIs, and the PDF, where they become document resources. Text formats are
 * written through QSaveFile, the PDF through a ".part" file renamed into place.
 */
#include "app/JournalExport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <functional>

#include "app/richtext/RtfReader.h"
#include "app/richtext/TextBookmarks.h"

namespace JournalExport {

namespace {

// One run of text with one format, or one picture.
struct TRun {
  QString Text;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  // A run with a picture carries no text; its format flags are then unused.
  QByteArray Png;  // a picture when not empty
};

struct TParagraph {
  bool Topic = false;  // carries a bookmark: written as a heading
  QList<TRun> Runs;
};

// The resource may be held as a QImage or as raw bytes; when neither decodes, the result is empty
// and the caller drops the picture.
QByteArray PictureAsPng(QTextDocument& doc, const QString& name) {
  const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(name));
  QImage image;
  if (resource.canConvert<QImage>()) image = resource.value<QImage>();
  if (image.isNull() && resource.typeId() == QMetaType::QByteArray) image.loadFromData(resource.toByteArray());
  if (image.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The paragraphs of one entry, in reading order.
QList<TParagraph> Paragraphs(const QByteArray& rtf) {
  QTextDocument doc;
  TRtfReader::Read(rtf, &doc);
  QList<int> topicStarts;
  // Only bookmarks covering at least one character count; their start positions mark topic
  // paragraphs.
  if (const TTextBookmarks* marks = TTextBookmarks::Find(&doc))
    for (const TBookmark& b : marks->List())
      if (b.End > b.Start) topicStarts.append(b.Start);

  QList<TParagraph> out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    TParagraph p;
    const int first = block.position();
    // length includes the block separator. A block at 0 holding "Hi" has length 3, so starts 0, 1
    // and 2 all fall in it.
    const int last = first + block.length();
    for (int start : topicStarts)
      if (start >= first && start < last) p.Topic = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) {
        TRun picture;
        picture.Png = PictureAsPng(doc, format.toImageFormat().name());
        if (!picture.Png.isEmpty()) p.Runs.append(picture);
        continue;
      }
      TRun run;
      run.Text = fragment.text();
      // Line breaks and the object replacement character of a picture that
      // could not be read.
      run.Text.replace(QChar::LineSeparator, QLatin1Char('\n'));
      run.Text.remove(QChar::ObjectReplacementCharacter);
      // DemiBold or heavier counts as bold.
      run.Bold = format.fontWeight() >= QFont::DemiBold;
      run.Italic = format.fontItalic();
      run.Underline = format.fontUnderline();
      // Runs left empty, for example a lone replacement character, are dropped.
      if (!run.Text.isEmpty()) p.Runs.append(run);
    }
    // Every block is kept, even one without runs; IsBlank filters those out later.
    out.append(p);
  }
  return out;
}

QString PlainText(const TParagraph& p) {
  QString text;
  for (const TRun& r : p.Runs) text += r.Text;
  // simplified collapses whitespace and line breaks, so the heading stays on one line.
  return text.simplified();
}

bool IsBlank(const TParagraph& p) {
  for (const TRun& r : p.Runs)
    if (!r.Png.isEmpty() || !r.Text.trimmed().isEmpty()) return false;
  return true;
}

QString DataUri(const QByteArray& png) {
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// --- Markdown ---------------------------------------------------------------

QString MarkdownEscape(const QString& text) {
  QString out;
  for (const QChar c : text) {
    // Each listed character gets a backslash, so "The * sun" becomes "The \* sun".
    if (QStringLiteral("\\`*_[]<>#|~").contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString MarkdownRun(const TRun& r, int& pictureNumber) {
  if (!r.Png.isEmpty())
    return QStringLiteral("![picture %1](%2)").arg(++pictureNumber).arg(DataUri(r.Png));
  // Emphasis marks must hug the text: spaces stay outside them.
  const qsizetype lead = r.Text.size() - QString(r.Text).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
  const QString core = r.Text.trimmed();
  // A whitespace-only run is kept as it is, with its line breaks turned into Markdown hard breaks
  // (two spaces and a newline).
  if (core.isEmpty()) return QString(r.Text).replace(QLatin1Char('\n'), QStringLiteral("  \n"));
  const QString trail = r.Text.mid(lead + core.size());
  QString body = MarkdownEscape(core);
  body.replace(QLatin1Char('\n'), QStringLiteral("  \n"));
  if (r.Italic) body = QLatin1Char('*') + body + QLatin1Char('*');
  // With all three flags set, the nesting is "<u>***x***</u>": italic inside bold inside
  // underline.
  if (r.Bold) body = QStringLiteral("**") + body + QStringLiteral("**");
  if (r.Underline) body = QStringLiteral("<u>") + body + QStringLiteral("</u>");
  return r.Text.left(lead) + body + trail;
}

// --- HTML -------------------------------------------------------------------

using TImageSource = std::function<QString(const QByteArray& png)>;

QString HtmlRun(const TRun& r, const TImageSource& imageSource) {
  // imageSource decides the src: a data URI in ToHtml, a resource name in the PDF.
  if (!r.Png.isEmpty()) return QStringLiteral("<img src=\"%1\" alt=\"\">").arg(imageSource(r.Png));
  // Text is escaped before any tags are added, so markup inside an entry shows as text.
  QString body = r.Text.toHtmlEscaped();
  body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  if (r.Underline) body = QStringLiteral("<u>") + body + QStringLiteral("</u>");
  if (r.Italic) body = QStringLiteral("<i>") + body + QStringLiteral("</i>");
  if (r.Bold) body = QStringLiteral("<b>") + body + QStringLiteral("</b>");
  return body;
}

QString HtmlBody(const QList<TJournalEntry>& entries, const TImageSource& imageSource) {
  QString out;
  for (const TJournalEntry& e : entries) {
    out += QStringLiteral("<h2>%1</h2>\n").arg(DateHeading(e.Date).toHtmlEscaped());
    for (const TParagraph& p : Paragraphs(e.Rtf)) {
      if (IsBlank(p)) continue;
      if (p.Topic) {
        // A topic is written as a plain-text heading; the run formats and pictures of that
        // paragraph are dropped.
        out += QStringLiteral("<h3>%1</h3>\n").arg(PlainText(p).toHtmlEscaped());
        continue;
      }
      QString line;
      for (const TRun& r : p.Runs) line += HtmlRun(r, imageSource);
      out += QStringLiteral("<p>%1</p>\n").arg(line);
    }
  }
  return out;
}

QString HtmlPage(const QString& title, const QString& body) {
  // The two-argument arg fills %1 and %2 in one pass, so a "%1" inside the title or body text is
  // not replaced again. The title appears in both <title> and <h1>. The body goes in unescaped
  // because it is already HTML.
  return QStringLiteral(
             "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
             "<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;line-height:1.4}"
             "img{max-width:100%}h2{border-bottom:1px solid #ccc}</style>\n</head>\n<body>\n<h1>%1</h1>\n%2"
             "</body>\n</html>\n")
      .arg(title.toHtmlEscaped(), body);
}

bool WriteText(const QString& text, const QString& path, QString* error) {
  // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failure leaves
  // any earlier file untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool WritePdf(const QList<TJournalEntry>& entries, const QString& path, const QString& title, QString* error) {
  QTextDocument doc;
  int pictures = 0;
  // Each picture is registered on doc as "picture-N.png" while the body is built, which happens
  // before setHtml, so the names resolve when the HTML is laid out.
  const QString body = HtmlBody(entries, [&doc, &pictures](const QByteArray& png) {
    const QString name = QStringLiteral("picture-%1.png").arg(++pictures);
    doc.addResource(QTextDocument::ImageResource, QUrl(name), QImage::fromData(png, "PNG"));
    return name;
  });
  doc.setHtml(QStringLiteral("<h1>%1</h1>\n").arg(title.toHtmlEscaped()) + body);

  // Written beside the target first, so a failed export leaves no half file.
  const QString temporary = path + QStringLiteral(".part");
  {
    // The writer lives in this scope so the file is finished when it is destroyed, before the size
    // check below.
    QPdfWriter writer(temporary);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quillory"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    doc.print(&writer);
  }
  QFileInfo written(temporary);
  // print reports no result, so a missing or empty file is treated as the failure.
  if (!written.exists() || written.size() == 0) {
    QFile::remove(temporary);
    if (error) *error = QStringLiteral("The PDF file could not be written");
    return false;
  }
  // QFile::rename does not replace an existing file, so the target is removed first.
  QFile::remove(path);
  if (!QFile::rename(temporary, path)) {
    QFile::remove(temporary);
    if (error) *error = QStringLiteral("The PDF file could not be written");
    return false;
  }
  return true;
}

}  // namespace

std::optional<TFormat> FormatFromName(const QString& name) {
  const QString n = name.toLower();
  if (n == QLatin1String("md") || n == QLatin1String("markdown")) return TFormat::Markdown;
  if (n == QLatin1String("html") || n == QLatin1String("htm")) return TFormat::Html;
  if (n == QLatin1String("pdf")) return TFormat::Pdf;
  return std::nullopt;
}

QString Suffix(TFormat format) {
  switch (format) {
    case TFormat::Markdown: return QStringLiteral("md");
    case TFormat::Html: return QStringLiteral("html");
    case TFormat::Pdf: return QStringLiteral("pdf");
  }
  return {};
}

QString DateHeading(const QDate& date) {
  // The C locale keeps the English day and month names on any system: 6 January 2025 gives
  // "Monday, 6 January 2025".
  return QLocale::c().toString(date, QStringLiteral("dddd, d MMMM yyyy"));
}

QString ToMarkdown(const QList<TJournalEntry>& entries) {
  QString out;
  // Picture numbers run on across entries, not per entry.
  int pictureNumber = 0;
  for (const TJournalEntry& e : entries) {
    // A blank line separates one entry from the next.
    if (!out.isEmpty()) out += QLatin1Char('\n');
    out += QStringLiteral("## %1\n").arg(DateHeading(e.Date));
    for (const TParagraph& p : Paragraphs(e.Rtf)) {
      if (IsBlank(p)) continue;
      // A blank line before each paragraph keeps Markdown paragraphs apart.
      out += QLatin1Char('\n');
      if (p.Topic) {
        out += QStringLiteral("### %1\n").arg(MarkdownEscape(PlainText(p)));
        continue;
      }
      QString line;
      for (const TRun& r : p.Runs) line += MarkdownRun(r, pictureNumber);
      // trimmed drops whitespace runs at the edges of the paragraph.
      out += line.trimmed() + QLatin1Char('\n');
    }
  }
  return out;
}

QString ToHtml(const QList<TJournalEntry>& entries, const QString& title) {
  // Pictures go in as data URIs, so the page needs no other files.
  return HtmlPage(title, HtmlBody(entries, [](const QByteArray& png) { return DataUri(png); }));
}

bool Write(const QList<TJournalEntry>& entries, TFormat format, const QString& path, const QString& title,
           QString* error) {
  switch (format) {
    case TFormat::Markdown: return WriteText(ToMarkdown(entries), path, error);
    case TFormat::Html: return WriteText(ToHtml(entries, title), path, error);
    case TFormat::Pdf: return WritePdf(entries, path, title, error);
  }
  // For a value outside the enum the result is false and `error` is left as it was.
  return false;
}

}  // namespace JournalExport
