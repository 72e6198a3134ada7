/*
 * Implements the calendar's small Qt widgets: month and weekday combo boxes filled from format
 * settings, a colour picker with a replaceable chooser, a brush-style combo with drawn sample
 * icons, and a header control that paints, selects and drag-reorders columns. The combos keep each
 * entry's number as item data and select by finding the displayed name with findText, so
 * SelectedMonth and SelectedDay read back the data of whichever entry matched. The header control
 * keeps one column vector that painting, hit-testing and moving all walk in the same order,
 * skipping hidden columns, so screen positions and vector indices agree.
 */
#include "calendar/views/qkSmallControls.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace cal {

// --- month and day combos -------------------------------------------------------------------

TqkMonthComboBox::TqkMonthComboBox(int currentMonth, const base::TFormatSettings& fs, QWidget* parent)
    : QComboBox(parent), FFs(fs), FCurrentMonth(currentMonth) {
  setObjectName(QStringLiteral("cboMonth"));
  // Fill must run before SetSelectedMonth, which searches the filled items by text.
  Fill();
  SetSelectedMonth(FCurrentMonth);
}

void TqkMonthComboBox::Fill() {
  // Clearing first makes a format change replace the 12 entries instead of appending 12 more.
  clear();
  // Each item's data is m + 1, so index 0 carries 1 and SelectedMonth returns 1..12.
  for (int m = 0; m < 12; ++m)
    addItem(QString::fromStdString(FFormat == jmfLong ? FFs.LongMonthNames[m] : FFs.ShortMonthNames[m]), m + 1);
}

void TqkMonthComboBox::SetMonthFormat(TqkMonthFormat value) {
  FFormat = value;
  Fill();
  // Reselects the construction month, not the one selected before the rebuild, because clear()
  // dropped the selection.
  SetSelectedMonth(FCurrentMonth);
}

// No selection (index -1) reads as 0, outside 1..12.
int TqkMonthComboBox::SelectedMonth() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }

void TqkMonthComboBox::SetSelectedMonth(int month) {
  // Out-of-range months leave the selection alone instead of indexing past the name arrays.
  if (month < 1 || month > 12) return;
  const QString name = QString::fromStdString(FFormat == jmfLong ? FFs.LongMonthNames[month - 1]
                                                                  : FFs.ShortMonthNames[month - 1]);
  // If no item has this text, findText gives -1, the selection is cleared and SelectedMonth then
  // returns 0.
  setCurrentIndex(findText(name));
}

void TqkMonthComboBox::SetDefaultToCurrentMonth(bool value) {
  FDefaultToCurrent = value;
  // Turning the option off keeps the current selection; only turning it on moves it.
  if (value) SetSelectedMonth(FCurrentMonth);
}

TqkDayComboBox::TqkDayComboBox(int currentDay, const base::TFormatSettings& fs, QWidget* parent, bool extended)
    : QComboBox(parent), FFs(fs), FCurrentDay(currentDay), FExtended(extended) {
  setObjectName(QStringLiteral("cboDay"));
  Fill();
  SetSelectedDay(FCurrentDay);
}

void TqkDayComboBox::Fill() {
  clear();
  // All three extended entries carry data 0, so any of them makes SelectedDay return 0, and they
  // push each weekday down three rows, e.g. Monday (data 2) to index 4.
  if (FExtended)
    for (const char* t : {"day", "weekday", "weekend day"}) addItem(QLatin1String(t), 0);
  for (int d = 0; d < 7; ++d)
    addItem(QString::fromStdString(FFormat == jdfLong ? FFs.LongDayNames[d] : FFs.ShortDayNames[d]), d + 1);
}

void TqkDayComboBox::SetDayFormat(TqkDayFormat value) {
  FFormat = value;
  Fill();
  SetSelectedDay(FCurrentDay);
}

int TqkDayComboBox::SelectedDay() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }

void TqkDayComboBox::SetSelectedDay(int day) {
  if (day < 1 || day > 7) return;
  const QString name =
      QString::fromStdString(FFormat == jdfLong ? FFs.LongDayNames[day - 1] : FFs.ShortDayNames[day - 1]);
  // Matching by text keeps this right for both the plain and the extended layouts.
  setCurrentIndex(findText(name));
}

void TqkDayComboBox::SetDefaultToCurrentDay(bool value) {
  FDefaultToCurrent = value;
  if (value) SetSelectedDay(FCurrentDay);
}

// --- colour picker ----------------------------------------------------------------------------

TqkColorPicker::TqkColorPicker(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("colorPicker"));
  // Sized before the button exists, so nothing positions it yet; the explicit resizeEvent call
  // below does.
  resize(100, 27);
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("btnChooseColor"));
  FButton->setText(QStringLiteral("..."));
  connect(FButton, &QToolButton::clicked, this, &TqkColorPicker::Choose);
  // Places the button now so ColorRect is right before showing: at 100x27 the button spans x
  // 75..97 and ColorRect is (5,5)-(70,22).
  resizeEvent(nullptr);
  // Default chooser: the standard colour dialog, where an invalid result means the user cancelled.
  FChooser = [this](QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, this);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  };
}

void TqkColorPicker::SetSelectedColor(TColor value) {
  FColor = value;
  // Only repaints; setting the colour from code emits no SelectColor.
  update();
}

QRect TqkColorPicker::ColorRect() const {
  // The right edge follows the button, so the rectangle widens with the picker.
  return QRect(QPoint(5, 5), QPoint(FButton->geometry().left() - 5, height() - 5));
}

void TqkColorPicker::Choose() {
  QColor color = ColorToQColor(FColor);
  // With no chooser, or a cancelled one, the colour stays and no signal goes out.
  if (!FChooser || !FChooser(color)) return;
  SetSelectedColor(QColorToColor(color));
  emit SelectColor(FColor);
}

void TqkColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(isEnabled() ? Qt::black : Qt::gray);
  p.setBrush(ColorToQColor(FColor));
  // Shrinks by one pixel so the 1-pixel outline stays inside ColorRect instead of one pixel past
  // its right and bottom.
  p.drawRect(ColorRect().adjusted(0, 0, -1, -1));
}

// A 23-pixel button, 2 pixels in from the right, top and bottom.
void TqkColorPicker::resizeEvent(QResizeEvent*) { FButton->setGeometry(width() - 2 - 23, 2, 23, height() - 4); }

void TqkColorPicker::changeEvent(QEvent* event) {
  // Carries the picker's enabled state to the "..." button so it turns on and off with the picker.
  if (event->type() == QEvent::EnabledChange) FButton->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}

// --- brush-style combo --------------------------------------------------------------------------

Qt::BrushStyle TqkComboBrushStyle::BrushStyleOf(int index) {
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern,   Qt::NoBrush,       Qt::HorPattern,
                                          Qt::VerPattern,     Qt::FDiagPattern,  Qt::BDiagPattern,
                                          Qt::CrossPattern,   Qt::DiagCrossPattern};
  // Any index outside 0..7 falls back to SolidPattern.
  return index >= 0 && index < 8 ? styles[index] : Qt::SolidPattern;
}

TqkComboBrushStyle::TqkComboBrushStyle(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("cboBrushStyle"));
  setIconSize(QSize(64, 12));
  for (int i = 0; i < 8; ++i) {
    QPixmap pix(64, 12);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setPen(Qt::black);
    // Entry 0 shows a plain white box although its style is SolidPattern; the others draw their
    // black pattern over white.
    p.setBrush(i == 0 ? QBrush(Qt::white) : QBrush(Qt::black, BrushStyleOf(i)));
    p.drawRect(0, 0, 63, 11);
    p.end();
    // Item data is the style index, to be passed to BrushStyleOf.
    addItem(QIcon(pix), QString(), i);
  }
}

// --- header control -----------------------------------------------------------------------------

TqkHeaderControl::TqkHeaderControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("headerControl"));
}

void TqkHeaderControl::SetColumns(std::vector<TqkHeaderColumn> columns) {
  FColumns = std::move(columns);
  update();
  emit ColumnsChanged();
}

int TqkHeaderControl::ColumnAt(int x) const {
  if (x < 0) return -1;
  int left = 0;
  for (int i = 0; i < Count(); ++i) {
    // Hidden columns take no width, so the result is always a visible column's index. With three
    // 75-pixel columns, x = 160 passes 75 and 150 and stops at 225, giving 2; x = 290 runs past
    // all, giving Count() = 3.
    if (!FColumns[static_cast<size_t>(i)].Visible) continue;
    left += FColumns[static_cast<size_t>(i)].Width;
    if (x < left) return i;
  }
  return Count();
}

void TqkHeaderControl::MoveColumn(int from, int to) {
  if (from < 0 || from >= Count()) return;
  // A target past either end moves the column to the first or last slot.
  to = std::clamp(to, 0, Count() - 1);
  if (from == to) return;
  TqkHeaderColumn moved = FColumns[static_cast<size_t>(from)];
  // Erase then insert shifts the columns between by one: moving 0 to 2 in [Subject, Due, Status]
  // gives [Due, Status, Subject].
  FColumns.erase(FColumns.begin() + from);
  FColumns.insert(FColumns.begin() + to, moved);
  update();
  emit ColumnsChanged();
}

void TqkHeaderControl::mousePressEvent(QMouseEvent* event) {
  const int c = ColumnAt(event->position().toPoint().x());
  // Presses outside the visible columns select nothing and emit nothing.
  if (c < 0 || c >= Count()) return;
  FSelected = c;
  // Any button selects the column, but only a left press on a Draggable one arms a drag.
  if (event->button() == Qt::LeftButton && FColumns[static_cast<size_t>(c)].Draggable) FDragging = c;
  update();
  emit SelectColumn(c);
}

void TqkHeaderControl::mouseReleaseEvent(QMouseEvent* event) {
  const int from = FDragging;
  // Cleared before any check so every release ends the drag, whatever button or position.
  FDragging = -1;
  if (from < 0) return;
  const int to = ColumnAt(event->position().toPoint().x());
  // Past the last column (Count()) moves to the last index; left of the first (-1) or on the start
  // column does nothing.
  if (to >= 0 && to != from) MoveColumn(from, to >= Count() ? Count() - 1 : to);
}

QSize TqkHeaderControl::sizeHint() const {
  int w = 0;
  for (const auto& c : FColumns)
    if (c.Visible) w += c.Width;
  // Six pixels of padding over the font's line height.
  return QSize(w, fontMetrics().height() + 6);
}

void TqkHeaderControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int left = 0;
  for (int i = 0; i < Count(); ++i) {
    const TqkHeaderColumn& c = FColumns[static_cast<size_t>(i)];
    if (!c.Visible) continue;
    const QRect r(left, 0, c.Width, height());
    const bool selected = i == FSelected;
    // The selected column is filled dark grey with white text; the others use their own
    // HeaderColor.
    p.fillRect(r, selected ? QColor(64, 64, 64) : ColorToQColor(c.HeaderColor));
    p.setPen(selected ? Qt::white : Qt::black);
    p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, c.Caption);
    p.setPen(Qt::gray);
    // A grey separator on each visible column's right edge.
    p.drawLine(r.topRight(), r.bottomRight());
    // Advancing only for visible columns matches the walk in ColumnAt, so painted rectangles and
    // hit-testing agree.
    left += c.Width;
  }
}

}  // namespace cal
