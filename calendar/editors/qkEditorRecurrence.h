// The recurrence side of an event editor (appointment and task editors
// alike): what Recurrence... does, what Save and Close applies and what
// Cancel takes back.
//
//   Recurrence...   the event's recurrence: its editor (the values are
//                   backed up the first time); no recurrence: a new one
//                   (CreateForEvent), which makes the event the series'
//                   master (edited in series mode, so that what Save writes
//                   are the series' own values, not an occurrence's changes)
//   after Save      a confirmed pattern: the series is generated again (and
//                   stored through the collection); a removed one goes
//   Cancel          a recurrence made here goes; an existing one takes back
//                   its pattern, times and editor result
#pragma once

#include <QString>
#include <memory>

#include "calendar/model/qkRecurrencePattern.h"

namespace cal {

class TqkCustomEvent;
class TqkCustomEvents;
class TqkRecurrence;

// The values of an event before an editor writes them, for putting back
// when Save and Close is refused half-way (the editor stays open, and the
// event must be where it was, also after Cancel). The id is kept too.
class TqkEventBackup {
public:
  explicit TqkEventBackup(const TqkCustomEvent& event);
  ~TqkEventBackup();
  // Puts the values back without the change protocol.
  void Restore(TqkCustomEvent& event) const;

private:
  std::unique_ptr<TqkCustomEvents> FScratch;
  TqkCustomEvent* FCopy = nullptr;
  QString FEventID;
};

class TqkEditorRecurrence {
public:
  // The recurrence's editor result becomes "not edited".
  explicit TqkEditorRecurrence(TqkCustomEvent& event);

  // Whether Recurrence... is offered: the collection keeps recurrences, is
  // not in occurrence mode, the event is not shared, and a recurring event
  // was opened as its series.
  bool Offered() const;
  // Recurrence... (see above).
  void Edit();
  // The recurrence when its pattern was confirmed here; else nullptr.
  const TqkRecurrence* Confirmed() const;
  // After Save: false when the series could not be made (nothing of it is
  // then stored; the editor stays open).
  bool Apply();
  // Cancel (see above).
  void Cancel();

private:
  TqkCustomEvent& FEvent;
  bool FBackedUp = false;
  TqkRecurrencePattern FPattern;
  QString FStartTime, FEndTime;
  int FEditorResult = 0;
  bool FMadeHere = false;
};

}  // namespace cal
