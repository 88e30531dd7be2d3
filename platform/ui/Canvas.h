#pragma once
// The root of a UI tree: a screen-space overlay drawn over the 3D view. Its rect is the whole
// screen, measured in canvas units (pixels / ScaleFactor(), the factor coming from a
// CanvasScaler on the same object, else 1). Canvases draw in ascending SortOrder, equal orders
// in scene order; widgets draw in hierarchy order, later siblings on top.
//
// A Canvas below another Canvas is not a root: it lays out like a plain RectTransform and draws
// in its parent canvas's order (no nested sorting).

#include "platform/host/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {

class Canvas : public Component {
public:
    int SortOrder = 0;

    bool IsRootCanvas() const;
    float ScaleFactor() const;
    // Screen-pixel placement of the canvas rect.
    RectPlacement RootPlacement() const;

    // The current host's screen in pixels (1080 × 1920 when no host runs).
    static glm::ivec2 ScreenSize();
};

}  // namespace Kelvo3D::Platform
