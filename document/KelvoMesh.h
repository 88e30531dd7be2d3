#pragma once
// A figure's mesh as flat arrays, the way a document stores it. Not a mesh to render: nothing here
// checks that the arrays agree with each other; the code that turns a record into a mesh does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo3D::Document {

// The vertex indices of one sub-mesh, three per triangle.
struct KelvoTriangle {
    std::vector<std::int32_t> Triangles;

    bool operator==(const KelvoTriangle&) const = default;
};

struct KelvoMesh {
    std::string Name;
    std::vector<float> Vertices;             // x, y, z per vertex, in the figure's local space
    std::vector<KelvoTriangle> Triangles;    // one entry per sub-mesh, in sub-mesh order
    std::vector<float> Uvs;                  // u, v per vertex, or empty
    std::vector<float> Normals;              // x, y, z per vertex

    bool operator==(const KelvoMesh&) const = default;
};

// The largest magnitude of a vertex coordinate a mesh is made of. Finite is not enough: a vertex
// at 3e38 overflows once the figure is placed and its normals are computed, and a scene holding
// such a figure could never be saved again. A thousand kilometres is past any figure a person
// shapes, and placed by a transform within its own bound it stays far inside float range.
constexpr float MAX_VERTEX_MAGNITUDE = 1e6f;

// Why the record cannot become a mesh, or none: an array whose length is not a whole number of
// vertices, a vertex coordinate beyond MAX_VERTEX_MAGNITUDE, uvs or normals for another number of
// vertices, a sub-mesh that is not whole triangles, or an index outside the vertices. The text
// names the array, e.g. "vertices holds 10 numbers, not a multiple of 3".
std::optional<std::string> FindMeshProblem(const KelvoMesh& mesh);

}  // namespace Kelvo3D::Document
