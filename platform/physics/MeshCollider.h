#pragma once
// A collider over a mesh, for raycasts. The collider takes its own copy of the triangles when it
// is given a mesh; later edits of that mesh are not seen until the mesh is given again, exactly
// as with a physics engine's baked collision mesh. The BVH over that copy is built on the first
// query that needs it (a raycast, the bounds), so a collider that is never queried (a tool that
// only converts documents, a figure replaced before the next raycast) never pays for one.
//
// Rays hit front faces only: the side a triangle's face normal normalize(cross(b - a, c - a))
// points to (clockwise-front winding). A ray from inside a closed mesh passes out without a
// hit; a ray from above hits an up-facing quad, one from below does not. The hit normal is that
// face normal in world space (not an interpolated vertex normal), so callers can tell which
// face was picked. Scaled, rotated and mirrored objects and parents are handled; hit distances
// are world distances.

#include <memory>
#include <optional>
#include <vector>

#include "platform/host/Component.h"
#include "platform/host/Standby.h"
#include "platform/math/Geometry.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/RaycastHit.h"

namespace Kelvo3D::Platform {

class Bvh;

class MeshCollider : public Component {
public:
    MeshCollider();
    ~MeshCollider() override;

    const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
    // Bakes the mesh's triangles now (null or an empty mesh makes the collider hit nothing).
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    // The world-space hit nearest to the ray origin within `maxDistance`, if any.
    std::optional<RaycastHit> Raycast(const Ray& worldRay, float maxDistance) const;
    Bounds WorldBounds() const;

    // While it stands by, Physics::Raycast passes it by, as it does a disabled collider; it stays
    // in the host's list of colliders, so setting a scene aside and back rebuilds nothing.
    StandbyLink Standby;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    friend class ColliderRegistry::Members;

    // The query behind Raycast, with the object's matrix already at hand.
    std::optional<RaycastHit> RaycastWithMatrix(const Ray& worldRay, float maxDistance,
                                                const Matrix4& localToWorld) const;
    // The same past the checks, for a unit direction and an object whose matrix was found
    // invertible (the inverse given).
    std::optional<RaycastHit> RaycastWithInverse(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 const Matrix4& worldToLocal) const;
    // The local bounds of the baked triangles, or null when nothing can be hit.
    const Bounds* BakedBounds() const;
    // The tree over the baked triangles, built from them on first use.
    const Bvh& Tree() const;

    std::shared_ptr<Mesh> _mesh;
    // What the tree is built from until it is; empty once it is built.
    mutable std::vector<Vector3> _bakedVertices;
    mutable std::vector<int> _bakedIndices;
    mutable std::unique_ptr<Bvh> _bvh;
    // The list of the host whose raycasts see this collider; empty while disabled.
    std::optional<std::weak_ptr<ColliderRegistry::Members>> _registeredIn;
    // Where this collider sits in that list.
    std::size_t _registrySlot = 0;
};

}  // namespace Kelvo3D::Platform
