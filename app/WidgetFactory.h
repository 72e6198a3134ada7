#pragma once
// Small widget makers shared by the main window and the workspace, so that
// every command and panel toolbar of the program is made the same way.
#include <QIcon>

class QAction;
class QLineEdit;
class QObject;
class QToolBar;
class QWidget;

// An action named `name` (its object name) with `caption`; `hint` is both its
// status tip and its tool tip.
QAction* NewAction(QObject* owner, const char* name, const char* caption, const char* hint,
                   const QIcon& icon);

// A toolbar of 16-pixel icons without text, for the panels of the workspace.
QToolBar* NewPanelToolBar(QWidget* parent, const char* name);

// A one-line box named `name` that masks what is typed (passwords).
QLineEdit* NewPasswordBox(QWidget* parent, const char* name);
