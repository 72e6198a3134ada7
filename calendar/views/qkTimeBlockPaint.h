// Painting a time block: a function of (painter, rectangle, block) so that
// the day view and printing draw blocks alike.
#pragma once

#include <QRect>

class QPainter;

namespace cal {

class TqkTimeBlock;
class TqkTimeBlocks;

// Fills `rect` with the block's colour and fill pattern (alpha-blended with
// the list's AlphaBlendValue when AlphaBlending is on) and writes its text
// (TimeBlockText with or without times) in the block's font, centred
// horizontally, from the left edge when it is wider than the rectangle. The
// painter's state is restored afterwards.
void PaintTimeBlock(QPainter& painter, const QRect& rect, const TqkTimeBlock& block, const TqkTimeBlocks& blocks,
                    bool withTimes);

}  // namespace cal
