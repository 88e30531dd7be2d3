#pragma once
// Controls a whole subtree of widgets at once: its alpha multiplies every graphic below (and
// nested groups multiply), Interactable false makes every selectable below refuse input, and
// BlocksRaycasts false lets touches pass through the subtree to whatever lies under it.
// A disabled group has no effect.

#include "platform/host/Component.h"

namespace Kelvo3D::Platform {

class SceneObject;

class CanvasGroup : public Component {
public:
    float Alpha = 1.0f;
    bool Interactable = true;
    bool BlocksRaycasts = true;

    // The combined effect of every enabled group on the object and its ancestors.
    static float EffectiveAlpha(const SceneObject& object);
    static bool AllowsInteraction(const SceneObject& object);
    static bool AllowsRaycasts(const SceneObject& object);
};

}  // namespace Kelvo3D::Platform
