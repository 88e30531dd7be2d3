#pragma once
// Builds meshes procedurally: vertices with a normal and texture coordinates, triangles by index
// into any sub-mesh, flat quads and triangles whose normal is computed from their corners, and
// whole meshes appended (optionally transformed) with their indices shifted past the vertices
// already there. Generators, sketch extrusion and the environment room are written with it.
// It is a write-only accumulator, not an editor of existing meshes (Mesh does that).
//
// Winding follows the host: a triangle (a, b, c) is clockwise seen from its front, whose normal
// is normalize(cross(b - a, c - a)), the same rule as Mesh::RecalculateNormals.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Platform {

class MeshBuilder {
public:
    // Returns the new vertex's index.
    int AddVertex(const Vector3& position, const Vector3& normal = Vector3(0.0f), const Vector2& uv0 = Vector2(0.0f));
    // With a fourth texture-coordinate set; the built mesh then has uv3 for every vertex
    // (zero where none was given).
    int AddVertex(const Vector3& position, const Vector3& normal, const Vector2& uv0, const Vector2& uv3);

    // Throws std::out_of_range when an index names no vertex added so far, or the sub-mesh is
    // negative; sub-meshes grow to fit.
    void AddTriangle(int a, int b, int c, int subMesh = 0);

    // A flat face of its own vertices (shared with nothing, as flat shading needs), the normal
    // computed from the corners; a, b, c, d go clockwise seen from the front. Returns the first
    // new vertex's index (the others follow in order).
    int AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                const std::array<Vector2, 4>& uvs = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)},
                int subMesh = 0);
    int AddFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c,
                        const std::array<Vector2, 3>& uvs = {Vector2(0, 0), Vector2(0.5f, 1), Vector2(1, 0)},
                        int subMesh = 0);

    // Appends `mesh`: positions by `transform`, normals by its inverse transpose (renormalised;
    // a mirroring transform also reverses the winding so that fronts stay fronts). Sub-mesh k
    // of `mesh` goes to sub-mesh k here, or all of it to `targetSubMesh` when that is ≥ 0.
    void Append(const Mesh& mesh, const Matrix4& transform = Matrix4(1.0f), int targetSubMesh = -1);

    int VertexCount() const { return static_cast<int>(_vertices.size()); }
    int SubMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    std::size_t TriangleCount() const;
    const std::vector<Vector3>& Vertices() const { return _vertices; }

    // A new mesh with the vertices, normals, uv0 (and uv3 when given), one triangle list per
    // sub-mesh and recalculated bounds.
    std::shared_ptr<Mesh> Build(std::string name = {}) const;
    // The same into an existing mesh, replacing its content (its name and identity stay), so
    // that holders of the mesh see the regenerated shape.
    void BuildInto(Mesh& mesh) const;
    void Clear();

private:
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv0;
    std::vector<Vector2> _uv3;
    bool _hasUv3 = false;
    std::vector<std::vector<int>> _subMeshes{1};
};

}  // namespace Kelvo3D::Platform
