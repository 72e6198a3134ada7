// Time blocks and resources: the block model, the lock in the conflict test
// (through the real block list), the buffer time of a resource and the
// rules of a resource set.
#include <gtest/gtest.h>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkMemoryDataAction.h"
#include "calendar/model/qkResources.h"
#include "calendar/model/qkScriptedPrompt.h"
#include "calendar/model/qkTimeBlocks.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// These dates are a Saturday, a Sunday and a Tuesday of the same week, which the pattern tables
// rely on.
const base::TDateTime Saturday = Day(2026, 3, 14);
const base::TDateTime Sunday = Day(2026, 3, 15);
const base::TDateTime Tuesday = Day(2026, 3, 10);

TqkTimeBlock* AddBlock(TqkTimeBlocks& blocks, const QString& caption, int start, int end,
                       TqkTBRecurPattern pattern) {
  // With no data action set, Add is expected to hand back the block, which the helper dereferences
  // at once.
  TqkTimeBlock* b = blocks.Add();
  b->SetCaption(caption);
  b->SetStartTime(start);
  b->SetEndTime(end);
  b->SetRecurPattern(pattern);
  return b;
}

TEST(TimeBlockTest, OccursOnByPattern) {
  TqkTimeBlocks blocks;
  TqkTimeBlock* none = AddBlock(blocks, "once", 600, 660, jrpNone);
  none->Dates.AddDate(Tuesday);
  TqkTimeBlock* daily = AddBlock(blocks, "daily", 600, 660, jrpDaily);
  TqkTimeBlock* weekdays = AddBlock(blocks, "weekdays", 600, 660, jrpWeekDays);
  TqkTimeBlock* weekends = AddBlock(blocks, "weekends", 600, 660, jrpWeekEnds);
  TqkRecurrencePattern every3;
  every3.Rule = rrDaily;
  every3.Interval = 3;
  every3.StartDate = Tuesday;
  every3.SetEndByCount(3);  // Tue 10, Fri 13, Mon 16
  TqkTimeBlock* dialog = AddBlock(blocks, "dialog", 600, 660, jrpNone);
  // The block is added as jrpNone; SetRecurrence switches it to jrpDialog and expands its three
  // dates.
  dialog->SetRecurrence(every3);

  struct TCase {
    const char* Name;
    TqkTimeBlock* Block;
    base::TDateTime Day;
    bool Occurs;
  } cases[] = {
      {"none on its date", none, Tuesday, true},
      {"none on another day", none, Tuesday + 1, false},
      {"daily on a Sunday", daily, Sunday, true},
      {"weekdays on Tuesday", weekdays, Tuesday, true},
      {"weekdays on Saturday", weekdays, Saturday, false},
      {"weekdays on Sunday", weekdays, Sunday, false},
      {"weekends on Saturday", weekends, Saturday, true},
      {"weekends on Sunday", weekends, Sunday, true},
      {"weekends on Friday", weekends, Saturday - 1, false},
      {"dialog on its first date", dialog, Tuesday, true},
      {"dialog three days on", dialog, Tuesday + 3, true},
      {"dialog between dates", dialog, Tuesday + 1, false},
      {"dialog after its count", dialog, Tuesday + 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Block->OccursOn(c.Day), c.Occurs);
    // Each row switches the block off and back on, so later rows on the same block see it active
    // again.
    c.Block->Active = false;
    EXPECT_FALSE(c.Block->OccursOn(c.Day)) << "an inactive block never occurs";
    c.Block->Active = true;
  }
}

TEST(TimeBlockTest, DurationMovesTheEndAndPatternsOtherThanDialogDropTheRecurrence) {
  TqkTimeBlocks blocks;
  TqkTimeBlock* b = AddBlock(blocks, "Lunch", 12 * 60, 13 * 60, jrpDaily);
  // 720 + 90 = 810 minutes, which is 13:30.
  b->SetDuration(90);
  EXPECT_EQ(b->EndTime(), 13 * 60 + 30);
  EXPECT_EQ(b->Duration(), 90);
  // Asking for 1440 minutes from 720 would reach 2160; the end is held at 1440.
  b->SetDuration(24 * 60);
  EXPECT_EQ(b->EndTime(), 1440) << "a block ends at midnight at the latest";

  TqkRecurrencePattern p;
  p.Rule = rrDaily;
  p.StartDate = Tuesday;
  b->SetRecurrence(p);
  EXPECT_EQ(b->RecurPattern(), jrpDialog);
  // SetRecurrence creates a RecurrenceID because the block had none.
  EXPECT_FALSE(b->RecurrenceID.isEmpty());
  // A pattern with a start but no end expands to DefaultRecurrenceCount dates.
  EXPECT_EQ(b->Dates.Count(), DefaultRecurrenceCount);
  b->SetRecurPattern(jrpWeekEnds);
  EXPECT_FALSE(b->Recurrence().has_value());
  EXPECT_TRUE(b->RecurrenceID.isEmpty());
}

