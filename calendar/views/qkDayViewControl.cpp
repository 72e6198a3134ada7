/*
 * Hosts one grid per resource inside a scrolling container and routes mouse, key and menu input
 * from those grids into selecting, creating, dragging, resizing and deleting appointments. Every
 * grid shares one view kind and one shown date range. Resources live in FResources as unique_ptrs,
 * and their order, in-view flags, FResourceOffset and FMaxVisible decide which grids LayoutGrids
 * places side by side. Each resource's appointment collection has this control as host, so edits,
 * creations and deletions come back through AfterEdit, AfterCreate and BeforeDelete, which pass
 * them to the data action. ApplyShownRange pushes a new range to every grid, reloads events and
 * relayouts. Day modes scroll the bar by pixels, while week and month modes hold it at a centre
 * value and turn moves away from it into shifts of whole weeks.
 */
#include "calendar/views/qkDayViewControl.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "base/Guid.h"
#include "calendar/model/qkDataAction.h"
#include "calendar/model/qkEvents.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkApptLayout.h"
#include "calendar/views/qkTextRoutines.h"

namespace cal {
namespace {

// Shown through Prompt().Information when FinishDrag refuses a drop across resources for a shared
// appointment.
const char* const kSharedDragRefused = "Dragging not allowed across resources when it is shared!";
// Shown when a timed appointment that fits in one day would end after the midnight that closes its
// start day.
const char* const kPastMidnightRefused =
    "Dragging past the end of the day is not\rallowed for a single-day appointment.";
// Shown by Enter when nothing is selected and the new-on-Enter option is off.
const char* const kSelectToEdit =
    "You must select an event to edit or press\rthe INSERT key to create a new event.";

// The top strip of a grid's header in which the resource arrows sit.
constexpr int kResourceArrowZone = 18;

// Week and month modes page through time with the scroll bar: it rests in
// the middle of this many weeks either way.
constexpr int kWeekScrollSpan = 52;

// Whole days are the integer part of a TDateTime, so flooring drops the time of day: 10.75 becomes
// 10.0, the midnight that starts that day.
base::TDateTime Floor(base::TDateTime d) { return std::floor(d); }

// Tells whether start and end fall on one calendar day, taking the closing midnight as part of it.
bool IsSingleDay(base::TDateTime start, base::TDateTime end) {
  // Examples: start 10.25 with end 10.9 gives true; end 11.0 gives true through the second test;
  // end 11.1 gives false.
  const base::TDateTime day = Floor(start);
  // An end at the midnight that closes the start day still is one day.
  return Floor(end) == day || (end == day + 1);
}

}  // namespace

// --- TqkDayViewResource -------------------------------------------------------------

TqkDayViewResource::TqkDayViewResource(TqkDayViewControl* control, const QString& id,
                                       const QString& caption)
    : TqkCustomResource(id, caption), FControl(control) {
  // The collection learns its owning resource here, before AddResource wires it to the control in
  // ConfigureCollection.
  FAppointments.SetResource(this);
}

TqkDayViewResource::~TqkDayViewResource() {
  // The appointments go first: their host (the control) lets go of them.
  FAppointments.Clear();
  // The resource deletes its own grid; the control's destructor and DeleteResource take grids out
  // of the container before this runs.
  delete FGrid.data();
}

// A renamed resource repaints its grid's header and tells the control's listeners; both steps are
// skipped when there is no grid or no control.
void TqkDayViewResource::CaptionChanged() {
  if (FGrid) FGrid->update();
  if (FControl) emit FControl->ResourcesChanged();
}

// Changes the current resource index and signals it, but neither focuses nor scrolls the resource
// into view the way SelectResource does. Clicks and keys in a grid use it because that grid is
// already on screen.
void TqkDayViewControl::SetSelectedIndex(int index) {
  if (index == FSelectedResource) return;
  FSelectedResource = index;
  emit SelectedResourceChanged();
}

// --- construction ----------------------------------------------------------------------

TqkDayViewControl::TqkDayViewControl(QWidget* parent) : TqkGridContainer(parent) {
  setObjectName(QStringLiteral("qkDayViewControl"));
  // The built-in prompt gets this widget as parent; Prompt() falls back to it whenever the
  // services carry no prompt.
  FOwnPrompt.SetParent(this);
  // Errors caught by GuardHandler in menu and scroll handlers go to the prompt's error box.
  SetErrorSink([this](const QString& text) { ReportError(text); });
  // The control starts in one-day mode, and the control date snaps to the first day of that range.
  FShown = cal::ShownRange(vk1Day, ControlDate(), FRules);
  FControlDate = FShown.First;
  // The menu is built once here; PrepareMenu later finds its actions by object name.
  BuildMenu();
  // Every control begins with one resource, which becomes selected because it is the first.
  AddResource(QStringLiteral("Resource 1"), QStringLiteral("1"));
  // In week and month modes, releasing the thumb pages time by the number of steps it sits from
  // the centre. That distance is read before UpdateScrollBar recentres the bar: released at 55
  // with centre 52, the view shifts 3 weeks, 21 days.
  connect(VerticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    GuardHandler(this, "TqkDayViewControl.Scroll", ErrorSink(), [&] {
      // Day modes scroll pixels through ScrolledTo instead, so a release has nothing to page.
      if (IsDayMode(FViewKind)) return;
      const int weeks = ScrollPosition() - FWeekScrollCenter;
      UpdateScrollBar();
      if (weeks != 0) ShiftView(7 * weeks);
    });
  });
}

TqkDayViewControl::~TqkDayViewControl() {
  // The collections no longer report to a control that is going away.
  for (auto& r : FResources) r->Appointments()->SetHost(nullptr);
  // Selection and the pressed appointment are cleared before the resources that own those
  // appointments are freed.
  FSelected = nullptr;
  FPressAppt = nullptr;
  for (auto& r : FResources) {
    // Grids leave the container before clearing FResources runs each resource's destructor, which
    // deletes its grid.
    if (r->Grid()) RemoveGrid(r->Grid());
  }
  FResources.clear();
}

void TqkDayViewControl::SetServices(const TqkServices& services) {
  FServices = services;
  // Collections only receive services through ConfigureCollection, so each existing one is wired
  // again with the new set.
  for (auto& r : FResources) ConfigureCollection(r.get());
}

TqkPrompt& TqkDayViewControl::Prompt() const {
  // Falls back to the widget's own prompt when the services have none; the const_cast lets a const
  // method hand out the member.
  return FServices.Prompt ? *FServices.Prompt : const_cast<TqkWidgetPrompt&>(FOwnPrompt);
}

TqkSoundSink& TqkDayViewControl::Sound() const {
  // Same fallback as Prompt(), for the sound sink.
  return FServices.Sound ? *FServices.Sound : const_cast<TqkWidgetSound&>(FOwnSound);
}

void TqkDayViewControl::ReportError(const QString& text) { Prompt().Error(text); }

void TqkDayViewControl::SetDataAction(TqkDataAction* action) {
  FDataAction = action;
  // Existing collections get the new action here; collections added later receive it in
  // ConfigureCollection.
  for (auto& r : FResources) r->Appointments()->SetDataAction(action);
}

void TqkDayViewControl::SetTimeBlockList(TqkTimeBlockList* list) {
  FTimeBlockList = list;
  // Time blocks shade the grids, so every grid repaints.
  InvalidateAll();
}

void TqkDayViewControl::SetEventTypeList(TqkEventTypeList* list) {
  FEventTypeList = list;
  // Existing collections get the list here; collections added later receive it in
  // ConfigureCollection.
  for (auto& r : FResources) r->Appointments()->SetEventTypeList(list);
}

// Gives a resource's collection the wiring every collection shares: host, services, data action,
// intervals, the control's one clipboard and the lists.
void TqkDayViewControl::ConfigureCollection(TqkDayViewResource* resource) {
  TqkAppointments* a = resource->Appointments();
  TqkServices services = FServices;
  // A collection always receives a non-null prompt and sound: the control's own ones fill any gap
  // in FServices.
  if (!services.Prompt) services.Prompt = &FOwnPrompt;
  if (!services.Sound) services.Sound = &FOwnSound;
  // With this control as host, the collection's edit, create and delete callbacks arrive at
  // AfterEdit, AfterCreate, BeforeDelete and EventRemoved.
  a->SetHost(this);
  a->SetServices(services);
  a->SetDataAction(FDataAction);
  a->SetIntervals(FTimeBar.Intervals);
  // All resources share FClipboard, so an appointment copied in one resource can be pasted into
  // another.
  a->SetClipboard(&FClipboard);
  a->SetEventTypeList(FEventTypeList);
  a->SetDateRangeList(DateRangeList);
  a->SetTemplateList(ApptTemplateList);
}

// --- resources ----------------------------------------------------------------------

IqkResource* TqkDayViewControl::Resource(int index) const { return DayViewResource(index); }

TqkDayViewResource* TqkDayViewControl::DayViewResource(int index) const {
  // An out-of-range index gives null instead of failing; SelectedResource, Appointments and
  // DrivingGrid rely on this when no resource exists.
  return index >= 0 && index < ResourceCount() ? FResources[static_cast<size_t>(index)].get() : nullptr;
}

int TqkDayViewControl::IndexOfResource(const IqkResource* resource) const {
  // Linear search by pointer; a null or foreign resource gives -1.
  for (int i = 0; i < ResourceCount(); ++i) {
    if (FResources[static_cast<size_t>(i)].get() == resource) return i;
  }
  return -1;
}

TqkDayViewGrid* TqkDayViewControl::MakeGrid(TqkDayViewResource* resource) {
  // The grid is made inside the viewport and shares the control's FTimeBar, so an interval change
  // reaches every grid at once.
  auto* grid = new TqkDayViewGrid(this, resource->Appointments(), &FTimeBar, Viewport());
  // AddResource calls this after the push, so the first grid is named qkDayViewGrid1.
  grid->setObjectName(QStringLiteral("qkDayViewGrid%1").arg(ResourceCount()));
  // A new grid starts with the control's current row height, view kind and range, so it matches
  // the grids already shown.
  grid->SetDefaultRowHeight(FRowHeight);
  grid->SetViewKind(FViewKind);
  grid->SetShownRange(FShown);
  return grid;
}

TqkDayViewResource* TqkDayViewControl::AddResource(const QString& caption, const QString& id) {
  // Captions must be unique regardless of case: adding "resource 1" next to "Resource 1" shows
  // ResourceExistsText and returns null without adding anything.
  for (const auto& r : FResources) {
    if (r->Caption().compare(caption, Qt::CaseInsensitive) == 0) {
      Prompt().Error(QString::fromLatin1(ResourceExistsText));
      return nullptr;
    }
  }
  // An empty id gets a freshly generated one from base::NewId.
  auto resource = std::make_unique<TqkDayViewResource>(
      this, id.isEmpty() ? QString::fromStdString(base::NewId()) : id, caption);
  TqkDayViewResource* r = resource.get();
  // The collection is wired before the resource joins FResources, so it already has a host and
  // services when it becomes reachable.
  ConfigureCollection(r);
  FResources.push_back(std::move(resource));
  // The grid is made after the push so its object name counts the new resource.
  r->FGrid = MakeGrid(r);
  AddGrid(r->FGrid);
  // Only the first resource becomes selected automatically; later ones leave the selection alone.
  if (ResourceCount() == 1) FSelectedResource = 0;
  // Grid widths depend on how many resources are visible, so the layout is recomputed before the
  // relayout.
  LayoutGrids();
  RelayoutAll();
  emit ResourcesChanged();
  return r;
}

bool TqkDayViewControl::DeleteResource(int index) {
  // CanDeleteResource may refuse, through the prompt, before the index is even checked.
  if (!CanDeleteResource(*this, Prompt())) return false;
  TqkDayViewResource* r = DayViewResource(index);
  if (!r) return false;
  // A drag or resize in progress stops before its grid can disappear.
  CancelInteraction();
  // The selection is dropped only when it belongs to the resource being removed.
  if (FSelected && ResourceOfEvent(FSelected) == r) SelectAppointment(nullptr);
  if (r->Grid()) RemoveGrid(r->Grid());
  // Erasing destroys the resource, and with it its appointments and its grid.
  FResources.erase(FResources.begin() + index);
  // A selection that was the deleted resource, or that now lies past the end, falls back to the
  // first resource.
  if (FSelectedResource == index || FSelectedResource >= ResourceCount()) FSelectedResource = 0;
  // Re-applying the offset clamps it to the now shorter list of resources in view.
  SetResourceOffset(FResourceOffset);
  LayoutGrids();
  RelayoutAll();
  emit ResourcesChanged();
  emit SelectedResourceChanged();
  return true;
}

TqkDayViewResource* TqkDayViewControl::SelectedResource() const { return DayViewResource(FSelectedResource); }

