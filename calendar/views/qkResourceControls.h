// The small resource controls bound to a day view control, and applying a
// resource group to it.
//
//   TqkResourceComboBox  the visible, in-view resources; follows the
//                        control's selected resource and selects the chosen
//                        one in the control.
//   TqkResourceListBox   every resource with a check mark; in editing mode a
//                        check brings the resource into view or out of it
//                        (the last one in view cannot go); double-click asks
//                        OnEditResource to edit it.
//   TqkResourcePicker    a flat or 3D box showing one resource; its button
//                        drops down the resource list, and choosing (or
//                        dismissing) closes it and fires OnClosePicker.
//
// All three refill when the control's resources change and forget the
// control when it is destroyed.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <functional>
#include <vector>

#include "calendar/model/qkColor.h"

class QLabel;
class QToolButton;

namespace cal {

class TqkDayViewControl;
class TqkDayViewResource;
class TqkResourceGroup;
class TqkResourceGroupList;

// The control's resources that `group` names (by id, else by caption, case
// ignored), in the group's order; names the control does not have are
// skipped.
std::vector<TqkDayViewResource*> GroupResources(const TqkDayViewControl& control,
                                                const TqkResourceGroup& group);
// Makes `group` the control's active set: exactly its resources in view, in
// its order, the first one selected. False (nothing changed) when the
// control has none of them. Hosts call it from the group list's
// OnAfterResourceGroupChange.
bool ApplyResourceGroup(TqkDayViewControl& control, const TqkResourceGroup& group);
// The group's entries take back the current id and caption of the control's
// resources they name (a renamed resource stays in its group).
void TakeBackGroupValues(const TqkDayViewControl& control, TqkResourceGroup& group);
// Lets `groups` drive `control`: every allowed switch takes back the values
// of the leaving group and applies the entering one (whose entries then
// hold the ids of the resources they matched). `control` may be
// destroyed first; the groups then switch without showing anything.
void LinkResourceGroups(TqkResourceGroupList& groups, TqkDayViewControl& control);

class TqkResourceComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit TqkResourceComboBox(QWidget* parent = nullptr);
  TqkDayViewControl* Control() const { return FControl; }
  void SetControl(TqkDayViewControl* control);
  // The resource of entry `index` (nullptr when none).
  TqkDayViewResource* ResourceAt(int index) const;
  // Lists the visible, in-view resources again and selects the control's
  // current one.
  void Refill();

private:
  void FollowSelection();
  void Chosen(int index);

  QPointer<TqkDayViewControl> FControl;
  QMetaObject::Connection FResourcesLink;
  QMetaObject::Connection FSelectionLink;
};

class TqkResourceListBox : public QListWidget {
  Q_OBJECT

public:
  explicit TqkResourceListBox(QWidget* parent = nullptr);
  TqkDayViewControl* Control() const { return FControl; }
  void SetControl(TqkDayViewControl* control);
  // Editing mode: the checks show and set which resources are in view.
  // Otherwise the checks are the user's own (kept by id across refills).
  bool EditingMode() const { return FEditingMode; }
  void SetEditingMode(bool value);
  TqkDayViewResource* ResourceAt(int row) const;
  std::vector<TqkDayViewResource*> Checked() const;
  void Refill();

  // Double-click on a resource.
  std::function<void(TqkDayViewResource& resource)> OnEditResource;

private:
  void CheckChanged(QListWidgetItem* item);
  void ScheduleRefill();

  QPointer<TqkDayViewControl> FControl;
  QMetaObject::Connection FResourcesLink;
  bool FEditingMode = false;
  bool FFilling = false;
  bool FRefillPending = false;
};

class TqkResourcePicker : public QFrame {
  Q_OBJECT

public:
  explicit TqkResourcePicker(QWidget* parent = nullptr);
  ~TqkResourcePicker() override;
  TqkDayViewControl* Control() const { return FControl; }
  void SetControl(TqkDayViewControl* control);

  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);

  // The resource shown (nullptr: none picked yet).
  TqkDayViewResource* Resource() const;
  void SetResource(TqkDayViewResource* resource);

  // Drops the list of the control's resources down under the box.
  void DropDown();
  // Closes it again without a choice.
  void CloseUp();
  bool DroppedDown() const;
  // The dropped-down list (nullptr when closed).
  QListWidget* DropDownList() const { return FList; }

  // The list closed: the resource chosen, nullptr when dismissed.
  std::function<void(TqkResourcePicker& sender, TqkDayViewResource* resource)> OnClosePicker;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Close(TqkDayViewResource* chosen);
  void UpdateText();

  QPointer<TqkDayViewControl> FControl;
  QString FResourceID;
  bool FFlat = false;
  TColor FBorderColor = clNavy;
  TColor FColor = clWindow;
  QLabel* FText = nullptr;
  QToolButton* FButton = nullptr;
  QPointer<QListWidget> FList;
  bool FClosing = false;
};

}  // namespace cal
