// The planner from the user's side: the day view with the real appointment
// editor and real message boxes, driven by clicks, drags and keys, storing
// through the memory data action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "calendar/editors/fAppointmentEditor.h"
#include "calendar/editors/fDateDialogs.h"
#include "calendar/editors/fEventDialogs.h"
#include "calendar/editors/qkEditorDialogs.h"
#include "calendar/editors/qkEditorsTestSupport.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkRecurrence.h"
#include "calendar/model/qkTimeText.h"
#include "calendar/views/qkDayViewControl.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

class PlannerTest : public ::testing::Test {
protected:
  const base::TDateTime Wednesday = Day(2025, 6, 11);

  void SetUp() override {
    Clock.Set(At(Wednesday, 7, 0));
    Control = std::make_unique<TqkDayViewControl>();
    Dialogs = std::make_unique<TqkEditorDialogs>(Control.get());
    TqkServices services;
    services.Clock = &Clock;  // real message boxes and choice dialogs, real beep
    Prompt.SetParent(Control.get());
    services.Prompt = &Prompt;
    services.Dialogs = Dialogs.get();
    Control->SetServices(services);
    Control->SetViewDialogs(Dialogs.get());
    Store.OnLoadData = [this](TqkDataAction&, base::TDateTime from, base::TDateTime to, bool&) {
      Store.LoadInto(*Control->Appointments(), from, to);
    };
    Control->SetDataAction(&Store);
    // Tall enough to show 6:00 to midnight at once.
    Control->resize(700, 1500);
    Control->show();
    Control->GoToDate(Wednesday);
    Control->ScrollToTime(6 * 60);
    QApplication::processEvents();
  }

  TqkDayViewGrid* Grid() const { return Control->DrivingGrid(); }

  QPoint SlotPoint(int h, int m) {
    const int row = Grid()->Slots().RowOfMinute(h * 60 + m, false);
    const QRect column = Grid()->DayRect(0);
    return QPoint(column.center().x(), Grid()->RowTop(row) + 4);
  }

  QRect BoxOf(const TqkAppointment* a) {
    const auto items = Grid()->ItemsOf(a);
    return items.empty() ? QRect() : Grid()->ScreenRect(*items.front());
  }

  TqkAppointment* Find(const QString& subject) const {
    TqkAppointments* appts = Control->Appointments();
    for (int i = 0; i < appts->Count(); ++i) {
      if (appts->Appointment(i)->Subject() == subject) return appts->Appointment(i);
    }
    return nullptr;
  }

  void Drag(const QPoint& from, const QPoint& to) {
    QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Grid(), from + QPoint(0, 8));
    QTest::mouseMove(Grid(), to);
    QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, to);
  }

  // An editor step: checks the span shown, types the subject, saves.
  void ExpectEditor(const QString& start, const QString& end, const QString& subject) {
    Driver.Then([=](QWidget* modal) {
      auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->windowTitle().left(11), QStringLiteral("Appointment"));
      EXPECT_EQ(editor->cboStartTime->currentText(), start);
      EXPECT_EQ(editor->cboEndTime->currentText(), end);
      editor->edtSubject->selectAll();
      QTest::keyClicks(editor->edtSubject, subject);
      QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    });
  }

  QString Stored(const TqkAppointment* a, const char* field) {
    return Store.EventRecords[a->EventID()].value(QString::fromLatin1(field)).toString();
  }

  // The appointments the store holds for [from, to], as a fresh load makes
  // them: "day start-end" in day order.
  QStringList StoredSpans(base::TDateTime from, base::TDateTime to) {
    TqkAppointments fresh;
    Store.LoadInto(fresh, from, to);
    std::vector<std::pair<base::TDateTime, QString>> spans;
    for (int i = 0; i < fresh.Count(); ++i) {
      const TqkAppointment* a = fresh.Appointment(i);
      spans.emplace_back(a->StartDateTime(), QStringLiteral("%1 %2-%3")
                                                 .arg(static_cast<int>(a->StartDate() - from))
                                                 .arg(a->StartTime(), a->EndTime()));
    }
    std::sort(spans.begin(), spans.end());
    QStringList out;
    for (const auto& s : spans) out << s.second;
    return out;
  }

  TqkFixedClock Clock;
  TqkEditorPrompt Prompt;
  TqkMemoryDataAction Store;
  std::unique_ptr<TqkDayViewControl> Control;
  std::unique_ptr<TqkEditorDialogs> Dialogs;
  test::TModalDriver Driver;
};

