/*
 * Turns a planner view, a widget size and the event list into pixel geometry, and reads and writes
 * the planner's ini text. The constructor fixes row heights and column widths once, and every
 * rectangle query after it adds those sizes up from the day area's top-left. Bars() first orders
 * events by their start cell, then cuts each into per-month pieces, and finally stacks the pieces
 * in lanes inside each row. Hit tests (DateAt, MonthAt, KeyEntryAt, EventAt) walk the same
 * rectangles that painting uses. The file side stores events and types as escaped single-line
 * values with ISO dates, and reading falls back to the locale's short date format.
 */
#include "calendar/views/qkPlannerGridLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "calendar/model/qkIniFile.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {

// Views not listed fall to the default, so pv1stQtr, pv1stHalf and pvYear all start in month 1.
int PlannerViewFirstMonth(TPlannerView view) {
  switch (view) {
    case pv2ndQtr: return 4;
    case pv3rdQtr:
    case pv2ndHalf: return 7;
    case pv4thQtr: return 10;
    default: return 1;
  }
}

// The four quarter views take the default of 3 rows.
int PlannerViewMonthCount(TPlannerView view) {
  switch (view) {
    case pv1stHalf:
    case pv2ndHalf: return 6;
    case pvYear: return 12;
    default: return 3;
  }
}

// Positions in this list are what EventTypeIndex and the ini keys Color<n>/FontColor<n>/Caption<n>
// refer to, so reordering it changes the type of stored events.
std::vector<TEventType> DefaultEventTypes() {
  return {
      {clRed, clWhite, QStringLiteral("Vacation")},
      {0x00FF00, clBlack, QStringLiteral("Public Holiday")},
      {clBlue, clWhite, QStringLiteral("Meeting")},
      {clYellow, clBlack, QStringLiteral("Training")},
      {0xFF00FF, clWhite, QStringLiteral("Conference")},
      {0xFFFF00, clBlack, QStringLiteral("Trade Show")},
      {clMaroon, clWhite, QStringLiteral("Project 1")},
      {clGreen, clWhite, QStringLiteral("Project 2")},
      {clNavy, clWhite, QStringLiteral("Project 3")},
      {0x008080, clWhite, QStringLiteral("Unused 1")},
      {0x800080, clWhite, QStringLiteral("Unused 2")},
      {0x808000, clWhite, QStringLiteral("Unused 3")},
      {clBtnShadow, clWhite, QStringLiteral("Unused 4")},
      {0xC0C0C0, clBlack, QStringLiteral("Unused 5")},
      {clWhite, clBlack, QStringLiteral("Unused 6")},
  };
}

QString NewPlannerEventID() { return QString::fromStdString(base::NewId()); }

// --- layout ---------------------------------------------------------------------------

TqkPlannerGridLayout::TqkPlannerGridLayout(int year, TPlannerView view, QSize size, int eventsPanelHeight,
                                           int markersPerDay)
    : FDays(year, 1), FView(view), FSize(size), FEventsPanelHeight(std::max(eventsPanelHeight, 0)),
      FMarkersPerDay(std::max(markersPerDay, 1)) {
  // The sizes must be computed here, before any rectangle query, because RowRect and CellRect
  // index FRowHeights and FColumnWidths; DayArea only reads FSize and FEventsPanelHeight, which
  // are initialised before these vectors.
  const QRect area = DayArea();
  FRowHeights = FitSizes(area.height(), RowCount());
  FColumnWidths = FitSizes(area.width(), FDays.Columns());
}

QRect TqkPlannerGridLayout::DayArea() const {
  // With a 600x400 size and a 120 panel, bottom is 279 and the area ends at y 278; the max() calls
  // keep the area at least one pixel wide and high when the widget is too small.
  const int bottom = FSize.height() - FEventsPanelHeight - 1;
  return QRect(QPoint(LeftWidth, TopHeight), QPoint(std::max(FSize.width() - 1, LeftWidth),
                                                    std::max(bottom - 1, TopHeight)));
}

