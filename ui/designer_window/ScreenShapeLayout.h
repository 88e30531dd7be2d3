#pragma once
// Re-lays a panel for the screen's shape: a screen wider than tall gets the landscape form,
// any other the portrait one. The shape is checked every frame the panel is shown (and when it
// is shown again), so turning the device re-lays it without the window being rebuilt; a panel
// that is hidden while the screen turns catches up as it reappears.

#include <functional>

#include "platform/host/Component.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI {

class ScreenShapeLayout : public Platform::Component {
public:
    // Given the panel's own object, so the layout keeps no reference of its own to it.
    using Apply = std::function<void(Platform::SceneObject& panel, bool landscape)>;

    // Lays the panel out for the current shape at once, then whenever the shape changes.
    void SetApply(Apply apply);

    static bool IsLandscape();

protected:
    void OnEnable() override { Refresh(); }
    void OnUpdate() override { Refresh(); }

private:
    void Refresh();

    Apply _apply;
    bool _applied = false;
    bool _landscape = false;
};

}  // namespace Kelvo3D::UI
