/*
 * Draws one appointment glyph as strokes and fills in the given colour. Its shapes are placed by
 * fractions of the rectangle's width and height, so the glyph scales with the rectangle. The
 * painter's state is saved and restored, so the caller's pen, brush and antialiasing setting are
 * unchanged afterwards.
 */
#include "calendar/views/qkApptGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace cal {

void DrawApptGlyph(QPainter& painter, const QRect& rect, TqkApptGlyph glyph, const QColor& color) {
  // A rectangle under 4 pixels in either direction draws nothing.
  if (rect.width() < 4 || rect.height() < 4) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(color, 1.2);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset keeps the 1.2-pixel pen inside rect.
  const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal w = r.width(), h = r.height();
  switch (glyph) {
    case agReadOnly: {
      const QRectF body(r.left() + w * 0.15, r.top() + h * 0.45, w * 0.7, h * 0.55);
      painter.setBrush(color);
      painter.drawRect(body);
      painter.setBrush(Qt::NoBrush);
      // Qt angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the ellipse,
      // as an arc above the filled body.
      painter.drawArc(QRectF(r.left() + w * 0.28, r.top(), w * 0.44, h * 0.9), 0, 180 * 16);
      break;
    }
    case agPrivate: {
      painter.drawEllipse(QRectF(r.left(), r.top(), w * 0.45, h * 0.45));
      painter.drawLine(QPointF(r.left() + w * 0.35, r.top() + h * 0.35), QPointF(r.right(), r.bottom()));
      painter.drawLine(QPointF(r.left() + w * 0.75, r.top() + h * 0.75), QPointF(r.left() + w * 0.9, r.top() + h * 0.6));
      break;
    }
    case agAlarm: {
      QPainterPath bell;
      bell.moveTo(r.left() + w * 0.1, r.top() + h * 0.8);
      bell.cubicTo(r.left() + w * 0.25, r.top() + h * 0.6, r.left() + w * 0.15, r.top(), r.center().x(), r.top());
      bell.cubicTo(r.right() - w * 0.15, r.top(), r.right() - w * 0.25, r.top() + h * 0.6, r.right() - w * 0.1,
                   r.top() + h * 0.8);
      bell.closeSubpath();
      painter.setBrush(color);
      painter.drawPath(bell);
      // The brush is still the colour here, so this small ellipse under the bell is filled.
      painter.drawEllipse(QPointF(r.center().x(), r.bottom() - h * 0.08), w * 0.1, h * 0.1);
      break;
    }
    case agRecurring:
    case agRecurringException: {
      // The arc starts at 30 degrees and runs for 300, leaving a 60-degree gap around the right
      // side, near which the filled head is drawn.
      painter.drawArc(r.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1), 30 * 16, 300 * 16);
      QPolygonF head;
      head << QPointF(r.right(), r.top() + h * 0.2) << QPointF(r.right() - w * 0.1, r.top() + h * 0.55)
           << QPointF(r.right() - w * 0.4, r.top() + h * 0.3);
      painter.setBrush(color);
      painter.drawPolygon(head);
      // A changed occurrence adds a diagonal from bottom-left to top-right across the arrow.
      if (glyph == agRecurringException) painter.drawLine(r.bottomLeft(), r.topRight());
      break;
    }
    case agNotes: {
      painter.drawRect(r.adjusted(w * 0.1, 0, -w * 0.1, 0));
      for (int i = 1; i <= 3; ++i) {
        // With h = 16, the three lines lie at top + 4, + 8 and + 12.
        const qreal y = r.top() + h * i / 4.0;
        painter.drawLine(QPointF(r.left() + w * 0.25, y), QPointF(r.right() - w * 0.25, y));
      }
      break;
    }
    case agShare: {
      painter.drawEllipse(QRectF(r.left(), r.top() + h * 0.1, w * 0.4, h * 0.4));
      painter.drawArc(QRectF(r.left() - w * 0.05, r.top() + h * 0.55, w * 0.5, h * 0.8), 0, 180 * 16);
      painter.drawEllipse(QRectF(r.left() + w * 0.5, r.top() + h * 0.1, w * 0.4, h * 0.4));
      painter.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.55, w * 0.5, h * 0.8), 0, 180 * 16);
      break;
    }
  }
  painter.restore();
}

}  // namespace cal
