#pragma once
// A packet as JSON text, for people and tools: the trigger record of its code as an object whose
// keys are the record's field names, holding the fields the wire holds (a number at 0, an empty
// string or list are left out as the wire leaves them out), e.g.
// {"Id": "…", "Location": {"X": 1, "Z": -2}}. A bytes field that holds a single-record archive
// shows as that record's document JSON; a number that is not finite as "NaN", "Infinity" or
// "-Infinity". A code whose events carry no content (DeselectAllFigures) shows as null.

#include "collab/net/NetRecords.h"
#include "collab/packets/PacketSerializer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Kelvo3D::Collab {

// Throws PacketError for content that does not decode as the code's trigger, including an archive
// inside it that does not read; the message names the field.
std::string PacketToJson(PacketCode code, std::span<const std::uint8_t> content, const PacketLimits& limits = {});

// The content of a packet of code from its JSON form, or none for a code whose events carry none.
// Throws PacketError for text that is not that form: bad JSON, an unknown key, a value of the
// wrong kind, a number outside the field's range, a record that does not read.
std::optional<Bytes> PacketFromJson(PacketCode code, std::string_view json);

}  // namespace Kelvo3D::Collab
