#pragma once
// IJournalWorkspace: what the data modules ask of the open journal workspace
// (TfrmProject). The per-user data module, the options and the rich-text
// actions work without a workspace (headless, in tests); while one exists it
// registers itself with TdmUser::SetWorkspace and these calls reach it.
#include <QString>
#include <QStringList>

#include <string>

class IJournalWorkspace {
public:
  virtual ~IJournalWorkspace() = default;

  // Stores the editor's font and the date selector's pinned state into the
  // options, posts pending edits of collections and templates, and posts the
  // journal entry when it was modified.
  virtual void SaveJournal() = 0;
  // SaveJournal for a command of the user: a failure is reported to the user
  // (the entry stays unsaved in the editor) and false returned.
  virtual bool TrySaveJournal() {
    SaveJournal();
    return true;
  }
  // Drops unsaved changes of the entry: reloads it from the journals table.
  virtual void RevertJournal() = 0;

  // Caption of the journal panel (the current date in the short date format).
  virtual void SetJournalCaption(const QString& text) = 0;
  // Replaces the editor's content inside one editor update: with the rich
  // text `rtf` (as stored in "journals"), or clears it when `rtf` is null.
  virtual void ShowJournalText(const std::string* rtf) = 0;
  // The editor's content as plain text.
  virtual QString JournalPlainText() const = 0;

  // Rebuilds the "Jump to Topic:" list from the bookmark names of the entry.
  virtual void RefreshTopicList() = 0;
  // The bookmark names of the entry (the topic list's content).
  virtual QStringList TopicNames() const = 0;

  // Switches live spelling off and back to the Spell-As-You-Go state, so the
  // highlighter re-checks freshly loaded text.
  virtual void RestartLiveSpelling() = 0;
  // Lets the planner reload its events.
  virtual void LoadEvents() = 0;
  // Applies the measuring unit option to the rulers and the editor.
  virtual void ApplyUnits() = 0;
};
