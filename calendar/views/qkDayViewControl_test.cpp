// The day view from the user's side: clicks, drags and keys through QTest
// on an offscreen control backed by the memory data action, with a
// scripted prompt, a fixed clock and dialogs that answer from queues.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <stdexcept>

#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

using test::Day;
using test::Hm;

// A store that can be told to throw, as an engine error would.
class TThrowingStore : public TqkMemoryDataAction {
public:
  // When set, every davWrite request throws before it reaches the memory store, while other verbs
  // still pass through; the exception test uses it to make the store write at the end of a drop
  // fail.
  bool ThrowOnWrite = false;

protected:
  // Each store request the control makes through its data action comes through here, so the throw
  // happens inside the control's own handler, and its text "disk full" is what the test then
  // expects to find in the prompt.
  bool Serve(TqkPersistent* object, TqkDataActionVerb verb) override {
    if (ThrowOnWrite && verb == davWrite) throw std::runtime_error("disk full");
    return TqkMemoryDataAction::Serve(object, verb);
  }
};

class DayViewTest : public ::testing::Test {
protected:
  // Every test starts on this Wednesday, and SetUp fixes the clock at 8:30 on it, so "today" and
  // the current time never depend on the machine.
  const base::TDateTime Wednesday = Day(2025, 6, 11);

  // Order of setup: the clock is fixed before the control exists, the scripted services are handed
  // over before the data action, then the control is shown at 640x700, moved to Wednesday and
  // scrolled so 8:00 is the top row; processEvents lets the shown widgets settle before a test
  // computes pixel points from them.
  void SetUp() override {
    Clock.Set(test::At(Wednesday, 8, 30));
    Control = std::make_unique<TqkDayViewControl>();
    TqkServices services;
    services.Prompt = &Prompt;
    services.Clock = &Clock;
    services.Sound = &Sound;
    services.Dialogs = &Dialogs;
    Control->SetServices(services);
    // The loader walks the resources that exist at load time, so a resource a test adds later is
    // also filled from the store on the next load.
    Store.OnLoadData = [this](TqkDataAction&, base::TDateTime from, base::TDateTime to, bool&) {
      for (int i = 0; i < Control->ResourceCount(); ++i)
        Store.LoadInto(*Control->Resource(i)->Appointments(), from, to);
    };
    Control->SetDataAction(&Store);
    Control->resize(640, 700);
    Control->show();
    Control->GoToDate(Wednesday);
    Control->ScrollToTime(8 * 60);
    QApplication::processEvents();
  }

  // The control is destroyed first, while the prompt, clock, sound, dialogs and store it points at
  // are still alive.
  void TearDown() override { Control.reset(); }

  // With the single default resource this is the only grid; tests that add resources select
  // resource 0 so it stays the first column.
  TqkDayViewGrid* Grid() const { return Control->DrivingGrid(); }
  // The selected resource's collection, which is where Make creates and Find searches.
  TqkAppointments* Appts() const { return Control->Appointments(); }

  // The middle of the slot that starts at h:m on shown day `day` (made
  // visible first).
  QPoint SlotPoint(int h, int m, int day = 0) {
    // Row of the slot holding that minute; with 15-minute slots 9:00 gives 540 / 15 = row 36. The
    // point is the column's horizontal middle, 4 pixels below the row's top, so it lies inside
    // that slot's row.
    const int row = Grid()->Slots().RowOfMinute(h * 60 + m, false);
    const QRect column = Grid()->DayRect(day);
    return QPoint(column.left() + column.width() / 2, Grid()->RowTop(row) + 4);
  }

  // An appointment made through the model and stored.
  TqkAppointment* Make(const QString& subject, int h1, int m1, int h2, int m2,
                       base::TDateTime day = 0) {
    // A zero day means Wednesday; callers pass a real day only to place the appointment elsewhere.
    if (day == 0) day = Wednesday;
    // Created through the collection, so the control is told of the creation and stores it like a
    // user-made one; RelayoutAll then places it so BoxOf can find its rectangle.
    TqkAppointment* a = Appts()->CreateAppointment(Hm(h1, m1), Hm(h2, m2), day, day, subject, QString(), false,
                                                   false, false, -1, false, false);
    EXPECT_NE(a, nullptr);
    Control->RelayoutAll();
    return a;
  }

