/*
 * Answers what the canvas groups on an object and its ancestors add up to. Each query walks from
 * the object up to the root on every call and keeps no cached result, so changed flags count at
 * once.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto* group : o->GetComponents<CanvasGroup>())
            if (group->Enabled()) alpha *= std::clamp(group->Alpha, 0.0f, 1.0f);
    // Group alphas 0.5 and 0.5 give 0.25; with no enabled group the result is 1.
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto* group : o->GetComponents<CanvasGroup>())
            if (group->Enabled() && !group->Interactable) return false;
    return true;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto* group : o->GetComponents<CanvasGroup>())
            if (group->Enabled() && !group->BlocksRaycasts) return false;
    return true;
}

}  // namespace Kelvo3D::Platform
