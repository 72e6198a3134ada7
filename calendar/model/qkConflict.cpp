// The conflict test: may a span hold an appointment?
//
// Time-block step (a candidate that is not all-day, a host with an active
// time-block list): a locked block of the candidate's start day whose time
// of day overlaps the span (touching spans do not) conflicts, kind 1.
//
// Appointment step. S and E are another appointment's start and end, E
// extended by the resource's buffer time when positive; T is the tolerance,
// a fixed 4 minutes (so that touching or barely touching appointments do
// not conflict, whatever the slot length of the view). An appointment
// conflicts with the candidate [start, end] when:
//   either is all-day     both start on the same day and the other is no
//                         holiday (times of all-day items are not looked at)
//   start in [S, E - T]   the candidate starts inside it
//   start <= S and
//   end >= E - T          the candidate covers it
//   end in [S + T, E]     the candidate ends inside it
// Invisible appointments (the journal's placeholders), the candidate itself
// and the excluded ones take no part. The first conflicting appointment
// ends the scan, kind 2.
//
// Policy (the resource's, or the collection's own), when not silent:
//   NoOverlap on the other       error box; conflict under every policy
//   caDisAllowed                 error box; conflict
//   caWarning                    no conflict when the candidate or the other
//                                was accepted before; otherwise the warning
//                                question: Yes accepts (marks the other) and
//                                answers no conflict, No is a conflict
//   caAllowed                    no conflict (kind still 2)
// Silent tests report the same answers without boxes (caWarning: a conflict
// unless accepted before); the excluded list receives the other appointment
// when it was not accepted and the policy is not caAllowed.
#include <algorithm>
#include <cmath>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkTimeBlockLink.h"
#include "calendar/model/qkTimeText.h"

namespace cal {

namespace {

// The tolerance of the appointment step, in minutes.
constexpr long ConflictToleranceMinutes = 4;

long WholeMinutes(base::TDateTime dt) { return std::lround(dt * 1440.0); }

const QString ConflictCaption = QStringLiteral("Conflicting Appointments");

}  // namespace

TqkConflictResult TqkAppointments::CheckConflict(TqkCustomEvent* event, bool allDay,
                                                 base::TDateTime start, base::TDateTime end,
                                                 TqkEventList* excluded, bool silent) {
  TqkConflictResult result;
  if (Modes.NoConflictTest) return result;
  const bool candidateAllDay = event ? event->AllDay() : allDay;
  TqkPrompt& prompt = FServices.GetPrompt();

  IqkTimeBlocks* blocks = FHost ? FHost->TimeBlocks() : nullptr;
  const bool skipBlocks = Modes.SkipMarkedTimeBlocks && event &&
                          std::find(SkipTimeBlockMark.begin(), SkipTimeBlockMark.end(), event) !=
                              SkipTimeBlockMark.end();
  if (!candidateAllDay && blocks && blocks->Active() && !skipBlocks) {
    const base::TDateTime day = base::DateOf(start);
    const int from = MinuteOfDay(start);
    const int to = MinutesBetween(day, end);
    if (blocks->LockedBy(FResource, day, from, to)) {
      if (!silent)
        prompt.Error(QStringLiteral("This time slot is locked by a timeblock! Please try a\rdifferent time."),
                     QStringLiteral("Timeblock Lock"));
      return {true, ckTimeBlock};
    }
  }

  const TConflictingAppt policy = EffectivePolicy();
  const long buffer = FResource ? std::max(0, FResource->ApptBufferTime()) : 0;
  const long s0 = WholeMinutes(start);
  const long e0 = WholeMinutes(end);
  const long T = ConflictToleranceMinutes;
  TqkCustomEvent* hit = nullptr;
  for (int i = 0; i < Count() && !hit; ++i) {
    TqkCustomEvent* other = Event(i);
    if (other == event || !other->Visible() || other->State() == isDeleting) continue;
    if (excluded && std::find(excluded->begin(), excluded->end(), other) != excluded->end())
      continue;
    if (other->StartDate() == 0) continue;
    bool conflict;
    if (candidateAllDay || other->AllDay()) {
      conflict = !other->IsHoliday() && base::DateOf(start) == other->StartDate();
    } else {
      const long S = WholeMinutes(other->StartDateTime());
      const long E = WholeMinutes(other->EndDateTime()) + buffer;
      conflict = (s0 >= S && s0 <= E - T) || (s0 <= S && e0 >= E - T) || (e0 <= E && e0 >= S + T);
    }
    if (conflict) hit = other;
  }
  if (!hit) return result;
  result.Kind = ckAppointment;
  if (!hit->ConflictAccepted() && policy != caAllowed && excluded) excluded->push_back(hit);

  const bool accepted = hit->ConflictAccepted() || (event && event->ConflictAccepted());
  bool conflict = true;
  if (!silent) {
    if (hit->NoOverlap()) {
      prompt.Error(QStringLiteral("This time slot is occupied by an appointment or event that\rthat "
                                  "does not allow shared time span!"),
                   ConflictCaption);
      result.Conflict = true;
      return result;
    }
    if (policy == caDisAllowed) {
      prompt.Error(QStringLiteral("This time slot conflicts with a previously scheduled\rappointment!  "
                                  "Please select a different time."),
                   ConflictCaption);
    } else if (policy == caWarning) {
      conflict = false;
      if (!accepted) {
        if (prompt.Confirm(QStringLiteral("This time slot conflicts with a previously "
                                          "scheduled\rappointment!  Schedule the appointment anyway?"),
                           ConflictCaption, TqkPromptKind::pkWarning)) {
          hit->SetConflictAccepted(true);
          if (FHost) FHost->Refresh();
        } else {
          conflict = true;
        }
      }
    }
  } else if (policy == caWarning && accepted) {
    conflict = false;
  }
  if (policy == caAllowed) conflict = false;
  result.Conflict = conflict;
  return result;
}

TqkConflictResult TqkAppointments::CheckConflictsOverResources(TqkCustomEvent* event,
                                                               base::TDateTime start,
                                                               base::TDateTime end,
                                                               TqkEventList& found, bool report) {
  std::vector<TqkAppointments*> collections;
  IqkResourceSet* resources = FHost ? FHost->Resources() : nullptr;
  if (resources) {
    for (int i = 0; i < resources->ResourceCount(); ++i) {
      if (TqkAppointments* coll = resources->Resource(i)->Appointments()) collections.push_back(coll);
    }
  }
  if (collections.empty()) collections.push_back(this);
  const bool allDay = event && event->AllDay();
  for (TqkAppointments* coll : collections) {
    const TqkConflictResult r = coll->CheckConflict(event, allDay, start, end, &found, true);
    if (r.Kind == ckTimeBlock) {
      if (report) {
        found.clear();
        FServices.GetSound().Beep();
        FServices.GetPrompt().Information(
            QStringLiteral("Timeblock conflict encountered! Cannot create\rrecurrence if any item "
                           "conflicts with an existing timeblock."));
      }
      return {true, ckTimeBlock};
    }
  }
  return {!found.empty(), found.empty() ? ckNone : ckAppointment};
}

}  // namespace cal
