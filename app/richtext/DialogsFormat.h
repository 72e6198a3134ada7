#pragma once
// The editor's format dialogs: paragraph, bullets and numbering, borders and
// shading, tab stops. Each is a modal QDialog built from values and read back
// through accessors after exec(); TRichEditor applies the result. Lengths are
// shown in the editor's unit (inches or centimetres) and returned in
// document pixels (1/96 in).
#include "app/richtext/RichTextTypes.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QTextBlockFormat>
#include <QTextListFormat>
#include <QTextOption>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QCheckBox;
class QPushButton;

// "Paragraph": alignment, indents (left, right, first line), spacing
// before/after and line spacing.
class TParagraphDialog : public QDialog {
  Q_OBJECT
public:
  TParagraphDialog(const QTextBlockFormat& format, TMeasureUnit unit, QWidget* parent = nullptr);
  // The dialog's values merged into the format it was given.
  QTextBlockFormat Format() const;

private:
  QTextBlockFormat FFormat;
  TMeasureUnit FUnit;
  QComboBox* FAlignment;
  QDoubleSpinBox* FLeft;
  QDoubleSpinBox* FRight;
  QDoubleSpinBox* FFirstLine;
  QDoubleSpinBox* FBefore;  // points
  QDoubleSpinBox* FAfter;   // points
  QComboBox* FLineSpacing;  // single, 1.5 lines, double, at least, exactly
  QDoubleSpinBox* FLineValue;  // points for at least / exactly
};

// "Bullets and Numbering": none, three bullet styles, five numbering styles.
class TBulletsDialog : public QDialog {
  Q_OBJECT
public:
  // `current`: the style of the paragraph's list, ListStyleUndefined if none.
  TBulletsDialog(QTextListFormat::Style current, QWidget* parent = nullptr);
  // The chosen style; ListStyleUndefined: no list.
  QTextListFormat::Style Style() const;
  void SetStyle(QTextListFormat::Style style);

private:
  QListWidget* FStyles;
};

// Border sides and shading of table cells (or shading of paragraphs).
struct TCellBorders {
  bool Top = true, Left = true, Bottom = true, Right = true;
  double Width = 1;           // pixels
  QColor Color = Qt::black;
  QColor Shading;             // invalid: none
  bool operator==(const TCellBorders&) const = default;
};

// "Borders and Shading".
class TBordersDialog : public QDialog {
  Q_OBJECT
public:
  // `bordersEnabled` false: only shading can be chosen (no table cell).
  TBordersDialog(const TCellBorders& borders, bool bordersEnabled, QWidget* parent = nullptr);
  TCellBorders Borders() const;

private:
  TCellBorders FBorders;
  QCheckBox* FTop;
  QCheckBox* FLeft;
  QCheckBox* FBottom;
  QCheckBox* FRight;
  QDoubleSpinBox* FWidth;
  QPushButton* FColor;
  QPushButton* FShading;
  QCheckBox* FNoShading;
};

// "Tabs": the paragraph's tab stops (position and kind), add, remove, clear.
class TTabsDialog : public QDialog {
  Q_OBJECT
public:
  TTabsDialog(const QList<QTextOption::Tab>& tabs, TMeasureUnit unit, QWidget* parent = nullptr);
  // Sorted by position, without duplicates.
  QList<QTextOption::Tab> Tabs() const;
  // Adds a stop at `position` pixels (replacing one at the same place).
  void AddTab(double position, QTextOption::TabType type);

private:
  void Refresh();
  TMeasureUnit FUnit;
  QList<QTextOption::Tab> FTabs;
  QListWidget* FList;
  QDoubleSpinBox* FPosition;
  QComboBox* FType;
};
