/*
 * Parses a hex colour into four floats from 0 to 1 by gathering its digits in one 32-bit number;
 * ToColor is the throwing form of TryToColor.
 */
#include "platform/math/HexToRGBA.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Platform::Vector4> HexToRGBA::TryToColor(std::string_view color) {
    if (!color.empty() && color.front() == '#') color.remove_prefix(1);
    // Eight digits exactly fill the 32 bits, so the shifts below lose nothing.
    if (color.size() != 6 && color.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : color) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Six digits get an opaque alpha, so both forms share one layout: "#FF8000" becomes
    // 0xFF8000FF, read as 1, 0.502, 0 and 1.
    if (color.size() == 6) value = (value << 8) | 0xFFu;
    const auto channel = [value](int shift) { return static_cast<float>((value >> shift) & 0xFFu) / 255.0f; };
    return Platform::Vector4{channel(24), channel(16), channel(8), channel(0)};
}

Platform::Vector4 HexToRGBA::ToColor(std::string_view color) {
    if (auto parsed = TryToColor(color)) return *parsed;
    throw std::invalid_argument("HexToRGBA: '" + std::string(color) +
                                "' is not a #RRGGBB or #RRGGBBAA colour");
}

}  // namespace Kelvo3D::Platform