void TqkDayViewControl::SelectResource(int index) {
  // An out-of-range index, or the one already selected, does nothing at all, not even focusing its
  // grid.
  if (index < 0 || index >= ResourceCount() || index == FSelectedResource) return;
  FSelectedResource = index;
  emit SelectedResourceChanged();
  // Make it visible: into view when it was not, then the columns over it.
  TqkDayViewResource* selected = DayViewResource(index);
  // A resource out of view is appended to the in-view list. SetResourcesInView then reorders
  // FResources and resets the offset; the selected pointer stays valid because only unique_ptrs
  // move.
  if (!selected->FInView) {
    const std::vector<TqkDayViewResource*> current = ResourcesInView();
    std::vector<IqkResource*> inView(current.begin(), current.end());
    inView.push_back(selected);
    SetResourcesInView(inView);
  }
  // With a limit, the offset shifts just enough to bring the resource into the window. With 3
  // visible from offset 0, position 4 moves the offset to 2, showing positions 2 to 4.
  if (FMaxVisible > 0) {
    const std::vector<TqkDayViewResource*> inView = ResourcesInView();
    const int position =
        static_cast<int>(std::find(inView.begin(), inView.end(), selected) - inView.begin());
    if (position < FResourceOffset) SetResourceOffset(position);
    else if (position >= FResourceOffset + FMaxVisible) SetResourceOffset(position - FMaxVisible + 1);
  }
  // Key input goes to the newly selected resource's grid.
  if (TqkDayViewGrid* grid = DrivingGrid()) grid->setFocus();
  InvalidateAll();
}

void TqkDayViewControl::SetMaxVisibleResourceCount(int value) {
  // A negative count is taken as 0, which means no limit: every resource in view is shown.
  FMaxVisible = std::max(value, 0);
  SetResourceOffset(FResourceOffset);
}

// Clamps the first visible position of the in-view list, then lays the grids out again.
void TqkDayViewControl::SetResourceOffset(int value) {
  const int count = static_cast<int>(ResourcesInView().size());
  int offset = std::max(value, 0);
  // The window must stay full where possible: with 5 in view and room for 2, the offset ranges
  // over 0..3, so asking for 7 gives 3.
  if (FMaxVisible > 0) offset = std::min(offset, std::max(count - FMaxVisible, 0));
  else offset = 0;
  FResourceOffset = offset;
  LayoutGrids();
  RelayoutAll();
  InvalidateAll();
}

// Kept in FResources order, which SetResourcesInView arranges so the in-view resources come first,
// in the order they were asked for.
std::vector<TqkDayViewResource*> TqkDayViewControl::ResourcesInView() const {
  std::vector<TqkDayViewResource*> inView;
  for (const auto& r : FResources) {
    if (r->FInView) inView.push_back(r.get());
  }
  return inView;
}

// Puts the named resources in view in the given order and takes all others out of view. Any empty
// list or unknown resource returns false before anything changes.
bool TqkDayViewControl::SetResourcesInView(const std::vector<IqkResource*>& resources) {
  if (resources.empty()) return false;
  std::vector<std::unique_ptr<TqkDayViewResource>> ordered;
  std::vector<bool> taken(FResources.size(), false);
  for (IqkResource* wanted : resources) {
    const int index = IndexOfResource(wanted);
    if (index < 0) return false;
    // taken marks every requested index, so the second pass can tell which resources leave view.
    taken[static_cast<size_t>(index)] = true;
  }
  TqkDayViewResource* selected = SelectedResource();
  // The chosen ones in the order given (a resource named twice counts once).
  std::vector<bool> placed(FResources.size(), false);
  for (IqkResource* wanted : resources) {
    const auto index = static_cast<size_t>(IndexOfResource(wanted));
    // placed makes each index move once, so a resource named twice is not moved out of an already
    // empty slot.
    if (placed[index]) continue;
    placed[index] = true;
    FResources[index]->FInView = true;
    // Moving leaves an empty unique_ptr behind in FResources; the final assignment replaces the
    // whole vector.
    ordered.push_back(std::move(FResources[index]));
  }
  // The rest follow in their old relative order and leave view. For A,B,C,D with [C,A] the order
  // becomes C,A,B,D, with only C and A in view.
  for (size_t i = 0; i < FResources.size(); ++i) {
    if (taken[i]) continue;
    FResources[i]->FInView = false;
    ordered.push_back(std::move(FResources[i]));
  }
  FResources = std::move(ordered);
  // The selected resource stays selected while in view, else the first one.
  const int index = IndexOfResource(selected);
  // The selection is found again by pointer, since its index may have changed with the reordering.
  FSelectedResource = index >= 0 && FResources[static_cast<size_t>(index)]->FInView ? index : 0;
  // The window restarts at the first in-view resource.
  SetResourceOffset(0);
  emit ResourcesChanged();
  emit SelectedResourceChanged();
  return true;
}

// Cuts the window of the in-view list that has grids on screen. With 5 in view, offset 3 and a
// limit of 3, it returns positions 3 and 4, so fewer than the limit may show.
std::vector<TqkDayViewResource*> TqkDayViewControl::VisibleResources() const {
  const std::vector<TqkDayViewResource*> inView = ResourcesInView();
  const int count = static_cast<int>(inView.size());
  const int first = FMaxVisible > 0 ? std::min(FResourceOffset, count) : 0;
  const int last = FMaxVisible > 0 ? std::min(count, first + FMaxVisible) : count;
  return std::vector<TqkDayViewResource*>(inView.begin() + first, inView.begin() + last);
}

bool TqkDayViewControl::HasPreviousResources(const TqkDayViewGrid* grid) const {
  const std::vector<TqkDayViewResource*> visible = VisibleResources();
  // The left arrow belongs only to the first visible grid, and only while earlier resources in
  // view are scrolled off.
  return FResourceOffset > 0 && !visible.empty() && visible.front()->Grid() == grid;
}

bool TqkDayViewControl::HasNextResources(const TqkDayViewGrid* grid) const {
  const std::vector<TqkDayViewResource*> visible = VisibleResources();
  const int inView = static_cast<int>(ResourcesInView().size());
  // The right arrow belongs only to the last visible grid, and only while a limit hides later
  // resources in view.
  return FMaxVisible > 0 && FResourceOffset + static_cast<int>(visible.size()) < inView && !visible.empty() &&
         visible.back()->Grid() == grid;
}

int TqkDayViewControl::ResourceArrows(const TqkDayViewGrid* grid) const {
  if (!(FOptions & dvoNavigateResources)) return 0;
  // Bit 1 is the left arrow and bit 2 the right one; GridMouseDown hit-tests them. It is always 0
  // while the navigation option is off.
  return (HasPreviousResources(grid) ? 1 : 0) | (HasNextResources(grid) ? 2 : 0);
}

TqkAppointments* TqkDayViewControl::Appointments() const {
  TqkDayViewResource* r = SelectedResource();
  // Null when no resource exists; callers such as the Paste handler test for it.
  return r ? r->Appointments() : nullptr;
}

TqkDayViewGrid* TqkDayViewControl::DrivingGrid() const {
  TqkDayViewResource* r = SelectedResource();
  // The grid of the selected resource drives scrolling, the time bar, and the defaults of the day
  // begins and ends.
  return r ? r->Grid() : nullptr;
}

TqkDayViewGrid* TqkDayViewControl::GridOf(const IqkResource* resource) const {
  const int index = IndexOfResource(resource);
  // Null for a resource this control does not hold.
  return index >= 0 ? FResources[static_cast<size_t>(index)]->Grid() : nullptr;
}

TqkDayViewResource* TqkDayViewControl::ResourceOfGrid(const TqkDayViewGrid* grid) const {
  for (const auto& r : FResources) {
    if (r->Grid() == grid) return r.get();
  }
  return nullptr;
}

TqkDayViewResource* TqkDayViewControl::ResourceOfEvent(const TqkCustomEvent* event) const {
  // Searches every collection in turn; a null event, or one held by no collection here, gives
  // null.
  if (!event) return nullptr;
  for (const auto& r : FResources) {
    if (r->Appointments()->IndexOf(event) >= 0) return r.get();
  }
  return nullptr;
}

// --- the view -------------------------------------------------------------------------

void TqkDayViewControl::SetViewKind(TViewKind kind) {
  // A custom range first asks the view dialogs for a start and length; without dialogs, or when
  // cancelled, nothing changes.
  if (kind == vkCustom) {
    base::TDateTime start = FShown.First;
    int days = FRules.CustomViewDays;
    if (!FViewDialogs) return;
    // The busy flag stays on while the modal dialog is open.
    SetBusy(true);
    const bool ok = FViewDialogs->DateRange(this, start, days);
    SetBusy(false);
    if (!ok) return;
    FRules.CustomStart = Floor(start);
    // The length is kept within 1..MaxCustomDays, so 0 becomes 1.
    FRules.CustomViewDays = std::clamp(days, 1, MaxCustomDays);
  }
  // Slot rows and day columns change with the kind, so any drag or resize is dropped first.
  CancelInteraction();
  const bool changed = kind != FViewKind;
  FViewKind = kind;
  for (auto& r : FResources) r->Grid()->SetViewKind(kind);
  // A custom view anchors on its own start; every other kind anchors on the control date.
  const base::TDateTime anchor = kind == vkCustom ? FRules.CustomStart : FControlDate;
  // Forced, so events reload even when the new kind happens to show the same days.
  ApplyShownRange(anchor, true);
  LayoutGrids();
  UpdateScrollBar();
  if (IsDayMode(kind)) ScrollToStartTime();
  // The signal fires only on a real change of kind, although the range is always applied again.
  if (changed) emit ViewKindChanged(static_cast<int>(kind));
}

// Switches to a custom range without the dialog, clamping the length to 1..MaxCustomDays just as
// SetViewKind does.
void TqkDayViewControl::SetCustomRange(base::TDateTime start, int days) {
  FRules.CustomStart = Floor(start);
  FRules.CustomViewDays = std::clamp(days, 1, MaxCustomDays);
  const bool changed = FViewKind != vkCustom;
  FViewKind = vkCustom;
  for (auto& r : FResources) r->Grid()->SetViewKind(vkCustom);
  ApplyShownRange(FRules.CustomStart, true);
  UpdateScrollBar();
  if (changed) emit ViewKindChanged(static_cast<int>(vkCustom));
}

void TqkDayViewControl::SetStartOfWorkWeek(TStartOfWeek value) {
  FRules.StartOfWorkWeek = value;
  // The work-week rules can change which days are shown, so the range is rebuilt and events are
  // forced to reload.
  ApplyShownRange(FControlDate, true);
}

void TqkDayViewControl::SetWorkDays(TqkWeekDays value) {
  FRules.WorkDays = value;
  ApplyShownRange(FControlDate, true);
}

base::TDateTime TqkDayViewControl::DayViewDate() const { return FShown.First; }

void TqkDayViewControl::SetDayViewDate(base::TDateTime date) {
  // Dates below 1 are ignored, the same floor that SetControlDate and GoToDate use.
  if (date < 1) return;
  // In a custom view the date becomes its new start.
  if (FViewKind == vkCustom) FRules.CustomStart = Floor(date);
  ApplyShownRange(date);
}

// Computes the range for the current kind around a date, hands it to every grid, keeps the control
// date inside it, and reloads events when the range changed or when forced.
void TqkDayViewControl::ApplyShownRange(base::TDateTime date, bool force) {
  TqkViewRules rules = FRules;
  // A custom view that has no start yet starts on the given day.
  if (FViewKind == vkCustom && rules.CustomStart == 0) rules.CustomStart = Floor(date);
  const TqkShownRange range = cal::ShownRange(FViewKind, date, rules);
  // Only the first day and the day count matter; an identical range skips the reload unless
  // forced.
  const bool changed = range.First != FShown.First || range.Count != FShown.Count;
  FShown = range;
  for (auto& r : FResources) r->Grid()->SetShownRange(range);
  // A control date outside the new range moves to its first day.
  if (!FShown.Contains(FControlDate)) SetControlDate(FViewKind == vk1Day ? range.First : FShown.First);
  if (changed || force) {
    emit DateRangeChanged(DateRangeText(), FShown.First, FShown.Last());
    LoadEvents();
  }
  // The relayout runs even when nothing reloaded, because the grids just took a range.
  RelayoutAll();
}

QString TqkDayViewControl::DateRangeText() const {
  return cal::DateRangeText(FViewKind, FShown.First, FShown.Last());
}

void TqkDayViewControl::GoToDate(base::TDateTime date) {
  if (date < 1) return;
  const base::TDateTime day = Floor(date);
  // The time of day the user looks at stays when the days change: a new
  // range of days would otherwise start on the midnight row.
  const TqkDayViewGrid* before = DrivingGrid();
  const int keptRow = before ? before->CurrentRow() : -1;
  // The range only moves when the day lies outside it; within the range only the current cell
  // changes.
  if (!FShown.Contains(day)) {
    if (FViewKind == vkCustom) FRules.CustomStart = day;
    ApplyShownRange(day);
  }
  SetControlDate(day);
  if (TqkDayViewGrid* grid = DrivingGrid()) {
    const int index = grid->DayIndexOf(day);
    if (index >= 0) {
      // Cell modes have no row (-1). Day modes keep the row seen before; failing that, they use
      // the row of the day-begins minute, or row 0 when that minute has none.
      const int row = !IsDayMode(FViewKind) ? -1
                      : keptRow >= 0        ? keptRow
                                            : std::max(grid->Slots().RowOfMinute(grid->DayBeginsMinute(), false), 0);
      SetCurrentDay(grid, day, row);
    }
  }
}

