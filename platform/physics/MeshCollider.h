#pragma once
// A collider over a mesh, for raycasts. The collider bakes the triangles (and its BVH) when it
// is given a mesh; later edits of that mesh are not seen until the mesh is given again, exactly
// as with a physics engine's baked collision mesh.

#include <memory>
#include <optional>

#include "platform/host/Component.h"
#include "platform/math/Geometry.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/RaycastHit.h"

namespace Kelvo3D::Platform {

class Bvh;

class MeshCollider : public Component {
public:
    MeshCollider();
    ~MeshCollider() override;

    const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
    // Bakes the mesh now (null or an empty mesh makes the collider hit nothing).
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    // The world-space hit nearest to the ray origin within `maxDistance`, if any.
    std::optional<RaycastHit> Raycast(const Ray& worldRay, float maxDistance) const;
    Bounds WorldBounds() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Mesh> _mesh;
    std::unique_ptr<Bvh> _bvh;
};

}  // namespace Kelvo3D::Platform