TEST(TimeBlockTest, TextWithAndWithoutTimes) {
  TqkTimeBlocks blocks;
  TqkTimeBlock* b = AddBlock(blocks, "Lunch", 12 * 60, 13 * 60, jrpDaily);
  // Two blanks separate the closing bracket from the caption.
  EXPECT_EQ(TimeBlockText(*b, true), "(" + Hm(12) + " - " + Hm(13) + ")  Lunch");
  EXPECT_EQ(TimeBlockText(*b, false), "Lunch");
}

TEST(TimeBlockTest, AddAndDeleteGoThroughTheStore) {
  TqkMemoryDataAction store;
  TqkTimeBlocks blocks;
  blocks.SetDataAction(&store);
  TqkTimeBlock* b = blocks.Add();
  // With a store that accepts davCreate, Add returns the block.
  ASSERT_NE(b, nullptr);
  const QString id = b->TimeBlockID;
  EXPECT_EQ(blocks.FindBlock(id), b);
  // 36 characters is the length of hyphenated GUID text.
  EXPECT_EQ(id.size(), 36);

  // A store that refuses keeps the block.
  store.RefuseIf = [](const TqkDataRequest& r) { return r.Verb == davDelete; };
  // Only davDelete is refused, so the earlier create went through, and the refused delete leaves
  // the count at 1.
  EXPECT_FALSE(blocks.DeleteBlock(0));
  EXPECT_EQ(blocks.Count(), 1);
}

TEST(TimeBlockTest, BlocksInSpanTouchingDoesNotCount) {
  TqkTimeBlocks blocks;
  AddBlock(blocks, "Lunch", 12 * 60, 13 * 60, jrpDaily);
  struct TCase {
    int From, To;
    bool Found;
  } cases[] = {{11 * 60, 12 * 60, false}, {13 * 60, 14 * 60, false}, {12 * 60 + 30, 14 * 60, true},
               {11 * 60, 12 * 60 + 1, true}, {11 * 60, 14 * 60, true},     {12 * 60 + 10, 12 * 60 + 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << "-" << c.To);
    EXPECT_EQ(blocks.BlocksInSpan(true, Tuesday, c.From, c.To).size(), c.Found ? 1u : 0u);
    // A new block is locked by default, so asking for unlocked blocks finds none.
    EXPECT_TRUE(blocks.BlocksInSpan(false, Tuesday, c.From, c.To).empty()) << "only locked ones asked";
  }
}

TEST(TimeBlockTest, AssignCopiesEveryBlockWithItsId) {
  TqkTimeBlocks a, b;
  TqkTimeBlock* x = AddBlock(a, "Lunch", 720, 780, jrpNone);
  x->Dates.AddDate(Tuesday);
  x->SetColor(clRed);
  x->Lock = false;
  x->AllResources = false;
  b.Assign(a);
  ASSERT_EQ(b.Count(), 1);
  const TqkTimeBlock* y = b.Block(0);
  // Assign builds new objects, yet the ids stay equal.
  EXPECT_NE(y, x);
  EXPECT_EQ(y->TimeBlockID, x->TimeBlockID);
  EXPECT_EQ(y->Caption(), "Lunch");
  EXPECT_EQ(y->Color(), clRed);
  EXPECT_FALSE(y->Lock);
  EXPECT_FALSE(y->AllResources);
  EXPECT_EQ(y->Dates, x->Dates);
}

// --- the lock in the conflict test ----------------------------------------------------------

