#pragma once
// AR raycasts of the simulated tracker: rays from the main camera through a screen point against
// what the tracker knows of the surfaces, not against colliders (Physics does that).
//
// - PlaneEstimated: the infinite planes of the environment's surfaces, detected or not, hit from
//   their front side within MAX_ESTIMATE_DISTANCE. Like a real tracker's estimate, it is coarse:
//   a ray past the table's edge still meets the table's infinite plane.
// - PlaneWithinPolygon: the polygons of the planes the given plane manager has tracked.
// Nothing is hit while the session does not track.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARSession.h"
#include "platform/host/Component.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

enum class TrackableType : unsigned { None = 0, PlaneWithinPolygon = 1, PlaneEstimated = 2, AllPlanes = 3 };

struct Pose {
    Vector3 Position{0.0f};
    Quaternion Rotation = IdentityQuaternion();
    Vector3 Up() const { return Rotation * VECTOR_UP; }
};

struct ARRaycastHit {
    Pose HitPose;        // at the hit point; its up is the surface normal
    float Distance = 0;  // along the ray from its origin
    std::string PlaneId;
    TrackableType HitType = TrackableType::None;
    std::uint64_t TrackableId = 0;  // the tracked plane for PlaneWithinPolygon hits, else 0
};

class ARRaycastManager : public Component {
public:
    static constexpr float MAX_ESTIMATE_DISTANCE = 10.0f;

    // Without them set: the first session / plane manager in the host.
    void SetSession(ARSession* session) { _session = session; }
    void SetPlaneManager(ARPlaneManager* planeManager) { _planeManager = planeManager; }

    // Hits sorted by distance, nearest first; empty when there is no main camera.
    std::vector<ARRaycastHit> Raycast(const Vector2& screenPoint,
                                      TrackableType types = TrackableType::PlaneEstimated) const;
    std::vector<ARRaycastHit> Raycast(const Ray& ray,
                                      TrackableType types = TrackableType::PlaneEstimated) const;

private:
    ARSession* ResolveSession() const;
    ARPlaneManager* ResolvePlaneManager() const;

    Ref<ARSession> _session;
    Ref<ARPlaneManager> _planeManager;
};

}  // namespace Kelvo3D::Platform
