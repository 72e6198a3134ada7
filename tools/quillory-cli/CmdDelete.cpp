// delete: an event, a whole series, or one occurrence of a series.
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkRecurrence.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "tools/quillory-cli/PlannerCommon.h"

namespace qcli {

const char* const DeleteSynopsis = "delete JOURNAL ID [--occurrence D]";

const char* const DeleteDescription =
    "Deletes an appointment or task, a whole series (the id of the series, with its\n"
    "stored exceptions), or with --occurrence D only the occurrence of D (its date\n"
    "stays excepted from the series). The id of a stored exception deletes that\n"
    "occurrence. Unknown ids and read-only items are refused (exit 3).";

// The id is looked up in the store first, read-only items are refused, and --occurrence is
// rejected for an id that is not a series. Then the days needed to get the event into memory are
// loaded, and the event is deleted through its own collection. If no event was loaded, a probe
// event is used instead.
int RunDelete(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--occurrence"});
  a.ExpectPositionals(2, "JOURNAL ID");
  const TDateFormat dates = context.Dates();
  const std::string id = a.Positionals()[1];
  const std::optional<cal::TqkDay> occurrence =
      a.Has("--occurrence") ? std::optional<cal::TqkDay>(dates.Parse(a.Value("--occurrence"), "--occurrence"))
                            : std::nullopt;

  TJournalSession session(context, a.Positionals()[0]);
  const TStoredEvent stored = FindStoredEvent(session, id);
  if (stored.Readonly) throw EPlannerRefusal(id + " is read-only");
  if (occurrence && !stored.Master) throw EUsageError("--occurrence needs the id of a series");

  cal::TqkCustomEvent* event = nullptr;
  if (occurrence) {
    // Only the occurrence's day is loaded, which is enough for FindOccurrence to find it.
    session.Load(*occurrence, *occurrence);
    event = FindOccurrence(session, stored.RecurrenceID, *occurrence);
    if (!event) throw EPlannerRefusal("the series " + id + " has no occurrence on " + dates.Print(*occurrence));
  } else {
    const cal::TqkDay first = stored.KeyDay();
    // A KeyDay of 0 loads nothing. A task loads only its key day. An appointment loads from its
    // key day to its end day, and never a range that ends before it starts.
    if (first != 0) session.Load(first, stored.Task ? first : std::max(first, stored.EndDay));
    event = FindLoaded(session, stored.EventID);
  }

  if (!event) {
    // Not among the loaded days (an undated task, a series none of whose
    // dates is left): the store is asked directly.
    cal::TqkCustomEvents& owner = stored.Task ? static_cast<cal::TqkCustomEvents&>(session.Tasks())
                                              : static_cast<cal::TqkCustomEvents&>(session.Appointments());
    // The probe is an empty event that carries only the id. It is loaded from the store, then
    // deleted, or for a series removed with davKillRecur, and finally removed from the collection
    // again.
    cal::TqkCustomEvent* probe = owner.Add();
    {
      cal::TqkTrackingPause pause(probe);
      probe->SetEventID(stored.EventID);
    }
    if (!session.Action().DataAction(probe, cal::davLoad) ||
        !session.Action().DataAction(probe, stored.Master ? cal::davKillRecur : cal::davDelete))
      throw EJournalError("the event " + id + " was not deleted: " + session.Action().LastRefusal().toStdString());
    owner.RemoveEvent(probe);
    return ExitOk;
  }

  // The delete question of a recurring item: this occurrence (0) or the
  // series (1).
  session.Prompt().ChoiceAnswer = occurrence || stored.Exception ? 0 : 1;
  if (!event->Events()->DeleteItem(event, false, true)) {
    const QString why = session.Action().LastRefusal();
    // The engine's reason is appended only when it is not empty.
    throw EJournalError("the event " + id + " was not deleted" + (why.isEmpty() ? std::string() : ": " + why.toStdString()));
  }
  return ExitOk;
}

}  // namespace qcli
