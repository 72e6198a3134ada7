#pragma once
// A process-wide record of data-module creation and destruction, in the order
// they happen ("create TdmMain", ..., "destroy TdmMain"). The main window
// creates its four data modules in a fixed order and frees them in the
// reverse order; this record lets that order be checked from outside.
// Entries are few (eight per main window), so it is always on.
// Single-threaded: call from the user-interface thread only.
#include <QStringList>

namespace ModuleLifecycle {

// Appends "create <className>".
void NoteCreated(const char* className);
// Appends "destroy <className>".
void NoteDestroyed(const char* className);

// Returns the record so far and empties it.
QStringList Take();

} // namespace ModuleLifecycle
