#pragma once
// Colours written as text the way web pages and our data files write them: "#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA" (hexadecimal, either case; alpha opaque when absent) and a handful of
// names (red, green, blue, white, black, yellow, cyan, magenta, grey/gray, clear), matched without
// regard to case. Named colours are the pure channel values, not the CSS keyword shades.
//
// Not a CSS parser: no rgb()/hsl() functions, no surrounding whitespace, no other names. Text that
// is not one of these forms gives no colour, so the caller decides what a bad value means instead
// of receiving black.

#include <optional>
#include <string_view>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

// Channels in [0, 1], red, green, blue, alpha.
std::optional<Vector4> TryParseHtmlColor(std::string_view text);

}  // namespace Kelvo3D::Platform
