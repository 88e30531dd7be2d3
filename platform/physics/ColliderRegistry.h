#pragma once
// The enabled mesh colliders of each host, so that a raycast visits colliders rather than the
// whole scene. Colliders enter when they are enabled on an active object and leave when they
// are disabled or destroyed. Internal to platform/physics: product code raycasts via Physics.

#include <cstdint>
#include <vector>

namespace Kelvo3D::Platform {

class MeshCollider;

class ColliderRegistry {
public:
    static void Add(std::uint64_t hostRun, MeshCollider& collider);
    static void Remove(std::uint64_t hostRun, MeshCollider& collider);
    // A copy of the host's colliders in the order they were enabled.
    static void CopyInto(std::uint64_t hostRun, std::vector<MeshCollider*>& colliders);
};

}  // namespace Kelvo3D::Platform
