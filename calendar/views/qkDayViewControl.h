// TqkDayViewControl: the planner's appointment view. It hosts one
// TqkDayViewGrid per visible resource side by side, keeps them on the same
// days and view kind, and turns mouse, keyboard and drag input into
// operations on the appointments of the model (qkEventCollections.h),
// which reach the store through the control's data action.
//
// Input, by kind (each handler small, each run under GuardHandler):
//   press    resize strip of the selected appointment -> resizing; an
//            appointment -> selected (may start a drag); the more-items
//            button -> one-day view of its day; otherwise the grid's cell
//            selection; right button -> the context menu
//   move     drag: a floating copy and the drop-clue arrows follow the
//            pointer; resize: the edge follows the row under the pointer
//   release  drop / resize end: one validated move of the appointment,
//            then one write to the store; a refused move leaves it as it was
//   double   an appointment -> its editor; an empty slot -> a new
//            appointment there (all-day in the panel and the week and
//            month modes)
//   keys     Enter, Insert, Delete, appointment navigation, paging at the
//            first and last shown day, the week and month moves
//
// The control is the host of its resources' collections (IqkEventHost): the
// collections hand it every creation, write and deletion, and it sends them
// to the data action. Dialogs come from outside: the event dialogs through
// the services (the appointment editor lives in the editors layer) and the
// navigation dialogs through IqkViewDialogs.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventHost.h"
#include "calendar/model/qkResourceLink.h"
#include "calendar/model/qkResources.h"
#include "calendar/model/qkTimeBlocks.h"
#include "calendar/model/qkServices.h"
#include "calendar/views/qkDayViewGrid.h"
#include "calendar/views/qkDayViewTypes.h"
#include "calendar/views/qkGridContainer.h"
#include "calendar/views/qkWidgetPrompt.h"

class QMenu;
class QAction;

namespace cal {

class TqkDayViewControl;
class TqkDataAction;

// The navigation dialogs the control opens (the editors layer implements
// them); each answers true for OK.
class IqkViewDialogs {
public:
  virtual ~IqkViewDialogs() = default;
  // "Go to Date": a date and the view to show it in.
  virtual bool GoToDate(QWidget* parent, base::TDateTime& date, TViewKind& kind) = 0;
  // "Date Range": the first day and the number of days of the custom view.
  virtual bool DateRange(QWidget* parent, base::TDateTime& start, int& days) = 0;
  // "Quick Jump": a number of days to move by.
  virtual bool QuickJump(QWidget* parent, TqkDateRangeList* ranges, int& days) = 0;
};

// One column of the day view: a resource with its appointments and grid.
// Its stored values (caption, policy, buffer time, time-block links ...) are
// those of TqkCustomResource.
class TqkDayViewResource : public TqkCustomResource {
public:
  TqkDayViewResource(TqkDayViewControl* control, const QString& id, const QString& caption);
  ~TqkDayViewResource() override;

  TqkAppointments* Appointments() const override { return &FAppointments; }

