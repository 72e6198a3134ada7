// The year planner without widgets: its events and event types, the month
// rows of a view, the geometry of the day area and of the key, the event
// bars, the hint text and the event file (ini form).
//
// Views (first month, month rows):
//   pv1stQtr 1,3   pv2ndQtr 4,3   pv3rdQtr 7,3   pv4thQtr 10,3
//   pv1stHalf 1,6  pv2ndHalf 7,6  pvYear 1,12
//
// Geometry of a planner `size` wide and high (pixels, client coordinates):
//   day area   x 50 .. width - 1, y 18 .. height - EventsPanelHeight - 1;
//              rows: the view's months (FitSizes over the height),
//              columns: the 37 day positions of the day grid (weekday-
//              aligned, weeks from Sunday; FitSizes over the width)
//   top strip  y 0 .. 17: the first letter of each column's weekday; the
//              year between the previous-year (2, 3) and next-year (38, 3)
//              buttons in the left 50 pixels
//   left       the short month name of each row, 12 pixels from the left
//   events     the bottom EventsPanelHeight pixels: the prompt at (10, 7),
//              the key box 74 high, 40 in from each side, centred
//              vertically in the panel and 10 pixels lower; the key holds
//              min(3, types) rows of entries and as many columns as needed,
//              5 pixels between entries
//
// Bars. An event has one bar per shown month row it crosses, from its first
// to its last day in that row. Events are placed in the order of (month row
// + column of the cell of their start day), ties in list order. In a row,
// with slot = row height div MarkersPerDay, a bar starts one slot high at the
// row's top + 1 and moves down a slot while it overlaps a bar already placed
// there. When a bar would need more than MarkersPerDay slots, every bar of
// the row is restacked: height = row height div (bars in the row), one under
// the other from the row's top + 1, in placing order.
//   two events on the same days, 2 markers -> upper and lower half
//   a third one                             -> every bar of the row a third
// A bar never reaches below its row's bottom.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/views/qkCustomDayGrid.h"

namespace cal {

class TqkIniText;

enum TPlannerView { pv1stQtr, pv2ndQtr, pv3rdQtr, pv4thQtr, pv1stHalf, pv2ndHalf, pvYear };

// First month (1..12) and number of month rows of a view.
int PlannerViewFirstMonth(TPlannerView view);
int PlannerViewMonthCount(TPlannerView view);

// One multi-day event of the planner. Dates are whole days, inclusive.
struct TPlannerEvent {
  QString EventID;
  QString Description;
  TColor Color = clRed;
  int GroupIndex = 0;
  base::TDateTime StartDate = 0;
  base::TDateTime EndDate = 0;
  QString Notes;
  bool Confidential = false;
  int EventTypeIndex = 0;
  QString EventCategory;
};

struct TEventType {
  TColor Color = clRed;
  TColor FontColor = clWhite;
  QString Caption;
};

struct TEventCategory {
  int ImageIndex = -1;
  QString Caption;
};

// The 15 types of a new planner: "Vacation", "Public Holiday", "Meeting" ...
// "Unused 6".
std::vector<TEventType> DefaultEventTypes();

// An identifier for a new event: a GUID without braces (unique, so that two
// events made in the same instant never share a section of the file).
QString NewPlannerEventID();

// One bar: the part of an event in one month row.
struct TPlannerBar {
  int EventIndex = -1;  // into the list given to Bars()
  int Row = 0;          // month row of the view, 0-based
  int Month = 0;        // 1..12
  int FirstColumn = 0;  // day columns, 1-based, inclusive
  int LastColumn = 0;
  QRect Rect;
};

class TqkPlannerGridLayout {
public:
  TqkPlannerGridLayout(int year, TPlannerView view, QSize size, int eventsPanelHeight = 120,
                       int markersPerDay = 2);

