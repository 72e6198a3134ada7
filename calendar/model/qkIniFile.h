// TqkIniText: the lines of an INI file, kept in order, with the few
// operations the special-day file needs.
//
// A section starts at a line "[name]" (blanks around it ignored) and runs to
// the next such line; section names and keys compare without regard to ASCII
// letter case. A key line is "key=value" (blanks around the key ignored, the
// value taken as written). Lines before the first section belong to no
// section and are kept as they are.
//
// A value may span several lines (the special-day file stores a whole object
// text under one key): WriteString writes a value containing line breaks as
// its first line after "key=" and each further line on a line of its own.
// Reading such a value back is the caller's business (ReadString gives the
// first line only); SectionLines gives the raw lines.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace cal {

class TqkIniText {
public:
  TqkIniText() = default;
  explicit TqkIniText(const QStringList& lines);

  // Reads the file (UTF-8; CR LF, LF or CR line ends). A missing file gives
  // an empty text and true; false when the file exists but cannot be read.
  bool LoadFromFile(const QString& fileName);
  // Writes the lines with CR LF line ends, replacing the file through a
  // temporary file so that a failed write leaves the old file intact.
  // Answers false (and keeps the file) when it cannot be written.
  bool SaveToFile(const QString& fileName) const;

  QStringList Lines() const;
  QStringList SectionNames() const;  // in file order
  bool SectionExists(const QString& section) const;
  // Raw lines after the section's header up to the next header.
  QStringList SectionLines(const QString& section) const;

  // The value of `key` in `section` (first line only); nullopt when absent.
  std::optional<QString> ReadString(const QString& section, const QString& key) const;
  // Replaces the key's line (and only that line) or appends it to the
  // section, which is created at the end when missing.
  void WriteString(const QString& section, const QString& key, const QString& value);
  // Removes the section's header and all its lines.
  void EraseSection(const QString& section);

private:
  struct TSection {
    QString Name;        // empty for the lines before the first section
    QStringList Lines;   // without the header line
  };
  static std::optional<QString> HeaderName(const QString& line);
  static bool KeyMatches(const QString& line, const QString& key, QString* value);
  TSection* Find(const QString& section);
  const TSection* Find(const QString& section) const;

  std::vector<TSection> FSections{TSection{}};
};

}  // namespace cal
