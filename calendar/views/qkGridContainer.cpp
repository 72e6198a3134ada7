/*
 * Hosts one or more grid widgets side by side in a viewport next to one shared vertical scroll
 * bar, and keeps their scroll offsets in step. The bar's step and page actions are rewritten
 * through ScrollTarget so that they snap at the ends. Each value change then runs through
 * GuardHandler into ApplyScroll. ApplyScroll asks OnBeforeScroll, which may veto the change;
 * otherwise ScrolledTo gives every grid the new offset and OnAfterScroll follows. The container
 * also keeps a nested busy count and the loading and highlight state, and it renders all grids
 * into one image for drag feedback and quick printing.
 */
#include "calendar/views/qkGridContainer.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "calendar/views/qkCustomGrid.h"

namespace cal {

// Each cursor is a function-local static, built on the first call and then returned by reference;
// a value outside the four cases falls through to the drag cursor.
const QCursor& GridCursor(TqkGridCursor kind) {
  static const QCursor noDrag(Qt::ForbiddenCursor);
  static const QCursor sizeDown(Qt::SizeVerCursor);
  static const QCursor sizeUp(Qt::SizeVerCursor);
  static const QCursor drag(Qt::DragMoveCursor);
  switch (kind) {
    case crNoDrag: return noDrag;
    case crSizeDown: return sizeDown;
    case crSizeUp: return sizeUp;
    case crDrag: return drag;
  }
  return drag;
}

TqkGridContainer::TqkGridContainer(QWidget* parent) : QWidget(parent) {
  resize(400, 300);
  FViewport = new QWidget(this);
  FViewport->setObjectName(QStringLiteral("pnlGrids"));
  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setObjectName(QStringLiteral("sbVertical"));
  FScrollBar->setTracking(true);
  FScrollBar->setRange(0, 0);
  FScrollBar->setSingleStep(18);
  // Qt emits actionTriggered after it has moved the slider position but before it sets the value.
  // Overwriting the slider position here therefore replaces Qt's own step with the snapped target.
  // When ScrollTarget answers nothing, the handler puts back the current value, so the bar does
  // not move. Other actions, such as dragging the thumb, keep Qt's position.
  connect(FScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
    // The bar's own steps follow the snapping rules of the grids.
    TScrollRequest request;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: request = srLineDown; break;
      case QAbstractSlider::SliderSingleStepSub: request = srLineUp; break;
      case QAbstractSlider::SliderPageStepAdd: request = srPageDown; break;
      case QAbstractSlider::SliderPageStepSub: request = srPageUp; break;
      default: return;
    }
    const auto target = ScrollTarget(ScrollPosition(), ScrollRange(), ScrollIncrement(), request);
    FScrollBar->setSliderPosition(target ? *target : ScrollPosition());
  });
  // Every value change, whether from the bar, Scroll or KeyScroll, passes through here, so any
  // exception thrown from a grid's offset handling is caught and reported instead of escaping into
  // the event loop.
  connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
    GuardHandler(this, "TqkGridContainer.Scroll", FErrorSink, [&] { ApplyScroll(value); });
  });
  // Drops the time fraction, so the control date is today at midnight.
  FControlDate = std::floor(base::Date());
}

// Once this flag is set, SetBusy stays silent for any child that changes the busy state while
// QWidget tears down the children.
TqkGridContainer::~TqkGridContainer() { FDestroying = true; }

// Null and already hosted grids are ignored. A new grid takes the current offset, so its rows line
// up with the grids already shown.
void TqkGridContainer::AddGrid(TqkCustomGrid* grid) {
  if (!grid || std::find(FGrids.begin(), FGrids.end(), grid) != FGrids.end()) return;
  grid->setParent(FViewport);
  grid->SetScrollOffset(ScrollPosition());
  grid->show();
  FGrids.push_back(grid);
  LayoutGrids();
}

// The grid is only taken off the list; its parent stays the viewport. Removing a grid that is not
// hosted only lays out again.
void TqkGridContainer::RemoveGrid(TqkCustomGrid* grid) {
  FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), grid), FGrids.end());
  LayoutGrids();
}

// Example: a 100-pixel viewport holding 3 grids gives each 33 pixels, at x = 0, 33 and 66. The
// last one gets 100 - 66 = 34, so the rounding remainder goes to it. Widths never drop below 1.
void TqkGridContainer::LayoutGrids() {
  const int count = static_cast<int>(FGrids.size());
  if (count == 0) return;
  const int width = FViewport->width();
  const int each = width / count;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    const int w = i == count - 1 ? width - x : each;
    FGrids[static_cast<size_t>(i)]->setGeometry(x, 0, std::max(w, 1), FViewport->height());
    x += each;
  }
}

void TqkGridContainer::resizeEvent(QResizeEvent*) {
  // A hidden bar takes no width, and the viewport keeps at least 1 pixel.
  const int barWidth = FScrollBar->isHidden() ? 0 : FScrollBar->sizeHint().width();
  FViewport->setGeometry(0, 0, std::max(width() - barWidth, 1), height());
  if (!FScrollBar->isHidden()) FScrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
  LayoutGrids();
}

// --- scrolling ---

int TqkGridContainer::ScrollPosition() const { return FScrollBar->value(); }
int TqkGridContainer::ScrollRange() const { return FScrollBar->maximum(); }
// At least 1, so a stepped request always has a nonzero step.
int TqkGridContainer::ScrollIncrement() const { return std::max(FScrollBar->singleStep(), 1); }

