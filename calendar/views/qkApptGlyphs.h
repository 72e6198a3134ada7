// The small pictures of an appointment box's caption strip, drawn as
// vectors so that they scale with the box and follow the text colour:
// read-only (a padlock), private (a key), reminder (a bell), recurring (a
// circular arrow; crossed out for a changed occurrence), notes (lines of
// text) and shared (two overlapping heads).
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace cal {

enum TqkApptGlyph { agReadOnly, agPrivate, agAlarm, agRecurring, agRecurringException, agNotes, agShare };

void DrawApptGlyph(QPainter& painter, const QRect& rect, TqkApptGlyph glyph, const QColor& color);

}  // namespace cal
