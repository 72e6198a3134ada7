/*
 * Holds a font's name, size, colour and style bits, and calls OnChange whenever a setter or an
 * assignment from another font stores new values. ToQFont turns the values into a QFont for
 * painting.
 */
#include "calendar/model/qkFont.h"

namespace cal {

TqkFont::TqkFont() : FName(QStringLiteral("Tahoma")) {}

TqkFont::TqkFont(const TqkFont& other)
    : OnChange(other.OnChange), FName(other.FName), FSize(other.FSize), FColor(other.FColor),
      FStyle(other.FStyle) {}

TqkFont& TqkFont::operator=(const TqkFont& other) {
  // Self-assignment returns before Changed, so it never fires the hook.
  if (this == &other) return *this;
  FName = other.FName;
  FSize = other.FSize;
  FColor = other.FColor;
  FStyle = other.FStyle;
  OnChange = other.OnChange;
  // Unlike the setters, assignment reports a change even when every value was already equal.
  Changed();
  return *this;
}

void TqkFont::SetName(const QString& value) {
  // An equal value returns early, so the hook fires only on a real change.
  if (value == FName) return;
  FName = value;
  Changed();
}

void TqkFont::SetSize(int value) {
  if (value == FSize) return;
  FSize = value;
  Changed();
}

void TqkFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TqkFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

bool TqkFont::SameAs(const TqkFont& other) const {
  return FName == other.FName && FSize == other.FSize && FColor == other.FColor &&
         FStyle == other.FStyle;
}

QFont TqkFont::ToQFont() const {
  QFont font(FName);
  // A size of zero or below leaves the QFont's own default size.
  if (FSize > 0) font.setPointSize(FSize);
  // Each flag tests one bit; a style of 5 gives bold and underline.
  font.setBold(FStyle & fsBold);
  font.setItalic(FStyle & fsItalic);
  font.setUnderline(FStyle & fsUnderline);
  font.setStrikeOut(FStyle & fsStrikeOut);
  return font;
}

}  // namespace cal
