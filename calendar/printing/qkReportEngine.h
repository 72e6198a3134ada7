// The report engine: takes the texts and pictures of one report definition,
// puts them on the page of a report form and previews, prints or writes the
// page as PDF.
//
// Report forms are page layouts known by class name. Units are 1/96 inch;
// the whole page (letter paper) is mapped onto the device's page, keeping
// the proportions. Two forms are registered with every engine:
//
//   TfrmRptBase          landscape, 1056 x 816
//     header band (36 high, at 54,19): a frame 948 wide; Header1 left,
//       Header2 centred, Header3 right
//     detail band (741 high, under the header), band coordinates:
//       imgDayView    (6, 11, 469 x 710)     imgTaskGrid  (482, 11, 469 x 710)
//       imgMultiMonth (482, 11, 469 x 171)   imgGeneric   (94, 392, 275 x 209)
//       a rule at 727; under it Footer1 left, the current date and time
//       centred, "Page n" right
//   TfrmRptPlannerStyle  portrait, 816 x 1056
//     header band 48 high (at 56,25) with a frame 703 wide; detail band 957:
//       imgMultiMonth (138, 17, 447 x 134), a thick rule (6, 171, 698 x 7),
//       imgDayView (7, 184, 388 x 740), imgTaskGrid (400, 184, 303 x 740),
//       imgGeneric as above; rule and footer line at 928
//
// A picture is drawn only where a definition places it (the images' own
// places are their defaults when a position gives no rectangle). The planner
// picture goes to imgGeneric.
//
// Text stays text: pictures are paint functions run on the printer's own
// painter (report units mapped by the painter's transform), never bitmaps.
// The views lay themselves out in screen pixels, so the engine drives the
// printer at 96 dots per inch, where one report unit is one pixel.
#pragma once

#include <QPageLayout>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/FormatSettings.h"
#include "calendar/model/qkClock.h"
#include "calendar/printing/qkReportDefs.h"

class QPainter;
class QPrinter;
class QWidget;

namespace cal {

// The adapter between the report manager and a report component.
class TqkCustomReportEngine {
public:
  virtual ~TqkCustomReportEngine() = default;
  // number 1..3; other numbers are ignored.
  virtual void SetHeading(int number, const QString& text, const TqkFont& font) = 0;
  virtual void SetFooter(int number, const QString& text, const TqkFont& font) = 0;
  // `rect`: report units in the detail band.
  virtual void PlacePicture(TqkReportPictureKind kind, const QRect& rect, const TqkReportPicture& picture) = 0;
  // Makes the report form registered as `className`; false, with the text
  // for the user in `error`, when there is none.
  virtual bool CreateReport(const QString& className, QString* error) = 0;
  virtual void FreeReport() = 0;
  // Answer whether the report was shown / printed.
  virtual bool Preview(QWidget* parent) = 0;
  virtual bool Print(QWidget* parent) = 0;
};

// A page layout (see the table above). Rectangles are in band coordinates.
struct TqkReportForm {
  QString ClassName;
  QPageLayout::Orientation Orientation = QPageLayout::Landscape;
  QSize PageSize;      // units, as the paper lies
  QPoint BandOrigin;   // top left of the header band on the page
  int HeaderHeight = 36;
  int ShapeWidth = 948;
  int DetailHeight = 741;
  QRect DayViewImage, TaskGridImage, MonthImage, GenericImage;
  QRect ThickRule;     // empty: none
  int RuleTop = 727;   // detail band; the footer line lies under it

  QRect HeaderRect() const { return QRect(BandOrigin, QSize(ShapeWidth, HeaderHeight)); }
  // Top left of the detail band on the page.
  QPoint DetailOrigin() const { return BandOrigin + QPoint(0, HeaderHeight); }
  QRect DefaultImage(TqkReportPictureKind kind) const;
};

TqkReportForm BaseReportForm();         // TfrmRptBase
TqkReportForm PlannerStyleReportForm(); // TfrmRptPlannerStyle

class TqkPainterReportEngine : public TqkCustomReportEngine {
public:
  // Today and now from `clock` (the system clock when null); dates in
  // `settings` (the process-wide settings when null). Both must outlive
  // the engine.
  explicit TqkPainterReportEngine(const TqkClock* clock = nullptr,
                                  const base::TFormatSettings* settings = nullptr);

  // Adds or replaces a form.
  void RegisterForm(const TqkReportForm& form);
  const TqkReportForm* FindForm(const QString& className) const;

  // When set, Print writes a PDF file there instead of asking for a
  // printer.
  QString OutputFileName;

  // --- TqkCustomReportEngine ---
  void SetHeading(int number, const QString& text, const TqkFont& font) override;
  void SetFooter(int number, const QString& text, const TqkFont& font) override;
  void PlacePicture(TqkReportPictureKind kind, const QRect& rect, const TqkReportPicture& picture) override;
  bool CreateReport(const QString& className, QString* error) override;
  void FreeReport() override;
  bool Preview(QWidget* parent) override;
  bool Print(QWidget* parent) override;

  // --- the page ---
  // The report form made by CreateReport, or null.
  const TqkReportForm* Report() const { return FReport ? &*FReport : nullptr; }
  // The texts as printed (date words replaced).
  QString PrintedHeading(int number) const;
  QString PrintedFooter(int number) const;
  // The centred footer text: now in the short date and short time formats.
  QString PrintedDateTime() const;
  // Draws the page into `target` (device coordinates of `painter`'s device,
  // which should have 96 dots per inch), keeping its proportions.
  void Render(QPainter& painter, const QRectF& target) const;
  // Prepares `printer` (orientation of the form, full page, 96 dpi) and
  // draws the page; false when the printer could not be started.
  bool RenderTo(QPrinter& printer) const;
  // Gives `printer` the form's orientation on letter paper without margins.
  void PreparePrinter(QPrinter& printer) const;

private:
  struct TText {
    QString Text;
    TqkFont Font;
  };
  struct TPlaced {
    TqkReportPictureKind Kind;
    QRect Rect;
    TqkReportPicture Picture;
  };
  void DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text, const TqkFont& font) const;
  base::TDateTime Now() const;

  const TqkClock* FClock;
  const base::TFormatSettings* FSettings;
  std::map<QString, TqkReportForm> FForms;
  std::optional<TqkReportForm> FReport;
  TText FHeadings[3];
  TText FFooters[3];
  std::vector<TPlaced> FPictures;
};

}  // namespace cal
