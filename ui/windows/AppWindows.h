#pragma once
// The plain windows of the application shell: shown and hidden, nothing more.

#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

// The full-screen blocking overlay that long flows show at their start and hide at their end.
// It is kept across scene changes, so a flow that reloads scenes keeps it up throughout.
class LoadingWindow : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::LoadingWindow;

protected:
    void OnCreate() override;
};

class NoConnectionWindow : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::NoConnectionWindow;
};

class FlipPanel : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::FlipPanel;
};

// Registers the resources of the windows above under their registry paths.
void RegisterAppWindowResources();

}  // namespace Kelvo3D::UI