void TqkDayViewControl::GoToToday() { GoToDate(Today()); }

void TqkDayViewControl::GoToDateDialog() {
  if (!FViewDialogs) return;
  base::TDateTime date = FControlDate;
  TViewKind kind = FViewKind;
  SetBusy(true);
  // The dialog may change both the date and the view kind.
  const bool ok = FViewDialogs->GoToDate(this, date, kind);
  SetBusy(false);
  if (!ok) return;
  if (kind != FViewKind) {
    // A chosen custom kind starts its range on the chosen date and keeps the current length.
    if (kind == vkCustom) SetCustomRange(date, FRules.CustomViewDays);
    else {
      // The control date is set first so that SetViewKind anchors the new kind on it.
      SetControlDate(date);
      SetViewKind(kind);
    }
  }
  // Whatever the kind, the current cell is then placed on the chosen date.
  GoToDate(date);
}

void TqkDayViewControl::QuickJumpDialog() {
  if (!FViewDialogs) return;
  int days = 0;
  SetBusy(true);
  // The dialog returns an offset in days from the control date: -7 goes back one week.
  const bool ok = FViewDialogs->QuickJump(this, DateRangeList, days);
  SetBusy(false);
  if (ok) GoToDate(FControlDate + days);
}

// Moves the first shown day by a number of days and recomputes the range from there.
void TqkDayViewControl::ShiftView(int days) {
  if (days == 0) return;
  const base::TDateTime first = FShown.First + days;
  // A shift that would put the first day below 1 is dropped as a whole.
  if (first < 1) return;
  // A custom view remembers the moved start, so the next rebuild keeps it.
  if (FViewKind == vkCustom) FRules.CustomStart = first;
  if (IsDayMode(FViewKind)) {
    ApplyShownRange(FViewKind == vk1Day ? first : first);
  } else {
    // Week and month modes pass the new first day through WeekdayOnOrBefore with the
    // start-of-work-week day before the range is rebuilt around it.
    ApplyShownRange(WeekdayOnOrBefore(first, WeekdayOf(FRules.StartOfWorkWeek)));
  }
}

// Floors the date to its day and signals only a real change; days below 1 are ignored.
void TqkDayViewControl::SetControlDate(base::TDateTime date) {
  const base::TDateTime day = Floor(date);
  if (day == FControlDate || day < 1) return;
  FControlDate = day;
  emit ControlDateChanged(day);
}

bool TqkDayViewControl::SetIntervals(TIntervals value) {
  // Setting the current intervals again counts as success and fires no callbacks.
  if (value == FTimeBar.Intervals) return true;
  bool canChange = true;
  // The callback can veto the change by clearing canChange, and then false is returned.
  if (OnBeforeIntervalsChange) OnBeforeIntervalsChange(FTimeBar.Intervals, value, canChange);
  if (!canChange) return false;
  // The minute at the top visible row is remembered before the slots change, and ScrollToTime
  // returns there afterwards. A view topped at 9:00 stays near 9:00 when going from 30- to
  // 15-minute slots.
  const int topMinute = DrivingGrid() ? DrivingGrid()->Slots().RowMinute(DrivingGrid()->FirstVisibleRow()) : 0;
  FTimeBar.Intervals = value;
  for (auto& r : FResources) r->Appointments()->SetIntervals(value);
  // The grids rebuild their slot rows from the shared FTimeBar before the scroll position is
  // restored.
  TimeBarChanged();
  ScrollToTime(topMinute);
  if (OnAfterIntervalsChange) OnAfterIntervalsChange();
  return true;
}

void TqkDayViewControl::TimeBarChanged() {
  // Rebuilding slot rows moves every row, so any drag or resize in progress is dropped.
  CancelInteraction();
  for (auto& r : FResources) r->Grid()->RebuildSlots();
  LayoutGrids();
  RelayoutAll();
}

void TqkDayViewControl::SetHideOffHrs(bool value) {
  if (FHideOffHrs == value) return;
  FHideOffHrs = value;
  // Hiding off hours removes or restores slot rows, so the view is rebuilt and scrolled back to
  // the start of the day.
  TimeBarChanged();
  ScrollToStartTime();
}

QString TqkDayViewControl::DayBegins() const {
  // Without a grid, the default minute becomes a fraction of the 1440-minute day: 480 gives
  // 0.333…, 8:00.
  return DrivingGrid() ? DrivingGrid()->DayBegins() : TimeText(DefaultDayBeginsMinute / 1440.0);
}

QString TqkDayViewControl::DayEnds() const {
  return DrivingGrid() ? DrivingGrid()->DayEnds() : TimeText(DefaultDayEndsMinute / 1440.0);
}

void TqkDayViewControl::SetDayBegins(const QString& text) {
  // Every grid takes the same text, so all resources share one working day.
  for (auto& r : FResources) r->Grid()->SetDayBegins(text);
  RelayoutAll();
}

void TqkDayViewControl::SetDayEnds(const QString& text) {
  for (auto& r : FResources) r->Grid()->SetDayEnds(text);
  RelayoutAll();
}

void TqkDayViewControl::SetRowHeight(int value) {
  // Rows are at least 4 pixels high.
  FRowHeight = std::max(value, 4);
  for (auto& r : FResources) r->Grid()->SetDefaultRowHeight(FRowHeight);
  RelayoutAll();
}

void TqkDayViewControl::SetDayViewOptions(TqkDayViewOptions value) {
  FOptions = value;
  RelayoutAll();
}

void TqkDayViewControl::SetShowAllDayPanel(bool value) {
  FShowAllDayPanel = value;
  RelayoutAll();
}

void TqkDayViewControl::SetShowResourceName(bool value) {
  FShowResourceName = value;
  RelayoutAll();
}

void TqkDayViewControl::SetShowResourceDate(bool value) {
  FShowResourceDate = value;
  RelayoutAll();
}

void TqkDayViewControl::SetUseDayColor(bool value) {
  FUseDayColor = value;
  RelayoutAll();
}

void TqkDayViewControl::SetKeepColorForAllDayEvent(bool value) {
  FKeepColorForAllDayEvent = value;
  RelayoutAll();
}

void TqkDayViewControl::SetShowAllTimeBars(bool value) {
  FShowAllTimeBars = value;
  // Time bars change grid widths, so the grids are laid out again.
  LayoutGrids();
  RelayoutAll();
}

// Scrolls the bar so that the row holding the minute sits at the top, clamped to the scroll range.
void TqkDayViewControl::ScrollToTime(int minute) {
  TqkDayViewGrid* grid = DrivingGrid();
  // Only day modes have time rows to scroll to.
  if (!grid || !IsDayMode(FViewKind)) return;
  // The range is refreshed first, because the target is clamped against it.
  UpdateScrollBar();
  // The minute is kept within 0..1439, so any value maps to a row of the day.
  const int row = grid->Slots().RowOfMinute(std::clamp(minute, 0, MinutesPerDay - 1), false);
  grid->RowTop(0);  // lays the grid out when needed
  // Rows near the end of the day cannot reach the top; the clamp leaves them at the bottom of the
  // scroll range.
  const int target = std::clamp(grid->RowContentTop(row), 0, ScrollRange());
  VerticalScrollBar()->setValue(target);
}

void TqkDayViewControl::ScrollToStartTime() {
  TqkDayViewGrid* grid = DrivingGrid();
  if (!grid || !IsDayMode(FViewKind)) return;
  // The start defaults to the day-begins minute. StartAtCurrentTime uses the current minute
  // instead, unless off hours are hidden and the current minute lies outside working hours.
  int start = grid->DayBeginsMinute();
  if (StartAtCurrentTime) {
    const int now = MinuteOfDay(FServices.GetClock().Now());
    if (!FHideOffHrs || (now >= grid->DayBeginsMinute() && now < grid->DayEndsMinute())) start = now;
  }
  ScrollToTime(grid->DayBeginsMinute());
  // The current cell goes to the control date's column, or the first column when that date is not
  // shown, at the row of the chosen start.
  const int index = std::max(grid->DayIndexOf(FControlDate), 0);
  SetCurrentDay(grid, grid->Days()[static_cast<size_t>(index)].Date,
                std::max(grid->Slots().RowOfMinute(start, false), 0));
}

// --- layout -----------------------------------------------------------------------

void TqkDayViewControl::LayoutGrids() {
  // Places the visible grids side by side across the viewport and hides the rest, giving the first
  // grid, or every grid, room for a time bar.
  const std::vector<TqkDayViewResource*> visible = VisibleResources();
  for (const auto& r : FResources) {
    // Grids outside the window are hidden, not removed, so their state survives paging.
    if (r->Grid() && std::find(visible.begin(), visible.end(), r.get()) == visible.end()) r->Grid()->hide();
  }
  const int count = static_cast<int>(visible.size());
  if (count == 0) return;
  const int clientWidth = Viewport()->width();
  const bool allBars = FShowAllTimeBars && IsDayMode(FViewKind);
  int barWidth = 0;
  // The first visible grid's bar is switched on before it is measured, so its width is known for
  // the split.
  if (IsDayMode(FViewKind) && FTimeBar.Visible && visible.front()->Grid()) {
    visible.front()->Grid()->SetShowTimeBar(true);
    barWidth = visible.front()->Grid()->TimeBarWidth();
  }
  // The width left after the bars is split evenly. With 1000 pixels, a 60-pixel bar and 3 grids:
  // each gets (1000-60)/3 = 313, the first 373, the second 313, and the last 1000-688 = 312.
  const int k = allBars ? count : 1;
  const int each = std::max((clientWidth - k * barWidth) / count, 1);
  int x = 0;
  for (int i = 0; i < count; ++i) {
    TqkDayViewGrid* grid = visible[static_cast<size_t>(i)]->Grid();
    if (!grid) continue;
    const bool ownBar = IsDayMode(FViewKind) && (i == 0 || allBars);
    grid->SetShowTimeBar(ownBar);
    int w = each + (ownBar ? barWidth : 0);
    // The last grid takes whatever width remains, absorbing rounding and the 1-pixel gaps.
    if (i == count - 1) w = clientWidth - x;
    grid->setGeometry(x, 0, std::max(w, 1), Viewport()->height());
    grid->show();
    // A 1-pixel gap separates neighbouring grids.
    x += w + (i == count - 1 ? 0 : 1);
  }
  UpdateScrollBar();
}

void TqkDayViewControl::resizeEvent(QResizeEvent* event) {
  TqkGridContainer::resizeEvent(event);
  // The scroll range depends on the viewport height, so it is recomputed on every resize.
  UpdateScrollBar();
}

void TqkDayViewControl::showEvent(QShowEvent* event) {
  TqkGridContainer::showEvent(event);
  // Only the first show scrolls to the start time, once the viewport has a real size.
  if (!FStartPlaced) {
    FStartPlaced = true;
    ScrollToStartTime();
  }
}

void TqkDayViewControl::UpdateScrollBar() {
  TqkDayViewGrid* grid = DrivingGrid();
  if (!grid) return;
  if (IsDayMode(FViewKind)) {
    // The height outside the slot rows is the content height less where the row after the last
    // would start, less 2 pixels.
    const int header = grid->ContentHeight() - grid->RowContentTop(grid->SlotRowCount()) - 2;
    // DayModeRowHeights shares the viewport height left under that part among the slot rows; their
    // sum gives the content height.
    const auto heights = DayModeRowHeights(Viewport()->height() - header, grid->SlotRowCount(), grid->RowHeight());
    int rows = 0;
    for (const int h : heights) rows += h;
    const int content = header + rows + 2;
    // The range is the excess of the content over the viewport, 0 when everything fits.
    const int range = std::max(content - Viewport()->height(), 0);
    SetScrollRange(range, grid->RowHeight(), std::max(Viewport()->height() - header, 1));
  } else {
    // Week and month modes use the bar as a pager: range 0..104 resting at 52, one step per week,
    // five weeks a page.
    FWeekScrollCenter = kWeekScrollSpan;
    // Signals are blocked so that recentring does not call ScrolledTo back and shift the view
    // again.
    const QSignalBlocker block(VerticalScrollBar());
    VerticalScrollBar()->setRange(0, 2 * kWeekScrollSpan);
    VerticalScrollBar()->setSingleStep(1);
    VerticalScrollBar()->setPageStep(5);
    VerticalScrollBar()->setValue(kWeekScrollSpan);
    for (auto& r : FResources) {
      // In these modes the grids never scroll by pixels.
      if (r->Grid()) r->Grid()->SetScrollOffset(0);
    }
  }
}

