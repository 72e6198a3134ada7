/*
 * Checks the widget-free task grid rules: the three default columns with their field types and
 * widths, the cell text and overdue or struck-out look of one task against a fixed today, and when
 * the grid gets a scroll range.
 */
#include "calendar/views/qkTaskGridLayout.h"

#include <gtest/gtest.h>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEvents.h"
#include "calendar/views/qkViewsTestSupport.h"

namespace cal {
namespace {

base::TDateTime Day(int y, int m, int d) { return base::EncodeDate(y, m, d); }

TEST(TaskGridLayout, DefaultColumnsAndFieldTypes) {
  const auto cols = DefaultTaskColumns();
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].Caption, "EventTypeName");
  EXPECT_EQ(cols[1].Caption, "Complete");
  EXPECT_EQ(cols[1].FieldType, jftBool);
  EXPECT_EQ(cols[2].Caption, "TaskPad");
  EXPECT_EQ(cols[2].FieldType, jftString);
  // Each visible width is the header width plus 2, so the two 18-pixel picture columns give 20 and
  // the TaskPad column's header width of 75 gives 77.
  EXPECT_EQ(TaskGridColumnWidths(cols), (std::vector<int>{20, 20, 77}));
  EXPECT_EQ(TaskFieldType("DueDate"), jftDateTime);
  EXPECT_EQ(TaskFieldType("PercentComplete"), jftInteger);
  EXPECT_EQ(TaskFieldType("NoSuchField"), jftUnknown);
}

TEST(TaskGridLayout, CellTextsAndLooks) {
  TqkTasks tasks;
  TqkTask* t = tasks.NewTask();
  t->SetSubject("Report");
  t->SetDueDate(Day(2026, 3, 1));
  TqkTaskColumn due;
  due.SetTaskField("DueDate");
  TqkTaskColumn subject;
  subject.SetTaskField("Subject");
  // Today is noon on 2 March, so a task due on 1 March is before today and its cells are drawn
  // overdue.
  const base::TDateTime today = Day(2026, 3, 2) + 0.5;
  TqkTaskCellLook look = TaskCellLook(*t, due, today);
  EXPECT_EQ(look.Text, "3/1/2026");
  EXPECT_TRUE(look.Overdue);
  EXPECT_FALSE(look.StruckOut);
  EXPECT_EQ(TaskCellLook(*t, subject, today).Text, "Report");
  t->SetDueDate(0);
  EXPECT_EQ(TaskCellLook(*t, due, today).Text, "None");
  EXPECT_FALSE(TaskCellLook(*t, due, today).Overdue);
  t->SetDueDate(Day(2026, 2, 1));
  t->SetComplete(true);
  look = TaskCellLook(*t, subject, today);
  EXPECT_TRUE(look.StruckOut);
  EXPECT_FALSE(look.Overdue) << "a completed task is never drawn overdue";
}

TEST(TaskGridLayout, ScrollRangeOnlyWhenTasksOutnumberTheRows) {
  EXPECT_EQ(TaskGridScrollRange(10, 15, 18), 0);
  // 20 tasks over 15 visible rows give a range of (20 + 3) rows of 18 pixels.
  EXPECT_EQ(TaskGridScrollRange(20, 15, 18), 23 * 18);
}

}  // namespace
}  // namespace cal
