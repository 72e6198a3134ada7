#pragma once
// Exporting journal entries to a file a person can read anywhere: Markdown,
// one self-contained HTML page (pictures embedded as data: URIs) or PDF.
//
// Each entry comes under a heading with its date ("Monday, 6 January 2025");
// inside it, a paragraph that carries a topic (a bookmark, as the Topic
// command inserts it) becomes a sub-heading, the other paragraphs keep their
// bold, italic and underlined runs and their pictures. Table cells are
// written as paragraphs, in reading order. Pictures are written as PNG
// (Markdown also embeds them as data: URIs, so the file stands alone).
//
// No widgets: usable by quillory-cli. The PDF needs a QGuiApplication (fonts).
#include <QList>
#include <QString>

#include <optional>

#include "app/JournalEntries.h"

namespace JournalExport {

enum class TFormat { Markdown, Html, Pdf };

// "md" / "markdown", "html" / "htm", "pdf" (case-insensitive); nothing otherwise.
std::optional<TFormat> FormatFromName(const QString& name);
// The usual file suffix of a format, without the dot.
QString Suffix(TFormat format);

// The date heading of an entry.
QString DateHeading(const QDate& date);

QString ToMarkdown(const QList<TJournalEntry>& entries);
// A whole HTML page titled `title`.
QString ToHtml(const QList<TJournalEntry>& entries, const QString& title);

// Writes `entries` to `path` in `format`, replacing the file. On failure
// returns false with the reason in `error` (when given); a failed export
// leaves no partial file under `path`.
bool Write(const QList<TJournalEntry>& entries, TFormat format, const QString& path, const QString& title,
           QString* error = nullptr);

}  // namespace JournalExport
