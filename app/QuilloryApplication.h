#pragma once
// The program's application object. An exception escaping an event handler
// (an engine error from a post inside a slot, say) is shown in the error box
// instead of unwinding through Qt's event loop, which Qt does not support.
#include <QApplication>

class TQuilloryApplication : public QApplication {
public:
  TQuilloryApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
