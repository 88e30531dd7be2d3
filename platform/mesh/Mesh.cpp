/*
 * Holds a mesh's vertices, optional per-vertex attributes and triangle lists, and derives bounds,
 * normals and tangents from them. Vertices come first: the other setters check their input against
 * the vertex count, and SetVertices drops what no longer fits. Changes to the geometry draw a new
 * version number, by which a holder can notice them. Tangents are built from normals and the first
 * UV set, so those must be in place before.
 */
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {
namespace {

// Versions are unique across meshes, so that a holder that swaps one mesh for another of the
// same version count still sees a change.
std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> next{1};
    // The atomic counter lets meshes on different threads draw numbers without getting the same
    // one twice.
    return next.fetch_add(1);
}

// An empty vector is accepted: it removes the attribute.
template <typename T>
void RequireLength(const std::vector<T>& attribute, std::size_t vertexCount, const char* what) {
    if (!attribute.empty() && attribute.size() != vertexCount)
        throw std::invalid_argument(std::string("Mesh::Set") + what + "(): " + std::to_string(attribute.size()) +
                                    " values for " + std::to_string(vertexCount) + " vertices");
}

}  // namespace

Mesh::Mesh() : _version(NextVersion()) {}

std::shared_ptr<Mesh> Mesh::Clone() const {
    auto copy = std::make_shared<Mesh>(*this);
    // The copied version would make the clone look like the same state of the same mesh, so it
    // gets its own.
    copy->_version = NextVersion();
    return copy;
}

void Mesh::Touch() { _version = NextVersion(); }

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    const std::size_t count = vertices.size();
    _vertices = std::move(vertices);
    auto fit = [count](auto& attribute) {
        // An attribute of the same length is kept as it is, so moving vertices without changing
        // their number leaves the old normals and tangents until they are recalculated.
        if (attribute.size() != count) attribute.clear();
    };
    fit(_normals);
    fit(_tangents);
    fit(_uv0);
    fit(_uv3);
    // One index out of range empties its whole sub-mesh, but the number of sub-meshes stays. Going
    // from 4 to 3 vertices clears {0,1,2, 0,2,3} and keeps {0,1,2}. Negative indices need no test,
    // since SetTriangles refuses them.
    for (auto& triangles : _subMeshes)
        if (std::any_of(triangles.begin(), triangles.end(), [count](int i) { return i >= static_cast<int>(count); }))
            triangles.clear();
    Touch();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    RequireLength(normals, _vertices.size(), "Normals");
    _normals = std::move(normals);
    Touch();
}

void Mesh::SetTangents(std::vector<Vector4> tangents) {
    RequireLength(tangents, _vertices.size(), "Tangents");
    _tangents = std::move(tangents);
    Touch();
}

void Mesh::SetUv0(std::vector<Vector2> uvs) {
    RequireLength(uvs, _vertices.size(), "Uv0");
    _uv0 = std::move(uvs);
    Touch();
}

void Mesh::SetUv3(std::vector<Vector2> uvs) {
    RequireLength(uvs, _vertices.size(), "Uv3");
    _uv3 = std::move(uvs);
    Touch();
}

void Mesh::SetSubMeshCount(int count) {
    if (count < 1) throw std::invalid_argument("Mesh::SetSubMeshCount(): a mesh has at least one sub-mesh");
    // Existing lists keep their content; shrinking drops the last ones and growing adds empty
    // ones.
    _subMeshes.resize(static_cast<std::size_t>(count));
    Touch();
}

// Returns a reference into the mesh, so copy the list if it must outlast a change to the
// sub-meshes.
const std::vector<int>& Mesh::Triangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= SubMeshCount())
        throw std::out_of_range("Mesh::Triangles(): no sub-mesh " + std::to_string(subMesh));
    return _subMeshes[static_cast<std::size_t>(subMesh)];
}