QRect TqkPlannerGridLayout::RowRect(int row) const {
  const QRect area = DayArea();
  int y = area.top();
  // A row's top is the area's top plus the heights of all rows above it.
  for (int r = 0; r < row; ++r) y += FRowHeights[static_cast<size_t>(r)];
  // The height index is clamped, so a row past the end gets the last row's height.
  return QRect(area.left(), y, area.width(), FRowHeights[static_cast<size_t>(std::clamp(row, 0, RowCount() - 1))]);
}

QRect TqkPlannerGridLayout::MonthNameRect(int row) const {
  const QRect r = RowRect(row);
  return QRect(0, r.top(), LeftWidth, r.height());
}

QRect TqkPlannerGridLayout::ColumnHeadRect(int column) const {
  const QRect cell = CellRect(0, column);
  return QRect(cell.left(), 0, cell.width(), TopHeight);
}

QRect TqkPlannerGridLayout::CellRect(int row, int column) const {
  const QRect r = RowRect(row);
  int x = r.left();
  // Columns are 1-based; out-of-range values are pinned to the first or last column, and column
  // c's width sits at index c - 1.
  const int c = std::clamp(column, 1, FDays.Columns());
  for (int i = 1; i < c; ++i) x += FColumnWidths[static_cast<size_t>(i - 1)];
  return QRect(x, r.top(), FColumnWidths[static_cast<size_t>(c - 1)], r.height());
}

QRect TqkPlannerGridLayout::EventsPanel() const {
  return QRect(0, FSize.height() - FEventsPanelHeight, FSize.width(), FEventsPanelHeight);
}

QPoint TqkPlannerGridLayout::PromptPos() const { return EventsPanel().topLeft() + QPoint(10, 7); }

QRect TqkPlannerGridLayout::KeyBox() const {
  const QRect panel = EventsPanel();
  // Centres the 74-pixel key in the panel and then drops it 10 pixels, e.g. a 120 panel at y 280
  // gives top 280 + 23 + 10 = 313.
  const int top = panel.top() + (panel.height() - KeyHeight) / 2 + 10;
  return QRect(panel.left() + KeyInset, top, std::max(panel.width() - 2 * KeyInset, 1), KeyHeight);
}

// At most three entry rows, and never zero, so the division in KeyColumns and KeyEntryRect is safe
// for an empty type list.
int TqkPlannerGridLayout::KeyRows(int typeCount) const { return std::clamp(typeCount, 1, 3); }

int TqkPlannerGridLayout::KeyColumns(int typeCount) const {
  const int rows = KeyRows(typeCount);
  // Ceiling division: 15 types give 3 rows and 5 columns, 4 types give 3 rows and 2 columns.
  return std::max((typeCount + rows - 1) / rows, 1);
}

QRect TqkPlannerGridLayout::KeyEntryRect(int index, int typeCount) const {
  const QRect box = KeyBox();
  const int rows = KeyRows(typeCount);
  const int columns = KeyColumns(typeCount);
  // Each entry shares the box after the gaps, e.g. a 520-wide box with 5 columns gives (520 - 30)
  // / 5 = 98, and a 74-high box with 3 rows gives (74 - 20) / 3 = 18.
  const int w = (box.width() - (columns + 1) * KeyGap) / columns;
  const int h = (box.height() - (rows + 1) * KeyGap) / rows;
  // Filled column by column: the first `rows` types in the first column.
  const int column = index / rows;
  const int row = index % rows;
  return QRect(box.left() + KeyGap + column * (w + KeyGap), box.top() + KeyGap + row * (h + KeyGap), std::max(w, 1),
               std::max(h, 1));
}

int TqkPlannerGridLayout::RowOfMonth(int month) const {
  // Only months inside the view's span map to a row; anything else answers -1.
  const int row = month - FirstMonth();
  return row >= 0 && row < RowCount() ? row : -1;
}

base::TDateTime TqkPlannerGridLayout::DateAt(const QPoint& point) const {
  // A point in the top strip, the month names or the events panel gives 0 at once.
  if (!DayArea().contains(point)) return 0;
  for (int row = 0; row < RowCount(); ++row) {
    if (!RowRect(row).contains(point)) continue;
    for (int column = 1; column <= FDays.Columns(); ++column) {
      if (!CellRect(row, column).contains(point)) continue;
      const TqkDayCellPlace place = FDays.Place(FirstMonth() + row, column);
      // Cells the day grid marks as trailing belong to no date of this month and answer 0, the
      // same as a miss.
      return place.Trailing ? 0 : place.Date;
    }
  }
  return 0;
}

