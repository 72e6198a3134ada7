// The resource dialogs of the day view:
//
// "Resource Selector" (TfrmResourceSelector): which of the day view's
// resources are in view, and in what order. Left "Hidden Resources" (the
// resources not in view), right "Resources In View" (in their order); both
// multi-select, with drag and drop between them.
//   Move ->       (or a double-click on the left) moves the selected
//                 entries to the end of the right list
//   Move All ->>  moves every left entry
//   <- Move       (or a double-click on the right, or dragging to the left)
//                 moves the selected entries to the left, but the right
//                 list always keeps one: its last entry stays
//   Move Up/Down  under each list move its selection by one (not while
//                 Sorted, which keeps the order itself)
//   Sorted        sorts both lists by caption
// OK makes the day view show exactly the right list's resources in that
// order.
//
// TqkResourceSelectorDialog opens it the way the calendar's dialog
// components do: OnBeforeExecute may refuse; the form gets the component's
// caption, size, font and colour; OnBeforeDialogOpen, the modal form,
// OnAfterDialogClose, and OnAfterExecute when OK was chosen.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <QPointer>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace cal {

class IqkResource;
class TqkCalendarManager;
class TqkDayViewControl;

// A list that hands drops from its partner to the selector's move rules.
class TqkResourceListWidget : public QListWidget {
  Q_OBJECT
public:
  explicit TqkResourceListWidget(QWidget* parent = nullptr);
  // Called with the list the entries were dragged from.
  std::function<void(QListWidget* from)> OnDropFrom;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TfrmResourceSelector : public QDialog {
  Q_OBJECT

public:
  TfrmResourceSelector(TqkDayViewControl* dayView, QWidget* parent = nullptr);

  // The rules above, for the buttons and for tests.
  void MoveRight();
  void MoveAllRight();
  void MoveLeft();
  void MoveUp(QListWidget* list);
  void MoveDown(QListWidget* list);
  void SetSorted(bool sorted);
  // The right list's resources, in order.
  std::vector<IqkResource*> InView() const;
  std::vector<IqkResource*> Hidden() const;
  // Applies the right list to the day view (what OK does).
  bool Apply();

  TqkResourceListWidget* lbxHidden = nullptr;
  TqkResourceListWidget* lbxInView = nullptr;
  QPushButton* btnMove = nullptr;
  QPushButton* btnMoveAll = nullptr;
  QPushButton* btnMoveBack = nullptr;
  QPushButton* btnHiddenUp = nullptr;
  QPushButton* btnHiddenDown = nullptr;
  QPushButton* btnInViewUp = nullptr;
  QPushButton* btnInViewDown = nullptr;
  QCheckBox* ckbSorted = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void AddEntry(QListWidget* list, IqkResource* resource);
  void Transfer(QListWidget* from, QListWidget* to, int keep);
  void SortList(QListWidget* list);
  void UpdateButtons();
  std::vector<IqkResource*> Resources(const QListWidget* list) const;
  QPointer<TqkDayViewControl> FDayView;
};

class TqkResourceSelectorDialog : public QObject {
  Q_OBJECT
public:
  explicit TqkResourceSelectorDialog(QObject* parent = nullptr) : QObject(parent) {}
  QString Caption = QStringLiteral("Resource Selector");
  int Width = 610;
  int Height = 485;
  QFont Font;
  bool FontSet = false;
  QColor Color;  // invalid: the form's own
  // The day view whose resources are chosen (the manager's when set).
  TqkDayViewControl* DayViewControl = nullptr;
  TqkCalendarManager* CalendarManager = nullptr;
  QWidget* ParentWidget = nullptr;

  std::function<void(TqkResourceSelectorDialog&, bool& allow)> OnBeforeExecute;
  std::function<void(TqkResourceSelectorDialog&, QDialog& dialog)> OnBeforeDialogOpen;
  std::function<void(TqkResourceSelectorDialog&, QDialog& dialog)> OnAfterDialogClose;
  std::function<void(TqkResourceSelectorDialog&, QDialog& dialog)> OnAfterExecute;

  // True when OK was chosen (and the day view changed).
  bool Execute();
};

}  // namespace cal
