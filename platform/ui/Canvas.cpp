/*
 * Works out how a canvas maps to the screen: whether it is a root, its scale factor and its rect
 * in canvas units. RootPlacement builds on the other two helpers, so size and scale come from the
 * same factor.
 */
#include "platform/ui/Canvas.h"

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/CanvasScaler.h"

namespace Kelvo3D::Platform {

bool Canvas::IsRootCanvas() const {
    for (const SceneObject* parent = Object().Parent(); parent; parent = parent->Parent())
        if (parent->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::ScaleFactor() const {
    const auto* scaler = GetComponent<CanvasScaler>();
    // A disabled scaler counts as none.
    if (!scaler || !scaler->Enabled()) return 1.0f;
    const glm::ivec2 screen = ScreenSize();
    return scaler->ScaleFactorFor({static_cast<float>(screen.x), static_cast<float>(screen.y)});
}

RectPlacement Canvas::RootPlacement() const {
    const float factor = ScaleFactor();
    const glm::ivec2 screen = ScreenSize();
    RectPlacement placement;
    placement.Scale = {factor, factor};
    // Dividing by the factor turns pixels into canvas units: 2160 × 3840 pixels at factor 2 give a
    // 1080 × 1920 rect.
    placement.Local = {0.0f, 0.0f, static_cast<float>(screen.x) / factor, static_cast<float>(screen.y) / factor};
    return placement;
}

glm::ivec2 Canvas::ScreenSize() {
    if (Host* host = Host::TryCurrent()) return {host->GetScreen().Width, host->GetScreen().Height};
    return {1080, 1920};
}

}  // namespace Kelvo3D::Platform