TEST_F(PlannerTest, CreateMoveResizeRefuseInsertAndDelete) {
  // Double-click 9:00: the editor shows 9:00-9:15; "Dentist", Save and Close.
  ExpectEditor(Hm(9), Hm(9, 15), QStringLiteral("Dentist"));
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0));
  TqkAppointment* dentist = Find(QStringLiteral("Dentist"));
  ASSERT_NE(dentist, nullptr);
  EXPECT_EQ(dentist->StartDateTime(), At(Wednesday, 9));
  EXPECT_EQ(dentist->EndDateTime(), At(Wednesday, 9, 15));
  EXPECT_EQ(Stored(dentist, "StartTime"), Hm(9));

  // The bottom handle: the end follows to 10:00.
  ASSERT_EQ(Control->SelectedAppointment(), dentist);
  const QRect handle = Grid()->BottomHandleRect(dentist);
  const QPoint tenOClock(handle.center().x(), Grid()->RowTop(40));
  QTest::mousePress(Grid(), Qt::LeftButton, Qt::NoModifier, handle.center());
  QTest::mouseMove(Grid(), tenOClock);
  QTest::mouseRelease(Grid(), Qt::LeftButton, Qt::NoModifier, tenOClock);
  EXPECT_EQ(dentist->EndDateTime(), At(Wednesday, 10));
  EXPECT_EQ(Stored(dentist, "EndTime"), Hm(10));

  // Dragged to 11:00: stored as 11:00-12:00.
  Drag(BoxOf(dentist).topLeft() + QPoint(40, 5), SlotPoint(11, 0) + QPoint(0, 3));
  EXPECT_EQ(dentist->StartDateTime(), At(Wednesday, 11));
  EXPECT_EQ(dentist->EndDateTime(), At(Wednesday, 12));
  EXPECT_EQ(Stored(dentist, "StartTime"), Hm(11));
  EXPECT_EQ(Stored(dentist, "EndTime"), Hm(12));

  // Past midnight: refused with the message, the old times kept.
  Driver.ThenAnswer(QMessageBox::Ok);
  Drag(BoxOf(dentist).topLeft() + QPoint(40, 5), SlotPoint(23, 30) + QPoint(0, 3));
  ASSERT_EQ(Driver.Messages.size(), 1);
  EXPECT_EQ(Driver.Messages.last(),
            QStringLiteral("Dragging past the end of the day is not\nallowed for a single-day appointment."));
  EXPECT_EQ(dentist->StartDateTime(), At(Wednesday, 11));
  EXPECT_EQ(dentist->EndDateTime(), At(Wednesday, 12));
  EXPECT_EQ(Stored(dentist, "StartTime"), Hm(11));

  // Insert at 14:00: 14:00-14:15.
  QTest::mouseClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(14, 0));
  ExpectEditor(Hm(14), Hm(14, 15), QStringLiteral("Call the bank"));
  QTest::keyClick(Grid(), Qt::Key_Insert);
  TqkAppointment* call = Find(QStringLiteral("Call the bank"));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->StartDateTime(), At(Wednesday, 14));
  EXPECT_EQ(call->EndDateTime(), At(Wednesday, 14, 15));
  ASSERT_EQ(Store.EventRecords.count(call->EventID()), 1u);

  // Delete and Yes removes it, from the view and the store.
  const QString id = call->EventID();
  Driver.ThenAnswer(QMessageBox::Yes);
  QTest::keyClick(Grid(), Qt::Key_Delete);
  EXPECT_EQ(Find(QStringLiteral("Call the bank")), nullptr);
  EXPECT_EQ(Store.EventRecords.count(id), 0u);
  EXPECT_EQ(Driver.Messages.last(), QStringLiteral("Are you sure you want to delete the\nselected item?"));
  EXPECT_EQ(Driver.Pending(), 0);
  // The other one stays.
  EXPECT_NE(Find(QStringLiteral("Dentist")), nullptr);
}

