// Colours of the calendar model.
//
// A TColor is the integer the calendar stores: 0x00BBGGRR for a fixed colour
// (red in the low byte, so 255 is red and 16711680 blue), or a system colour
// 0xFF0000nn whose low byte names an entry of the desktop palette (clWindow,
// clBtnFace ...). The views turn it into a QColor with ColorToQColor.
#pragma once

#include <QColor>
#include <cstdint>

namespace cal {

using TColor = std::int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;    // 32768
inline constexpr TColor clNavy = 0x800000;     // 8388608
inline constexpr TColor clRed = 0x0000FF;      // 255
inline constexpr TColor clYellow = 0x00FFFF;   // 65535
inline constexpr TColor clBlue = 0xFF0000;     // 16711680
inline constexpr TColor clWhite = 0xFFFFFF;    // 16777215
inline constexpr TColor clInfoBkLight = 0xCCFFFF;  // 13434879: the notes background
// System colours (palette slot in the low byte).
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr bool IsSystemColor(TColor color) {
  return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u;
}

// The colour to paint with: a fixed colour as it is, a system colour from a
// fixed light desktop palette (the views may resolve it from their own
// palette instead).
QColor ColorToQColor(TColor color);
// Fixed colour of `color` (alpha ignored).
TColor QColorToColor(const QColor& color);

}  // namespace cal
