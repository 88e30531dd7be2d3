#pragma once
// Raycasts against AR surfaces: the detected planes' meshes (and the working plane) through
// physics, and, as a fallback, the tracker's estimated planes.

#include "platform/ar/ARRaycastManager.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/physics/RaycastHit.h"

namespace Kelvo3D::Designer {

class ARRaycastManagerWrapper : public Platform::Component {
public:
    static bool RaycastMeshPlane(const Platform::Vector2& screenPoint, Platform::RaycastHit& hit);
    static bool RaycastMeshPlane(const Platform::Vector2& screenPoint, Platform::Vector3& normal,
                                 Platform::Vector3& point);
    static bool RaycastEstimatedPlane(const Platform::Vector2& screenPoint, Platform::Vector3& normal,
                                      Platform::Vector3& point);
    // Mesh planes first; estimated planes only when `useJustAccurateApproach` is false.
    static bool RaycastAll(const Platform::Vector2& screenPoint, Platform::Vector3& normal, Platform::Vector3& point,
                           bool useJustAccurateApproach);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Kelvo3D::Designer
