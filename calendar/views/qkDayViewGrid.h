// TqkDayViewGrid: the drawing surface of the day view, one per visible
// resource. It shows the shown days either as columns of time slots (the
// day modes) or as one cell per day (week and month modes), with a time bar,
// a date header, an all-day panel and the appointments of its resource laid
// out over the cells.
//
// The grid owns no appointment: it reads its resource's TqkAppointments and
// places one box per draw item (one per covered day) at every layout:
//   day modes      timed items side by side in their day column
//                  (qkApptLayout.h), all-day appointments as bars in the
//                  all-day panel, one lane each where they meet
//   week / month   one full-width line per item under the cell's caption;
//                  what does not fit is hidden and the cell shows a
//                  more-items button
// Invisible appointments (the journal's placeholders) are never placed, so
// they are not drawn, hit or counted.
//
// What happens on clicks, keys, drags and menus is the control's
// (qkDayViewControl.h); the grid answers its questions: the item, day, row
// and panel under a point, and the time of a slot.
#pragma once

#include <QHash>
#include <QRect>
#include <vector>

#include "calendar/views/qkCustomGrid.h"
#include "calendar/views/qkDayViewTypes.h"

namespace cal {

class TqkAppointments;
class TqkAppointment;
struct TqkApptDrawItem;
class TqkDayViewGrid;
class TqkTimeBlockList;

// What a grid asks of the control that hosts it.
class IqkDayViewGridHost {
public:
  virtual ~IqkDayViewGridHost() = default;
  virtual bool HideOffHours() const = 0;
  virtual bool ShowAllDayPanel() const = 0;
  virtual bool ShowResourceName() const = 0;
  virtual bool ShowResourceDate() const = 0;
  virtual bool UseDayColor() const = 0;
  virtual bool KeepColorForAllDayEvent() const = 0;
  virtual TqkDayViewOptions DayViewOptions() const = 0;
  // The resource navigation arrows in the grid's header: 1 previous, 2
  // next (either or both), 0 none.
  virtual int ResourceArrows(const TqkDayViewGrid*) const { return 0; }
  // The all-day panel height every visible grid shares.
  virtual int SharedAllDayPanelHeight() const = 0;
  virtual TqkAppointment* SelectedAppointment() const = 0;
  virtual QString ResourceCaption(const TqkDayViewGrid* grid) const = 0;
  virtual base::TDateTime Today() const = 0;
  // The time blocks the day modes shade (nullptr: none).
  virtual const TqkTimeBlockList* TimeBlockList() const { return nullptr; }
  // Input: the grid asks the host first; true = handled (the grid's own
  // cell selection does not run).
  virtual bool GridMouseDown(TqkDayViewGrid* grid, QMouseEvent* event) = 0;
  virtual bool GridMouseMove(TqkDayViewGrid* grid, QMouseEvent* event) = 0;
  virtual bool GridMouseUp(TqkDayViewGrid* grid, QMouseEvent* event) = 0;
  virtual void GridDoubleClick(TqkDayViewGrid* grid, QMouseEvent* event) = 0;
  // The cell selection ended (mouse up, or a key without Shift).
  virtual void GridCellsSelected(TqkDayViewGrid* grid) = 0;
  // An arrow key moved the current cell.
  virtual void GridKeyboardMoved(TqkDayViewGrid* grid) = 0;
};

// A placed box: one draw item of one appointment.
struct TqkPlacedItem {
  TqkApptDrawItem* Item = nullptr;
  TqkAppointment* Appointment = nullptr;
  int DayIndex = 0;
  // Client coordinates; a box of the day modes' slot area is kept at scroll
  // position 0 and moved up by the scroll offset when drawn or hit.
  QRect Rect;
  bool Scrolls = false;
  bool AllDayBar = false;
  // The appointment really starts / ends in this box (not only continues).
  bool StartsHere = true;
  bool EndsHere = true;
  // Wholly above / below the visible slot area.
  bool Above = false;
  bool Below = false;
};

class TqkDayViewGrid : public TqkCustomGrid {
  Q_OBJECT

public:
  // `timeBar` is the control's shared one (must outlive the grid); nullptr
  // gives the grid its own.
  TqkDayViewGrid(IqkDayViewGridHost* host, TqkAppointments* appointments, TqkTimeBar* timeBar,
                 QWidget* parent = nullptr);
  ~TqkDayViewGrid() override;