  TqkAppointment* Find(const QString& subject) const {
    // First appointment with that subject in the selected resource's collection, or nullptr when
    // there is none.
    for (int i = 0; i < Appts()->Count(); ++i) {
      if (Appts()->Appointment(i)->Subject() == subject) return Appts()->Appointment(i);
    }
    return nullptr;
  }

  QRect BoxOf(const TqkAppointment* a) {
    // One appointment may be placed as several items; the box is the first item's screen
    // rectangle, and an empty QRect when it is not placed at all (for example when invisible).
    const auto items = Grid()->ItemsOf(a);
    return items.empty() ? QRect() : Grid()->ScreenRect(*items.front());
  }

  QString StoredTime(const TqkAppointment* a, const char* field) {
    // The stored record's field as text, so it can be compared with Hm strings; field names are
    // the store's, such as StartTime and EndTime.
    return Store.EventRecords[a->EventID()].value(QString::fromLatin1(field)).toString();
  }

  // A left-button drag on the driving grid: the press, a small first move so the press becomes a
  // drag before the jump, the move to the target, then the release there.
  void Drag(const QPoint& from, const QPoint& to) {
    QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Grid(), from + QPoint(0, 8));
    QTest::mouseMove(Grid(), to);
    QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, to);
  }

  TqkFixedClock Clock;
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  test::TTestDialogs Dialogs;
  TThrowingStore Store;
  std::unique_ptr<TqkDayViewControl> Control;
};

// Double-click on the empty 9:00 slot; the editor answers OK and names it. The result spans one
// 15-minute slot, is selected, stored, and drawn 2 pixels below the top of row 36 (9:00 at
// 15-minute rows).
TEST_F(DayViewTest, DoubleClickOnAnEmptySlotCreatesAQuarterHourAppointmentThroughTheEditor) {
  Dialogs.EditAnswers = {true};
  Dialogs.OnEdit = [](TqkCustomEvent& e) { e.SetSubject(QStringLiteral("Dentist")); };
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0));
  ASSERT_EQ(Dialogs.Opened.size(), 1u);
  TqkAppointment* a = Find(QStringLiteral("Dentist"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 9));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 9, 15));
  EXPECT_EQ(Control->SelectedAppointment(), a);
  // Stored, and drawn at the 9:00 row.
  ASSERT_EQ(Store.EventRecords.count(a->EventID()), 1u);
  EXPECT_EQ(StoredTime(a, "StartTime"), Hm(9));
  EXPECT_EQ(BoxOf(a).top(), Grid()->RowTop(36) + 2);
}

// With the editor cancelled nothing stays in the collection and nothing reaches the store.
TEST_F(DayViewTest, CancelledEditorCreatesNothing) {
  Dialogs.EditAnswers = {false};
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0));
  EXPECT_EQ(Appts()->Count(), 0);
  EXPECT_TRUE(Store.EventRecords.empty());
}

// The grip is 5 pixels into a box whose top is 2 pixels below the 9:00 row, i.e. 7 pixels into
// that row; the target is SlotPoint's 4 plus 3 = 7 pixels into the 11:00 row, so the box's top
// lands exactly on 11:00 and the one-hour length gives 11:00-12:00.
TEST_F(DayViewTest, DraggingAnAppointmentKeepsItsLengthAndStoresTheNewTimes) {
  TqkAppointment* a = Make(QStringLiteral("Dentist"), 9, 0, 10, 0);
  const QRect box = BoxOf(a);
  const QPoint grip = box.topLeft() + QPoint(30, 5);
  Drag(grip, SlotPoint(11, 0) + QPoint(0, 5 - 4 + 2));
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 11));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 12));
  EXPECT_EQ(StoredTime(a, "StartTime"), Hm(11));
  EXPECT_EQ(StoredTime(a, "EndTime"), Hm(12));
  EXPECT_EQ(Control->SelectedAppointment(), a);
  // The drop's store write has ended, and the control is no longer busy.
  EXPECT_FALSE(Control->Busy());
}

