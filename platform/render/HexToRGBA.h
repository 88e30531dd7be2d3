#pragma once
// Colours written as "#RRGGBB" or "#RRGGBBAA" (the "#" optional, digits in either case), the
// form our panels and data use for player and material colours. Six digits mean opaque.
//
// Stricter than a plain hexadecimal read on purpose: any other length, a sign, spaces or a
// non-hex digit is not a colour, rather than a number that happens to parse ("#ABC" would
// otherwise come out as a nearly transparent dark blue). For the wider web forms and colour
// names see ColorParse.h, which reads these two forms for it.
#include <optional>
#include <string_view>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class HexToRGBA {
public:
    // Red, green, blue, alpha in [0, 1]. Throws std::invalid_argument naming the text when it
    // is not one of the two forms.
    static Platform::Vector4 ToColor(std::string_view color);
    // The same without the failure: empty for text that is not a colour.
    static std::optional<Platform::Vector4> TryToColor(std::string_view color);
};

}  // namespace Kelvo3D::Platform
