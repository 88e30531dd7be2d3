#pragma once
// Mesh copies and the search for the polygon a face edit moves.

#include <array>
#include <memory>
#include <vector>

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Figures {

class MeshUtility {
public:
    // Two triangles belong to one polygon when they share a vertex position whose normals agree
    // above this dot product.
    static constexpr float LIMIT_ANGLE = 0.8f;

    // Appends to `connected` (three indices per triangle) the picked triangle and every triangle
    // reachable from it through shared positions with agreeing normals, depth first. `triangles`
    // is a working copy: visited triangles are overwritten with -1.
    static void GetConnectedTriangles(const std::array<int, 3>& picked, std::vector<int>& triangles,
                                      const std::vector<Platform::Vector3>& vertices,
                                      const std::vector<Platform::Vector3>& normals, std::vector<int>& connected);
};

class MeshExtension {
public:
    // A new mesh with the name, vertices, all triangles as one sub-mesh, normals, uv0 and uv3.
    static std::shared_ptr<Platform::Mesh> Clone(const Platform::Mesh* mesh);
    // Replaces `mesh`'s content (not its name) by `source`'s, then recomputes bounds, normals, tangents.
    static void CopyFrom(Platform::Mesh& mesh, const Platform::Mesh& source);
};

}  // namespace Kelvo3D::Figures