// The resize handles belong to the selected appointment, so it is clicked first; row 50 is 12:30
// at 15-minute rows (750 / 15), so the end moves to 12:30 while the start stays.
TEST_F(DayViewTest, TheBottomHandleMovesTheEnd) {
  TqkAppointment* a = Make(QStringLiteral("Dentist"), 11, 0, 12, 0);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, BoxOf(a).center());
  ASSERT_EQ(Control->SelectedAppointment(), a);
  const QRect handle = Grid()->BottomHandleRect(a);
  ASSERT_FALSE(handle.isEmpty());
  const QPoint to(handle.center().x(), Grid()->RowTop(50));  // the 12:30 boundary
  QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, handle.center());
  QTest::mouseMove(Grid(), to);
  QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 11));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 12, 30));
  EXPECT_EQ(StoredTime(a, "EndTime"), Hm(12, 30));
}

// The first move takes the start to 10:15; the second, below the 12:00 end, is ignored, so the
// release keeps 10:15.
TEST_F(DayViewTest, TheTopHandleMovesTheStartButNotPastTheEnd) {
  TqkAppointment* a = Make(QStringLiteral("Dentist"), 11, 0, 12, 0);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, BoxOf(a).center());
  const QRect handle = Grid()->TopHandleRect(a);
  QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, handle.center());
  QTest::mouseMove(Grid(), SlotPoint(10, 15));
  QTest::mouseMove(Grid(), SlotPoint(13, 0));  // below the end: ignored
  QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(13, 0));
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 10, 15));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 12));
}

// Scrolled to 19:00 so the late rows are on screen. Moving the 21:00-22:30 box to start at 23:00
// would end at 0:30 the next day; the move is refused with the message and exactly one beep, and
// the stored start stays 21:00.
TEST_F(DayViewTest, DraggingASingleDayAppointmentPastMidnightIsRefused) {
  Control->ScrollToTime(19 * 60);
  TqkAppointment* a = Make(QStringLiteral("Late"), 21, 0, 22, 30);
  const QRect box = BoxOf(a);
  Drag(box.topLeft() + QPoint(30, 5), SlotPoint(23, 0) + QPoint(0, 3));
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 21));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 22, 30));
  EXPECT_EQ(StoredTime(a, "StartTime"), Hm(21));
  ASSERT_FALSE(Prompt.Texts().isEmpty());
  EXPECT_EQ(Prompt.Texts().last(),
            QStringLiteral("Dragging past the end of the day is not\rallowed for a single-day appointment."));
  EXPECT_EQ(Sound.Beeps, 1);
}

// Insert creates at the current cell (14:00, one slot long) and leaves it selected; the first
// Delete is answered No and keeps it, the second Yes removes it from the collection and the store
// and clears the selection.
TEST_F(DayViewTest, InsertCreatesAtTheCurrentCellAndDeleteAsksFirst) {
  Control->ScrollToTime(12 * 60);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(14, 0));
  Dialogs.EditAnswers = {true};
  Dialogs.OnEdit = [](TqkCustomEvent& e) { e.SetSubject(QStringLiteral("Call")); };
  QTest::keyClick(Grid(), Qt::Key_Insert);
  TqkAppointment* a = Find(QStringLiteral("Call"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 14));
  EXPECT_EQ(a->EndDateTime(), test::At(Wednesday, 14, 15));
  const QString id = a->EventID();
  ASSERT_EQ(Store.EventRecords.count(id), 1u);

  Prompt.AnswerNo();
  QTest::keyClick(Grid(), Qt::Key_Delete);
  EXPECT_EQ(Appts()->Count(), 1);
  Prompt.AnswerYes();
  QTest::keyClick(Grid(), Qt::Key_Delete);
  EXPECT_EQ(Appts()->Count(), 0);
  EXPECT_EQ(Store.EventRecords.count(id), 0u);
  EXPECT_EQ(Control->SelectedAppointment(), nullptr);
  EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Are you sure you want to delete the\rselected item?"));
}

// With half-hour slots and a 45-minute Duration the new appointment still ends at 10:30, one row
// after its 10:00 start.
TEST_F(DayViewTest, InsertWithDuration45AtHalfHourSlotsSpansOneRow) {
  Control->SetIntervals(Min30);
  Grid()->Duration = 45;
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(10, 0));
  Dialogs.EditAnswers = {true};
  QTest::keyClick(Grid(), Qt::Key_Insert);
  ASSERT_EQ(Appts()->Count(), 1);
  EXPECT_EQ(Appts()->Appointment(0)->EndDateTime(), test::At(Wednesday, 10, 30));
}

