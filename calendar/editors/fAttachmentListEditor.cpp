/*
 * Shows a set of file links in a three-column tree (icon, file name, folder) and lets the user
 * add, unlink and open them. Every change goes into FList first, and Fill then rebuilds the whole
 * tree from it, so tree row i always stands for FList entry i. Add, Remove and Open all work from
 * the current row's index. Questions go through Prompt(), which uses the injected TqkPrompt or
 * else builds a widget-based one on first use. ChooseFile and OpenUrl are set to the Qt file
 * dialog and the desktop opener here, and can be swapped after construction.
 */
#include "calendar/editors/fAttachmentListEditor.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "calendar/views/qkWidgetPrompt.h"

namespace cal {

namespace {

// Line breaks where the sentences end (the prompt shows "\n" as a break).
const char* const kRemoveQuestion =
    "You are about to remove the file link.\n"
    "The file remains intact in its current location and is not actually deleted.\n"
    "Are you sure you want to remove the selected attachment?";
const char* const kRunProgram =
    "\"%1\" is a program.\nOpening it will run it. Do you want to run it?";
const char* const kNotFound = "The file \"%1\" cannot be found.";

}  // namespace

TfrmAttachmentListEditor::TfrmAttachmentListEditor(const TqkAttachmentList& attachments, TqkPrompt* prompt,
                                                   QWidget* parent, bool showOnly)
    : QDialog(parent), FPrompt(prompt) {
  setObjectName(QStringLiteral("frmAttachmentListEditor"));
  setWindowTitle(QStringLiteral("Attachments"));
  setModal(true);
  FList.Assign(attachments);
  ChooseFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Select a file attachment"));
  };
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  btnAdd = new QPushButton(QStringLiteral("Add..."));
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnRemove = new QPushButton(QStringLiteral("Remove..."));
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  btnOpen = new QPushButton(QStringLiteral("Open..."));
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  grdAttachments = new QTreeWidget;
  grdAttachments->setObjectName(QStringLiteral("grdAttachments"));
  grdAttachments->setRootIsDecorated(false);
  grdAttachments->setColumnCount(3);
  grdAttachments->setHeaderLabels({QString(), QStringLiteral("Filename"), QStringLiteral("Location")});
  grdAttachments->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  btnOk = new QPushButton(QStringLiteral("&OK"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* tools = new QHBoxLayout;
  tools->addWidget(btnAdd);
  tools->addWidget(btnRemove);
  tools->addWidget(btnOpen);
  tools->addStretch(1);
  pnlButtons = new QWidget;
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  auto* bottom = new QHBoxLayout(pnlButtons);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  // With showOnly the OK/Cancel row is hidden, so the dialog can only be left by closing it, which
  // rejects.
  pnlButtons->setVisible(!showOnly);
  auto* root = new QVBoxLayout(this);
  root->addLayout(tools);
  root->addWidget(grdAttachments, 1);
  root->addWidget(pnlButtons);
  resize(520, 320);

  connect(btnAdd, &QPushButton::clicked, this, [this] { Add(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { Remove(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { Open(); });
  // A double-click goes through the same Open path, so the existence check and the program warning
  // apply there too.
  connect(grdAttachments, &QTreeWidget::itemDoubleClicked, this, [this] { Open(); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Fill runs last because it needs the tree and buttons to exist; on an empty list it leaves
  // Remove and Open disabled.
  Fill();
}

TfrmAttachmentListEditor::~TfrmAttachmentListEditor() = default;

TqkPrompt& TfrmAttachmentListEditor::Prompt() {
  if (FPrompt) return *FPrompt;
  // Built once, only when no prompt was injected, and kept in FOwnPrompt for later questions.
  if (!FOwnPrompt) FOwnPrompt = std::make_unique<TqkWidgetPrompt>(this);
  return *FOwnPrompt;
}

void TfrmAttachmentListEditor::Fill() {
  // The selected row is taken before clear() so the selection can be restored after the rebuild;
  // it is -1 when nothing is selected.
  const int current = grdAttachments->indexOfTopLevelItem(grdAttachments->currentItem());
  grdAttachments->clear();
  // Being static, the provider can be used inside the captureless lambda below, and it is shared
  // by every call.
  static const QFileIconProvider provider;
  for (int i = 0; i < FList.Count(); ++i) {
    const QFileInfo info(FList.File(i));
    auto* item = new QTreeWidgetItem(grdAttachments);
    // The list is handed a function that returns the system icon for a path.
    item->setIcon(0, FList.Icon(i, [](const QString& file) { return provider.icon(QFileInfo(file)); }));
    item->setText(1, info.fileName());
    item->setText(2, QDir::toNativeSeparators(info.absolutePath()));
    item->setToolTip(1, FList.File(i));
  }
  if (FList.Count() > 0)
    grdAttachments->setCurrentItem(grdAttachments->topLevelItem(std::clamp(current, 0, FList.Count() - 1)));
  btnRemove->setEnabled(FList.Count() > 0);
  btnOpen->setEnabled(FList.Count() > 0);
}

void TfrmAttachmentListEditor::Add() {
  const QString file = ChooseFile ? ChooseFile(this) : QString();
  // An empty name means the dialog was cancelled or no chooser is set, and nothing changes.
  if (file.isEmpty()) return;
  FList.Add(file);
  Fill();
  // Fill restored the old selection, so the selection is moved here to the new entry, which is the
  // last row.
  grdAttachments->setCurrentItem(grdAttachments->topLevelItem(FList.Count() - 1));
}

void TfrmAttachmentListEditor::Remove() {
  const int index = grdAttachments->indexOfTopLevelItem(grdAttachments->currentItem());
  // With no current row the index is -1, and nothing happens.
  if (index < 0 || index >= FList.Count()) return;
  // Answering No leaves the list and the tree as they were.
  if (!Prompt().Confirm(QString::fromLatin1(kRemoveQuestion))) return;
  // The link only: the file stays where it is.
  FList.Delete(index);
  Fill();
}

void TfrmAttachmentListEditor::Open() {
  const int index = grdAttachments->indexOfTopLevelItem(grdAttachments->currentItem());
  if (index < 0 || index >= FList.Count()) return;
  const QString file = FList.File(index);
  const QFileInfo info(file);
  // A missing file is reported using native separators, and nothing is opened.
  if (!info.exists()) {
    Prompt().Error(QString::fromLatin1(kNotFound).arg(QDir::toNativeSeparators(file)));
    return;
  }
  // Opening a program runs it: only when the user says so.
  if (info.isFile() && info.isExecutable() &&
      !Prompt().Confirm(QString::fromLatin1(kRunProgram).arg(info.fileName()), QString(), TqkPromptKind::pkWarning))
    return;
  // An absolute file URL is used, so a relative stored path resolves against the current
  // directory.
  if (OpenUrl) OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool TfrmAttachmentListEditor::Execute(QWidget* parent, TqkAttachmentList& attachments, TqkPrompt* prompt) {
  TfrmAttachmentListEditor editor(attachments, prompt, parent);
  // On Cancel the caller's list is left as it was.
  if (editor.exec() != QDialog::Accepted) return false;
  attachments.Assign(editor.Attachments());
  return true;
}

}  // namespace cal
