#pragma once
// One ring of the rotation gizmo: its axis, its colour, the four quarter arcs it is drawn and
// picked with, and the helper tabs that re-orient the gizmo without turning the selection.
// Only the arc facing the camera is shown at a time, so that a ring never hides the others
// behind its far half. This is scene content driven by RotationGizmo; it does no picking or
// dragging itself.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Designer {

enum class Axis : std::int32_t { X = 0, Y = 1, Z = 2 };

class GizmoHandle : public Platform::Component {
public:
    static constexpr int PART_COUNT = 4;

    // Part k covers the quarter (±A, ±B) of the ring's plane: 0 = (+A, +B), 1 = (+A, −B),
    // 2 = (−A, −B), 3 = (−A, +B), with (A, B) = (z, y) for X, (x, z) for Y and (x, y) for Z.
    void Setup(Axis axis, const Platform::Vector4& color,
               const std::array<Platform::SceneObject*, PART_COUNT>& parts,
               const std::vector<Platform::SceneObject*>& helpers);

    Axis GetAxis() const { return _axis; }
    const Platform::Vector4& Color() const { return _color; }
    Platform::SceneObject* Part(int index) const;
    std::vector<Platform::SceneObject*> Helpers() const;

    void SetActive(bool active);
    // Active exactly when `axis` is this ring's axis.
    void SetActive(Axis axis);
    void SetActiveHelpers(bool active);
    // Each flag: the camera is not on the positive side of the gizmo plane of that axis.
    void SetCameraPosition(bool cX, bool cZ, bool cY);

private:
    Axis _axis = Axis::X;
    Platform::Vector4 _color{1.0f};
    std::array<Platform::Ref<Platform::SceneObject>, PART_COUNT> _parts;
    std::vector<Platform::Ref<Platform::SceneObject>> _helpers;
};

// Marks a gizmo part whose drag turns the gizmo alone.
class GizmoHelper : public Platform::Component {};

}  // namespace Kelvo3D::Designer