// Enter with no appointment selected only shows the message; once dvoNewApptOnEnterKey is set the
// same key opens the editor for a new one.
TEST_F(DayViewTest, EnterWithNothingSelectedExplainsAndCreatesNothing) {
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0));
  QTest::keyClick(Grid(), Qt::Key_Return);
  EXPECT_EQ(Appts()->Count(), 0);
  EXPECT_EQ(Prompt.Texts().last(),
            QStringLiteral("You must select an event to edit or press\rthe INSERT key to create a new event."));
  // With the option, Enter creates.
  Control->SetDayViewOptions(Control->DayViewOptions() | dvoNewApptOnEnterKey);
  Dialogs.EditAnswers = {true};
  QTest::keyClick(Grid(), Qt::Key_Return);
  EXPECT_EQ(Appts()->Count(), 1);
}

// A and C share 9:00-10:00 and B overlaps both, so all three are placed side by side, none
// intersecting, all inside the day column, and the two with the same span get the same width.
TEST_F(DayViewTest, OverlappingAppointmentsSitSideBySide) {
  TqkAppointment* a = Make(QStringLiteral("A"), 9, 0, 10, 0);
  TqkAppointment* b = Make(QStringLiteral("B"), 9, 30, 10, 30);
  TqkAppointment* c = Make(QStringLiteral("C"), 9, 0, 10, 0);
  const QRect ra = BoxOf(a), rb = BoxOf(b), rc = BoxOf(c);
  EXPECT_FALSE(ra.intersects(rb));
  EXPECT_FALSE(ra.intersects(rc));
  EXPECT_FALSE(rb.intersects(rc));
  const QRect column = Grid()->DayRect(0);
  for (const QRect& r : {ra, rb, rc}) {
    EXPECT_GE(r.left(), column.left());
    EXPECT_LE(r.right(), column.right());
  }
  // A and C have the same span: equal widths.
  EXPECT_EQ(ra.width(), rc.width());
}

// An invisible appointment is never placed, a click on its 9:30 slot selects nothing,
// SelectAppointment ignores it, and Home and Up stay on the only visible one.
TEST_F(DayViewTest, InvisiblePlaceholdersAreNeverDrawnHitOrVisited) {
  TqkAppointment* placeholder = Make(QStringLiteral("Fake Appointment"), 9, 0, 10, 0);
  placeholder->SetVisible(false);
  TqkAppointment* real = Make(QStringLiteral("Real"), 11, 0, 12, 0);
  Control->RelayoutAll();
  for (const auto& item : Grid()->PlacedItems()) EXPECT_NE(item.Appointment, placeholder);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 30));
  EXPECT_EQ(Control->SelectedAppointment(), nullptr);
  Control->SelectAppointment(placeholder);
  EXPECT_EQ(Control->SelectedAppointment(), nullptr);
  Control->SelectAppointment(real);
  QTest::keyClick(Grid(), Qt::Key_Home);
  EXPECT_EQ(Control->SelectedAppointment(), real);
  QTest::keyClick(Grid(), Qt::Key_Up);
  EXPECT_EQ(Control->SelectedAppointment(), real);
}

// Down moves to the next appointment and stops at the last; with dvoApptNavigateWrap set, Down
// from the last goes back to the first, and End goes to the last.
TEST_F(DayViewTest, KeyboardWalksTheAppointmentsAndWrapsWhenAsked) {
  TqkAppointment* first = Make(QStringLiteral("First"), 9, 0, 10, 0);
  TqkAppointment* second = Make(QStringLiteral("Second"), 11, 0, 12, 0);
  Control->SelectAppointment(first);
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Control->SelectedAppointment(), second);
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Control->SelectedAppointment(), second);
  Control->SetDayViewOptions(Control->DayViewOptions() | dvoApptNavigateWrap);
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Control->SelectedAppointment(), first);
  QTest::keyClick(Grid(), Qt::Key_End);
  EXPECT_EQ(Control->SelectedAppointment(), second);
}

