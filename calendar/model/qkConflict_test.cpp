/*
 * Tests the conflict check of TqkAppointments against one 09:00–10:00 appointment on a fixed day.
 * The tests cover the overlap table at several view intervals, each policy's boxes and answers,
 * buffer time, the all-day and holiday rules, invisible events and locked time blocks. They also
 * cover the NoConflictTest mode, the check over several resources and a validated move. The
 * fixture points the services at a scripted prompt and a counting sound, links the resource's
 * collection to a test host that holds the time blocks, and adds the existing appointment. Check
 * passes no event, so no appointment is skipped as the candidate itself.
 */
#include <gtest/gtest.h>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkEventTestSupport.h"
#include "calendar/model/qkScriptedPrompt.h"

namespace cal {
namespace {

using test::At;
using test::Day;
using test::Hm;

// These must equal the prompt strings of the conflict code character for character, including the
// \r breaks.
const QString DisallowedText =
    "This time slot conflicts with a previously scheduled\rappointment!  Please select a different time.";
const QString NoOverlapText =
    "This time slot is occupied by an appointment or event that\rthat does not allow shared time span!";
const QString WarningText =
    "This time slot conflicts with a previously scheduled\rappointment!  Schedule the appointment anyway?";

class ConflictTest : public testing::Test {
protected:
  ConflictTest() {
    Services.Prompt = &Prompt;
    Services.Sound = &Sound;
    Resource.Events.SetServices(Services);
    Resource.Events.SetHost(&Host);
    // The fixture owns the time blocks and the host only points at them, so tests change Blocks
    // directly.
    Host.Blocks = &Blocks;
    // Every test starts with Existing at 09:00–10:00 on D.
    Existing = Add(D, 9, 0, 10, 0);
  }
  // Clears the collection's host link in the destructor body, before any member is destroyed.
  ~ConflictTest() override { Resource.Events.SetHost(nullptr); }

  TqkAppointments& Appts() { return Resource.Events; }
  TqkAppointment* Add(base::TDateTime day, int h1, int m1, int h2, int m2) {
    TqkAppointment* a = Appts().NewAppointment();
    a->SetStartDate(day);
    a->SetStartTime(Hm(h1, m1));
    a->SetEndDate(day);
    a->SetEndTime(Hm(h2, m2));
    return a;
  }
  // A timed candidate with no event; it is silent by default, so no box is shown, and day 0 means
  // D.
  TqkConflictResult Check(int h1, int m1, int h2, int m2, bool silent = true,
                          TqkEventList* list = nullptr, base::TDateTime day = 0) {
    const base::TDateTime d = day ? day : D;
    return Appts().CheckConflict(nullptr, false, At(d, h1, m1), At(d, h2, m2), list, silent);
  }

  const base::TDateTime D = Day(2026, 3, 10);  // a Tuesday
  TqkScriptedPrompt Prompt;
  TqkCountingSound Sound;
  TqkServices Services;
  test::TTestHost Host;
  test::TTestTimeBlocks Blocks;
  test::TTestResource Resource{"Room"};
  TqkAppointment* Existing;
};

// Against 09:00-10:00 with 15-minute slots (tolerance 4 minutes).
TEST_F(ConflictTest, OverlapTable) {
  Resource.Policy = caDisAllowed;
  struct TCase {
    const char* Name;
    int H1, M1, H2, M2;
    bool Conflict;
  } cases[] = {
      {"10:00-11:00 starts as it ends", 10, 0, 11, 0, false},
      {"08:00-09:00 ends as it starts", 8, 0, 9, 0, false},
      {"09:57-10:30 starts 3 minutes before its end", 9, 57, 10, 30, false},
      {"09:55-10:30 starts 5 minutes before its end", 9, 55, 10, 30, true},
      {"08:00-09:04 ends 4 minutes into it", 8, 0, 9, 4, true},
      {"08:00-09:03 ends 3 minutes into it", 8, 0, 9, 3, false},
      {"09:15-09:45 inside it", 9, 15, 9, 45, true},
      {"08:00-11:00 covers it", 8, 0, 11, 0, true},
      {"09:00-10:00 the same span", 9, 0, 10, 0, true},
      {"11:00-12:00 later", 11, 0, 12, 0, false},
  };
  // Each case runs at 15-, 1- and 60-minute intervals; the tolerance is a fixed 4 minutes, so the
  // answers must not change.
  for (const TIntervals scale : {Min15, Min1, Min60}) {
    Appts().SetIntervals(scale);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << " at " << IntervalsCaption(scale).toStdString());
      // For example, with S=09:00, E=10:00 and T=4: 09:55 lies in [09:00, 09:56] and conflicts.
      // 09:57 is past 09:56 and its end 10:30 is past E, so it does not. 08:00–09:04 ends at S+T
      // and conflicts, while 09:03 stops a minute short.
      const TqkConflictResult r = Check(c.H1, c.M1, c.H2, c.M2);
      EXPECT_EQ(r.Conflict, c.Conflict);
      // Under caDisAllowed, Kind is ckAppointment exactly when Conflict is true.
      EXPECT_EQ(r.Kind, c.Conflict ? ckAppointment : ckNone);
    }
  }
  EXPECT_TRUE(Prompt.Records().empty()) << "silent tests show nothing";
}