  TqkAppointments* Appointments() const { return FAppointments; }
  TqkTimeBar& TimeBar() const { return *FTimeBar; }
  IqkDayViewGridHost* Host() const { return FHost; }

  // --- shown days ---
  TViewKind ViewKind() const { return FViewKind; }
  // Rebuilds the cells for the kind (matrix, numbering); keeps the days.
  void SetViewKind(TViewKind kind);
  // Shows `range` (whole days; capped to the kind's count).
  void SetShownRange(const TqkShownRange& range);
  const std::vector<TqkDayViewDay>& Days() const { return FDays; }
  int DayCount() const { return static_cast<int>(FDays.size()); }
  base::TDateTime FirstDay() const { return FDays.empty() ? 0 : FDays.front().Date; }
  base::TDateTime LastDay() const { return FDays.empty() ? 0 : FDays.back().Date; }
  // -1 when the day is not shown.
  int DayIndexOf(base::TDateTime day) const;
  bool IsShown(base::TDateTime day) const { return DayIndexOf(day) >= 0; }
  TqkDayViewDay* Day(int index);

  // --- settings ---
  // Texts are normalised (any separator becomes the time separator) and
  // kept in the short time format; a text that is not a time is ignored.
  QString DayBegins() const { return FDayBegins; }
  QString DayEnds() const { return FDayEnds; }
  void SetDayBegins(const QString& text);
  void SetDayEnds(const QString& text);
  int DayBeginsMinute() const { return FDayBeginsMinute; }
  int DayEndsMinute() const { return FDayEndsMinute; }
  void SetDefaultRowHeight(int value) override;
  // The row height in use: DefaultRowHeight, or more when the font needs it.
  int RowHeight() const;
  TColor AllDayColor = clBtnShadow;
  TColor OffHrsColor = clBtnFace;
  TColor DayHrsColor = clWindow;
  TColor OddMonthColor = clBtnFace;
  TColor EvenMonthColor = clWindow;
  // Minutes of a new appointment.
  int Duration = 15;
  QString DefaultEventType;
  bool CompressWeekEnds() const { return FCompressWeekEnds; }
  void SetCompressWeekEnds(bool value);
  // Only the first visible grid shows the time bar (or every grid).
  bool ShowTimeBar() const { return FShowTimeBar; }
  void SetShowTimeBar(bool value);
  // Applies the resource's stored settings.
  void ApplyProps(const TqkDayViewProps& props);

  // --- time arithmetic ---
  // Rebuilds the slot rows from the time bar's scale, the host's hidden
  // off-hours and DayBegins / DayEnds.
  void RebuildSlots();
  const TqkTimeSlots& Slots() const { return FSlots; }
  int SlotRowCount() const { return FSlots.RowCount(); }
  // The date-time at which `row` starts on shown day `dayIndex`.
  base::TDateTime SlotDateTime(int dayIndex, int row) const;
  // Top of a slot row from the top of the slot area, unscrolled.
  int RowContentTop(int row);
  // Top and bottom of a slot row in client coordinates (scroll applied).
  int RowTop(int row);
  int RowBottom(int row);
  // Header, all-day panel and content height of the day modes (for the
  // container's scroll range).
  int ContentHeight();

  // --- geometry queries (client coordinates, as laid out for the widget) ---
  int TimeBarWidth() const;
  bool OnTimeBar(const QPoint& point);
  QRect AllDayPanelRect();
  bool InAllDayPanel(const QPoint& point);
  // Shown day under the point (columns in the day modes, cells otherwise,
  // the all-day panel included); -1 when none.
  int DayIndexAt(const QPoint& point);
  base::TDateTime DateAt(const QPoint& point);
  // Slot row under the point (day modes, slot area); -1 when none.
  int RowAt(const QPoint& point);
  // The area of shown day `index`: its column (day modes) or its cell.
  QRect DayRect(int index);
  // The topmost box under the point; nullptr when none.
  TqkPlacedItem* ItemAt(const QPoint& point);
  // The boxes of `appointment` in day order.
  std::vector<TqkPlacedItem*> ItemsOf(const TqkAppointment* appointment);
  // Screen rectangle of a box.
  QRect ScreenRect(const TqkPlacedItem& item) const;
  // Day whose more-items button is under the point; -1 when none.
  int MoreButtonAt(const QPoint& point);
  const std::vector<TqkPlacedItem>& PlacedItems();
  // Days with hidden items (week and month modes).
  std::vector<int> DaysWithHiddenItems();
  // The number of all-day lanes this grid needs for its shown days.
  int AllDayLaneCount() const;
  // The resize strips of a timed, selected appointment: 5 pixels just above
  // the top of its first box and just below the bottom of its last one.
  QRect TopHandleRect(const TqkAppointment* appointment);
  QRect BottomHandleRect(const TqkAppointment* appointment);