  int Year() const { return FDays.Year(); }
  TPlannerView View() const { return FView; }
  int FirstMonth() const { return PlannerViewFirstMonth(FView); }
  int RowCount() const { return PlannerViewMonthCount(FView); }
  int Columns() const { return FDays.Columns(); }
  const TqkDayGridLayout& Days() const { return FDays; }

  static constexpr int LeftWidth = 50;
  static constexpr int TopHeight = 18;
  static constexpr int KeyHeight = 74;
  static constexpr int KeyInset = 40;
  static constexpr int KeyGap = 5;

  QRect DayArea() const;
  QRect RowRect(int row) const;  // the row's day cells
  QRect MonthNameRect(int row) const;
  QRect ColumnHeadRect(int column) const;
  QRect CellRect(int row, int column) const;
  QRect PrevYearButton() const { return QRect(2, 3, 10, 12); }
  QRect NextYearButton() const { return QRect(38, 3, 10, 12); }
  QRect EventsPanel() const;
  QPoint PromptPos() const;
  QRect KeyBox() const;
  // The key's entries, type i at KeyEntryRect(i, count).
  int KeyRows(int typeCount) const;
  int KeyColumns(int typeCount) const;
  QRect KeyEntryRect(int index, int typeCount) const;

  // The row of `month` (-1 when the view does not show it).
  int RowOfMonth(int month) const;
  // The day under a point (trailing cells and points outside the day area
  // give 0).
  base::TDateTime DateAt(const QPoint& point) const;
  // The month whose name is under a point; 0 when none.
  int MonthAt(const QPoint& point) const;
  int KeyEntryAt(const QPoint& point, int typeCount) const;

  // The bars of `events` (see the header comment), in placing order.
  std::vector<TPlannerBar> Bars(const std::vector<TPlannerEvent>& events) const;
  // The event whose bar holds `point`; -1 when none.
  int EventAt(const std::vector<TPlannerBar>& bars, const QPoint& point) const;

private:
  TqkDayGridLayout FDays;
  TPlannerView FView;
  QSize FSize;
  int FEventsPanelHeight;
  int FMarkersPerDay;
  std::vector<int> FRowHeights;
  std::vector<int> FColumnWidths;
};

// The hint over a bar: the type caption in upper case (" - " and the
// description when there is one), a line break, the start and end as
// "ddd, mmm dd, yyyy" joined by "  -  ", a line break, "-" ten more than that
// line is long, two line breaks and the notes.
QString PlannerEventHint(const TPlannerEvent& event, const QString& typeCaption);

// --- the event file (ini form) ----------------------------------------------------
//
// One section per event, "<year of its start>-<EventID>", keys "EventID",
// "Description", "StartDate", "EndDate", "EventTypeIndex", "EventCategory",
// "Confidential" (0/1) and "Notes". Dates are written "yyyy-mm-dd" so that a
// file reads the same under every locale; reading also takes the user's
// short date format, where a short month name may stand for the month
// number. The types live in the section "qkPlanner": "Color<n>",
// "FontColor<n>", "Caption<n>" for type n from 0.
//
// Only sections named "<4 digits>-..." are events: writing the events
// replaces those and keeps every other section (the types among them);
// reading takes the year from the first event section.

inline constexpr const char* PlannerTypesSection = "qkPlanner";

void WritePlannerEvents(TqkIniText& ini, const std::vector<TPlannerEvent>& events);
// The events of the file; `year` becomes the first event section's year
// (unchanged when there is none). An event whose dates cannot be read is
// skipped and counted in `skipped` (may be nullptr).
std::vector<TPlannerEvent> ReadPlannerEvents(const TqkIniText& ini, int& year, int* skipped = nullptr);
void WriteEventTypes(TqkIniText& ini, const std::vector<TEventType>& types);
// Reads each type's values, its present values being the defaults.
void ReadEventTypes(const TqkIniText& ini, std::vector<TEventType>& types);
// A date of the file: "yyyy-mm-dd", or the short date format with a month
// number or short month name. False when it is neither.
bool ReadPlannerDate(const QString& text, base::TDateTime& date);

}  // namespace cal
