/*
 * Computes the canvas scale factor from the screen size, either as a constant or as a blend of the
 * width and height ratios.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Kelvo3D::Platform {

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
    if (Mode == CanvasScaleMode::ConstantPixelSize)
        return ConstantScaleFactor > 0.0f && std::isfinite(ConstantScaleFactor) ? ConstantScaleFactor : 1.0f;
    Vector2 reference = ReferenceResolution;
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    if (SwapReferenceWithOrientation && (screen.x > screen.y) != (reference.x > reference.y))
        std::swap(reference.x, reference.y);
    const float match = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    // Blending logarithms gives a geometric mean: 1080 × 3840 against 1080 × 1920 has logs 0 and
    // 1, so match 0.5 yields 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

}  // namespace Kelvo3D::Platform
