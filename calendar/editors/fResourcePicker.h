// "Resource Picker" (TfrmResourcePicker): the resources of a set with check
// marks, every check cleared when it opens, and "Select all" / "UNSelect
// all". OK fills the caller's list with the checked resources in list
// order; with none checked the dialog answers as cancelled.
#pragma once

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

namespace cal {

class IqkResource;
class IqkResourceSet;

class TfrmResourcePicker : public QDialog {
  Q_OBJECT

public:
  explicit TfrmResourcePicker(const IqkResourceSet& resources, QWidget* parent = nullptr);
  // The checked resources, in list order.
  std::vector<IqkResource*> Checked() const;
  void CheckAll(bool checked);
  // Modal; true for OK with at least one resource checked (then `picked`
  // holds them), false otherwise (`picked` unchanged).
  static bool Execute(QWidget* parent, const IqkResourceSet& resources, std::vector<IqkResource*>& picked);

  QListWidget* lbxResources = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnUnselectAll = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace cal