void TqkDayViewControl::ScrolledTo(int position) {
  // In day modes all grids share one pixel offset, so their rows stay level.
  if (IsDayMode(FViewKind)) {
    for (auto& r : FResources) {
      if (r->Grid()) r->Grid()->SetScrollOffset(position);
    }
    return;
  }
  // Week and month modes: the bar pages through time. While the thumb is
  // dragged the move waits for its release.
  if (VerticalScrollBar()->isSliderDown()) {
    // While the thumb is dragged, a tooltip previews the range it would show: a position 2 past
    // the centre shows the range 14 days later.
    const int weeks = position - FWeekScrollCenter;
    const base::TDateTime first = FShown.First + 7 * weeks;
    QToolTip::showText(QCursor::pos(),
                       ShortDateText(first) + QStringLiteral(" - ") + ShortDateText(first + FShown.Count - 1), this);
    return;
  }
  const int steps = position - FWeekScrollCenter;
  if (steps == 0) return;
  // Arrow and page clicks shift by one week per step, or by MonthModeDays when the month-page
  // option is set. A page step of 5 moves 35 days.
  const int perStep = (FOptions & dvoMonthViewScrollPage) ? MonthModeDays : 7;
  // The bar is recentred before the shift.
  UpdateScrollBar();
  ShiftView(steps * perStep);
}

void TqkDayViewControl::UpdateAllDayPanelHeight() {
  int lanes = 0;
  for (TqkDayViewResource* r : VisibleResources()) {
    // The tallest all-day lane count among the visible grids sets one height for every panel, so
    // the panels line up across resources.
    if (r->Grid()) lanes = std::max(lanes, r->Grid()->AllDayLaneCount());
  }
  FAllDayPanelHeight = AllDayPanelHeight(lanes, DrivingGrid() ? DrivingGrid()->RowHeight() : FRowHeight);
}

void TqkDayViewControl::RelayoutAll() {
  // The shared all-day height is settled first, so each grid lays its items out with it.
  UpdateAllDayPanelHeight();
  for (auto& r : FResources) {
    if (r->Grid()) r->Grid()->AppointmentsChanged();
  }
  UpdateScrollBar();
}

// --- appointments -------------------------------------------------------------------

void TqkDayViewControl::SelectAppointment(TqkAppointment* appointment) {
  // An appointment that is not visible deselects instead.
  if (appointment && !appointment->Visible()) appointment = nullptr;
  // Selecting the current one again fires no callbacks and repaints nothing.
  if (appointment == FSelected) return;
  TqkAppointment* old = FSelected;
  FSelected = appointment;
  if (appointment) {
    // Selecting an appointment makes its resource current and clears the cell selection in that
    // resource's grid.
    if (TqkDayViewResource* r = ResourceOfEvent(appointment)) {
      const int index = IndexOfResource(r);
      SetSelectedIndex(index);
      if (r->Grid()) r->Grid()->ClearSelection();
    }
  }
  // The callback gets both the old and the new selection, either of which may be null.
  if (OnSelectedApptChanged) OnSelectedApptChanged(old, appointment);
  emit SelectedAppointmentChanged();
  // Every grid repaints, since the old selection may sit in another resource.
  for (auto& r : FResources) {
    if (r->Grid()) r->Grid()->update();
  }
}

void TqkDayViewControl::SelectEvent(TqkCustomEvent* event) {
  // Events that are not appointments give null, which clears the selection.
  SelectAppointment(dynamic_cast<TqkAppointment*>(event));
}

// Creates an appointment in a grid's resource on a day column: all-day in cell modes or when
// asked, else timed from a row. The new appointment is then selected.
TqkAppointment* TqkDayViewControl::CreateAt(TqkDayViewGrid* grid, int dayIndex, int row, bool allDay) {
  TqkDayViewResource* resource = ResourceOfGrid(grid);
  // A grid without a resource, or a day index outside the grid, gives null.
  if (!resource || dayIndex < 0 || dayIndex >= grid->DayCount()) return nullptr;
  TqkAppointments* appointments = resource->Appointments();
  const base::TDateTime day = grid->Days()[static_cast<size_t>(dayIndex)].Date;
  // The grid's default type wins; otherwise the event types' default appointment type is used.
  QString type = grid->DefaultEventType;
  if (type.isEmpty()) type = appointments->EventTypes().DefaultApptTypeName();
  TqkAppointment* created = nullptr;
  SetBusy(true);
  // The guard clears the busy flag however creation ends, exceptions included.
  struct TIdle {
    TqkDayViewControl* Control;
    ~TIdle() { Control->SetBusy(false); }
  } idle{this};
  // All-day entries, and every entry created in cell modes, span the day with the grid's
  // day-begins and day-ends texts.
  if (allDay || !IsDayMode(FViewKind)) {
    created = appointments->CreateAppointment(grid->DayBegins(), grid->DayEnds(), day, day, QString(), type,
                                              true, true, true, -1, false, true);
  } else {
    const int slot = SlotMinutes();
    // The length is the grid's Duration cut to whole slots, at least one: 45 minutes with
    // 30-minute slots gives one slot of 30.
    const int rows = std::max(grid->Duration / slot, 1);
    const base::TDateTime start = grid->SlotDateTime(dayIndex, std::max(row, 0));
    // The end comes from the start's midnight plus its minute plus the length, so a start at 23:30
    // (minute 1410) lasting 60 minutes passes 1470 to DayPlusMinutes.
    const base::TDateTime end = DayPlusMinutes(Floor(start), MinuteOfDay(start) + rows * slot);
    created = appointments->CreateAppointment(TimeText(start), TimeText(end), Floor(start), Floor(end), QString(),
                                              type, true, false, true, -1, false, true);
  }
  RelayoutAll();
  if (created) {
    SelectAppointment(created);
    // The control date follows the new appointment's start day.
    SetControlDate(created->StartDate());
  }
  return created;
}

TqkAppointment* TqkDayViewControl::NewAppointment(bool allDay) {
  TqkDayViewGrid* grid = DrivingGrid();
  if (!grid) return nullptr;
  int dayIndex = grid->DayIndexOf(FControlDate);
  int row = 0;
  // The current cell decides the day: day modes use its column and row, cell modes its number as
  // the day index.
  if (TCell* cell = grid->CurrentCell()) {
    if (IsDayMode(FViewKind)) {
      dayIndex = cell->Column;
      row = cell->Row;
    } else {
      dayIndex = cell->Number;
    }
  } else if (IsDayMode(FViewKind)) {
    // Without a cell, day modes start at the first visible row and the day is the control date's
    // column.
    row = grid->FirstVisibleRow();
  }
  // A control date that is not shown (-1) falls back to the first column.
  return CreateAt(grid, std::max(dayIndex, 0), row, allDay);
}

bool TqkDayViewControl::OpenSelected() {
  TqkAppointment* a = FSelected;
  if (!a) return false;
  TqkAppointments* appointments = a->Appointments();
  if (!appointments) return false;
  // The owning collection runs the editor; the result tells whether it was saved, and the layout
  // is refreshed either way.
  const bool saved = appointments->ShowEditor(a);
  RelayoutAll();
  return saved;
}

bool TqkDayViewControl::DeleteSelected() {
  TqkAppointment* a = FSelected;
  if (!a) return false;
  TqkAppointments* appointments = a->Appointments();
  if (!appointments) return false;
  SetBusy(true);
  // ConfirmDelete decides whether the collection asks first; the result tells whether the
  // appointment went.
  const bool deleted = appointments->DeleteItem(a, ConfirmDelete, false);
  SetBusy(false);
  RelayoutAll();
  return deleted;
}

void TqkDayViewControl::LoadEvents() {
  // Loading may replace appointments under a drag or resize, so those stop first.
  CancelInteraction();
  const bool viaAction = FDataAction && FDataAction->Active();
  // Without an active data action or a load callback nothing happens, and the selection is kept.
  if (!viaAction && !OnLoadEvents) return;
  // The selection is cleared before appointments can be replaced.
  SelectAppointment(nullptr);
  // While this flag is set, EventRemoved skips its per-removal relayout.
  FLoadingEvents = true;
  SetLoading(true);
  // The guard ends the loading state however the load ends.
  struct TEnd {
    TqkDayViewControl* Control;
    ~TEnd() {
      Control->FLoadingEvents = false;
      Control->SetLoading(false);
    }
  } end{this};
  if (viaAction) {
    // The data action is tried first; when it reports false, the callback loads the range instead.
    if (!FDataAction->LoadData(this, FShown.First, FShown.Last()) && OnLoadEvents)
      OnLoadEvents(*this, FShown.First, FShown.Last());
  } else {
    OnLoadEvents(*this, FShown.First, FShown.Last());
  }
  // One relayout covers all the appointments the load brought in.
  RelayoutAll();
}

bool TqkDayViewControl::Store(TqkCustomEvent* event, TqkDataActionVerb verb) {
  // Without a data action, every change counts as stored and lives only in memory.
  if (!FDataAction) return true;
  // Objects made while the store loads do not call back into it.
  if (FDataAction->Busy()) return true;
  // The result goes back to the collection, which reports a store failure when it is false.
  return FDataAction->DataAction(event, verb);
}

// --- IqkEventHost ---------------------------------------------------------------------

QString TqkDayViewControl::SelectedStartTime() const {
  // Gives the time of the current row as text, used as the paste time; it is empty in cell modes
  // or when no row is current.
  TqkDayViewGrid* grid = DrivingGrid();
  if (!grid || !IsDayMode(FViewKind)) return QString();
  const int row = grid->CurrentRow();
  if (row < 0) return QString();
  return TimeText(grid->Slots().RowMinute(row) / 1440.0);
}

QString TqkDayViewControl::DefaultEventType() const {
  TqkDayViewGrid* grid = DrivingGrid();
  // New appointments made by the collection take the driving grid's default type.
  return grid ? grid->DefaultEventType : QString();
}

void TqkDayViewControl::InvalidateEvent(TqkCustomEvent* event) {
  // Only the grid of the event's own resource re-places its items.
  if (TqkDayViewResource* r = ResourceOfEvent(event)) {
    if (r->Grid()) r->Grid()->AppointmentsChanged();
  }
}

bool TqkDayViewControl::AfterEdit(TqkCustomEvent* event) {
  // The layout is refreshed even when storing fails, and the collection sees the result.
  const bool stored = Store(event, davWrite);
  RelayoutAll();
  return stored;
}

bool TqkDayViewControl::AfterCreate(TqkCustomEvent* event) {
  const bool stored = Store(event, davCreate);
  RelayoutAll();
  return stored;
}

void TqkDayViewControl::BeforeDelete(TqkCustomEvent* event, bool& allow) {
  // Occurrences of a series are deleted through their series' requests.
  if (event->RecurrenceID().isEmpty()) allow = Store(event, davDelete);
}

void TqkDayViewControl::AfterDelete(TqkCustomEvent*) { RelayoutAll(); }

// Drops every pointer to a removed event: the selection, the pressed appointment and any resize
// preview that shows it.
void TqkDayViewControl::EventRemoved(TqkCustomEvent* event) {
  if (event == FSelected) {
    FSelected = nullptr;
    emit SelectedAppointmentChanged();
  }
  if (event == FPressAppt) CancelInteraction();
  for (auto& r : FResources) {
    if (r->Grid() && r->Grid()->ResizingAppointment() == event) r->Grid()->ClearFeedback();
  }
  // During a load, LoadEvents relayouts once at the end instead of once per removal.
  if (!FLoadingEvents) RelayoutAll();
}

void TqkDayViewControl::Rescheduling(TqkCustomEvent* event, base::TDateTime newStart,
                                     base::TDateTime newEnd, bool& allow) {
  // Without a callback the move stays allowed.
  if (OnRescheduling) OnRescheduling(event, newStart, newEnd, allow);
}

QString TqkDayViewControl::ResourceCaption(const TqkDayViewGrid* grid) const {
  TqkDayViewResource* r = ResourceOfGrid(grid);
  return r ? r->Caption() : QString();
}

// Dates come from the clock service, so a test clock changes what today is.
base::TDateTime TqkDayViewControl::Today() const { return FServices.GetClock().Today(); }

// --- mouse ---------------------------------------------------------------------------

