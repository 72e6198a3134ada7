/*
 * Converts between the stored TColor integer and QColor: a system colour maps its low byte to a
 * fixed light palette, with black for unlisted slots, and a fixed colour unpacks as 0x00BBGGRR.
 */
#include "calendar/model/qkColor.h"

namespace cal {

QColor ColorToQColor(TColor color) {
  if (IsSystemColor(color)) {
    switch (color & 0xFF) {
      case 5: return QColor(255, 255, 255);   // window
      case 8: return QColor(0, 0, 0);         // window text
      case 11: return QColor(244, 247, 252);  // inactive border
      case 15: return QColor(240, 240, 240);  // button face
      case 16: return QColor(160, 160, 160);  // button shadow
      case 24: return QColor(255, 255, 225);  // info background
      default: return QColor(0, 0, 0);
    }
  }
  // Red sits in the low byte, so 0x0080FF gives red 255, green 128 and blue 0.
  const auto v = static_cast<std::uint32_t>(color);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor QColorToColor(const QColor& color) {
  return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

}  // namespace cal
