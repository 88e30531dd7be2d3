#pragma once
// Geometry of the rotation gizmo: flat, two-sided ring sectors in a plane spanned by two unit
// vectors. Flat on purpose: a pick on any of them yields the plane's own normal, which is the
// axis the drag then turns about. Not a general mesh library (platform/mesh is).

#include <memory>

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Designer {

class GizmoMeshes {
public:
    // Ring radii in the gizmo root's units (the root is scaled with the camera distance).
    static constexpr float RING_RADIUS = 0.12f;
    static constexpr float RING_HALF_WIDTH = 0.012f;
    static constexpr float HELPER_RADIUS = 0.014f;
    static constexpr float HELPER_DISTANCE = 0.155f;

    // The sector of the annulus between `inner` and `outer` from `startDegrees` over
    // `sweepDegrees`, a point at angle t being cos t · a + sin t · b; both faces pickable.
    // `inner` 0 gives a pie slice.
    static std::shared_ptr<Platform::Mesh> Sector(const Platform::Vector3& a, const Platform::Vector3& b,
                                                  float inner, float outer, float startDegrees,
                                                  float sweepDegrees);
    // A small two-sided disc in the plane of (a, b) around `centre`.
    static std::shared_ptr<Platform::Mesh> Disc(const Platform::Vector3& centre, const Platform::Vector3& a,
                                                const Platform::Vector3& b, float radius);
};

}  // namespace Kelvo3D::Designer
