/*
 * Turns a screen point into a hit on an AR surface, for callers that hold no instance. The
 * component, while it lives, leaves its object's raycast manager in per-host state, which the
 * estimated raycast reads; mesh raycasts go through physics and do not use that manager.
 * RaycastAll tries the mesh first and may then fall back to the estimate.
 */
#include "designer/ARRaycastManagerWrapper.h"

#include "designer/Raycaster.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/physics/Physics.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;
using Platform::Vector3;

namespace {

// The tracker's raycast manager of the open scene, for the static raycasts.
struct WrapperState {
    Platform::Ref<Platform::ARRaycastManager> Manager;
};

WrapperState& State() { return Platform::Host::Current().State<WrapperState>(); }

}  // namespace

void ARRaycastManagerWrapper::OnCreate() { State().Manager = Object().GetComponent<Platform::ARRaycastManager>(); }

void ARRaycastManagerWrapper::OnDestroy() { State().Manager = nullptr; }

bool ARRaycastManagerWrapper::RaycastMeshPlane(const Vector2& screenPoint, Platform::RaycastHit& hit) {
    auto ray = Raycaster::ScreenRay(screenPoint);
    // A miss leaves hit untouched, so callers must look at the result first.
    if (!ray) return false;
    auto found = Platform::Physics::Raycast(*ray, static_cast<float>(Raycaster::MAX_RAYCAST_DISTANCE),
                                            Raycaster::AR_SURFACE_MASK);
    if (!found) return false;
    hit = *found;
    return true;
}

bool ARRaycastManagerWrapper::RaycastMeshPlane(const Vector2& screenPoint, Vector3& normal, Vector3& point) {
    Platform::RaycastHit hit;
    if (!RaycastMeshPlane(screenPoint, hit)) {
        // Unlike the overload above, a miss zeroes both outputs, so no older values are left in
        // them.
        normal = point = Vector3(0.0f);
        return false;
    }
    normal = hit.Normal;
    point = hit.Point;
    return true;
}

bool ARRaycastManagerWrapper::RaycastEstimatedPlane(const Vector2& screenPoint, Vector3& normal, Vector3& point) {
    normal = point = Vector3(0.0f);
    Platform::ARRaycastManager* manager = State().Manager.Get();
    if (!manager) return false;
    auto hits = manager->Raycast(screenPoint, Platform::TrackableType::PlaneEstimated);
    if (hits.empty()) return false;
    // The first hit in the list is used; the up axis of its pose serves as the surface normal.
    normal = hits.front().HitPose.Up();
    point = hits.front().HitPose.Position;
    return true;
}

bool ARRaycastManagerWrapper::RaycastAll(const Vector2& screenPoint, Vector3& normal, Vector3& point,
                                         bool useJustAccurateApproach) {
    if (RaycastMeshPlane(screenPoint, normal, point)) return true;
    if (useJustAccurateApproach) return false;
    return RaycastEstimatedPlane(screenPoint, normal, point);
}

}  // namespace Kelvo3D::Designer
