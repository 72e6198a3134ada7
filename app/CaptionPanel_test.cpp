// The caption panel's pin: an unpinned panel folds to its caption strip and
// unfolds while the mouse is over it.
#include "app/CaptionPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QToolButton>

namespace {

TEST(CaptionPanelTest, UnpinnedPanelFoldsUntilTheMouseComesOver) {
  TCaptionPanel panel(QStringLiteral("Date Selection"));
  panel.SetPinnable(true);
  EXPECT_TRUE(panel.Pinned());
  EXPECT_TRUE(panel.Unfolded());
  QSignalSpy pinned(&panel, &TCaptionPanel::PinnedChanged);

  panel.PinButton()->click();
  EXPECT_FALSE(panel.Pinned());
  ASSERT_EQ(pinned.count(), 1);
  EXPECT_FALSE(pinned.at(0).at(0).toBool());
  EXPECT_FALSE(panel.Unfolded());

  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&panel, &enter);
  EXPECT_TRUE(panel.Unfolded());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&panel, &leave);
  EXPECT_FALSE(panel.Unfolded());

  panel.SetPinned(true);
  EXPECT_TRUE(panel.Unfolded());
  EXPECT_TRUE(panel.PinButton()->isChecked());
  EXPECT_EQ(pinned.count(), 2);
}

} // namespace
