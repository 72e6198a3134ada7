/*
 * Keeps the header's text lines and recomputes their widths after every edit. Each mutator changes
 * FLines or FClientWidth and then calls Changed. Changed resizes the width list to the line count,
 * spreads ClientWidth across the lines, and finally fires OnChange.
 */
#include "calendar/model/qkCaptions.h"

namespace cal {

int TqkCaptions::Width(int index) const {
  if (index < 0 || index >= static_cast<int>(FWidths.size())) return 0;
  return FWidths[index];
}

void TqkCaptions::Add(const QString& line) {
  FLines << line;
  Changed();
}

void TqkCaptions::SetLine(int index, const QString& line) {
  if (index < 0 || index >= Count()) return;
  FLines[index] = line;
  Changed();
}

void TqkCaptions::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  FLines.removeAt(index);
  Changed();
}

void TqkCaptions::SetLines(const QStringList& lines) {
  FLines = lines;
  Changed();
}

void TqkCaptions::Clear() {
  FLines.clear();
  Changed();
}

void TqkCaptions::SetClientWidth(int value) {
  FClientWidth = value;
  Changed();
}

void TqkCaptions::Changed() {
  FWidths.resize(FLines.size(), 0);
  const int n = Count();
  if (FClientWidth != 0 && n != 0) {
    const int each = FClientWidth / n;
    const int extra = FClientWidth % n;
    // With ClientWidth 10 and 3 lines, each is 3 and extra is 1, so the widths are 4, 3, 3.
    for (int i = 0; i < n; ++i) FWidths[i] = each + (i < extra ? 1 : 0);
  }
  if (OnChange) OnChange();
}

}  // namespace cal
