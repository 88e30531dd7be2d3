/*
 * Holds the references to one ring's quarter arcs and helper tabs and switches their visibility.
 * Setup fills them in, and the other methods skip references that are empty. Arcs and helpers are
 * switched separately, so hiding the ring leaves its helpers as they were.
 */
#include "designer/GizmoHandle.h"

namespace Kelvo3D::Designer {

void GizmoHandle::Setup(Axis axis, const Platform::Vector4& color,
                        const std::array<Platform::SceneObject*, PART_COUNT>& parts,
                        const std::vector<Platform::SceneObject*>& helpers) {
    _axis = axis;
    _color = color;
    for (int i = 0; i < PART_COUNT; ++i)
        _parts[static_cast<std::size_t>(i)] = parts[static_cast<std::size_t>(i)];
    _helpers.assign(helpers.begin(), helpers.end());
}

Platform::SceneObject* GizmoHandle::Part(int index) const {
    if (index < 0 || index >= PART_COUNT) return nullptr;
    return _parts[static_cast<std::size_t>(index)].Get();
}

// Keeps the order given to Setup but drops helpers that are gone, so the list can be shorter and
// its indices can shift.
std::vector<Platform::SceneObject*> GizmoHandle::Helpers() const {
    std::vector<Platform::SceneObject*> result;
    for (const auto& helper : _helpers)
        if (helper) result.push_back(helper.Get());
    return result;
}

void GizmoHandle::SetActive(bool active) {
    for (const auto& part : _parts)
        if (part) part->SetActive(active);
}

void GizmoHandle::SetActive(Axis axis) {
    SetActive(axis == _axis);
}

void GizmoHandle::SetActiveHelpers(bool active) {
    for (const auto& helper : _helpers)
        if (helper) helper->SetActive(active);
}

void GizmoHandle::SetCameraPosition(bool cX, bool cZ, bool cY) {
    bool first = false;
    bool second = false;
    switch (_axis) {
        case Axis::X:
            first = cZ;
            second = cY;
            break;
        case Axis::Y:
            first = cX;
            second = cZ;
            break;
        case Axis::Z:
            first = cX;
            second = cY;
            break;
    }
    // Arcs hidden by the previous call must come back first, or they would add up until none is
    // left. This also shows a ring that was switched off.
    SetActive(true);
    // The first flag says which half along A faces away, the second which half along B; what
    // is left is the one quarter toward the camera.
    auto hide = [this](int a, int b) {
        if (auto* part = Part(a)) part->SetActive(false);
        if (auto* part = Part(b)) part->SetActive(false);
    };
    // Example for the Y ring, with cX true and cZ false: parts 0 and 1 go, then 1 and 2, which
    // leaves part 3, the quarter toward −x and +z.
    if (first)
        hide(0, 1);
    else
        hide(2, 3);
    if (second)
        hide(0, 3);
    else
        hide(1, 2);
}

}  // namespace Kelvo3D::Designer