// The checks come before the move, so refused input leaves the mesh as it was. An empty list is
// valid and empties the sub-mesh.
void Mesh::SetTriangles(std::vector<int> triangles, int subMesh, bool recalculateBounds) {
    if (subMesh < 0 || subMesh >= SubMeshCount())
        throw std::out_of_range("Mesh::SetTriangles(): no sub-mesh " + std::to_string(subMesh));
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh::SetTriangles(): " + std::to_string(triangles.size()) +
                                    " indices is not a whole number of triangles");
    const int count = static_cast<int>(_vertices.size());
    for (int index : triangles)
        if (index < 0 || index >= count)
            throw std::invalid_argument("Mesh::SetTriangles(): index " + std::to_string(index) + " is out of range for " +
                                        std::to_string(count) + " vertices");
    _subMeshes[static_cast<std::size_t>(subMesh)] = std::move(triangles);
    // Bounds cover the vertices as a whole, not just those this sub-mesh uses.
    if (recalculateBounds) RecalculateBounds();
    Touch();
}

std::vector<int> Mesh::AllTriangles() const {
    std::vector<int> all;
    all.reserve(IndexCount());
    // Indices need no offset when joined, because the sub-meshes share one vertex list.
    for (const auto& triangles : _subMeshes) all.insert(all.end(), triangles.begin(), triangles.end());
    return all;
}

std::size_t Mesh::IndexCount() const {
    std::size_t count = 0;
    for (const auto& triangles : _subMeshes) count += triangles.size();
    return count;
}

void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _tangents.clear();
    _uv0.clear();
    _uv3.clear();
    // One empty sub-mesh remains, which keeps the rule SetSubMeshCount enforces and lets
    // SetTriangles(…, 0) work straight away.
    _subMeshes.assign(1, {});
    _bounds = Bounds{};
    Touch();
}

// Does not draw a new version itself; SetTriangles does so after calling it.
void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        // Without this case the infinities below would end up in the bounds as NaN.
        _bounds = Bounds{};
        return;
    }
    Vector3 lo(std::numeric_limits<float>::infinity());
    Vector3 hi(-std::numeric_limits<float>::infinity());
    for (const Vector3& v : _vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    _bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> normals(_vertices.size(), Vector3(0.0f));
    for (const auto& triangles : _subMeshes)
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // Left-handed winding: clockwise seen from the front, hence (b-a) x (c-a) points out.
            const Vector3 face = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
    for (Vector3& n : normals) {
        const float length = glm::length(n);
        // Vertices used by no triangle, or only by ones without area, keep a zero normal instead
        // of NaN.
        n = length > 0.0f ? n / length : Vector3(0.0f);
    }
    _normals = std::move(normals);
    Touch();
}

void Mesh::RecalculateTangents() {
    const std::size_t count = _vertices.size();
    // Without UVs or normals for each vertex there is nothing to build on, so old tangents are
    // removed rather than left stale.
    if (_uv0.size() != count || _normals.size() != count) {
        _tangents.clear();
        Touch();
        return;
    }
    std::vector<Vector3> tan(count, Vector3(0.0f)), bitan(count, Vector3(0.0f));
    for (const auto& triangles : _subMeshes)
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            const Vector3 e1 = _vertices[i1] - _vertices[i0], e2 = _vertices[i2] - _vertices[i0];
            const Vector2 d1 = _uv0[i1] - _uv0[i0], d2 = _uv0[i2] - _uv0[i0];
            // Solves for the directions in which u and v grow across the triangle. With edges
            // along x and y and UV steps (1,0) and (0,1), det is 1, sdir is the x edge and tdir
            // the y edge.
            const float det = d1.x * d2.y - d2.x * d1.y;
            // Triangles whose UVs collapse to a line or a point have no such directions and would
            // divide by zero.
            if (std::abs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            const Vector3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            const Vector3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            for (int i : {i0, i1, i2}) {
                tan[i] += sdir;
                bitan[i] += tdir;
            }
        }
    // The default stays for vertices that gather no usable direction, so each one still has a unit
    // tangent.
    std::vector<Vector4> tangents(count, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3& n = _normals[i];
        // Removes the part along the normal, so the tangent lies in the surface even after
        // averaging over several triangles.
        Vector3 t = tan[i] - n * glm::dot(n, tan[i]);
        const float length = glm::length(t);
        if (length < 1e-12f) continue;
        t /= length;
        // Records the handedness, so that cross(n, t) * w points along the v direction; mirrored
        // UVs flip it. In the example above, with normal (0,0,-1), the cross product is (0,-1,0)
        // against a bitangent of (0,1,0), so w is -1.
        const float w = glm::dot(glm::cross(n, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vector4(t, w);
    }
    _tangents = std::move(tangents);
    Touch();
}

}  // namespace Kelvo3D::Platform