  TqkDayViewGrid* Grid() const { return FGrid; }
  // Whether the resource is among those the control shows (the resource
  // selector's "Resources In View"); the window of MaxVisibleResourceCount
  // columns moves over these only.
  bool InView() const { return FInView; }
  // Replaces the width-chosen header format when set.
  QString ResourceDateFormat;

protected:
  void CaptionChanged() override;

private:
  friend class TqkDayViewControl;
  mutable TqkAppointments FAppointments;
  TqkDayViewControl* FControl = nullptr;
  QPointer<TqkDayViewGrid> FGrid;
  bool FInView = true;
};

// TqkVisibleMenuItems members, in order.
enum TqkVisibleMenuItem : unsigned {
  vmiNew = 1u << 0,
  vmiNewAllDay = 1u << 1,
  vmiNewShare = 1u << 2,
  vmiNewFromTemplate = 1u << 3,
  vmiOpen = 1u << 4,
  vmiDelete = 1u << 5,
  vmiCut = 1u << 6,
  vmiCopy = 1u << 7,
  vmiPaste = 1u << 8,
  vmiComplete = 1u << 9,
  vmiGoToToday = 1u << 10,
  vmiGoToDate = 1u << 11,
  vmiJump = 1u << 12,
  vmiView = 1u << 13,
  vmiResources = 1u << 14,
  vmiEditResource = 1u << 15,
  vmiPrint = 1u << 16,
  vmiAttachment = 1u << 17,
  vmiShare = 1u << 18,
};
using TqkVisibleMenuItems = unsigned;
inline constexpr TqkVisibleMenuItems AllVisibleMenuItems = (1u << 19) - 1;

class TqkDayViewControl : public TqkGridContainer,
                          public IqkEventHost,
                          public IqkResourceSet,
                          public IqkDayViewGridHost {
  Q_OBJECT

public:
  explicit TqkDayViewControl(QWidget* parent = nullptr);
  ~TqkDayViewControl() override;

  // --- what the control is given ---
  // Prompt, clock, sound and event dialogs; null members fall back to real
  // message boxes, the system clock, the beep and no dialogs. Handed to
  // every resource's collection.
  void SetServices(const TqkServices& services);
  const TqkServices& Services() const { return FServices; }
  void SetViewDialogs(IqkViewDialogs* dialogs) { FViewDialogs = dialogs; }
  TqkDataAction* DataAction() const { return FDataAction; }
  void SetDataAction(TqkDataAction* action);
  // Loads the shown range when there is no active data action.
  std::function<void(TqkDayViewControl& sender, base::TDateTime first, base::TDateTime last)> OnLoadEvents;
  TqkDateRangeList* DateRangeList = nullptr;
  TqkApptTemplateList* ApptTemplateList = nullptr;
  TqkEventTypeList* EventTypeList() const { return FEventTypeList; }
  void SetEventTypeList(TqkEventTypeList* list);
  TqkEventsClipBoard& Clipboard() { return FClipboard; }
  // The time blocks the day modes shade and the conflict test locks with
  // (not owned; nullptr: none).
  TqkTimeBlockList* TimeBlockListOf() const { return FTimeBlockList; }
  void SetTimeBlockList(TqkTimeBlockList* list);

  // --- resources ---
  // Where the control's messages and beeps go (its services, else real
  // message boxes and the system beep).
  TqkPrompt& Prompt() const;
  TqkSoundSink& Sound() const;
  int ResourceCount() const override { return static_cast<int>(FResources.size()); }
  IqkResource* Resource(int index) const override;
  TqkDayViewResource* DayViewResource(int index) const;
  int IndexOfResource(const IqkResource* resource) const;
  // A new resource (and its grid); a caption like an existing one is
  // refused with "Resource already exists!". nullptr when refused.
  TqkDayViewResource* AddResource(const QString& caption, const QString& id = QString());
  // With fewer than two resources: the message, and nothing is deleted.
  bool DeleteResource(int index);
  int SelectedResourceIndex() const { return FSelectedResource; }
  TqkDayViewResource* SelectedResource() const;
  void SelectResource(int index);
  int MaxVisibleResourceCount() const { return FMaxVisible; }
  void SetMaxVisibleResourceCount(int value);
  // The first in-view resource shown (0-based); reduced so that offset +
  // MaxVisibleResourceCount does not exceed the in-view count:
  //   5 in view, 2 columns, offset 4 -> the fourth and fifth
  int ResourceOffset() const { return FResourceOffset; }
  void SetResourceOffset(int value);
  // Scrolls the shown resources by `delta` (the header arrows).
  void ScrollResources(int delta) { SetResourceOffset(FResourceOffset + delta); }
  // The header arrows of `grid`: whether in-view resources precede its
  // column (it being the first shown) or follow it (the last shown).
  bool HasPreviousResources(const TqkDayViewGrid* grid) const;
  bool HasNextResources(const TqkDayViewGrid* grid) const;
  // The resources in view, in their order.
  std::vector<TqkDayViewResource*> ResourcesInView() const;
  // Shows exactly `resources` (of this control, at least one) in that
  // order; the others are kept, out of view, after them. False (nothing
  // changed) for an empty list or a resource of another control.
  bool SetResourcesInView(const std::vector<IqkResource*>& resources);
  // The resources shown, left to right.
  std::vector<TqkDayViewResource*> VisibleResources() const;
  // The selected resource's appointments.
  TqkAppointments* Appointments() const;
  TqkDayViewGrid* DrivingGrid() const;
  TqkDayViewGrid* GridOf(const IqkResource* resource) const;

  // --- the view ---
  TViewKind Kind() const { return FViewKind; }
  // vkCustom asks for the range first (Date Range); Cancel changes nothing.
  void SetViewKind(TViewKind kind);
  // The custom range without asking.
  void SetCustomRange(base::TDateTime start, int days);
  TqkViewRules Rules() const { return FRules; }
  void SetStartOfWorkWeek(TStartOfWeek value);
  void SetWorkDays(TqkWeekDays value);
  // The first shown day; setting it shows the kind's days around it
  // (ignored before day 1).
  base::TDateTime DayViewDate() const;
  void SetDayViewDate(base::TDateTime date);
  TqkShownRange ShownRange() const { return FShown; }
  QString DateRangeText() const;
  // Week and month modes change the shown days only when the date is not
  // shown; the day modes likewise. The date's cell becomes current.
  void GoToDate(base::TDateTime date);
  void GoToToday();
  // "Go to Date", "Quick Jump" and "Date Range" through IqkViewDialogs.
  void GoToDateDialog();
  void QuickJumpDialog();
  // Pages the view by `days` (week and month modes keep the week start).
  void ShiftView(int days);
  base::TDateTime ControlDate() const { return FControlDate; }
  // The date the control stands on (the journal's date follows it).
  void SetControlDate(base::TDateTime date);

  TIntervals Intervals() const { return FTimeBar.Intervals; }
  // OnBeforeIntervalsChange may refuse; false then.
  bool SetIntervals(TIntervals value);
  bool HideOffHrs() const { return FHideOffHrs; }
  void SetHideOffHrs(bool value);
  QString DayBegins() const;
  QString DayEnds() const;
  void SetDayBegins(const QString& text);
  void SetDayEnds(const QString& text);
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int value);
  TqkTimeBar& TimeBar() { return FTimeBar; }
  // Rebuilds every grid after a time-bar change.
  void TimeBarChanged();
  TqkDayViewOptions DayViewOptions() const override { return FOptions; }
  void SetDayViewOptions(TqkDayViewOptions value);
  bool ShowAllDayPanel() const override { return FShowAllDayPanel; }
  void SetShowAllDayPanel(bool value);
  bool ShowResourceName() const override { return FShowResourceName; }
  void SetShowResourceName(bool value);
  bool ShowResourceDate() const override { return FShowResourceDate; }
  int ResourceArrows(const TqkDayViewGrid* grid) const override;
  void SetShowResourceDate(bool value);
  bool UseDayColor() const override { return FUseDayColor; }
  void SetUseDayColor(bool value);
  bool KeepColorForAllDayEvent() const override { return FKeepColorForAllDayEvent; }
  void SetKeepColorForAllDayEvent(bool value);
  bool ShowAllTimeBars() const { return FShowAllTimeBars; }
  void SetShowAllTimeBars(bool value);
  bool ConfirmDelete = true;
  bool StartAtCurrentTime = true;
  bool EventHint = false;
  TqkVisibleMenuItems VisibleMenuItems = AllVisibleMenuItems;

