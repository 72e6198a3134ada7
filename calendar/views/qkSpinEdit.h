// TqkSpinEdit: a number edit with up and down buttons at its right.
//
//   Value      the text read as an integer; an empty or unreadable text
//              gives MinValue
//   SetValue   clamped to MinValue..MaxValue unless the two are equal (then
//              not clamped); an empty result is written as "0"
//   Up/Down    keys or buttons add / subtract Increment (a beep instead
//              when read-only)
//   typing     only "+", "-", digits, the decimal separator and control
//              characters other than Enter are taken; anything else beeps
//   leaving    clamps the value
#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

class QToolButton;

namespace cal {

class TqkSpinEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TqkSpinEdit(QWidget* parent = nullptr);

  int Value() const;
  void SetValue(int value);
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  void SetRange(int minValue, int maxValue);
  int Increment = 1;
  // Editing by typing (the buttons and keys work either way).
  bool EditorEnabled = true;
  // The beep of a refused key (QApplication::beep unless replaced).
  std::function<void()> OnBeep;

signals:
  // The value changed by a button, a key, typing (each edit that leaves a
  // number inside the range) or leaving the edit (which puts a typed value
  // outside the range back inside it).
  void ValueChanged(int value);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Step(int direction);
  void Beep();
  int Clamp(int value) const;

  // Emits ValueChanged(value) unless `value` was the last one reported.
  void Report(int value);

  int FMinValue = 0;
  int FMaxValue = 0;
  std::optional<int> FReported;  // the last value ValueChanged carried
  QToolButton* FUp = nullptr;
  QToolButton* FDown = nullptr;
};

}  // namespace cal
