/*
 * Builds the editor's paragraph, bullets, borders and tabs dialogs from given values and reads the
 * user's choices back through accessors after exec(). Lengths travel in document pixels: LengthBox
 * converts pixels to twips and then to the display unit, and BoxPixels runs the same path
 * backwards. Spacing boxes work in points through kPixelsPerPoint instead. Colour buttons keep
 * their current colour in a dynamic "color" property set by ShowColor, and that property is what
 * Borders() reads back. The tabs dialog keeps its own sorted list FTabs and rebuilds the visible
 * list from it after every change.
 */
#include "app/richtext/DialogsFormat.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// 96 pixels and 72 points per inch, so 1 pt is about 1.333 px: 12 pt of spacing is stored as 16
// px.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The range is set before the value, so a stored length outside [min, max] is clamped to the
// nearest bound when shown.
QDoubleSpinBox* LengthBox(TMeasureUnit unit, double pixels, double min, double max, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setDecimals(2);
  box->setSingleStep(unit == TMeasureUnit::Inches ? 0.1 : 0.25);
  box->setRange(min, max);
  box->setSuffix(QString::fromLatin1(RichUnits::UnitSuffix(unit)));
  box->setValue(RichUnits::TwipsToUnit(pixels * RichUnits::kTwipsPerPixel, unit));
  return box;
}

// Inverse of LengthBox: box value to twips, then twips to pixels. The result carries the box's
// two-decimal rounding.
double BoxPixels(const QDoubleSpinBox* box, TMeasureUnit unit) {
  return RichUnits::UnitToTwips(box->value(), unit) / RichUnits::kTwipsPerPixel;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// An invalid colour shows as "None". The colour itself is kept on the button as a property, so no
// separate member has to track it.
void ShowColor(QPushButton* button, const QColor& color) {
  button->setText(color.isValid() ? color.name() : QStringLiteral("None"));
  button->setProperty("color", color);
}

} // namespace

// ---------------------------------------------------------------------------

TParagraphDialog::TParagraphDialog(const QTextBlockFormat& format, TMeasureUnit unit, QWidget* parent)
    : QDialog(parent), FFormat(format), FUnit(unit) {
  setWindowTitle(QStringLiteral("Paragraph"));
  setObjectName(QStringLiteral("dlgParagraph"));
  // Indent limits in the display unit: 22 in or 55 cm. The first-line box alone also allows
  // negatives down to -limit.
  const double limit = unit == TMeasureUnit::Inches ? 22 : 55;
  FAlignment = new QComboBox(this);
  FAlignment->setObjectName(QStringLiteral("cmbAlignment"));
  FAlignment->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"), QStringLiteral("Justified")});
  // Only the horizontal bits choose the row; any other value, including a left or absent
  // alignment, falls to Left.
  switch (format.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: FAlignment->setCurrentIndex(1); break;
    case Qt::AlignRight: FAlignment->setCurrentIndex(2); break;
    case Qt::AlignJustify: FAlignment->setCurrentIndex(3); break;
    default: FAlignment->setCurrentIndex(0); break;
  }
  FLeft = LengthBox(unit, format.leftMargin(), 0, limit, this);
  FLeft->setObjectName(QStringLiteral("spnLeft"));
  FRight = LengthBox(unit, format.rightMargin(), 0, limit, this);
  FRight->setObjectName(QStringLiteral("spnRight"));
  FFirstLine = LengthBox(unit, format.textIndent(), -limit, limit, this);
  FFirstLine->setObjectName(QStringLiteral("spnFirstLine"));
  // Spacing boxes run from 0 to 1584 pt with the spin box's default decimals; stored pixels are
  // divided by kPixelsPerPoint to show them.
  auto points = [this](double pixels, const char* name) {
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 1584);
    box->setSuffix(QStringLiteral(" pt"));
    box->setValue(pixels / kPixelsPerPoint);
    return box;
  };
  FBefore = points(format.topMargin(), "spnBefore");
  FAfter = points(format.bottomMargin(), "spnAfter");
  FLineSpacing = new QComboBox(this);
  FLineSpacing->setObjectName(QStringLiteral("cmbLineSpacing"));
  FLineSpacing->addItems({QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double"),
                          QStringLiteral("At least"), QStringLiteral("Exactly")});
  // Starts at 0 and only gets a value for the at-least and exactly modes, whose lineHeight is in
  // pixels.
  FLineValue = points(0, "spnLineValue");
  switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      // Proportional heights snap to the nearest offered choice: 150 shows as 1.5 lines, 180 as
      // Double, 110 as Single.
      FLineSpacing->setCurrentIndex(format.lineHeight() >= 175 ? 2 : format.lineHeight() >= 125 ? 1 : 0);
      break;
    case QTextBlockFormat::MinimumHeight:
      FLineSpacing->setCurrentIndex(3);
      FLineValue->setValue(format.lineHeight() / kPixelsPerPoint);
      break;
    case QTextBlockFormat::FixedHeight:
      FLineSpacing->setCurrentIndex(4);
      FLineValue->setValue(format.lineHeight() / kPixelsPerPoint);
      break;
    // Single height and any other type leave the combo at its first row, Single.
    default: break;
  }
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Alignment:"), FAlignment);
  form->addRow(QStringLiteral("Left indent:"), FLeft);
  form->addRow(QStringLiteral("Right indent:"), FRight);
  form->addRow(QStringLiteral("First line:"), FFirstLine);
  form->addRow(QStringLiteral("Spacing before:"), FBefore);
  form->addRow(QStringLiteral("Spacing after:"), FAfter);
  form->addRow(QStringLiteral("Line spacing:"), FLineSpacing);
  form->addRow(QStringLiteral("At:"), FLineValue);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
}

