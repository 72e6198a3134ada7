// "Attachments": the list of files linked to an event.
//
// The dialog works on its own copy of the list and writes it back only on
// OK. It only ever changes links:
//   Add...     a file chosen by the user is appended (the file is untouched)
//   Remove...  asks, then drops the link; the file itself is never deleted
//   Open...    (and double-click) opens the selected file with the desktop's
//              associated program, and only then; a file that is itself a
//              program is run only after the user said Yes to running it
// A variant without the OK/Cancel panel only shows the list.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

#include "calendar/model/qkEvents.h"

class QPushButton;
class QTreeWidget;

namespace cal {

class TqkPrompt;

class TfrmAttachmentListEditor : public QDialog {
  Q_OBJECT

public:
  // `prompt` asks the questions (nullptr: message boxes); `showOnly` hides
  // the OK/Cancel panel.
  TfrmAttachmentListEditor(const TqkAttachmentList& attachments, TqkPrompt* prompt = nullptr,
                           QWidget* parent = nullptr, bool showOnly = false);
  ~TfrmAttachmentListEditor() override;

  // The dialog's copy (written back by the caller after OK).
  const TqkAttachmentList& Attachments() const { return FList; }
  // Modal; on OK `attachments` takes the copy. True for OK.
  static bool Execute(QWidget* parent, TqkAttachmentList& attachments, TqkPrompt* prompt = nullptr);

  // Replaceable for tests: the file dialog of Add... ("" when cancelled) and
  // the desktop's opening of a file (QDesktopServices::openUrl).
  std::function<QString(QWidget* parent)> ChooseFile;
  std::function<bool(const QUrl&)> OpenUrl;

  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnOpen = nullptr;
  QTreeWidget* grdAttachments = nullptr;
  QWidget* pnlButtons = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  void Add();
  void Remove();
  void Open();

private:
  void Fill();
  TqkPrompt& Prompt();
  TqkAttachmentList FList;
  TqkPrompt* FPrompt;
  std::unique_ptr<TqkPrompt> FOwnPrompt;
};

}  // namespace cal
