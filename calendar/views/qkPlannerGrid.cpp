/*
 * A year planner widget that draws months as rows of day columns with coloured event bars, a top
 * strip with the year and its previous/next buttons, and an events panel holding a key of event
 * types. All geometry comes from a TqkPlannerGridLayout built from the year, view, size, panel
 * height and markers per day; painting and every hit test rebuild it, so they always agree. A
 * left-drag selects days, and releasing it over more than one day creates an event; double-clicks
 * edit a bar, edit the key, or create a month-long or one-day event. Each change to the events
 * goes through Changed, which repaints, saves the events to the INI file and emits EventsChanged;
 * the event types are written when the planner is destroyed. Input, paint and menu handlers run
 * inside GuardHandler, which reports errors through ErrorSink to the prompt.
 */
#include "calendar/views/qkPlannerGrid.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "base/FormatSettings.h"
#include "calendar/model/qkIniFile.h"
#include "calendar/views/qkTextRoutines.h"
#include "calendar/views/qkViewColors.h"

namespace cal {
namespace {

// Shown by CreateEvent when, after flooring, the start day is later than the end day.
const char* const kStartAfterEnd = "Starting date cannot be after ending date!";
const char* const kConfirmDelete = "Are you sure you want to delete the selected event?";

struct TViewItem {
  const char* Name;
  const char* Caption;
  TPlannerView View;
};
// Each view action's object name ties it to its caption and view. BuildMenu creates the actions
// from this table, and PrepareMenu finds them again by the same names to set the check marks, so
// the names must match and stay distinct.
const TViewItem kViewItems[] = {
    {"mnu1stQuarter", "1st Quarter", pv1stQtr},   {"mnu2ndQuarter", "2nd Quarter", pv2ndQtr},
    {"mnu3rdQuarter", "3rd Quarter", pv3rdQtr},   {"mnu4thQuarter", "4th Quarter", pv4thQtr},
    {"mnu1stHalfYear", "1st Half Year", pv1stHalf}, {"mnu2ndHalfYear", "2nd Half Year", pv2ndHalf},
    {"mnuFullYear", "Full Year", pvYear},
};

// Fills a triangle inset 2 px from the sides and 1 px from the top and bottom of r, with its tip
// at mid-height on the left or the right. The painter's state is saved and restored, so the
// caller's pen and brush survive.
void DrawTriangle(QPainter& painter, const QRect& r, bool left, const QColor& color) {
  const int midY = r.center().y();
  QPolygon p;
  if (left) p << QPoint(r.left() + 2, midY) << QPoint(r.right() - 2, r.top() + 1) << QPoint(r.right() - 2, r.bottom() - 1);
  else p << QPoint(r.right() - 2, midY) << QPoint(r.left() + 2, r.top() + 1) << QPoint(r.left() + 2, r.bottom() - 1);
  painter.save();
  painter.setPen(color);
  painter.setBrush(color);
  painter.drawPolygon(p);
  painter.restore();
}

}  // namespace

TqkPlannerGrid::TqkPlannerGrid(QWidget* parent) : TqkCustomDayGrid(parent) {
  setObjectName(QStringLiteral("qkPlannerGrid"));
  FOwnPrompt.SetParent(this);
  // Trailing days are not shown, and the day selection starts empty.
  ShowTrailingDays = false;
  UseOddEvenColors = false;
  WeekEndColor = clBtnFace;
  SetSelectedDates({});
  resize(900, 520);
  // The lambda calls Prompt() each time an error arrives, so a prompt supplied later is the one
  // used.
  ErrorSink = [this](const QString& text) { Prompt().Error(text); };
  BuildMenu();
}

TqkPlannerGrid::~TqkPlannerGrid() {
  // The types are written when the planner goes away (the events already
  // were, at every change).
  if (!FIniFile.isEmpty() && SaveSettingsToIni) {
    TqkIniText ini;
    // The types are written only into a file that loaded, so an unreadable file is never replaced
    // by one holding the types alone.
    if (ini.LoadFromFile(FIniFile)) {
      WriteEventTypes(ini, EventTypes);
      ini.SaveToFile(FIniFile);
    }
  }
}

// An external prompt or sound sink, when one is set, replaces the widget's own.
TqkPrompt& TqkPlannerGrid::Prompt() { return FPrompt ? *FPrompt : FOwnPrompt; }
TqkSoundSink& TqkPlannerGrid::Sound() { return FSound ? *FSound : FOwnSound; }

void TqkPlannerGrid::SetPlannerView(TPlannerView view) {
  // Setting the same view does nothing and does not call OnViewChange.
  if (view == FView) return;
  FView = view;
  update();
  if (OnViewChange) OnViewChange(*this);
}

void TqkPlannerGrid::SetEventsPanelHeight(int value) {
  // Negative heights become 0.
  FEventsPanelHeight = std::max(value, 0);
  update();
}

void TqkPlannerGrid::SetDefMarkersPerDay(int value) {
  // At least one marker per day.
  FMarkersPerDay = std::max(value, 1);
  update();
}

void TqkPlannerGrid::SetSelectedType(int index) {
  // An out-of-range index is ignored, and the previous type stays selected.
  if (index < 0 || index >= static_cast<int>(EventTypes.size())) return;
  FSelectedType = index;
  update();
}

TqkPlannerGridLayout TqkPlannerGrid::PlannerLayout() const { return PlannerLayout(size()); }

TqkPlannerGridLayout TqkPlannerGrid::PlannerLayout(QSize size) const {
  return TqkPlannerGridLayout(Year(), FView, size, FEventsPanelHeight, FMarkersPerDay);
}

TColor TqkPlannerGrid::EventColor(const TPlannerEvent& event) const {
  const int t = event.EventTypeIndex;
  // A valid type index makes the type's colour win over the event's stored Color. An index of -1,
  // or one past the end, falls back to the stored colour.
  return t >= 0 && t < static_cast<int>(EventTypes.size()) ? EventTypes[static_cast<size_t>(t)].Color : event.Color;
}

TColor TqkPlannerGrid::EventFontColor(const TPlannerEvent& event) const {
  const int t = event.EventTypeIndex;
  // Events without a valid type draw their text in white.
  return t >= 0 && t < static_cast<int>(EventTypes.size()) ? EventTypes[static_cast<size_t>(t)].FontColor : clWhite;
}

QString TqkPlannerGrid::TypeCaption(int typeIndex) const {
  return typeIndex >= 0 && typeIndex < static_cast<int>(EventTypes.size())
             ? EventTypes[static_cast<size_t>(typeIndex)].Caption
             : QString();
}

// --- file -----------------------------------------------------------------------------

bool TqkPlannerGrid::SetIniFile(const QString& fileName) {
  // The name is kept even when loading fails, so later saves still aim at this file. An empty name
  // turns persistence off and leaves the events untouched.
  FIniFile = fileName;
  if (fileName.isEmpty()) return true;
  TqkIniText ini;
  if (!ini.LoadFromFile(fileName)) {
    Prompt().Error(QStringLiteral("The planner's events could not be read from %1.").arg(fileName));
    return false;
  }
  // year starts as the current year and is handed to the reader. Whatever it holds afterwards
  // becomes the planner's year.
  int year = Year();
  int skipped = 0;
  std::vector<TPlannerEvent> events = ReadPlannerEvents(ini, year, &skipped);
  // The types come from the file only when settings are saved there too.
  if (SaveSettingsToIni) ReadEventTypes(ini, EventTypes);
  SetYear(year);
  SetEvents(std::move(events));
  // Unreadable events only cause a warning: the rest are loaded, and the call still succeeds.
  if (skipped > 0)
    Prompt().Warning(QStringLiteral("%1 event(s) of %2 have dates that cannot be read and were left out.")
                         .arg(skipped)
                         .arg(fileName));
  return true;
}

bool TqkPlannerGrid::SaveToIni() {
  // Without a file there is nothing to save, which counts as success.
  if (FIniFile.isEmpty()) return true;
  TqkIniText ini;
  // A file that cannot be read is not overwritten: its other sections would
  // be lost.
  bool ok = ini.LoadFromFile(FIniFile);
  if (ok) {
    WritePlannerEvents(ini, FEvents);
    if (SaveSettingsToIni) WriteEventTypes(ini, EventTypes);
    ok = ini.SaveToFile(FIniFile);
  }
  // One message covers both a file that could not be read and a save that failed.
  if (!ok) Prompt().Error(QStringLiteral("The planner's events could not be saved to %1.").arg(FIniFile));
  return ok;
}

// Callers invoke this after changing FEvents or EventTypes. The order repaints, then saves, then
// signals, so listeners of EventsChanged see the data already saved.
void TqkPlannerGrid::Changed() {
  update();
  SaveToIni();
  emit EventsChanged();
}

// --- events ---------------------------------------------------------------------------

void TqkPlannerGrid::SetEvents(std::vector<TPlannerEvent> events) {
  // SetEvents does not call Changed, so loading neither writes the file back nor emits
  // EventsChanged.
  FEvents = std::move(events);
  for (TPlannerEvent& e : FEvents) {
    // Events without an ID get a fresh one.
    if (e.EventID.isEmpty()) e.EventID = NewPlannerEventID();
  }
  // The selection is cleared, since the old index may not refer to the same event any more.
  FSelectedEvent = -1;
  update();
}

void TqkPlannerGrid::SelectEvent(int index) {
  FSelectedEvent = index >= 0 && index < static_cast<int>(FEvents.size()) ? index : -1;
  update();
}

int TqkPlannerGrid::CreateEvent(base::TDateTime from, base::TDateTime until, bool edit) {
  // Times of day are dropped: from 46000.7 and until 46000.2 both floor to 46000, giving a one-day
  // event.
  from = std::floor(from);
  until = std::floor(until);
  if (from > until) {
    Sound().Beep();
    Prompt().Error(QString::fromLatin1(kStartAfterEnd));
    return -1;
  }
  bool canCreate = true;
  // The before-new handler can veto the event by clearing canCreate.
  if (OnPlannerEventBeforeNew) OnPlannerEventBeforeNew(*this, canCreate);
  if (!canCreate) return -1;
  TPlannerEvent e;
  e.EventID = NewPlannerEventID();
  e.StartDate = from;
  e.EndDate = until;
  // The selected type is used when valid, otherwise type 0. With no types at all, EventColor then
  // falls back to the event's own Color.
  e.EventTypeIndex = FSelectedType >= 0 && FSelectedType < static_cast<int>(EventTypes.size()) ? FSelectedType : 0;
  e.Color = EventColor(e);
  if (edit) {
    // Cancel leaves no event behind.
    if (!FDialogs || !FDialogs->EditEvent(this, *this, e)) return -1;
    // The dialog may return reversed dates; they are swapped rather than refused, and the colour
    // is recomputed because the type may have changed.
    if (e.StartDate > e.EndDate) std::swap(e.StartDate, e.EndDate);
    e.Color = EventColor(e);
  }
  FEvents.push_back(e);
  const int index = static_cast<int>(FEvents.size()) - 1;
  FSelectedEvent = index;
  // The day range that produced the event is cleared.
  SetSelectedDates({});
  // Saved and signalled before OnPlannerEventAfterNew, so that handler sees the stored state.
  Changed();
  if (OnPlannerEventAfterNew) OnPlannerEventAfterNew(*this, index);
  return index;
}

bool TqkPlannerGrid::EditEvent(int index) {
  if (index < 0 || index >= static_cast<int>(FEvents.size()) || !FDialogs) return false;
  bool canEdit = true;
  if (OnPlannerEventBeforeEdit) OnPlannerEventBeforeEdit(*this, index, canEdit);
  if (!canEdit) return false;
  // The dialog edits a copy, so a cancel leaves the stored event as it was.
  TPlannerEvent copy = FEvents[static_cast<size_t>(index)];
  if (!FDialogs->EditEvent(this, *this, copy)) return false;
  if (copy.StartDate > copy.EndDate) std::swap(copy.StartDate, copy.EndDate);
  copy.Color = EventColor(copy);
  FEvents[static_cast<size_t>(index)] = copy;
  Changed();
  if (OnPlannerEventAfterEdit) OnPlannerEventAfterEdit(*this, index);
  return true;
}

bool TqkPlannerGrid::DeleteEvent(int index) {
  if (index < 0 || index >= static_cast<int>(FEvents.size())) return false;
  bool canDelete = true;
  if (OnPlannerEventBeforeDelete) OnPlannerEventBeforeDelete(*this, index, canDelete);
  if (!canDelete) return false;
  // The confirmation comes after the veto handler and before anything is removed.
  if (!Prompt().Confirm(QString::fromLatin1(kConfirmDelete))) return false;
  // Erasing shifts the indexes of later events, which is why the selection is reset.
  FEvents.erase(FEvents.begin() + index);
  FSelectedEvent = -1;
  Changed();
  if (OnPlannerEventAfterDelete) OnPlannerEventAfterDelete(*this);
  return true;
}

bool TqkPlannerGrid::EditKey() {
  if (!FDialogs) return false;
  // The key dialog edits a copy of the types. On acceptance, every event's colour is recomputed
  // from the new types.
  std::vector<TEventType> types = EventTypes;
  if (!FDialogs->EditKey(this, *this, types)) return false;
  EventTypes = std::move(types);
  for (TPlannerEvent& e : FEvents) e.Color = EventColor(e);
  Changed();
  return true;
}

std::pair<base::TDateTime, base::TDateTime> TqkPlannerGrid::SelectedSpan() const {
  const TqkDateList& dates = SelectedDates();
  // Returns {0, 0} when no day is selected; callers test from != 0.
  if (dates.IsEmpty()) return {0, 0};
  // The list is sorted.
  const base::TDateTime lo = dates.DateAt(0), hi = dates.DateAt(dates.Count() - 1);
  return {lo, hi};
}

// --- painting -------------------------------------------------------------------------

void TqkPlannerGrid::Paint(QPainter& painter, const QRect& target) {
  // The layout is built for the target's size, not the widget's, so printing into another
  // rectangle lays everything out afresh. The translation makes the layout's coordinates relative
  // to the target.
  const TqkPlannerGridLayout layout = PlannerLayout(target.size());
  const QPalette& pal = palette();
  painter.save();
  painter.translate(target.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), target.size()), Qt::IntersectClip);
  const QColor text = ResolveColor(clWindowText, pal);
  const QColor line = ResolveColor(clBtnShadow, pal);
  painter.fillRect(QRect(QPoint(0, 0), target.size()), ResolveColor(Color, pal));

  // Top strip: weekday letters, the year and its buttons.
  const QRect area = layout.DayArea();
  painter.fillRect(QRect(0, 0, target.width(), layout.TopHeight), ResolveColor(HeadingColor, pal));
  const base::TFormatSettings& fs = base::FormatSettings();
  painter.setPen(text);
  for (int column = 1; column <= layout.Columns(); ++column) {
    const QRect head = layout.ColumnHeadRect(column);
    // Columns run from 1, and (column - 1) % 7 repeats the week from ShortDayNames[0]: column 8
    // shows the first name again. Only the first letter is drawn.
    const QString name = QString::fromStdString(fs.ShortDayNames[(column - 1) % 7]);
    painter.setPen(line);
    painter.drawLine(head.topRight(), head.bottomRight());
    painter.setPen(text);
    painter.drawText(head, Qt::AlignCenter, name.left(1));
  }
  // The year fits between the buttons.
  painter.save();
  QFont yearFont = painter.font();
  const QString year = QString::number(Year());
  // The font shrinks by 0.5 pt until the year is at most 25 px wide or the size reaches 5 pt.
  while (yearFont.pointSizeF() > 5 && QFontMetrics(yearFont).horizontalAdvance(year) > 25)
    yearFont.setPointSizeF(yearFont.pointSizeF() - 0.5);
  painter.setFont(yearFont);
  painter.drawText(QRect(12, 0, 26, layout.TopHeight), Qt::AlignCenter, year);
  painter.restore();
  // The year buttons are left out of printed output.
  if (!Printing) {
    DrawTriangle(painter, layout.PrevYearButton(), true, text);
    DrawTriangle(painter, layout.NextYearButton(), false, text);
  }

  // Month names and day cells.
  QFont small = painter.font();
  // Day numbers use 75% of the font size, but never less than 5 pt.
  small.setPointSizeF(std::max(small.pointSizeF() * 0.75, 5.0));
  for (int row = 0; row < layout.RowCount(); ++row) {
    // Each row is one month, counted from the view's first month.
    const int month = layout.FirstMonth() + row;
    const QRect nameRect = layout.MonthNameRect(row);
    painter.fillRect(nameRect, ResolveColor(MonthHeadingColor, pal));
    painter.setPen(text);
    painter.drawText(nameRect.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(fs.ShortMonthNames[month - 1]));
    for (int column = 1; column <= layout.Columns(); ++column) {
      const QRect cell = layout.CellRect(row, column);
      const TqkDayCellPlace place = layout.Days().Place(month, column);
      // Columns that fall outside the row's month are shaded a little darker and have no number.
      if (place.Trailing) {
        painter.fillRect(cell, ResolveColor(clBtnFace, pal).darker(105));
      } else {
        painter.fillRect(cell, DayBackground(place.Date, false));
        int y = 0, m = 0, d = 0;
        base::DecodeDate(place.Date, y, m, d);
        painter.save();
        painter.setFont(small);
        painter.setPen(ResolveColor(clGrayText, pal));
        painter.drawText(cell.adjusted(1, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom, QString::number(d));
        painter.restore();
      }
      painter.setPen(line);
      painter.drawLine(cell.topRight(), cell.bottomRight());
    }
    painter.setPen(line);
    painter.drawLine(QPoint(0, nameRect.bottom()), QPoint(area.right(), nameRect.bottom()));
  }
  painter.drawLine(QPoint(0, layout.TopHeight - 1), QPoint(area.right(), layout.TopHeight - 1));
  painter.drawLine(QPoint(layout.LeftWidth - 1, 0), QPoint(layout.LeftWidth - 1, area.bottom()));

  // Event bars.
  const std::vector<TPlannerBar> bars = layout.Bars(FEvents);
  for (const TPlannerBar& bar : bars) {
    // bar.EventIndex indexes FEvents, which is also how clicks map back to events.
    const TPlannerEvent& e = FEvents[static_cast<size_t>(bar.EventIndex)];
    const QRect r = bar.Rect;
    painter.fillRect(r, ResolveColor(EventColor(e), pal));
    // The raised look draws white top and left edges and black bottom and right edges; the flat
    // look draws a single outline.
    if (!EventMarkerFlat) {
      painter.setPen(Qt::white);
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(Qt::black);
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
    } else {
      painter.setPen(line);
      painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // The selected bar gets a dotted frame, except in printed output.
    if (bar.EventIndex == FSelectedEvent && !Printing) {
      QPen dots(Qt::black);
      dots.setStyle(Qt::DotLine);
      painter.setPen(dots);
      painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    painter.setPen(ResolveColor(EventFontColor(e), pal));
    painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(e.Description, Qt::ElideRight, std::max(r.width() - 4, 0)));
  }

  // The events panel and its key.
  const QRect panel = layout.EventsPanel();
  // The panel and its key are drawn only when the panel has positive height.
  if (panel.height() > 0) {
    painter.fillRect(panel, ResolveColor(clBtnFace, pal));
    painter.setPen(line);
    painter.drawLine(panel.topLeft(), panel.topRight());
    painter.setPen(text);
    const QPoint prompt = layout.PromptPos();
    painter.drawText(QRect(prompt, QSize(panel.width() - 20, painter.fontMetrics().height())),
                     Qt::AlignLeft | Qt::AlignTop, EventCaptions.SelectEventPrompt);
    const int count = static_cast<int>(EventTypes.size());
    painter.setPen(line);
    painter.drawRect(layout.KeyBox().adjusted(0, 0, -1, -1));
    for (int i = 0; i < count; ++i) {
      const TEventType& t = EventTypes[static_cast<size_t>(i)];
      // Each key entry's rectangle depends on the total count, so it is recomputed for every
      // index.
      const QRect r = layout.KeyEntryRect(i, count);
      painter.fillRect(r, ResolveColor(t.Color, pal));
      painter.setPen(ResolveColor(t.FontColor, pal));
      painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine,
                       painter.fontMetrics().elidedText(t.Caption, Qt::ElideRight, std::max(r.width() - 4, 0)));
      // The selected type gets a double frame in the highlight colour, except in printed output.
      if (i == FSelectedType && !Printing) {
        painter.setPen(ResolveColor(clHighlight, pal));
        painter.drawRect(r.adjusted(-1, -1, 0, 0));
        painter.drawRect(r.adjusted(-2, -2, 1, 1));
      }
    }
  }
  painter.restore();
}

