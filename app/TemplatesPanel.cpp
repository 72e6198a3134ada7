/*
 * Builds the Templates page, a toolbar of three actions above a grid bound to the user's
 * dsTemplates through a one-column table model, and the commands that copy the editor's RTF into
 * the templates table or back. Each command first finishes any in-grid edit and syncs the grid
 * with its data set, then moves the table's current record to the grid's focused row before
 * reading or writing it. Toolbar triggers run the commands through ErrorReport::Guarded with a
 * failure text, while direct calls let engine exceptions through.
 */
#include "app/TemplatesPanel.h"

#include "app/AppIcons.h"
#include "app/DataSetModels.h"
#include "app/DataViews.h"
#include "app/ErrorReport.h"
#include "app/FieldValues.h"
#include "app/MessageBoxes.h"
#include "app/WidgetFactory.h"
#include "app/dUser.h"
#include "app/richtext/RichEditor.h"
#include "udb/dataset/dbPendingPost.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>

namespace {

const char* const kMsgReplaceTemplate =
    "An existing template is currently highlighted. Would you like to replace it with the new one "
    "(Clicking "
    "\"No\" will create a new template)?";
const char* const kMsgApplyTemplate =
    "This will overwrite any existing information. Are you sure you want to continue?";
const char* const kMsgDeleteTemplate = "Really delete the selected template?";

QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TTemplatesPanel::TTemplatesPanel(TdmUser& user, TRichEditor& editor, QWidget* parent)
    : QWidget(parent), FUser(user), FEditor(editor) {
  setObjectName(QStringLiteral("tsTemplates"));
  tbrTemplates = NewPanelToolBar(this, "tbrTemplates");
  actSaveTemplate =
      NewAction(this, "actSaveTemplate", "Save Template", "Save the current journal as a template",
                AppIcons::ThemeIcon(QStringLiteral("document-save")));
  actApplyTemplate =
      NewAction(this, "actApplyTemplate", "Apply Template", "Apply the selected template",
                AppIcons::ThemeIcon(QStringLiteral("document-open")));
  actDeleteTemplate =
      NewAction(this, "actDeleteTemplate", "Delete Template", "Delete the selected template",
                AppIcons::ThemeIcon(QStringLiteral("edit-delete")));
  for (QAction* action : {actSaveTemplate, actApplyTemplate, actDeleteTemplate})
    tbrTemplates->addAction(action);

  gridTemplates = new TDataGridView(this);
  gridTemplates->setObjectName(QStringLiteral("gridTemplates"));
  gridTemplates->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
  FModel = new TDataSetTableModel(FUser.dsTemplates,
                                  {{QStringLiteral("Template"), "Name", true, false}}, this);
  gridTemplates->SetDataModel(FModel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbrTemplates);
  layout->addWidget(gridTemplates, 1);

  // Turns a member-function command into a slot that runs it under ErrorReport::Guarded; the inner
  // lambda captures `this`, the member pointer and the text by value, so it stays valid after the
  // constructor returns.
  const auto guarded = [this](void (TTemplatesPanel::*command)(), const char* failure) {
    return [this, command, failure] {
      ErrorReport::Guarded(this, Text(failure), [this, command] { (this->*command)(); });
    };
  };
  connect(actSaveTemplate, &QAction::triggered, this,
          guarded(&TTemplatesPanel::SaveTemplate, "The template could not be saved."));
  connect(actApplyTemplate, &QAction::triggered, this,
          guarded(&TTemplatesPanel::ApplyTemplate, "The template could not be applied."));
  connect(actDeleteTemplate, &QAction::triggered, this,
          guarded(&TTemplatesPanel::DeleteTemplate, "The template could not be deleted."));
}

void TTemplatesPanel::SaveTemplate() {
  udb::TUdbTable& templates = FUser.tblTemplates;
  gridTemplates->FinishEdit();
  gridTemplates->SyncDataSet();
  // With a focused row the user picks between overwriting that template (Yes) and making a new one
  // (No falls through to the append path below).
  if (gridTemplates->HasFocusedRow() && Confirm(this, Text(kMsgReplaceTemplate))) {
    FModel->MakeCurrent(gridTemplates->currentIndex().row());
    // Edit is started only from browse; a record already being edited or inserted is written as it
    // is.
    if (templates.State() == udb::dsBrowse) templates.Edit();
    udb::TPendingPost pending(templates);
    SetMemoBytes(templates, "Text", FEditor.Rtf());
    pending.Post();
    return;
  }
  // An empty editor never makes a new template, although the branch above can still overwrite an
  // existing one with empty text.
  if (FEditor.PlainText().isEmpty()) return;
  templates.Append();
  {
    udb::TPendingPost pending(templates);
    SetFieldText(*templates.FieldByName("Name"), QStringLiteral("New Template"));
    SetMemoBytes(templates, "Text", FEditor.Rtf());
    pending.Post();
  }
  // A negative row means the model has no current row for the new record, so nothing is focused;
  // otherwise the name cell opens for editing so "New Template" can be renamed at once.
  const int row = FModel->CurrentRow();
  if (row < 0) return;
  const QModelIndex index = FModel->index(row, 0);
  gridTemplates->setFocus();
  gridTemplates->setCurrentIndex(index);
  gridTemplates->edit(index);
}

void TTemplatesPanel::ApplyTemplate() {
  udb::TUdbTable& templates = FUser.tblTemplates;
  gridTemplates->FinishEdit();
  gridTemplates->SyncDataSet();
  // A closed or empty table has nothing to apply.
  if (!templates.Active() || templates.IsEmpty()) return;
  // Only text that is there can be overwritten.
  if (!FEditor.PlainText().trimmed().isEmpty() && !Confirm(this, Text(kMsgApplyTemplate))) return;
  // Without a focused row, the table's current record is the one applied.
  if (gridTemplates->HasFocusedRow()) FModel->MakeCurrent(gridTemplates->currentIndex().row());
  const std::string rtf = MemoBytes(templates, "Text");
  // A user edit: the entry becomes modified through the editor's change
  // notification.
  FEditor.BeginUpdate();
  // The bytes are passed with their explicit length, so the RTF is not cut short at a zero byte.
  FEditor.SetRtf(QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
  FEditor.EndUpdate();
  emit TemplateApplied();
}

void TTemplatesPanel::DeleteTemplate() {
  gridTemplates->FinishEdit();
  gridTemplates->SyncDataSet();
  if (!gridTemplates->HasFocusedRow()) return;
  if (!Confirm(this, Text(kMsgDeleteTemplate))) return;
  FModel->MakeCurrent(gridTemplates->currentIndex().row());
  udb::TUdbTable& templates = FUser.tblTemplates;
  // The IsEmpty check means Delete runs only when the table has a record.
  if (!templates.IsEmpty()) templates.Delete();
}
