/*
 * Draws a time block into a rectangle. The rectangle is filled with the block's colour in its fill
 * pattern, made translucent by the list's alpha value when blending is on. The block's text is
 * then written in its font. The painter is saved and restored around the work so the font, pen and
 * clip set here do not reach the caller.
 */
#include "calendar/views/qkTimeBlockPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include "calendar/model/qkTimeBlocks.h"

namespace cal {
namespace {

Qt::BrushStyle QtBrush(TqkBrushStyle style) {
  switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
  }
  // A style outside the switch falls back to a solid fill.
  return Qt::SolidPattern;
}

}  // namespace

void PaintTimeBlock(QPainter& painter, const QRect& rect, const TqkTimeBlock& block, const TqkTimeBlocks& blocks,
                    bool withTimes) {
  if (rect.isEmpty()) return;
  painter.save();
  QColor color = ColorToQColor(block.Color());
  if (blocks.AlphaBlending) color.setAlpha(std::clamp(blocks.AlphaBlendValue, 0, 255));
  painter.fillRect(rect, QBrush(color, QtBrush(block.BrushStyle())));
  const QString text = TimeBlockText(block, withTimes);
  if (!text.isEmpty()) {
    painter.setFont(block.Font.ToQFont());
    painter.setPen(ColorToQColor(block.Font.Color()));
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text);
    // Text narrower than the rectangle is centred; wider text starts 2 pixels in and is clipped at
    // the rectangle's edge.
    const int left = width < rect.width() ? rect.left() + (rect.width() - width) / 2 : rect.left() + 2;
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(QRect(left, rect.top() + 1, std::max(width, rect.width()), metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  }
  painter.restore();
}

}  // namespace cal