void TqkPlannerGrid::paintEvent(QPaintEvent*) {
  GuardHandler(this, "TqkPlannerGrid.Paint", ErrorSink, [&] {
    QPainter painter(this);
    Paint(painter, rect());
  });
}

// --- input ----------------------------------------------------------------------------

void TqkPlannerGrid::mousePressEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkPlannerGrid.MouseDown", ErrorSink, [&] {
    // Only the left button acts. The hit tests run in order — year buttons, key entries, event
    // bars, then day cells — so an earlier target wins where two overlap.
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    const TqkPlannerGridLayout layout = PlannerLayout();
    if (layout.PrevYearButton().contains(p)) {
      SetYear(Year() - 1);
      return;
    }
    if (layout.NextYearButton().contains(p)) {
      SetYear(Year() + 1);
      return;
    }
    const int type = layout.KeyEntryAt(p, static_cast<int>(EventTypes.size()));
    if (type >= 0) {
      SetSelectedType(type);
      return;
    }
    const int index = layout.EventAt(layout.Bars(FEvents), p);
    if (index >= 0) {
      SelectEvent(index);
      if (OnPlannerEventClick) OnPlannerEventClick(*this, index);
      return;
    }
    const base::TDateTime date = layout.DateAt(p);
    // A date of 0 means no day lies under the pointer.
    if (date == 0) return;
    SelectEvent(-1);
    // Starts a drag selection anchored at the pressed day.
    FSelecting = true;
    FAnchor = date;
    SetSelectedDates({date});
  });
}