// The week view starts on the Monday before Wednesday; the fifth shown day is Friday, and clicking
// it moves the control date there and fires ControlDateChanged with that day's number.
TEST_F(DayViewTest, ClickingADayInTheWeekViewMovesTheDateToThatDay) {
  Control->SetViewKind(vk7Days);
  ASSERT_EQ(Control->ShownRange().First, Day(2025, 6, 9));
  std::vector<double> dates;
  QObject::connect(Control.get(), &TqkDayViewControl::ControlDateChanged, [&](double d) { dates.push_back(d); });
  const QRect friday = Grid()->DayRect(4);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, friday.center());
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 13));
  ASSERT_FALSE(dates.empty());
  EXPECT_EQ(dates.back(), Day(2025, 6, 13));
}

// Five days start on Monday; the month shows 35 days in 7 columns; a custom range of 5,000,000
// days is cut to MaxCustomDays days, one column each.
TEST_F(DayViewTest, ViewKindsShowTheirDays) {
  Control->SetViewKind(vk5Days);
  EXPECT_EQ(Control->ShownRange().First, Day(2025, 6, 9));
  EXPECT_EQ(Grid()->DayCount(), 5);
  Control->SetViewKind(vkMonth);
  EXPECT_EQ(Grid()->DayCount(), 35);
  EXPECT_EQ(Grid()->ColCount(), 7);
  Control->SetCustomRange(Wednesday, 5000000);
  EXPECT_EQ(Grid()->DayCount(), MaxCustomDays);
  EXPECT_EQ(Grid()->ColCount(), MaxCustomDays);
  Control->SetViewKind(vk1Day);
  EXPECT_EQ(Grid()->DayCount(), 1);
}

// With Monday to Friday shown and the current cell on Friday, Right pages the view a week on and
// stands on the new last day; from the first day, Left pages back and stands on Monday.
TEST_F(DayViewTest, ArrowsPageAtTheEdgesOfTheShownDays) {
  Control->SetViewKind(vk5Days);  // Mon 9 .. Fri 13 June
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0, 4));
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Control->ShownRange().First, Day(2025, 6, 16));
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 20));  // the last shown day
  QTest::keyClick(Grid(), Qt::Key_Home);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0, 0));
  QTest::keyClick(Grid(), Qt::Key_Left);
  EXPECT_EQ(Control->ShownRange().First, Day(2025, 6, 9));
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 9));  // the first shown day
}

// Going to another day (the journal's calendar, Go to Date) keeps the time
// of day in view (it used to jump to the midnight row).
TEST_F(DayViewTest, GoingToAnotherDayKeepsTheTimeOfDayInView) {
  // Going to another day keeps the current row and the scroll position, so the 14:00 row stays
  // where it was.
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(14, 0));
  const int row = Grid()->CurrentRow();
  ASSERT_EQ(row, Grid()->Slots().RowOfMinute(14 * 60, false));
  const int scrolled = Control->ScrollPosition();
  Control->GoToDate(Day(2025, 6, 20));
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 20));
  EXPECT_EQ(Grid()->CurrentRow(), row);
  EXPECT_EQ(Control->ScrollPosition(), scrolled);

}

// In the two-column week, Right from Tuesday goes three days to Friday, and Right from Friday goes
// seven days, paging the view to the next week.
TEST_F(DayViewTest, WeekModeArrowsFollowTheTwoColumns) {
  Control->SetViewKind(vk7Days);
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, Grid()->DayRect(1).center());  // Tuesday
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 13));  // +3: Friday
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Control->ControlDate(), Day(2025, 6, 20));  // +7: the next week
  EXPECT_EQ(Control->ShownRange().First, Day(2025, 6, 16));
}

