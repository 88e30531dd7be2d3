#pragma once
// Raycasts against every enabled, active MeshCollider of the current host.

#include <optional>

#include "platform/math/Geometry.h"
#include "platform/physics/RaycastHit.h"

namespace Kelvo3D::Platform {

class Physics {
public:
    static constexpr int ALL_LAYERS = ~0;
    static int LayerMask(int layer) { return 1 << layer; }

    // The nearest hit within `maxDistance` on a collider whose object's layer is in `layerMask`.
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int layerMask = ALL_LAYERS);
};

}  // namespace Kelvo3D::Platform