QTextBlockFormat TParagraphDialog::Format() const {
  // Starts from the format given to the constructor, so properties this dialog does not show
  // survive the round trip.
  QTextBlockFormat f = FFormat;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  // The clamp keeps the table lookup in bounds even when no row is current (index -1).
  f.setAlignment(kAlign[std::clamp(FAlignment->currentIndex(), 0, 3)]);
  f.setLeftMargin(BoxPixels(FLeft, FUnit));
  f.setRightMargin(BoxPixels(FRight, FUnit));
  f.setTextIndent(BoxPixels(FFirstLine, FUnit));
  f.setTopMargin(FBefore->value() * kPixelsPerPoint);
  f.setBottomMargin(FAfter->value() * kPixelsPerPoint);
  // Index 0 and anything unexpected reset to single spacing with height 0. For at-least and
  // exactly, points are converted back to pixels.
  switch (FLineSpacing->currentIndex()) {
    case 1: f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case 2: f.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    case 3: f.setLineHeight(FLineValue->value() * kPixelsPerPoint, QTextBlockFormat::MinimumHeight); break;
    case 4: f.setLineHeight(FLineValue->value() * kPixelsPerPoint, QTextBlockFormat::FixedHeight); break;
    default: f.setLineHeight(0, QTextBlockFormat::SingleHeight); break;
  }
  return f;
}

// ---------------------------------------------------------------------------

namespace {
// Row order in the list widget equals array order, which Style and SetStyle rely on to map rows to
// styles.
struct TListChoice {
  const char* Caption;
  QTextListFormat::Style Style;
};
const TListChoice kListChoices[] = {
    {"None", QTextListFormat::ListStyleUndefined},
    {"\u2022 Bullet", QTextListFormat::ListDisc},
    {"\u25e6 Circle", QTextListFormat::ListCircle},
    {"\u25aa Square", QTextListFormat::ListSquare},
    {"1. 2. 3.", QTextListFormat::ListDecimal},
    {"a. b. c.", QTextListFormat::ListLowerAlpha},
    {"A. B. C.", QTextListFormat::ListUpperAlpha},
    {"i. ii. iii.", QTextListFormat::ListLowerRoman},
    {"I. II. III.", QTextListFormat::ListUpperRoman},
};
} // namespace

TBulletsDialog::TBulletsDialog(QTextListFormat::Style current, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Bullets and Numbering"));
  setObjectName(QStringLiteral("dlgBullets"));
  FStyles = new QListWidget(this);
  FStyles->setObjectName(QStringLiteral("lstStyles"));
  // Captions are read as UTF-8 because some carry bullet symbols.
  for (const TListChoice& choice : kListChoices) FStyles->addItem(QString::fromUtf8(choice.Caption));
  SetStyle(current);
  connect(FStyles, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FStyles);
  layout->addWidget(OkCancel(this));
}

