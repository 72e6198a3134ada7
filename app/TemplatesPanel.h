#pragma once
// TTemplatesPanel: the "Templates" page beside the journal editor: the grid
// of saved templates over TdmUser's templates table (column "Template"), its
// toolbar and its commands:
//
//   actSaveTemplate    the editor's text over the highlighted template (when
//                      the user agrees) or as a "New Template", name in edit
//   actApplyTemplate   the highlighted template's text into the editor (after
//                      asking, when there is text to overwrite)
//   actDeleteTemplate  the highlighted template, after asking
//
// The commands write to the journal file; a failure triggered from the
// toolbar is told in words and leaves the table browsing.
#include <QWidget>

class QAction;
class QToolBar;
class TDataGridView;
class TDataSetTableModel;
class TRichEditor;
class TdmUser;

class TTemplatesPanel : public QWidget {
  Q_OBJECT
public:
  // `editor` is the journal editor the templates are made from and applied
  // to. REQUIRES: `user` and `editor` outlive the panel.
  TTemplatesPanel(TdmUser& user, TRichEditor& editor, QWidget* parent = nullptr);

  QToolBar* tbrTemplates = nullptr;
  TDataGridView* gridTemplates = nullptr;  // over dsTemplates: "Template"
  QAction* actSaveTemplate = nullptr;
  QAction* actApplyTemplate = nullptr;
  QAction* actDeleteTemplate = nullptr;

  // The commands (engine failures propagate).
  void SaveTemplate();
  void ApplyTemplate();
  void DeleteTemplate();

signals:
  // A template replaced the editor's text; its bookmarks came with it.
  void TemplateApplied();

private:
  TdmUser& FUser;
  TRichEditor& FEditor;
  TDataSetTableModel* FModel = nullptr;
};
