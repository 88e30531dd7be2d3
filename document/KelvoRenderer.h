#pragma once
// What a figure shows: its mesh, plus a materials list that is part of the schema but left empty
// by every writer and ignored by every reader of figures.

#include "document/KelvoMaterial.h"
#include "document/KelvoMesh.h"

#include <vector>

namespace Kelvo3D::Document {

struct KelvoRenderer {
    KelvoMesh Mesh;
    std::vector<KelvoMaterial> Materials;

    bool operator==(const KelvoRenderer&) const = default;
};

}  // namespace Kelvo3D::Document
