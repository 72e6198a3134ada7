// TqkGridContainer: the scrolling box that hosts either one grid or one
// grid per resource side by side, with one vertical scroll bar shared by
// all of them, the drag images and cursors, quick printing and the busy
// state. The day view control derives from it.
//
// Scrolling moves no child window: each hosted grid is told the scroll
// position and draws its rows that much higher (its header stays). Keys
// reach the container first (GridKeyDown), then the grid's own handler.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/DateTime.h"
#include "calendar/model/qkColor.h"
#include "calendar/views/qkGridMath.h"
#include "calendar/views/qkCustomGrid.h"
#include "calendar/views/qkHandlerGuard.h"

class QScrollBar;
class QPagedPaintDevice;
class QKeyEvent;

namespace cal {

// The four cursors of the grids, by their resource numbers.
enum TqkGridCursor { crNoDrag = -1200, crSizeDown = -1300, crSizeUp = -1400, crDrag = -1500 };
// Made once, on first use, and kept for the life of the program.
const QCursor& GridCursor(TqkGridCursor kind);

// Quick-print scaling: 1 by printer dots per inch over the screen's, 2
// fitted to the page keeping the aspect ratio, otherwise unscaled.
enum TqkPrintScaling { psNone = 0, psDpi = 1, psFit = 2 };

class TqkGridContainer : public QWidget, public IqkGridOwner {
  Q_OBJECT

public:
  explicit TqkGridContainer(QWidget* parent = nullptr);
  ~TqkGridContainer() override;

  // The area the grids sit in, and the shared vertical scroll bar.
  QWidget* Viewport() const { return FViewport; }
  QScrollBar* VerticalScrollBar() const { return FScrollBar; }

  // --- hosted grids ---
  // Hosts `grid` (reparented into the viewport); the container does not own
  // it beyond Qt's parent-child ownership.
  void AddGrid(TqkCustomGrid* grid);
  void RemoveGrid(TqkCustomGrid* grid);
  const std::vector<TqkCustomGrid*>& Grids() const { return FGrids; }
  // Places the grids: the viewport's width divided equally, the last one
  // reaching the right edge (descendants place resource columns their way).
  virtual void LayoutGrids();

  // --- scrolling ---
  int ScrollPosition() const;
  int ScrollRange() const;
  int ScrollIncrement() const;
  // Range 0..range in pixels, one line of `increment`, one page of `page`.
  void SetScrollRange(int range, int increment, int page);
  // A stepped, thumb, top or bottom request (qkGridMath.h); false when
  // refused or nothing moved.
  bool Scroll(TScrollRequest request, int thumb = 0) override;
  // Page Up / Page Down: the position plus `delta`, clamped to the range.
  void KeyScroll(int delta) override;
  // Fired around every position change; OnBeforeScroll may refuse.
  std::function<void(bool& allow)> OnBeforeScroll;
  std::function<void()> OnAfterScroll;

  // --- state ---
  // While loading, the grids do not repaint on invalidation.
  bool Loading() const override { return FLoading; }
  void SetLoading(bool value);
  // Nested busy state: OnBusy on entering, OnIdle on leaving (never while
  // the container is being destroyed).
  void SetBusy(bool busy);
  bool Busy() const { return FBusyCount > 0; }
  std::function<void()> OnBusy;
  std::function<void()> OnIdle;
  TColor HighlightColor() const override { return FHighlightColor; }
  void SetHighlightColor(TColor value);
  // The date the control stands on; today when it was 0 at creation.
  base::TDateTime ControlDate() const { return FControlDate; }
  // Repaints the container and every hosted grid.
  void InvalidateAll();

  // Where exceptions caught in the grids' handlers are reported.
  TqkErrorSink ErrorSink() const override { return FErrorSink; }
  void SetErrorSink(TqkErrorSink sink) { FErrorSink = std::move(sink); }

  // --- keys, drag images, printing ---
  void GridKeyDown(TqkCustomGrid* grid, QKeyEvent* event, bool& handled) override {}
  // The rectangle `area` of the grid's image with a white raised frame, for
  // the image that follows the pointer while dragging.
  static QPixmap DragImage(TqkCustomGrid* grid, const QRect& area);
  // The drag cursor at `point` (grid coordinates): the no-drag cursor when
  // the pointer is more than half the grid's height above or below it.
  static const QCursor& DragCursorAt(const TqkCustomGrid* grid, const QPoint& point);
  // Every grid side by side, at the widget's size.
  QImage RenderImage();
  // One page on `device`, scaled as `scaling` says.
  void QuickPrint(QPagedPaintDevice& device, TqkPrintScaling scaling = psFit);

protected:
  void resizeEvent(QResizeEvent* event) override;
  // The scroll bar moved to `position`: every grid takes the new offset.
  virtual void ScrolledTo(int position);

  base::TDateTime FControlDate = 0;

private:
  void ApplyScroll(int position);

  QWidget* FViewport = nullptr;
  QScrollBar* FScrollBar = nullptr;
  std::vector<TqkCustomGrid*> FGrids;
  bool FLoading = false;
  int FBusyCount = 0;
  bool FDestroying = false;
  TColor FHighlightColor = static_cast<TColor>(0xFF00000Du);  // clHighlight
  TqkErrorSink FErrorSink;
  bool FApplying = false;
};

}  // namespace cal
