// Types shared by the day view grid and the day view control: the options,
// the time bar, the shown days and the per-resource grid settings.
#pragma once

#include <QString>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/model/qkFont.h"
#include "calendar/model/qkTimeScale.h"
#include "calendar/views/qkTimeSlots.h"
#include "calendar/views/qkViewColors.h"
#include "calendar/views/qkViewKinds.h"

namespace cal {

// TqkDayViewOptions of the control, in their order.
enum TqkDayViewOption : unsigned {
  dvoNavigateResources = 1u << 0,
  dvoGradientFill = 1u << 1,
  dvoApptShadow = 1u << 2,
  dvoApptNavigateWrap = 1u << 3,
  dvoNewApptOnEnterKey = 1u << 4,
  dvoMonthViewScrollPage = 1u << 5,
  dvoApptDimOnResize = 1u << 6,
  dvoCreateApptOnCellsSelection = 1u << 7,
  dvoWeekEndColorNoChange = 1u << 8,
  dvoApptTranslucent = 1u << 9,
  dvoTimeBlockInfront = 1u << 10,
  dvoShowResourcePicker = 1u << 11,
  dvoTimeBlockShowTime = 1u << 12,
  dvoUseHighlightColorForApptSelection = 1u << 13,
  dvoPasteApptAtCursor = 1u << 14,
  dvoDropClueArrow = 1u << 15,
  dvoSortResources = 1u << 16,
  dvoRepositionResourcesOnSort = 1u << 17,
  dvoEditResourceOnDblClickCaption = 1u << 18,
};
using TqkDayViewOptions = unsigned;
inline constexpr TqkDayViewOptions DefaultDayViewOptions =
    dvoNavigateResources | dvoCreateApptOnCellsSelection | dvoShowResourcePicker | dvoDropClueArrow |
    dvoSortResources | dvoEditResourceOnDblClickCaption;

// The time bar's hour labels: a large hour with small minutes (Outlook) or
// every row's whole label.
enum THourStyle { hsOutlook, hsPlain };

// The time bar, shared by all grids of a control.
struct TqkTimeBar {
  TColor LineColor = clBtnShadow;
  TIntervals Intervals = DefaultIntervals;
  int Width = 56;  // values <= 0 are ignored by SetWidth
  TColor Color = clBtnFace;
  bool Visible = true;
  bool ShowMinutes = true;
  THourStyle HourStyle = hsOutlook;
  TColor SelectedTimeColor = clInfoBk;
  bool SelectedTimeIsShaded = true;
  void SetWidth(int value) {
    if (value > 0) Width = value;
  }
};

// One shown day of a grid.
struct TqkDayViewDay {
  TColor Color = clWindow;
  TqkFont Font;
  base::TDateTime Date = 0;
  bool Enabled = true;
};

// The grid settings a resource keeps (its DayGridProps).
struct TqkDayViewProps {
  int Days = 1;
  int DefaultRowHeight = 18;
  TColor AllDayColor = clBtnShadow;
  TColor OffHrsColor = clBtnFace;
  TColor DayHrsColor = clWindow;
  QString DayBegins = QStringLiteral("8:00 AM");
  QString DayEnds = QStringLiteral("6:00 PM");
  base::TDateTime DayViewDate = 0;
  TViewKind ViewKind = vk1Day;
  QString DefaultEventType;
  bool CompressWeekEnds = true;
};

}  // namespace cal
