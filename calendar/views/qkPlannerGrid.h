// TqkPlannerGrid: the year planner. One row per month of the view, the
// 37 weekday-aligned day columns of the day grid, coloured bars for its
// multi-day events, and the key of event types below (qkPlannerGridLayout.h
// holds the arithmetic and the event file). Its events are its own list,
// not the appointments of the model; with IniFile set they are read from
// and written to that file.
//
// Input:
//   press    a bar -> its event selected; a key entry -> that type selected;
//            the year buttons -> Year -1 / +1; a day -> day selection starts
//   move     dragging extends the day selection; over a bar the hand cursor
//            and the event's hint, over a day its date
//   release  more than one day selected -> a new event over them (editor)
//   double   a bar -> its editor; the key -> "Planner Key"; a selected day
//            -> a one-day event; a month name -> an event over the month
//   menu     "Create Event...", "Edit Event...", "Delete Event...", and the
//            seven views
// The editor and the key dialog come from the editors layer through
// IqkPlannerDialogs; messages go through the injected prompt.
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "calendar/model/qkPrompt.h"
#include "calendar/views/qkCustomDayGrid.h"
#include "calendar/views/qkPlannerGridLayout.h"
#include "calendar/views/qkWidgetPrompt.h"

class QMenu;

namespace cal {

class TqkPlannerGrid;

// The texts of the event editor.
struct TEventCaptions {
  QString EditorCaption = QStringLiteral("Event Editor");
  QString SelectEventPrompt = QStringLiteral("Select an event type from below:");
  QString Description = QStringLiteral("Description");
  QString EventType = QStringLiteral("Event type");
  QString Notes = QStringLiteral("Notes");
  QString StartDate = QStringLiteral("From");
  QString EndDate = QStringLiteral("Until");
  QString DayCount = QStringLiteral("Days");
  QString Category = QStringLiteral("Category");
  QString Confidential = QStringLiteral("Confidential");
  QString ButtonOK = QStringLiteral("&OK");
  QString ButtonCancel = QStringLiteral("&Cancel");
};

// The planner's dialogs (the editors layer implements them); true for OK.
class IqkPlannerDialogs {
public:
  virtual ~IqkPlannerDialogs() = default;
  // "Event Editor" on `event` (a copy: written back by the grid on OK).
  virtual bool EditEvent(QWidget* parent, const TqkPlannerGrid& grid, TPlannerEvent& event) = 0;
  // "Planner Key" on `types` (a copy: written back by the grid on OK).
  virtual bool EditKey(QWidget* parent, const TqkPlannerGrid& grid, std::vector<TEventType>& types) = 0;
};

class TqkPlannerGrid : public TqkCustomDayGrid {
  Q_OBJECT

public:
  explicit TqkPlannerGrid(QWidget* parent = nullptr);
  ~TqkPlannerGrid() override;

  // --- what the grid is given ---
  void SetPrompt(TqkPrompt* prompt) { FPrompt = prompt; }
  void SetSound(TqkSoundSink* sound) { FSound = sound; }
  void SetDialogs(IqkPlannerDialogs* dialogs) { FDialogs = dialogs; }

  // --- settings ---
  TPlannerView PlannerView() const { return FView; }
  // Repaints and fires OnViewChange when it changes.
  void SetPlannerView(TPlannerView view);
  int EventsPanelHeight() const { return FEventsPanelHeight; }
  void SetEventsPanelHeight(int value);
  int DefMarkersPerDay() const { return FMarkersPerDay; }
  void SetDefMarkersPerDay(int value);
  bool EventMarkerFlat = false;
  bool EventKeyEditor = true;
  bool SaveSettingsToIni = true;
  TColor HeadingColor = clBtnFace;
  TColor MonthHeadingColor = clBtnFace;
  TEventCaptions EventCaptions;
  std::vector<TEventType> EventTypes = DefaultEventTypes();
  std::vector<TEventCategory> EventCategories;
  int SelectedType() const { return FSelectedType; }
  void SetSelectedType(int index);