class TimeBlockConflictTest : public testing::Test {
protected:
  TimeBlockConflictTest() {
    // Prompt and sound go in through the services, and the host is given this block list for the
    // conflict test.
    Services.Prompt = &Prompt;
    Services.Sound = &Sound;
    Resource.Events.SetServices(Services);
    Resource.Events.SetHost(&Host);
    Host.Blocks = &List;
    // Lunch locks 12:00-13:00 on weekends only, for all resources.
    Lunch = AddBlock(List.TimeBlocks(), "Lunch", 12 * 60, 13 * 60, jrpWeekEnds);
  }
  // The destructor body runs before any member is destroyed, so the resource's events drop the
  // host while it still exists.
  ~TimeBlockConflictTest() override { Resource.Events.SetHost(nullptr); }
  TqkConflictResult Check(base::TDateTime day, int h1, int m1, int h2, int m2, bool silent = true) {
    // silent defaults to true; ReportsTheLock passes false to see the prompt.
    return Resource.Events.CheckConflict(nullptr, false, At(day, h1, m1), At(day, h2, m2), nullptr, silent);
  }

  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkServices Services;
  test::TTestHost Host;
  TqkTimeBlockList List;
  test::TTestResource Resource{"Room"};
  TqkTimeBlock* Lunch;
};

