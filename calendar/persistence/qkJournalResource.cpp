/*
 * Ties a journal resource to its two event collections. The constructor points both collections at
 * this resource, and each setter forwards the same data action or services to both, so
 * appointments and tasks load and store alike.
 */
#include "calendar/persistence/qkJournalResource.h"

namespace cal {

TqkJournalResource::TqkJournalResource(QString resourceId, QString caption)
    : TqkCustomResource(std::move(resourceId), std::move(caption)) {
  FAppointments.SetResource(this);
  FTasks.SetResource(this);
}

TqkJournalResource::~TqkJournalResource() {
  // The collections go before the resource they point at.
  FAppointments.Clear();
  FTasks.Clear();
}

void TqkJournalResource::SetDataAction(TqkDataAction* action) {
  FAppointments.SetDataAction(action);
  FTasks.SetDataAction(action);
}

void TqkJournalResource::SetServices(const TqkServices& services) {
  FAppointments.SetServices(services);
  FTasks.SetServices(services);
}

}  // namespace cal