QTextListFormat::Style TBulletsDialog::Style() const {
  const int row = FStyles->currentRow();
  // No current row, or one outside the table, reads as no list.
  return row >= 0 && row < int(std::size(kListChoices)) ? kListChoices[row].Style : QTextListFormat::ListStyleUndefined;
}

void TBulletsDialog::SetStyle(QTextListFormat::Style style) {
  // Selects the row whose style matches; an unmatched style leaves the selection as it was.
  for (int i = 0; i < int(std::size(kListChoices)); ++i)
    if (kListChoices[i].Style == style) FStyles->setCurrentRow(i);
}

// ---------------------------------------------------------------------------

TBordersDialog::TBordersDialog(const TCellBorders& borders, bool bordersEnabled, QWidget* parent)
    : QDialog(parent), FBorders(borders) {
  setWindowTitle(QStringLiteral("Borders and Shading"));
  setObjectName(QStringLiteral("dlgBorders"));
  auto* sides = new QGroupBox(QStringLiteral("Borders"), this);
  // When disabled, the side controls cannot be changed, but Borders() still reports their values,
  // which are the ones passed in.
  sides->setEnabled(bordersEnabled);
  FTop = new QCheckBox(QStringLiteral("Top"), sides);
  FLeft = new QCheckBox(QStringLiteral("Left"), sides);
  FBottom = new QCheckBox(QStringLiteral("Bottom"), sides);
  FRight = new QCheckBox(QStringLiteral("Right"), sides);
  FTop->setChecked(borders.Top);
  FLeft->setChecked(borders.Left);
  FBottom->setChecked(borders.Bottom);
  FRight->setChecked(borders.Right);
  FWidth = new QDoubleSpinBox(sides);
  FWidth->setObjectName(QStringLiteral("spnWidth"));
  // Width runs from 0.5 to 12 px in half steps; a passed width outside that range is clamped when
  // set.
  FWidth->setRange(0.5, 12);
  FWidth->setSingleStep(0.5);
  FWidth->setSuffix(QStringLiteral(" px"));
  FWidth->setValue(borders.Width);
  FColor = new QPushButton(sides);
  ShowColor(FColor, borders.Color);
  // A cancelled colour dialog returns an invalid colour, which is ignored so the button keeps its
  // colour.
  connect(FColor, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(FColor->property("color").value<QColor>(), this);
    if (c.isValid()) ShowColor(FColor, c);
  });
  auto* sideLayout = new QFormLayout(sides);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* box : {FTop, FLeft, FBottom, FRight}) checks->addWidget(box);
  sideLayout->addRow(checks);
  sideLayout->addRow(QStringLiteral("Width:"), FWidth);
  sideLayout->addRow(QStringLiteral("Colour:"), FColor);
  auto* shading = new QGroupBox(QStringLiteral("Shading"), this);
  FShading = new QPushButton(shading);
  // With no shading the button still needs a colour to offer, so it shows white and the No shading
  // box is ticked instead.
  ShowColor(FShading, borders.Shading.isValid() ? borders.Shading : QColor(Qt::white));
  FNoShading = new QCheckBox(QStringLiteral("No shading"), shading);
  FNoShading->setChecked(!borders.Shading.isValid());
  connect(FShading, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(FShading->property("color").value<QColor>(), this);
    // Picking a colour means shading is wanted, so the No shading box is cleared.
    if (c.isValid()) {
      ShowColor(FShading, c);
      FNoShading->setChecked(false);
    }
  });
  auto* shadeLayout = new QHBoxLayout(shading);
  shadeLayout->addWidget(FShading);
  shadeLayout->addWidget(FNoShading);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sides);
  layout->addWidget(shading);
  layout->addWidget(OkCancel(this));
}

