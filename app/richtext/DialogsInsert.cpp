/*
 * Builds the insert dialogs for tables, symbols and page setup. Callers build each modal QDialog,
 * run it with exec() and read the result back through accessors. Page lengths are twips at the
 * interface; TwipsBox shows them in the editor's unit and PageSetup converts them back. The symbol
 * dialog fills a 16-column grid from fixed Unicode ranges and tracks the chosen character as the
 * current cell changes. The page dialog keeps the paper list, the width and height boxes and the
 * orientation buttons consistent through two signal handlers.
 */
#include "app/richtext/DialogsInsert.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// An empty okText keeps the standard OK caption; the symbol dialog passes its own.
QDialogButtonBox* OkCancel(QDialog* dialog, const QString& okText = QString()) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  if (!okText.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okText);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// The range is set before the value, so a twips value beyond max shows as max.
QDoubleSpinBox* TwipsBox(int twips, TMeasureUnit unit, double max, const char* name, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setDecimals(2);
  box->setRange(0, max);
  box->setSingleStep(unit == TMeasureUnit::Inches ? 0.1 : 0.25);
  box->setSuffix(QString::fromLatin1(RichUnits::UnitSuffix(unit)));
  box->setValue(RichUnits::TwipsToUnit(twips, unit));
  return box;
}

// The last entry, Custom, has zero size and is the fallback when no named size matches.
struct TPaper {
  const char* Name;
  int Width, Height;  // twips, portrait
};
const TPaper kPapers[] = {
    {"Letter", 12240, 15840}, {"Legal", 12240, 20160}, {"A4", 11906, 16838}, {"A5", 8391, 11906},
    {"Executive", 10440, 15120}, {"Custom", 0, 0},
};

} // namespace

// ---------------------------------------------------------------------------

TInsertTableDialog::TInsertTableDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Insert Table"));
  setObjectName(QStringLiteral("dlgInsertTable"));
  FRows = new QSpinBox(this);
  FRows->setObjectName(QStringLiteral("spnRows"));
  // These ranges bound what Rows and Columns can return: 1 to 500 rows, 1 to 63 columns. SetSize
  // values outside them are clamped by the spin boxes.
  FRows->setRange(1, 500);
  FRows->setValue(2);
  FColumns = new QSpinBox(this);
  FColumns->setObjectName(QStringLiteral("spnColumns"));
  FColumns->setRange(1, 63);
  FColumns->setValue(2);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Rows:"), FRows);
  form->addRow(QStringLiteral("Columns:"), FColumns);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
}

int TInsertTableDialog::Rows() const { return FRows->value(); }
int TInsertTableDialog::Columns() const { return FColumns->value(); }

void TInsertTableDialog::SetSize(int rows, int columns) {
  FRows->setValue(rows);
  FColumns->setValue(columns);
}

// ---------------------------------------------------------------------------

QString TSymbolDialog::Characters() {
  // Pairs of first and last code point, both inclusive; a single-character range lists the same
  // point twice.
  static const std::pair<char16_t, char16_t> kRanges[] = {
      {0x00A1, 0x00FF}, {0x0100, 0x017F}, {0x0391, 0x03C9}, {0x2010, 0x2044}, {0x20AC, 0x20AC}, {0x2122, 0x2122},
      {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x25A0, 0x25FF}, {0x2600, 0x26FF}, {0x2700, 0x27BF},
  };
  QString chars;
  // The counter is wider than char16_t, so stepping past a range end cannot wrap. Non-printing
  // points and one explicitly listed point are skipped.
  for (const auto& [from, to] : kRanges)
    for (char32_t c = from; c <= to; ++c)
      if (QChar(char16_t(c)).isPrint() && c != 0x00AD) chars.append(QChar(char16_t(c)));
  return chars;
}

