#include "app/JournalIcal.h"

#include "app/dUser.h"
#include "calendar/model/qkClock.h"
#include "calendar/model/qkEventCollections.h"
#include "calendar/model/qkServices.h"
#include "calendar/persistence/qkDBDataAction.h"
#include "calendar/persistence/qkJournalResource.h"

struct TJournalIcal::TPlanner {
  TPlanner(TdmUser& user, cal::TqkPrompt& prompt)
      : User(user), Resource(user.UserResourceId, QStringLiteral("Journal")) {
    Services.Prompt = &prompt;
    Action.SetValueTrue(base::TVariant(true));
    Action.SetValueFalse(base::TVariant(false));
    Action.AddLink(&user.fmEvents);
    Action.AddLink(&user.fmEventItems);
    Action.AddLink(&user.fmRecurrences);
    Action.OpenTablesOnInit = false;
    Action.AutoLoad = false;
    Action.DefaultResourceID = user.UserResourceId;
    // The module's history marks follow the planner's writes as they do
    // for the workspace's own planner.
    Action.OnRequestStarted = [this](cal::TqkDBDataAction&) { User.BeginPlannerWork(); };
    Action.OnRequestFinished = [this](cal::TqkDBDataAction&) { User.EndPlannerWork(); };
    Resource.SetServices(Services);
    Resource.SetDataAction(&Action);
    Resources.Items.push_back(&Resource);
    Action.SetResources(&Resources);
  }
  ~TPlanner() {
    Resource.SetDataAction(nullptr);
    Resource.Appointments()->Clear();
    Resource.Tasks()->Clear();
    Action.SetResources(nullptr);
  }

  TdmUser& User;
  cal::TqkServices Services;
  cal::TqkDBDataAction Action;
  cal::TqkJournalResource Resource;
  cal::TqkResourceList Resources;
};

TJournalIcal::TJournalIcal(TdmUser& user, cal::TqkPrompt& prompt)
    : FPlanner(std::make_unique<TPlanner>(user, prompt)) {}

TJournalIcal::~TJournalIcal() = default;

cal::TqkIcalExportResult TJournalIcal::Export(cal::TqkDay from, cal::TqkDay to) {
  FPlanner->Action.LoadData(&FPlanner->Resources, from, to);
  return cal::ExportIcal(FPlanner->Resource.Appointments(), FPlanner->Resource.Tasks());
}

cal::TqkIcalImportResult TJournalIcal::Import(const QByteArray& text) {
  return cal::ImportIcalAndStore(text, FPlanner->Resource.Appointments(), FPlanner->Resource.Tasks());
}
