/*
 * Shows a run of calendar days as a Qt grid in one of three arrangements: day columns split into
 * time slots (the day modes), the 7-day week cells, or a 5 by 7 month matrix. Settings and the
 * shown range feed FSlots and the grid's row and column counts. ComputeLayout then derives, in
 * order, the cell area, row tops, column widths and day rectangles, and LayoutAppointments turns
 * them into FPlaced boxes and FMoreButtons. Public geometry queries call EnsureLayout before
 * reading that cached state, and PaintContent draws from it back to front. Mouse input goes first
 * to the host, which may consume it, and a resize preview overrides one appointment's times during
 * layout.
 */
#include "calendar/views/qkDayViewGrid.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

#include "base/FormatSettings.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeBlocks.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkApptGlyphs.h"
#include "calendar/views/qkApptLayout.h"
#include "calendar/views/qkTextRoutines.h"
#include "calendar/views/qkTimeBlockPaint.h"

namespace cal {
namespace {

// Height of an appointment box's caption strip at the smallest font.
constexpr int kCaptionStrip = 18;
// Width of the show-time-as strip along a box's left edge.
constexpr int kShowTimeAsStrip = 5;
// The resize strips above and below a selected appointment.
constexpr int kHandleStrip = 5;
// The more-items button of a week or month cell.
constexpr QSize kMoreButton(23, 8);

// Minute within the day of a date-time; used for the start and end of timed items during day-mode
// layout.
int MinuteOf(base::TDateTime dt) { return MinuteOfDay(dt); }

}  // namespace

// FTimeBar falls back to the grid's own FOwnTimeBar, so it is never null after construction. The
// grid starts with one day, today's date with the time part floored off, in a 1x1 column-major
// matrix. RebuildSlots then sizes the rows when the current view kind is a day mode.
TqkDayViewGrid::TqkDayViewGrid(IqkDayViewGridHost* host, TqkAppointments* appointments,
                               TqkTimeBar* timeBar, QWidget* parent)
    : TqkCustomGrid(parent),
      FHost(host),
      FAppointments(appointments),
      FTimeBar(timeBar ? timeBar : &FOwnTimeBar) {
  setObjectName(QStringLiteral("qkDayViewGrid"));
  // Minutes become a fraction of a day for TimeText, e.g. 480 / 1440.0 = 0.3333, a third of the
  // day.
  FDayBegins = TimeText(DefaultDayBeginsMinute / 1440.0);
  FDayEnds = TimeText(DefaultDayEndsMinute / 1440.0);
  SetShiftExtends(false);
  Reshape(1, 1, coColumnMajor);
  FDays.push_back(TqkDayViewDay{});
  FDays.front().Date = std::floor(base::Date());
  RebuildSlots();
}

TqkDayViewGrid::~TqkDayViewGrid() = default;

// --- shown days ---

void TqkDayViewGrid::SetViewKind(TViewKind kind) {
  FViewKind = kind;
  // Any resize preview, drag ghost or drop clue refers to the old arrangement, so it is dropped
  // before the matrix changes.
  ClearFeedback();
  switch (kind) {
    case vk7Days: Reshape(WeekModeDays, 1, coColumnMajor); break;
    case vkMonth: Reshape(5, 7, coRowMajor); break;
    default: Reshape(FSlots.RowCount(), std::max(DayCount(), 1), coColumnMajor); break;
  }
  ClearSelection();
  // Cell indices mean different days after a reshape, so the anchor, current and keyboard cells
  // are all reset to -1 (none).
  FAnchor = FCurrent = FKeyCell = -1;
  InvalidateLayout();
  Relayout();
}

void TqkDayViewGrid::SetShownRange(const TqkShownRange& range) {
  // The week and month modes force their own day counts whatever the range asks for. Custom ranges
  // are at least 1 and at most MaxCustomDays days.
  int count = std::max(range.Count, 1);
  if (FViewKind == vk7Days) count = WeekModeDays;
  else if (FViewKind == vkMonth) count = MonthModeDays;
  else count = std::min(count, MaxCustomDays);
  const base::TDateTime first = std::floor(range.First);
  // An unchanged range returns here, so day colours, enabled flags and the selection stay as they
  // are.
  if (DayCount() == count && FirstDay() == first) return;
  std::vector<TqkDayViewDay> days(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    days[static_cast<size_t>(i)].Date = first + i;
    // Keep the settings of days still shown.
    if (const int old = DayIndexOf(first + i); old >= 0) {
      days[static_cast<size_t>(i)].Color = FDays[static_cast<size_t>(old)].Color;
      days[static_cast<size_t>(i)].Enabled = FDays[static_cast<size_t>(old)].Enabled;
    }
  }
  // The replacement happens only after the loop because the loop looks up the old list; pointers
  // returned by Day() before this point no longer refer to FDays.
  FDays = std::move(days);
  // Only the day modes change their column count with the range; the week and month matrices keep
  // the shape set by SetViewKind.
  if (IsDayMode(FViewKind)) SetCounts(FSlots.RowCount(), count);
  ClearSelection();
  FAnchor = FCurrent = FKeyCell = -1;
  InvalidateLayout();
  Relayout();
}

// Index is the whole-day offset from the first shown day, with the time part floored off. With a
// first day of 45000, the value 45002.75 floors to 45002 and gives index 2. A day before the first
// or past the last gives -1.
int TqkDayViewGrid::DayIndexOf(base::TDateTime day) const {
  if (FDays.empty()) return -1;
  const int index = static_cast<int>(std::floor(day) - FDays.front().Date);
  return index >= 0 && index < DayCount() ? index : -1;
}

// Returns a pointer into FDays, or null for an index out of range.
TqkDayViewDay* TqkDayViewGrid::Day(int index) {
  return index >= 0 && index < DayCount() ? &FDays[static_cast<size_t>(index)] : nullptr;
}

// --- settings ---

void TqkDayViewGrid::SetDayBegins(const QString& text) {
  QString normalized;
  int minute = 0;
  // Text that does not parse leaves both the shown text and the minute unchanged, and nothing is
  // rebuilt.
  if (!TryNormalizeTimeText(text, normalized, minute)) return;
  FDayBegins = TimeText(minute / 1440.0);
  FDayBeginsMinute = minute;
  RebuildSlots();
}

void TqkDayViewGrid::SetDayEnds(const QString& text) {
  QString normalized;
  int minute = 0;
  if (!TryNormalizeTimeText(text, normalized, minute)) return;
  FDayEnds = TimeText(minute / 1440.0);
  // An end of midnight (minute 0) is stored as MinutesPerDay, so the working hours run to the end
  // of the day instead of ending before they begin.
  FDayEndsMinute = minute == 0 ? MinutesPerDay : minute;
  RebuildSlots();
}

void TqkDayViewGrid::SetDefaultRowHeight(int value) {
  TqkCustomGrid::SetDefaultRowHeight(value);
  Relayout();
}

// At least the font height plus 4; with a default of 15 and a font height of 17 the rows are 21
// pixels high.
int TqkDayViewGrid::RowHeight() const {
  return std::max(DefaultRowHeight(), fontMetrics().height() + 4);
}

void TqkDayViewGrid::SetCompressWeekEnds(bool value) {
  FCompressWeekEnds = value;
  InvalidateLayout();
  Relayout();
}

void TqkDayViewGrid::SetShowTimeBar(bool value) {
  FShowTimeBar = value;
  InvalidateLayout();
  Relayout();
}

void TqkDayViewGrid::ApplyProps(const TqkDayViewProps& props) {
  // SetDefaultRowHeight relayouts at once. The colours and FCompressWeekEnds are then set directly
  // without a relayout of their own, ahead of SetDayBegins and SetDayEnds, whose RebuildSlots
  // relayouts with them in place.
  SetDefaultRowHeight(props.DefaultRowHeight);
  AllDayColor = props.AllDayColor;
  OffHrsColor = props.OffHrsColor;
  DayHrsColor = props.DayHrsColor;
  DefaultEventType = props.DefaultEventType;
  FCompressWeekEnds = props.CompressWeekEnds;
  SetDayBegins(props.DayBegins);
  SetDayEnds(props.DayEnds);
}

// Slots depend on the time bar intervals, the host's hide-off-hours flag (off without a host) and
// the working-day bounds. When the slot count changes in a day mode, the grid's row count follows
// and the selection is cleared because each row index now stands for a different time.
void TqkDayViewGrid::RebuildSlots() {
  const bool hide = FHost && FHost->HideOffHours();
  FSlots.Setup(FTimeBar->Intervals, hide, FDayBeginsMinute, FDayEndsMinute);
  if (IsDayMode(FViewKind) && FSlots.RowCount() != RowCount()) {
    SetCounts(FSlots.RowCount(), std::max(DayCount(), 1));
    ClearSelection();
  }
  InvalidateLayout();
  Relayout();
}

// Returns 0 for a day index out of range, and the bare date in the week and month modes. In day
// modes it adds the row's start minute, e.g. a row starting at minute 510 gives the day plus 510
// minutes.
base::TDateTime TqkDayViewGrid::SlotDateTime(int dayIndex, int row) const {
  if (dayIndex < 0 || dayIndex >= DayCount()) return 0;
  const base::TDateTime day = FDays[static_cast<size_t>(dayIndex)].Date;
  if (!IsDayMode(FViewKind)) return day;
  return DayPlusMinutes(day, FSlots.RowMinute(row));
}

// The public row queries lay out first. The Laid* variants below assume the layout is already
// valid and are used from inside layout and painting.
int TqkDayViewGrid::RowTop(int row) {
  EnsureLayout(rect());
  return LaidRowTop(row);
}

int TqkDayViewGrid::RowBottom(int row) {
  EnsureLayout(rect());
  return LaidRowBottom(row);
}

// FRowTops holds RowCount + 1 offsets in content coordinates, starting at 0. Subtracting
// ScrollOffset turns an offset into a widget y. With tops {0, 20, 40}, a cell area top of 60 and a
// scroll of 10, row 1 gives 60 + 20 - 10 = 70. Rows out of range are clamped.
int TqkDayViewGrid::LaidRowTop(int row) const {
  if (FRowTops.empty()) return FCellArea.top();
  row = std::clamp(row, 0, static_cast<int>(FRowTops.size()) - 1);
  return FCellArea.top() + FRowTops[static_cast<size_t>(row)] - ScrollOffset();
}

int TqkDayViewGrid::LaidRowBottom(int row) const {
  if (FRowTops.empty()) return FCellArea.top();
  // The bottom of row r is the top of row r + 1, so the row is clamped to size - 2 to keep r + 1
  // inside the vector. With the tops above, row 5 clamps to 1 and gives 60 + 40 - 10 = 90.
  row = std::clamp(row, 0, static_cast<int>(FRowTops.size()) - 2);
  return FCellArea.top() + FRowTops[static_cast<size_t>(row) + 1] - ScrollOffset();
}

// Unscrolled offset of a row within the slot area, or 0 before any rows are laid out.
int TqkDayViewGrid::RowContentTop(int row) {
  EnsureLayout(rect());
  if (FRowTops.empty()) return 0;
  return FRowTops[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(FRowTops.size()) - 1))];
}

