// The day view's resources in view: the window of visible columns over
// them, the navigation arrows in the headers, and choosing which are in
// view and in what order.
#include <gtest/gtest.h>

#include <QTest>

#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

// Collects the captions in the vector's order, so a test can compare a whole set of resources as
// one space-separated string such as "R2 R3".
QStringList Captions(const std::vector<TqkDayViewResource*>& resources) {
  QStringList captions;
  for (const TqkDayViewResource* r : resources) captions << r->Caption();
  return captions;
}

// Every test starts with five resources, R1 to R5, in a shown 800x500 control whose prompt service
// is the scripted prompt.
class DayViewResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TqkServices services;
    services.Prompt = &Prompt;
    Control.SetServices(services);
    Control.resize(800, 500);
    // The control already has one resource when it is built: it is renamed R1 here and four more
    // are added, which gives the ResourceCount of 5 that the tests expect.
    Control.DayViewResource(0)->SetCaption(QStringLiteral("R1"));
    // ASSERT_NE stops SetUp if any AddResource returns nullptr, so no test runs with fewer than
    // five resources.
    for (int i = 2; i <= 5; ++i) ASSERT_NE(Control.AddResource(QStringLiteral("R%1").arg(i)), nullptr);
    Control.show();
    // Processing pending events lets the grids get their geometry and visibility before the tests
    // check isVisible or click at positions inside them.
    QApplication::processEvents();
  }
  TqkScriptedPrompt Prompt;
  TqkDayViewControl Control;
};

// Shown lists the expected visible captions, separated by spaces and in order; Name becomes the
// suffix of the test's name.
struct OffsetCase {
  const char* Name;
  int MaxVisible;
  int Offset;
  const char* Shown;
};

class DayViewOffsets : public DayViewResourcesTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(DayViewOffsets, ShowTheResourcesOfTheWindow) {
  const OffsetCase& c = GetParam();
  // The window size is set before the offset, because the cases show the offset being limited by
  // it: with three visible, offset 9 gives R3 R4 R5, the last three of the five.
  Control.SetMaxVisibleResourceCount(c.MaxVisible);
  Control.SetResourceOffset(c.Offset);
  EXPECT_EQ(Captions(Control.VisibleResources()).join(' '), QString::fromLatin1(c.Shown));
  // Exactly the shown resources' grids are visible.
  for (int i = 0; i < Control.ResourceCount(); ++i) {
    TqkDayViewResource* r = Control.DayViewResource(i);
    // A grid must be visible exactly when its resource's caption is one of the words in Shown.
    const bool shown = QString::fromLatin1(c.Shown).split(' ').contains(r->Caption());
    EXPECT_EQ(r->Grid()->isVisible(), shown) << r->Caption().toStdString();
  }
}

