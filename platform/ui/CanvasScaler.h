#pragma once
// Makes a canvas laid out for a phone-sized reference resolution fit any screen: the scale
// factor blends (in log space) between matching the reference width and matching the reference
// height. A portrait reference is read landscape on a landscape screen (and the other way round)
// unless SwapReferenceWithOrientation is off, so one layout serves both orientations.

#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
public:
    CanvasScaleMode Mode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 ReferenceResolution{1080.0f, 1920.0f};
    float MatchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
    float ConstantScaleFactor = 1.0f;  // ConstantPixelSize
    bool SwapReferenceWithOrientation = true;

    // Never zero or negative: a degenerate screen or reference yields 1.
    float ScaleFactorFor(Vector2 screenSize) const;
};

}  // namespace Kelvo3D::Platform
