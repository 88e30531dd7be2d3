#pragma once
// The root record of a scene document: the scene's identity and every figure in it, by kind.

#include "document/KelvoAssetObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvo3D::Document {

struct KelvoScene {
    // The schema this program writes into scenes it captures.
    static constexpr std::int32_t CURRENT_SCHEMA = 1;

    std::int32_t Schema = 0;
    std::string Id;              // GUID text
    std::string Title;           // empty for a scene never saved
    std::string PreviewImageId;  // Id + "_preview" in captured scenes
    std::vector<KelvoPrimitiveObject> KelvoPrimitives;
    std::vector<KelvoSketchObject> KelvoSketches;
    std::vector<KelvoModelObject> KelvoModels;

    bool operator==(const KelvoScene&) const = default;
};

}  // namespace Kelvo3D::Document