int TqkDayViewGrid::ContentHeight() {
  EnsureLayout(rect());
  // The last entry of FRowTops is the total height of all slot rows; the header and 2 extra pixels
  // are added to it.
  return HeaderHeight() + (FRowTops.empty() ? 0 : FRowTops.back()) + 2;
}

// --- layout ---

int TqkDayViewGrid::LineHeight() const { return std::max(18, fontMetrics().height() + 6); }

int TqkDayViewGrid::CaptionHeight() const { return std::max(kCaptionStrip, fontMetrics().height() + 4); }

// Counts the header text lines. The resource name line is added only when the host asks for it.
// Day modes add a date line unless the host turns it off (it is present without a host). The month
// mode adds one line of weekday names, and the week mode adds only the resource line.
int TqkDayViewGrid::ResourceLines() const {
  int lines = (FHost && FHost->ShowResourceName()) ? 1 : 0;
  if (IsDayMode(FViewKind)) lines += (!FHost || FHost->ShowResourceDate()) ? 1 : 0;
  else if (FViewKind == vkMonth) lines += 1;  // weekday names
  return lines;
}

int TqkDayViewGrid::HeaderHeight() const {
  int height = ResourceLines() * LineHeight();
  if (IsDayMode(FViewKind) && (!FHost || FHost->ShowAllDayPanel()))
    height += FHost ? FHost->SharedAllDayPanelHeight() : AllDayPanelHeight(AllDayLaneCount(), RowHeight());
  return height;
}

int TqkDayViewGrid::TimeBarWidth() const {
  // Zero outside the day modes or when either the grid or the time bar hides it; callers use zero
  // width as "no time bar".
  if (!FShowTimeBar || !FTimeBar->Visible || !IsDayMode(FViewKind)) return 0;
  // Room for the large hour and the small minutes or am/pm.
  QFont big = font();
  big.setPointSizeF(font().pointSizeF() * 2);
  const int needed = QFontMetrics(big).horizontalAdvance(QStringLiteral("12")) +
                     fontMetrics().horizontalAdvance(QStringLiteral("am")) + 26;
  // The configured width wins when it is larger than the room needed for "12" at double the point
  // size, "am" at the normal size and a 26-pixel margin.
  return std::max(FTimeBar->Width, needed);
}

int TqkDayViewGrid::CellAreaIndent() const { return TimeBarWidth(); }

int TqkDayViewGrid::RowsPerHour() const { return IsDayMode(FViewKind) ? FSlots.RowsPerHour() : 0; }

void TqkDayViewGrid::HourLineColors(QColor& hourLine, QColor& partLine) const {
  hourLine = ResolveColor(FTimeBar->LineColor, palette());
  partLine = ResolveColor(LineColor(), palette());
  partLine = IsDarkPalette(palette()) ? partLine.darker(140) : partLine.lighter(135);
}

// Reads FColWidths and FRowHeights, so ComputeLayout must fill them before calling this. In day
// modes a day is a full-height column right of the time bar, and its x is the sum of the widths of
// the earlier columns.
QRect TqkDayViewGrid::ComputeDayRect(int index) const {
  const QRect area = FCellArea;
  if (IsDayMode(FViewKind)) {
    int x = area.left() + TimeBarWidth();
    for (int c = 0; c < index && c < static_cast<int>(FColWidths.size()); ++c) x += FColWidths[static_cast<size_t>(c)];
    const int w = index < static_cast<int>(FColWidths.size()) ? FColWidths[static_cast<size_t>(index)] : 0;
    return QRect(x, area.top(), w, area.height());
  }
  const std::vector<int>& widths = FColWidths;
  const std::vector<int>& heights = FRowHeights;
  auto columnX = [&](int column) {
    int x = area.left();
    for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)];
    return x;
  };
  auto rowY = [&](int row) {
    int y = area.top();
    for (int r = 0; r < row; ++r) y += heights[static_cast<size_t>(r)];
    return y;
  };
  // In the month mode, row is index / 7 and position is index % 7. With compressed weekends,
  // positions 5 and 6 share a column as its top and bottom halves. For example, index 12 gives row
  // 1, position 5, half 1.
  int column = 0, row = 0, half = 0;
  if (FViewKind == vk7Days) {
    const TqkWeekCell cell = WeekModeCell(index);
    column = cell.Column;
    row = cell.Row;
    half = cell.Half;
  } else {
    row = index / 7;
    const int position = index % 7;
    column = FCompressWeekEnds ? CompressedColumn(position) : position;
    if (FCompressWeekEnds && position >= 5) half = position == 5 ? 1 : 2;
  }
  // A day outside the laid-out rows or columns gets an empty rectangle.
  if (column >= static_cast<int>(widths.size()) || row >= static_cast<int>(heights.size())) return QRect();
  QRect r(columnX(column), rowY(row), widths[static_cast<size_t>(column)], heights[static_cast<size_t>(row)]);
  // For an odd height such as 61, the top half is 30 pixels high. The bottom half starts 30 pixels
  // down and keeps the original bottom, so it is 31 pixels high.
  if (half == 1) r.setHeight(r.height() / 2);
  if (half == 2) r.setTop(r.top() + r.height() / 2);
  return r;
}

void TqkDayViewGrid::ComputeLayout(const QRect& client) {
  // Order matters in this method. Sizes come first, then day rectangles computed from them, then
  // appointments placed on those rectangles and row tops.
  FCellArea = ComputeCellArea(client);
  // The all-day panel is whatever of the header is not text lines; it is zero in the week and
  // month modes or when the host hides the panel.
  FAllDayHeight = IsDayMode(FViewKind) && (!FHost || FHost->ShowAllDayPanel())
                      ? HeaderHeight() - ResourceLines() * LineHeight()
                      : 0;
  FRowTops.clear();
  if (IsDayMode(FViewKind)) {
    // Only the day modes fill FRowTops. The week and month modes keep it empty, so RowTop, RowAt
    // and PaintTimeBlocks fall back for them.
    FRowHeights = DayModeRowHeights(FCellArea.height(), RowCount(), RowHeight());
    // Day columns share the width left after the time bar, less one pixel.
    FColWidths = FitSizes(FCellArea.width() - TimeBarWidth() - 1, ColCount());
    FRowTops.push_back(0);
    for (const int h : FRowHeights) FRowTops.push_back(FRowTops.back() + h);
  } else if (FViewKind == vk7Days) {
    // The week mode lays its days out on a 3-row by 2-column sheet, whatever the cell matrix's own
    // shape; WeekModeCell maps each day onto it.
    FRowHeights = CellModeRowHeights(FCellArea.height(), 3);
    FColWidths = FitSizes(FCellArea.width() - 1, 2);
  } else {
    FRowHeights = CellModeRowHeights(FCellArea.height(), 5);
    // The month sheet has 5 rows and 7 columns, or 6 columns when Saturday and Sunday share one.
    FColWidths = FitSizes(FCellArea.width() - 1, FCompressWeekEnds ? 6 : 7);
  }
  FDayRects.assign(FDays.size(), QRect());
  for (int i = 0; i < DayCount(); ++i) FDayRects[static_cast<size_t>(i)] = ComputeDayRect(i);
  if (!IsDayMode(FViewKind)) {
    // PlaceCells walks the matrix by rows and columns; the rectangles of
    // the week and month cells come from the day rectangles instead.
    FRowHeights.assign(static_cast<size_t>(RowCount()), 1);
    FColWidths.assign(static_cast<size_t>(ColCount()), 1);
  }
  LayoutAppointments();
}

