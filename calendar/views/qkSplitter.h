// TqkSplitter: a bar between two panes that does not resize live. While it
// is dragged a TqkSplitterMarker shows where it will land: the position the
// pointer asks for goes through Snap (the host's rule, e.g. whole months of
// a multi-month calendar) and the marker stands at the answer; on release
// the splitter reports that position once (Moved) and the host lays its
// panes out.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace cal {

// The line showing where a splitter will snap: a dark, half-transparent bar
// as thick as the splitter, over its parent's other children.
class TqkSplitterMarker : public QWidget {
  Q_OBJECT
public:
  explicit TqkSplitterMarker(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

class TqkSplitter : public QWidget {
  Q_OBJECT
public:
  // Qt::Vertical: a vertical bar moved left and right (position = x in the
  // parent); Qt::Horizontal: a horizontal bar moved up and down (y).
  explicit TqkSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
  Qt::Orientation Orientation() const { return FOrientation; }
  static constexpr int Thickness = 5;
  // Maps a requested position (parent coordinates) to the one the splitter
  // may take; the identity when unset. A negative answer means "stay".
  std::function<int(int requested)> Snap;
  // While dragging: the marker (owned by the parent) and its position.
  bool Dragging() const { return FDragging; }
  int MarkerPosition() const { return FMarkerPos; }
  TqkSplitterMarker* Marker() const { return FMarker; }
  // The drag as the mouse would do it, in parent coordinates (tests and
  // keyboard use): begin, move to `position`, finish.
  void BeginDrag();
  void DragTo(int position);
  void EndDrag();

signals:
  // Released at `position` (the snapped one), parent coordinates.
  void Moved(int position);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Qt::Orientation FOrientation;
  bool FDragging = false;
  int FGrab = 0;
  int FMarkerPos = -1;
  QPointer<TqkSplitterMarker> FMarker;
};

}  // namespace cal
