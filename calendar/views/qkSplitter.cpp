/*
 * A bar dragged between panes without resizing them live: a press begins a drag, each move passes
 * a parent-coordinate position through the optional Snap onto a marker widget, and release emits
 * Moved with the marker's last position. The marker is made lazily as a child of the splitter's
 * parent and reused across drags.
 */
#include "calendar/views/qkSplitter.h"

#include <QMouseEvent>
#include <QPainter>

namespace cal {

TqkSplitterMarker::TqkSplitterMarker(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qkSplitterMarker"));
  // Mouse-transparent so the raised marker never takes the move and release events the drag needs.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void TqkSplitterMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor c = palette().color(QPalette::WindowText);
  c.setAlpha(140);
  painter.fillRect(rect(), c);
}

TqkSplitter::TqkSplitter(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), FOrientation(orientation) {
  setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
  // Only the thickness across the bar is fixed; its length follows the layout.
  if (orientation == Qt::Vertical) setFixedWidth(Thickness);
  else setFixedHeight(Thickness);
}

void TqkSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Mid));
  // A 20-pixel grip line centred on the bar.
  if (FOrientation == Qt::Vertical) painter.drawLine(width() / 2, height() / 2 - 10, width() / 2, height() / 2 + 10);
  else painter.drawLine(width() / 2 - 10, height() / 2, width() / 2 + 10, height() / 2);
}

void TqkSplitter::BeginDrag() {
  QWidget* host = parentWidget();
  if (!host) return;
  FDragging = true;
  // Parented to the host so it can sit over the panes; QPointer lets a destroyed marker be made
  // again on the next drag.
  if (!FMarker) FMarker = new TqkSplitterMarker(host);
  FMarkerPos = FOrientation == Qt::Vertical ? x() : y();
  // The marker starts at the splitter's own position, passed through Snap like any request.
  DragTo(FMarkerPos);
  FMarker->show();
  FMarker->raise();
}

void TqkSplitter::DragTo(int position) {
  if (!FDragging || !FMarker) return;
  const int snapped = Snap ? Snap(position) : position;
  // A negative Snap answer keeps the previous position, but the marker is still laid out again to
  // the splitter's current extent.
  if (snapped >= 0) FMarkerPos = snapped;
  if (FOrientation == Qt::Vertical) FMarker->setGeometry(FMarkerPos, y(), Thickness, height());
  else FMarker->setGeometry(x(), FMarkerPos, width(), Thickness);
}

void TqkSplitter::EndDrag() {
  if (!FDragging) return;
  FDragging = false;
  if (FMarker) FMarker->hide();
  // Emitted even when the position did not change.
  emit Moved(FMarkerPos);
}

void TqkSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // The press offset inside the bar; subtracting it on each move keeps the grabbed point under the
  // pointer, e.g. a press 2 pixels in with the pointer at parent x 302 requests 300.
  FGrab = FOrientation == Qt::Vertical ? p.x() : p.y();
  BeginDrag();
}

void TqkSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging || !parentWidget()) return;
  const QPoint p = mapToParent(event->position().toPoint());
  DragTo((FOrientation == Qt::Vertical ? p.x() : p.y()) - FGrab);
}

void TqkSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndDrag();
}

}  // namespace cal
