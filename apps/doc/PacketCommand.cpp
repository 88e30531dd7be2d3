/*
 * Turns a packet code given as text into a code, and converts a packet's content to JSON text and
 * back. DecodePacket and EncodePacket leave the conversion to the collab library and rethrow its
 * PacketError as a std::runtime_error that begins with PacketTitle, so the message tells which
 * packet failed.
 */
#include "apps/doc/PacketCommand.h"

#include "collab/packets/PacketError.h"
#include "collab/packets/PacketJson.h"

#include <charconv>
#include <stdexcept>

namespace Kelvo3D::DocTool {

std::optional<Collab::PacketCode> ParsePacketCode(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number has to use up the whole text: "17x" goes on to the name search, while "300" ends
    // here with none.
    if (ec == std::errc() && end == text.data() + text.size()) {
        return value <= 255 ? Collab::PacketCodeOf(static_cast<std::uint8_t>(value)) : std::nullopt;
    }
    for (const Collab::PacketCode code : Collab::AllPacketCodes()) {
        if (Collab::PacketCodeName(static_cast<std::uint8_t>(code)) == text) return code;
    }
    return std::nullopt;
}

std::string PacketTitle(Collab::PacketCode code) {
    const auto value = static_cast<std::uint8_t>(code);
    // The name is dereferenced unchecked, so the code must be one that PacketCodeName knows.
    return "packet " + std::to_string(value) + " (" + std::string(*Collab::PacketCodeName(value)) + ")";
}

std::string DecodePacket(Collab::PacketCode code, std::span<const std::uint8_t> content) {
    try {
        return Collab::PacketToJson(code, content) + "\n";
    } catch (const Collab::PacketError& error) {
        throw std::runtime_error(PacketTitle(code) + " does not decode: " + error.what());
    }
}

std::vector<std::uint8_t> EncodePacket(Collab::PacketCode code, std::string_view json) {
    try {
        return Collab::PacketFromJson(code, json).value_or(std::vector<std::uint8_t>{});
    } catch (const Collab::PacketError& error) {
        throw std::runtime_error(PacketTitle(code) + ": " + error.what());
    }
}

}  // namespace Kelvo3D::DocTool
