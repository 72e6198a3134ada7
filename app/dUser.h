#pragma once
// TdmUser: the tables of the open journal file ("users", "journals",
// "history", "topics", "collections", "templates", "options", "events",
// "event_items", "recur_defs") and the current date shared by the workspace's
// pages. A process-wide singleton reachable through dmUser() while it exists;
// created third by the main window, freed second. The tables arrive with the
// engine's table component.
#include <QObject>

class TdmUser : public QObject {
  Q_OBJECT
public:
  // REQUIRES: no other TdmUser exists.
  explicit TdmUser(QObject* parent = nullptr);
  ~TdmUser() override;
};

// The live TdmUser, or nullptr outside the main window's lifetime.
TdmUser* dmUser();