int TqkPlannerGridLayout::MonthAt(const QPoint& point) const {
  for (int row = 0; row < RowCount(); ++row) {
    // Month names sit in the left 50 pixels of each row; a hit returns the calendar month (1..12),
    // not the row.
    if (MonthNameRect(row).contains(point)) return FirstMonth() + row;
  }
  return 0;
}

int TqkPlannerGridLayout::KeyEntryAt(const QPoint& point, int typeCount) const {
  for (int i = 0; i < typeCount; ++i) {
    if (KeyEntryRect(i, typeCount).contains(point)) return i;
  }
  return -1;
}

std::vector<TPlannerBar> TqkPlannerGridLayout::Bars(const std::vector<TPlannerEvent>& events) const {
  // Placing order: month row + column of the start day's cell.
  std::vector<std::pair<int, int>> order;  // key, event index
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    const TPlannerEvent& e = events[static_cast<size_t>(i)];
    int month = 0, column = 0;
    // The sort key adds month and column of the start day's cell; a start the day grid cannot find
    // gets key 0 and is placed first.
    const int key = FDays.Find(std::floor(e.StartDate), month, column) ? month + column : 0;
    order.emplace_back(key, i);
  }
  // A stable sort keeps list order among equal keys, which decides lane order and which bar ends
  // on top.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::vector<TPlannerBar>> rows(static_cast<size_t>(RowCount()));
  for (const auto& [key, index] : order) {
    const TPlannerEvent& e = events[static_cast<size_t>(index)];
    // Reversed start and end dates are swapped and both cut to whole days, so a bar always runs
    // forward.
    const base::TDateTime first = std::floor(std::min(e.StartDate, e.EndDate));
    const base::TDateTime last = std::floor(std::max(e.StartDate, e.EndDate));
    for (int row = 0; row < RowCount(); ++row) {
      const int month = FirstMonth() + row;
      const base::TDateTime monthFirst = base::EncodeDate(Year(), month, 1);
      const base::TDateTime monthLast = monthFirst + base::DaysInMonth(Year(), month) - 1;
      // Months the event does not touch get no bar; a three-month event in a year view yields
      // three bars.
      if (last < monthFirst || first > monthLast) continue;
      TPlannerBar bar;
      bar.EventIndex = index;
      bar.Row = row;
      bar.Month = month;
      const int firstColumn = FDays.FirstColumn(month);
      // Column is the month's first column plus the day offset, e.g. a month starting in column 4
      // and an event from its 3rd day gives column 6.
      bar.FirstColumn = firstColumn + static_cast<int>(std::max(first, monthFirst) - monthFirst);
      bar.LastColumn = firstColumn + static_cast<int>(std::min(last, monthLast) - monthFirst);
      rows[static_cast<size_t>(row)].push_back(bar);
    }
  }

  std::vector<TPlannerBar> result;
  for (int row = 0; row < RowCount(); ++row) {
    std::vector<TPlannerBar>& bars = rows[static_cast<size_t>(row)];
    const QRect rowRect = RowRect(row);
    const int slot = std::max(rowRect.height() / FMarkersPerDay, 1);
    bool restack = false;
    std::vector<int> lanes;
    for (size_t i = 0; i < bars.size(); ++i) {
      int s = 0;
      // A lane is taken when a bar placed earlier in this row sits in it and their column ranges
      // share at least one column.
      auto overlaps = [&](int candidate) {
        for (size_t j = 0; j < i; ++j) {
          if (lanes[j] == candidate && bars[j].FirstColumn <= bars[i].LastColumn &&
              bars[i].FirstColumn <= bars[j].LastColumn)
            return true;
        }
        return false;
      };
      while (overlaps(s)) ++s;
      if (s >= FMarkersPerDay) restack = true;
      lanes.push_back(s);
    }
    // With a 40-pixel row and 2 markers the slot is 20; three bars on the same days need lane 2,
    // so all three are restacked at 40 / 3 = 13 pixels, tops at +1, +14 and +27.
    const int height = restack ? std::max(rowRect.height() / static_cast<int>(bars.size()), 1) : slot;
    for (size_t i = 0; i < bars.size(); ++i) {
      TPlannerBar& bar = bars[i];
      const QRect firstCell = CellRect(row, bar.FirstColumn);
      const QRect lastCell = CellRect(row, bar.LastColumn);
      // Restacked bars go one under another in placing order, ignoring their lanes.
      const int top = rowRect.top() + 1 + (restack ? static_cast<int>(i) : lanes[i]) * height;
      // The bottom is clipped to the row, so rounding never lets a bar spill into the next month.
      const int bottom = std::min(top + height - 1, rowRect.bottom());
      bar.Rect = QRect(QPoint(firstCell.left() + 1, top), QPoint(lastCell.right(), bottom));
      result.push_back(bar);
    }
  }
  return result;
}

