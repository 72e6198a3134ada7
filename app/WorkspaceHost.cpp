#include "app/WorkspaceHost.h"

#include "app/fMain.h"

#include <QPointer>
#include <QToolBar>

namespace {

class TMainWindowHost : public IWorkspaceHost {
public:
  explicit TMainWindowHost(TfrmMain* window) : FWindow(window) {}

  void ShowEditingToolbars(bool visible) override {
    if (!FWindow) return;
    for (QToolBar* bar : {FWindow->tbrInsert, FWindow->tbrStyles, FWindow->tbrTables})
      if (bar) bar->setVisible(visible);
  }

  void SetTrayMode(bool on) override {
    if (FWindow) FWindow->SetTrayMode(on);
  }

private:
  QPointer<TfrmMain> FWindow;
};

} // namespace

std::unique_ptr<IWorkspaceHost> MainWindowHost(TfrmMain* window) {
  return std::make_unique<TMainWindowHost>(window);
}
