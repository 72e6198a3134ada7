/*
 * Builds the four data modules bottom-up, each taking references to modules built before it, and
 * frees them explicitly in the reverse order so no module outlives one it uses.
 */
#include "app/JournalModules.h"

#include "app/dMain.h"
#include "app/dOptions.h"
#include "app/dUser.h"
#include "app/dWPActions.h"

TJournalModules::TJournalModules(const QString& appDir)
    : FMain(std::make_unique<TdmMain>(appDir)),
      FOptions(std::make_unique<TdmOptions>()),
      FUser(std::make_unique<TdmUser>(*FMain, *FOptions)),
      FWPActions(std::make_unique<TdmWPActions>(FUser.get(), FOptions.get())) {}

TJournalModules::~TJournalModules() {
  FWPActions.reset();
  FUser.reset();
  FOptions.reset();
  FMain.reset();
}
