// Report definitions: what one calendar report puts on its page. A
// definition names its report form (a page layout the engine knows by name),
// carries three headings and three footers with their fonts, and four
// picture positions (day view, task grid, month calendar, planner grid).
//
// Positions are in report units (1/96 inch) relative to the detail band of
// the form (qkReportEngine.h). Pictures are not stored: the print dialog
// fills them just before a report runs (TqkReportManager::OnNeedData), as
// paint functions, so that views reach the paper as vector output.
//
// Texts in the headings and the footer may hold the words "LONGDATE" and
// "SHORTDATE" (any letter case); the engine prints today's date in the long
// or short date format in their place (ReplaceDateWords).
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "base/FormatSettings.h"
#include "calendar/model/qkFont.h"

class QPainter;

namespace cal {

// One picture painted into `target` (report units, the painter maps them to
// the device). Views paint through their own Paint(QPainter&, QRect) path.
using TqkReportPicture = std::function<void(QPainter& painter, const QRect& target)>;

// The four pictures a definition can place, in the engine's slot order.
enum class TqkReportPictureKind { rpDayView = 1, rpTaskGrid = 2, rpMonth = 3, rpPlanner = 4 };

// Where one picture goes on the page.
struct TReportImagePos {
  int Height = 710;
  int Width = 469;
  int Top = 9;
  int Left = 0;
  bool Visible = true;

  QRect Rect() const { return QRect(Left, Top, Width, Height); }
  // A position with an empty rectangle is not applied, visible or not.
  bool Applies() const { return Visible && Width > 0 && Height > 0; }
  bool operator==(const TReportImagePos&) const = default;
};

class TqkReportDef {
public:
  // A new definition: day view at the left, task grid and month at the
  // right, the planner across the page; all visible; no texts.
  TqkReportDef();

  QString ReportDisplayName;
  QString ReportClassName;
  QString Heading1, Heading2, Heading3;
  TqkFont Heading1Font, Heading2Font, Heading3Font;
  QString Footer1, Footer2, Footer3;
  TqkFont Footer1Font, Footer2Font, Footer3Font;
  TReportImagePos DayViewPos, TaskGridPos, MonthPos, PlannerPos;

  // The captured pictures of this run (not stored, not copied by Assign).
  TqkReportPicture DayViewPicture, TaskGridPicture, MonthPicture, PlannerPicture;

  // Copies the stored values: positions, headings and footers with their
  // fonts, the class and the display name. The pictures stay.
  void Assign(const TqkReportDef& source);
  // Equal stored values (pictures not compared).
  bool SameAs(const TqkReportDef& other) const;

  const QString& Heading(int number) const;  // 1..3
  const TqkFont& HeadingFont(int number) const;
  const QString& Footer(int number) const;  // 1..3
  const TqkFont& FooterFont(int number) const;
  const TReportImagePos& Pos(TqkReportPictureKind kind) const;
  TReportImagePos& Pos(TqkReportPictureKind kind);
  const TqkReportPicture& Picture(TqkReportPictureKind kind) const;
  TqkReportPicture& Picture(TqkReportPictureKind kind);
};

class TqkReportDefs {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  TqkReportDef& Item(int index) { return FItems.at(static_cast<size_t>(index)); }
  const TqkReportDef& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
  TqkReportDef& Add();
  void Clear() { FItems.clear(); }
  // Replaces the definitions by copies of `source`'s (TqkReportDef::Assign).
  void Assign(const TqkReportDefs& source);
  bool SameAs(const TqkReportDefs& other) const;
  QStringList DisplayNames() const;

private:
  std::vector<TqkReportDef> FItems;
};

// The workspace's four definitions: "Planner", "Goals", "Planner and goals
// (without calendar)", "Planner and goals (with calendar)".
TqkReportDefs DefaultReportDefs();

// `text` with every "LONGDATE" and "SHORTDATE" (any letter case) replaced
// by `today` in the long or short date format of `settings`.
QString ReplaceDateWords(const QString& text, base::TDateTime today,
                         const base::TFormatSettings& settings = base::FormatSettings());

}  // namespace cal