TCellBorders TBordersDialog::Borders() const {
  TCellBorders b;
  b.Top = FTop->isChecked();
  b.Left = FLeft->isChecked();
  b.Bottom = FBottom->isChecked();
  b.Right = FRight->isChecked();
  b.Width = FWidth->value();
  b.Color = FColor->property("color").value<QColor>();
  // No shading wins over the button's colour and yields an invalid QColor, which means none.
  b.Shading = FNoShading->isChecked() ? QColor() : FShading->property("color").value<QColor>();
  return b;
}

// ---------------------------------------------------------------------------

TTabsDialog::TTabsDialog(const QList<QTextOption::Tab>& tabs, TMeasureUnit unit, QWidget* parent)
    : QDialog(parent), FUnit(unit) {
  setWindowTitle(QStringLiteral("Tabs"));
  setObjectName(QStringLiteral("dlgTabs"));
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lstTabs"));
  // The position box starts at 0 and shares the 22 in or 55 cm limit of the paragraph indents.
  FPosition = LengthBox(unit, 0, 0, unit == TMeasureUnit::Inches ? 22 : 55, this);
  FPosition->setObjectName(QStringLiteral("spnPosition"));
  FType = new QComboBox(this);
  FType->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"), QStringLiteral("Decimal")});
  auto* add = new QPushButton(QStringLiteral("&Set"), this);
  auto* remove = new QPushButton(QStringLiteral("C&lear"), this);
  auto* clear = new QPushButton(QStringLiteral("Clear &All"), this);
  connect(add, &QPushButton::clicked, this, [this] {
    // Combo order is Left, Center, Right, Decimal; decimal stops map to DelimiterTab.
    static const QTextOption::TabType kTypes[] = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
                                                  QTextOption::DelimiterTab};
    AddTab(BoxPixels(FPosition, FUnit), kTypes[std::clamp(FType->currentIndex(), 0, 3)]);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = FList->currentRow();
    // Rows follow FTabs order because Refresh rebuilds the list from it, so the row index removes
    // the matching stop.
    if (row >= 0 && row < FTabs.size()) FTabs.removeAt(row);
    Refresh();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    FTabs.clear();
    Refresh();
  });
  // Existing stops pass through AddTab, so they come out sorted and with near-duplicates merged.
  for (const QTextOption::Tab& tab : tabs) AddTab(tab.position, tab.type);
  auto* edit = new QHBoxLayout;
  edit->addWidget(FPosition);
  edit->addWidget(FType);
  edit->addWidget(add);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove);
  buttons->addWidget(clear);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(edit);
  layout->addWidget(FList);
  layout->addLayout(buttons);
  layout->addWidget(OkCancel(this));
}

void TTabsDialog::AddTab(double position, QTextOption::TabType type) {
  // Negative positions are ignored.
  if (position < 0) return;
  // Any stop within half a pixel of the new one is replaced, so adding 96.3 px over an existing 96
  // px stop leaves one stop with the new type.
  FTabs.removeIf([&](const QTextOption::Tab& t) { return std::abs(t.position - position) < 0.5; });
  // Decimal stops align on '.', other kinds get no delimiter.
  QTextOption::Tab tab(position, type, type == QTextOption::DelimiterTab ? QChar(u'.') : QChar());
  FTabs.append(tab);
  // Kept sorted after every insert, which Tabs() and the row numbers used by the remove handler
  // rely on.
  std::sort(FTabs.begin(), FTabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  Refresh();
}

QList<QTextOption::Tab> TTabsDialog::Tabs() const { return FTabs; }

void TTabsDialog::Refresh() {
  FList->clear();
  // Indexed by the TabType value, whose enum order is Left, Right, Center, Delimiter, unlike the
  // combo's order.
  static const char* const kNames[] = {"Left", "Right", "Center", "Decimal"};
  for (const QTextOption::Tab& tab : FTabs) {
    const double value = RichUnits::TwipsToUnit(tab.position * RichUnits::kTwipsPerPixel, FUnit);
    // Each row shows the position in the dialog's unit with two decimals, the unit suffix, then
    // the kind.
    FList->addItem(QStringLiteral("%1%2  %3").arg(value, 0, 'f', 2).arg(QLatin1String(RichUnits::UnitSuffix(FUnit)),
                                                                      QLatin1String(kNames[std::clamp(int(tab.type), 0, 3)])));
  }
}
