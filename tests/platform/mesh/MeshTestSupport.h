#pragma once
// Whole-mesh properties the generator and builder tests check: enclosed volume (which is
// positive only when every triangle faces out) and watertightness by position.

#include <map>
#include <tuple>

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Platform::MeshTest {

inline Vector3 FaceNormal(const Mesh& mesh, int triangle) {
    const auto all = mesh.AllTriangles();
    const auto& v = mesh.Vertices();
    const Vector3 a = v[all[3 * triangle]], b = v[all[3 * triangle + 1]], c = v[all[3 * triangle + 2]];
    return glm::normalize(glm::cross(b - a, c - a));
}

// Divergence theorem over the triangles: the enclosed volume when they all face out.
inline double SignedVolume(const Mesh& mesh) {
    const auto all = mesh.AllTriangles();
    const auto& v = mesh.Vertices();
    double volume = 0.0;
    for (std::size_t t = 0; t + 2 < all.size(); t += 3) {
        const glm::dvec3 a(v[all[t]]), b(v[all[t + 1]]), c(v[all[t + 2]]);
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

// Every edge, taken between positions (not indices, so flat-shaded seams count), is used once
// in each direction by triangles of area: the surface is closed and consistently wound.
inline bool ClosedAndConsistent(const Mesh& mesh) {
    using Key = std::tuple<float, float, float, float, float, float>;
    std::map<Key, int> edges;
    const auto all = mesh.AllTriangles();
    const auto& v = mesh.Vertices();
    for (std::size_t t = 0; t + 2 < all.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const Vector3 p = v[all[t + e]], q = v[all[t + (e + 1) % 3]];
            edges[{p.x, p.y, p.z, q.x, q.y, q.z}] += 1;
        }
    for (const auto& [key, count] : edges) {
        const auto& [px, py, pz, qx, qy, qz] = key;
        const auto reverse = edges.find({qx, qy, qz, px, py, pz});
        if (reverse == edges.end() || reverse->second != count) return false;
    }
    return !edges.empty();
}

}  // namespace Kelvo3D::Platform::MeshTest