TEST_F(DayViewTest, MoreItemsButtonOpensTheDay) {
  // Eight half-hour appointments from 8:00 to 15:30 on Wednesday; in the month view they do not
  // all fit, so Wednesday is the only day with hidden items.
  for (int i = 0; i < 8; ++i) Make(QStringLiteral("Busy %1").arg(i), 8 + i, 0, 8 + i, 30);
  Control->SetViewKind(vkMonth);
  const auto days = Grid()->DaysWithHiddenItems();
  ASSERT_EQ(days.size(), 1u);
  const int index = Grid()->DayIndexOf(Wednesday);
  EXPECT_EQ(days.front(), index);
  QRect button;
  const QRect cell = Grid()->DayRect(index);
  // Scans Wednesday's cell from the bottom-right for a pixel that MoreButtonAt reports as its
  // button; clicking it switches to the one-day view of Wednesday.
  for (int y = cell.bottom(); y > cell.top() && button.isNull(); --y) {
    for (int x = cell.right(); x > cell.left(); --x) {
      if (Grid()->MoreButtonAt(QPoint(x, y)) == index) {
        button = QRect(x, y, 1, 1);
        break;
      }
    }
  }
  ASSERT_FALSE(button.isNull());
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, button.topLeft());
  EXPECT_EQ(Control->Kind(), vk1Day);
  EXPECT_EQ(Control->ShownRange().First, Wednesday);
}

TEST_F(DayViewTest, TimeBarMenuOffersOnlyTheTimeScale) {
  // x = 5 lies on the time bar, two rows below the first visible row.
  const QPoint onBar(5, Grid()->RowTop(Grid()->FirstVisibleRow() + 2));
  QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, onBar);
  QMenu* menu = Control->PopupMenu();
  // On the time bar only the scale items and Hide off hours are shown, with the 15-minute scale
  // checked.
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuScale15"))->isVisible());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuScale15"))->isChecked());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuHideOffHrs"))->isVisible());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuNew"))->isVisible());
  menu->findChild<QAction*>(QStringLiteral("mnuScale30"))->trigger();
  menu->hide();
  EXPECT_EQ(Control->Intervals(), Min30);
  // Half-hour slots give 24 * 60 / 30 = 48 rows; hiding off-hours keeps 8:00 to 18:00, 10 hours =
  // 20 rows.
  EXPECT_EQ(Grid()->SlotRowCount(), 48);
  // Hide non-working hours: 8:00 AM to 6:00 PM in half hours.
  QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, onBar);
  menu->findChild<QAction*>(QStringLiteral("mnuHideOffHrs"))->trigger();
  menu->hide();
  EXPECT_TRUE(Control->HideOffHrs());
  EXPECT_EQ(Grid()->SlotRowCount(), 20);
}

// A right click on an appointment selects it first. New is then disabled, Open and Delete enabled,
// Paste disabled while the clipboard is empty, Complete and the scale items hidden.
TEST_F(DayViewTest, SlotMenuFollowsTheSelection) {
  TqkAppointment* a = Make(QStringLiteral("A"), 9, 0, 10, 0);
  QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, BoxOf(a).center());
  QMenu* menu = Control->PopupMenu();
  EXPECT_EQ(Control->SelectedAppointment(), a);
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuNew"))->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuOpen"))->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuDelete"))->isEnabled());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuPaste"))->isEnabled());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuComplete"))->isVisible());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuScale15"))->isVisible());
  menu->findChild<QAction*>(QStringLiteral("mnuCopy"))->trigger();
  menu->hide();
  EXPECT_EQ(Control->Clipboard().Count(), 1);
  // Read-only disables Delete; Paste is now enabled because Copy put one event on the clipboard.
  a->SetReadonly(true);
  QTest::mouseClick(Grid(), Qt::RightButton, Qt::NoModifier, BoxOf(a).center());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mnuDelete"))->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuPaste"))->isEnabled());
  menu->hide();
}

// Each menu's items (all of them, whichever the menu shows at a time) have
// distinct access keys, so Alt+letter always reaches one item.
TEST_F(DayViewTest, NoTwoMenuItemsShareAnAccessKey) {
  // Walks the menu and its submenus breadth-first, appending submenus while looping by index; each
  // menu keeps its own set of keys.
  std::vector<QMenu*> menus{Control->PopupMenu()};
  for (std::size_t m = 0; m < menus.size(); ++m) {
    std::map<QChar, QString> seen;
    for (QAction* action : menus[m]->actions()) {
      if (action->menu()) menus.push_back(action->menu());
      const QString text = action->text();
      const qsizetype amp = text.indexOf(QLatin1Char('&'));
      // Text without '&' or ending in it carries no access key and is skipped; keys are compared
      // in lower case.
      if (amp < 0 || amp + 1 >= text.size()) continue;
      EXPECT_EQ(text.indexOf(QLatin1Char('&'), amp + 1), -1) << text.toStdString() << ": one access key";
      const QChar key = text[amp + 1].toLower();
      EXPECT_FALSE(seen.count(key)) << text.toStdString() << " and " << seen[key].toStdString();
      seen[key] = text;
    }
  }
}