bool TqkDayViewControl::GridMouseDown(TqkDayViewGrid* grid, QMouseEvent* event) {
  // Returns true when the press is consumed; false lets the grid start its own cell selection.
  QToolTip::hideText();
  if (!grid->hasFocus()) grid->setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  // Pressing in a grid makes its resource current.
  if (TqkDayViewResource* r = ResourceOfGrid(grid)) SetSelectedIndex(IndexOfResource(r));
  // The grid and point of the press feed the drag threshold in GridMouseMove and the drag cursor.
  FPressGrid = grid;
  FPressPos = p;

  if (event->button() == Qt::RightButton) {
    // A menu opened on the time bar shows only the scale and hide-hours entries, so the selection
    // is left as it is.
    FMenuOnTimeBar = grid->OnTimeBar(p);
    if (!FMenuOnTimeBar) {
      TqkPlacedItem* item = grid->ItemAt(p);
      // Right-clicking selects the appointment under the pointer, or clears the selection on empty
      // space.
      SelectAppointment(item ? item->Appointment : nullptr);
      if (!item && IsDayMode(FViewKind)) {
        // "New" creates where the menu was opened.
        const int day = grid->DayIndexAt(p);
        const int row = grid->RowAt(p);
        if (day >= 0 && row >= 0) SetCurrentDay(grid, grid->Days()[static_cast<size_t>(day)].Date, row);
      } else if (!item) {
        const int day = grid->DayIndexAt(p);
        if (day >= 0) SetCurrentDay(grid, grid->Days()[static_cast<size_t>(day)].Date);
      }
    }
    // The menu opens for every right click, with or without an appointment under it.
    ShowPopupMenu(grid, p);
    return true;
  }
  // Middle and other buttons are swallowed, so the grid does nothing with them.
  if (event->button() != Qt::LeftButton) return true;

  // The resource arrows: a click within 15 pixels of that end of the header.
  if (const int arrows = ResourceArrows(grid); arrows != 0 && p.y() < kResourceArrowZone) {
    if ((arrows & 1) && p.x() < 15) {
      ScrollResources(-1);
      return true;
    }
    if ((arrows & 2) && p.x() >= grid->width() - 15) {
      ScrollResources(1);
      return true;
    }
  }

  // The resize strips of the selected appointment.
  if (FSelected && ResourceOfEvent(FSelected) == ResourceOfGrid(grid) && IsDayMode(FViewKind) &&
      !FSelected->AllDay() && !FSelected->Readonly()) {
    const bool top = grid->TopHandleRect(FSelected).contains(p);
    const bool bottom = !top && grid->BottomHandleRect(FSelected).contains(p);
    if (top || bottom) {
      FMode = top ? mmResizeTop : mmResizeBottom;
      FPressAppt = FSelected;
      FResizeStart = FSelected->StartDateTime();
      FResizeEnd = FSelected->EndDateTime();
      // The preview starts at the appointment's current times; UpdateResize moves one edge.
      grid->SetResizePreview(FSelected, FResizeStart, FResizeEnd);
      grid->setCursor(GridCursor(top ? crSizeUp : crSizeDown));
      // The busy flag stays on until FinishResize or CancelInteraction ends the resize.
      SetBusy(true);
      return true;
    }
  }
  if (!IsDayMode(FViewKind)) {
    // A day's more button in cell modes switches to one-day mode on that date.
    const int more = grid->MoreButtonAt(p);
    if (more >= 0) {
      const base::TDateTime day = grid->Days()[static_cast<size_t>(more)].Date;
      SetControlDate(day);
      SetViewKind(vk1Day);
      GoToDate(day);
      return true;
    }
  }
  // Pressing an appointment only arms a drag; GridMouseMove starts it once the pointer moves far
  // enough.
  if (TqkPlacedItem* item = grid->ItemAt(p)) {
    SelectAppointment(item->Appointment);
    SetControlDate(grid->Days()[static_cast<size_t>(item->DayIndex)].Date);
    FMode = mmPressAppt;
    FPressAppt = item->Appointment;
    // The grab offset keeps the ghost where the pointer holds the box; DropTargetAt uses its y to
    // find the row under the box's top.
    FGrabOffset = p - grid->ScreenRect(*item).topLeft();
    if (item->AllDayBar) {
      // A bar spans days: keep the grip on the day under the pointer.
      const int day = grid->DayIndexAt(p);
      FGrabOffset.setX(p.x() - grid->DayRect(std::max(day, 0)).left());
    }
    return true;
  }
  // A press on empty space clears the selection.
  SelectAppointment(nullptr);
  // An empty spot in the all-day panel only sets the date; no cell selection starts there.
  if (grid->InAllDayPanel(p)) {
    const int day = grid->DayIndexAt(p);
    if (day >= 0) SetControlDate(grid->Days()[static_cast<size_t>(day)].Date);
    return true;
  }
  FMode = mmCellSelect;
  return false;  // the grid's cell selection
}

bool TqkDayViewControl::GridMouseMove(TqkDayViewGrid* grid, QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  switch (FMode) {
    case mmPressAppt:
      // Movement with the left button already up does nothing until the release arrives.
      if (!(event->buttons() & Qt::LeftButton)) return true;
      // Moves shorter than the system drag distance keep this a click.
      if ((p - FPressPos).manhattanLength() < QApplication::startDragDistance()) return true;
      // A read-only appointment stays pressed but never drags.
      if (FPressAppt && FPressAppt->Readonly()) return true;
      BeginDrag();
      // BeginDrag may refuse and reset the mode; only a started drag shows the ghost at once.
      if (FMode == mmDrag) UpdateDrag(global);
      return true;
    case mmDrag: UpdateDrag(global); return true;
    // Both resize modes share one handler, which reads FMode to tell which edge moves.
    case mmResizeTop:
    case mmResizeBottom: UpdateResize(grid, p); return true;
    // In cell selection the grid extends its own selection.
    case mmCellSelect: return false;
    case mmNone: break;
  }
  // Hovering: the sizing cursor over the resize strips, hints.
  if (FSelected && IsDayMode(FViewKind) && ResourceOfEvent(FSelected) == ResourceOfGrid(grid) &&
      (grid->TopHandleRect(FSelected).contains(p) || grid->BottomHandleRect(FSelected).contains(p)))
    grid->setCursor(GridCursor(crSizeDown));
  else
    grid->unsetCursor();
  // Hints only show while no press is active, since every active mode returned above.
  if (EventHint) UpdateHint(grid, p, global);
  return false;
}

bool TqkDayViewControl::GridMouseUp(TqkDayViewGrid* grid, QMouseEvent* event) {
  const TMouseMode mode = FMode;
  // The mode is reset first, so the finishing handlers run as if idle.
  FMode = mmNone;
  switch (mode) {
    case mmDrag: FinishDrag(event->globalPosition().toPoint()); return true;
    case mmResizeTop:
    case mmResizeBottom: FinishResize(); return true;
    case mmPressAppt:
      // A press that never became a drag counts as a click; a right-button release does not fire
      // the callback.
      if (event->button() != Qt::RightButton && OnApptClick) OnApptClick(FPressAppt);
      FPressAppt = nullptr;
      return true;
    case mmCellSelect: return false;
    // A right release is consumed because its press already opened the menu.
    case mmNone: return event->button() == Qt::RightButton;
  }
  return false;
}

void TqkDayViewControl::GridDoubleClick(TqkDayViewGrid* grid, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Any armed drag from the first click of the pair is cancelled.
  CancelInteraction();
  const QPoint p = event->position().toPoint();
  if (TqkPlacedItem* item = grid->ItemAt(p)) {
    SelectAppointment(item->Appointment);
    // Double-clicking an appointment opens its editor.
    OpenSelected();
    return;
  }
  const int day = grid->DayIndexAt(p);
  if (day < 0) return;
  // Cell modes and the all-day panel create all-day appointments, so the row passed is 0.
  if (!IsDayMode(FViewKind) || grid->InAllDayPanel(p)) {
    CreateAt(grid, day, 0, true);
    return;
  }
  const int row = grid->RowAt(p);
  if (row < 0) return;
  // The cursor moves to the clicked slot before the timed appointment is created there.
  SetCurrentDay(grid, grid->Days()[static_cast<size_t>(day)].Date, row);
  CreateAt(grid, day, row, false);
}

void TqkDayViewControl::GridCellsSelected(TqkDayViewGrid* grid) {
  // The grid's own cell selection has ended, so the control goes idle.
  FMode = mmNone;
  const std::vector<TCell*> cells = grid->SelectedCells();
  std::vector<base::TDateTime> dates;
  if (IsDayMode(FViewKind)) {
    // Day modes report just the current cell's date; cell modes report every selected cell's day.
    if (TCell* current = grid->CurrentCell()) dates.push_back(grid->Days()[static_cast<size_t>(current->Column)].Date);
  } else {
    for (TCell* cell : cells) dates.push_back(Floor(cell->Value));
  }
  if (OnSelectedDayViewCells) OnSelectedDayViewCells(grid, cells, dates);
  // Automatic creation needs the option, more than one selected cell, and every cell enabled.
  if ((FOptions & dvoCreateApptOnCellsSelection) && cells.size() > 1) {
    const bool allEnabled = std::all_of(cells.begin(), cells.end(), [](TCell* c) { return c->Enabled; });
    TqkDayViewResource* resource = ResourceOfGrid(grid);
    if (allEnabled && resource) {
      TqkAppointments* appointments = resource->Appointments();
      QString type = grid->DefaultEventType;
      if (type.isEmpty()) type = appointments->EventTypes().DefaultApptTypeName();
      TqkAppointment* created = nullptr;
      SetBusy(true);
      if (IsDayMode(FViewKind)) {
        const TCell* first = cells.front();
        const TCell* last = cells.back();
        // The appointment runs from the first cell's slot to the end of the last cell's row. The
        // end is the minute of the row after it: cells at 9:00 and 9:30 with 30-minute slots give
        // 9:00 to 10:00.
        const base::TDateTime start = grid->SlotDateTime(first->Column, first->Row);
        const base::TDateTime lastDay = grid->Days()[static_cast<size_t>(last->Column)].Date;
        const base::TDateTime end = DayPlusMinutes(lastDay, grid->Slots().RowMinute(last->Row + 1));
        created = appointments->CreateAppointment(TimeText(start), TimeText(end), Floor(start), Floor(end),
                                                  QString(), type, true, false, true, -1, false, true);
      } else {
        // In cell modes the new appointment is all-day from the first cell's day to the last
        // cell's day.
        const base::TDateTime first = Floor(cells.front()->Value);
        const base::TDateTime last = Floor(cells.back()->Value);
        created = appointments->CreateAppointment(grid->DayBegins(), grid->DayEnds(), first, last, QString(), type,
                                                  true, true, true, -1, false, true);
      }
      SetBusy(false);
      // The cell selection gives way to the new appointment.
      grid->ClearSelection();
      RelayoutAll();
      if (created) SelectAppointment(created);
    }
  }
  // The control date follows the first reported date.
  if (!dates.empty()) SetControlDate(dates.front());
}

void TqkDayViewControl::GridKeyboardMoved(TqkDayViewGrid* grid) {
  if (TCell* cell = grid->CurrentCell()) {
    if (IsDayMode(FViewKind)) {
      // Keyboard moves in day modes scroll the row into view and follow the column's date.
      SetControlDate(grid->Days()[static_cast<size_t>(cell->Column)].Date);
      EnsureRowVisible(grid, cell->Row);
    } else {
      // In cell modes each cell's value carries its date.
      SetControlDate(Floor(cell->Value));
    }
  }
}

void TqkDayViewControl::UpdateHint(TqkDayViewGrid* grid, const QPoint& point, const QPoint& globalPoint) {
  QString text;
  if (TqkPlacedItem* item = grid->ItemAt(point)) {
    TqkAppointment* a = item->Appointment;
    // The hint shows the subject alone for all-day appointments, and start and end times before it
    // otherwise.
    text = a->AllDay() ? a->Subject()
                       : TimeText(a->StartDateTime()) + QStringLiteral(" - ") + TimeText(a->EndDateTime()) +
                             QStringLiteral(": ") + a->Subject();
  } else if (IsDayMode(FViewKind)) {
    const int row = grid->RowAt(point);
    // Over empty slots the hint is the row's time label.
    if (row >= 0) text = grid->Slots().Label(row);
  } else {
    const base::TDateTime day = grid->DateAt(point);
    // A date of 0 means no day under the pointer, so no hint.
    if (day != 0) text = ShortDateText(day);
  }
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(globalPoint, text, grid);
}

// --- dragging -------------------------------------------------------------------------

void TqkDayViewControl::BeginDrag() {
  bool allow = true;
  // The callback can veto the drag; a missing appointment also ends it.
  if (OnBeforeDrag) OnBeforeDrag(FPressAppt, allow);
  if (!allow || !FPressAppt) {
    FMode = mmNone;
    return;
  }
  QToolTip::hideText();
  FMode = mmDrag;
  // The busy flag stays on until FinishDrag or CancelInteraction ends the drag.
  SetBusy(true);
  if (FPressGrid) FPressGrid->setCursor(GridCursor(crDrag));
}

