/*
 * Narrows the UI tree's raycast at the current pointer position to the hits that belong to one
 * object's subtree.
 */
#include "platform/ui/GraphicRaycasterWrapper.h"

#include "platform/host/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiTree.h"

namespace Kelvo3D::Platform {
namespace {

// The root counts as within itself, and a null object is within nothing.
bool IsWithin(const Platform::SceneObject* object, const Platform::SceneObject& root) {
    for (; object; object = object->Parent())
        if (object == &root) return true;
    return false;
}

}  // namespace

std::optional<Platform::Vector2> GraphicRaycasterWrapper::CurrentPointerPosition() {
    if (const auto* pointer = Platform::EventSystem::Pointer(0)) return pointer->Position;
    if (const auto* mouse = Platform::EventSystem::Pointer(Platform::EventSystem::MOUSE_POINTER_ID))
        return mouse->Position;
    if (Platform::Input::TouchCount() > 0) return Platform::Input::GetTouch(0).Position;
    return std::nullopt;
}

void GraphicRaycasterWrapper::Raycast(std::vector<Platform::SceneObject*>& results) const {
    // Cleared before the early return, so a caller that reuses its vector does not keep old hits
    // when no pointer is known.
    results.clear();
    const auto position = CurrentPointerPosition();
    if (!position) return;
    // Filtering keeps the order RaycastAll returned.
    for (Platform::SceneObject* hit : Platform::UiTree::RaycastAll(*position))
        if (IsWithin(hit, Object())) results.push_back(hit);
}

}  // namespace Kelvo3D::Platform
