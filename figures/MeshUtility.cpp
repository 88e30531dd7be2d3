#include "figures/MeshUtility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/math/Math.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector3;

// Positions equal under the host's equality (squared distance below 1e-10, i.e. closer than
// 1e-5) fall into the same or a neighbouring cell of this size.
constexpr float CELL = 1e-3f;

struct CellKey {
    long long X, Y, Z;
    bool operator==(const CellKey&) const = default;
};

struct CellHash {
    std::size_t operator()(const CellKey& k) const noexcept {
        return static_cast<std::size_t>(k.X * 73856093LL ^ k.Y * 19349663LL ^ k.Z * 83492791LL);
    }
};

struct TriangleHash {
    std::size_t operator()(const std::array<int, 3>& t) const noexcept {
        std::size_t h = 0;
        for (int v : t) h = h * 1000003u ^ static_cast<std::size_t>(static_cast<unsigned>(v));
        return h;
    }
};

CellKey CellOf(const Vector3& p) {
    return {static_cast<long long>(std::floor(p.x / CELL)), static_cast<long long>(std::floor(p.y / CELL)),
            static_cast<long long>(std::floor(p.z / CELL))};
}

bool Connected(const int* a, const int* b, const std::vector<Vector3>& vertices, const std::vector<Vector3>& normals) {
    for (int i = 0; i < 3; ++i) {
        if (a[i] < 0) return false;
        for (int j = 0; j < 3; ++j) {
            if (b[j] < 0) return false;
            if (Platform::VectorsEqual(vertices[a[i]], vertices[b[j]]) &&
                glm::dot(normals[a[i]], normals[b[j]]) > MeshUtility::LIMIT_ANGLE)
                return true;
        }
    }
    return false;
}

}  // namespace

void MeshUtility::GetConnectedTriangles(const std::array<int, 3>& picked, std::vector<int>& triangles,
                                        const std::vector<Vector3>& vertices, const std::vector<Vector3>& normals,
                                        std::vector<int>& connected) {
    if (normals.size() != vertices.size()) return;
    // Triangles by the cells of their vertices, so that the search looks only at neighbours
    // instead of every triangle for every step.
    std::unordered_map<CellKey, std::vector<int>, CellHash> byCell;
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    for (int t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const int v = triangles[3 * t + k];
            if (v >= 0 && v < static_cast<int>(vertices.size())) byCell[CellOf(vertices[v])].push_back(t);
        }

    // Each triangle once, in the order found; a set keeps the check constant-time (a scan of the
    // list made large regions quadratic).
    std::unordered_set<std::array<int, 3>, TriangleHash> found;
    auto append = [&](const std::array<int, 3>& tri) {
        if (found.insert(tri).second) connected.insert(connected.end(), tri.begin(), tri.end());
    };

    // Depth first with an explicit stack: a large mesh must not exhaust the call stack.
    std::vector<std::array<int, 3>> stack{picked};
    std::vector<int> candidates;
    std::vector<std::array<int, 3>> next;
    while (!stack.empty()) {
        const std::array<int, 3> current = stack.back();
        stack.pop_back();
        append(current);
        candidates.clear();
        for (int k = 0; k < 3; ++k) {
            if (current[k] < 0 || current[k] >= static_cast<int>(vertices.size())) continue;
            const CellKey c = CellOf(vertices[current[k]]);
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy)
                    for (long long dz = -1; dz <= 1; ++dz) {
                        auto it = byCell.find({c.X + dx, c.Y + dy, c.Z + dz});
                        if (it != byCell.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
                    }
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        // Pushed in reverse so that the lowest index is explored first, as a scan in order would.
        next.clear();
        for (int t : candidates) {
            int* tri = &triangles[3 * t];
            if (!Connected(current.data(), tri, vertices, normals)) continue;
            next.push_back({tri[0], tri[1], tri[2]});
            tri[0] = tri[1] = tri[2] = -1;
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack.push_back(*it);
    }
}

std::shared_ptr<Platform::Mesh> MeshExtension::Clone(const Platform::Mesh* mesh) {
    if (!mesh) return nullptr;
    auto copy = std::make_shared<Platform::Mesh>();
    copy->Name = mesh->Name;
    copy->SetVertices(mesh->Vertices());
    copy->SetTriangles(mesh->AllTriangles());
    copy->SetNormals(mesh->Normals());
    copy->SetUv0(mesh->Uv0());
    copy->SetUv3(mesh->Uv3());
    return copy;
}

void MeshExtension::CopyFrom(Platform::Mesh& mesh, const Platform::Mesh& source) {
    mesh.Clear();
    mesh.SetVertices(source.Vertices());
    mesh.SetTriangles(source.AllTriangles(), 0, false);
    mesh.SetNormals(source.Normals());
    mesh.SetUv0(source.Uv0());
    mesh.SetUv3(source.Uv3());
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    mesh.RecalculateTangents();
}

}  // namespace Kelvo3D::Figures