void TqkGridContainer::SetScrollRange(int range, int increment, int page) {
  // setRange may clamp the value. The blocker stops that clamp from reaching the valueChanged
  // handler, and the clamped value is applied directly below instead.
  const QSignalBlocker block(FScrollBar);
  FScrollBar->setRange(0, std::max(range, 0));
  FScrollBar->setSingleStep(std::max(increment, 1));
  FScrollBar->setPageStep(std::max(page, 1));
  ApplyScroll(FScrollBar->value());
}

// `thumb` is read only for srThumb. A refused or unchanged request leaves the bar as it is and
// returns false.
bool TqkGridContainer::Scroll(TScrollRequest request, int thumb) {
  const auto target = ScrollTarget(ScrollPosition(), ScrollRange(), ScrollIncrement(), request, thumb);
  if (!target) return false;
  FScrollBar->setValue(*target);
  return true;
}

// The value is clamped to 0..range. Setting it still fires valueChanged, so OnBeforeScroll can
// veto a key scroll as well.
void TqkGridContainer::KeyScroll(int delta) {
  FScrollBar->setValue(KeyScrollTarget(ScrollPosition(), ScrollRange(), delta));
}

void TqkGridContainer::ApplyScroll(int position) {
  // The guard stops re-entry while the handlers run. TEnd clears the guard on every exit path,
  // including an exception thrown from a callback.
  if (FApplying) return;
  FApplying = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } end{FApplying};
  bool allow = true;
  if (OnBeforeScroll) OnBeforeScroll(allow);
  // On a veto the bar goes back to the first grid's offset, because all grids share that offset.
  // Signals stay blocked so this reset does not start another scroll.
  if (!allow) {
    // Back to where the grids are.
    const int current = FGrids.empty() ? 0 : FGrids.front()->ScrollOffset();
    const QSignalBlocker block(FScrollBar);
    FScrollBar->setValue(current);
    return;
  }
  ScrolledTo(position);
  if (OnAfterScroll) OnAfterScroll();
}

void TqkGridContainer::ScrolledTo(int position) {
  for (TqkCustomGrid* grid : FGrids) grid->SetScrollOffset(position);
}

// --- state ---

void TqkGridContainer::SetLoading(bool value) {
  if (FLoading == value) return;
  FLoading = value;
  if (!FLoading) InvalidateAll();
}

// Only the change from 0 to 1 fires OnBusy, and only the change from 1 to 0 fires OnIdle. An
// unmatched false at count 0 is ignored.
void TqkGridContainer::SetBusy(bool busy) {
  if (busy) {
    if (FBusyCount++ == 0 && !FDestroying && OnBusy) OnBusy();
  } else if (FBusyCount > 0) {
    if (--FBusyCount == 0 && !FDestroying && OnIdle) OnIdle();
  }
}

void TqkGridContainer::SetHighlightColor(TColor value) {
  FHighlightColor = value;
  InvalidateAll();
}

void TqkGridContainer::InvalidateAll() {
  update();
  for (TqkCustomGrid* grid : FGrids) grid->Relayout();
}

// --- drag images and printing ---

QPixmap TqkGridContainer::DragImage(TqkCustomGrid* grid, const QRect& area) {
  // Draws a one-pixel bevel, white on the top and left and grey on the bottom and right. The frame
  // ends at width-1 and height-1, so the lines fall on the image's last pixels.
  if (!grid || area.isEmpty()) return QPixmap();
  QPixmap image = grid->grab(area);
  QPainter painter(&image);
  const QRect frame(0, 0, area.width() - 1, area.height() - 1);
  painter.setPen(Qt::white);
  painter.drawLine(frame.topLeft(), frame.topRight());
  painter.drawLine(frame.topLeft(), frame.bottomLeft());
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.topRight(), frame.bottomRight());
  return image;
}

const QCursor& TqkGridContainer::DragCursorAt(const TqkCustomGrid* grid, const QPoint& point) {
  // Example: for a grid 200 pixels high, half is 100. A point with y from -100 to 300 gets the
  // drag cursor, and anything outside that gets the no-drag cursor.
  const int half = grid->height() / 2;
  if (point.y() < -half || point.y() > grid->height() + half) return GridCursor(crNoDrag);
  return GridCursor(crDrag);
}

QImage TqkGridContainer::RenderImage() {
  // The image is sized in device pixels and tagged with the ratio, so it stays sharp on
  // high-density screens. Each grid paints itself at its own geometry in viewport coordinates.
  const QSize size = FViewport->size().expandedTo(QSize(1, 1));
  const qreal ratio = devicePixelRatioF();
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(palette().color(QPalette::Base));
  QPainter painter(&image);
  for (TqkCustomGrid* grid : FGrids) grid->Paint(painter, grid->geometry());
  return image;
}

void TqkGridContainer::QuickPrint(QPagedPaintDevice& device, TqkPrintScaling scaling) {
  const QImage image = RenderImage();
  QPainter painter(&device);
  const QRect page(0, 0, device.width(), device.height());
  // Example for psDpi: a 600-dpi printer and a 96-dpi screen give a factor of 6.25. psFit scales
  // the image to the page with the aspect ratio kept. Any other value draws the image at its
  // logical size. The image is always placed at the page's top-left.
  const QSizeF logical = QSizeF(image.size()) / image.devicePixelRatio();
  QRectF target(QPointF(0, 0), logical);
  if (scaling == psDpi) {
    const qreal factor = qreal(device.logicalDpiX()) / std::max(logicalDpiX(), 1);
    target.setSize(logical * factor);
  } else if (scaling == psFit) {
    target.setSize(logical.scaled(page.size(), Qt::KeepAspectRatio));
  }
  painter.drawImage(target, image);
}

}  // namespace cal
