#pragma once
// Test helpers: a canonical, comparable description of a QTextDocument.
// Lives beside the tests only (included by *_test.cpp files).
#include <QString>
#include <QStringList>

class QTextDocument;

namespace RtfTestSupport {

// One line per paragraph (its place, paragraph format and list) followed by
// one line per character run or image (text and effective character format),
// then one line per bookmark and one for the page set-up. Lengths are
// rounded to whole twips, so values that survive RTF compare equal.
QStringList Describe(const QTextDocument& doc);

// The text of bookmark `name`, or "<none>".
QString BookmarkText(const QTextDocument& doc, const QString& name);

} // namespace RtfTestSupport
