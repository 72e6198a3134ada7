// Colours of the views. A stored TColor (qkColor.h) is either a fixed
// colour or a system colour; system colours are taken from the widget's
// palette, so a dark theme gives dark cells and light text.
#pragma once

#include <QColor>
#include <QPalette>

#include "calendar/model/qkColor.h"

namespace cal {

// System colours the views name beyond those of the model.
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;

// The colour to paint `color` with under `palette`.
QColor ResolveColor(TColor color, const QPalette& palette);
// The selected-time shading: each channel c becomes c - 30 x c div 255.
QColor ShadeColor(const QColor& color);
// The lightening of an appointment being resized: each channel c becomes
// c + 100 x (255 - c) div 255.
QColor LightenColor(const QColor& color);
// Black or white, whichever reads better on `background`.
QColor ContrastTextColor(const QColor& background);
// Whether the palette is a dark one (window darker than its text).
bool IsDarkPalette(const QPalette& palette);

}  // namespace cal