  // Scrolls the day modes so that `minute` of the day is the top row.
  void ScrollToTime(int minute);
  // The opening position: DayBegins at the top, the current cell on the
  // start time's row (the current time with StartAtCurrentTime, DayBegins
  // without it or when the time lies in hidden off-hours).
  void ScrollToStartTime();

  // --- appointments ---
  TqkAppointment* SelectedAppointment() const override { return FSelected; }
  void SelectAppointment(TqkAppointment* appointment);
  // At the current cell of the driving grid (Insert); all-day on the
  // current day with `allDay`. Opens the editor; nullptr when not created.
  TqkAppointment* NewAppointment(bool allDay = false);
  bool OpenSelected();
  bool DeleteSelected();
  // Loads the shown range: through the data action, else OnLoadEvents.
  void LoadEvents();
  // Lays every grid out again (appointments changed).
  void RelayoutAll();

  // --- menu ---
  QMenu* PopupMenu() const { return FMenu; }
  // Prepares the menu for a right click at `point` of `grid` and shows it.
  void ShowPopupMenu(TqkDayViewGrid* grid, const QPoint& point);
  // Prints (the print dialog of the host); the item is hidden when unset.
  std::function<void()> OnPrint;

  // --- notifications (fired only when set) ---
  std::function<void(TqkAppointment* oldAppointment, TqkAppointment* newAppointment)> OnSelectedApptChanged;
  std::function<void(TqkAppointment* appointment)> OnApptClick;
  std::function<void(TqkAppointment* appointment, bool& allow)> OnBeforeDrag;
  std::function<void(TqkAppointment* appointment)> OnAfterDrag;
  // An appointment dragged out of the grids and released over another
  // control (a task list beside the view): the host decides what the drop
  // makes there (TqkTaskGridControl::DropAppointmentAt makes a task).
  std::function<void(TqkAppointment* appointment, const QPoint& globalPoint)> OnDropOutside;
  std::function<void(TqkCustomEvent* event, base::TDateTime newStart, base::TDateTime newEnd, bool& allow)>
      OnRescheduling;
  std::function<void(TIntervals oldIntervals, TIntervals newIntervals, bool& canChange)> OnBeforeIntervalsChange;
  std::function<void()> OnAfterIntervalsChange;
  std::function<void(TqkDayViewGrid* grid, const std::vector<TCell*>& cells,
                     const std::vector<base::TDateTime>& dates)>
      OnSelectedDayViewCells;

