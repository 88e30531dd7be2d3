#pragma once
// The screen raycasts a face edit needs: into the figures' colliders and onto the working plane.
// The Designer's raycaster implements it; tests use a plain physics one.

#include <optional>

#include "platform/math/Geometry.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Figures {

class FigureRaycaster {
public:
    virtual ~FigureRaycaster() = default;
    virtual Platform::Camera* GetCamera() = 0;
    // Figures' colliders; a hit also makes the horizontal plane through the hit the working plane.
    virtual std::optional<Platform::RaycastHit> RaycastCollider(const Platform::Vector2& screenPoint) = 0;
    // The working plane, in front of the camera.
    virtual std::optional<Platform::Vector3> RaycastPlane(const Platform::Vector2& screenPoint) = 0;
    virtual void SetPlane(const Platform::Vector3& normal, const Platform::Vector3& point) = 0;
};

// Everything a figure reaches outside itself; null members mean "nothing there" (a tool, a test).
struct FigureContext {
    FigureRaycaster* Raycaster = nullptr;
    class FigureSync* Sync = nullptr;
    class FigureHistory* History = nullptr;
};

}  // namespace Kelvo3D::Figures