TEST_F(ConflictTest, DisallowedShowsTheBoxAndCollectsTheEvent) {
  Resource.Policy = caDisAllowed;
  TqkEventList list;
  // The check is not silent, so the error box shows. The list receives Existing because it was not
  // accepted and the policy is not caAllowed.
  const TqkConflictResult r = Check(9, 30, 10, 30, false, &list);
  EXPECT_TRUE(r.Conflict);
  ASSERT_EQ(Prompt.Records().size(), 1u);
  EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkError);
  EXPECT_EQ(Prompt.Records()[0].Caption, "Conflicting Appointments");
  EXPECT_EQ(Prompt.Records()[0].Text, DisallowedText);
  EXPECT_EQ(list, TqkEventList{Existing});
  // The listed event is now ignored.
  EXPECT_FALSE(Check(9, 30, 10, 30, true, &list).Conflict);
}

TEST_F(ConflictTest, AllowedReportsNothingUnlessTheOtherForbidsOverlap) {
  Resource.Policy = caAllowed;
  TqkEventList list;
  // Under caAllowed, Kind is still ckAppointment but Conflict is false, no box appears and the
  // list stays empty.
  TqkConflictResult r = Check(9, 30, 10, 30, false, &list);
  EXPECT_FALSE(r.Conflict);
  EXPECT_EQ(r.Kind, ckAppointment);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Prompt.Records().empty());

  Existing->SetNoOverlap(true);
  // A silent check never reaches the NoOverlap box and caAllowed clears the conflict; only the
  // non-silent check turns NoOverlap into a conflict.
  EXPECT_FALSE(Check(9, 30, 10, 30, true).Conflict) << "silent";
  r = Check(9, 30, 10, 30, false);
  EXPECT_TRUE(r.Conflict);
  EXPECT_EQ(Prompt.Texts(), QStringList{NoOverlapText});
}

TEST_F(ConflictTest, WarningAsksOnceAndYesAccepts) {
  Resource.Policy = caWarning;
  // The scripted prompt answers the first warning with No, which keeps the conflict, and the
  // second with Yes, which marks Existing as accepted.
  Prompt.AnswerNo();
  EXPECT_TRUE(Check(9, 30, 10, 30, false).Conflict);
  Prompt.AnswerYes();
  EXPECT_FALSE(Check(9, 30, 10, 30, false).Conflict);
  EXPECT_TRUE(Existing->ConflictAccepted());
  ASSERT_EQ(Prompt.Records().size(), 2u);
  EXPECT_EQ(Prompt.Records()[1].Text, WarningText);
  EXPECT_EQ(Prompt.Records()[1].Kind, TqkPromptKind::pkWarning);
  // Accepted: no more questions, silent or not.
  EXPECT_FALSE(Check(9, 30, 10, 30, false).Conflict);
  // A silent caWarning check answers no conflict because Existing is now accepted, and it asks
  // nothing.
  EXPECT_FALSE(Check(9, 30, 10, 30, true).Conflict);
  EXPECT_EQ(Prompt.Records().size(), 2u);
}

