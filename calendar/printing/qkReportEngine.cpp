/*
 * Draws one report page with QPainter and sends it to a preview dialog, a printer or a PDF file.
 * The constructor registers the two built-in page forms. CreateReport clears any earlier report
 * and copies the chosen form; texts and pictures must be set after it, because that clearing wipes
 * them. Preview and Print both set up a QPrinter and call RenderTo, which draws at 96 dpi through
 * Render: the page scaled and centred, the header frame with its three labels, the placed pictures
 * clipped to their rectangles, then the rule and the footer line.
 */
#include "calendar/printing/qkReportEngine.h"

#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "calendar/model/qkColor.h"

namespace cal {

namespace {

// One report unit is one pixel at this resolution.
constexpr int kUnitsPerInch = 96;

}  // namespace

// The planner has no image of its own and uses the generic one. A value outside the enum gets an
// empty rectangle.
QRect TqkReportForm::DefaultImage(TqkReportPictureKind kind) const {
  switch (kind) {
    case TqkReportPictureKind::rpDayView: return DayViewImage;
    case TqkReportPictureKind::rpTaskGrid: return TaskGridImage;
    case TqkReportPictureKind::rpMonth: return MonthImage;
    case TqkReportPictureKind::rpPlanner: return GenericImage;
  }
  return QRect();
}

// 1056 x 816 units is 11 x 8.5 inches at 96 units per inch. The detail band starts at 19 + 36 = 55
// units down the page.
TqkReportForm BaseReportForm() {
  TqkReportForm form;
  form.ClassName = QStringLiteral("TfrmRptBase");
  form.Orientation = QPageLayout::Landscape;
  form.PageSize = QSize(1056, 816);
  form.BandOrigin = QPoint(54, 19);
  form.HeaderHeight = 36;
  form.ShapeWidth = 948;
  form.DetailHeight = 741;
  form.DayViewImage = QRect(6, 11, 469, 710);
  form.TaskGridImage = QRect(482, 11, 469, 710);
  form.MonthImage = QRect(482, 11, 469, 171);
  form.GenericImage = QRect(94, 392, 275, 209);
  form.RuleTop = 727;
  return form;
}

TqkReportForm PlannerStyleReportForm() {
  // Starts from the base form, so GenericImage stays at (94, 392, 275 x 209). The detail band
  // begins at (56, 25 + 48 = 73).
  TqkReportForm form = BaseReportForm();
  form.ClassName = QStringLiteral("TfrmRptPlannerStyle");
  form.Orientation = QPageLayout::Portrait;
  form.PageSize = QSize(816, 1056);
  form.BandOrigin = QPoint(56, 25);
  form.HeaderHeight = 48;
  form.ShapeWidth = 703;
  form.DetailHeight = 957;
  form.MonthImage = QRect(138, 17, 447, 134);
  // Only this form sets a thick rule; the base form leaves it empty, so Render skips it there.
  form.ThickRule = QRect(6, 171, 698, 7);
  form.DayViewImage = QRect(7, 184, 388, 740);
  form.TaskGridImage = QRect(400, 184, 303, 740);
  form.RuleTop = 928;
  return form;
}

TqkPainterReportEngine::TqkPainterReportEngine(const TqkClock* clock, const base::TFormatSettings* settings)
    : FClock(clock), FSettings(settings) {
  RegisterForm(BaseReportForm());
  RegisterForm(PlannerStyleReportForm());
}

// Forms are keyed by ClassName, so a second form with the same name replaces the first.
void TqkPainterReportEngine::RegisterForm(const TqkReportForm& form) { FForms[form.ClassName] = form; }

const TqkReportForm* TqkPainterReportEngine::FindForm(const QString& className) const {
  const auto it = FForms.find(className);
  // The pointer points into the engine's map, not at a copy.
  return it == FForms.end() ? nullptr : &it->second;
}

void TqkPainterReportEngine::SetHeading(int number, const QString& text, const TqkFont& font) {
  // Numbers outside 1..3 are dropped without notice.
  if (number < 1 || number > 3) return;
  FHeadings[number - 1] = TText{text, font};
}

void TqkPainterReportEngine::SetFooter(int number, const QString& text, const TqkFont& font) {
  if (number < 1 || number > 3) return;
  FFooters[number - 1] = TText{text, font};
}

void TqkPainterReportEngine::PlacePicture(TqkReportPictureKind kind, const QRect& rect,
                                          const TqkReportPicture& picture) {
  // Pictures pile up in call order, duplicates included. Render draws them in that order, so later
  // pictures paint over earlier ones where they overlap.
  FPictures.push_back(TPlaced{kind, rect, picture});
}

bool TqkPainterReportEngine::CreateReport(const QString& className, QString* error) {
  // Clears headings, footers and pictures from any earlier report, and leaves no report at all
  // when the name is unknown.
  FreeReport();
  const TqkReportForm* form = FindForm(className);
  if (!form) {
    if (error) *error = QStringLiteral("Unknown report layout \"%1\".").arg(className);
    return false;
  }
  FReport = *form;
  return true;
}

void TqkPainterReportEngine::FreeReport() {
  FReport.reset();
  for (TText& text : FHeadings) text = TText{};
  for (TText& text : FFooters) text = TText{};
  FPictures.clear();
}

base::TDateTime TqkPainterReportEngine::Now() const {
  // Uses the clock passed to the constructor, or the system clock's shared instance when none was
  // given.
  return (FClock ? *FClock : static_cast<const TqkClock&>(TqkSystemClock::Instance())).Now();
}

QString TqkPainterReportEngine::PrintedHeading(int number) const {
  if (number < 1 || number > 3) return QString();
  const base::TFormatSettings& settings = FSettings ? *FSettings : base::FormatSettings();
  // Date words are resolved at drawing time. The fractional part of Now() is dropped before it is
  // passed as the date.
  return ReplaceDateWords(FHeadings[number - 1].Text, static_cast<int>(Now()), settings);
}

QString TqkPainterReportEngine::PrintedFooter(int number) const {
  if (number < 1 || number > 3) return QString();
  const base::TFormatSettings& settings = FSettings ? *FSettings : base::FormatSettings();
  return ReplaceDateWords(FFooters[number - 1].Text, static_cast<int>(Now()), settings);
}

QString TqkPainterReportEngine::PrintedDateTime() const {
  const base::TFormatSettings& settings = FSettings ? *FSettings : base::FormatSettings();
  // Formats now with the pattern "ddddd t" of the base date formatting library.
  return QString::fromStdString(base::FormatDateTime("ddddd t", Now(), settings));
}

void TqkPainterReportEngine::DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                                      const TqkFont& font) const {
  if (text.isEmpty()) return;
  // Pixel sizes in report units: the painter's transform maps them to the
  // device whatever its resolution.
  QFont qfont = font.ToQFont();
  // Points become report units: 12 pt gives 12 * 96 / 72 = 16. A size of 0 or less falls back to 8
  // pt, which is 768 / 72 = 10 in integer division. The result is never below 1.
  qfont.setPixelSize(std::max(1, (font.Size() > 0 ? font.Size() : 8) * kUnitsPerInch / 72));
  painter.setFont(qfont);
  const TColor color = font.Color();
  // The clWindowText colour is printed as plain black.
  painter.setPen(color == clWindowText ? QColor(Qt::black) : ColorToQColor(color));
  painter.drawText(rect, flags | Qt::TextSingleLine, text);
}

