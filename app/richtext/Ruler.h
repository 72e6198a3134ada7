#pragma once
// TRuler: the editor's horizontal or vertical ruler, in inches or
// centimetres. Purely a view: the editor tells it the scale (screen pixels
// per inch, which includes the zoom), where the text origin is on the
// ruler, the page period (vertical ruler in page layout: numbering restarts
// on every page; 0: none), and the margin areas to shade.
#include "app/richtext/RichTextTypes.h"

#include <QWidget>

class TRuler : public QWidget {
  Q_OBJECT
public:
  explicit TRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  Qt::Orientation Orientation() const { return FOrientation; }
  TMeasureUnit Unit() const { return FUnit; }
  void SetUnit(TMeasureUnit unit);
  double PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(double pixels);
  // Ruler coordinate of the zero mark (pixels, may be negative).
  int Origin() const { return FOrigin; }
  void SetOrigin(int origin);
  void SetPeriod(int pixels);
  // Shaded margin areas: [0, textStart) and [textEnd, paperEnd) relative to
  // the origin, in pixels; textEnd <= textStart turns shading off.
  void SetMargins(int textStart, int textEnd, int paperEnd);
  // Indent markers of the current paragraph (horizontal ruler only), in
  // pixels from the origin.
  void SetIndents(int left, int firstLine, int right);

  // The label at the tick `index` units from the origin ("1", "2", ...).
  QString LabelAt(int index) const { return QString::number(index); }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Qt::Orientation FOrientation;
  TMeasureUnit FUnit = TMeasureUnit::Inches;
  double FPixelsPerInch = 96;
  int FOrigin = 0;
  int FPeriod = 0;
  int FTextStart = 0, FTextEnd = 0, FPaperEnd = 0;
  int FIndentLeft = 0, FIndentFirst = 0, FIndentRight = -1;
};
