#pragma once
// TCollectionsPanel: the "Collections" page beside the journal editor: the
// tree of collections, drawers and markers over TdmUser's collections table
// (column "Collection"), its toolbar and the commands that fill it:
//
//   actNewCollection         a collection at the top of the tree
//   actNewShelf              a drawer in the focused collection (beside a
//                            focused drawer)
//   actAddTopic              a marker for the topic at the editor's caret, in
//                            the focused drawer (beside a focused marker)
//   actDeleteCollectionItem  the focused node with everything below it
//
// A new node starts with its name in edit. The commands write to the journal
// file; a failure triggered from the toolbar is told in words and leaves the
// table browsing. A click on a marker asks for its entry (MarkerChosen): the
// workspace moves to the marker's date and bookmark.
#include <QDate>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QToolBar;
class TDataSetTreeModel;
class TDataTreeView;
class TRichEditor;
class TdmUser;

class TCollectionsPanel : public QWidget {
  Q_OBJECT
public:
  // `editor` is the journal editor whose topic at the caret actAddTopic
  // files. REQUIRES: `user` and `editor` outlive the panel.
  TCollectionsPanel(TdmUser& user, TRichEditor& editor, QWidget* parent = nullptr);

  QToolBar* tbrCollections = nullptr;
  TDataTreeView* tlstCollections = nullptr;  // over dsCollections: "Collection"
  QAction* actNewCollection = nullptr;
  QAction* actNewShelf = nullptr;
  QAction* actAddTopic = nullptr;
  QAction* actDeleteCollectionItem = nullptr;

  // The commands (engine failures propagate).
  void NewCollection();
  void NewShelf();
  void AddSelectedTopic();
  void DeleteCollectionItem();

signals:
  // A marker was clicked: show the entry of `date` at `bookmark`.
  void MarkerChosen(const QDate& date, const QString& bookmark);

private:
  void CollectionClicked(const QModelIndex& index);
  // The focused node (column 0; invalid when none), after a pending name edit
  // was posted and the dataset caught up with the user's choice.
  QModelIndex FocusedCollectionNode();
  // Where a node of the level below `parentLevel` goes: into the focused
  // node at `parentLevel`, or beside a focused node of the new level (its
  // parent's Id). Nothing when no node is focused, or, after telling
  // `refusal`, when the focused node has another level.
  std::optional<QString> ParentForNewNode(int parentLevel, const char* refusal);
  // Appends a node under PendingCollectionParentId (a failed post leaves no
  // pending insert behind) and starts editing its name.
  void AppendCollectionNode(const QString& name, int level, const QString& bookmark = QString());
  void StartEditingNewCollectionNode();

  TdmUser& FUser;
  TRichEditor& FEditor;
  TDataSetTreeModel* FModel = nullptr;
};
