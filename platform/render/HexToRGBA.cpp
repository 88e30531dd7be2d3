#include "platform/render/HexToRGBA.h"

#include <stdexcept>
#include <string>

#include "platform/render/ColorParse.h"

namespace Kelvo3D::Platform {

std::optional<Platform::Vector4> HexToRGBA::TryToColor(std::string_view color) {
    if (!color.empty() && color.front() == '#') color.remove_prefix(1);
    // Only the two long forms; the web parser also reads the short ones and names.
    if (color.size() != 6 && color.size() != 8) return std::nullopt;
    return TryParseHtmlColor("#" + std::string(color));
}

Platform::Vector4 HexToRGBA::ToColor(std::string_view color) {
    if (auto parsed = TryToColor(color)) return *parsed;
    throw std::invalid_argument("HexToRGBA: '" + std::string(color) +
                                "' is not a #RRGGBB or #RRGGBBAA colour");
}

}  // namespace Kelvo3D::Platform