TSymbolDialog::TSymbolDialog(const QFont& font, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Symbol"));
  setObjectName(QStringLiteral("dlgSymbol"));
  FFont = new QFontComboBox(this);
  FFont->setObjectName(QStringLiteral("cmbFont"));
  FFont->setCurrentFont(font);
  constexpr int kColumns = 16;
  const QString chars = Characters();
  // Rows are rounded up so a partial last row still fits: 100 characters need (100 + 15) / 16 = 7
  // rows, the last holding 4.
  FGrid = new QTableWidget((int(chars.size()) + kColumns - 1) / kColumns, kColumns, this);
  FGrid->setObjectName(QStringLiteral("gridSymbols"));
  FGrid->horizontalHeader()->hide();
  FGrid->verticalHeader()->hide();
  FGrid->horizontalHeader()->setDefaultSectionSize(28);
  FGrid->verticalHeader()->setDefaultSectionSize(28);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int i = 0; i < chars.size(); ++i) {
    auto* item = new QTableWidgetItem(QString(chars[i]));
    item->setTextAlignment(Qt::AlignCenter);
    // The tooltip is the code point as four zero-padded hex digits, uppercased after formatting.
    item->setToolTip(QStringLiteral("U+%1").arg(chars[i].unicode(), 4, 16, QChar(u'0')).toUpper());
    FGrid->setItem(i / kColumns, i % kColumns, item);
  }
  // The grid font follows the font combo, so each cell previews its symbol in the chosen font.
  FGrid->setFont(font);
  connect(FFont, &QFontComboBox::currentFontChanged, FGrid, [this](const QFont& f) { FGrid->setFont(f); });
  // Selection changes keep FSymbol current; a null item clears it.
  connect(FGrid, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem* item) {
    FSymbol = item ? item->text() : QString();
  });
  // A double-click picks the symbol and closes as if Insert were pressed.
  connect(FGrid, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    FSymbol = item->text();
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FFont);
  layout->addWidget(FGrid);
  layout->addWidget(OkCancel(this, QStringLiteral("&Insert")));
  resize(560, 420);
}

QFont TSymbolDialog::SymbolFont() const { return FFont->currentFont(); }

