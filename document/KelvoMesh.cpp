#include "document/KelvoMesh.h"

namespace Kelvo3D::Document {

namespace {

std::optional<std::string> CheckMultiple(const char* name, std::size_t count, std::size_t per) {
    if (count % per == 0) {
        return std::nullopt;
    }
    return std::string(name) + " holds " + std::to_string(count) + " numbers, not a multiple of " +
           std::to_string(per);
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
    const auto vertexCount = static_cast<std::int64_t>(mesh.Vertices.size() / 3);
    for (std::size_t s = 0; s < mesh.Triangles.size(); ++s) {
        const std::vector<std::int32_t>& indices = mesh.Triangles[s].Triangles;
        const std::string name = "triangles[" + std::to_string(s) + "].triangles";
        if (auto problem = CheckMultiple(name.c_str(), indices.size(), 3)) {
            return problem;
        }
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] < 0 || indices[i] >= vertexCount) {
                return name + "[" + std::to_string(i) + "] = " + std::to_string(indices[i]) +
                       " is not one of the " + std::to_string(vertexCount) + " vertices";
            }
        }
    }
    return std::nullopt;
}

}  // namespace Kelvo3D::Document
