// The resource editor: the modal "Resource Editor" dialog for one planner
// column (its name, conflict policy, header colour, buffer time and the
// time blocks that apply to it).
//
// The time-block list shows every block of the host's blocks; a block for
// all resources is written with a leading "*" and is always checked
// (unchecking it is undone); another block is checked when the resource
// links it. "Modify TimeBlocks..." opens the time-block editor on the
// host's blocks and rebuilds the list, keeping the checks by text.
//
// OK writes the values into the resource (the links become the checked
// blocks that are not for all resources); the caller stores it. A name that
// is empty or that another resource of `others` already has keeps the form
// open with a message ("Resource already exists!" for a taken name).
#pragma once

#include <QDialog>
#include <functional>

#include "calendar/model/qkResources.h"
#include "calendar/model/qkServices.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cal {

class TqkColorPicker;
class TqkTimeBlocks;

class TfrmResourceEditor : public QDialog {
  Q_OBJECT

public:
  static const char* const NoNameText;

  // `blocks` may be nullptr (no list); `others` (may be nullptr) is the set
  // the resource belongs to, for the name check.
  TfrmResourceEditor(TqkCustomResource& resource, TqkTimeBlocks* blocks, const IqkResourceSet* others,
                     const TqkServices& services, QWidget* parent = nullptr);
  ~TfrmResourceEditor() override;

  // Opens the time-block editor on the blocks (the real one unless
  // replaced); true for OK.
  std::function<bool(TqkTimeBlocks& blocks)> OnModifyTimeBlocks;

  QLineEdit* edtCaption;
  QComboBox* cbxConflicts;
  QComboBox* cbxIcon;
  TqkColorPicker* clrColor;
  QLineEdit* edtBuffer;
  QListWidget* lbxTimeBlocks;
  QPushButton* btnModifyTimeBlocks;
  QPushButton *btnOK, *btnCancel;

public slots:
  void done(int result) override;

private:
  void BuildForm();
  // Fills the list; `checked` are the texts to check (besides the "*"
  // entries).
  void FillTimeBlocks(const QStringList& checked);
  QStringList CheckedTexts() const;
  void ModifyTimeBlocks();
  bool Save();

  TqkCustomResource& FResource;
  TqkTimeBlocks* FBlocks;
  const IqkResourceSet* FOthers;
  TqkServices FServices;
  bool FFilling = false;
};

}  // namespace cal