TEST_F(TimeBlockConflictTest, LockedWeekendLunchTable) {
  struct TCase {
    const char* Name;
    base::TDateTime Day;
    int H1, M1, H2, M2;
    bool Active, Lock, AllResources, Linked;
    TqkConflictKind Kind;
  } cases[] = {
      {"Saturday 12:30-14:00", Saturday, 12, 30, 14, 0, true, true, true, false, ckTimeBlock},
      {"Saturday 13:00-14:00 touches the end", Saturday, 13, 0, 14, 0, true, true, true, false, ckNone},
      {"Saturday 11:00-12:00 touches the start", Saturday, 11, 0, 12, 0, true, true, true, false, ckNone},
      {"Saturday 11:00-14:00 covers it", Saturday, 11, 0, 14, 0, true, true, true, false, ckTimeBlock},
      {"Sunday 12:15-12:45", Sunday, 12, 15, 12, 45, true, true, true, false, ckTimeBlock},
      {"Tuesday 12:30-14:00 is no weekend", Tuesday, 12, 30, 14, 0, true, true, true, false, ckNone},
      {"inactive block", Saturday, 12, 30, 14, 0, false, true, true, false, ckNone},
      {"unlocked block", Saturday, 12, 30, 14, 0, true, false, true, false, ckNone},
      {"not for all, not linked", Saturday, 12, 30, 14, 0, true, true, false, false, ckNone},
      {"not for all, linked", Saturday, 12, 30, 14, 0, true, true, false, true, ckTimeBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every row sets all four switches, so no row depends on the one before it.
    Lunch->Active = c.Active;
    Lunch->Lock = c.Lock;
    Lunch->AllResources = c.AllResources;
    // A linked row puts the block's id into the resource's links; the other rows clear them.
    Resource.Links = c.Linked ? QStringList{Lunch->TimeBlockID} : QStringList{};
    const TqkConflictResult r = Check(c.Day, c.H1, c.M1, c.H2, c.M2);
    EXPECT_EQ(r.Kind, c.Kind);
    EXPECT_EQ(r.Conflict, c.Kind == ckTimeBlock);
  }
  // All rows ran silently, so no prompt was recorded.
  EXPECT_TRUE(Prompt.Records().empty());
}

TEST_F(TimeBlockConflictTest, ReportsTheLockAndASwitchedOffListLocksNothing) {
  // The check is not silent, so the lock is shown once under the caption "Timeblock Lock".
  TqkConflictResult r = Check(Saturday, 12, 30, 14, 0, false);
  EXPECT_EQ(r.Kind, ckTimeBlock);
  ASSERT_EQ(Prompt.Records().size(), 1u);
  EXPECT_EQ(Prompt.Records()[0].Caption, "Timeblock Lock");
  // A switched-off list answers with no lock before any block is looked at.
  List.SetActive(false);
  EXPECT_FALSE(Check(Saturday, 12, 30, 14, 0).Conflict);
}

// --- buffer time of a resource ----------------------------------------------------------------

TEST(ResourceBufferTest, DisallowedWithFifteenMinutesBuffer) {
  TqkScriptedPrompt prompt;
  TqkCountingSound sound;
  TqkServices services;
  services.Prompt = &prompt;
  services.Sound = &sound;

  // Appointments() is const yet returns a changeable list, which is why the member is mutable.
  class TResource : public TqkCustomResource {
  public:
    using TqkCustomResource::TqkCustomResource;
    TqkAppointments* Appointments() const override { return &Events; }
    mutable TqkAppointments Events;
  } room("R1", "Room");
  // The list is tied to its resource and services before the first appointment is made.
  room.Events.SetResource(&room);
  room.Events.SetServices(services);
  room.SetConflictingAppt(caDisAllowed);
  room.SetApptBufferTime(15);
  TqkAppointment* a = room.Events.NewAppointment();
  a->SetStartDate(Tuesday);
  a->SetStartTime(Hm(9));
  a->SetEndDate(Tuesday);
  a->SetEndTime(Hm(10));

  // With a 15-minute buffer after the 10:00 end, the rows pin the edge between 10:11 (conflict)
  // and 10:12 (free). A zero or negative buffer leaves 10:10 free.
  struct TCase {
    const char* Name;
    int Buffer, H1, M1;
    bool Conflict;
  } cases[] = {
      {"10 minutes after its end", 15, 10, 10, true},
      {"12 minutes after its end", 15, 10, 12, false},
      {"11 minutes after its end (the tolerance's edge)", 15, 10, 11, true},
      {"20 minutes after its end", 15, 10, 20, false},
      {"10 minutes after, no buffer", 0, 10, 10, false},
      {"10 minutes after, negative buffer stored as none", -30, 10, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each row sets its own buffer; the candidate runs for one hour from its start, which is 1.0 /
    // 24 of a day.
    room.SetApptBufferTime(c.Buffer);
    const base::TDateTime start = At(Tuesday, c.H1, c.M1);
    EXPECT_EQ(room.Events.CheckConflict(nullptr, false, start, start + 1.0 / 24, nullptr, true).Conflict,
              c.Conflict);
  }
}

// --- the rules of a resource set ------------------------------------------------------------

class TPlainResource : public TqkCustomResource {
public:
  using TqkCustomResource::TqkCustomResource;
  // A resource without appointments is enough for the caption, delete and hide rules.
  TqkAppointments* Appointments() const override { return nullptr; }
};

TEST(ResourceRulesTest, NewCaptionsDeleteAndHide) {
  test::TTestResourceSet set;
  // An empty set starts numbering at 1.
  EXPECT_EQ(NewResourceCaption(set), "Untitled Resource1");
  TPlainResource a("A", "Untitled Resource2"), b("B", "Room");
  set.Items = {&a};
  EXPECT_EQ(NewResourceCaption(set), "Untitled Resource3") << "the number in use is skipped";
  // The caption test ignores case, and passing a resource leaves its own caption out.
  EXPECT_TRUE(ResourceCaptionTaken(set, "untitled resource2"));
  EXPECT_FALSE(ResourceCaptionTaken(set, "Untitled Resource2", &a));

  TqkScriptedPrompt prompt;
  TqkCountingSound sound;
  // A lone resource cannot be deleted, and the prompt explains why.
  EXPECT_FALSE(CanDeleteResource(set, prompt));
  EXPECT_EQ(prompt.Texts(),
            QStringList{"Cannot delete the last resource because\nat least one resource is required!"});
  set.Items = {&a, &b};
  // With two resources, one may be deleted.
  EXPECT_TRUE(CanDeleteResource(set, prompt));

  prompt.Clear();
  std::vector<TqkCustomResource*> both{&a, &b};
  EXPECT_TRUE(CanHideResource(both, a, prompt, sound));
  a.Visible = false;
  // With a already hidden, hiding b would leave none visible, so it is refused with one beep.
  EXPECT_FALSE(CanHideResource(both, b, prompt, sound));
  EXPECT_EQ(prompt.Texts(), QStringList{"At least one resource must be visible!"});
  EXPECT_EQ(sound.Beeps, 1);
  EXPECT_TRUE(CanHideResource(both, a, prompt, sound)) << "hiding a hidden one changes nothing";
}

TEST(ResourceRulesTest, TimeBlockLinksResolveAndRoundTripAsText) {
  TqkTimeBlocks blocks;
  TqkTimeBlock* x = AddBlock(blocks, "x", 0, 60, jrpDaily);
  TqkTimeBlockLinks links;
  links.Add(x->TimeBlockID);
  // The second Add of the same id is ignored, so three adds leave two links.
  links.Add(x->TimeBlockID);
  links.Add("GONE");
  EXPECT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Block(blocks, 0), x);
  // An id that no block carries resolves to nullptr.
  EXPECT_EQ(links.Block(blocks, 1), nullptr);
  TqkTimeBlockLinks back;
  // Text and SetText round-trip the id list unchanged.
  back.SetText(links.Text());
  EXPECT_EQ(back.IDs(), links.IDs());
}

}  // namespace
}  // namespace cal