void TqkPlannerGrid::mouseMoveEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkPlannerGrid.MouseMove", ErrorSink, [&] {
    const QPoint p = event->position().toPoint();
    const TqkPlannerGridLayout layout = PlannerLayout();
    const base::TDateTime date = layout.DateAt(p);
    if (FSelecting) {
      // While dragging, the range runs from the anchor to the day under the pointer. Positions off
      // the grid keep the last range.
      if (date != 0) SelectRange(FAnchor, date);
      return;
    }
    const int index = layout.EventAt(layout.Bars(FEvents), p);
    if (index >= 0) {
      const TPlannerEvent& e = FEvents[static_cast<size_t>(index)];
      setCursor(Qt::PointingHandCursor);
      // Outside a drag, hovering a bar shows its hint, and hovering a day shows its date.
      QToolTip::showText(event->globalPosition().toPoint(), PlannerEventHint(e, TypeCaption(e.EventTypeIndex)), this);
      if (OnEventMouseMove) OnEventMouseMove(*this, p.x(), p.y(), &e);
      return;
    }
    unsetCursor();
    if (date != 0) QToolTip::showText(event->globalPosition().toPoint(), ShortDateText(date), this);
    else QToolTip::hideText();
  });
}

void TqkPlannerGrid::mouseReleaseEvent(QMouseEvent*) {
  GuardHandler(this, "TqkPlannerGrid.MouseUp", ErrorSink, [&] {
    if (!FSelecting) return;
    FSelecting = false;
    // OnSelectDays fires for any finished selection. An event is created only for more than one
    // day: dragging 3 to 5 March creates an event from 3 to 5 March, while a single click just
    // selects one day.
    if (OnSelectDays) OnSelectDays(*this);
    if (SelectedDates().Count() > 1) {
      const auto [from, until] = SelectedSpan();
      CreateEvent(from, until);
    }
  });
}

void TqkPlannerGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  GuardHandler(this, "TqkPlannerGrid.DoubleClick", ErrorSink, [&] {
    // The first click of the double-click already started a selection, so it is ended here.
    FSelecting = false;
    const QPoint p = event->position().toPoint();
    const TqkPlannerGridLayout layout = PlannerLayout();
    const int index = layout.EventAt(layout.Bars(FEvents), p);
    if (index >= 0) {
      EditEvent(index);
      return;
    }
    // A double-click on the key edits the types only when EventKeyEditor is set.
    if (layout.KeyBox().contains(p)) {
      if (EventKeyEditor) EditKey();
      return;
    }
    if (const int month = layout.MonthAt(p); month > 0) {
      const base::TDateTime first = base::EncodeDate(Year(), month, 1);
      // A month's name creates an event for the whole month: February of a non-leap year runs from
      // the 1st to first + 28 - 1, the 28th.
      CreateEvent(first, first + base::DaysInMonth(Year(), month) - 1);
      return;
    }
    const base::TDateTime date = layout.DateAt(p);
    // A one-day event needs the day to be selected, which the double-click's first press already
    // did.
    if (date != 0 && SelectedDates().Contains(DayOf(date))) CreateEvent(date, date);
  });
}

void TqkPlannerGrid::keyPressEvent(QKeyEvent* event) {
  GuardHandler(this, "TqkPlannerGrid.KeyDown", ErrorSink, [&] {
    switch (event->key()) {
      // With no event selected, FSelectedEvent is -1 and both calls return false. Other keys are
      // ignored, so they reach the parent.
      case Qt::Key_Delete: DeleteEvent(FSelectedEvent); return;
      case Qt::Key_Return:
      case Qt::Key_Enter: EditEvent(FSelectedEvent); return;
      default: event->ignore();
    }
  });
}