TqkDayViewControl::TDropTarget TqkDayViewControl::DropTargetAt(const QPoint& globalPoint) const {
  TDropTarget target;
  // Finds the first visible grid whose horizontal span holds the pointer; the pointer need not be
  // inside the grid vertically.
  for (TqkDayViewResource* r : VisibleResources()) {
    TqkDayViewGrid* grid = r->Grid();
    if (!grid || !grid->isVisible()) continue;
    const QPoint local = grid->mapFromGlobal(globalPoint);
    if (local.x() < 0 || local.x() >= grid->width()) continue;
    target.Grid = grid;
    // The day under the pointer, the row under the box's top.
    const QPoint dayPoint(local.x(), std::clamp(local.y(), 0, grid->height() - 1));
    target.Day = grid->DayIndexAt(dayPoint);
    if (IsDayMode(FViewKind)) {
      target.AllDayPanel = grid->InAllDayPanel(local);
      if (!target.AllDayPanel) {
        const QRect area = grid->CellArea();
        // The row is found under the dragged box's top, the pointer less the grab offset plus 2,
        // kept inside the cell area. A pointer at y 300 grabbed 20 pixels down looks at y 282.
        const int boxTop = std::max(local.y() - FGrabOffset.y() + 2, area.top());
        target.Row = grid->RowAt(QPoint(local.x(), std::min(boxTop, area.bottom())));
        // A position off the rows falls back to the first visible row.
        if (target.Row < 0) target.Row = grid->FirstVisibleRow();
      }
    }
    // Only the first matching grid counts.
    break;
  }
  return target;
}

void TqkDayViewControl::UpdateDrag(const QPoint& globalPoint) {
  FDrop = DropTargetAt(globalPoint);
  // Day clues are skipped when a single day of a single resource is shown, since there is nothing
  // to choose.
  const bool clues = (FOptions & dvoDropClueArrow) && !(FShown.Count == 1 && VisibleResources().size() == 1);
  for (auto& r : FResources) {
    TqkDayViewGrid* grid = r->Grid();
    if (!grid) continue;
    // Grids the pointer left lose their ghost and clue.
    if (grid != FDrop.Grid) {
      grid->SetDragGhost(QRect(), QString(), QColor());
      grid->SetDropClueDay(-1);
    }
  }
  if (FPressGrid) {
    const QPoint local = FPressGrid->mapFromGlobal(globalPoint);
    FPressGrid->setCursor(TqkGridContainer::DragCursorAt(FPressGrid, local));
  }
  TqkDayViewGrid* grid = FDrop.Grid;
  TqkAppointment* a = FPressAppt;
  // Nothing more is drawn while the pointer is over no grid or no day.
  if (!grid || !a || FDrop.Day < 0) return;
  grid->SetDropClueDay(clues ? FDrop.Day : -1);
  const base::TDateTime day = grid->Days()[static_cast<size_t>(FDrop.Day)].Date;
  const QRect dayRect = grid->DayRect(FDrop.Day);
  QRect ghost;
  base::TDateTime start = a->StartDateTime();
  base::TDateTime end = a->EndDateTime();
  if (IsDayMode(FViewKind) && !FDrop.AllDayPanel && FDrop.Row >= 0) {
    // Dropped on slots, an appointment keeps its length, while an all-day one becomes one slot
    // long.
    const int length = a->AllDay() ? SlotMinutes() : MinutesBetween(start, end);
    start = grid->SlotDateTime(FDrop.Day, FDrop.Row);
    end = start + length / 1440.0;
    // The ghost ends on the row before the one holding the end minute, or on the last row when the
    // end falls on a later day. It never ends above the drop row.
    const int lastRow = std::clamp(grid->Slots().RowOfMinute(Floor(end) > day ? MinutesPerDay : MinuteOfDay(end), true) - 1,
                                   FDrop.Row, grid->SlotRowCount() - 1);
    ghost = QRect(dayRect.left() + 1, grid->RowTop(FDrop.Row) + 2, dayRect.width() - 6,
                  grid->RowBottom(lastRow) - grid->RowTop(FDrop.Row) - 3);
  } else if (FDrop.AllDayPanel) {
    const QRect panel = grid->AllDayPanelRect();
    ghost = QRect(dayRect.left() + 4, panel.top() + 4, dayRect.width() - 6, grid->RowHeight() - 2);
    start = day + (start - Floor(start));
  } else {
    ghost = QRect(dayRect.left() + 2, dayRect.top() + 2, dayRect.width() - 5, grid->RowHeight() - 1);
    start = day + (start - Floor(start));
  }
  const QString text = ShortDateText(start) + QLatin1Char(' ') + TimeText(start) + QStringLiteral(" - ") +
                       ShortDateText(end) + QLatin1Char(' ') + TimeText(end) + QLatin1Char(' ') + a->Subject();
  // The ghost takes the appointment's colour, resolved against the grid's palette.
  grid->SetDragGhost(ghost, text, ResolveColor(a->Color(), grid->palette()));
}

void TqkDayViewControl::CancelInteraction() {
  // Only drags and resizes turn the busy flag on, so only they turn it off.
  const bool wasBusy = FMode == mmDrag || FMode == mmResizeTop || FMode == mmResizeBottom;
  FMode = mmNone;
  FPressAppt = nullptr;
  // The drop target is reset, so no stale target survives into the next drag.
  FDrop = TDropTarget();
  for (auto& r : FResources) {
    if (r->Grid()) {
      r->Grid()->ClearFeedback();
      r->Grid()->unsetCursor();
    }
  }
  if (wasBusy) SetBusy(false);
}

void TqkDayViewControl::FinishDrag(const QPoint& globalPoint) {
  TqkAppointment* a = FPressAppt;
  // The target is read before CancelInteraction clears the drag state.
  const TDropTarget drop = DropTargetAt(globalPoint);
  FMode = mmDrag;  // so that CancelInteraction leaves the busy state
  CancelInteraction();
  if (!a) return;
  // Dropped outside every grid, the appointment goes to the callback and is not moved here.
  if (!drop.Grid) {
    if (OnDropOutside) OnDropOutside(a, globalPoint);
    return;
  }
  if (drop.Day < 0) return;
  TqkDayViewResource* source = ResourceOfEvent(a);
  TqkDayViewResource* target = ResourceOfGrid(drop.Grid);
  if (!source || !target) return;
  // Shared appointments may only move within their own resource.
  if (source != target && !a->ShareID().isEmpty()) {
    Sound().Beep();
    Prompt().Information(QString::fromLatin1(kSharedDragRefused));
    return;
  }
  const base::TDateTime day = drop.Grid->Days()[static_cast<size_t>(drop.Day)].Date;
  const base::TDateTime oldStart = a->StartDateTime();
  const base::TDateTime oldEnd = a->EndDateTime();
  bool toAllDay = drop.AllDayPanel;
  // In day modes an all-day appointment drawn on more than one shown day stays all-day wherever it
  // is dropped.
  if (IsDayMode(FViewKind) && a->AllDay() && source->Grid() && source->Grid()->ItemsOf(a).size() > 0) {
    int shownDays = 0;
    for (const auto& item : a->DrawItems()) {
      if (source->Grid()->IsShown(item->Day)) ++shownDays;
    }
    if (shownDays > 1) toAllDay = true;
  }
  // Cell modes keep the all-day state as it was.
  if (!IsDayMode(FViewKind)) toAllDay = a->AllDay();
  base::TDateTime start = 0, end = 0;
  if (toAllDay) {
    // All-day moves keep the time of day and the length, on the drop day.
    start = day + (oldStart - Floor(oldStart));
    end = start + (oldEnd - oldStart);
  } else if (IsDayMode(FViewKind)) {
    // Slot drops start at the slot's time and keep the length; an all-day appointment becomes one
    // slot long.
    start = drop.Grid->SlotDateTime(drop.Day, std::max(drop.Row, 0));
    const int length = a->AllDay() ? SlotMinutes() : MinutesBetween(oldStart, oldEnd);
    end = DayPlusMinutes(day, MinuteOfDay(start) + length);
  } else {
    // Cell modes keep the times and the length on the drop day.
    start = DayPlusMinutes(day, MinuteOfDay(oldStart));
    end = DayPlusMinutes(day, MinuteOfDay(oldStart) + MinutesBetween(oldStart, oldEnd));
  }
  // A timed appointment that fit in one day may not end after the midnight closing its new start
  // day: two hours dropped at 23:00 would end at 1:00 and are refused.
  if (!a->AllDay() && !toAllDay && IsSingleDay(oldStart, oldEnd) && end > Floor(start) + 1) {
    Sound().Beep();
    Prompt().Information(QString::fromLatin1(kPastMidnightRefused));
    return;
  }
  bool moved = false;
  // Moving to another resource copies the appointment there and deletes the original.
  if (source != target) {
    moved = MoveToResource(a, target, start, end, toAllDay);
  } else if (start != oldStart || end != oldEnd || toAllDay != a->AllDay()) {
    moved = MoveAppointment(a, start, end, toAllDay);
  }
  if (moved) {
    SetControlDate(day);
    // The move has already selected the moved appointment, or the copy made in the new resource,
    // so the callback gets that one.
    if (OnAfterDrag) OnAfterDrag(FSelected);
  }
  RelayoutAll();
}

// Moves an appointment through its collection's edit callbacks and puts the old times back when
// the move fails or cannot be stored.
bool TqkDayViewControl::MoveAppointment(TqkAppointment* a, base::TDateTime start, base::TDateTime end,
                                        bool allDay) {
  TqkAppointments* appointments = a->Appointments();
  if (!appointments) return false;
  bool allow = true;
  // The before-edit callback can veto the move.
  appointments->DoBeforeEdit(a, allow);
  if (!allow) return false;
  const base::TDateTime oldStartDate = a->StartDate(), oldEndDate = a->EndDate();
  const QString oldStartTime = a->StartTime(), oldEndTime = a->EndTime();
  const bool oldAllDay = a->AllDay();
  // Restoring runs with tracking paused and leaves the stored state alone.
  auto restore = [&] {
    TqkTrackingPause pause(a);
    a->MoveTo(oldStartDate, oldEndDate, oldStartTime, oldEndTime, false);
    a->SetAllDay(oldAllDay);
  };
  // The appointment is in edit state only for the move itself.
  a->SetState(isEdit);
  bool ok = a->MoveTo(Floor(start), Floor(end), TimeText(start), TimeText(end), true);
  a->SetState(isBrowse);
  // The all-day state changes only after the move succeeded.
  if (ok && allDay != a->AllDay()) ok = a->SetAllDay(allDay);
  if (!ok) {
    restore();
    return false;
  }
  // When storing fails, the old times come back and the collection reports the failure.
  if (!appointments->DoAfterEdit(a)) {
    restore();
    appointments->ReportStoreFailure();
    return false;
  }
  // The moved appointment becomes the selection.
  SelectAppointment(a);
  return true;
}

// Copies an appointment into the target resource's collection, stores the copy, then deletes the
// original. A failed store or delete leaves the original where it was.
bool TqkDayViewControl::MoveToResource(TqkAppointment* a, TqkDayViewResource* target, base::TDateTime start,
                                       base::TDateTime end, bool allDay) {
  TqkAppointments* from = a->Appointments();
  TqkAppointments* to = target->Appointments();
  if (!from || !to) return false;
  bool allow = true;
  // The source collection's callback can veto the change of resource.
  from->DoBeforeResourceChange(a, ResourceOfEvent(a), target, allow);
  if (!allow) return false;
  TqkEventList excluded;
  // A conflict in the target ends the move without a message.
  if (to->CheckConflict(a, allDay, start, end, &excluded, false).Conflict) return false;
  TqkAppointment* copy = to->NewAppointment();
  {
    // Copying and placing run with tracking paused, so only DoAfterCreate records the new
    // appointment.
    TqkTrackingPause pause(copy);
    copy->Assign(*a);
    copy->MoveTo(Floor(start), Floor(end), TimeText(start), TimeText(end), false);
    copy->SetAllDay(allDay);
  }
  // An unstored copy leaves the target, and the failure is reported.
  if (!to->DoAfterCreate(copy)) {
    to->RemoveEvent(copy);
    to->ReportStoreFailure();
    return false;
  }
  // If the original cannot be deleted, the copy goes through DoBeforeDelete and leaves the target,
  // so the appointment exists only once.
  if (!from->DeleteItem(a, false, true)) {
    bool undo = true;
    to->DoBeforeDelete(copy, undo);
    to->RemoveEvent(copy);
    return false;
  }
  to->DoAfterResourceChange(copy);
  // The original no longer exists, so the copy becomes the selection.
  SelectAppointment(copy);
  return true;
}

// --- resizing -----------------------------------------------------------------------

