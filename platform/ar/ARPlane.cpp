/*
 * Copies what it needs from an environment plane and answers world-space queries through the
 * object's current transform, so centre and normal follow the object when it moves. BuildMesh
 * turns a boundary polygon into a flat mesh in plane-local space.
 */
#include "platform/ar/ARPlane.h"

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

ARPlane::ARPlane(std::uint64_t trackableId, const EnvironmentPlane& plane,
                 std::shared_ptr<Platform::Mesh> mesh)
    : _trackableId(trackableId),
      _planeId(plane.Id),
      _alignment(plane.Alignment),
      _boundary(plane.Boundary),
      _localCenter(plane.LocalCenter()),
      _mesh(std::move(mesh)) {}

Vector3 ARPlane::Center() const {
    // The 2D centre's y is the plane's local z; the surface lies at local height 0.
    return GetTransform().TransformPoint(Vector3(_localCenter.x, 0.0f, _localCenter.y));
}

Vector3 ARPlane::Normal() const {
    return GetTransform().Up();
}

std::shared_ptr<Platform::Mesh> ARPlane::BuildMesh(const std::vector<Vector2>& boundary) {
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    vertices.reserve(boundary.size());
    for (const Vector2& p : boundary) {
        vertices.emplace_back(p.x, 0.0f, p.y);
        uvs.push_back(p);
    }
    std::vector<int> triangles;
    // Fans out from vertex 0: four corners give 0,1,2 and 0,2,3. Fewer than three points give no
    // triangles.
    for (int i = 1; i + 1 < static_cast<int>(boundary.size()); ++i) {
        triangles.push_back(0);
        triangles.push_back(i);
        triangles.push_back(i + 1);
    }
    auto mesh = std::make_shared<Platform::Mesh>();
    mesh->Name = "ARPlane";
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::vector<Vector3>(boundary.size(), VECTOR_UP));
    mesh->SetUv0(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateTangents();
    return mesh;
}

}  // namespace Kelvo3D::Platform
