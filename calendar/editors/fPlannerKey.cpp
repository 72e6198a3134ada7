/*
 * Shows one editable, coloured box per event type and hands back the edited captions and colours.
 * The constructor copies the types and creates a box for each. The boxes are filled column by
 * column, FPerColumn per column, and LayoutBoxes places them by hand inside the group both at
 * construction and on every resize. A right-click on a box opens a menu whose items ask for a
 * colour, store it in the copied type and repaint that box. Types() joins those colours with the
 * boxes' current text.
 */
#include "calendar/editors/fPlannerKey.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "calendar/views/qkViewColors.h"

namespace cal {
namespace {

constexpr int kColumnGap = 4;
constexpr int kRowGap = 6;
constexpr int kBoxHeight = 22;
constexpr int kGroupTop = 22;  // the group's title above the boxes

// Sets the box's background from the type's Color and its text from FontColor, resolving both
// against the box's own palette.
void Colour(QLineEdit* box, const TEventType& type) {
  QPalette pal = box->palette();
  pal.setColor(QPalette::Base, ResolveColor(type.Color, pal));
  pal.setColor(QPalette::Text, ResolveColor(type.FontColor, pal));
  box->setPalette(pal);
}

}  // namespace

// Leaves a gap before each column and one after the last. Example: 300 pixels and 2 columns give
// (300 - 8 - 4) / 2 = 144. A column count below 1 counts as 1, and the result is never below 1.
int PlannerKeyBoxWidth(int groupWidth, int columns) {
  columns = std::max(columns, 1);
  return std::max((groupWidth - kColumnGap * columns - kColumnGap) / columns, 1);
}

TfrmPlannerKey::TfrmPlannerKey(const std::vector<TEventType>& types, int perColumn, QWidget* parent)
    : QDialog(parent), FTypes(types), FPerColumn(std::max(perColumn, 1)) {
  setObjectName(QStringLiteral("frmPlannerKey"));
  setWindowTitle(QStringLiteral("Planner Key"));
  const int count = static_cast<int>(FTypes.size());
  // Ceiling division: 7 types at 3 per column give (7 + 2) / 3 = 3 columns. No types still give
  // one column.
  FColumns = std::max((count + FPerColumn - 1) / FPerColumn, 1);
  grpKeyNames = new QGroupBox(QStringLiteral(" Key names "));
  grpKeyNames->setObjectName(QStringLiteral("grpKeyNames"));
  // Fits one column below the title, with a row gap after each box plus one more: 3 per column
  // need 22 + 3 x 28 + 6 = 112 pixels.
  grpKeyNames->setMinimumSize(FColumns * 110, kGroupTop + FPerColumn * (kBoxHeight + kRowGap) + kRowGap);
  for (int i = 0; i < count; ++i) {
    auto* box = new QLineEdit(FTypes[static_cast<size_t>(i)].Caption, grpKeyNames);
    box->setObjectName(QStringLiteral("edtKey%1").arg(i));
    Colour(box, FTypes[static_cast<size_t>(i)]);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The index is captured by value, so each box's menu edits its own type. FBoxes keeps FTypes'
    // order, which Types() relies on.
    connect(box, &QWidget::customContextMenuRequested, this, [this, i] { ShowColors(i); });
    FBoxes.push_back(box);
  }
  auto* buttons = new QDialogButtonBox;
  btnOk = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* root = new QVBoxLayout(this);
  root->addWidget(grpKeyNames, 1);
  root->addWidget(buttons);
  resize(std::max(FColumns * 130, 420), minimumSizeHint().height());
  // No layout manages the boxes inside the group, so they must be placed here and again on every
  // resize.
  LayoutBoxes();
}

void TfrmPlannerKey::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutBoxes();
}

void TfrmPlannerKey::LayoutBoxes() {
  const int width = PlannerKeyBoxWidth(grpKeyNames->width(), FColumns);
  for (int i = 0; i < static_cast<int>(FBoxes.size()); ++i) {
    // Boxes fill a column top to bottom before moving right: with 3 per column, index 4 sits in
    // column 1, row 1.
    const int column = i / FPerColumn;
    const int row = i % FPerColumn;
    FBoxes[static_cast<size_t>(i)]->setGeometry(kColumnGap + column * (width + kColumnGap),
                                                kGroupTop + row * (kBoxHeight + kRowGap), width, kBoxHeight);
  }
}

bool TfrmPlannerKey::Ask(QColor& color) {
  // A set ChooseColor replaces the colour dialog entirely, and its return value decides whether
  // the colour is applied.
  if (ChooseColor) return ChooseColor(color);
  const QColor chosen = QColorDialog::getColor(color, this, QString());
  // QColorDialog returns an invalid colour on Cancel, and the passed colour is then left
  // unchanged.
  if (!chosen.isValid()) return false;
  color = chosen;
  return true;
}

void TfrmPlannerKey::ChooseBackground(int index) {
  TEventType& t = FTypes[static_cast<size_t>(index)];
  QColor c = ResolveColor(t.Color, palette());
  if (!Ask(c)) return;
  t.Color = QColorToColor(c);
  Colour(FBoxes[static_cast<size_t>(index)], t);
}

void TfrmPlannerKey::ChooseFont(int index) {
  TEventType& t = FTypes[static_cast<size_t>(index)];
  QColor c = ResolveColor(t.FontColor, palette());
  if (!Ask(c)) return;
  t.FontColor = QColorToColor(c);
  Colour(FBoxes[static_cast<size_t>(index)], t);
}

void TfrmPlannerKey::ShowColors(int index) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("mnuKeyColors"));
  menu.addAction(QStringLiteral("Background Color..."), this, [this, index] { ChooseBackground(index); });
  menu.addAction(QStringLiteral("Font Color..."), this, [this, index] { ChooseFont(index); });
  // exec blocks until the menu closes; the chosen item's lambda runs inside this call.
  menu.exec(QCursor::pos());
}

std::vector<TEventType> TfrmPlannerKey::Types() const {
  std::vector<TEventType> types = FTypes;
  // Captions are read from the boxes by position, and colours come from FTypes as the menus
  // changed them.
  for (size_t i = 0; i < types.size(); ++i) types[i].Caption = FBoxes[i]->text();
  return types;
}

}  // namespace cal