void TqkDayViewControl::UpdateResize(TqkDayViewGrid* grid, const QPoint& point) {
  TqkAppointment* a = FPressAppt;
  // Only the grid where the resize began tracks the pointer.
  if (!a || grid != FPressGrid) return;
  const QRect area = grid->CellArea();
  // Above the slot area the view scrolls up one row.
  if (point.y() < area.top()) Scroll(srLineUp);
  const auto items = grid->ItemsOf(a);
  if (items.empty()) return;
  const TqkTimeSlots& timeSlots = grid->Slots();
  const int rows = timeSlots.RowCount();
  const int rowHeight = grid->RowHeight();
  if (FMode == mmResizeTop) {
    // The start can only move within the appointment's start day.
    const base::TDateTime startDay = Floor(a->StartDate());
    int row = grid->RowAt(QPoint(point.x(), std::clamp(point.y(), area.top(), area.bottom())));
    if (row < 0) return;
    // Never below the last row the appointment covers on its start day.
    const base::TDateTime end = a->EndDateTime();
    // The end row caps how far the start may go down. For an appointment ending the same day, the
    // cap is the row before the one RowOfMinute gives for the end minute; otherwise it is the last
    // row.
    const int lastRow = Floor(end) == startDay ? timeSlots.RowOfMinute(MinuteOfDay(end), true) - 1 : rows - 1;
    if (row > lastRow) return;
    // The start snaps to the top of the row under the pointer.
    FResizeStart = DayPlusMinutes(startDay, timeSlots.RowMinute(row));
    FResizeEnd = end;
  } else {
    // The bottom edge moves on the last day the appointment is drawn on.
    const TqkPlacedItem* last = items.back();
    const QRect box = grid->ScreenRect(*last);
    // The pointer has to be below the box's first row, so the box never shrinks under one row.
    if (point.y() <= box.top() + rowHeight - 3) return;
    const base::TDateTime day = grid->Days()[static_cast<size_t>(last->DayIndex)].Date;
    const base::TDateTime start = a->StartDateTime();
    // On its start day, the end cannot go above the start's row; on later days it may go up to row
    // 0.
    const int firstRow = Floor(start) == day ? timeSlots.RowOfMinute(MinuteOfDay(start), false) : 0;
    // The nearest row boundary to the pointer.
    const int y = std::clamp(point.y() + rowHeight / 2, area.top(), area.bottom());
    int boundary = grid->RowAt(QPoint(point.x(), y));
    if (boundary < 0) boundary = rows;
    // Past the last row, the end goes to the end of the day.
    if (point.y() + rowHeight / 2 > grid->RowBottom(rows - 1)) boundary = rows;
    if (boundary >= rows) {
      // The end of the day.
      FResizeEnd = DayPlusMinutes(day, MinutesPerDay - 1);
    } else {
      // The end must stay below the start's row.
      if (boundary <= firstRow) return;
      FResizeEnd = DayPlusMinutes(day, timeSlots.RowMinute(boundary));
    }
    FResizeStart = start;
  }
  grid->SetResizePreview(a, FResizeStart, FResizeEnd);
}

void TqkDayViewControl::FinishResize() {
  TqkAppointment* a = FPressAppt;
  const base::TDateTime start = FResizeStart, end = FResizeEnd;
  FMode = mmResizeTop;  // so that CancelInteraction leaves the busy state
  CancelInteraction();
  // An unchanged span stores nothing.
  if (!a || (start == a->StartDateTime() && end == a->EndDateTime())) return;
  // Resizing is stored through the same path as a drag, keeping the all-day state.
  MoveAppointment(a, start, end, a->AllDay());
  RelayoutAll();
}

// --- keys -----------------------------------------------------------------------------

void TqkDayViewControl::SetCurrentDay(TqkDayViewGrid* grid, base::TDateTime day, int row) {
  const int index = grid->DayIndexOf(day);
  // A day that is not shown changes nothing, not even the control date.
  if (index < 0) return;
  int number = index;
  if (IsDayMode(FViewKind)) {
    // A row of -1 keeps the current row, or row 0 when there is none.
    const int r = std::clamp(row < 0 ? std::max(grid->CurrentRow(), 0) : row, 0, grid->SlotRowCount() - 1);
    // Day-mode cells are numbered column by column: with 48 rows, day 2 and row 18 give 2*48+18 =
    // 114.
    number = index * grid->RowCount() + r;
    EnsureRowVisible(grid, r);
  }
  grid->SetCurrentNumber(number);
  // The selection shrinks to that one cell.
  grid->SetSelection(number, number);
  SetControlDate(day);
}

void TqkDayViewControl::EnsureRowVisible(TqkDayViewGrid* grid, int row) {
  if (!IsDayMode(FViewKind)) return;
  const QRect area = grid->CellArea();
  // Scrolls by exactly the overflow: a row whose top is 20 pixels above the cell area scrolls up
  // 20.
  const int top = grid->RowTop(row);
  const int bottom = grid->RowBottom(row);
  if (top < area.top()) Scroll(srThumb, std::max(ScrollPosition() - (area.top() - top), 0));
  else if (bottom > area.bottom() + 1)
    Scroll(srThumb, std::min(ScrollPosition() + (bottom - area.bottom() - 1), ScrollRange()));
}

void TqkDayViewControl::GridKeyDown(TqkCustomGrid* base, QKeyEvent* event, bool& handled) {
  // Only day-view grids are handled; any other grid leaves handled untouched.
  auto* grid = qobject_cast<TqkDayViewGrid*>(base);
  if (!grid) return;
  // A key in a grid makes its resource current.
  if (TqkDayViewResource* r = ResourceOfGrid(grid)) SetSelectedIndex(IndexOfResource(r));
  const int key = event->key();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // Keys count as handled unless a later step clears the flag, letting the grid act.
  handled = true;
  switch (key) {
    // Enter opens the selection, or creates with the option set, or explains what to do.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FSelected) OpenSelected();
      else if (FOptions & dvoNewApptOnEnterKey) NewAppointment();
      else Prompt().Information(QString::fromLatin1(kSelectToEdit));
      return;
    case Qt::Key_Insert: NewAppointment(); return;
    case Qt::Key_Delete:
      if (FSelected) DeleteSelected();
      return;
    default: break;
  }
  // Ctrl+Left and Ctrl+Right step one resource, Ctrl+Up goes to the first and Ctrl+Down to the
  // last.
  if (ctrl && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
    const int last = ResourceCount() - 1;
    int index = FSelectedResource;
    if (key == Qt::Key_Left) index = std::max(index - 1, 0);
    else if (key == Qt::Key_Right) index = std::min(index + 1, last);
    else if (key == Qt::Key_Up) index = 0;
    else index = last;
    SelectResource(index);
    return;
  }
  // With an appointment selected, Home, End, Up and Down step through appointments instead of
  // moving the cell.
  if (FSelected && !ctrl &&
      (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down)) {
    NavigateAppointments(key);
    return;
  }
  if (IsDayMode(FViewKind)) KeyInDayModes(grid, event, handled);
  else KeyInCellModes(grid, event, handled);
}

void TqkDayViewControl::KeyInDayModes(TqkDayViewGrid* grid, QKeyEvent* event, bool& handled) {
  const int key = event->key();
  // Left and Right within the shown days are left to the grid, as is every other key.
  handled = false;
  if (key != Qt::Key_Left && key != Qt::Key_Right) return;
  TCell* cell = grid->CurrentCell();
  if (!cell) return;
  const bool left = key == Qt::Key_Left;
  const int column = cell->Column;
  const int row = cell->Row;
  // Inside the shown days the grid moves the cell, and any selection is dropped.
  if ((left && column > 0) || (!left && column < grid->DayCount() - 1)) {
    if (FSelected) SelectAppointment(nullptr);
    return;  // the grid moves within the shown days
  }
  handled = true;
  SelectAppointment(nullptr);
  // At an edge the view pages by the shown day count; the work week adds 2, so 5 days step 7 and
  // stay on weekdays.
  const int step = FShown.Count + (FViewKind == vk5Days ? 2 : 0);
  ShiftView(left ? -step : step);
  // After paging left the cursor lands on the first shown day, after paging right on the last,
  // keeping the row.
  SetCurrentDay(grid, left ? FShown.First : FShown.Last(), row);
}

void TqkDayViewControl::KeyInCellModes(TqkDayViewGrid* grid, QKeyEvent* event, bool& handled) {
  const int key = event->key();
  // Non-arrow keys go back to the grid.
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
    handled = false;
    return;
  }
  SelectAppointment(nullptr);
  TCell* cell = grid->CurrentCell();
  // The index counts days from the first shown day; without a cell it comes from the control date,
  // or 0 when that date is not shown.
  const int index = cell ? cell->Number : std::max(grid->DayIndexOf(FControlDate), 0);
  int delta = 0;
  if (FViewKind == vk7Days) {
    // The week mode's left and right step comes from WeekModeHorizontalStep, and up and down move
    // one day. The month mode moves one day sideways and seven vertically.
    if (key == Qt::Key_Left || key == Qt::Key_Right) delta = WeekModeHorizontalStep(index, key == Qt::Key_Left ? -1 : 1);
    else delta = key == Qt::Key_Up ? -1 : 1;
  } else {
    if (key == Qt::Key_Left || key == Qt::Key_Right) delta = key == Qt::Key_Left ? -1 : 1;
    else delta = key == Qt::Key_Up ? -7 : 7;
  }
  // FShown.First + index is the current day, so the target is that day plus the step.
  const base::TDateTime target = FShown.First + index + delta;
  if (!FShown.Contains(target)) {
    // Leaving the shown days: the week mode pages the week, the month mode
    // scrolls one week.
    ShiftView(delta < 0 ? -7 : 7);
  }
  // When the target is still not shown after the shift, SetCurrentDay leaves the cell as it was.
  SetCurrentDay(grid, target);
}

void TqkDayViewControl::NavigateAppointments(int key) {
  // Navigation stays within the selected appointment's resource.
  TqkDayViewResource* resource = ResourceOfEvent(FSelected);
  if (!resource) return;
  // The event index: one entry per covered day, by day, then start.
  struct TEntry {
    TqkAppointment* Appointment;
    base::TDateTime Day;
  };
  std::vector<TEntry> entries;
  TqkAppointments* appointments = resource->Appointments();
  for (int i = 0; i < appointments->Count(); ++i) {
    TqkAppointment* a = appointments->Appointment(i);
    if (!a->Visible()) continue;
    // An appointment drawn on several days appears once for each day.
    for (const auto& item : a->DrawItems()) entries.push_back({a, item->Day});
  }
  if (entries.empty()) return;
  // The stable sort keeps collection order among entries with the same day and start.
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& x, const TEntry& y) {
    if (x.Day != y.Day) return x.Day < y.Day;
    return x.Appointment->StartDateTime() < y.Appointment->StartDateTime();
  });
  int current = -1;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // The current entry is the selected appointment's first entry, or its entry on the control
    // date when it has one there.
    if (entries[static_cast<size_t>(i)].Appointment == FSelected &&
        (current < 0 || entries[static_cast<size_t>(i)].Day == FControlDate))
      current = i;
  }
  const int last = static_cast<int>(entries.size()) - 1;
  int next = current;
  const bool wrap = FOptions & dvoApptNavigateWrap;
  switch (key) {
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    // At either end, Up and Down stop unless wrapping is on, in which case they jump to the other
    // end.
    case Qt::Key_Up: next = current > 0 ? current - 1 : (wrap ? last : 0); break;
    case Qt::Key_Down: next = current < last ? current + 1 : (wrap ? 0 : last); break;
    default: return;
  }
  // The clamp keeps -1 (selection not found) on the first entry.
  const TEntry& entry = entries[static_cast<size_t>(std::clamp(next, 0, last))];
  // An entry outside the shown range moves the view to it first.
  if (!FShown.Contains(entry.Day)) GoToDate(entry.Day);
  SelectAppointment(entry.Appointment);
  SetControlDate(entry.Day);
  if (TqkDayViewGrid* grid = resource->Grid(); grid && IsDayMode(FViewKind) && !entry.Appointment->AllDay()) {
    const base::TDateTime start = entry.Appointment->StartDateTime();
    // The row to show is the start's row when the appointment starts that day, else row 0.
    const int row = Floor(start) == entry.Day ? grid->Slots().RowOfMinute(MinuteOfDay(start), false) : 0;
    EnsureRowVisible(grid, row);
  }
}

// --- context menu --------------------------------------------------------------------

QAction* TqkDayViewControl::AddMenuAction(QMenu* menu, const char* name, const QString& caption,
                                          std::function<void()> handler) {
  // Each handler runs inside GuardHandler with the action's name as context, so errors reach the
  // error sink. PrepareMenu later finds the action by that object name.
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, [this, handler, name] {
    GuardHandler(this, name, ErrorSink(), handler);
  });
  return action;
}

