// Time blocks in the day view: shaded behind the appointments of the
// columns they apply to, and locking the span for every column's conflict
// test through the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <memory>

#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeBlocks.h"
#include "calendar/views/qkDayViewControl.h"

namespace cal {
namespace {

using test::At;
using test::Day;

// Each test builds a day view with a second resource, Room, on Saturday 14 March 2026, and a
// weekend Lunch block from 12:00 to 13:00 linked only to Room, scrolled to 11:00 so that the lunch
// rows are on screen.
class TimeBlockViewTest : public ::testing::Test {
protected:
  const base::TDateTime Saturday = Day(2026, 3, 14);

  void SetUp() override {
    Control = std::make_unique<TqkDayViewControl>();
    TqkServices services;
    services.Prompt = &Prompt;
    services.Sound = &Sound;
    Control->SetServices(services);
    Room = Control->AddResource(QStringLiteral("Room"));
    Control->SetMaxVisibleResourceCount(2);
    // With AllResources off, the link on Room alone decides that only Room's column is covered by
    // the block.
    Lunch = List.TimeBlocks().Add();
    Lunch->SetCaption(QStringLiteral("Lunch"));
    Lunch->SetStartTime(12 * 60);
    Lunch->SetEndTime(13 * 60);
    Lunch->SetRecurPattern(jrpWeekEnds);
    Lunch->SetColor(clYellow);
    Lunch->AllResources = false;
    Room->TimeBlockLinks.Add(Lunch->TimeBlockID);
    Control->SetTimeBlockList(&List);
    Control->resize(800, 700);
    Control->show();
    Control->GoToDate(Saturday);
    Control->ScrollToTime(11 * 60);
    QApplication::processEvents();
  }

  // The colour in the middle of the 12:30 slot of `grid`.
  QColor AtHalfPastTwelve(TqkDayViewGrid* grid) {
    // Samples the pixel 6 to the right of and 3 below the top-left corner of the 12:30 row in the
    // first day column; the grid is grabbed again on each call, so a change to the block shows in
    // the next sample.
    const int row = grid->Slots().RowOfMinute(12 * 60 + 30, false);
    const QRect column = grid->DayRect(0);
    const QImage image = grid->grab().toImage();
    return image.pixelColor(column.left() + 6, grid->RowTop(row) + 3);
  }

  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkTimeBlockList List;
  std::unique_ptr<TqkDayViewControl> Control;
  TqkDayViewResource* Room = nullptr;
  TqkTimeBlock* Lunch = nullptr;
};

TEST_F(TimeBlockViewTest, ShadedOnlyInTheColumnsItAppliesTo) {
  TqkDayViewGrid* journal = Control->DayViewResource(0)->Grid();
  TqkDayViewGrid* room = Room->Grid();
  EXPECT_EQ(AtHalfPastTwelve(room), QColor(Qt::yellow)) << "linked column";
  // The journal column at index 0 has no link, so it stays unshaded.
  EXPECT_NE(AtHalfPastTwelve(journal), QColor(Qt::yellow)) << "not for all resources, not linked";
  Lunch->AllResources = true;
  EXPECT_EQ(AtHalfPastTwelve(journal), QColor(Qt::yellow));
  // Turning Active off removes the shading even from the linked column.
  Lunch->Active = false;
  EXPECT_NE(AtHalfPastTwelve(room), QColor(Qt::yellow)) << "an inactive block is not painted";
}

TEST_F(TimeBlockViewTest, LocksTheLinkedColumnsAppointments) {
  TqkAppointments* room = Room->Appointments();
  TqkAppointments* journal = Control->DayViewResource(0)->Appointments();
  const base::TDateTime s = At(Saturday, 12, 30), e = At(Saturday, 14, 0);
  // 12:30 to 14:00 overlaps lunch in Room and is a time-block conflict; the journal column is not
  // covered; a span starting at 13:00, where the block ends, does not overlap.
  EXPECT_EQ(room->CheckConflict(nullptr, false, s, e, nullptr, true).Kind, ckTimeBlock);
  EXPECT_EQ(journal->CheckConflict(nullptr, false, s, e, nullptr, true).Kind, ckNone);
  EXPECT_EQ(room->CheckConflict(nullptr, false, At(Saturday, 13, 0), e, nullptr, true).Kind, ckNone);
}

TEST_F(TimeBlockViewTest, DoubleClickInALockedSpanMakesNoAppointment) {
  TqkDayViewGrid* grid = Room->Grid();
  const int row = grid->Slots().RowOfMinute(12 * 60 + 30, false);
  const QRect column = grid->DayRect(0);
  // A double click in Room's 12:30 row is refused with a Timeblock Lock prompt instead of creating
  // an appointment.
  QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(column.center().x(), grid->RowTop(row) + 4));
  ASSERT_FALSE(Prompt.Records().empty());
  EXPECT_EQ(Prompt.Records().back().Caption, "Timeblock Lock");
  EXPECT_EQ(Room->Appointments()->Count(), 0);
}

}  // namespace
}  // namespace cal
