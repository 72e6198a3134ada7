/*
 * Builds a framed panel with a bold caption strip over a body widget whose layout callers fill,
 * plus an optional pin button in the strip. The pin's checked state and the fold state are tied
 * together: clicking the button calls SetPinned, which updates the icon, refolds the body and
 * emits PinnedChanged. While unpinned, the mouse entering and leaving the panel shows and hides
 * the body through UpdateFold.
 */
#include "app/CaptionPanel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TCaptionPanel::TCaptionPanel(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* strip = new QFrame(this);
  strip->setObjectName(QStringLiteral("captionStrip"));
  strip->setAutoFillBackground(true);
  strip->setBackgroundRole(QPalette::Mid);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(6, 3, 3, 3);
  FCaption = new QLabel(caption, strip);
  FCaption->setObjectName(QStringLiteral("caption"));
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  FPin = new QToolButton(strip);
  FPin->setObjectName(QStringLiteral("btnPin"));
  FPin->setCheckable(true);
  // Checked from the start to match FPinned's default of true, so the panel begins pinned and the
  // toggled signal is not fired during construction.
  FPin->setChecked(true);
  FPin->setAutoRaise(true);
  FPin->setToolTip(tr("Keep open"));
  FPin->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
  // Hidden until SetPinnable(true); a panel that is not pinnable is never folded, because FPinned
  // stays true.
  FPin->hide();
  stripLayout->addWidget(FCaption, 1);
  stripLayout->addWidget(FPin);
  outer->addWidget(strip);

  FBody = new QWidget(this);
  FBody->setObjectName(QStringLiteral("body"));
  FBodyLayout = new QVBoxLayout(FBody);
  FBodyLayout->setContentsMargins(2, 2, 2, 2);
  outer->addWidget(FBody, 1);

  // SetPinned calls setChecked, which emits toggled again; the early return on an unchanged state
  // ends that loop after one pass.
  connect(FPin, &QToolButton::toggled, this, &TCaptionPanel::SetPinned);
}

QString TCaptionPanel::Caption() const { return FCaption->text(); }

void TCaptionPanel::SetCaption(const QString& caption) { FCaption->setText(caption); }

void TCaptionPanel::SetPinnable(bool pinnable) { FPin->setVisible(pinnable); }

// isHidden rather than isVisible, so the answer holds before the panel itself is shown.
bool TCaptionPanel::Pinnable() const { return !FPin->isHidden(); }

void TCaptionPanel::SetPinned(bool pinned) {
  if (FPinned == pinned) return;
  FPinned = pinned;
  FPin->setChecked(pinned);
  FPin->setIcon(style()->standardIcon(pinned ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
  // Passing underMouse keeps the body open when the user unpins with the mouse still over the
  // panel; it folds on the next leave.
  UpdateFold(underMouse());
  emit PinnedChanged(pinned);
}

bool TCaptionPanel::Unfolded() const { return !FBody->isHidden(); }

void TCaptionPanel::enterEvent(QEnterEvent* event) {
  UpdateFold(true);
  QFrame::enterEvent(event);
}

void TCaptionPanel::leaveEvent(QEvent* event) {
  UpdateFold(false);
  QFrame::leaveEvent(event);
}

// Pinned always shows the body; unpinned shows it only while the mouse is over the panel.
void TCaptionPanel::UpdateFold(bool mouseOver) { FBody->setVisible(FPinned || mouseOver); }