void TqkDayViewControl::BuildMenu() {
  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("mnuAppointment"));
  // Creates from the selected cells, or the current cell when none are selected, on the grid the
  // menu opened on. A template chooser that is cancelled ends it.
  auto newFromSelection = [this](bool shared, bool fromTemplate) {
    TqkDayViewGrid* grid = FMenuGrid ? FMenuGrid.data() : DrivingGrid();
    TqkDayViewResource* resource = ResourceOfGrid(grid);
    if (!grid || !resource) return;
    TqkAppointments* appointments = resource->Appointments();
    if (fromTemplate && !appointments->ChooseTemplate(true, -1)) return;
    std::vector<TCell*> cells = grid->SelectedCells();
    if (cells.empty() && grid->CurrentCell()) cells.push_back(grid->CurrentCell());
    if (cells.empty()) return;
    base::TDateTime start = 0, end = 0;
    if (IsDayMode(FViewKind)) {
      // Day modes span from the first cell's slot to the end of the last cell's row.
      start = grid->SlotDateTime(cells.front()->Column, cells.front()->Row);
      end = DayPlusMinutes(grid->Days()[static_cast<size_t>(cells.back()->Column)].Date,
                           grid->Slots().RowMinute(cells.back()->Row + 1));
    } else {
      // Cell modes span from the first day's day-begins minute to the last day's day-ends minute,
      // as an all-day entry.
      start = DayPlusMinutes(Floor(cells.front()->Value), grid->DayBeginsMinute());
      end = DayPlusMinutes(Floor(cells.back()->Value), grid->DayEndsMinute());
    }
    QString type = grid->DefaultEventType;
    if (type.isEmpty()) type = appointments->EventTypes().DefaultApptTypeName();
    SetBusy(true);
    // The template index is passed only when creating from a template and a template list exists;
    // otherwise -1.
    TqkAppointment* created = appointments->CreateAppointment(
        TimeText(start), TimeText(end), Floor(start), Floor(end), QString(), type, true, !IsDayMode(FViewKind),
        fromTemplate, fromTemplate ? appointments->TemplateList() ? appointments->TemplateList()->CurrentIndex() : -1 : -1,
        shared, true);
    SetBusy(false);
    RelayoutAll();
    if (created) SelectAppointment(created);
  };
  AddMenuAction(FMenu, "mnuNew", QStringLiteral("&New"), [this] { NewAppointment(false); });
  AddMenuAction(FMenu, "mnuNewAllDay", QStringLiteral("New Allday &Event"), [this] { NewAppointment(true); });
  AddMenuAction(FMenu, "mnuNewShare", QStringLiteral("New S&hared Appointment"),
                [newFromSelection] { newFromSelection(true, false); });
  AddMenuAction(FMenu, "mnuNewFromTemplate", QStringLiteral("New Appointment from Template..."),
                [newFromSelection] { newFromSelection(false, true); });
  AddMenuAction(FMenu, "mnuOpen", QStringLiteral("&Open"), [this] { OpenSelected(); });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
  AddMenuAction(FMenu, "mnuCut", QStringLiteral("Cu&t"), [this] {
    if (TqkAppointments* a = FSelected ? FSelected->Appointments() : nullptr) a->CutToClipboard(FSelected);
    RelayoutAll();
  });
  AddMenuAction(FMenu, "mnuCopy", QStringLiteral("&Copy"), [this] {
    if (TqkAppointments* a = FSelected ? FSelected->Appointments() : nullptr) a->CopyToClipboard(FSelected);
  });
  AddMenuAction(FMenu, "mnuPaste", QStringLiteral("&Paste"), [this] {
    TqkAppointments* a = Appointments();
    if (!a) return;
    // With the paste-at-cursor option, the pasted appointment takes the current row's time.
    FClipboard.UsePasteTime = (FOptions & dvoPasteApptAtCursor) != 0;
    FClipboard.PasteTime = SelectedStartTime();
    if (TqkAppointment* pasted = a->PasteFromClipboard()) SelectAppointment(pasted);
    RelayoutAll();
  });
  AddMenuAction(FMenu, "mnuDelete", QStringLiteral("&Delete"), [this] { DeleteSelected(); });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
  AddMenuAction(FMenu, "mnuShare", QStringLiteral("&Share..."), [this] {
    if (TqkAppointments* a = FSelected ? FSelected->Appointments() : nullptr) a->ShareEvent(FSelected);
    RelayoutAll();
  });
  AddMenuAction(FMenu, "mnuComplete", QStringLiteral("Co&mplete"), [] {});
  AddMenuAction(FMenu, "mnuAttachments", QStringLiteral("&Attachments..."), [this] {
    TqkAppointment* a = FSelected;
    if (!a || !a->Appointments()) return;
    TqkAttachmentList copy;
    copy.Assign(a->Attachments());
    if (!a->Appointments()->Services().GetDialogs().EditAttachments(copy)) return;
    bool allow = true;
    a->Appointments()->DoBeforeEdit(a, allow);
    if (allow && a->SetAttachments(copy) && !a->Appointments()->DoAfterEdit(a)) a->Appointments()->ReportStoreFailure();
  });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep3"));
  AddMenuAction(FMenu, "mnuPrint", QStringLiteral("Pr&int..."), [this] {
    if (OnPrint) OnPrint();
  });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep4"));
  AddMenuAction(FMenu, "mnuGoToToday", QStringLiteral("Go to toda&y"), [this] { GoToToday(); });
  AddMenuAction(FMenu, "mnuGoToDate", QStringLiteral("&Go to date..."), [this] { GoToDateDialog(); });
  AddMenuAction(FMenu, "mnuJump", QStringLiteral("&Jump to..."), [this] { QuickJumpDialog(); });
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep5"));

  // Resource entries are added to this submenu each time PrepareMenu runs, below its separator.
  QMenu* resources = FMenu->addMenu(QStringLiteral("&Resources"));
  resources->setObjectName(QStringLiteral("mnuResourcesMenu"));
  resources->menuAction()->setObjectName(QStringLiteral("mnuResources"));
  AddMenuAction(resources, "mnuEditResource", QStringLiteral("Edit Resource..."), [] {});
  resources->addSeparator();

  QMenu* view = FMenu->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("mnuViewMenu"));
  view->menuAction()->setObjectName(QStringLiteral("mnuView"));
  // One checkable entry per fixed view kind; PrepareMenu checks the current one.
  const struct {
    const char* Name;
    const char* Caption;
    TViewKind Kind;
  } kinds[] = {{"mnuView1Day", "&1 Day", vk1Day},
               {"mnuViewWorkWeek", "&Work Week (5 Days)", vk5Days},
               {"mnuViewWeek", "Wee&k (7 Days)", vk7Days},
               {"mnuViewMonth", "&Month", vkMonth}};
  for (const auto& k : kinds) {
    const TViewKind kind = k.Kind;
    AddMenuAction(view, k.Name, QString::fromLatin1(k.Caption), [this, kind] { SetViewKind(kind); })->setCheckable(true);
  }
  view->addSeparator();
  AddMenuAction(view, "mnuViewCustom", QStringLiteral("&Custom Date Range..."), [this] { SetViewKind(vkCustom); })
      ->setCheckable(true);

  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSepScale"));
  // One scale entry per interval from Min60 to Min1, named mnuScale plus its slot minutes so
  // PrepareMenu can rebuild the same name.
  for (int i = Min60; i <= Min1; ++i) {
    const auto intervals = static_cast<TIntervals>(i);
    const QByteArray name = "mnuScale" + QByteArray::number(cal::SlotMinutes(intervals));
    QAction* action = FMenu->addAction(IntervalsCaption(intervals));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, intervals] {
      GuardHandler(this, "TqkDayViewControl.Intervals", ErrorSink(), [&] { SetIntervals(intervals); });
    });
  }
  FMenu->addSeparator()->setObjectName(QStringLiteral("mnuSepHide"));
  AddMenuAction(FMenu, "mnuHideOffHrs", QStringLiteral("Hide non-working hours"), [this] {
    SetHideOffHrs(!FHideOffHrs);
  })->setCheckable(true);
}

void TqkDayViewControl::PrepareMenu(bool onTimeBar) {
  // findChild searches the submenus too, so View and Resources entries are found by name.
  auto find = [this](const char* name) { return FMenu->findChild<QAction*>(QString::fromLatin1(name)); };
  struct TItem {
    const char* Name;
    TqkVisibleMenuItem Member;
  };
  static const TItem items[] = {
      {"mnuNew", vmiNew},         {"mnuNewAllDay", vmiNewAllDay}, {"mnuNewShare", vmiNewShare},
      {"mnuNewFromTemplate", vmiNewFromTemplate}, {"mnuOpen", vmiOpen}, {"mnuDelete", vmiDelete},
      {"mnuCut", vmiCut},         {"mnuCopy", vmiCopy},           {"mnuPaste", vmiPaste},
      {"mnuComplete", vmiComplete}, {"mnuGoToToday", vmiGoToToday}, {"mnuGoToDate", vmiGoToDate},
      {"mnuJump", vmiJump},       {"mnuView", vmiView},           {"mnuResources", vmiResources},
      {"mnuEditResource", vmiEditResource}, {"mnuPrint", vmiPrint}, {"mnuAttachments", vmiAttachment},
      {"mnuShare", vmiShare},
  };
  for (const TItem& item : items) {
    // Visibility follows the VisibleMenuItems flags, and a menu opened on the time bar hides them
    // all.
    if (QAction* action = find(item.Name)) action->setVisible(!onTimeBar && (VisibleMenuItems & item.Member));
  }
  // Never in this menu; and what this control cannot do stays hidden.
  find("mnuComplete")->setVisible(false);
  if (!OnPrint) find("mnuPrint")->setVisible(false);
  find("mnuEditResource")->setVisible(false);
  // Sharing needs more than one resource.
  find("mnuNewShare")->setVisible(find("mnuNewShare")->isVisible() && ResourceCount() > 1);
  find("mnuShare")->setVisible(find("mnuShare")->isVisible() && ResourceCount() > 1);
  for (const char* name : {"mnuSep1", "mnuSep2", "mnuSep3", "mnuSep4", "mnuSep5", "mnuSepScale"}) {
    if (QAction* sep = find(name)) sep->setVisible(!onTimeBar);
  }
  for (int i = Min60; i <= Min1; ++i) {
    const QByteArray name = "mnuScale" + QByteArray::number(cal::SlotMinutes(static_cast<TIntervals>(i)));
    QAction* action = find(name.constData());
    // Scale entries show only on the time bar, with the current interval checked.
    action->setVisible(onTimeBar);
    action->setChecked(FTimeBar.Intervals == i);
  }
  find("mnuSepHide")->setVisible(onTimeBar);
  find("mnuHideOffHrs")->setVisible(onTimeBar);
  find("mnuHideOffHrs")->setChecked(FHideOffHrs);

  const TqkAppointment* a = FSelected;
  // An appointment counts as read-only when it or its resource is.
  const bool readOnly = a && (a->Readonly() || (ResourceOfEvent(a) && ResourceOfEvent(a)->Readonly()));
  // New entries are enabled only with nothing selected.
  for (const char* name : {"mnuNew", "mnuNewAllDay", "mnuNewShare", "mnuNewFromTemplate"})
    find(name)->setEnabled(a == nullptr);
  find("mnuOpen")->setEnabled(a != nullptr);
  find("mnuCopy")->setEnabled(a != nullptr);
  find("mnuCut")->setEnabled(a && !readOnly);
  find("mnuDelete")->setEnabled(a && !readOnly);
  // Occurrences of a series cannot be shared.
  find("mnuShare")->setEnabled(a && !readOnly && a->RecurrenceID().isEmpty());
  find("mnuPaste")->setEnabled(FClipboard.Count() > 0);
  find("mnuAttachments")->setEnabled(a && a->Attachments().Count() > 0);
  find("mnuView1Day")->setChecked(FViewKind == vk1Day);
  find("mnuViewWorkWeek")->setChecked(FViewKind == vk5Days);
  find("mnuViewWeek")->setChecked(FViewKind == vk7Days);
  find("mnuViewMonth")->setChecked(FViewKind == vkMonth);
  find("mnuViewCustom")->setChecked(FViewKind == vkCustom);
  find("mnuViewCustom")->setEnabled(FViewDialogs != nullptr);
  find("mnuGoToDate")->setEnabled(FViewDialogs != nullptr);
  find("mnuJump")->setEnabled(FViewDialogs != nullptr);

  // The resources, each checked while it is visible.
  QMenu* resources = FMenu->findChild<QMenu*>(QStringLiteral("mnuResourcesMenu"));
  for (QAction* action : resources->actions()) {
    // Entries left from the last popup carry the index property; deleteLater frees them once the
    // event loop runs.
    if (action->property("qkResourceIndex").isValid()) {
      resources->removeAction(action);
      action->deleteLater();
    }
  }
  const std::vector<TqkDayViewResource*> visible = VisibleResources();
  for (int i = 0; i < ResourceCount(); ++i) {
    TqkDayViewResource* r = DayViewResource(i);
    // Each resource gets a checkable entry, checked while its grid is visible.
    QAction* action = resources->addAction(r->Caption());
    action->setProperty("qkResourceIndex", i);
    action->setCheckable(true);
    action->setChecked(std::find(visible.begin(), visible.end(), r) != visible.end());
    // The captured index is read when the entry fires; SelectResource brings that resource into
    // view.
    connect(action, &QAction::triggered, this, [this, i] {
      GuardHandler(this, "TqkDayViewControl.ShowResource", ErrorSink(), [&] {
        SelectResource(i);
        LayoutGrids();
      });
    });
  }
}

void TqkDayViewControl::ShowPopupMenu(TqkDayViewGrid* grid, const QPoint& point) {
  // The grid and point are kept for the handlers, which create on FMenuGrid.
  FMenuGrid = grid;
  FMenuPoint = point;
  FMenuOnTimeBar = grid->OnTimeBar(point);
  PrepareMenu(FMenuOnTimeBar);
  FMenu->popup(grid->mapToGlobal(point));
}

}  // namespace cal
