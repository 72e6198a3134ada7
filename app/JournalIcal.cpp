/*
 * Wraps a TJournalPlanner whose services carry only the given prompt, kept behind a pointer to a
 * private struct so the header needs no planner types. Export loads the requested days into that
 * planner and writes out its appointment and task collections, while Import hands the same
 * collections to ImportIcalAndStore so the parsed items are stored through the planner's own data
 * action.
 */
#include "app/JournalIcal.h"

#include "app/JournalPlanner.h"
#include "calendar/model/qkEventCollections.h"

struct TJournalIcal::TPlanner {
  TPlanner(TdmUser& user, cal::TqkPrompt& prompt) : Planner(user, ServicesFor(prompt)) {}
  static cal::TqkServices ServicesFor(cal::TqkPrompt& prompt) {
    cal::TqkServices services;
    services.Prompt = &prompt;
    return services;
  }
  TJournalPlanner Planner;
};

TJournalIcal::TJournalIcal(TdmUser& user, cal::TqkPrompt& prompt)
    : FPlanner(std::make_unique<TPlanner>(user, prompt)) {}

TJournalIcal::~TJournalIcal() = default;

cal::TqkIcalExportResult TJournalIcal::Export(cal::TqkDay from, cal::TqkDay to) {
  FPlanner->Planner.Load(from, to);
  return cal::ExportIcal(&FPlanner->Planner.Appointments(), &FPlanner->Planner.Tasks());
}

cal::TqkIcalImportResult TJournalIcal::Import(const QByteArray& text) {
  return cal::ImportIcalAndStore(text, &FPlanner->Planner.Appointments(), &FPlanner->Planner.Tasks());
}