  // --- IqkEventHost ---
  bool IsDayGrid() const override { return true; }
  // The kind as the model numbers it (vk1Day 0 .. vkMonth 4).
  int ViewKind() const override { return static_cast<int>(FViewKind); }
  int SlotMinutes() const override { return cal::SlotMinutes(FTimeBar.Intervals); }
  bool Loading() const override { return FLoadingEvents || TqkGridContainer::Loading(); }
  bool NavigateWrap() const override { return (FOptions & dvoApptNavigateWrap) != 0; }
  base::TDateTime FirstVisibleDay() const override { return FShown.First; }
  base::TDateTime LastVisibleDay() const override { return FShown.Last(); }
  base::TDateTime CurrentDay() const override { return FControlDate; }
  QString SelectedStartTime() const override;
  QString DefaultEventType() const override;
  IqkTimeBlocks* TimeBlocks() const override { return FTimeBlockList; }
  IqkResourceSet* Resources() const override { return const_cast<TqkDayViewControl*>(this); }
  IqkResource* CurrentResource() const override { return SelectedResource(); }
  TqkCustomEvent* SelectedEvent() const override { return FSelected; }
  void SelectEvent(TqkCustomEvent* event) override;
  void InvalidateEvent(TqkCustomEvent* event) override;
  void Repaint() override { RelayoutAll(); }
  void Refresh() override { RelayoutAll(); }
  void SetBusy(bool busy) override { TqkGridContainer::SetBusy(busy); }
  bool AfterEdit(TqkCustomEvent* event) override;
  bool AfterCreate(TqkCustomEvent* event) override;
  void BeforeDelete(TqkCustomEvent* event, bool& allow) override;
  void AfterDelete(TqkCustomEvent* event) override;
  void EventRemoved(TqkCustomEvent* event) override;
  void Rescheduling(TqkCustomEvent* event, base::TDateTime newStart, base::TDateTime newEnd,
                    bool& allow) override;

  // --- IqkDayViewGridHost ---
  bool HideOffHours() const override { return FHideOffHrs; }
  int SharedAllDayPanelHeight() const override { return FAllDayPanelHeight; }
  QString ResourceCaption(const TqkDayViewGrid* grid) const override;
  base::TDateTime Today() const override;
  const TqkTimeBlockList* TimeBlockList() const override { return FTimeBlockList; }

  // --- input from the grids (the grids call these first) ---
  bool GridMouseDown(TqkDayViewGrid* grid, QMouseEvent* event) override;
  bool GridMouseMove(TqkDayViewGrid* grid, QMouseEvent* event) override;
  bool GridMouseUp(TqkDayViewGrid* grid, QMouseEvent* event) override;
  void GridDoubleClick(TqkDayViewGrid* grid, QMouseEvent* event) override;
  void GridCellsSelected(TqkDayViewGrid* grid) override;
  void GridKeyboardMoved(TqkDayViewGrid* grid) override;
  void GridKeyDown(TqkCustomGrid* grid, QKeyEvent* event, bool& handled) override;

signals:
  // The control's date changed (a click on a day, a selected appointment,
  // a drop, a go-to); day count of the new date.
  void ControlDateChanged(double day);
  // The shown days changed.
  void DateRangeChanged(const QString& text, double first, double last);
  void ViewKindChanged(int kind);
  void SelectedAppointmentChanged();
  // Resources added, removed, renamed, or brought into or out of view.
  void ResourcesChanged();
  // SelectedResourceIndex changed (or the resource at it did).
  void SelectedResourceChanged();

protected:
  void LayoutGrids() override;
  void ScrolledTo(int position) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  enum TMouseMode { mmNone, mmCellSelect, mmPressAppt, mmDrag, mmResizeTop, mmResizeBottom };
  struct TDropTarget {
    TqkDayViewGrid* Grid = nullptr;
    int Day = -1;
    int Row = -1;
    bool AllDayPanel = false;
  };

