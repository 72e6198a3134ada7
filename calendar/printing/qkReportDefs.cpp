/*
 * Defines report definitions: each holds three headings and three footers with their fonts, a
 * layout form name, a display name, and four picture positions with matching picture slots;
 * TqkReportDefs keeps them in order. Assign copies every field except the picture slots, and
 * SameAs compares the same fields, so pictures filled in for a run are neither copied nor
 * compared. The numbered and kind-based accessors map onto the fields and throw std::out_of_range
 * for any other value. DefaultReportDefs builds the four built-in definitions from a table, and
 * ReplaceDateWords expands LONGDATE and SHORTDATE in text.
 */
#include "calendar/printing/qkReportDefs.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace cal {

namespace {

// Every font made here is black; only name, size and style vary.
TqkFont MakeFont(const char* name, int points, TFontStyles style) {
  TqkFont font;
  font.SetName(QString::fromLatin1(name));
  font.SetSize(points);
  font.SetStyle(style);
  font.SetColor(clBlack);
  return font;
}

// Headings: Tahoma bold, 16 pixels high at 96 dots per inch (12 points).
TqkFont HeadingFont(TFontStyles extra = 0) { return MakeFont("Tahoma", 12, fsBold | extra); }
// Regular (no style flags), 7 points.
TqkFont FooterFont() { return MakeFont("Arial", 7, 0); }

// Keeps the rectangle and clears only Visible, so a hidden position can later be shown where it
// was.
TReportImagePos Hidden(TReportImagePos pos) {
  pos.Visible = false;
  return pos;
}

// Only the rectangle is set; Visible keeps the position's default.
TReportImagePos At(int left, int top, int width, int height) {
  TReportImagePos pos;
  pos.Left = left;
  pos.Top = top;
  pos.Width = width;
  pos.Height = height;
  return pos;
}

}  // namespace

// Default layout for a new definition: the task grid and month sit at left 482, beside the day
// view at 6, and the planner spans width 948 from left 6.
TqkReportDef::TqkReportDef() {
  DayViewPos.Left = 6;
  TaskGridPos.Left = 482;
  MonthPos.Height = 130;
  MonthPos.Left = 482;
  PlannerPos.Left = 6;
  PlannerPos.Width = 948;
}

void TqkReportDef::Assign(const TqkReportDef& source) {
  // Guards self-assignment; picture slots of this object are left as they were.
  if (this == &source) return;
  DayViewPos = source.DayViewPos;
  TaskGridPos = source.TaskGridPos;
  MonthPos = source.MonthPos;
  PlannerPos = source.PlannerPos;
  Heading1 = source.Heading1;
  Heading2 = source.Heading2;
  Heading3 = source.Heading3;
  Heading1Font = source.Heading1Font;
  Heading2Font = source.Heading2Font;
  Heading3Font = source.Heading3Font;
  Footer1 = source.Footer1;
  Footer2 = source.Footer2;
  Footer3 = source.Footer3;
  Footer1Font = source.Footer1Font;
  Footer2Font = source.Footer2Font;
  Footer3Font = source.Footer3Font;
  ReportClassName = source.ReportClassName;
  ReportDisplayName = source.ReportDisplayName;
}

bool TqkReportDef::SameAs(const TqkReportDef& o) const {
  return ReportDisplayName == o.ReportDisplayName && ReportClassName == o.ReportClassName &&
         Heading1 == o.Heading1 && Heading2 == o.Heading2 && Heading3 == o.Heading3 &&
         Heading1Font.SameAs(o.Heading1Font) && Heading2Font.SameAs(o.Heading2Font) &&
         Heading3Font.SameAs(o.Heading3Font) && Footer1 == o.Footer1 && Footer2 == o.Footer2 &&
         Footer3 == o.Footer3 && Footer1Font.SameAs(o.Footer1Font) && Footer2Font.SameAs(o.Footer2Font) &&
         Footer3Font.SameAs(o.Footer3Font) && DayViewPos == o.DayViewPos && TaskGridPos == o.TaskGridPos &&
         MonthPos == o.MonthPos && PlannerPos == o.PlannerPos;
}

// Valid numbers are 1 to 3; 0 or 4 throws std::out_of_range instead of returning a reference.
const QString& TqkReportDef::Heading(int number) const {
  switch (number) {
    case 1: return Heading1;
    case 2: return Heading2;
    case 3: return Heading3;
  }
  throw std::out_of_range("TqkReportDef::Heading");
}

const TqkFont& TqkReportDef::HeadingFont(int number) const {
  switch (number) {
    case 1: return Heading1Font;
    case 2: return Heading2Font;
    case 3: return Heading3Font;
  }
  throw std::out_of_range("TqkReportDef::HeadingFont");
}

const QString& TqkReportDef::Footer(int number) const {
  switch (number) {
    case 1: return Footer1;
    case 2: return Footer2;
    case 3: return Footer3;
  }
  throw std::out_of_range("TqkReportDef::Footer");
}

const TqkFont& TqkReportDef::FooterFont(int number) const {
  switch (number) {
    case 1: return Footer1Font;
    case 2: return Footer2Font;
    case 3: return Footer3Font;
  }
  throw std::out_of_range("TqkReportDef::FooterFont");
}

const TReportImagePos& TqkReportDef::Pos(TqkReportPictureKind kind) const {
  // Shares the switch of the non-const overload and hands back its result as const.
  return const_cast<TqkReportDef*>(this)->Pos(kind);
}

