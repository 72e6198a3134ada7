// Program entry: the application object, the main window, the message loop.
#include "app/fMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
  TfrmMain frmMain;
  frmMain.show();
  return application.exec();
}
