#pragma once
// The look of a figure: a texture material (0-31) or a plain colour (100-108). The values are
// fixed by the documents already written, hence the gaps (there is no 2). Like every enumeration
// in a document, an unlisted value read from a file is kept as read.

#include <cstdint>

namespace Kelvo3D::Document {

enum class KelvoMaterialType : std::int32_t {
    Brick = 0,
    EggShell = 1,
    Metal = 3,
    Water = 4,
    Wood = 5,
    Ceramic = 6,
    Plastic = 7,
    Curriculum_Pancam = 30,
    Curriculum_Rat = 31,
    Color = 100,
    Color1 = 101,
    Color2 = 102,
    Color3 = 103,
    Color4 = 104,
    Color5 = 105,
    Color6 = 106,
    Color7 = 107,
    Color8 = 108,
};

// Whether a value is one of the listed materials; documents and packets may hold any number.
constexpr bool IsListedMaterialType(KelvoMaterialType material) {
    const auto value = static_cast<std::int32_t>(material);
    return (value >= 0 && value <= 7 && value != 2) || value == 30 || value == 31 || (value >= 100 && value <= 108);
}

}  // namespace Kelvo3D::Document