// The drop's store write throws; the handler turns the exception into an error record carrying its
// text, and the busy state is cleared.
TEST_F(DayViewTest, ExceptionsInHandlersAreReportedNotThrown) {
  TqkAppointment* a = Make(QStringLiteral("Dentist"), 9, 0, 10, 0);
  Store.ThrowOnWrite = true;
  const QRect box = BoxOf(a);
  Drag(box.topLeft() + QPoint(30, 5), SlotPoint(11, 0) + QPoint(0, 3));
  QApplication::processEvents();
  ASSERT_FALSE(Prompt.Records().empty());
  EXPECT_EQ(Prompt.Records().back().Kind, TqkPromptKind::pkError);
  EXPECT_EQ(Prompt.Records().back().Text, QStringLiteral("disk full"));
  EXPECT_FALSE(Control->Busy());
}

// Working hours default to 8:00-18:00; at 15-minute rows the first working row is 8 * 60 / 15 = 32
// and 18 * 60 / 15 = 72 is the first row after them.
TEST_F(DayViewTest, WorkingHoursDefaultToEightToSix) {
  EXPECT_EQ(Control->DayBegins(), Hm(8));
  EXPECT_EQ(Control->DayEnds(), Hm(18));
  const TqkDayViewProps props;
  EXPECT_EQ(props.DayBegins, Hm(8));
  EXPECT_EQ(props.DayEnds, Hm(18));
  // Off-hours rows take the off-hours colour: 7:45 yes, 8:00 and 17:45 no.
  EXPECT_EQ(Grid()->Slots().WorkFirstRow(), 32);
  EXPECT_EQ(Grid()->Slots().WorkEndRow(), 72);
}

// The only resource cannot be deleted, and a second "Resource 1" is refused. With five resources,
// two columns and offset 4, the offset is reduced to 3, showing the fourth and fifth.
TEST_F(DayViewTest, ResourcesKeepAtLeastOneAndUniqueCaptions) {
  EXPECT_FALSE(Control->DeleteResource(0));
  EXPECT_EQ(Control->ResourceCount(), 1);
  EXPECT_EQ(Prompt.Texts().last(),
            QStringLiteral("Cannot delete the last resource because\nat least one resource is required!"));
  EXPECT_EQ(Control->AddResource(QStringLiteral("Resource 1")), nullptr);
  EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Resource already exists!"));
  for (int i = 2; i <= 5; ++i) ASSERT_NE(Control->AddResource(QStringLiteral("Room %1").arg(i)), nullptr);
  Control->SetMaxVisibleResourceCount(2);
  Control->SetResourceOffset(4);
  const auto visible = Control->VisibleResources();
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0], Control->DayViewResource(3));
  EXPECT_EQ(visible[1], Control->DayViewResource(4));
}

TEST_F(DayViewTest, DraggingASharedAppointmentToAnotherResourceIsRefused) {
  Control->AddResource(QStringLiteral("Room 2"));
  Control->SetMaxVisibleResourceCount(2);
  Control->SelectResource(0);
  TqkAppointment* a = Make(QStringLiteral("Shared"), 9, 0, 10, 0);
  a->SetShareID(QStringLiteral("S1"));
  TqkDayViewGrid* second = Control->DayViewResource(1)->Grid();
  // A point over the second grid's 11:00 row, expressed in the first grid's coordinates, so the
  // whole drag is sent to the grid where it started.
  const QPoint target = Grid()->mapFromGlobal(second->mapToGlobal(QPoint(second->width() / 2, SlotPoint(11, 0).y())));
  // The appointment has a share id, so dropping it on the other resource is refused with the
  // message and its time stays 9:00.
  Drag(BoxOf(a).topLeft() + QPoint(20, 5), target);
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 9));
  EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Dragging not allowed across resources when it is shared!"));
  // Within its own column it moves.
  Drag(BoxOf(a).topLeft() + QPoint(20, 5), SlotPoint(11, 0) + QPoint(0, 3));
  EXPECT_EQ(a->StartDateTime(), test::At(Wednesday, 11));
}

