#pragma once
// Screen rays of the Designer: from the main camera through a screen point (pixels, origin
// bottom-left) into the figures, the AR surfaces or the gizmo (each on its own layer, at most
// MAX_RAYCAST_DISTANCE away), or onto the current working plane. A miss is false with zero
// vectors; callers then do nothing. The camera, working plane and mask belong to the running
// host: a new host starts with no camera, no plane and the figures mask.

#include "figures/FigureRaycaster.h"
#include "platform/math/Geometry.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Designer {

class Raycaster {
public:
    static constexpr int MAX_RAYCAST_DISTANCE = 5;
    static constexpr int AR_SURFACE_LAYER = 10;
    static constexpr int FIGURES_LAYER = 11;
    static constexpr int GIZMO_LAYER = 12;
    static constexpr int AR_SURFACE_MASK = 1 << AR_SURFACE_LAYER;
    static constexpr int FIGURES_MASK = 1 << FIGURES_LAYER;
    static constexpr int GIZMO_MASK = 1 << GIZMO_LAYER;

    // Camera = the main camera; the working plane all zero; mask = figures.
    static void Initialize();
    static Platform::Camera* GetCamera();
    static int LayerMask();
    static const Platform::Plane& WorkingPlane();

    static void SetRaycastFigure();
    static void SetRaycastArSurface();
    static void SetRaycastGizmo();
    static Platform::Plane SetPlane(const Platform::Vector3& normal, const Platform::Vector3& point);

    static bool RaycastPlane(const Platform::Vector2& screenPoint, Platform::Ray& ray, Platform::Vector3& normal,
                             Platform::Vector3& point);
    static bool RaycastPlane(const Platform::Vector2& screenPoint, Platform::Vector3& point);
    // A hit also makes the horizontal plane through the hit point the working plane.
    static bool RaycastCollider(const Platform::Vector2& screenPoint, Platform::Ray& ray, Platform::RaycastHit& hit);
    static bool RaycastCollider(const Platform::Vector2& screenPoint, Platform::RaycastHit& hit);
    static bool RaycastGizmo(const Platform::Vector2& screenPoint, Platform::Ray& ray, Platform::RaycastHit& hit);
    static bool RaycastArMeshPlaneFromScreenCenter(Platform::RaycastHit& hit);
    static bool RaycastArEstimatedPlaneFromScreenCenter(Platform::Vector3& normal, Platform::Vector3& point);
    static bool RaycastPlaneFromCenterScreen(const Platform::Vector3& planePoint, Platform::Vector3& normal,
                                             Platform::Vector3& point);

    static Platform::Vector2 ScreenCenter();
    static std::optional<Platform::Ray> ScreenRay(const Platform::Vector2& screenPoint);
};

// The figures' view of the raycaster.
class DesignerFigureRaycaster final : public Figures::FigureRaycaster {
public:
    Platform::Camera* GetCamera() override { return Raycaster::GetCamera(); }
    std::optional<Platform::RaycastHit> RaycastCollider(const Platform::Vector2& screenPoint) override;
    std::optional<Platform::Vector3> RaycastPlane(const Platform::Vector2& screenPoint) override;
    void SetPlane(const Platform::Vector3& normal, const Platform::Vector3& point) override {
        Raycaster::SetPlane(normal, point);
    }
};

}  // namespace Kelvo3D::Designer
