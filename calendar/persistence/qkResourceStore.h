// The planner's resources and time blocks in the journal file: the
// "resources" and "timeblocks" tables (layouts and their columns'
// meanings: schema/JournalSchema.cpp). The tables are opened and closed by
// the caller; the store reads and writes them through the dataset
// components, so every post is stamped and locked like the journal's other
// records.
//
// Resources are read in column order: ColumnOrder ascending (null reads as
// 0), then by ResourceID. Values a record of an earlier build does not hold
// (null) read as the defaults of TqkCustomResource.
//
// A resource's events are the events and day entries that carry its
// ResourceID; deleting a resource either moves them to another resource or
// deletes them (with the series definitions of the events), so that no
// event is left without a column to show it.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "calendar/model/qkRecurrencePattern.h"
#include "calendar/model/qkResources.h"
#include "calendar/model/qkTimeBlocks.h"

namespace udb {
class TUdbTable;
}

namespace cal {

// Resource values as stored, without events.
class TqkStoredResource : public TqkCustomResource {
public:
  using TqkCustomResource::TqkCustomResource;
  TqkAppointments* Appointments() const override { return nullptr; }
};

class TqkResourceStore {
public:
  // REQUIRES: both tables open, and outliving the store.
  TqkResourceStore(udb::TUdbTable& resources, udb::TUdbTable& timeBlocks);

  // --- resources ---
  std::vector<std::unique_ptr<TqkStoredResource>> LoadResources();
  // Writes the resource's values into its record (located by ResourceID),
  // appending the record when there is none.
  void WriteResource(const TqkCustomResource& resource);
  // Deletes the resource's record; false when there is none.
  bool DeleteResource(const QString& resourceId);
  // The next free ColumnOrder (one more than the highest stored).
  int NextColumnOrder();

  // --- time blocks ---
  // Replaces the blocks of `blocks` with the stored ones (record order).
  void LoadTimeBlocks(TqkTimeBlocks& blocks);
  void WriteTimeBlock(const TqkTimeBlock& block);
  bool DeleteTimeBlock(const QString& timeBlockId);
  // Makes the table hold exactly `blocks`: each block written, every stored
  // block whose id is not among them deleted.
  void SyncTimeBlocks(const TqkTimeBlocks& blocks);

  // --- the events of a resource (events, event_items, recur_defs open) ---
  // Number of stored events (not day entries) of the resource.
  static int CountEvents(udb::TUdbTable& events, const QString& resourceId);
  // Gives every event and day entry of `fromId` the ResourceID `toId`;
  // answers the number of events moved.
  static int MoveEvents(udb::TUdbTable& events, udb::TUdbTable& items, const QString& fromId,
                        const QString& toId);
  // Deletes every event of the resource with its day entries and series
  // definitions; answers the number of events deleted.
  static int DeleteEvents(udb::TUdbTable& events, udb::TUdbTable& items, udb::TUdbTable& recurs,
                          const QString& resourceId);

private:
  udb::TUdbTable& FResources;
  udb::TUdbTable& FTimeBlocks;
};

// A recurrence pattern as "Field=value" lines (the recur_defs field names;
// CustomDates as day numbers separated by blanks), and back. Lines that are
// not understood are skipped; missing fields keep the pattern's defaults.
QString EncodeRecurrencePattern(const TqkRecurrencePattern& pattern);
TqkRecurrencePattern DecodeRecurrencePattern(const QString& text);

}  // namespace cal
