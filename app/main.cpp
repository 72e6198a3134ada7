// Program entry: the application object, the main window, the message loop.
#include "app/QuilloryApplication.h"
#include "app/fMain.h"

int main(int argc, char* argv[]) {
  TQuilloryApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  // No display name: the platform would append it to every window title
  // ("Quillory - New Journal — Quillory"); the titles carry it already.
  TfrmMain frmMain;
  frmMain.show();
  return application.exec();
}
