#pragma once
// Adds the touch markers' overlay to the Designer window: a full-screen "TouchEffects" object
// above every panel, holding the TouchEffectsManager. Nothing on it takes touches.

namespace Kelvo3D::UI {

inline constexpr int TOUCH_EFFECTS_PART_ORDER = 90;

void AddTouchEffectsPart();

}  // namespace Kelvo3D::UI