// Maps a matrix cell to a day index: the row in the week mode (one column of days), row * 7 +
// column in the month mode, and the column in the day modes.
int TqkDayViewGrid::DayIndexOfCell(const TCell& cell) const {
  switch (FViewKind) {
    case vk7Days: return cell.Row;
    case vkMonth: return cell.Row * 7 + cell.Column;
    default: return cell.Column;
  }
}

// Cells past the last shown day are hidden. The rest take their enabled flag from their day. Week
// and month cells take their rectangle directly from FDayRects.
void TqkDayViewGrid::CellLayoutHook(TCell& cell) {
  const int index = DayIndexOfCell(cell);
  if (index < 0 || index >= DayCount()) {
    cell.Visible = false;
    return;
  }
  const TqkDayViewDay& day = FDays[static_cast<size_t>(index)];
  cell.Visible = true;
  cell.Enabled = day.Enabled;
  cell.DrawsLines = true;
  if (!IsDayMode(FViewKind)) {
    cell.Rect = FDayRects[static_cast<size_t>(index)];
    cell.Value = day.Date;
    if (FViewKind == vkMonth) {
      // The month colour switches at every cell that starts a new month.
      int y = 0, m = 0, d = 0, fy = 0, fm = 0, fd = 0;
      base::DecodeDate(day.Date, y, m, d);
      base::DecodeDate(FirstDay(), fy, fm, fd);
      const int months = (y - fy) * 12 + (m - fm);
      cell.SetColor(months % 2 == 0 ? OddMonthColor : EvenMonthColor);
    } else {
      cell.SetColor(DayHrsColor);
    }
    return;
  }
  cell.Value = DayPlusMinutes(day.Date, FSlots.RowMinute(cell.Row));
  const int dow = base::DayOfWeek(day.Date);
  // Days 1 and 7 of DayOfWeek count as the weekend, unless the host sets dvoWeekEndColorNoChange.
  const bool weekend = (dow == 1 || dow == 7) &&
                       !(FHost && (FHost->DayViewOptions() & dvoWeekEndColorNoChange));
  // Rows before the first work row or from the work end row on are off hours.
  const bool offHours = cell.Row < FSlots.WorkFirstRow() || cell.Row >= FSlots.WorkEndRow();
  // The host's day-colour setting overrides both the weekend and off-hours colours.
  if (FHost && FHost->UseDayColor()) cell.SetColor(day.Color);
  else if (weekend || offHours) cell.SetColor(OffHrsColor);
  else cell.SetColor(DayHrsColor);
}

// FMinuteCache is written from a const method. Text that does not parse is cached as minute 0. The
// whole cache is dropped once it holds more than 4096 entries, which bounds its size.
int TqkDayViewGrid::MinuteOfText(const QString& text) const {
  // Layout reads the same few time texts over and over: each is read once.
  const auto it = FMinuteCache.constFind(text);
  if (it != FMinuteCache.constEnd()) return it.value();
  int minute = 0;
  if (!TryParseTimeText(text, minute)) minute = 0;
  if (FMinuteCache.size() > 4096) FMinuteCache.clear();
  FMinuteCache.insert(text, minute);
  return minute;
}

base::TDateTime TqkDayViewGrid::ItemStart(const TqkAppointment* appointment) const {
  // While a resize preview is active, the previewed appointment is laid out at the preview times
  // instead of its stored ones.
  if (appointment == FResizeAppt) return FResizeStart;
  // A start date of 0 is treated as no start and yields 0 without parsing the time text.
  if (appointment->StartDate() == 0) return 0;
  return DayPlusMinutes(appointment->StartDate(), MinuteOfText(appointment->StartTime()));
}

// Mirrors ItemStart for the end: the preview end, 0 for an unset end date, otherwise the end date
// plus the minute parsed from EndTime.
base::TDateTime TqkDayViewGrid::ItemEnd(const TqkAppointment* appointment) const {
  if (appointment == FResizeAppt) return FResizeEnd;
  if (appointment->EndDate() == 0) return 0;
  return DayPlusMinutes(appointment->EndDate(), MinuteOfText(appointment->EndTime()));
}

void TqkDayViewGrid::LayoutAppointments() {
  // Both lists are rebuilt from scratch on every layout, so pointers into FPlaced from an earlier
  // layout are stale afterwards.
  FPlaced.clear();
  FMoreButtons.clear();
  if (!FAppointments || FDays.empty()) return;
  if (IsDayMode(FViewKind)) LayoutDayModes();
  else LayoutCellModes();
}

void TqkDayViewGrid::LayoutDayModes() {
  const int dayCount = DayCount();
  const base::TDateTime first = FirstDay();
  std::vector<std::vector<TqkApptDrawItem*>> timed(static_cast<size_t>(dayCount));
  // All-day appointments: the first and last shown day each covers.
  std::map<TqkAppointment*, std::pair<int, int>> allDay;
  std::vector<TqkAppointment*> allDayOrder;
  for (int i = 0; i < FAppointments->Count(); ++i) {
    TqkAppointment* a = FAppointments->Appointment(i);
    // Hidden appointments are skipped, so they are neither placed nor hit-tested.
    if (!a->Visible()) continue;
    for (const auto& item : a->DrawItems()) {
      const int index = static_cast<int>(item->Day - first);
      // Draw items on days outside the shown range are skipped; an all-day span is therefore cut
      // to the shown days.
      if (index < 0 || index >= dayCount) continue;
      if (a->AllDay()) {
        auto it = allDay.find(a);
        if (it == allDay.end()) {
          allDay.emplace(a, std::make_pair(index, index));
          allDayOrder.push_back(a);
        } else {
          it->second.first = std::min(it->second.first, index);
          it->second.second = std::max(it->second.second, index);
        }
      } else {
        timed[static_cast<size_t>(index)].push_back(item.get());
      }
    }
  }

  // All-day bars, one lane each where they meet.
  if (!FHost || FHost->ShowAllDayPanel()) {
    std::vector<TqkAllDayBar> bars;
    for (TqkAppointment* a : allDayOrder) bars.push_back({allDay[a].first, allDay[a].second, 0});
    // The Lane of each bar read below comes from LayoutAllDayLanes.
    LayoutAllDayLanes(bars);
    const int rh = RowHeight();
    const int panelTop = ResourceLines() * LineHeight();
    for (size_t b = 0; b < bars.size(); ++b) {
      TqkAppointment* a = allDayOrder[b];
      const QRect firstDay = FDayRects[static_cast<size_t>(bars[b].First)];
      const QRect lastDay = FDayRects[static_cast<size_t>(bars[b].Last)];
      TqkPlacedItem placed;
      placed.Appointment = a;
      // The bar keeps the first draw item, or null when the appointment has none.
      placed.Item = a->DrawItems().empty() ? nullptr : a->DrawItems().front().get();
      placed.DayIndex = bars[b].First;
      placed.AllDayBar = true;
      // StartsHere is false when the appointment began before the first covered shown day, so
      // PaintItem omits its left end line; EndsHere does the same for the right end.
      placed.StartsHere = std::floor(a->StartDate()) >= FDays[static_cast<size_t>(bars[b].First)].Date;
      placed.EndsHere = std::floor(a->EndDate()) <= FDays[static_cast<size_t>(bars[b].Last)].Date;
      // A bar runs from 4 pixels inside the first day to 2 pixels short of the last day's right
      // edge. With the first day's left at 100, and the last day's left at 300 and width 100, the
      // bar starts at 104 and is 394 wide.
      const int left = firstDay.left() + 4;
      const int width = lastDay.left() + lastDay.width() - firstDay.left() - 6;
      // Lanes step rh - 1 pixels and each bar is rh - 2 high, leaving a one-pixel gap. With rh =
      // 20, lane 2 starts at panelTop + 42.
      placed.Rect = QRect(left, panelTop + 4 + bars[b].Lane * (rh - 1), std::max(width, 1), rh - 2);
      FPlaced.push_back(placed);
    }
  }

  // Timed items, side by side in their day column.
  const int rows = FSlots.RowCount();
  // The visible band in content coordinates, used to flag boxes scrolled out above or below.
  const int visibleTop = ScrollOffset();
  const int visibleBottom = ScrollOffset() + FCellArea.height();
  for (int d = 0; d < dayCount; ++d) {
    auto& items = timed[static_cast<size_t>(d)];
    if (items.empty()) continue;
    const base::TDateTime day = FDays[static_cast<size_t>(d)].Date;
    std::vector<TqkLayoutBox> boxes;
    std::vector<TqkPlacedItem> placedItems;
    for (TqkApptDrawItem* item : items) {
      TqkAppointment* a = item->Appointment;
      const base::TDateTime start = ItemStart(a);
      const base::TDateTime end = ItemEnd(a);
      // These tell whether the item's start and end fall on this column's day; an item spanning
      // several days gets one piece per day.
      const bool startsHere = std::floor(start) == day;
      const bool endsHere = std::floor(end) == day;
      // A piece that starts on an earlier day begins at row 0.
      int firstRow = startsHere ? FSlots.RowOfMinute(MinuteOf(start), false) : 0;
      int lastRow = rows - 1;
      if (endsHere) {
        const int m = MinuteOf(end);
        // When the end falls on this day, the box stops at the row before the one RowOfMinute
        // gives for the end minute. An end minute of 0 or MinutesPerDay - 1 keeps the last row
        // instead.
        if (m != 0 && m != MinutesPerDay - 1) lastRow = FSlots.RowOfMinute(m, true) - 1;
      }
      firstRow = std::clamp(firstRow, 0, rows - 1);
      // The clamps keep both rows inside the slots and lastRow no earlier than firstRow, so an
      // empty or inverted range still gets one row.
      lastRow = std::clamp(lastRow, firstRow, rows - 1);
      TqkLayoutBox box;
      // Boxes are in content coordinates, 2 pixels below the first row's top and 1 above the last
      // row's bottom. A single row spanning 40 to 60 gives a box from 42 to 59.
      box.Top = FRowTops[static_cast<size_t>(firstRow)] + 2;
      box.Bottom = FRowTops[static_cast<size_t>(lastRow) + 1] - 1;
      boxes.push_back(box);
      TqkPlacedItem placed;
      placed.Item = item;
      placed.Appointment = a;
      placed.DayIndex = d;
      placed.Scrolls = true;
      placed.StartsHere = startsHere;
      // A piece whose end lies before this day is also marked as ending here.
      placed.EndsHere = endsHere || std::floor(end) < day;
      placedItems.push_back(placed);
    }
    const QRect column = FDayRects[static_cast<size_t>(d)];
    // LayoutDayColumn sets each box's Left and Width to share the column between the boxes in it.
    LayoutDayColumn(boxes, column.left(), column.left() + column.width());
    for (size_t k = 0; k < boxes.size(); ++k) {
      TqkPlacedItem& placed = placedItems[k];
      const TqkLayoutBox& b = boxes[k];
      // Only the cell area top is added, not the scroll. Scrolls is set above, so ScreenRect
      // subtracts ScrollOffset when the box is hit-tested or painted. Width and height are at
      // least 1.
      placed.Rect = QRect(b.Left, FCellArea.top() + b.Top, std::max(b.Width(), 1), std::max(b.Height(), 1));
      placed.Above = b.Bottom <= visibleTop;
      placed.Below = b.Top >= visibleBottom;
      // The geometry is also written back into the draw item and marked Sized, for code that reads
      // the items directly.
      placed.Item->Left = placed.Rect.left();
      placed.Item->Top = placed.Rect.top();
      placed.Item->Width = placed.Rect.width();
      placed.Item->Height = placed.Rect.height();
      placed.Item->Sized = true;
      FPlaced.push_back(placed);
    }
  }
}

