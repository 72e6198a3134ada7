// The ten-year journal the application-level benchmarks measure against:
// journal entries, their placeholder appointments and the planner's
// appointments and weekly series, written through the database data action
// as the program writes them.
#pragma once

#include <QString>

#include "base/DateTime.h"

namespace benchseed {

// QUILLORY_BENCH_PLANNER_SCALE (default 1): multiplies both counts below.
double PlannerScale();

struct TSeedCounts {
  int Entries = 0;
  int Appointments = 0;
  int Series = 0;
};

// Fills the journal file `path` (a copy of the template journal) for the
// journal resource `resourceId`: 3 650 x scale journal entries, one a day
// from `first`, each with the hidden placeholder appointment the per-user
// module adds (its event and day entry); 5 000 x scale appointments over the
// same days, a third of them weekly series (one or two week days, ended by a
// count of 5-40 or a date within a year) and the rest single appointments
// of 15 minutes to 3 hours, one in fifty over two to four days. The random
// choices are fixed (one seed), so two fills with the same arguments write
// the same journal.
TSeedCounts FillTenYears(const QString& path, const QString& resourceId, base::TDateTime first, double scale);

// A filled journal kept between runs: when QUILLORY_BENCH_KEEP_DIR names a
// folder, Keep copies the journal at `path` there as "<name>-<scale>.qy",
// and a later run asks CopyKept for it instead of filling again (the fill
// takes minutes at full scale). CopyKept is false when there is no such
// file (or no folder is named).
bool CopyKept(const QString& name, double scale, const QString& path);
void Keep(const QString& name, double scale, const QString& path);

}  // namespace benchseed
