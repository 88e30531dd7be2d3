#pragma once
// One surface the tracker has found, on the object that shows it. The object sits at the plane's
// pose (its local +y is the normal) on the AR-surface layer, with a MeshFilter and a MeshCollider
// sharing the plane's own mesh (the boundary polygon, triangulated) and a MeshRenderer with a copy
// of the plane manager's template material. ARPlaneManager creates and destroys these; nothing
// else should.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/Environment.h"
#include "platform/host/Component.h"
#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Platform {

class ARPlane : public Component {
public:
    ARPlane(std::uint64_t trackableId, const EnvironmentPlane& plane, std::shared_ptr<Platform::Mesh> mesh);

    // Unique among the planes one manager has tracked, also across resets.
    std::uint64_t TrackableId() const { return _trackableId; }
    // The environment plane it is.
    const std::string& PlaneId() const { return _planeId; }
    PlaneAlignment Alignment() const { return _alignment; }
    // World centre of the boundary, and the world normal (the object's up).
    Vector3 Center() const;
    Vector3 Normal() const;
    // Plane-local x/z, clockwise seen from the front.
    const std::vector<Vector2>& Boundary() const { return _boundary; }
    // The plane's own mesh instance: the one its MeshFilter shows and its MeshCollider bakes.
    const std::shared_ptr<Platform::Mesh>& Mesh() const { return _mesh; }

    // A triangle fan over a convex boundary, facing local +y, with uv = local x/z in metres.
    static std::shared_ptr<Platform::Mesh> BuildMesh(const std::vector<Vector2>& boundary);

private:
    std::uint64_t _trackableId;
    std::string _planeId;
    PlaneAlignment _alignment;
    std::vector<Vector2> _boundary;
    Vector2 _localCenter;
    std::shared_ptr<Platform::Mesh> _mesh;
};

}  // namespace Kelvo3D::Platform
