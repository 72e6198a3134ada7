/*
 * Defines page geometry in twips: the text area left between the margins, clamping of paper and
 * margins to fixed ranges, and how a page set-up is stored on a QTextDocument. The set-up is held
 * as a seven-entry dynamic property. Set normalizes before it writes, so Of hands back clamped
 * values for anything Set stored; when the property is missing or has the wrong length, Of gives
 * the struct defaults.
 */
#include "app/richtext/RichTextTypes.h"

#include <QTextDocument>
#include <QVariant>

#include <algorithm>

namespace {
constexpr int kMinPaper = 1440;        // 1 in
constexpr int kMaxPaper = 50 * 1440;   // 50 in
constexpr char kPageProperty[] = "quilloryPageSetup";
} // namespace

// Example: Letter paper with 1800-twip side margins gives 12240 - 3600 = 8640 twips. A text width
// below 1440 is raised to 1440.
int TPageSetup::TextWidth() const { return std::max(1440, PaperWidth - MarginLeft - MarginRight); }
int TPageSetup::TextHeight() const { return std::max(1440, PaperHeight - MarginTop - MarginBottom); }

// Paper goes first because the margin limits depend on it. Example: for a width of 12240, maxH =
// (12240 - 720) / 2 = 5760, so the two side margins together leave at least 720 twips of text.
void TPageSetup::Normalize() {
  PaperWidth = std::clamp(PaperWidth, kMinPaper, kMaxPaper);
  PaperHeight = std::clamp(PaperHeight, kMinPaper, kMaxPaper);
  // Margins may take at most what leaves half an inch of text.
  const int maxH = std::max(0, (PaperWidth - 720) / 2);
  const int maxV = std::max(0, (PaperHeight - 720) / 2);
  MarginLeft = std::clamp(MarginLeft, 0, maxH);
  MarginRight = std::clamp(MarginRight, 0, maxH);
  MarginTop = std::clamp(MarginTop, 0, maxV);
  MarginBottom = std::clamp(MarginBottom, 0, maxV);
}

namespace RichPage {

// A property that is missing, or that holds a list of any length other than seven, yields a
// default-constructed set-up. The order of entries matches the list Set writes.
TPageSetup Of(const QTextDocument* doc) {
  TPageSetup page;
  if (!doc) return page;
  const QVariantList values = doc->property(kPageProperty).toList();
  if (values.size() != 7) return page;
  page.PaperWidth = values[0].toInt();
  page.PaperHeight = values[1].toInt();
  page.MarginLeft = values[2].toInt();
  page.MarginRight = values[3].toInt();
  page.MarginTop = values[4].toInt();
  page.MarginBottom = values[5].toInt();
  page.Landscape = values[6].toBool();
  return page;
}

// A null document is ignored. The set-up is normalized on a copy, so the caller's value stays
// unchanged.
void Set(QTextDocument* doc, const TPageSetup& page) {
  if (!doc) return;
  TPageSetup p = page;
  p.Normalize();
  doc->setProperty(kPageProperty, QVariantList{p.PaperWidth, p.PaperHeight, p.MarginLeft, p.MarginRight,
                                               p.MarginTop, p.MarginBottom, p.Landscape});
}

} // namespace RichPage
