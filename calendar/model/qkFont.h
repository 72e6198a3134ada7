// TqkFont: the text font of calendar objects (events, special days, time
// blocks, headers). A plain value with a change hook: the object or control
// that owns the font sets OnChange to repaint itself, and every change of a
// font value calls it.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

#include "calendar/model/qkColor.h"

namespace cal {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits

class TqkFont {
public:
  // "Tahoma", 8 points, window-text colour, no style.
  TqkFont();
  TqkFont(const TqkFont& other);
  // Takes the values and the other font's change hook (the control it
  // belongs to), then reports the change.
  TqkFont& operator=(const TqkFont& other);

  const QString& Name() const { return FName; }
  void SetName(const QString& value);
  int Size() const { return FSize; }  // points
  void SetSize(int value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);

  // Equal values (the hook is not compared).
  bool SameAs(const TqkFont& other) const;

  // The font for painting.
  QFont ToQFont() const;

  std::function<void()> OnChange;

private:
  void Changed() {
    if (OnChange) OnChange();
  }
  QString FName;
  int FSize = 8;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
};

}  // namespace cal
