// What the event model needs of a resource (one calendar column of the
// planner with its own appointments) and of the set of resources. The
// resource classes implement these.
#pragma once

#include <QString>

namespace cal {

class TqkAppointments;
class TqkTasks;

// Conflict policy of a resource (or of a collection without one).
enum TConflictingAppt { caAllowed, caDisAllowed, caWarning };

class IqkResource {
public:
  virtual ~IqkResource() = default;
  virtual QString ResourceID() const = 0;
  virtual QString Caption() const = 0;
  // Events of a read-only resource cannot be edited or deleted.
  virtual bool Readonly() const = 0;
  virtual TConflictingAppt ConflictingAppt() const = 0;
  // Minutes added to the end of every appointment of the resource by the
  // conflict test when positive; 0 = none.
  virtual int ApptBufferTime() const = 0;
  // Whether the resource's time-block links hold `timeBlockID`.
  virtual bool LinksTimeBlock(const QString& timeBlockID) const = 0;
  // The resource's own collections (nullptr when it has none of the kind).
  virtual TqkAppointments* Appointments() const = 0;
  virtual TqkTasks* Tasks() const { return nullptr; }
  // True while the resource collection is between BeginUpdate and EndUpdate.
  virtual bool ResourcesUpdating() const { return false; }
};

// The resources of a day view (the resource list of a collection), in order.
class IqkResourceSet {
public:
  virtual ~IqkResourceSet() = default;
  virtual int ResourceCount() const = 0;
  virtual IqkResource* Resource(int index) const = 0;  // REQUIRES: 0 <= index < ResourceCount()
};

}  // namespace cal
