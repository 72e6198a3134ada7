// Program entry: the application object, the main window, the message loop.
#include "app/QuilloryApplication.h"
#include "app/fMain.h"

int main(int argc, char* argv[]) {
  TQuilloryApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
  TfrmMain frmMain;
  frmMain.show();
  return application.exec();
}