// In the week and month modes each day stacks its draw items as single lines below the caption
// strip. Items that do not fit are left unsized and give the day a more-items button.
void TqkDayViewGrid::LayoutCellModes() {
  const int dayCount = DayCount();
  const base::TDateTime first = FirstDay();
  std::vector<std::vector<TqkApptDrawItem*>> byDay(static_cast<size_t>(dayCount));
  for (int i = 0; i < FAppointments->Count(); ++i) {
    TqkAppointment* a = FAppointments->Appointment(i);
    if (!a->Visible()) continue;
    for (const auto& item : a->DrawItems()) {
      const int index = static_cast<int>(item->Day - first);
      if (index >= 0 && index < dayCount) byDay[static_cast<size_t>(index)].push_back(item.get());
    }
  }
  const int lineHeight = RowHeight();
  struct TKeyed {
    TqkApptDrawItem* Item;
    bool AllDay;
    base::TDateTime Start;
  };
  for (int d = 0; d < dayCount; ++d) {
    auto& dayItems = byDay[static_cast<size_t>(d)];
    if (dayItems.empty()) continue;
    // All-day items first, then by start, then by subject (a stable order);
    // the start is read from its text once per item, not per comparison.
    std::vector<TKeyed> keyed;
    keyed.reserve(dayItems.size());
    for (TqkApptDrawItem* item : dayItems)
      keyed.push_back({item, item->Appointment->AllDay(), ItemStart(item->Appointment)});
    // All-day items come first, then earlier starts; ties keep the collection order because the
    // sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& x, const TKeyed& y) {
      if (x.AllDay != y.AllDay) return x.AllDay;
      if (x.Start != y.Start) return x.Start < y.Start;
      return x.Item->Appointment->Subject() < y.Item->Appointment->Subject();
    });
    std::vector<TqkApptDrawItem*> items;
    items.reserve(keyed.size());
    for (const TKeyed& k : keyed) items.push_back(k.Item);
    const QRect cell = FDayRects[static_cast<size_t>(d)];
    // Lines start one pixel below the caption strip.
    const int captionOffset = CaptionHeight() + 1;
    const auto tops = LayoutCellLines(cell.top(), cell.top() + cell.height(), captionOffset, lineHeight,
                                      static_cast<int>(items.size()));
    bool hidden = false;
    for (size_t k = 0; k < items.size(); ++k) {
      TqkApptDrawItem* item = items[k];
      TqkAppointment* a = item->Appointment;
      // A negative top from LayoutCellLines means the line does not fit in the cell; such items
      // are left unsized and unplaced.
      if (tops[k] < 0) {
        hidden = true;
        item->Sized = false;
        continue;
      }
      TqkPlacedItem placed;
      placed.Item = item;
      placed.Appointment = a;
      placed.DayIndex = d;
      placed.StartsHere = std::floor(a->StartDate()) == item->Day;
      // A line ends here when the appointment ends on or before this day, or when this is its last
      // draw item.
      placed.EndsHere = std::floor(a->EndDate()) <= item->Day || a->DrawItems().back().get() == item;
      // Each line is inset 2 pixels on the left and 3 on the right, and is one pixel shorter than
      // the line height.
      placed.Rect = QRect(cell.left() + 2, tops[k], std::max(cell.width() - 5, 1), lineHeight - 1);
      item->Left = placed.Rect.left();
      item->Top = placed.Rect.top();
      item->Width = placed.Rect.width();
      item->Height = placed.Rect.height();
      item->Sized = true;
      FPlaced.push_back(placed);
    }
    if (hidden) {
      // The button sits in the cell's bottom right corner. For a cell with left 0 and width 140
      // (right 139), it spans x 114 to 136 and ends 9 pixels above the cell bottom.
      const QRect button(cell.right() - kMoreButton.width() - 2, cell.bottom() - kMoreButton.height() - 1,
                         kMoreButton.width(), kMoreButton.height());
      FMoreButtons.emplace_back(d, button);
    }
  }
}

// Works out the same all-day spans as LayoutDayModes from the shown days alone, without placing
// anything, so HeaderHeight can size the panel before any layout. hi stays -1 for an appointment
// with no draw item in range, and such an appointment adds no bar.
int TqkDayViewGrid::AllDayLaneCount() const {
  if (!FAppointments || FDays.empty()) return 0;
  const base::TDateTime first = FirstDay();
  const int dayCount = DayCount();
  std::vector<TqkAllDayBar> bars;
  for (int i = 0; i < FAppointments->Count(); ++i) {
    TqkAppointment* a = FAppointments->Appointment(i);
    if (!a->Visible() || !a->AllDay()) continue;
    int lo = dayCount, hi = -1;
    for (const auto& item : a->DrawItems()) {
      const int index = static_cast<int>(item->Day - first);
      if (index < 0 || index >= dayCount) continue;
      lo = std::min(lo, index);
      hi = std::max(hi, index);
    }
    if (hi >= 0) bars.push_back({lo, hi, 0});
  }
  return LayoutAllDayLanes(bars);
}

// Layout caches positions of the draw items, so any change to the appointments has to re-place
// them.
void TqkDayViewGrid::AppointmentsChanged() {
  InvalidateLayout();
  Relayout();
}

// --- geometry queries ---

bool TqkDayViewGrid::OnTimeBar(const QPoint& point) {
  EnsureLayout(rect());
  const int width = TimeBarWidth();
  return width > 0 && point.x() >= 0 && point.x() < width && point.y() >= FCellArea.top();
}

// The panel lies below the header text lines and right of the time bar, and reaches the widget's
// right edge. It is empty in the week and month modes and when the panel is hidden.
QRect TqkDayViewGrid::AllDayPanelRect() {
  EnsureLayout(rect());
  if (FAllDayHeight <= 0) return QRect();
  const int top = ResourceLines() * LineHeight();
  const int left = TimeBarWidth();
  return QRect(left, top, std::max(width() - left, 1), FAllDayHeight);
}

bool TqkDayViewGrid::InAllDayPanel(const QPoint& point) { return AllDayPanelRect().contains(point); }

