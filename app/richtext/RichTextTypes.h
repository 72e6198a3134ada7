#pragma once
// Shared vocabulary of the rich-text component: measuring units, document
// units, the format properties of our own, and the page set-up a document
// carries.
//
// Document units: QTextDocument lengths (indents, spacing, tab stops, image
// sizes, column widths) are device-independent pixels of 1/96 inch, so one
// pixel is 15 twips (RTF's 1/1440 inch). Font sizes are points.
#include <QTextFormat>

class QTextDocument;

enum class TMeasureUnit { Inches, Centimetres };

namespace RichUnits {
constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerInch = 96.0;
constexpr double kTwipsPerInch = 1440.0;
constexpr double kCmPerInch = 2.54;

inline double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline int PixelsToTwips(double pixels) { return static_cast<int>(pixels * kTwipsPerPixel + (pixels >= 0 ? 0.5 : -0.5)); }
// One unit (inch or centimetre) in twips.
inline double TwipsPerUnit(TMeasureUnit unit) {
  return unit == TMeasureUnit::Inches ? kTwipsPerInch : kTwipsPerInch / kCmPerInch;
}
inline double TwipsToUnit(double twips, TMeasureUnit unit) { return twips / TwipsPerUnit(unit); }
inline int UnitToTwips(double value, TMeasureUnit unit) {
  const double twips = value * TwipsPerUnit(unit);
  return static_cast<int>(twips + (twips >= 0 ? 0.5 : -0.5));
}
// "in" or "cm", for dialog suffixes.
inline const char* UnitSuffix(TMeasureUnit unit) { return unit == TMeasureUnit::Inches ? " in" : " cm"; }
} // namespace RichUnits

// Character format properties of our own, stored in QTextCharFormat.
namespace RichProps {
constexpr int kHidden = QTextFormat::UserProperty + 1;     // bool, RTF \v
constexpr int kProtected = QTextFormat::UserProperty + 2;  // bool, RTF \protect
} // namespace RichProps

// Paper and margins of a document, in twips. Kept on the QTextDocument as
// dynamic properties so the RTF reader and writer and the editor share it.
struct TPageSetup {
  int PaperWidth = 12240;   // US Letter 8.5 in
  int PaperHeight = 15840;  // 11 in
  int MarginLeft = 1800;
  int MarginRight = 1800;
  int MarginTop = 1440;
  int MarginBottom = 1440;
  bool Landscape = false;   // informational; PaperWidth/Height are already oriented

  // Width of the text column in twips (never below one inch).
  int TextWidth() const;
  int TextHeight() const;
  // Clamps every value to a sane range (paper 1..50 in, margins within paper).
  void Normalize();
  bool operator==(const TPageSetup&) const = default;
};

namespace RichPage {
// The page set-up stored on `doc`, or the default when none was stored.
TPageSetup Of(const QTextDocument* doc);
void Set(QTextDocument* doc, const TPageSetup& page);
} // namespace RichPage