int TqkPlannerGridLayout::EventAt(const std::vector<TPlannerBar>& bars, const QPoint& point) const {
  // The last placed bar is drawn on top.
  for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
    if (it->Rect.contains(point)) return it->EventIndex;
  }
  return -1;
}

QString PlannerEventHint(const TPlannerEvent& event, const QString& typeCaption) {
  QString text = typeCaption.toUpper();
  if (!event.Description.isEmpty()) text += QStringLiteral(" - ") + event.Description;
  const QString dates = FormatDate("ddd, mmm dd, yyyy", event.StartDate) + QStringLiteral("  -  ") +
                        FormatDate("ddd, mmm dd, yyyy", event.EndDate);
  // The dash line is ten longer than the dates line, so it underlines the dates with some
  // overhang.
  text += QLatin1Char('\n') + dates + QLatin1Char('\n') + QString(dates.size() + 10, QLatin1Char('-')) +
          QStringLiteral("\n\n") + event.Notes;
  return text;
}

// --- the event file -------------------------------------------------------------------

namespace {

const QRegularExpression& EventSectionPattern() {
  // A static pattern compiled once; section names starting with four digits and a dash count as
  // events and capture the year.
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-"));
  return pattern;
}

bool IsEventSection(const QString& name) { return EventSectionPattern().match(name).hasMatch(); }

// Dates are floored first, so any time of day is dropped before writing.
QString IsoDate(base::TDateTime date) { return QString::fromStdString(base::FormatIsoDate(std::floor(date))); }

// Values of the file are single lines: line breaks of the notes are kept as
// "\n" and a backslash as "\\".
QString EscapeValue(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\r')) continue;
    else out += c;
  }
  return out;
}