// Returns the first day whose area holds the point, or -1.
int TqkDayViewGrid::DayIndexAt(const QPoint& point) {
  EnsureLayout(rect());
  for (int i = 0; i < DayCount(); ++i) {
    const QRect r = FDayRects[static_cast<size_t>(i)];
    // A day-mode column counts at any height of the widget, so the header and the all-day panel
    // hit the day too.
    if (IsDayMode(FViewKind)) {
      // The column, from the header down.
      if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= 0 && point.y() < height()) return i;
    } else if (r.contains(point)) {
      return i;
    }
  }
  return -1;
}

base::TDateTime TqkDayViewGrid::DateAt(const QPoint& point) {
  const int index = DayIndexAt(point);
  return index >= 0 ? FDays[static_cast<size_t>(index)].Date : 0;
}

// Returns -1 in the week and month modes and above the slot area.
int TqkDayViewGrid::RowAt(const QPoint& point) {
  EnsureLayout(rect());
  if (!IsDayMode(FViewKind) || point.y() < FCellArea.top()) return -1;
  const int y = point.y() - FCellArea.top() + ScrollOffset();
  // Binary search in content coordinates: the row is the one before the first top greater than y.
  // With tops {0, 20, 40, 60}, a cell area top of 50, no scroll and y = 75, the content y is 25
  // and the row is 1. A y exactly on 20 also gives row 1, and a y past the last top gives
  // RowCount, which returns -1.
  const auto it = std::upper_bound(FRowTops.begin(), FRowTops.end(), y);
  const int row = static_cast<int>(it - FRowTops.begin()) - 1;
  return row >= 0 && row < FSlots.RowCount() ? row : -1;
}

QRect TqkDayViewGrid::DayRect(int index) {
  EnsureLayout(rect());
  return index >= 0 && index < DayCount() ? FDayRects[static_cast<size_t>(index)] : QRect();
}

// Timed boxes move with the scroll; all-day bars and week or month lines keep their laid-out
// position.
QRect TqkDayViewGrid::ScreenRect(const TqkPlacedItem& item) const {
  return item.Scrolls ? item.Rect.translated(0, -ScrollOffset()) : item.Rect;
}

// The reference stays valid only until the next layout rebuilds FPlaced.
const std::vector<TqkPlacedItem>& TqkDayViewGrid::PlacedItems() {
  EnsureLayout(rect());
  return FPlaced;
}

TqkPlacedItem* TqkDayViewGrid::ItemAt(const QPoint& point) {
  EnsureLayout(rect());
  // Later boxes are drawn over earlier ones: search from the top.
  for (auto it = FPlaced.rbegin(); it != FPlaced.rend(); ++it) {
    // A scrolled box that has moved up under the header cannot be hit there.
    if (it->Scrolls && point.y() < FCellArea.top()) continue;
    if (ScreenRect(*it).contains(point)) return &*it;
  }
  return nullptr;
}

// Collects every placed piece of one appointment in day order; pieces on the same day keep their
// layout order. The pointers last until the next layout.
std::vector<TqkPlacedItem*> TqkDayViewGrid::ItemsOf(const TqkAppointment* appointment) {
  EnsureLayout(rect());
  std::vector<TqkPlacedItem*> items;
  for (auto& placed : FPlaced) {
    if (placed.Appointment == appointment) items.push_back(&placed);
  }
  std::stable_sort(items.begin(), items.end(),
                   [](TqkPlacedItem* a, TqkPlacedItem* b) { return a->DayIndex < b->DayIndex; });
  return items;
}

int TqkDayViewGrid::MoreButtonAt(const QPoint& point) {
  EnsureLayout(rect());
  for (const auto& [day, button] : FMoreButtons) {
    // The hit area is 2 pixels wider than the button on every side; the day index is returned.
    if (button.adjusted(-2, -2, 2, 2).contains(point)) return day;
  }
  return -1;
}

// One entry per day with a more-items button, in day order.
std::vector<int> TqkDayViewGrid::DaysWithHiddenItems() {
  EnsureLayout(rect());
  std::vector<int> days;
  for (const auto& entry : FMoreButtons) days.push_back(entry.first);
  return days;
}

// The top resize strip exists only for a timed appointment in a day mode. It also needs the
// earliest piece to start on its day, so a piece continued from an unshown day gets none. The
// strip is 5 pixels directly above that piece.
QRect TqkDayViewGrid::TopHandleRect(const TqkAppointment* appointment) {
  if (!appointment || appointment->AllDay() || !IsDayMode(FViewKind)) return QRect();
  const auto items = ItemsOf(appointment);
  if (items.empty() || !items.front()->StartsHere) return QRect();
  const QRect r = ScreenRect(*items.front());
  return QRect(r.left(), r.top() - kHandleStrip, r.width(), kHandleStrip);
}

// The bottom strip lies directly below the last piece, whether or not the appointment ends on that
// day.
QRect TqkDayViewGrid::BottomHandleRect(const TqkAppointment* appointment) {
  if (!appointment || appointment->AllDay() || !IsDayMode(FViewKind)) return QRect();
  const auto items = ItemsOf(appointment);
  if (items.empty()) return QRect();
  const QRect r = ScreenRect(*items.back());
  return QRect(r.left(), r.bottom() + 1, r.width(), kHandleStrip);
}

// --- feedback ---

void TqkDayViewGrid::SetResizePreview(TqkAppointment* appointment, base::TDateTime start,
                                      base::TDateTime end) {
  FResizeAppt = appointment;
  FResizeStart = start;
  FResizeEnd = end;
  InvalidateLayout();
  update();
}

// The ghost only affects painting, so no relayout is needed.
void TqkDayViewGrid::SetDragGhost(const QRect& rect, const QString& text, const QColor& color) {
  FGhostRect = rect;
  FGhostText = text;
  FGhostColor = color;
  update();
}

void TqkDayViewGrid::SetDropClueDay(int index) {
  // Skips the repaint when the clue day has not changed.
  if (FClueDay == index) return;
  FClueDay = index;
  update();
}

void TqkDayViewGrid::ClearFeedback() {
  // Only an active resize preview changed the layout, so only then is the layout invalidated.
  const bool relayout = FResizeAppt != nullptr;
  FResizeAppt = nullptr;
  FGhostRect = QRect();
  FGhostText.clear();
  FClueDay = -1;
  if (relayout) InvalidateLayout();
  update();
}

void TqkDayViewGrid::changeEvent(QEvent* event) {
  // Font and palette feed the row heights, header line height, time bar width and colours, so the
  // cached layout is dropped.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    InvalidateLayout();
    update();
  }
  TqkCustomGrid::changeEvent(event);
}

// --- input: the host has the first word ---

void TqkDayViewGrid::MouseDown(QMouseEvent* event) {
  // The host sees the press first; when it handles it, the grid's own cell selection does not
  // start.
  if (FHost && FHost->GridMouseDown(this, event)) return;
  TqkCustomGrid::MouseDown(event);
}

void TqkDayViewGrid::MouseMove(QMouseEvent* event) {
  if (FHost && FHost->GridMouseMove(this, event)) return;
  TqkCustomGrid::MouseMove(event);
}

void TqkDayViewGrid::MouseUp(QMouseEvent* event) {
  // When the host handles the release, the grid's selection flags are reset here because the base
  // handler, which would end the drag, is skipped.
  if (FHost && FHost->GridMouseUp(this, event)) {
    FSelecting = false;
    FMouseDownOnCell = false;
    return;
  }
  TqkCustomGrid::MouseUp(event);
}

void TqkDayViewGrid::DoubleClick(QMouseEvent* event) {
  // Double clicks go only to the host; the base grid never sees them.
  if (FHost) FHost->GridDoubleClick(this, event);
}

void TqkDayViewGrid::SelectCellsNotify() {
  // The base grid handles the selection before the host is told of it.
  TqkCustomGrid::SelectCellsNotify();
  if (FHost) FHost->GridCellsSelected(this);
}

void TqkDayViewGrid::KeyboardSelectionChanged() {
  if (FHost) FHost->GridKeyboardMoved(this);
}

// --- painting ---

void TqkDayViewGrid::PaintContent(QPainter& painter, const QRect& client) {
  const QPalette& pal = palette();
  painter.fillRect(client, ResolveColor(Color(), pal));
  // Cells (with the hour lines), clipped to the slot area.
  painter.save();
  painter.setClipRect(FCellArea, Qt::IntersectClip);
  for (auto& column : FCells) {
    for (auto& cell : column) {
      if (!cell.Visible) continue;
      // Cells entirely above or below the slot area are skipped.
      if (cell.Rect.bottom() < FCellArea.top() || cell.Rect.top() > FCellArea.bottom()) continue;
      PaintCell(painter, cell);
    }
  }
  // Week and month captions are drawn inside the same clip as the cells, over them.
  if (!IsDayMode(FViewKind)) PaintDayCaptions(painter);
  painter.restore();

  if (IsDayMode(FViewKind)) PaintTimeBar(painter);
  PaintHeaders(painter, client);
  if (IsDayMode(FViewKind)) PaintAllDayPanel(painter);

  // Appointments: the scrolled ones clipped to the slot area; the time
  // blocks behind them, or in front with dvoTimeBlockInfront.
  const TqkAppointment* selected = FHost ? FHost->SelectedAppointment() : nullptr;
  const bool blocksInFront = FHost && (FHost->DayViewOptions() & dvoTimeBlockInfront);
  if (!blocksInFront) PaintTimeBlocks(painter);
  painter.save();
  painter.setClipRect(FCellArea, Qt::IntersectClip);
  for (const auto& placed : FPlaced) {
    // All-day bars belong to PaintAllDayPanel, and the selected appointment is painted in the next
    // loop.
    if (placed.AllDayBar || placed.Appointment == selected) continue;
    if (placed.Scrolls && (ScreenRect(placed).bottom() < FCellArea.top() ||
                           ScreenRect(placed).top() > FCellArea.bottom()))
      continue;
    PaintItem(painter, placed);
  }
  // Every piece of the selected appointment is painted again, without the visibility test, so it
  // covers overlapping boxes.
  for (const auto& placed : FPlaced) {
    if (!placed.AllDayBar && placed.Appointment == selected) PaintItem(painter, placed);
  }
  for (const auto& [day, button] : FMoreButtons) PaintMoreButton(painter, button);
  painter.restore();
  if (blocksInFront) PaintTimeBlocks(painter);
  PaintFeedback(painter);
}