// Worked windows: two at offset 4 ends on R5, so R4 R5; two at offset 1 gives R2 R3; a maximum of
// 0 shows all five, whatever the offset.
INSTANTIATE_TEST_SUITE_P(Windows, DayViewOffsets,
                         ::testing::Values(OffsetCase{"TwoAtOffsetFourAreTheFourthAndFifth", 2, 4, "R4 R5"},
                                           OffsetCase{"TwoAtOffsetOne", 2, 1, "R2 R3"},
                                           OffsetCase{"OneAtOffsetTwo", 1, 2, "R3"},
                                           OffsetCase{"ThreeAtOffsetNine", 3, 9, "R3 R4 R5"},
                                           OffsetCase{"AllIgnoreTheOffset", 0, 3, "R1 R2 R3 R4 R5"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DayViewResourcesTest, ArrowsShowWhereResourcesPrecedeOrFollowAndScrollByOne) {
  Control.SetMaxVisibleResourceCount(2);
  Control.SetResourceOffset(0);
  std::vector<TqkDayViewResource*> visible = Control.VisibleResources();
  // At offset 0 nothing comes before R1, so the first grid has no arrow (0), while R3 to R5
  // follow, so the last grid shows the next arrow (2).
  EXPECT_EQ(Control.ResourceArrows(visible[0]->Grid()), 0);
  EXPECT_EQ(Control.ResourceArrows(visible[1]->Grid()), 2);
  // A click within 15 pixels of the right end of the last header.
  TqkDayViewGrid* last = visible[1]->Grid();
  // The point y 6 is inside the header, and x is 5 pixels from the right end, where the next arrow
  // is; clicking it moves the window forward by one resource.
  QTest::mouseClick(last, Qt::LeftButton, Qt::NoModifier, QPoint(last->width() - 5, 6));
  EXPECT_EQ(Control.ResourceOffset(), 1);
  visible = Control.VisibleResources();
  EXPECT_EQ(Captions(visible).join(' '), QStringLiteral("R2 R3"));
  // Now R1 comes before the window, so the first grid shows the previous arrow (1); a click 5
  // pixels from its left end moves the window back to offset 0.
  EXPECT_EQ(Control.ResourceArrows(visible[0]->Grid()), 1);
  TqkDayViewGrid* first = visible[0]->Grid();
  QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  EXPECT_EQ(Control.ResourceOffset(), 0);
  // The next arrow is drawn: black inside its triangle, 10 pixels from the
  // right end of the last header.
  Control.SetResourceOffset(0);
  TqkDayViewGrid* lastGrid = Control.VisibleResources()[1]->Grid();
  const QImage picture = lastGrid->grab().toImage();
  EXPECT_EQ(picture.pixelColor(lastGrid->width() - 9, 9), lastGrid->palette().color(QPalette::WindowText));
  // Without the option there are none.
  Control.SetDayViewOptions(Control.DayViewOptions() & ~dvoNavigateResources);
  EXPECT_EQ(Control.ResourceArrows(Control.VisibleResources()[1]->Grid()), 0);
}

TEST_F(DayViewResourcesTest, ResourcesInViewTakeTheGivenOrderAndTheOthersLeave) {
  Control.SetMaxVisibleResourceCount(0);
  // Resource(4) and Resource(1) are R5 and R2; the list's order, not their index, decides the
  // column order.
  ASSERT_TRUE(Control.SetResourcesInView({Control.Resource(4), Control.Resource(1)}));
  EXPECT_EQ(Captions(Control.VisibleResources()).join(' '), QStringLiteral("R5 R2"));
  EXPECT_EQ(Captions(Control.ResourcesInView()).join(' '), QStringLiteral("R5 R2"));
  EXPECT_EQ(Control.ResourceCount(), 5);
  int hidden = 0;
  for (int i = 0; i < Control.ResourceCount(); ++i) {
    if (!Control.DayViewResource(i)->InView()) {
      ++hidden;
      EXPECT_FALSE(Control.DayViewResource(i)->Grid()->isVisible());
    }
  }
  EXPECT_EQ(hidden, 3);
  // The grids stand left to right in that order.
  const std::vector<TqkDayViewResource*> visible = Control.VisibleResources();
  EXPECT_LT(visible[0]->Grid()->x(), visible[1]->Grid()->x());
  // Nothing in view is refused.
  EXPECT_FALSE(Control.SetResourcesInView({}));
  EXPECT_EQ(Control.ResourcesInView().size(), 2u);
  // With two columns the window moves over the in-view resources only.
  Control.SetMaxVisibleResourceCount(1);
  // Offset 4 is more than the two in-view resources allow, so it is limited to the last one, R2.
  Control.SetResourceOffset(4);
  EXPECT_EQ(Captions(Control.VisibleResources()).join(' '), QStringLiteral("R2"));
}

TEST_F(DayViewResourcesTest, SelectingAHiddenResourceBringsItIntoView) {
  Control.SetMaxVisibleResourceCount(1);
  ASSERT_TRUE(Control.SetResourcesInView({Control.Resource(0)}));
  TqkDayViewResource* r3 = nullptr;
  for (int i = 0; i < Control.ResourceCount(); ++i) {
    // R3 is looked up by its caption rather than by an index.
    if (Control.DayViewResource(i)->Caption() == QLatin1String("R3")) r3 = Control.DayViewResource(i);
  }
  ASSERT_NE(r3, nullptr);
  // With only R1 in view, selecting R3 must put it in view; since one column is allowed, it then
  // becomes the only visible resource.
  Control.SelectResource(Control.IndexOfResource(r3));
  EXPECT_TRUE(r3->InView());
  EXPECT_EQ(Captions(Control.VisibleResources()).join(' '), QStringLiteral("R3"));
}

}  // namespace
}  // namespace cal
