/*
 * Turns live meshes and transforms into flat number records and back. On the way out a mesh is
 * refreshed and its vectors are unrolled into float arrays; on the way in the record is checked
 * first, then a new mesh is built and its derived data computed again. Transforms are copied field
 * by field.
 */
#include "document/KelvoSceneFormatHelper.h"

#include "document/DocumentError.h"

namespace Kelvo3D::Document {

using Platform::Vector2;
using Platform::Vector3;

// Changes the caller's mesh: its normals, tangents and bounds are recomputed in place, though of
// these only the normals reach the record. Vectors are unrolled in order, so 4 vertices give 12
// floats, and 4 UVs give 8.
KelvoRenderer KelvoSceneFormatHelper::GetKelvoRenderer(Platform::Mesh& mesh) {
    mesh.RecalculateNormals();
    mesh.RecalculateTangents();
    mesh.RecalculateBounds();

    KelvoRenderer renderer;
    KelvoMesh& record = renderer.Mesh;
    record.Name = mesh.Name;
    record.Vertices.reserve(mesh.Vertices().size() * 3);
    for (const Vector3& v : mesh.Vertices()) record.Vertices.insert(record.Vertices.end(), {v.x, v.y, v.z});
    // Each submesh gets an entry, even an empty one, so a list's position in record.Triangles
    // stays its submesh index when MeshFromRecord reads it.
    for (int sub = 0; sub < mesh.SubMeshCount(); ++sub) {
        const auto& indices = mesh.Triangles(sub);
        record.Triangles.push_back(KelvoTriangle{{indices.begin(), indices.end()}});
    }
    record.Uvs.reserve(mesh.Uv0().size() * 2);
    for (const Vector2& uv : mesh.Uv0()) record.Uvs.insert(record.Uvs.end(), {uv.x, uv.y});
    record.Normals.reserve(mesh.Normals().size() * 3);
    for (const Vector3& n : mesh.Normals()) record.Normals.insert(record.Normals.end(), {n.x, n.y, n.z});
    return renderer;
}

std::shared_ptr<Platform::Mesh> KelvoSceneFormatHelper::MeshFromRecord(const KelvoMesh& record) {
    // Must come first: the loops below index the arrays by vertex count without checking bounds.
    if (auto problem = FindMeshProblem(record)) throw DocumentError("mesh record: " + *problem);
    const std::size_t count = record.Vertices.size() / 3;

    auto mesh = std::make_shared<Platform::Mesh>();
    mesh->Name = record.Name;
    std::vector<Vector3> vertices(count);
    for (std::size_t i = 0; i < count; ++i)
        vertices[i] = {record.Vertices[3 * i], record.Vertices[3 * i + 1], record.Vertices[3 * i + 2]};
    mesh->SetVertices(std::move(vertices));
    // A record without triangle lists still gives a mesh with one submesh; three lists give three.
    mesh->SetSubMeshCount(std::max<int>(1, static_cast<int>(record.Triangles.size())));
    for (std::size_t sub = 0; sub < record.Triangles.size(); ++sub)
        mesh->SetTriangles({record.Triangles[sub].Triangles.begin(), record.Triangles[sub].Triangles.end()},
                           static_cast<int>(sub), false);
    // UVs are optional. When present they hold two floats per vertex, so vertex 3 reads elements 6
    // and 7.
    if (!record.Uvs.empty()) {
        std::vector<Vector2> uvs(count);
        for (std::size_t i = 0; i < count; ++i) uvs[i] = {record.Uvs[2 * i], record.Uvs[2 * i + 1]};
        mesh->SetUv0(std::move(uvs));
    }
    // Stored normals are replaced by freshly computed ones, as the record's contract says.
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    mesh->RecalculateBounds();
    return mesh;
}

void KelvoSceneFormatHelper::SetMeshAndMaterials(const KelvoRenderer& renderer, Platform::MeshFilter& meshFilter) {
    // The mesh is built before the filter is touched, so a bad record throws and leaves the
    // filter's current mesh in place.
    meshFilter.SetSharedMesh(MeshFromRecord(renderer.Mesh));
}

KelvoTransform KelvoSceneFormatHelper::GetKelvoTransform(const Platform::Transform& transform) {
    return GetKelvoTransform(transform.Position(), transform.EulerAngles(), transform.LossyScale());
}

KelvoTransform KelvoSceneFormatHelper::GetKelvoTransform(const Vector3& position, const Vector3& eulerAngles,
                                                         const Vector3& scale) {
    return KelvoTransform{ToFloat3(position), ToFloat3(eulerAngles), ToFloat3(scale)};
}

// LocalPosition and LocalRotation carry world values despite their names, matching what
// GetKelvoTransform stores.
void KelvoSceneFormatHelper::SetTransform(const KelvoTransform& record, Platform::Transform& transform) {
    transform.SetPosition(ToVector(record.LocalPosition));
    transform.SetEulerAngles(ToVector(record.LocalRotation));
    transform.SetLocalScale(ToVector(record.LocalScale));
}

}  // namespace Kelvo3D::Document