void TqkDayViewGrid::PaintTimeBlocks(QPainter& painter) {
  // Time blocks appear only in the day modes, when the host has an active list and rows are laid
  // out. A non-null list implies a host, so FHost is used below without a further check.
  const TqkTimeBlockList* list = FHost ? FHost->TimeBlockList() : nullptr;
  if (!list || !list->Active() || !IsDayMode(FViewKind) || FRowTops.empty()) return;
  const TqkTimeBlocks& blocks = list->TimeBlocks();
  const IqkResource* resource = FAppointments ? FAppointments->Resource() : nullptr;
  const bool withTimes = (FHost->DayViewOptions() & dvoTimeBlockShowTime) != 0;
  const int rows = FSlots.RowCount();
  painter.save();
  painter.setClipRect(FCellArea, Qt::IntersectClip);
  for (int d = 0; d < DayCount() && d < static_cast<int>(FDayRects.size()); ++d) {
    const base::TDateTime day = FDays[static_cast<size_t>(d)].Date;
    for (int i = 0; i < blocks.Count(); ++i) {
      const TqkTimeBlock* b = blocks.Block(i);
      // Blocks with no duration or not occurring on this day are skipped.
      if (b->Duration() <= 0 || !b->OccursOn(day)) continue;
      // A block that is not for all resources is drawn only when this grid's resource links it; a
      // grid without a resource draws it.
      if (!b->AllResources && resource && !resource->LinksTimeBlock(b->TimeBlockID)) continue;
      const int firstRow = std::clamp(FSlots.RowOfMinute(b->StartTime(), false), 0, rows - 1);
      int lastRow = rows - 1;
      // A block ending at or after the end of the day runs to the last row; otherwise it stops at
      // the row before the one RowOfMinute gives for its end minute.
      if (b->EndTime() < MinutesPerDay) lastRow = std::clamp(FSlots.RowOfMinute(b->EndTime(), true) - 1, firstRow, rows - 1);
      const QRect column = FDayRects[static_cast<size_t>(d)];
      // Laid rows are scroll-adjusted, so blocks move with the appointments; each is inset 1 pixel
      // from the column sides.
      const QRect rect(column.left() + 1, LaidRowTop(firstRow), column.width() - 2,
                       LaidRowBottom(lastRow) - LaidRowTop(firstRow));
      PaintTimeBlock(painter, rect, *b, blocks, withTimes);
    }
  }
  painter.restore();
}

void TqkDayViewGrid::PaintTimeBar(QPainter& painter) {
  const int width = TimeBarWidth();
  if (width <= 0) return;
  const QPalette& pal = palette();
  const QRect bar(0, FCellArea.top(), width, FCellArea.height());
  const QColor face = ResolveColor(FTimeBar->Color, pal);
  painter.save();
  painter.setClipRect(bar, Qt::IntersectClip);
  painter.fillRect(bar, face);

  // The selected time range, inset 4 pixels.
  const std::vector<TCell*> selectedCells = SelectedCells();
  if (!selectedCells.empty()) {
    int lo = selectedCells.front()->Row, hi = lo;
    for (const TCell* c : selectedCells) {
      lo = std::min(lo, c->Row);
      hi = std::max(hi, c->Row);
    }
    const QRect band(4, LaidRowTop(lo), width - 8, LaidRowBottom(hi) - LaidRowTop(lo));
    painter.fillRect(band, FTimeBar->SelectedTimeIsShaded ? ShadeColor(face)
                                                           : ResolveColor(FTimeBar->SelectedTimeColor, pal));
  }

  const QColor lineColor = ResolveColor(FTimeBar->LineColor, pal);
  const QColor text = ResolveColor(clWindowText, pal);
  QFont small = painter.font();
  // When printing, the small font is fixed at 7 points; the hour digits are twice the small size.
  if (Printing()) small.setPointSize(7);
  QFont big = small;
  big.setPointSizeF(small.pointSizeF() * 2);
  const int perHour = FSlots.RowsPerHour();
  // The Outlook hour style needs more than one row per hour; otherwise each row shows its slot
  // label.
  const bool outlook = FTimeBar->HourStyle == hsOutlook && perHour > 1;
  const bool ampm = TimeFormatUsesAmPm();
  const QChar separator = QChar::fromLatin1(base::FormatSettings().TimeSeparator);
  for (int row = 0; row < FSlots.RowCount(); ++row) {
    const int top = LaidRowTop(row);
    const int bottom = LaidRowBottom(row);
    if (bottom < bar.top() || top > bar.bottom()) continue;
    const int minute = FSlots.RowMinute(row);
    const bool hourRow = minute % 60 == 0;
    painter.setPen(lineColor);
    // Each row except the first gets a line at its top. Hour rows draw a long line from x = 5, and
    // other rows a short tick starting 23 pixels from the bar's right edge.
    if (row > 0) painter.drawLine(hourRow ? 5 : width - 23, top, width - 6, top);
    painter.setPen(text);
    const QRect rowRect(0, top, width - 6, bottom - top);
    if (!hourRow) {
      // Non-hour rows can show their minutes after the time separator, zero-padded: with ':' and
      // minute 30 the text is ":30".
      if (FTimeBar->ShowMinutes) {
        painter.setFont(small);
        painter.drawText(rowRect, Qt::AlignRight | Qt::AlignVCenter,
                         QString(separator) + QStringLiteral("%1").arg(minute % 60, 2, 10, QLatin1Char('0')));
      }
      continue;
    }
      // Minutes become a day fraction for FormatDate; minute 780 gives 0.5417.
      const base::TDateTime time = minute / 1440.0;
    if (outlook) {
      painter.setFont(small);
      // The small text beside an hour is the lowercase am/pm marker in 12-hour formats, or "00"
      // otherwise.
      const QString minuteText = ampm ? FormatDate("am/pm", time).toLower() : QStringLiteral("00");
      painter.drawText(rowRect, Qt::AlignRight | Qt::AlignVCenter, minuteText);
      painter.setFont(big);
      // The large hour label spans the rows of the whole hour. With 2 rows per hour and 20-pixel
      // rows this is 40 pixels. For the last hour, cut off by the end of the slots, it spans to
      // the bottom of the last row.
      const int hourHeight = LaidRowTop(std::min(row + perHour, FSlots.RowCount())) - top;
      const int hourBottom = row + perHour >= FSlots.RowCount() ? LaidRowBottom(FSlots.RowCount() - 1) : top + hourHeight;
      // The hour rectangle stops 20 pixels short of the bar's right edge, so the large digits stay
      // clear of the small text. It is at least as tall as the row.
      const QRect hourRect(0, top, width - 20, std::max(hourBottom - top, bottom - top));
      const int hour = minute / 60;
      // In 12-hour form, hour 0 shows as 12 and hour 13 as 1; otherwise hours are zero-padded,
      // e.g. 9 shows as "09".
      const QString hourText = ampm ? QString::number(hour % 12 == 0 ? 12 : hour % 12)
                                    : QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
      painter.drawText(hourRect, Qt::AlignRight | Qt::AlignTop, hourText);
    } else {
      painter.setFont(small);
      painter.drawText(rowRect, Qt::AlignRight | Qt::AlignVCenter, FSlots.Label(row).toLower());
    }
  }
  // The 3-D edge.
  painter.setPen(pal.color(QPalette::Light));
  painter.drawLine(bar.topLeft(), bar.bottomLeft());
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(bar.topRight(), bar.bottomRight());
  painter.restore();
}

