#pragma once
// The planner's resources and time blocks on the workspace's Planner page.
//
// Every resource of the journal's "resources" table that is visible is a
// column of the day view, in column order, the journal's own resource
// (dmUser's UserResourceId) first; the time blocks of "timeblocks" are the
// day view's block list (shaded, and locking their span for the conflict
// test). "Resources..." and "Time Blocks..." in the day view's Resources
// menu open the dialogs below; every change is stored at once.
//
// Deleting a resource never leaves its events without a column: when it
// has any, the user chooses to move them to the journal's own resource or
// to delete them (Cancel keeps everything). The journal's own resource
// cannot be deleted (its id is written into the journal's placeholder
// appointments); the last visible resource cannot be hidden.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "calendar/model/qkServices.h"
#include "calendar/model/qkTimeBlocks.h"
#include "calendar/persistence/qkResourceStore.h"

class TdmUser;
class QWidget;
namespace cal {
class TqkDayViewControl;
class TqkDayViewResource;
}

class TPlannerResources : public QObject {
  Q_OBJECT
public:
  static const char* const OwnResourceText;
  static const char* const MoveOrDeleteCaption;

  // `services` give the prompt, sound and clock of the dialogs. REQUIRES:
  // the user's tables are open; `dayView` outlives this object.
  TPlannerResources(TdmUser& user, cal::TqkDayViewControl* dayView, const cal::TqkServices& services,
                    QWidget* dialogParent);
  ~TPlannerResources() override;

  // Reads the stored resources and time blocks into the day view.
  void Load();
  // Adds "Resources..." and "Time Blocks..." to the day view's Resources
  // menu.
  void AddMenuEntries();

  cal::TqkTimeBlockList& TimeBlockList() { return FList; }
  // Every stored resource (hidden ones too), in column order.
  const std::vector<std::unique_ptr<cal::TqkStoredResource>>& All() const { return FAll; }

  // --- what the dialogs do ---
  // A new visible resource "Untitled Resource" + n, stored; its column.
  cal::TqkDayViewResource* AddResource();
  // The resource editor on resource `index` of All(); stored on OK.
  bool EditResource(int index);
  // Deletes resource `index` of All() (see the file comment); true when
  // deleted.
  bool DeleteResource(int index);
  // Shows or hides resource `index` of All(); false when refused.
  bool SetVisible(int index, bool visible);
  // The time-block editor; stored on OK.
  bool EditTimeBlocks();
  // The "Resources" dialog (list with Add, Edit..., Delete, the visibility
  // check marks).
  void ShowResourcesDialog();

  // Columns were added or removed (the owner re-links reminders and
  // reloads the events).
  std::function<void()> OnColumnsChanged;

private:
  int ColumnOf(const QString& id) const;
  void RebuildColumns();
  void StoreResource(cal::TqkStoredResource& stored);
  void StoreBlocks();

  TdmUser& FUser;
  cal::TqkDayViewControl* FDayView;
  cal::TqkServices FServices;
  QWidget* FParent;
  cal::TqkResourceStore FStore;
  cal::TqkTimeBlockList FList;
  std::vector<std::unique_ptr<cal::TqkStoredResource>> FAll;
};
