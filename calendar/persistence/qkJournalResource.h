// The planner resource of a journal file: one calendar column with its own
// appointments and tasks, identified by the ResourceID the journal keeps in
// its "resources" table (every event and day entry of the column carries
// it). The resource lives in memory; its events are loaded and stored by the
// data action its collections are given.
#pragma once

#include <QString>
#include <vector>

#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkResources.h"
#include "calendar/model/qkServices.h"

namespace cal {

// Its stored values (caption, policy, buffer time, time-block links ...) are
// those of TqkCustomResource; the resource store reads and writes them.
class TqkJournalResource : public TqkCustomResource {
public:
  TqkJournalResource(QString resourceId, QString caption);
  ~TqkJournalResource() override;
  TqkJournalResource(const TqkJournalResource&) = delete;
  TqkJournalResource& operator=(const TqkJournalResource&) = delete;

  TqkAppointments* Appointments() const override { return &FAppointments; }
  TqkTasks* Tasks() const override { return &FTasks; }

  // Both collections store through `action` (may be nullptr) and use
  // `services` for questions, the clock and sounds.
  void SetDataAction(TqkDataAction* action);
  void SetServices(const TqkServices& services);

private:
  mutable TqkAppointments FAppointments;
  mutable TqkTasks FTasks;
};

// A list of resources (not owned), in column order.
class TqkResourceList : public IqkResourceSet {
public:
  int ResourceCount() const override { return static_cast<int>(Items.size()); }
  IqkResource* Resource(int index) const override { return Items[static_cast<std::size_t>(index)]; }
  std::vector<IqkResource*> Items;
};

}  // namespace cal