// Stacks the header lines from y = 0. The bold resource name comes first, across the full width.
// Below it come either the date line of the day modes or the weekday names of the month mode. The
// fill above the time bar and the resource arrows are painted last.
void TqkDayViewGrid::PaintHeaders(QPainter& painter, const QRect& client) {
  const QPalette& pal = palette();
  const int lh = LineHeight();
  const QColor face = ResolveColor(clBtnFace, pal);
  const QColor text = ResolveColor(clWindowText, pal);
  const QColor line = ResolveColor(clBtnShadow, pal);
  int y = 0;
  painter.save();
  if (FHost && FHost->ShowResourceName()) {
    const QRect r(0, y, client.width(), lh);
    painter.fillRect(r, face);
    painter.setPen(line);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.setPen(text);
    QFont f = painter.font();
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(r, Qt::AlignCenter, FHost->ResourceCaption(this));
    painter.setFont(font());
    y += lh;
  }
  // Today comes from the host when there is one, otherwise from the system date with the time part
  // floored off.
  const base::TDateTime today = FHost ? FHost->Today() : std::floor(base::Date());
  if (IsDayMode(FViewKind) && (!FHost || FHost->ShowResourceDate())) {
    painter.fillRect(QRect(0, y, client.width(), lh), face);
    const QFontMetrics fm = painter.fontMetrics();
    const TqkTextWidth measure = [&](const QString& s) { return fm.horizontalAdvance(s); };
    for (int i = 0; i < DayCount(); ++i) {
      const QRect column = FDayRects[static_cast<size_t>(i)];
      const QRect r(column.left(), y, column.width(), lh);
      const base::TDateTime date = FDays[static_cast<size_t>(i)].Date;
      // The today cell is tinted from the highlight colour: darkened with factor 80 on a dark
      // palette and lightened with factor 170 otherwise.
      if (date == today) painter.fillRect(r.adjusted(1, 1, -1, -1), ResolveColor(clHighlight, pal).lighter(IsDarkPalette(pal) ? 80 : 170));
      painter.setPen(line);
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.setPen(text);
      // ColumnHeaderFormat picks a date format that fits the column less 4 pixels, measured with
      // the painter's font.
      const QString format = ColumnHeaderFormat(r.width() - 4, measure);
      painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine,
                       FormatDate(format.toLatin1().constData(), date));
    }
    y += lh;
  } else if (FViewKind == vkMonth) {
    painter.fillRect(QRect(0, y, client.width(), lh), face);
    const auto& names = base::FormatSettings().LongDayNames;
    const auto& shortNames = base::FormatSettings().ShortDayNames;
    // Weekday names come from the first row of days. With compressed weekends only 6 columns are
    // labelled.
    const int columns = FCompressWeekEnds ? 6 : 7;
    int x = FCellArea.left();
    for (int c = 0; c < columns && c < DayCount(); ++c) {
      const int w = FDayRects[static_cast<size_t>(c)].width();
      // DayOfWeek counts from 1, so one is subtracted to index the name tables.
      const int dow = base::DayOfWeek(FDays[static_cast<size_t>(c)].Date) - 1;
      QString caption = QString::fromStdString(names[dow]);
      // The shared weekend column shows the short names of its day and the next joined by a slash;
      // (dow + 1) % 7 wraps from the last name to the first.
      if (FCompressWeekEnds && c == 5) {
        caption = QString::fromStdString(shortNames[dow]) + QLatin1Char('/') +
                  QString::fromStdString(shortNames[(dow + 1) % 7]);
      }
      const QRect r(x, y, w, lh);
      painter.setPen(line);
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(text);
      painter.drawText(r, Qt::AlignCenter, painter.fontMetrics().elidedText(caption, Qt::ElideRight, w - 4));
      x += w;
    }
    painter.setPen(line);
    painter.drawLine(0, y + lh - 1, client.width(), y + lh - 1);
    y += lh;
  }
  // Above the time bar: plain face.
  if (TimeBarWidth() > 0) painter.fillRect(QRect(0, 0, TimeBarWidth(), FCellArea.top()), ResolveColor(FTimeBar->Color, pal));
  // The resource navigation arrows: black triangles 5 wide and 10 high, 4
  // pixels from the top, at the left (previous) or right (next) end.
  if (const int arrows = FHost ? FHost->ResourceArrows(this) : 0; arrows != 0 && !Printing()) {
    painter.save();
    painter.setPen(text);
    painter.setBrush(text);
    if (arrows & 1) painter.drawPolygon(QPolygon({QPoint(4, 9), QPoint(9, 4), QPoint(9, 14)}));
    if (arrows & 2) {
      const int base = client.width() - 10;
      painter.drawPolygon(QPolygon({QPoint(base + 5, 9), QPoint(base, 4), QPoint(base, 14)}));
    }
    painter.restore();
  }
  painter.restore();
}

// Fills the panel, draws its bottom line and a separator at the left edge of every day but the
// first, then the all-day bars clipped to the panel.
void TqkDayViewGrid::PaintAllDayPanel(QPainter& painter) {
  const QRect panel = AllDayPanelRect();
  if (panel.isEmpty()) return;
  const QPalette& pal = palette();
  painter.save();
  painter.fillRect(panel, ResolveColor(AllDayColor, pal));
  painter.setPen(ResolveColor(clBtnShadow, pal).darker(120));
  painter.drawLine(panel.bottomLeft(), panel.bottomRight());
  for (int i = 1; i < DayCount(); ++i) {
    const int x = FDayRects[static_cast<size_t>(i)].left();
    painter.drawLine(x, panel.top(), x, panel.bottom());
  }
  painter.setClipRect(panel, Qt::IntersectClip);
  for (const auto& placed : FPlaced) {
    if (placed.AllDayBar) PaintItem(painter, placed);
  }
  painter.restore();
}