// --- menu -----------------------------------------------------------------------------

void TqkPlannerGrid::BuildMenu() {
  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("qkPlannerGridMenu"));
  // Each action gets an object name so PrepareMenu can find it, and its handler runs inside
  // GuardHandler with the action name as context.
  auto add = [this](const char* name, const QString& caption, std::function<void()> handler) {
    QAction* action = FMenu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler), name] {
      GuardHandler(this, name, ErrorSink, handler);
    });
    return action;
  };
  add("mnuCreateEvent", QStringLiteral("Create Event..."), [this] {
    const auto [from, until] = SelectedSpan();
    // Creates an event only when some days are selected.
    if (from != 0) CreateEvent(from, until);
  });
  add("mnuEditEvent", QStringLiteral("Edit Event..."), [this] { EditEvent(FSelectedEvent); });
  add("mnuDeleteEvent", QStringLiteral("Delete Event..."), [this] { DeleteEvent(FSelectedEvent); });
  FMenu->addSeparator();
  for (const TViewItem& item : kViewItems) {
    const TPlannerView view = item.View;
    // View actions are checkable; PrepareMenu sets their check state before each popup.
    add(item.Name, QString::fromLatin1(item.Caption), [this, view] { SetPlannerView(view); })->setCheckable(true);
  }
}

void TqkPlannerGrid::PrepareMenu() {
  auto find = [this](const char* name) { return FMenu->findChild<QAction*>(QString::fromLatin1(name)); };
  find("mnuCreateEvent")->setEnabled(!SelectedDates().IsEmpty());
  // Editing also needs the dialogs, which EditEvent requires.
  find("mnuEditEvent")->setEnabled(FSelectedEvent >= 0 && FDialogs);
  find("mnuDeleteEvent")->setEnabled(FSelectedEvent >= 0);
  for (const TViewItem& item : kViewItems) find(item.Name)->setChecked(item.View == FView);
}

void TqkPlannerGrid::contextMenuEvent(QContextMenuEvent* event) {
  GuardHandler(this, "TqkPlannerGrid.ContextMenu", ErrorSink, [&] {
    const TqkPlannerGridLayout layout = PlannerLayout();
    // Right-clicking a bar selects it first, so the menu's edit and delete actions act on that
    // bar.
    const int index = layout.EventAt(layout.Bars(FEvents), event->pos());
    if (index >= 0) SelectEvent(index);
    PrepareMenu();
    FMenu->popup(event->globalPos());
  });
}

}  // namespace cal
