/*
 * Creates actions, panel toolbars and password boxes in one consistent way: each is parented to
 * the given owner, which takes ownership through Qt's object tree, and each gets its object name
 * from `name`.
 */
#include "app/WidgetFactory.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

QAction* NewAction(QObject* owner, const char* name, const char* caption, const char* hint,
                   const QIcon& icon) {
  // Caption and hint are read as UTF-8, while the object name is read as Latin-1.
  auto* action = new QAction(icon, QString::fromUtf8(caption), owner);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(QString::fromUtf8(hint));
  action->setToolTip(QString::fromUtf8(hint));
  return action;
}

QToolBar* NewPanelToolBar(QWidget* parent, const char* name) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return bar;
}

QLineEdit* NewPasswordBox(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}
