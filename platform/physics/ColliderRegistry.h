#pragma once
// The enabled mesh colliders of each host, so that a raycast visits colliders rather than the
// whole scene. Colliders enter when they are enabled on an active object and leave when they
// are disabled or destroyed. Internal to platform/physics: product code raycasts via Physics.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Kelvo3D::Platform {

class Host;
class MeshCollider;

class ColliderRegistry {
public:
    // One host's colliders, in the order they were enabled.
    using List = std::vector<MeshCollider*>;
    // A host's list with the place of each collider in it, so that entering and leaving cost the
    // same however many colliders the scene holds (a scene of thousands of figures disables and
    // enables all of them around every creation).
    class Members;

    // Enters the collider in the current host's list and gives that list; nothing without a host.
    // The collider holds it weakly: the collider may outlive that host (an object of another
    // host enabled meanwhile), and leaving the list of a host that is gone is then nothing to do.
    static std::optional<std::weak_ptr<Members>> Add(MeshCollider& collider);
    static void Remove(const std::weak_ptr<Members>& list, MeshCollider& collider);
    // A copy of the host's colliders.
    static void CopyInto(Host& host, List& colliders);
    // The host's colliders themselves; valid until the next Add or Remove.
    static const List& Colliders(Host& host);
    // Grows whenever a collider enters or leaves a list, in any host, or bakes a mesh again:
    // what a cache of the colliders' world boxes must be rebuilt after.
    static std::uint64_t Version();
    static void NoteBake();
};

}  // namespace Kelvo3D::Platform