// Draws each week or month cell's caption strip and border. Month captions get the previous day (0
// for the first cell), so MonthCellCaption can tell where a new month starts; week captions use a
// header format fitted to the cell width less 6.
void TqkDayViewGrid::PaintDayCaptions(QPainter& painter) {
  const QPalette& pal = palette();
  const QFontMetrics fm = painter.fontMetrics();
  const TqkTextWidth measure = [&](const QString& s) { return fm.horizontalAdvance(s); };
  const base::TDateTime today = FHost ? FHost->Today() : std::floor(base::Date());
  const int captionHeight = CaptionHeight();
  for (int i = 0; i < DayCount(); ++i) {
    const QRect cell = FDayRects[static_cast<size_t>(i)];
    const base::TDateTime date = FDays[static_cast<size_t>(i)].Date;
    const QRect caption(cell.left() + 1, cell.top() + 1, cell.width() - 2, captionHeight - 1);
    QString text;
    if (FViewKind == vkMonth) {
      text = MonthCellCaption(date, i == 0 ? 0 : FDays[static_cast<size_t>(i) - 1].Date, cell.width(), measure);
    } else {
      const QString format = ColumnHeaderFormat(cell.width() - 6, measure);
      text = FormatDate(format.toLatin1().constData(), date);
    }
    const bool isToday = date == today;
    // Each day is matched by scanning every cell; the last matching cell wins.
    const TCell* cellAt = nullptr;
    for (const auto& column : FCells) {
      for (const auto& c : column) {
        if (DayIndexOfCell(c) == i) cellAt = &c;
      }
    }
    // Selected captions use the highlight text colour only while the grid is active.
    const bool selected = cellAt && cellAt->Selected && Active();
    if (isToday) painter.fillRect(caption, ResolveColor(clHighlight, pal).lighter(IsDarkPalette(pal) ? 80 : 170));
    painter.setPen(selected ? ResolveColor(clHighlightText, pal) : ResolveColor(clWindowText, pal));
    QFont f = font();
    f.setBold(isToday);
    painter.setFont(f);
    painter.drawText(caption.adjusted(3, 0, -3, 0),
                     (FViewKind == vkMonth ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
    painter.setFont(font());
    if (FViewKind == vk7Days) {
      painter.setPen(ResolveColor(clBtnShadow, pal));
      painter.drawLine(caption.left() + 2, caption.bottom() + 1, caption.right() - 2, caption.bottom() + 1);
    }
    // Cell borders (the shared half-cells of the weekend included).
    painter.setPen(ResolveColor(LineColor(), pal));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  }
}

// Boxes narrower or shorter than 2 pixels are not painted. All-day items use the button face
// unless the host keeps their colour. A selected box takes the highlight colour when the host asks
// for it, and the previewed appointment is lightened.
void TqkDayViewGrid::PaintItem(QPainter& painter, const TqkPlacedItem& placed) {
  TqkAppointment* a = placed.Appointment;
  const QRect r = ScreenRect(placed);
  if (r.width() < 2 || r.height() < 2) return;
  const QPalette& pal = palette();
  const TqkDayViewOptions options = FHost ? FHost->DayViewOptions() : 0;
  const bool selected = FHost && FHost->SelectedAppointment() == a;
  const bool dayMode = IsDayMode(FViewKind);
  const bool keepColor = FHost && FHost->KeepColorForAllDayEvent();
  QColor background = ResolveColor(a->AllDay() && !keepColor ? clBtnFace : a->Color(), pal);
  if (selected && (options & dvoUseHighlightColorForApptSelection)) background = ResolveColor(clHighlight, pal);
  if (a == FResizeAppt) background = LightenColor(background);
  const bool translucent = options & dvoApptTranslucent;

  painter.save();
  // The shadow is a translucent black copy offset 3 pixels down and right.
  if (options & dvoApptShadow) painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 70));
  // Translucent boxes use alpha 50 and take precedence over the gradient fill, which runs from 15%
  // lighter at the top to 10% darker at the bottom.
  if (translucent) {
    QColor c = background;
    c.setAlpha(50);
    painter.fillRect(r, c);
  } else if (options & dvoGradientFill) {
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, background.lighter(115));
    gradient.setColorAt(1, background.darker(110));
    painter.fillRect(r, gradient);
  } else {
    painter.fillRect(r, background);
  }
  const QColor frame = IsDarkPalette(pal) ? pal.color(QPalette::Mid) : QColor(Qt::black);
  // The default window-text colour, and any all-day item, get a colour chosen for contrast with
  // the background; any other font colour is used as set.
  const QColor textColor = a->Font().Color() == clWindowText || a->AllDay() ? ContrastTextColor(background)
                                                                           : ResolveColor(a->Font().Color(), pal);

  // The caption strip with its pictures and the display text.
  const int strip = std::min(CaptionHeight(), r.height());
  // Timed day-mode boxes start their caption after the show-time-as strip (5 + 2 pixels); other
  // boxes start it 3 pixels in.
  QRect captionRect(r.left() + (dayMode && !a->AllDay() ? kShowTimeAsStrip + 2 : 3), r.top(),
                    0, strip);
  captionRect.setRight(r.right() - 2);
  int x = captionRect.left();
  // Glyphs are 4 pixels shorter than the strip, at most 12; an 18-pixel strip gives 12 and a
  // 10-pixel strip gives 6.
  const int glyph = std::min(strip - 4, 12);
  auto drawGlyph = [&](TqkApptGlyph kind) {
    // A glyph that would come within 8 pixels of the caption's right edge is skipped, and so are
    // the ones after it.
    if (x + glyph > captionRect.right() - 8) return;
    DrawApptGlyph(painter, QRect(x, r.top() + (strip - glyph) / 2, glyph, glyph), kind, textColor);
    x += glyph + 2;
  };
  if (a->Readonly()) drawGlyph(agReadOnly);
  if (a->PrivateEvent()) drawGlyph(agPrivate);
  if (a->Reminder()) drawGlyph(agAlarm);
  // A recurring appointment shows one picture, or another when it has exception fields.
  if (!a->RecurrenceID().isEmpty()) drawGlyph(a->ExceptionFields().isEmpty() ? agRecurring : agRecurringException);
  const bool notes = !a->Notes().isEmpty();
  // The notes picture appears only on boxes no taller than kCaptionStrip.
  if (notes && r.height() <= kCaptionStrip) drawGlyph(agNotes);
  captionRect.setLeft(x);
  // Bold, italic and similar attributes come from the appointment, while size and family follow
  // the grid's font.
  QFont captionFont = a->Font().ToQFont();
  captionFont.setPointSizeF(font().pointSizeF());
  captionFont.setFamily(font().family());
  painter.setFont(captionFont);
  painter.setPen(textColor);
  const QString text = a->GetDisplayText();
  painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(text, Qt::ElideRight, captionRect.width()));

  // Notes below the caption.
  if (notes && r.height() > strip + 4 && dayMode && !a->AllDay()) {
    const QRect notesRect(r.left() + kShowTimeAsStrip + 1, r.top() + strip, r.width() - kShowTimeAsStrip - 1,
                          r.height() - strip);
    QColor notesColor = ResolveColor(a->NotesBackColor(), pal);
    if (translucent) notesColor.setAlpha(100);
    painter.fillRect(notesRect, notesColor);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(notesRect.topLeft(), notesRect.topRight());
    painter.setPen(ContrastTextColor(notesColor));
    painter.drawText(notesRect.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, a->Notes());
  }

  if (dayMode && !placed.AllDayBar) {
    // The show-time-as strip, cross-hatched when the slot is exclusive.
    const QRect statusStrip(r.left(), r.top(), kShowTimeAsStrip, r.height());
    // An appointment without a show-time-as value shows the default one.
    TColor statusColor = a->ShowTimeAsColor();
    // An appointment without a show-time-as value takes the colour of the collection's default
    // item, when that item is found.
    if (a->ShowTimeAs().isEmpty() && FAppointments) {
      const QString fallback = FAppointments->ShowTimeAsItems().DefaultCaption();
      if (const TqkShowTimeAsItem* item = FAppointments->ShowTimeAsItems().Find(fallback)) statusColor = item->Color;
    }
    const QColor status = ResolveColor(statusColor, pal);
    // A diagonal cross pattern marks appointments whose slot must not overlap.
    painter.fillRect(statusStrip, a->NoOverlap() ? QBrush(status, Qt::DiagCrossPattern) : QBrush(status));
    painter.setPen(frame);
    painter.drawLine(statusStrip.topRight(), statusStrip.bottomRight());
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    // All-day bars and week/month lines: lines along the top and bottom and
    // an end line where the appointment really starts or ends.
    painter.setPen(frame);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (placed.StartsHere) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (placed.EndsHere) painter.drawLine(r.topRight(), r.bottomRight());
  }

  if (selected) {
    // Timed day-mode boxes get small handles: the top one only on the first piece when it starts
    // there, and the bottom one only on the last piece when it ends there. A 2-pixel highlight
    // frame is drawn inside the box.
    if (dayMode && !a->AllDay()) {
      painter.setPen(frame);
      painter.setBrush(pal.color(QPalette::Base));
      const int hw = 7;
      if (placed.StartsHere && ItemsOf(a).front() == &placed)
        painter.drawRect(QRect(r.center().x() - hw / 2, r.top() - 3, hw, 5));
      if (placed.EndsHere && ItemsOf(a).back() == &placed)
        painter.drawRect(QRect(r.center().x() - hw / 2, r.bottom() - 1, hw, 5));
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(ResolveColor(clHighlight, pal), 2));
      painter.drawRect(r.adjusted(1, 1, -1, -1));
    } else {
      painter.setPen(QPen(IsDarkPalette(pal) ? ResolveColor(clHighlight, pal) : ColorToQColor(clNavy), 2));
      painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
  }
  // The share picture sits at the bottom left, and only when the box is taller than the caption
  // strip plus one glyph.
  if (!a->ShareID().isEmpty() && r.height() > strip + glyph)
    DrawApptGlyph(painter, QRect(r.left() + kShowTimeAsStrip + 2, r.bottom() - glyph - 1, glyph, glyph), agShare,
                  textColor);
  painter.restore();
}

// Draws the button's frame, three 1-pixel dots on the left and a small triangle pointing down at
// the right.
void TqkDayViewGrid::PaintMoreButton(QPainter& painter, const QRect& rect) {
  const QPalette& pal = palette();
  painter.save();
  painter.setPen(ResolveColor(clBtnShadow, pal).darker(130));
  painter.setBrush(ResolveColor(clBtnFace, pal));
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.setBrush(ResolveColor(clWindowText, pal));
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) painter.drawRect(rect.left() + 4 + i * 3, rect.center().y(), 1, 1);
  QPolygon arrow;
  arrow << QPoint(rect.right() - 9, rect.top() + 2) << QPoint(rect.right() - 3, rect.top() + 2)
        << QPoint(rect.right() - 6, rect.bottom() - 2);
  painter.drawPolygon(arrow);
  painter.restore();
}

void TqkDayViewGrid::PaintFeedback(QPainter& painter) {
  painter.save();
  // The drop clue is drawn only for a day that is shown.
  if (FClueDay >= 0 && FClueDay < DayCount()) {
    // Two triangles pointing into the target day.
    const QRect day = FDayRects[static_cast<size_t>(FClueDay)];
    QColor color = ColorToQColor(clRed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (IsDayMode(FViewKind)) {
      // The triangles are 12 pixels high and end 3 pixels above the slot area, inside the header.
      // They sit at both sides of the column and point inward.
      const int top = FCellArea.top() - 15;
      QPolygon left, right;
      left << QPoint(day.left() + 2, top) << QPoint(day.left() + 8, top + 6) << QPoint(day.left() + 2, top + 12);
      right << QPoint(day.right() - 2, top) << QPoint(day.right() - 8, top + 6) << QPoint(day.right() - 2, top + 12);
      painter.drawPolygon(left);
      painter.drawPolygon(right);
    } else {
      // In the week and month modes a single triangle sits 12 pixels above the cell's top, but
      // never above the widget's top.
      const int top = std::max(day.top() - 12, 0);
      QPolygon left;
      left << QPoint(day.left() + 2, top) << QPoint(day.left() + 8, top + 6) << QPoint(day.left() + 2, top + 12);
      painter.drawPolygon(left);
    }
  }
  if (!FGhostRect.isEmpty()) {
    // The ghost falls back to the palette highlight when no colour was given, and it is filled at
    // alpha 150 under a dashed highlight border.
    QColor fill = FGhostColor.isValid() ? FGhostColor : palette().color(QPalette::Highlight);
    fill.setAlpha(150);
    painter.setBrush(fill);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
    painter.drawRect(FGhostRect.adjusted(0, 0, -1, -1));
    painter.setPen(ContrastTextColor(FGhostColor.isValid() ? FGhostColor : palette().color(QPalette::Highlight)));
    painter.drawText(FGhostRect.adjusted(4, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FGhostText);
  }
  painter.restore();
}

}  // namespace cal
