#include "app/dOptions.h"

#include "app/ModuleLifecycle.h"

namespace {
TdmOptions* gDmOptions = nullptr;
} // namespace

TdmOptions* dmOptions() { return gDmOptions; }

TdmOptions::TdmOptions(QObject* parent) : QObject(parent) {
  Q_ASSERT_X(gDmOptions == nullptr, "dOptions", "only one TdmOptions may exist");
  setObjectName(QStringLiteral("dmOptions"));
  gDmOptions = this;
  ModuleLifecycle::NoteCreated("TdmOptions");
}

TdmOptions::~TdmOptions() {
  gDmOptions = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmOptions");
}