TReportImagePos& TqkReportDef::Pos(TqkReportPictureKind kind) {
  switch (kind) {
    case TqkReportPictureKind::rpDayView: return DayViewPos;
    case TqkReportPictureKind::rpTaskGrid: return TaskGridPos;
    case TqkReportPictureKind::rpMonth: return MonthPos;
    case TqkReportPictureKind::rpPlanner: return PlannerPos;
  }
  // Reached only for a value outside the four enumerators.
  throw std::out_of_range("TqkReportDef::Pos");
}

const TqkReportPicture& TqkReportDef::Picture(TqkReportPictureKind kind) const {
  return const_cast<TqkReportDef*>(this)->Picture(kind);
}

TqkReportPicture& TqkReportDef::Picture(TqkReportPictureKind kind) {
  switch (kind) {
    case TqkReportPictureKind::rpDayView: return DayViewPicture;
    case TqkReportPictureKind::rpTaskGrid: return TaskGridPicture;
    case TqkReportPictureKind::rpMonth: return MonthPicture;
    case TqkReportPictureKind::rpPlanner: return PlannerPicture;
  }
  throw std::out_of_range("TqkReportDef::Picture");
}

TqkReportDef& TqkReportDefs::Add() { return FItems.emplace_back(); }

void TqkReportDefs::Assign(const TqkReportDefs& source) {
  // Without this guard, clearing the items first would empty the source before it is copied.
  if (this == &source) return;
  FItems.clear();
  for (const TqkReportDef& def : source.FItems) Add().Assign(def);
}

bool TqkReportDefs::SameAs(const TqkReportDefs& other) const {
  // Order matters: the same definitions in a different order compare unequal.
  if (FItems.size() != other.FItems.size()) return false;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i].SameAs(other.FItems[i])) return false;
  return true;
}

QStringList TqkReportDefs::DisplayNames() const {
  QStringList names;
  // Duplicates are kept, so a combo box index equals the definition's index in the list.
  for (const TqkReportDef& def : FItems) names << def.ReportDisplayName;
  return names;
}

TqkReportDefs DefaultReportDefs() {
  struct TRow {
    const char* Name;
    const char* Form;
    const char* Heading1;
    const char* Heading2;
    TReportImagePos Day, Tasks, Month;  // a zero-sized position: not visible
  };
  // Zero width marks an unused picture in the table below.
  const TReportImagePos none = At(0, 0, 0, 0);
  const TRow rows[] = {
      {"Planner", "TfrmRptPlannerStyle", "Planner", "", At(7, 184, 697, 740), none, At(138, 17, 447, 134)},
      {"Goals", "TfrmRptPlannerStyle", "Goals", "", none, At(7, 9, 697, 740), none},
      {"Planner and goals (without calendar)", "TfrmRptBase", "Planner and Goals", "", At(6, 9, 469, 710),
       At(482, 9, 469, 710), none},
      {"Planner and goals (with calendar)", "TfrmRptBase", "Planner and Goals", "LONGDATE", At(6, 9, 469, 710),
       At(482, 145, 469, 574), At(482, 9, 469, 130)},
  };
  TqkReportDefs defs;
  for (const TRow& row : rows) {
    TqkReportDef& def = defs.Add();
    def.ReportDisplayName = QString::fromLatin1(row.Name);
    def.ReportClassName = QString::fromLatin1(row.Form);
    def.Heading1 = QString::fromLatin1(row.Heading1);
    def.Heading2 = QString::fromLatin1(row.Heading2);
    def.Heading1Font = HeadingFont();
    def.Heading2Font = HeadingFont();
    def.Heading3Font = HeadingFont();
    def.Footer1 = QStringLiteral("Created with Quillory");
    def.Footer1Font = FooterFont();
    def.Footer2Font = FooterFont();
    def.Footer3Font = FooterFont();
    // Positions that are not used keep the new definition's rectangle,
    // hidden; used ones take the table's rectangle.
    def.DayViewPos = row.Day.Width > 0 ? row.Day : Hidden(def.DayViewPos);
    def.TaskGridPos = row.Tasks.Width > 0 ? row.Tasks : Hidden(def.TaskGridPos);
    def.MonthPos = row.Month.Width > 0 ? row.Month : Hidden(def.MonthPos);
    // No built-in definition shows the planner picture.
    def.PlannerPos = Hidden(def.PlannerPos);
  }
  // The last definition's third heading is bold italic.
  defs.Item(3).Heading3Font = HeadingFont(fsItalic);
  return defs;
}

QString ReplaceDateWords(const QString& text, base::TDateTime today, const base::TFormatSettings& settings) {
  // Text without "DATE" in any case cannot contain either word, so it is returned unchanged
  // without formatting any dates.
  if (!text.contains(QLatin1String("DATE"), Qt::CaseInsensitive)) return text;
  // Compiled once and shared by all calls; both patterns match in any letter case, so "longdate"
  // is replaced too.
  static const QRegularExpression longDate(QStringLiteral("LONGDATE"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression shortDate(QStringLiteral("SHORTDATE"), QRegularExpression::CaseInsensitiveOption);
  // "dddddd" gives the settings' long date and "ddddd" the short one; e.g. "as of longdate"
  // becomes "as of " followed by today's long date.
  const QString longText = QString::fromStdString(base::FormatDateTime("dddddd", today, settings));
  const QString shortText = QString::fromStdString(base::FormatDateTime("ddddd", today, settings));
  QString result = text;
  result.replace(longDate, longText);
  result.replace(shortDate, shortText);
  return result;
}

}  // namespace cal
