#pragma once
// Conversions between live meshes and transforms and their document records.

#include <memory>

#include "document/KelvoRenderer.h"
#include "document/KelvoTransform.h"
#include "platform/host/Transform.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshFilter.h"

namespace Kelvo3D::Document {

class KelvoSceneFormatHelper {
public:
    // The mesh record of `mesh` (normals, tangents and bounds are recomputed on it first);
    // `materials` stays empty.
    static KelvoRenderer GetKelvoRenderer(Platform::Mesh& mesh);
    // A new mesh from the record. Throws DocumentError naming the array when the record's
    // arrays disagree (lengths that are not whole vertices, indices outside the vertices, an
    // attribute of another vertex count), so a bad record never becomes a broken mesh.
    static std::shared_ptr<Platform::Mesh> MeshFromRecord(const KelvoMesh& record);
    static void SetMeshAndMaterials(const KelvoRenderer& renderer, Platform::MeshFilter& meshFilter);

    static KelvoTransform GetKelvoTransform(const Platform::Transform& transform);
    static KelvoTransform GetKelvoTransform(const Platform::Vector3& position, const Platform::Vector3& eulerAngles,
                                            const Platform::Vector3& scale);
    // World position, world Euler angles and local scale from the record.
    static void SetTransform(const KelvoTransform& record, Platform::Transform& transform);

    static Platform::Vector3 ToVector(const Float3& value) { return {value[0], value[1], value[2]}; }
    static Float3 ToFloat3(const Platform::Vector3& value) { return {value.x, value.y, value.z}; }
};

}  // namespace Kelvo3D::Document
