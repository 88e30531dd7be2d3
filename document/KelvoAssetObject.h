#pragma once
// The figure records of a document. A derived record's JSON object holds the base record's keys
// first, then its own; nothing in the document says which kind a record is, the array it stands in
// (or the caller of a figure container) decides.

#include "document/KelvoMaterialType.h"
#include "document/KelvoPrimitiveType.h"
#include "document/KelvoRenderer.h"
#include "document/KelvoTransform.h"

#include <cstdint>
#include <string>

namespace Kelvo3D::Document {

// Base of every figure record.
struct KelvoAssetObject {
    std::string Id;  // GUID text
    KelvoMaterialType MaterialType = KelvoMaterialType::Brick;
    KelvoTransform Transform;
    KelvoRenderer Renderer;
    bool Selected = false;               // whether a player held the figure when it was recorded
    std::int32_t SelectedByPlayerId = 0;  // that player; -1 for nobody
    std::string GroupId;                 // GUID text; empty when not grouped

    bool operator==(const KelvoAssetObject&) const = default;
};

// Common base of the figures made in the designer (primitives and sketches); no fields of its own.
struct KelvoFigureObject : KelvoAssetObject {
    bool operator==(const KelvoFigureObject&) const = default;
};

struct KelvoPrimitiveObject : KelvoFigureObject {
    Document::KelvoPrimitiveType KelvoPrimitiveType = Document::KelvoPrimitiveType::Cube;

    bool operator==(const KelvoPrimitiveObject&) const = default;
};

struct KelvoSketchObject : KelvoFigureObject {
    bool operator==(const KelvoSketchObject&) const = default;
};

struct KelvoModelObject : KelvoAssetObject {
    std::int32_t ModelType = 0;

    bool operator==(const KelvoModelObject&) const = default;
};

}  // namespace Kelvo3D::Document
