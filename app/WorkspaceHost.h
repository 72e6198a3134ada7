#pragma once
// IWorkspaceHost: what the journal workspace (TfrmProject) asks of the window
// it lives in. The main window gives the workspace a host made of its own
// functions (WorkspaceHost); tests give the workspace a recording host or none
// at all. The workspace knows nothing of the window above it.
#include <functional>
#include <memory>

class IWorkspaceHost {
public:
  virtual ~IWorkspaceHost() = default;

  // Shows or hides the editing toolbars "Insert", "Styles" and "Tables",
  // which are shown only while the workspace's Journal page is active.
  virtual void ShowEditingToolbars(bool visible) = 0;
  // Tray mode of the main window (icon shown, minimising hides to the tray).
  virtual void SetTrayMode(bool on) = 0;
};

// A host that forwards each call to the given function (an empty function:
// the call does nothing). The main window passes functions that do nothing
// once it is destroyed.
std::unique_ptr<IWorkspaceHost> WorkspaceHost(std::function<void(bool visible)> showEditingToolbars,
                                              std::function<void(bool on)> setTrayMode);