  void ConfigureCollection(TqkDayViewResource* resource);
  TqkDayViewGrid* MakeGrid(TqkDayViewResource* resource);
  TqkDayViewResource* ResourceOfGrid(const TqkDayViewGrid* grid) const;
  TqkDayViewResource* ResourceOfEvent(const TqkCustomEvent* event) const;
  void ApplyShownRange(base::TDateTime date, bool force = false);
  void UpdateScrollBar();
  void UpdateAllDayPanelHeight();
  bool Store(TqkCustomEvent* event, TqkDataActionVerb verb);
  void ReportError(const QString& text);
  void SetSelectedIndex(int index);

  // Input.
  void BeginDrag();
  TDropTarget DropTargetAt(const QPoint& globalPoint) const;
  void UpdateDrag(const QPoint& globalPoint);
  void FinishDrag(const QPoint& globalPoint);
  void CancelInteraction();
  void UpdateResize(TqkDayViewGrid* grid, const QPoint& point);
  void FinishResize();
  bool MoveAppointment(TqkAppointment* appointment, base::TDateTime start, base::TDateTime end, bool allDay);
  bool MoveToResource(TqkAppointment* appointment, TqkDayViewResource* target, base::TDateTime start,
                      base::TDateTime end, bool allDay);
  TqkAppointment* CreateAt(TqkDayViewGrid* grid, int dayIndex, int row, bool allDay);
  void NavigateAppointments(int key);
  void KeyInDayModes(TqkDayViewGrid* grid, QKeyEvent* event, bool& handled);
  void KeyInCellModes(TqkDayViewGrid* grid, QKeyEvent* event, bool& handled);
  void SetCurrentDay(TqkDayViewGrid* grid, base::TDateTime day, int row = -1);
  void EnsureRowVisible(TqkDayViewGrid* grid, int row);
  void UpdateHint(TqkDayViewGrid* grid, const QPoint& point, const QPoint& globalPoint);

  // Menu.
  void BuildMenu();
  QAction* AddMenuAction(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler);
  void PrepareMenu(bool onTimeBar);

  TqkServices FServices;
  TqkWidgetPrompt FOwnPrompt;
  TqkWidgetSound FOwnSound;
  IqkViewDialogs* FViewDialogs = nullptr;
  TqkDataAction* FDataAction = nullptr;
  TqkEventTypeList* FEventTypeList = nullptr;
  TqkTimeBlockList* FTimeBlockList = nullptr;
  TqkEventsClipBoard FClipboard;
  std::vector<std::unique_ptr<TqkDayViewResource>> FResources;
  int FSelectedResource = 0;
  int FMaxVisible = 1;
  int FResourceOffset = 0;

  TqkTimeBar FTimeBar;
  TViewKind FViewKind = vk1Day;
  TqkViewRules FRules;
  TqkShownRange FShown;
  bool FHideOffHrs = false;
  int FRowHeight = 18;
  TqkDayViewOptions FOptions = DefaultDayViewOptions;
  bool FShowAllDayPanel = true;
  bool FShowResourceName = true;
  bool FShowResourceDate = true;
  bool FUseDayColor = false;
  bool FKeepColorForAllDayEvent = false;
  bool FShowAllTimeBars = false;
  int FAllDayPanelHeight = 36;
  bool FLoadingEvents = false;
  bool FStartPlaced = false;
  int FWeekScrollCenter = 0;

  TqkAppointment* FSelected = nullptr;
  // Mouse.
  TMouseMode FMode = mmNone;
  QPointer<TqkDayViewGrid> FPressGrid;
  QPoint FPressPos;
  TqkAppointment* FPressAppt = nullptr;
  QPoint FGrabOffset;
  TDropTarget FDrop;
  base::TDateTime FResizeStart = 0;
  base::TDateTime FResizeEnd = 0;
  // Menu.
  QMenu* FMenu = nullptr;
  QPointer<TqkDayViewGrid> FMenuGrid;
  QPoint FMenuPoint;
  bool FMenuOnTimeBar = false;
};

}  // namespace cal
