// TqkCaptions: the text lines of a header, each with a width. Whenever the
// lines or ClientWidth change and both ClientWidth and the line count n are
// not 0, every line gets the width ClientWidth div n and the first
// (ClientWidth mod n) lines one unit more, so the widths always add up to
// ClientWidth.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace cal {

class TqkCaptions {
public:
  int Count() const { return static_cast<int>(FLines.size()); }
  const QStringList& Lines() const { return FLines; }
  QString Line(int index) const { return FLines.value(index); }
  // Width of line `index`; 0 before any layout.
  int Width(int index) const;

  void Add(const QString& line);
  void SetLine(int index, const QString& line);  // an index out of range is ignored
  void Delete(int index);                        // an index out of range is ignored
  void SetLines(const QStringList& lines);
  void Clear();

  int ClientWidth() const { return FClientWidth; }
  void SetClientWidth(int value);

  // Called after every change of the lines (the header collection re-lays
  // its lines).
  std::function<void()> OnChange;

private:
  void Changed();
  QStringList FLines;
  std::vector<int> FWidths;
  int FClientWidth = 0;
};

}  // namespace cal
