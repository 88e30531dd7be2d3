#pragma once
// Single-record archives: how figures and scenes ride inside the packets' bytes fields. They are
// the scene document's own containers (KelvoSceneParser), one JSON entry named after the record's
// id, so a figure in a packet reads exactly as the same figure in a saved scene, with the same
// bounds on what reading it may cost.

#include "collab/packets/PacketRecords.h"
#include "document/KelvoSceneParser.h"

#include <concepts>
#include <optional>
#include <span>

namespace Kelvo3D::Collab {

template <typename T>
concept ArchivedRecord = Document::FigureRecord<T> || std::same_as<T, Document::KelvoScene>;

// Throws DocumentError for a record that JSON cannot carry (a non-finite number, bad UTF-8).
template <ArchivedRecord T>
Bytes PackRecord(const T& record) {
    if constexpr (std::same_as<T, Document::KelvoScene>) {
        return Document::KelvoSceneParser::Serialize(record);
    } else {
        return Document::KelvoSceneParser::Serialize(record.Id, record);
    }
}

// The record in an archive, or none when it holds no ".json" entry; throws DocumentError for
// bytes that are not an archive of such a record.
template <ArchivedRecord T>
std::optional<T> UnpackRecord(std::span<const std::uint8_t> bytes, const Document::ReadLimits& limits = {}) {
    if constexpr (std::same_as<T, Document::KelvoScene>) {
        return Document::KelvoSceneParser::Deserialize(bytes, limits);
    } else {
        return Document::KelvoSceneParser::Deserialize<T>(bytes, limits);
    }
}

}  // namespace Kelvo3D::Collab
