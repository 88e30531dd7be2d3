/*
 * Gathers vertices in parallel arrays and triangles in one index list per sub-mesh, then copies
 * both into a Mesh. Quads, flat triangles and appended meshes all go through AddVertex and
 * AddTriangle, so the arrays stay equally long and every stored index names a vertex. Building
 * leaves the builder unchanged, so more can be added and built again until Clear resets it.
 */
#include "platform/mesh/MeshBuilder.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {
namespace {

// A degenerate or overflowing triangle gives a zero vector instead of NaN, since a NaN length also
// fails the comparison. For (0,0,0), (0,0,1), (1,0,0) the cross product is (0,1,0), so the face
// points up.
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    return length > 0.0f && std::isfinite(length) ? n / length : Vector3(0.0f);
}

}  // namespace

int MeshBuilder::AddVertex(const Vector3& position, const Vector3& normal, const Vector2& uv0) {
    _vertices.push_back(position);
    _normals.push_back(normal);
    _uv0.push_back(uv0);
    // A zero placeholder keeps _uv3 aligned with the other arrays; the overload below overwrites
    // it.
    _uv3.emplace_back(0.0f);
    return static_cast<int>(_vertices.size()) - 1;
}

int MeshBuilder::AddVertex(const Vector3& position, const Vector3& normal, const Vector2& uv0, const Vector2& uv3) {
    const int index = AddVertex(position, normal, uv0);
    _uv3.back() = uv3;
    _hasUv3 = true;
    return index;
}

void MeshBuilder::AddTriangle(int a, int b, int c, int subMesh) {
    const int count = VertexCount();
    for (int index : {a, b, c})
        if (index < 0 || index >= count)
            throw std::out_of_range("MeshBuilder::AddTriangle(): index " + std::to_string(index) + " names none of " +
                                    std::to_string(count) + " vertices");
    if (subMesh < 0) throw std::out_of_range("MeshBuilder::AddTriangle(): sub-mesh " + std::to_string(subMesh));
    // Both checks come first, so a throw leaves the lists as they were. Growing from one list for
    // sub-mesh 3 gives four, with 1 and 2 left empty.
    if (subMesh >= SubMeshCount()) _subMeshes.resize(static_cast<std::size_t>(subMesh) + 1);
    auto& triangles = _subMeshes[static_cast<std::size_t>(subMesh)];
    triangles.insert(triangles.end(), {a, b, c});
}

int MeshBuilder::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                         const std::array<Vector2, 4>& uvs, int subMesh) {
    // Both halves vote so that a slightly bent quad still gets one sensible normal.
    const Vector3 sum = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
    const float length = glm::length(sum);
    const Vector3 normal = length > 0.0f && std::isfinite(length) ? sum / length : Vector3(0.0f);
    const int first = AddVertex(a, normal, uvs[0]);
    AddVertex(b, normal, uvs[1]);
    AddVertex(c, normal, uvs[2]);
    AddVertex(d, normal, uvs[3]);
    // The quad is cut along a–c: with first = 8 the triangles are (8, 9, 10) and (8, 10, 11).
    AddTriangle(first, first + 1, first + 2, subMesh);
    AddTriangle(first, first + 2, first + 3, subMesh);
    return first;
}

int MeshBuilder::AddFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c,
                                 const std::array<Vector2, 3>& uvs, int subMesh) {
    const Vector3 normal = FaceNormal(a, b, c);
    const int first = AddVertex(a, normal, uvs[0]);
    AddVertex(b, normal, uvs[1]);
    AddVertex(c, normal, uvs[2]);
    AddTriangle(first, first + 1, first + 2, subMesh);
    return first;
}

void MeshBuilder::Append(const Mesh& mesh, const Matrix4& transform, int targetSubMesh) {
    const int offset = VertexCount();
    const glm::mat3 linear(transform);
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // (1,1,0) into (0.5,1,0) before renormalising. A singular matrix gives non-finite values,
    // which the length check below turns into zero normals.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    // A negative determinant, such as -1 for scale (-1,1,1), would flip the computed face normals,
    // hence the swapped last two indices below.
    const bool mirrors = glm::determinant(linear) < 0.0f;

    const auto& vertices = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uv0 = mesh.Uv0();
    const auto& uv3 = mesh.Uv3();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Vector3 normal(0.0f);
        if (i < normals.size()) {
            const Vector3 n = normalMatrix * normals[i];
            const float length = glm::length(n);
            if (length > 0.0f && std::isfinite(length)) normal = n / length;
        }
        const Vector3 position(transform * Vector4(vertices[i], 1.0f));
        const Vector2 uv = i < uv0.size() ? uv0[i] : Vector2(0.0f);
        // The overload is chosen by what the source has, so a mesh without uv3 does not switch the
        // set on for the result.
        if (i < uv3.size())
            AddVertex(position, normal, uv, uv3[i]);
        else
            AddVertex(position, normal, uv);
    }
    for (int subMesh = 0; subMesh < mesh.SubMeshCount(); ++subMesh) {
        const auto& triangles = mesh.Triangles(subMesh);
        const int target = targetSubMesh >= 0 ? targetSubMesh : subMesh;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            if (mirrors)
                AddTriangle(offset + triangles[t], offset + triangles[t + 2], offset + triangles[t + 1], target);
            else
                AddTriangle(offset + triangles[t], offset + triangles[t + 1], offset + triangles[t + 2], target);
        }
    }
}

std::size_t MeshBuilder::TriangleCount() const {
    std::size_t count = 0;
    for (const auto& triangles : _subMeshes) count += triangles.size() / 3;
    return count;
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = std::move(name);
    BuildInto(*mesh);
    return mesh;
}

// Order matters: vertices go in before attributes, whose length must match, and before triangles,
// whose indices are checked against them. Clearing first drops old content, including a uv3 set
// that this builder may not replace.
void MeshBuilder::BuildInto(Mesh& mesh) const {
    mesh.Clear();
    mesh.SetVertices(_vertices);
    mesh.SetNormals(_normals);
    mesh.SetUv0(_uv0);
    if (_hasUv3) mesh.SetUv3(_uv3);
    mesh.SetSubMeshCount(SubMeshCount());
    // Bounds are skipped per sub-mesh and computed once at the end.
    for (int subMesh = 0; subMesh < SubMeshCount(); ++subMesh)
        mesh.SetTriangles(_subMeshes[static_cast<std::size_t>(subMesh)], subMesh, false);
    mesh.RecalculateBounds();
}

void MeshBuilder::Clear() {
    _vertices.clear();
    _normals.clear();
    _uv0.clear();
    _uv3.clear();
    _hasUv3 = false;
    _subMeshes.assign(1, {});
}

}  // namespace Kelvo3D::Platform