TEST_F(ConflictTest, WarningSkipsTheQuestionForAnAcceptedCandidate) {
  Resource.Policy = caWarning;
  // Only the candidate is accepted, not Existing. Either side being accepted is enough to skip the
  // question.
  TqkAppointment* candidate = Add(D + 1, 9, 30, 10, 30);
  candidate->SetConflictAccepted(true);
  EXPECT_FALSE(Appts().CheckConflict(candidate, false, At(D, 9, 30), At(D, 10, 30), nullptr, false).Conflict);
  EXPECT_TRUE(Prompt.Records().empty());
  EXPECT_TRUE(Check(9, 30, 10, 30, true).Conflict) << "silent, nobody accepted";
}

// Policy caDisAllowed with a 15-minute buffer: 10:10 conflicts, 10:12 not.
TEST_F(ConflictTest, BufferTimeExtendsTheOtherEnd) {
  Resource.Policy = caDisAllowed;
  Resource.BufferMinutes = 15;
  // A 15-minute buffer moves E to 10:15, so E−T is 10:11. 10:10 starts inside [09:00, 10:11];
  // 10:12 starts after it, and its end 11:00 lies past E.
  EXPECT_TRUE(Check(10, 10, 11, 0).Conflict);
  EXPECT_FALSE(Check(10, 12, 11, 0).Conflict);
  Resource.BufferMinutes = -30;
  // std::max clamps the buffer to 0, and 10:00 starts past E−T = 09:56.
  EXPECT_FALSE(Check(10, 0, 11, 0).Conflict) << "a negative buffer is none";
}

TEST_F(ConflictTest, AllDayRulesAndHolidays) {
  Resource.Policy = caDisAllowed;
  auto allDay = [&](base::TDateTime day) {
    // For an all-day candidate only the date of start is compared with the other appointment's
    // start date.
    return Appts().CheckConflict(nullptr, true, At(day, 0), At(day, 23, 59), nullptr, true);
  };
  EXPECT_TRUE(allDay(D).Conflict) << "all-day candidate, timed event that day";
  EXPECT_FALSE(allDay(D + 1).Conflict);
  Existing->SetIsHoliday(true);
  EXPECT_FALSE(allDay(D).Conflict) << "holidays are passed over";

  TqkAppointment* holiday = Add(D + 2, 0, 0, 23, 59);
  holiday->SetAllDay(true);
  holiday->SetIsHoliday(true);
  // The holiday is all-day, so the timed candidate on D+2 is compared by date only, and a holiday
  // never counts.
  EXPECT_FALSE(Check(9, 0, 10, 0, true, nullptr, D + 2).Conflict)
      << "an all-day holiday does not take the day's hours";
  holiday->SetIsHoliday(false);
  EXPECT_TRUE(Check(9, 0, 10, 0, true, nullptr, D + 2).Conflict);
}

TEST_F(ConflictTest, InvisiblePlaceholdersTakeNoPart) {
  Resource.Policy = caDisAllowed;
  Existing->SetVisible(false);
  EXPECT_FALSE(Check(9, 0, 10, 0).Conflict);
}

TEST_F(ConflictTest, LockedTimeBlocksComeFirst) {
  Resource.Policy = caAllowed;
  const base::TDateTime saturday = Day(2026, 3, 14);
  Blocks.Blocks.push_back({"Lunch", 12 * 60, 13 * 60, {saturday, saturday + 1}, true, "B1"});
  // 12:30–14:00 overlaps the locked block. The time-block step answers ckTimeBlock before any
  // appointment is looked at, even under caAllowed.
  TqkConflictResult r = Check(12, 30, 14, 0, false, nullptr, saturday);
  EXPECT_TRUE(r.Conflict);
  EXPECT_EQ(r.Kind, ckTimeBlock);
  ASSERT_EQ(Prompt.Records().size(), 1u);
  EXPECT_EQ(Prompt.Records()[0].Caption, "Timeblock Lock");
  EXPECT_EQ(Prompt.Records()[0].Text,
            "This time slot is locked by a timeblock! Please try a\rdifferent time.");
  EXPECT_FALSE(Check(13, 0, 14, 0, false, nullptr, saturday).Conflict) << "touching";
  EXPECT_FALSE(Check(12, 30, 14, 0, false, nullptr, saturday + 2).Conflict) << "a Monday";
  EXPECT_FALSE(Appts().CheckConflict(nullptr, true, At(saturday, 0), At(saturday, 23, 59), nullptr, false)
                   .Conflict)
      << "all-day candidates are not locked out";
  // With AllResources cleared, the block locks this resource only once its Links list holds B1, as
  // the next two checks expect.
  Blocks.Blocks[0].AllResources = false;
  EXPECT_FALSE(Check(12, 30, 14, 0, true, nullptr, saturday).Conflict) << "not linked";
  Resource.Links << "B1";
  EXPECT_TRUE(Check(12, 30, 14, 0, true, nullptr, saturday).Conflict);
  // An inactive time-block list skips the time-block step altogether.
  Blocks.IsActive = false;
  EXPECT_FALSE(Check(12, 30, 14, 0, true, nullptr, saturday).Conflict);
}

