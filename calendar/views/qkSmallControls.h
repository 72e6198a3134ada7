// The small controls of the calendar layer: spin edit, month and weekday
// combo boxes, colour picker, brush-style combo box and the header control
// that heads the task grid. Names come from the injected format settings;
// beeps go through the injected sound sink (QApplication::beep by default).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/FormatSettings.h"
#include "calendar/model/qkColor.h"
#include "calendar/views/qkSpinEdit.h"
#include "calendar/model/qkPrompt.h"

class QToolButton;

namespace cal {

enum TqkMonthFormat { jmfLong, jmfShort };
enum TqkDayFormat { jdfLong, jdfShort };

// The 12 month names; each entry's data is its number 1..12.
class TqkMonthComboBox : public QComboBox {
  Q_OBJECT
public:
  // `currentMonth` (1..12) is selected when DefaultToCurrentMonth is on.
  explicit TqkMonthComboBox(int currentMonth, const base::TFormatSettings& fs = base::FormatSettings(),
                            QWidget* parent = nullptr);
  TqkMonthFormat MonthFormat() const { return FFormat; }
  void SetMonthFormat(TqkMonthFormat value);  // rebuilds, selects the current month
  int SelectedMonth() const;
  void SetSelectedMonth(int month);
  bool DefaultToCurrentMonth() const { return FDefaultToCurrent; }
  void SetDefaultToCurrentMonth(bool value);

private:
  void Fill();
  base::TFormatSettings FFs;
  int FCurrentMonth;
  TqkMonthFormat FFormat = jmfLong;
  bool FDefaultToCurrent = true;
};

// The 7 weekday names from Sunday; data 1 (Sunday) .. 7. The extended form
// puts "day", "weekday" and "weekend day" in front (data 0).
class TqkDayComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TqkDayComboBox(int currentDay, const base::TFormatSettings& fs = base::FormatSettings(),
                          QWidget* parent = nullptr, bool extended = false);
  TqkDayFormat DayFormat() const { return FFormat; }
  void SetDayFormat(TqkDayFormat value);
  // 1 = Sunday .. 7; 0 when one of the extended entries is selected.
  int SelectedDay() const;
  void SetSelectedDay(int day);
  bool DefaultToCurrentDay() const { return FDefaultToCurrent; }
  void SetDefaultToCurrentDay(bool value);

private:
  void Fill();
  base::TFormatSettings FFs;
  int FCurrentDay;
  bool FExtended;
  TqkDayFormat FFormat = jdfLong;
  bool FDefaultToCurrent = true;
};

class TqkDayComboBoxEx : public TqkDayComboBox {
  Q_OBJECT
public:
  explicit TqkDayComboBoxEx(int currentDay, const base::TFormatSettings& fs = base::FormatSettings(),
                            QWidget* parent = nullptr)
      : TqkDayComboBox(currentDay, fs, parent, true) {}
};

// A colour rectangle and a "..." button that opens the colour dialog.
class TqkColorPicker : public QWidget {
  Q_OBJECT
public:
  // Asks the user for a colour starting from the given one; false for Cancel.
  using TChooser = std::function<bool(QColor& color)>;
  explicit TqkColorPicker(QWidget* parent = nullptr);
  void SetChooser(TChooser chooser) { FChooser = std::move(chooser); }
  TColor SelectedColor() const { return FColor; }
  void SetSelectedColor(TColor value);
  // The colour rectangle: (5, 5) to 5 pixels left of the button and 5 above
  // the bottom.
  QRect ColorRect() const;
  void Choose();

signals:
  void SelectColor(cal::TColor color);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  TColor FColor = clBlack;
  TChooser FChooser;
  QToolButton* FButton;
};

// Eight entries, entry i filled with brush style i (solid, clear,
// horizontal, vertical, forward and backward diagonal, cross, diagonal
// cross); the first is solid white.
class TqkComboBrushStyle : public QComboBox {
  Q_OBJECT
public:
  explicit TqkComboBrushStyle(QWidget* parent = nullptr);
  static Qt::BrushStyle BrushStyleOf(int index);
};

struct TqkHeaderColumn {
  QString Caption;
  int Width = 75;
  int MinWidth = 0, MaxWidth = 0;
  int ImageIndex = -1;
  bool Resizable = true;
  bool Draggable = true;
  bool Visible = true;
  TColor HeaderColor = clBtnFace;
  TColor Color = clWindow;
};

// Column headers; a left press on a draggable column starts dragging it and
// releasing over another column moves it to that column's index (to the end
// when released beyond the last column). SelectColumn reports the pressed
// column.
class TqkHeaderControl : public QWidget {
  Q_OBJECT
public:
  explicit TqkHeaderControl(QWidget* parent = nullptr);
  std::vector<TqkHeaderColumn>& HeaderColumns() { return FColumns; }
  void SetColumns(std::vector<TqkHeaderColumn> columns);
  // Index of the visible column under x; -1 left of the first one, Count()
  // beyond the last.
  int ColumnAt(int x) const;
  void MoveColumn(int from, int to);
  int Count() const { return static_cast<int>(FColumns.size()); }
  int Selected() const { return FSelected; }

signals:
  void SelectColumn(int column);
  // A column was moved or resized: the grid it heads repaints.
  void ColumnsChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  QSize sizeHint() const override;

private:
  std::vector<TqkHeaderColumn> FColumns;
  int FSelected = -1;
  int FDragging = -1;
};

}  // namespace cal
