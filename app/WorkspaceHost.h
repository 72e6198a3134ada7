#pragma once
// IWorkspaceHost: what the journal workspace (TfrmProject) asks of the window
// it lives in. The main window is the host in the program (MainWindowHost);
// tests give the workspace a recording host or none at all.
#include <memory>

class TfrmMain;

class IWorkspaceHost {
public:
  virtual ~IWorkspaceHost() = default;

  // Shows or hides the editing toolbars "Insert", "Styles" and "Tables",
  // which are shown only while the workspace's Journal page is active.
  virtual void ShowEditingToolbars(bool visible) = 0;
  // Tray mode of the main window (icon shown, minimising hides to the tray).
  virtual void SetTrayMode(bool on) = 0;
};

// The main window as host: its toolbars tbrInsert, tbrStyles and tbrTables
// and its SetTrayMode. `window` is not owned; calls made after it was
// destroyed do nothing.
std::unique_ptr<IWorkspaceHost> MainWindowHost(TfrmMain* window);
