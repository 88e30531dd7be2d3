#pragma once
// The radial fill that shows the angle a gizmo drag has swept: a pie slice in the object's
// local x–y plane, starting at local up and covering FillAmount of a full turn. Counter-clockwise
// sweeps in the positive sense about local +z (local up turns toward local −x), clockwise the
// other way. It draws into a MeshFilter on the same object; it knows nothing of drags.

#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Designer {

enum class FillDirection { CounterClockwise, Clockwise };

class GizmoAngleFill : public Platform::Component {
public:
    static constexpr float RADIUS = 0.105f;

    float FillAmount() const { return _fillAmount; }
    // Clamped to [0, 1]; a non-finite amount empties the fill.
    void SetFillAmount(float amount);
    FillDirection Direction() const { return _direction; }
    void SetDirection(FillDirection direction);

protected:
    void OnCreate() override;

private:
    void Rebuild();

    float _fillAmount = 0.0f;
    FillDirection _direction = FillDirection::CounterClockwise;
};

}  // namespace Kelvo3D::Designer