void TqkPainterReportEngine::Render(QPainter& painter, const QRectF& target) const {
  if (!FReport) return;
  const TqkReportForm& form = *FReport;
  // Uses the smaller of the two ratios and centres the page. For example, the base form in a 1056
  // x 1632 target gets scale 1 and a downward shift of (1632 - 816) / 2 = 408.
  const qreal scale = std::min(target.width() / form.PageSize.width(), target.height() / form.PageSize.height());
  painter.save();
  painter.translate(target.left() + (target.width() - form.PageSize.width() * scale) / 2,
                    target.top() + (target.height() - form.PageSize.height() * scale) / 2);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, false);

  // Header band: the frame and the three labels inside it.
  const QRect header = form.HeaderRect();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  // Shrinking by one keeps the 1-unit pen frame inside the header rectangle.
  painter.drawRect(header.adjusted(0, 0, -1, -1));
  // All three headings share this inset rectangle and differ only in alignment.
  const QRect labels = header.adjusted(6, 2, -6, -2);
  DrawText(painter, labels, Qt::AlignLeft | Qt::AlignVCenter, PrintedHeading(1), FHeadings[0].Font);
  DrawText(painter, labels, Qt::AlignHCenter | Qt::AlignVCenter, PrintedHeading(2), FHeadings[1].Font);
  DrawText(painter, labels, Qt::AlignRight | Qt::AlignVCenter, PrintedHeading(3), FHeadings[2].Font);

  // Detail band: the pictures where the definition placed them.
  painter.translate(form.DetailOrigin());
  if (!form.ThickRule.isEmpty()) painter.fillRect(form.ThickRule, Qt::black);
  for (const TPlaced& placed : FPictures) {
    if (!placed.Picture) continue;
    // An empty placement rectangle falls back to the form's own image for that kind.
    const QRect rect = placed.Rect.isEmpty() ? form.DefaultImage(placed.Kind) : placed.Rect;
    painter.save();
    // The clip and the picture's painter changes stay inside save/restore, so a view drawing past
    // its rectangle does not spill onto its neighbours or affect the next picture.
    painter.setClipRect(rect);
    placed.Picture(painter, rect);
    painter.restore();
  }

  // The rule and the footer line under it.
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(0, form.RuleTop, form.ShapeWidth, form.RuleTop);
  // The footer line is 12 units high, starting 2 units under the rule, and spans the band width.
  const QRect footer(0, form.RuleTop + 2, form.ShapeWidth, 12);
  DrawText(painter, footer, Qt::AlignLeft | Qt::AlignVCenter, PrintedFooter(1), FFooters[0].Font);
  TqkFont small = FFooters[0].Font;
  // The date-time and page labels reuse Footer1's font with its style flags cleared. The page
  // label is fixed text.
  small.SetStyle(0);
  DrawText(painter, footer, Qt::AlignHCenter | Qt::AlignVCenter, PrintedDateTime(), small);
  DrawText(painter, footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page 1"), small);
  painter.restore();
}

