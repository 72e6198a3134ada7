/*
 * Draws a ruler widget from state that the editor sets: each setter stores a value and requests a
 * repaint, and paintEvent rebuilds the picture from those fields. Painting has three layers. First
 * come page bands (grey margins, white text area) repeated every FPeriod pixels. Then come ticks
 * and unit labels derived from FPixelsPerInch and the unit. On a horizontal ruler, the paragraph
 * indent triangles come last. With FPeriod 0 one numbering runs across the whole ruler; with a
 * period, numbering restarts on each page.
 */
#include "app/richtext/Ruler.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

TRuler::TRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), FOrientation(orientation) {
  setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulerHorizontal") : QStringLiteral("rulerVertical"));
  if (orientation == Qt::Horizontal) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  else setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize TRuler::sizeHint() const { return FOrientation == Qt::Horizontal ? QSize(200, 22) : QSize(22, 200); }

void TRuler::SetUnit(TMeasureUnit unit) {
  if (FUnit == unit) return;
  FUnit = unit;
  update();
}

void TRuler::SetPixelsPerInch(double pixels) {
  // Keeps the scale positive, since paintEvent divides by the tick step derived from it.
  if (pixels <= 1) pixels = 1;
  FPixelsPerInch = pixels;
  update();
}

void TRuler::SetOrigin(int origin) {
  if (FOrigin == origin) return;
  FOrigin = origin;
  update();
}

void TRuler::SetPeriod(int pixels) {
  // Negative periods are treated as 0, meaning no paging.
  FPeriod = pixels > 0 ? pixels : 0;
  update();
}

void TRuler::SetMargins(int textStart, int textEnd, int paperEnd) {
  FTextStart = textStart;
  FTextEnd = textEnd;
  FPaperEnd = paperEnd;
  update();
}

void TRuler::SetIndents(int left, int firstLine, int right) {
  FIndentLeft = left;
  FIndentFirst = firstLine;
  FIndentRight = right;
  update();
}

void TRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool horizontal = FOrientation == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int depth = horizontal ? height() : width();
  p.fillRect(rect(), palette().window());
  auto band = [&](int from, int to, const QColor& color) {
    // Empty or inverted ranges draw nothing; bands are inset 3 pixels from both edges.
    if (to <= from) return;
    const QRect r = horizontal ? QRect(from, 3, to - from, depth - 6) : QRect(3, from, depth - 6, to - from);
    p.fillRect(r, color);
  };
  // Paper: white text area, grey margins.
  if (FTextEnd > FTextStart) {
    // Starts from the last page beginning at or before pixel 0, and length / period + 2 pages
    // cover the rest. For example, origin 300 and period 1000 give first = -1, so pages start at
    // -700 and 300.
    const int periods = FPeriod > 0 ? length / FPeriod + 2 : 1;
    const int first = FPeriod > 0 ? static_cast<int>(std::floor(-double(FOrigin) / FPeriod)) : 0;
    for (int k = first; k < first + periods; ++k) {
      const int base = FOrigin + k * FPeriod;
      band(base, base + FTextStart, QColor(200, 200, 200));
      band(base + FTextStart, base + FTextEnd, Qt::white);
      band(base + FTextEnd, base + FPaperEnd, QColor(200, 200, 200));
    }
  } else {
    // With no margins set, the whole ruler is the text area.
    band(0, length, Qt::white);
  }
  // Ticks: every unit numbered, halves long, eighths (inches) or quarters
  // (centimetres: millimetre pairs) short.
  const double unitPixels = FUnit == TMeasureUnit::Inches ? FPixelsPerInch : FPixelsPerInch / RichUnits::kCmPerInch;
  const int subdivisions = FUnit == TMeasureUnit::Inches ? 8 : 4;
  const double step = unitPixels / subdivisions;
  p.setPen(palette().color(QPalette::WindowText));
  QFont f = font();
  // Labels use a font 2 points smaller than the widget's, but never below 6 points.
  f.setPointSizeF(std::max(6.0, f.pointSizeF() - 2));
  p.setFont(f);
  auto position = [&](int k, int period) { return FOrigin + period + static_cast<int>(std::lround(k * step)); };
  const int periods = FPeriod > 0 ? length / FPeriod + 2 : 1;
  const int firstPeriod = FPeriod > 0 ? static_cast<int>(std::floor(-double(FOrigin) / FPeriod)) : 0;
  for (int pi = firstPeriod; pi < firstPeriod + periods; ++pi) {
    const int period = FPeriod > 0 ? pi * FPeriod : 0;
    // The k range covers the visible length plus one step on each side. With a period, k starts at
    // 0 and the loop stops past the period, so each page counts from its own zero.
    const int kFirst = static_cast<int>(std::floor((-FOrigin - period) / step)) - 1;
    const int kLast = static_cast<int>(std::ceil((length - FOrigin - period) / step)) + 1;
    for (int k = std::max(kFirst, FPeriod > 0 ? 0 : kFirst); k <= kLast; ++k) {
      if (FPeriod > 0 && k * step > FPeriod) break;
      const int at = position(k, period);
      // Ticks that fall outside the widget are skipped.
      if (at < 0 || at > length) continue;
      int tick = depth / 6;
      // Whole units get a label instead of a line. Zero is unlabelled, and units left of the
      // origin show their absolute value.
      if (k % subdivisions == 0) {
        const int index = k / subdivisions;
        if (index != 0) {
          const QString label = LabelAt(std::abs(index));
          if (horizontal) p.drawText(QRect(at - 15, 0, 30, depth), Qt::AlignCenter, label);
          else p.drawText(QRect(0, at - 8, depth, 16), Qt::AlignCenter, label);
        }
        continue;
      }
      // Half units get longer lines: every 4th eighth in inches, every 2nd quarter in centimetres.
      if (k % (subdivisions / 2) == 0) tick = depth / 3;
      if (horizontal) p.drawLine(at, depth / 2 - tick / 2, at, depth / 2 + tick / 2);
      else p.drawLine(depth / 2 - tick / 2, at, depth / 2 + tick / 2, at);
    }
  }
  // Indent markers (horizontal): first-line triangle on top, left indent
  // triangle below, right indent triangle below at the right.
  if (horizontal && FIndentRight >= 0) {
    // The markers appear only on a horizontal ruler, and only once SetIndents gives a right indent
    // of 0 or more; the initial -1 hides them.
    p.setBrush(palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::WindowText));
    auto triangle = [&](int x, bool pointingDown) {
      QPainterPath path;
      // The first-line marker hangs from the top edge pointing down. The other two rise from the
      // bottom edge; each triangle is 8 pixels wide and 6 tall.
      const int y = pointingDown ? 0 : depth;
      const int tip = pointingDown ? 6 : depth - 6;
      path.moveTo(x - 4, y);
      path.lineTo(x + 4, y);
      path.lineTo(x, tip);
      path.closeSubpath();
      p.drawPath(path);
    };
    triangle(FOrigin + FIndentFirst, true);
    triangle(FOrigin + FIndentLeft, false);
    triangle(FOrigin + FIndentRight, false);
  }
}
