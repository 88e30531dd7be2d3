#pragma once
// kelvo-doc's packet commands: a collaboration packet's content shown as JSON and made from it.
// main.cpp reads and writes the files; these say what the bytes mean.

#include "collab/net/NetRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::DocTool {

// A code given as its number ("17") or its name ("TransformFigure"); none for anything else.
std::optional<Collab::PacketCode> ParsePacketCode(std::string_view text);

// "packet 17 (TransformFigure)", the way errors name a packet.
std::string PacketTitle(Collab::PacketCode code);

// The content's JSON form and a newline. Throws std::runtime_error naming the code when the
// content does not decode.
std::string DecodePacket(Collab::PacketCode code, std::span<const std::uint8_t> content);

// The content of a packet from its JSON form (empty for a code whose events carry none). Throws
// std::runtime_error naming the code when the text is not that form.
std::vector<std::uint8_t> EncodePacket(Collab::PacketCode code, std::string_view json);

}  // namespace Kelvo3D::DocTool
