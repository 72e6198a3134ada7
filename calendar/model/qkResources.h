// Resources: the calendar columns of the planner (a person, a room), each
// with its own appointments.
//
// TqkCustomResource holds what a resource is apart from its events: the
// values the journal stores (id, caption, colour, conflict policy, buffer
// time, read-only flag, time-block links, visibility and column order). The
// classes that own the events derive from it: the day view's column
// (TqkDayViewResource) and the journal's resource of the persistence layer
// (TqkJournalResource).
//
// The rules every resource set keeps, whoever holds the resources:
//   - at least one resource: deleting the last one is refused with
//     LastResourceText;
//   - at least one visible resource: hiding the last visible one is refused
//     with LastVisibleResourceText (a beep and the information box);
//   - captions are unique (case ignored): another "Room" is refused with
//     ResourceExistsText;
//   - a new resource is named "Untitled Resource" followed by a number: its
//     position + 1, or the next number that no resource uses yet.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "calendar/model/qkColor.h"
#include "calendar/model/qkResourceLink.h"

namespace cal {

class TqkPrompt;
class TqkSoundSink;
class TqkTimeBlocks;
class TqkTimeBlock;

extern const char* const ResourceExistsText;
extern const char* const LastResourceText;
extern const char* const LastVisibleResourceText;

// The TimeBlockIDs one resource uses (the blocks that apply to it although
// they are not for all resources).
class TqkTimeBlockLinks {
public:
  bool Contains(const QString& id) const { return FIDs.contains(id); }
  void Add(const QString& id) {
    if (!id.isEmpty() && !FIDs.contains(id)) FIDs << id;
  }
  void Remove(const QString& id) { FIDs.removeAll(id); }
  void Clear() { FIDs.clear(); }
  int Count() const { return static_cast<int>(FIDs.size()); }
  const QStringList& IDs() const { return FIDs; }
  void SetIDs(const QStringList& ids);
  // The block of the n-th link in `blocks`; nullptr when it is gone.
  TqkTimeBlock* Block(const TqkTimeBlocks& blocks, int index) const;
  // The ids as stored: one per line.
  QString Text() const { return FIDs.join(QLatin1Char('\n')); }
  void SetText(const QString& text);

private:
  QStringList FIDs;
};

class TqkCustomResource : public IqkResource {
public:
  TqkCustomResource(QString id, QString caption);

  QString ResourceID() const override { return FResourceID; }
  void SetResourceID(const QString& value) { FResourceID = value; }
  QString Caption() const override { return FCaption; }
  // Views repaint their column through CaptionChanged.
  void SetCaption(const QString& value);
  bool Readonly() const override { return FReadonly; }
  void SetReadonly(bool value) { FReadonly = value; }
  TConflictingAppt ConflictingAppt() const override { return FConflictingAppt; }
  void SetConflictingAppt(TConflictingAppt value) { FConflictingAppt = value; }
  int ApptBufferTime() const override { return FApptBufferTime; }
  // Negative values are stored as 0.
  void SetApptBufferTime(int minutes) { FApptBufferTime = minutes > 0 ? minutes : 0; }
  bool LinksTimeBlock(const QString& timeBlockID) const override { return TimeBlockLinks.Contains(timeBlockID); }

  TColor Color = clBtnShadow;
  bool ColorActive = false;
  int ImageIndex = -1;
  bool Visible = true;
  // Left-to-right position among the journal's resources (0 = the journal's
  // own resource).
  int ColumnOrder = 0;
  TqkTimeBlockLinks TimeBlockLinks;

  // Copies the stored values (not the id, not the events).
  void AssignValues(const TqkCustomResource& source);

protected:
  virtual void CaptionChanged() {}

private:
  QString FResourceID;
  QString FCaption;
  bool FReadonly = false;
  TConflictingAppt FConflictingAppt = caAllowed;
  int FApptBufferTime = 0;
};

// "Untitled Resource" + n: n = count + 1, or the next number after it that
// `set` does not use as a caption yet.
QString NewResourceCaption(const IqkResourceSet& set);
// Whether another resource of `set` (not `except`) has that caption (case
// ignored).
bool ResourceCaptionTaken(const IqkResourceSet& set, const QString& caption, const IqkResource* except = nullptr);
// The last-resource rule: false (after the information box) when `set` holds
// fewer than two resources.
bool CanDeleteResource(const IqkResourceSet& set, TqkPrompt& prompt);
// The last-visible rule for hiding `resource` of `set` (every member a
// TqkCustomResource): false (after a beep and the information box) when it is
// the only visible one. Showing is always allowed.
bool CanHideResource(const std::vector<TqkCustomResource*>& set, const TqkCustomResource& resource,
                     TqkPrompt& prompt, TqkSoundSink& sound);

}  // namespace cal