TEST_F(DayViewTest, DraggingToAnotherResourceMovesTheAppointmentThere) {
  Control->AddResource(QStringLiteral("Room 2"));
  Control->SetMaxVisibleResourceCount(2);
  Control->SelectResource(0);
  TqkAppointment* a = Make(QStringLiteral("Move me"), 9, 0, 10, 0);
  TqkDayViewGrid* first = Grid();
  TqkDayViewGrid* second = Control->DayViewResource(1)->Grid();
  // Same mapping as above: the release point lies over the second column.
  const QPoint target = first->mapFromGlobal(second->mapToGlobal(QPoint(second->width() / 2, SlotPoint(11, 0).y())));
  QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, BoxOf(a).topLeft() + QPoint(20, 5));
  QTest::mouseMove(first, BoxOf(a).topLeft() + QPoint(20, 15));
  QTest::mouseMove(first, target);
  QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, target);
  // After the drop the first collection is empty and the second holds one appointment at 11:00.
  EXPECT_EQ(Control->DayViewResource(0)->Appointments()->Count(), 0);
  ASSERT_EQ(Control->DayViewResource(1)->Appointments()->Count(), 1);
  EXPECT_EQ(Control->DayViewResource(1)->Appointments()->Appointment(0)->StartDateTime(), test::At(Wednesday, 11));
}

TEST_F(DayViewTest, AllDayEventsGoToThePanelAndSizeIt) {
  // The all-day flag is set here, so the event is placed as an all-day bar inside the panel rather
  // than on the 8:00-18:00 rows.
  TqkAppointment* a = Appts()->CreateAppointment(Hm(8), Hm(18), Wednesday, Wednesday, QStringLiteral("Holiday"),
                                                 QString(), false, true, false, -1, false, false);
  ASSERT_NE(a, nullptr);
  Control->RelayoutAll();
  const auto items = Grid()->ItemsOf(a);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items.front()->AllDayBar);
  EXPECT_TRUE(Grid()->AllDayPanelRect().contains(Grid()->ScreenRect(*items.front())));
  // A double-click in the panel makes an all-day event.
  Dialogs.EditAnswers = {true};
  Dialogs.OnEdit = [](TqkCustomEvent& e) { e.SetSubject(QStringLiteral("Trip")); };
  const QRect panel = Grid()->AllDayPanelRect();
  // A double-click near the panel's bottom-right makes an all-day event on Wednesday; with two
  // all-day events there the panel has two lanes.
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, QPoint(panel.right() - 5, panel.bottom() - 3));
  TqkAppointment* trip = Find(QStringLiteral("Trip"));
  ASSERT_NE(trip, nullptr);
  EXPECT_TRUE(trip->AllDay());
  EXPECT_EQ(Grid()->AllDayLaneCount(), 2);
}

TEST_F(DayViewTest, PaintsWithTheDarkPaletteAndPrints) {
  Make(QStringLiteral("A"), 9, 0, 10, 0);
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::Button, QColor(50, 50, 50));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  Control->setPalette(dark);
  // The grab is in device pixels, so the slot point is scaled by the image's device pixel ratio
  // before reading the empty 10:30 cell.
  const QImage image = Grid()->grab().toImage();
  // A day-hours cell at 10:30 (no appointment) is dark.
  const QColor cell = image.pixelColor(SlotPoint(10, 30) * image.devicePixelRatio());
  EXPECT_LT(cell.lightness(), 80);

  QTemporaryDir dir;
  QPdfWriter pdf(dir.filePath(QStringLiteral("quick.pdf")));
  // Quick print writes the view to the PDF; more than 1000 bytes shows something was drawn.
  Control->QuickPrint(pdf);
  EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("quick.pdf"))).size(), 1000);
  // The drag image of a 40x20 rectangle is 40x20 in device pixels.
  const QPixmap drag = TqkGridContainer::DragImage(Grid(), QRect(10, 10, 40, 20));
  EXPECT_EQ(drag.size(), QSize(40, 20) * drag.devicePixelRatio());
}

}  // namespace
}  // namespace cal
