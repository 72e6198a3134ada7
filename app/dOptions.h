#pragma once
// TdmOptions: the per-user option accessors (one getter and one setter per
// key of the journal file's "options" table). A process-wide singleton
// reachable through dmOptions() while it exists; created second by the main
// window, freed third. The accessors arrive with the per-user tables.
#include <QObject>

class TdmOptions : public QObject {
  Q_OBJECT
public:
  // REQUIRES: no other TdmOptions exists.
  explicit TdmOptions(QObject* parent = nullptr);
  ~TdmOptions() override;
};

// The live TdmOptions, or nullptr outside the main window's lifetime.
TdmOptions* dmOptions();
