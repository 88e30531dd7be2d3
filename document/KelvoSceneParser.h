#pragma once
// The scene document container and the single-figure container: a ZIP archive holding one deflated
// UTF-8 JSON entry named after the record's id plus ".json". The name is never a path: of an id,
// bytes other than letters, digits, '-' and '_' become '_', and only its first 200 bytes name the
// entry. Scenes are saved and synced this way; figure containers travel in the create and
// duplicate packets of collaboration. Saved containers are deflated at level 5; a scene handed to
// a joining player at once may be deflated at level 1 (see Packing): any reader reads both.
//
// Reading treats the bytes as hostile: the archive is read from memory, never extracted; every
// entry is inflated completely (so damaged entries are found through their CRC) with its size, the
// archive's total and the inflate ratio bounded while inflating; entry names are only compared,
// never used as paths. Each entry whose name ends in exactly ".json" is parsed, and the last one
// wins. Failures throw DocumentError; an archive without such an entry is not a failure.

#include "document/DocumentJson.h"
#include "document/KelvoAssetObject.h"
#include "document/KelvoScene.h"
#include "document/ReadLimits.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Kelvo3D::Document {

template <typename T>
concept FigureRecord =
    std::same_as<T, KelvoPrimitiveObject> || std::same_as<T, KelvoSketchObject> || std::same_as<T, KelvoModelObject>;

class KelvoSceneParser {
public:
    KelvoSceneParser() = delete;

    // How hard the entry is deflated. A large scene spends most of its writing time in deflate:
    // for one that crosses the network once, at once, level 1 takes about a third of the time of
    // level 5 for a container a few percent larger.
    enum class Packing { ForKeeping, ForHandingOver };

    // The container of a scene, its entry named after scene.Id (".json" for an empty id).
    static std::vector<std::uint8_t> Serialize(const KelvoScene& scene, Packing packing = Packing::ForKeeping);

    // The scene in a container, or none when no entry's name ends in ".json".
    static std::optional<KelvoScene> Deserialize(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

    // The container of one figure record, its entry named after id.
    template <FigureRecord T>
    static std::vector<std::uint8_t> Serialize(std::string_view id, const T& record);

    // The figure record of type T in a container, or none when no entry's name ends in ".json".
    template <FigureRecord T>
    static std::optional<T> Deserialize(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});
};

}  // namespace Kelvo3D::Document