TEST_F(ConflictTest, NoConflictTestSkipsEverything) {
  Resource.Policy = caDisAllowed;
  // NoConflictTest returns the default result first, so even a non-silent check shows nothing and
  // Kind stays ckNone.
  Appts().Modes.NoConflictTest = true;
  const TqkConflictResult r = Check(9, 0, 10, 0, false);
  EXPECT_FALSE(r.Conflict);
  EXPECT_EQ(r.Kind, ckNone);
}

TEST_F(ConflictTest, OverManyResourcesCollectsFromEach) {
  test::TTestResource other("Desk");
  other.Policy = caDisAllowed;
  Resource.Policy = caDisAllowed;
  TqkAppointment* o = other.Events.NewAppointment();
  o->SetStartDate(D);
  o->SetStartTime(Hm(9, 30));
  o->SetEndDate(D);
  o->SetEndTime(Hm(11));
  test::TTestResourceSet set;
  set.Items = {&Resource, &other};
  Host.ResourceSet = &set;
  TqkEventList found;
  // Each resource's collection is checked silently into the shared found list. Existing comes from
  // Room and o (09:30–11:00) from Desk, in resource order.
  TqkConflictResult r = Appts().CheckConflictsOverResources(nullptr, At(D, 9, 45), At(D, 10, 15), found, true);
  EXPECT_TRUE(r.Conflict);
  EXPECT_EQ(found, (TqkEventList{Existing, o}));

  Blocks.Blocks.push_back({"Locked", 0, 1440, {}, true, "B"});
  found.clear();
  // The locked block makes the first collection answer ckTimeBlock. With report set, found is
  // cleared, one beep sounds and the information box shows.
  r = Appts().CheckConflictsOverResources(nullptr, At(D, 9, 45), At(D, 10, 15), found, true);
  EXPECT_EQ(r.Kind, ckTimeBlock);
  EXPECT_EQ(Sound.Beeps, 1);
  EXPECT_EQ(Prompt.Texts(), QStringList{"Timeblock conflict encountered! Cannot create\rrecurrence if "
                                        "any item conflicts with an existing timeblock."});
  EXPECT_EQ(Prompt.Records()[0].Kind, TqkPromptKind::pkInformation);
  // Detaches the local resource set before it goes out of scope, because the fixture's Host
  // outlives this test body.
  Host.ResourceSet = nullptr;
}

TEST_F(ConflictTest, ValidatedMoveStopsAtAConflict) {
  Resource.Policy = caDisAllowed;
  TqkAppointment* a = Add(D, 14, 0, 15, 0);
  // With validation on, the move to 09:30–10:30 meets Existing. The move is refused with the
  // disallowed box and the start stays 14:00.
  EXPECT_FALSE(a->MoveTo(D, D, Hm(9, 30), Hm(10, 30), true));
  EXPECT_EQ(a->StartTime(), Hm(14));
  EXPECT_EQ(Prompt.Texts(), QStringList{DisallowedText});
  // 10:00–11:00 only touches Existing, so the move goes through.
  EXPECT_TRUE(a->MoveTo(D, D, Hm(10), Hm(11), true));
}

}  // namespace
}  // namespace cal
