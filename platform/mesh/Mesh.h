#pragma once
// Geometry of one object: per-vertex positions, normals, tangents and two texture-coordinate
// sets (uv0 and uv3, the fourth set, which outlines and sketches use), and one triangle index
// list per sub-mesh. Meshes are shared by reference (a renderer and a collider may hold the same
// one); `Version()` grows with every change so that holders of baked copies (GPU buffers,
// collider BVHs) can tell they are stale.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

class Mesh {
public:
    std::string Name;

    Mesh();
    // A deep copy with a version of its own.
    std::shared_ptr<Mesh> Clone() const;

    const std::vector<Vector3>& Vertices() const { return _vertices; }
    const std::vector<Vector3>& Normals() const { return _normals; }
    const std::vector<Vector4>& Tangents() const { return _tangents; }
    const std::vector<Vector2>& Uv0() const { return _uv0; }
    const std::vector<Vector2>& Uv3() const { return _uv3; }

    // Attribute arrays must be empty or as long as the vertex array; SetVertices with a new
    // count drops attributes of the wrong length, as well as triangles that no longer fit.
    void SetVertices(std::vector<Vector3> vertices);
    void SetNormals(std::vector<Vector3> normals);
    void SetTangents(std::vector<Vector4> tangents);
    void SetUv0(std::vector<Vector2> uvs);
    void SetUv3(std::vector<Vector2> uvs);

    int SubMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    void SetSubMeshCount(int count);
    const std::vector<int>& Triangles(int subMesh = 0) const;
    // Throws std::invalid_argument when the length is not a multiple of three or an index
    // does not name a vertex; the mesh is unchanged then.
    void SetTriangles(std::vector<int> triangles, int subMesh = 0, bool recalculateBounds = true);
    // Every sub-mesh's indices, in sub-mesh order.
    std::vector<int> AllTriangles() const;
    std::size_t IndexCount() const;

    // Empties vertices, attributes and triangles (one empty sub-mesh stays); keeps the name.
    void Clear();
    void RecalculateBounds();
    // Area-weighted face normals averaged per vertex (vertices that share a position but not an
    // index stay apart, as flat shading needs).
    void RecalculateNormals();
    void RecalculateTangents();
    const Bounds& GetBounds() const { return _bounds; }

    // A hint that the mesh changes often (face edits): renderers stream it.
    void MarkDynamic() { _dynamic = true; }
    bool IsDynamic() const { return _dynamic; }

    std::uint64_t Version() const { return _version; }

private:
    void Touch();

    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector4> _tangents;
    std::vector<Vector2> _uv0;
    std::vector<Vector2> _uv3;
    std::vector<std::vector<int>> _subMeshes{1};
    Bounds _bounds;
    bool _dynamic = false;
    std::uint64_t _version;  // set by the constructor
};

}  // namespace Kelvo3D::Platform
