/*
 * Splits INI text into an ordered list of sections and rebuilds the text from them. The first
 * section is unnamed and holds the lines before any header. LoadFromFile normalises line ends and
 * hands the lines to the constructor, which opens a new section at each header line; Lines
 * reverses this for SaveToFile. Lookups go through Find, which skips the unnamed section and
 * compares names without case. KeyMatches tests one line against a key.
 */
#include "calendar/model/qkIniFile.h"

#include <QFile>
#include <QSaveFile>

namespace cal {

TqkIniText::TqkIniText(const QStringList& lines) {
  for (const QString& line : lines) {
    if (auto name = HeaderName(line)) {
      FSections.push_back(TSection{*name, {}});
    } else {
      // FSections starts with the unnamed section, so back() exists even before the first header.
      FSections.back().Lines << line;
    }
  }
}

bool TqkIniText::LoadFromFile(const QString& fileName) {
  *this = TqkIniText();
  QFile file(fileName);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString text = QString::fromUtf8(file.readAll());
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = normalised.split(QLatin1Char('\n'));
  // A final line end splits into a trailing empty string; dropping it stops each save and load
  // round from adding a blank line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  *this = TqkIniText(lines);
  return true;
}

bool TqkIniText::SaveToFile(const QString& fileName) const {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes;
  for (const QString& line : Lines()) {
    bytes += line.toUtf8();
    bytes += "\r\n";
  }
  // A short write cancels, so the temporary file is discarded and the old file is kept.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QStringList TqkIniText::Lines() const {
  QStringList lines;
  for (size_t i = 0; i < FSections.size(); ++i) {
    // Section 0 gets no header line. Sections {"", [";c"]} and {"Days", ["a=1"]} give ";c",
    // "[Days]", "a=1".
    if (i > 0) lines << QLatin1Char('[') + FSections[i].Name + QLatin1Char(']');
    lines << FSections[i].Lines;
  }
  return lines;
}

QStringList TqkIniText::SectionNames() const {
  QStringList names;
  // Starting at 1 hides the unnamed section, so even an empty name never finds it.
  for (size_t i = 1; i < FSections.size(); ++i) names << FSections[i].Name;
  return names;
}

bool TqkIniText::SectionExists(const QString& section) const { return Find(section) != nullptr; }

QStringList TqkIniText::SectionLines(const QString& section) const {
  const TSection* s = Find(section);
  return s ? s->Lines : QStringList();
}

std::optional<QString> TqkIniText::ReadString(const QString& section, const QString& key) const {
  const TSection* s = Find(section);
  if (!s) return std::nullopt;
  QString value;
  for (const QString& line : s->Lines) {
    if (KeyMatches(line, key, &value)) return value;
  }
  return std::nullopt;
}

void TqkIniText::WriteString(const QString& section, const QString& key, const QString& value) {
  TSection* s = Find(section);
  if (!s) {
    FSections.push_back(TSection{section, {}});
    s = &FSections.back();
  }
  QString text = value;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList valueLines = text.split(QLatin1Char('\n'));
  // For key "K" and value "x\ny", the lines become "K=x" and "y".
  valueLines.front() = key + QLatin1Char('=') + valueLines.front();
  for (int i = 0; i < s->Lines.size(); ++i) {
    if (KeyMatches(s->Lines[i], key, nullptr)) {
      // Only the key line is swapped. Continuation lines left by an earlier multi-line value stay
      // below the inserted lines.
      s->Lines.removeAt(i);
      for (int j = 0; j < valueLines.size(); ++j) s->Lines.insert(i + j, valueLines[j]);
      return;
    }
  }
  s->Lines << valueLines;
}

void TqkIniText::EraseSection(const QString& section) {
  for (size_t i = 1; i < FSections.size(); ++i) {
    if (FSections[i].Name.compare(section, Qt::CaseInsensitive) == 0) {
      FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

std::optional<QString> TqkIniText::HeaderName(const QString& line) {
  const QString t = line.trimmed();
  // Only the outer blanks are trimmed: "[ Days ]" gives " Days ", and "[]" gives an empty name.
  if (t.size() >= 2 && t.front() == QLatin1Char('[') && t.back() == QLatin1Char(']'))
    return t.mid(1, t.size() - 2);
  return std::nullopt;
}

bool TqkIniText::KeyMatches(const QString& line, const QString& key, QString* value) {
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  // The first '=' splits the line, so a value may itself contain '='. " Key =v" matches "key" and
  // yields "v".
  if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) return false;
  if (value) *value = line.mid(eq + 1);
  return true;
}

TqkIniText::TSection* TqkIniText::Find(const QString& section) {
  for (size_t i = 1; i < FSections.size(); ++i) {
    if (FSections[i].Name.compare(section, Qt::CaseInsensitive) == 0) return &FSections[i];
  }
  return nullptr;
}

const TqkIniText::TSection* TqkIniText::Find(const QString& section) const {
  return const_cast<TqkIniText*>(this)->Find(section);
}

}  // namespace cal