bool TSymbolDialog::Select(const QString& symbol) {
  // Exact text match against the cells. The first match becomes current, which also updates
  // FSymbol through currentItemChanged.
  const QList<QTableWidgetItem*> found = FGrid->findItems(symbol, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  FGrid->setCurrentItem(found.first());
  return true;
}

// ---------------------------------------------------------------------------

TPageDialog::TPageDialog(const TPageSetup& page, TMeasureUnit unit, QWidget* parent) : QDialog(parent), FUnit(unit) {
  setWindowTitle(QStringLiteral("Page"));
  setObjectName(QStringLiteral("dlgPage"));
  // Paper sides are limited to 50 inches (1440 twips each) in the display unit, margins to half
  // that.
  const double paperMax = RichUnits::TwipsToUnit(50 * 1440, unit);
  FPaper = new QComboBox(this);
  FPaper->setObjectName(QStringLiteral("cmbPaper"));
  for (const TPaper& paper : kPapers) FPaper->addItem(QLatin1String(paper.Name));
  FWidth = TwipsBox(page.PaperWidth, unit, paperMax, "spnPaperWidth", this);
  FHeight = TwipsBox(page.PaperHeight, unit, paperMax, "spnPaperHeight", this);
  FPortrait = new QRadioButton(QStringLiteral("Portrait"), this);
  FLandscape = new QRadioButton(QStringLiteral("Landscape"), this);
  FLandscape->setObjectName(QStringLiteral("rbLandscape"));
  (page.Landscape ? FLandscape : FPortrait)->setChecked(true);
  FLeft = TwipsBox(page.MarginLeft, unit, paperMax / 2, "spnMarginLeft", this);
  FRight = TwipsBox(page.MarginRight, unit, paperMax / 2, "spnMarginRight", this);
  FTop = TwipsBox(page.MarginTop, unit, paperMax / 2, "spnMarginTop", this);
  FBottom = TwipsBox(page.MarginBottom, unit, paperMax / 2, "spnMarginBottom", this);
  // The paper list shows the named size matching the page, else Custom.
  const int shortSide = std::min(page.PaperWidth, page.PaperHeight);
  const int longSide = std::max(page.PaperWidth, page.PaperHeight);
  // Comparing short and long sides ignores orientation: a landscape A4 page of 16838 by 11906
  // twips still matches A4. Sizes within 30 twips count as equal, and Custom stays selected when
  // none match.
  FPaper->setCurrentIndex(int(std::size(kPapers)) - 1);
  for (int i = 0; i + 1 < int(std::size(kPapers)); ++i)
    if (std::abs(kPapers[i].Width - shortSide) < 30 && std::abs(kPapers[i].Height - longSide) < 30) FPaper->setCurrentIndex(i);
  // Connected only after the initial selection, so setting the index above does not call
  // ApplyPaper and overwrite the page's own sizes.
  connect(FPaper, &QComboBox::currentIndexChanged, this, [this] { ApplyPaper(); });
  // toggled fires on both checking and unchecking Landscape, so this one handler also serves
  // Portrait. It swaps width and height only when they disagree with the orientation.
  connect(FLandscape, &QRadioButton::toggled, this, [this] {
    const double w = FWidth->value(), h = FHeight->value();
    if ((FLandscape->isChecked() && w < h) || (!FLandscape->isChecked() && w > h)) {
      FWidth->setValue(h);
      FHeight->setValue(w);
    }
  });
  auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
  auto* paperForm = new QFormLayout(paperBox);
  paperForm->addRow(QStringLiteral("Size:"), FPaper);
  paperForm->addRow(QStringLiteral("Width:"), FWidth);
  paperForm->addRow(QStringLiteral("Height:"), FHeight);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(FPortrait);
  orientation->addWidget(FLandscape);
  paperForm->addRow(QStringLiteral("Orientation:"), orientation);
  auto* marginBox = new QGroupBox(QStringLiteral("Margins"), this);
  auto* marginForm = new QFormLayout(marginBox);
  marginForm->addRow(QStringLiteral("Left:"), FLeft);
  marginForm->addRow(QStringLiteral("Right:"), FRight);
  marginForm->addRow(QStringLiteral("Top:"), FTop);
  marginForm->addRow(QStringLiteral("Bottom:"), FBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(paperBox);
  layout->addWidget(marginBox);
  layout->addWidget(OkCancel(this));
}

void TPageDialog::ApplyPaper() {
  const TPaper& paper = kPapers[std::clamp(FPaper->currentIndex(), 0, int(std::size(kPapers)) - 1)];
  // Custom has zero size and leaves the boxes as they are.
  if (paper.Width == 0) return;
  const bool landscape = FLandscape->isChecked();
  // Named sizes are portrait, so landscape swaps width and height.
  FWidth->setValue(RichUnits::TwipsToUnit(landscape ? paper.Height : paper.Width, FUnit));
  FHeight->setValue(RichUnits::TwipsToUnit(landscape ? paper.Width : paper.Height, FUnit));
}

TPageSetup TPageDialog::PageSetup() const {
  TPageSetup page;
  // Each box is converted back from the display unit to twips.
  page.PaperWidth = RichUnits::UnitToTwips(FWidth->value(), FUnit);
  page.PaperHeight = RichUnits::UnitToTwips(FHeight->value(), FUnit);
  page.MarginLeft = RichUnits::UnitToTwips(FLeft->value(), FUnit);
  page.MarginRight = RichUnits::UnitToTwips(FRight->value(), FUnit);
  page.MarginTop = RichUnits::UnitToTwips(FTop->value(), FUnit);
  page.MarginBottom = RichUnits::UnitToTwips(FBottom->value(), FUnit);
  page.Landscape = FLandscape->isChecked();
  page.Normalize();
  return page;
}
