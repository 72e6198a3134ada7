/*
 * Adapts two std::function callbacks into an IWorkspaceHost. TFunctionHost keeps them moved in,
 * and each override calls its function only when it is non-empty, so empty functions make the
 * matching calls do nothing. Since TFunctionHost sits in an anonymous namespace, WorkspaceHost is
 * the only way to build one, and it returns the host in a unique_ptr.
 */
#include "app/WorkspaceHost.h"

namespace {

class TFunctionHost : public IWorkspaceHost {
public:
  TFunctionHost(std::function<void(bool)> showEditingToolbars, std::function<void(bool)> setTrayMode)
      : FShowEditingToolbars(std::move(showEditingToolbars)), FSetTrayMode(std::move(setTrayMode)) {}

  void ShowEditingToolbars(bool visible) override {
    if (FShowEditingToolbars) FShowEditingToolbars(visible);
  }

  void SetTrayMode(bool on) override {
    if (FSetTrayMode) FSetTrayMode(on);
  }

private:
  std::function<void(bool)> FShowEditingToolbars;
  std::function<void(bool)> FSetTrayMode;
};

} // namespace

std::unique_ptr<IWorkspaceHost> WorkspaceHost(std::function<void(bool visible)> showEditingToolbars,
                                              std::function<void(bool on)> setTrayMode) {
  return std::make_unique<TFunctionHost>(std::move(showEditingToolbars), std::move(setTrayMode));
}
