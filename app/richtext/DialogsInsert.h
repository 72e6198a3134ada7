#pragma once
// The editor's insert and page dialogs: table size, symbol, page set-up.
// Modal QDialogs built from values and read back after exec().
#include "app/richtext/RichTextTypes.h"

#include <QDialog>
#include <QFont>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// "Insert Table": rows and columns (1..63 columns, 1..500 rows).
class TInsertTableDialog : public QDialog {
  Q_OBJECT
public:
  explicit TInsertTableDialog(QWidget* parent = nullptr);
  int Rows() const;
  int Columns() const;
  void SetSize(int rows, int columns);

private:
  QSpinBox* FRows;
  QSpinBox* FColumns;
};

// "Symbol": a grid of the characters of a font (Latin-1, Latin Extended,
// Greek, punctuation, arrows, maths, shapes and dingbats); double click or
// Insert chooses one.
class TSymbolDialog : public QDialog {
  Q_OBJECT
public:
  explicit TSymbolDialog(const QFont& font, QWidget* parent = nullptr);
  // The chosen character ("" when none).
  QString Symbol() const { return FSymbol; }
  QFont SymbolFont() const;
  // Selects the grid cell of `symbol`; false when the grid lacks it.
  bool Select(const QString& symbol);
  // The characters the grid offers, in grid order.
  static QString Characters();

private:
  QFontComboBox* FFont;
  QTableWidget* FGrid;
  QString FSymbol;
};

// "Page": paper size, orientation and margins, in the editor's unit.
class TPageDialog : public QDialog {
  Q_OBJECT
public:
  TPageDialog(const TPageSetup& page, TMeasureUnit unit, QWidget* parent = nullptr);
  TPageSetup PageSetup() const;

private:
  void ApplyPaper();
  TMeasureUnit FUnit;
  QComboBox* FPaper;
  QDoubleSpinBox* FWidth;
  QDoubleSpinBox* FHeight;
  QRadioButton* FPortrait;
  QRadioButton* FLandscape;
  QDoubleSpinBox* FLeft;
  QDoubleSpinBox* FRight;
  QDoubleSpinBox* FTop;
  QDoubleSpinBox* FBottom;
};
