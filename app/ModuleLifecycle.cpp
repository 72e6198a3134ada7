/*
 * Keeps the record in one function-local static list; Take swaps it out, so each call returns only
 * the entries noted since the previous call.
 */
#include "app/ModuleLifecycle.h"

namespace ModuleLifecycle {
namespace {

QStringList& Record() {
  static QStringList record;
  return record;
}

} // namespace

void NoteCreated(const char* className) {
  Record().append(QStringLiteral("create ") + QLatin1String(className));
}

void NoteDestroyed(const char* className) {
  Record().append(QStringLiteral("destroy ") + QLatin1String(className));
}

QStringList Take() {
  QStringList taken;
  taken.swap(Record());
  return taken;
}

} // namespace ModuleLifecycle