  // --- feedback while the control drags or resizes ---
  // Boxes of `appointment` are laid out as if it ran from start to end.
  void SetResizePreview(TqkAppointment* appointment, base::TDateTime start, base::TDateTime end);
  // A floating copy at `rect` (client coordinates) with `text`; an empty
  // rect removes it.
  void SetDragGhost(const QRect& rect, const QString& text, const QColor& color);
  // Drop-clue triangles on shown day `index` (-1: none).
  void SetDropClueDay(int index);
  void ClearFeedback();
  TqkAppointment* ResizingAppointment() const { return FResizeAppt; }

  // The appointments changed: lays out again and repaints.
  void AppointmentsChanged();

protected:
  int HeaderHeight() const override;
  void ComputeLayout(const QRect& client) override;
  void CellLayoutHook(TCell& cell) override;
  int CellAreaIndent() const override;
  int RowsPerHour() const override;
  void HourLineColors(QColor& hourLine, QColor& partLine) const override;
  void PaintContent(QPainter& painter, const QRect& client) override;
  bool AnyButtonSelects() const override { return false; }
  void changeEvent(QEvent* event) override;
  void MouseDown(QMouseEvent* event) override;
  void MouseMove(QMouseEvent* event) override;
  void MouseUp(QMouseEvent* event) override;
  void DoubleClick(QMouseEvent* event) override;
  void SelectCellsNotify() override;
  void KeyboardSelectionChanged() override;

private:
  int LaidRowTop(int row) const;
  int LaidRowBottom(int row) const;
  int LineHeight() const;
  int CaptionHeight() const;
  int ResourceLines() const;
  void LayoutAppointments();
  void LayoutDayModes();
  void LayoutCellModes();
  QRect ComputeDayRect(int index) const;
  int DayIndexOfCell(const TCell& cell) const;
  void PaintTimeBar(QPainter& painter);
  void PaintHeaders(QPainter& painter, const QRect& client);
  void PaintAllDayPanel(QPainter& painter);
  void PaintDayCaptions(QPainter& painter);
  void PaintItem(QPainter& painter, const TqkPlacedItem& item);
  void PaintMoreButton(QPainter& painter, const QRect& rect);
  void PaintFeedback(QPainter& painter);
  // The host's time blocks that fall on the shown days and apply to this
  // grid's resource (day modes).
  void PaintTimeBlocks(QPainter& painter);
  int MinuteOfText(const QString& text) const;
  base::TDateTime ItemStart(const TqkAppointment* appointment) const;
  base::TDateTime ItemEnd(const TqkAppointment* appointment) const;

  IqkDayViewGridHost* FHost;
  TqkAppointments* FAppointments;
  TqkTimeBar* FTimeBar;
  TqkTimeBar FOwnTimeBar;
  std::vector<TqkDayViewDay> FDays;
  TViewKind FViewKind = vk1Day;
  QString FDayBegins;
  QString FDayEnds;
  int FDayBeginsMinute = DefaultDayBeginsMinute;
  int FDayEndsMinute = DefaultDayEndsMinute;
  bool FCompressWeekEnds = true;
  bool FShowTimeBar = true;
  TqkTimeSlots FSlots;

  // Layout (as laid out for the last client rectangle).
  std::vector<int> FRowTops;  // slot rows, from the slot area's top, unscrolled
  int FAllDayHeight = 0;
  std::vector<QRect> FDayRects;
  std::vector<TqkPlacedItem> FPlaced;
  std::vector<std::pair<int, QRect>> FMoreButtons;
  mutable QHash<QString, int> FMinuteCache;  // time text -> minute of the day
  bool FItemsValid = false;

  // Feedback.
  TqkAppointment* FResizeAppt = nullptr;
  base::TDateTime FResizeStart = 0;
  base::TDateTime FResizeEnd = 0;
  QRect FGhostRect;
  QString FGhostText;
  QColor FGhostColor;
  int FClueDay = -1;
};

}  // namespace cal