QString UnescapeValue(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A backslash followed by n gives a newline and any other escaped character stands for itself;
    // a lone trailing backslash is kept as is.
    if (c == QLatin1Char('\\') && i + 1 < text.size()) {
      const QChar n = text[++i];
      out += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool ReadPlannerDate(const QString& text, base::TDateTime& date) {
  const QString trimmed = text.trimmed();
  // ISO text is tried first so files written by WritePlannerEvents read the same under every
  // locale.
  if (base::TryParseIsoDate(trimmed.toStdString(), date)) return true;
  // A short month name may stand for the month number.
  QString numeric = trimmed;
  const base::TFormatSettings& fs = base::FormatSettings();
  for (int m = 0; m < 12; ++m) {
    const QString name = QString::fromStdString(fs.ShortMonthNames[m]);
    if (name.isEmpty()) continue;
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::CaseInsensitiveOption);
    // Whole-word, case-insensitive replacement, so a text holding the short name of March gets 3
    // in its place before the locale parse; empty names are skipped to avoid matching everywhere.
    numeric.replace(word, QString::number(m + 1));
  }
  return base::TryStrToDate(numeric.toStdString(), date, fs);
}

void WritePlannerEvents(TqkIniText& ini, const std::vector<TPlannerEvent>& events) {
  // Every old event section is erased first, so events removed from the list also leave the file,
  // while the types section and any other section stay.
  for (const QString& name : ini.SectionNames()) {
    if (IsEventSection(name)) ini.EraseSection(name);
  }
  for (const TPlannerEvent& e : events) {
    int y = 0, m = 0, d = 0;
    base::DecodeDate(e.StartDate, y, m, d);
    // The year is padded to four digits so the section always matches the event pattern on
    // reading.
    const QString section = QStringLiteral("%1-%2").arg(y, 4, 10, QLatin1Char('0')).arg(e.EventID);
    ini.WriteString(section, QStringLiteral("EventID"), e.EventID);
    ini.WriteString(section, QStringLiteral("Description"), EscapeValue(e.Description));
    ini.WriteString(section, QStringLiteral("StartDate"), IsoDate(e.StartDate));
    ini.WriteString(section, QStringLiteral("EndDate"), IsoDate(e.EndDate));
    ini.WriteString(section, QStringLiteral("EventTypeIndex"), QString::number(e.EventTypeIndex));
    ini.WriteString(section, QStringLiteral("EventCategory"), EscapeValue(e.EventCategory));
    ini.WriteString(section, QStringLiteral("Confidential"), e.Confidential ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("Notes"), EscapeValue(e.Notes));
  }
}

std::vector<TPlannerEvent> ReadPlannerEvents(const TqkIniText& ini, int& year, int* skipped) {
  std::vector<TPlannerEvent> events;
  bool first = true;
  if (skipped) *skipped = 0;
  for (const QString& name : ini.SectionNames()) {
    const QRegularExpressionMatch match = EventSectionPattern().match(name);
    if (!match.hasMatch()) continue;
    if (first) {
      // The year comes from whichever event section SectionNames lists first.
      year = match.captured(1).toInt();
      first = false;
    }
    auto read = [&](const char* key) {
      return ini.ReadString(name, QString::fromLatin1(key)).value_or(QString());
    };
    TPlannerEvent e;
    e.EventID = read("EventID");
    // An event without an EventID key takes the part of the section name after "yyyy-".
    if (e.EventID.isEmpty()) e.EventID = name.mid(5);
    e.Description = UnescapeValue(read("Description"));
    // Both dates are required; a section with either unreadable is dropped whole and counted.
    if (!ReadPlannerDate(read("StartDate"), e.StartDate) || !ReadPlannerDate(read("EndDate"), e.EndDate)) {
      if (skipped) ++*skipped;
      continue;
    }
    // A missing or non-numeric type index reads as 0, the first type.
    e.EventTypeIndex = read("EventTypeIndex").toInt();
    e.EventCategory = UnescapeValue(read("EventCategory"));
    const QString confidential = read("Confidential").trimmed();
    // Besides the written "1", "true" in any case is also accepted.
    e.Confidential = confidential == QLatin1String("1") || confidential.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    e.Notes = UnescapeValue(read("Notes"));
    events.push_back(e);
  }
  return events;
}

void WriteEventTypes(TqkIniText& ini, const std::vector<TEventType>& types) {
  const QString section = QString::fromLatin1(PlannerTypesSection);
  for (int n = 0; n < static_cast<int>(types.size()); ++n) {
    const TEventType& t = types[static_cast<size_t>(n)];
    // Colours are stored as decimal numbers under 0-based keys matching the type's position.
    ini.WriteString(section, QStringLiteral("Color%1").arg(n), QString::number(t.Color));
    ini.WriteString(section, QStringLiteral("FontColor%1").arg(n), QString::number(t.FontColor));
    ini.WriteString(section, QStringLiteral("Caption%1").arg(n), EscapeValue(t.Caption));
  }
}

void ReadEventTypes(const TqkIniText& ini, std::vector<TEventType>& types) {
  const QString section = QString::fromLatin1(PlannerTypesSection);
  // Only as many types as the vector already holds are read; extra entries in the file are ignored
  // and missing or non-numeric values keep the current ones.
  for (int n = 0; n < static_cast<int>(types.size()); ++n) {
    TEventType& t = types[static_cast<size_t>(n)];
    bool ok = false;
    if (auto v = ini.ReadString(section, QStringLiteral("Color%1").arg(n))) {
      const int c = v->trimmed().toInt(&ok);
      if (ok) t.Color = c;
    }
    if (auto v = ini.ReadString(section, QStringLiteral("FontColor%1").arg(n))) {
      const int c = v->trimmed().toInt(&ok);
      if (ok) t.FontColor = c;
    }
    if (auto v = ini.ReadString(section, QStringLiteral("Caption%1").arg(n))) t.Caption = UnescapeValue(*v);
  }
}

}  // namespace cal
