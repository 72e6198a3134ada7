#pragma once
// TCaptionPanel: a panel with a caption strip above its content, as the
// workspace uses for the date selector ("Date Selection"), the page area
// (named after the active page) and the journal (the current date).
//
// A pinnable panel has a pin button in its strip. Pinned (the default), the
// content is always shown. Unpinned, the panel folds to its strip while the
// mouse is elsewhere and unfolds while the mouse is over it, leaving the room
// to its neighbours.
#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;
class QVBoxLayout;

class TCaptionPanel : public QFrame {
  Q_OBJECT
public:
  explicit TCaptionPanel(const QString& caption, QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& caption);

  // The layout of the content area (below the strip); callers add their
  // widgets to it.
  QVBoxLayout* BodyLayout() const { return FBodyLayout; }
  QWidget* Body() const { return FBody; }

  // Whether the strip shows the pin button. Off by default.
  void SetPinnable(bool pinnable);
  bool Pinnable() const;
  bool Pinned() const { return FPinned; }
  // Emits PinnedChanged when the state changes.
  void SetPinned(bool pinned);
  // Whether the content is shown (always while pinned).
  bool Unfolded() const;

  QLabel* CaptionLabel() const { return FCaption; }
  QToolButton* PinButton() const { return FPin; }

signals:
  void PinnedChanged(bool pinned);

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void UpdateFold(bool mouseOver);

  QLabel* FCaption;
  QToolButton* FPin;
  QWidget* FBody;
  QVBoxLayout* FBodyLayout;
  bool FPinned = true;
};
