/*
 * Keeps a pie-slice mesh in step with an amount and a direction. Creation builds it once, and each
 * setter stores its value and rebuilds only on a real change, so repeating a value during a drag
 * costs nothing.
 */
#include "designer/GizmoAngleFill.h"

#include <algorithm>
#include <cmath>

#include "designer/GizmoMeshes.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"

namespace Kelvo3D::Designer {

void GizmoAngleFill::OnCreate() {
    Rebuild();
}

void GizmoAngleFill::SetFillAmount(float amount) {
    const float clamped = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    if (clamped == _fillAmount) return;
    _fillAmount = clamped;
    Rebuild();
}

void GizmoAngleFill::SetDirection(FillDirection direction) {
    if (direction == _direction) return;
    _direction = direction;
    Rebuild();
}

void GizmoAngleFill::Rebuild() {
    auto* filter = Object().GetComponent<Platform::MeshFilter>();
    if (!filter) filter = &Object().AddComponent<Platform::MeshFilter>();
    const Platform::Vector3 up = Platform::VECTOR_UP;
    // Local up turned a quarter in the fill's sense.
    const Platform::Vector3 side =
        _direction == FillDirection::CounterClockwise ? -Platform::VECTOR_RIGHT : Platform::VECTOR_RIGHT;
    // The side vector carries the direction, so the sweep is zero or positive: 0.25 gives 90
    // degrees, and 0 gives a mesh without triangles.
    filter->SetSharedMesh(GizmoMeshes::Sector(up, side, 0.0f, RADIUS, 0.0f, _fillAmount * 360.0f));
}

}  // namespace Kelvo3D::Designer
