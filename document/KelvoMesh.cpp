/*
 * Checks the flat arrays of a mesh record and returns a text for the first problem found, or
 * nothing when there is none. Array lengths are checked first, because the vertex count derived
 * from them then bounds the uvs, normals and triangle indices.
 */
#include "document/KelvoMesh.h"

#include <charconv>
#include <cmath>

namespace Kelvo3D::Document {

namespace {

// An empty array passes, as 0 is a multiple of any count; per must not be 0.
std::optional<std::string> CheckMultiple(const char* name, std::size_t count, std::size_t per) {
    if (count % per == 0) {
        return std::nullopt;
    }
    return std::string(name) + " holds " + std::to_string(count) + " numbers, not a multiple of " +
           std::to_string(per);
}

// to_chars writes no terminator, so the end pointer sets the length; the shortest text of a float
// always fits in 32 characters.
std::string FloatText(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

std::optional<std::string> FindMeshProblem(const KelvoMesh& mesh) {
    if (auto problem = CheckMultiple("vertices", mesh.Vertices.size(), 3)) {
        return problem;
    }
    if (auto problem = CheckMultiple("normals", mesh.Normals.size(), 3)) {
        return problem;
    }
    if (auto problem = CheckMultiple("uvs", mesh.Uvs.size(), 2)) {
        return problem;
    }
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        // The negated <= also catches NaN, which a plain > would let through.
        if (!(std::fabs(mesh.Vertices[i]) <= MAX_VERTEX_MAGNITUDE)) {
            return "vertices[" + std::to_string(i) + "] = " + FloatText(mesh.Vertices[i]) + " lies beyond ±" +
                   FloatText(MAX_VERTEX_MAGNITUDE);
        }
    }
    // A mesh carries uvs and normals for every vertex or not at all; the renderer reads them by
    // vertex index, so a shorter array would be read past its end.
    const std::size_t vertices = mesh.Vertices.size() / 3;
    // Exact division, given the length checks above: 9 vertex numbers make 3 vertices, so uvs must
    // hold 0 or 6 numbers.
    if (!mesh.Uvs.empty() && mesh.Uvs.size() / 2 != vertices) {
        return "uvs hold " + std::to_string(mesh.Uvs.size() / 2) + " coordinates for " +
               std::to_string(vertices) + " vertices";
    }
    if (!mesh.Normals.empty() && mesh.Normals.size() / 3 != vertices) {
        return "normals hold " + std::to_string(mesh.Normals.size() / 3) + " normals for " +
               std::to_string(vertices) + " vertices";
    }
    const auto vertexCount = static_cast<std::int64_t>(vertices);
    for (std::size_t s = 0; s < mesh.Triangles.size(); ++s) {
        const std::vector<std::int32_t>& indices = mesh.Triangles[s].Triangles;
        const std::string name = "triangles[" + std::to_string(s) + "].triangles";
        if (auto problem = CheckMultiple(name.c_str(), indices.size(), 3)) {
            return problem;
        }
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // With 12 vertex numbers, indices 0 to 3 pass while -1 and 4 are reported; an empty
            // sub-mesh passes.
            if (indices[i] < 0 || indices[i] >= vertexCount) {
                return name + "[" + std::to_string(i) + "] = " + std::to_string(indices[i]) +
                       " is not one of the " + std::to_string(vertexCount) + " vertices";
            }
        }
    }
    return std::nullopt;
}

}  // namespace Kelvo3D::Document
