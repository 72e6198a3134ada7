// "Planner Key": the names and colours of the year planner's event types.
//
// The group " Key names " holds one edit box per type, laid out in columns
// of `perColumn` boxes (the planner key's rows); with `columns` columns in a
// group `width` pixels wide each box is (width - 4 x columns - 4) / columns
// wide, 4 pixels between columns and 6 between rows. Each box shows the
// type's caption in its font colour on its colour; its pop-up menu offers
// "Background Color..." and "Font Color...". OK writes every box's colours
// and text back to the types.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "calendar/views/qkPlannerGridLayout.h"

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace cal {

// Width of each key box in a group `groupWidth` wide with `columns` columns.
int PlannerKeyBoxWidth(int groupWidth, int columns);

class TfrmPlannerKey : public QDialog {
  Q_OBJECT

public:
  TfrmPlannerKey(const std::vector<TEventType>& types, int perColumn, QWidget* parent = nullptr);
  // The boxes' captions and colours.
  std::vector<TEventType> Types() const;
  // Asks for a colour starting from the given one; false for Cancel (the
  // colour dialog unless set).
  std::function<bool(QColor& color)> ChooseColor;
  // The colour items of box `index`'s menu.
  void ChooseBackground(int index);
  void ChooseFont(int index);
  QLineEdit* Box(int index) const { return FBoxes[static_cast<size_t>(index)]; }
  int Columns() const { return FColumns; }
  int PerColumn() const { return FPerColumn; }

  QGroupBox* grpKeyNames = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void LayoutBoxes();
  void ShowColors(int index);
  bool Ask(QColor& color);
  std::vector<TEventType> FTypes;
  std::vector<QLineEdit*> FBoxes;
  int FPerColumn;
  int FColumns;
};

}  // namespace cal