  // --- the file ---
  QString IniFile() const { return FIniFile; }
  // Sets the file and loads it: the events, the year of the first one, and
  // the types when SaveSettingsToIni is on. False (reported) when the file
  // exists but cannot be read.
  bool SetIniFile(const QString& fileName);
  // Writes the events (and the types with SaveSettingsToIni) to IniFile;
  // true without a file. A failed write is reported and answers false.
  bool SaveToIni();

  // --- events ---
  const std::vector<TPlannerEvent>& Events() const { return FEvents; }
  void SetEvents(std::vector<TPlannerEvent> events);
  int SelectedEvent() const { return FSelectedEvent; }
  void SelectEvent(int index);
  // A new event from `from` to `until` (whole days) of the selected type:
  // refused with a beep and "Starting date cannot be after ending date!"
  // when from > until, or by OnPlannerEventBeforeNew; with `edit` the editor
  // opens and Cancel there removes the event again. Answers its index, -1
  // when it was not made.
  int CreateEvent(base::TDateTime from, base::TDateTime until, bool edit = true);
  // The editor on event `index`; true when it was saved.
  bool EditEvent(int index);
  // Asks "Are you sure you want to delete the selected event?" first.
  bool DeleteEvent(int index);
  // "Planner Key" on the types; true for OK.
  bool EditKey();

  // --- layout and painting ---
  TqkPlannerGridLayout PlannerLayout() const;
  TqkPlannerGridLayout PlannerLayout(QSize size) const;
  std::vector<TPlannerBar> Bars() const { return PlannerLayout().Bars(FEvents); }
  // Draws the whole planner into `target` (screen and printer alike).
  void Paint(QPainter& painter, const QRect& target);
  // The colours of event `index`'s bar and text (its type's).
  TColor EventColor(const TPlannerEvent& event) const;
  TColor EventFontColor(const TPlannerEvent& event) const;
  QString TypeCaption(int typeIndex) const;
  QMenu* PopupMenu() const { return FMenu; }

  // --- notifications (fired only when set) ---
  std::function<void(TqkPlannerGrid&)> OnViewChange;
  std::function<void(TqkPlannerGrid&, int x, int y, const TPlannerEvent* event)> OnEventMouseMove;
  std::function<void(TqkPlannerGrid&, int index)> OnPlannerEventClick;
  std::function<void(TqkPlannerGrid&, bool& canCreate)> OnPlannerEventBeforeNew;
  std::function<void(TqkPlannerGrid&, int index)> OnPlannerEventAfterNew;
  std::function<void(TqkPlannerGrid&, int index, bool& canEdit)> OnPlannerEventBeforeEdit;
  std::function<void(TqkPlannerGrid&, int index)> OnPlannerEventAfterEdit;
  std::function<void(TqkPlannerGrid&, int index, bool& canDelete)> OnPlannerEventBeforeDelete;
  std::function<void(TqkPlannerGrid&)> OnPlannerEventAfterDelete;

signals:
  void EventsChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildMenu();
  void PrepareMenu();
  TqkPrompt& Prompt();
  TqkSoundSink& Sound();
  void Changed();
  std::pair<base::TDateTime, base::TDateTime> SelectedSpan() const;

  TPlannerView FView = pvYear;
  int FEventsPanelHeight = 120;
  int FMarkersPerDay = 2;
  int FSelectedType = 0;
  int FSelectedEvent = -1;
  std::vector<TPlannerEvent> FEvents;
  QString FIniFile;
  TqkPrompt* FPrompt = nullptr;
  TqkSoundSink* FSound = nullptr;
  TqkWidgetPrompt FOwnPrompt;
  TqkWidgetSound FOwnSound;
  IqkPlannerDialogs* FDialogs = nullptr;
  QMenu* FMenu = nullptr;
  // Day selection by dragging.
  bool FSelecting = false;
  base::TDateTime FAnchor = 0;
};

}  // namespace cal