void TqkPainterReportEngine::PreparePrinter(QPrinter& printer) const {
  // Without a form, the printer gets landscape.
  const QPageLayout::Orientation orientation = FReport ? FReport->Orientation : QPageLayout::Landscape;
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), orientation, QMarginsF(0, 0, 0, 0)));
}

bool TqkPainterReportEngine::RenderTo(QPrinter& printer) const {
  if (!FReport) return false;
  // The form's orientation whatever paper the printer has.
  printer.setPageOrientation(FReport->Orientation);
  printer.setFullPage(true);
  // The page is drawn from the paper's corner, not the printable area, at 96 dpi, so one report
  // unit is one device pixel.
  printer.setResolution(kUnitsPerInch);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The full page in device pixels at that resolution; Render scales the form's page into it.
  const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
  Render(painter, QRectF(QPointF(0, 0), page.size()));
  return painter.end();
}

bool TqkPainterReportEngine::Preview(QWidget* parent) {
  if (!FReport) return false;
  QPrinter printer(QPrinter::ScreenResolution);
  PreparePrinter(printer);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("dlgReportPreview"));
  dialog.setWindowTitle(QStringLiteral("Print Preview"));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [this](QPrinter* target) { RenderTo(*target); });
  dialog.exec();
  // Returns true once the dialog has been shown, whatever the user did in it.
  return true;
}

bool TqkPainterReportEngine::Print(QWidget* parent) {
  if (!FReport) return false;
  // With an output file set, the PDF is written without any dialog, and the rendering result is
  // returned.
  if (!OutputFileName.isEmpty()) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(OutputFileName);
    PreparePrinter(printer);
    return RenderTo(printer);
  }
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  QPrintDialog dialog(&printer, parent);
  // Cancelling the dialog returns false. RenderTo still resets the resolution to 96 dpi despite
  // the HighResolution mode.
  if (dialog.exec() != QDialog::Accepted) return false;
  return RenderTo(printer);
}

}  // namespace cal
