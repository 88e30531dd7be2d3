#pragma once
// Records of the material catalogue file. They follow the document's JSON rules so the same reader
// and writer serve them.

#include "document/KelvoMaterialType.h"

#include <string>
#include <vector>

namespace Kelvo3D::Document {

struct MaterialData {
    KelvoMaterialType Id = KelvoMaterialType::Brick;
    std::string Material;
    bool Use = false;

    bool operator==(const MaterialData&) const = default;
};

struct ColorData {
    KelvoMaterialType Id = KelvoMaterialType::Brick;
    std::string Color;
    bool Use = false;

    bool operator==(const ColorData&) const = default;
};

struct FigureMaterialData {
    std::vector<MaterialData> Materials;
    std::vector<ColorData> Colors;

    bool operator==(const FigureMaterialData&) const = default;
};

}  // namespace Kelvo3D::Document
