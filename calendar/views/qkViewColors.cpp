/*
 * Turns stored TColor values into QColors for painting, taking system colours from the widget's
 * palette. It also derives shaded, lightened and black-or-white text colours from an already
 * painted colour, so ResolveColor normally runs first.
 */
#include "calendar/views/qkViewColors.h"

namespace cal {

QColor ResolveColor(TColor color, const QPalette& palette) {
  // A fixed colour converts directly; only system colours look at the palette.
  if (!IsSystemColor(color)) return ColorToQColor(color);
  // The low byte picks the system colour, and any index not listed falls back to the plain
  // conversion.
  switch (color & 0xFF) {
    case 5: return palette.color(QPalette::Base);                // window
    case 8: return palette.color(QPalette::Text);                // window text
    case 11: return palette.color(QPalette::Window);             // inactive border
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);             // button face
    case 16: return palette.color(QPalette::Mid);                // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 20: return palette.color(QPalette::Light);              // button highlight
    case 21: return palette.color(QPalette::Shadow);
    case 22: return palette.color(QPalette::Midlight);
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);        // info background
    default: return ColorToQColor(color);
  }
}

QColor ShadeColor(const QColor& c) {
  // Integer arithmetic darkens each channel by about an eighth: 255 becomes 225 and 100 becomes
  // 89.
  auto f = [](int v) { return v - 30 * v / 255; };
  return QColor(f(c.red()), f(c.green()), f(c.blue()));
}

QColor LightenColor(const QColor& c) {
  // Moves each channel part of the way towards 255: 0 becomes 100 and 200 becomes 221.
  auto f = [](int v) { return v + 100 * (255 - v) / 255; };
  return QColor(f(c.red()), f(c.green()), f(c.blue()));
}

QColor ContrastTextColor(const QColor& background) {
  // A weighted sum that counts green most: red (255,0,0) gives 76, so white text; yellow
  // (255,255,0) gives 225, so black text.
  const int luminance = (background.red() * 299 + background.green() * 587 + background.blue() * 114) / 1000;
  return luminance >= 140 ? QColor(Qt::black) : QColor(Qt::white);
}

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

}  // namespace cal
