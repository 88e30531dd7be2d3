#pragma once
// Holds the mesh an object shows. The mesh is shared: a collider may hold the same one.

#include <memory>

#include "platform/host/Component.h"
#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Platform {

class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }

private:
    std::shared_ptr<Mesh> _mesh;
};

}  // namespace Kelvo3D::Platform
