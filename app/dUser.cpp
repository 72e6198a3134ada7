#include "app/dUser.h"

#include "app/ModuleLifecycle.h"

namespace {
TdmUser* gDmUser = nullptr;
} // namespace

TdmUser* dmUser() { return gDmUser; }

TdmUser::TdmUser(QObject* parent) : QObject(parent) {
  Q_ASSERT_X(gDmUser == nullptr, "dUser", "only one TdmUser may exist");
  setObjectName(QStringLiteral("dmUser"));
  gDmUser = this;
  ModuleLifecycle::NoteCreated("TdmUser");
}

TdmUser::~TdmUser() {
  gDmUser = nullptr;
  ModuleLifecycle::NoteDestroyed("TdmUser");
}