// A stored daily series of five, Monday to Friday 9:00-10:00: dragging
// Wednesday's occurrence to 11:00 moves it alone (also after a reload from
// the store); deleting Thursday's with "Delete this occurrence." keeps the
// others.
TEST_F(PlannerTest, OneOccurrenceIsDraggedOrDeletedAlone) {
  const base::TDateTime monday = Wednesday - 2;
  TqkAppointments* appts = Control->Appointments();
  TqkAppointment* master = appts->NewAppointment();
  master->SetStartDate(monday);
  master->SetEndDate(monday);
  master->SetStartTime(Hm(9));
  master->SetEndTime(Hm(10));
  master->SetSubject(QStringLiteral("Stand-up"));
  TqkRecurrence* rec = appts->Recurrences()->AddRecurrence(master, rrDaily);
  rec->Pattern.Interval = 1;
  rec->Pattern.StartDate = At(monday, 9);
  rec->Pattern.EndDate = At(monday, 10);
  rec->Pattern.RecurEndType = retCount;
  rec->Pattern.Duration = 5;
  ASSERT_TRUE(appts->Recurrences()->GenerateSeries(rec, master, rgsNew, monday, monday + 6));
  const QStringList series = {"0 9:00-10:00", "1 9:00-10:00", "2 9:00-10:00", "3 9:00-10:00", "4 9:00-10:00"};
  auto localized = [](QStringList spans) {
    for (QString& s : spans) {
      const QStringList parts = s.split(QLatin1Char(' '));
      const QStringList times = parts[1].split(QLatin1Char('-'));
      auto time = [](const QString& t) {
        const QStringList hm = t.split(QLatin1Char(':'));
        return Hm(hm[0].toInt(), hm[1].toInt());
      };
      s = parts[0] + QLatin1Char(' ') + time(times[0]) + QLatin1Char('-') + time(times[1]);
    }
    return spans;
  };
  ASSERT_EQ(StoredSpans(monday, monday + 6), localized(series));

  // Wednesday in the view: its occurrence dragged to 11:00.
  Control->LoadEvents();
  TqkAppointment* wednesday = Find(QStringLiteral("Stand-up"));
  ASSERT_NE(wednesday, nullptr);
  ASSERT_EQ(wednesday->StartDateTime(), At(Wednesday, 9));
  Drag(BoxOf(wednesday).topLeft() + QPoint(40, 5), SlotPoint(11, 0) + QPoint(0, 3));
  EXPECT_EQ(Driver.Pending(), 0);
  EXPECT_EQ(wednesday->StartDateTime(), At(Wednesday, 11));
  EXPECT_EQ(wednesday->EndDateTime(), At(Wednesday, 12));
  const QStringList moved = localized({"0 9:00-10:00", "1 9:00-10:00", "2 11:00-12:00", "3 9:00-10:00", "4 9:00-10:00"});
  EXPECT_EQ(StoredSpans(monday, monday + 6), moved);
  // Reloaded, the view shows it where it was dropped, once.
  Control->LoadEvents();
  ASSERT_EQ(Control->Appointments()->Count(), 1);
  EXPECT_EQ(Control->Appointments()->Appointment(0)->StartDateTime(), At(Wednesday, 11));

  // Thursday: Delete, "Delete this occurrence.", OK.
  Control->GoToDate(Wednesday + 1);
  QApplication::processEvents();
  TqkAppointment* thursday = Find(QStringLiteral("Stand-up"));
  ASSERT_NE(thursday, nullptr);
  Control->SelectAppointment(thursday);
  QString caption, message, option1;
  Driver.Then([&](QWidget* modal) {
    auto* box = qobject_cast<TfrmRecurDlgBox*>(modal);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    message = box->lblMessage->text();
    option1 = box->rbOption1->text();
    ASSERT_TRUE(box->rbOption1->isChecked());
    QTest::mouseClick(box->btnOk, Qt::LeftButton);
  });
  QTest::keyClick(Grid(), Qt::Key_Delete);
  EXPECT_EQ(Driver.Pending(), 0);
  EXPECT_EQ(caption, QStringLiteral("Confirm Delete"));
  EXPECT_EQ(message, QStringLiteral("Do you want to delete all occurrences of the recurring item \"Stand-up\", or "
                                    "just this one?"));
  EXPECT_EQ(option1, QStringLiteral("Delete this occurrence."));
  EXPECT_EQ(Find(QStringLiteral("Stand-up")), nullptr);
  EXPECT_EQ(StoredSpans(monday, monday + 6),
            localized({"0 9:00-10:00", "1 9:00-10:00", "2 11:00-12:00", "4 9:00-10:00"}));
  Control->LoadEvents();
  EXPECT_EQ(Control->Appointments()->Count(), 0);
}

TEST_F(PlannerTest, CancelledEditorAfterDoubleClickLeavesNothing) {
  Driver.Then([](QWidget* modal) {
    auto* editor = qobject_cast<TfrmAppointmentEditor*>(modal);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
  });
  QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, SlotPoint(9, 0));
  EXPECT_EQ(Control->Appointments()->Count(), 0);
  EXPECT_TRUE(Store.EventRecords.empty());
}

TEST_F(PlannerTest, GoToDateDialogSetsTheDateAndTheView) {
  Driver.Then([](QWidget* modal) {
    auto* dialog = qobject_cast<TfrmDateSelector*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->dtDate->setDate(QDate(2025, 7, 2));
    dialog->cboShowIn->setCurrentIndex(3);  // "Week Calendar"
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
  });
  Control->GoToDateDialog();
  EXPECT_EQ(Control->Kind(), vk7Days);
  EXPECT_EQ(Control->ControlDate(), Day(2025, 7, 2));
  EXPECT_EQ(Control->ShownRange().First, Day(2025, 6, 30));
}

}  // namespace
}  // namespace cal
