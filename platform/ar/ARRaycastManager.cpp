/*
 * Finds where a ray meets the surfaces the tracker knows. The screen-point overload builds a ray
 * from the main camera and hands it to the ray overload, which tests environment planes, tracked
 * planes or both as the type flags ask, and sorts the hits together. A session or plane manager
 * that is not set is looked up in the host whenever a cast needs it.
 */
#include "platform/ar/ARRaycastManager.h"

#include <algorithm>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Platform {
namespace {

bool Has(TrackableType types, TrackableType type) {
    // AllPlanes (3) carries both bits, so it matches either kind; None (0) matches neither.
    return (static_cast<unsigned>(types) & static_cast<unsigned>(type)) != 0;
}

}  // namespace

ARSession* ARRaycastManager::ResolveSession() const {
    if (_session) return _session.Get();
    return Host::Current().FindObjectOfType<ARSession>(true);
}

ARPlaneManager* ARRaycastManager::ResolvePlaneManager() const {
    if (_planeManager) return _planeManager.Get();
    return Host::Current().FindObjectOfType<ARPlaneManager>(true);
}

std::vector<ARRaycastHit> ARRaycastManager::Raycast(const Vector2& screenPoint, TrackableType types) const {
    const Camera* camera = Camera::Main();
    if (!camera) return {};
    return Raycast(camera->ScreenPointToRay(Vector3(screenPoint, 0.0f)), types);
}

std::vector<ARRaycastHit> ARRaycastManager::Raycast(const Ray& ray, TrackableType types) const {
    std::vector<ARRaycastHit> hits;
    const ARSession* session = ResolveSession();
    if (!session || !session->IsTracking()) return hits;

    if (Has(types, TrackableType::PlaneEstimated) && session->GetEnvironment()) {
        for (const EnvironmentPlane& plane : session->GetEnvironment()->Planes) {
            const std::optional<float> distance = plane.RaycastInfinite(ray);
            if (!distance || *distance > MAX_ESTIMATE_DISTANCE) continue;
            hits.push_back({Pose{ray.GetPoint(*distance), plane.Rotation()}, *distance, plane.Id,
                            TrackableType::PlaneEstimated, 0});
        }
    }
    if (Has(types, TrackableType::PlaneWithinPolygon)) {
        if (const ARPlaneManager* manager = ResolvePlaneManager()) {
            for (const ARPlane* tracked : manager->Planes()) {
                const EnvironmentPlane* plane = session->GetEnvironment()
                                                    ? session->GetEnvironment()->FindPlane(tracked->PlaneId())
                                                    : nullptr;
                // The polygon comes from the session's current environment, so a tracked plane
                // whose id is not found there cannot be hit.
                if (!plane) continue;
                // The tracked plane's own pose: it moves with the manager's object.
                const Transform& pose = tracked->GetTransform();
                const Vector3 normal = pose.Up();
                // A dot product of zero or more means the ray runs along the plane or comes from
                // behind it; only front-side hits count.
                if (glm::dot(ray.Direction, normal) >= 0.0f) continue;
                const std::optional<float> distance =
                    Plane::FromNormalAndPoint(normal, pose.Position()).Raycast(ray);
                if (!distance) continue;
                const Vector3 local = pose.InverseTransformPoint(ray.GetPoint(*distance));
                // In the tracked plane's local space, x and z are the polygon's two coordinates,
                // so the test still fits after the plane's object has moved.
                if (!plane->ContainsLocal(Vector2(local.x, local.z))) continue;
                hits.push_back({Pose{ray.GetPoint(*distance), tracked->GetTransform().Rotation()}, *distance,
                                tracked->PlaneId(), TrackableType::PlaneWithinPolygon,
                                tracked->TrackableId()});
            }
        }
    }
    // Stable, so at exactly equal distances the order of insertion holds: an estimated hit stays
    // ahead of a polygon hit.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.Distance < b.Distance; });
    return hits;
}

}  // namespace Kelvo3D::Platform
