#pragma once
// Text that came from another player's device (display names, room names) made fit to show:
// valid UTF-8, no control or bidirectional-override characters (which would break the line or
// flip the text around it), and at most a bounded number of code points, cut with an ellipsis.
// Labels show it as plain text; nothing here is markup.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvo3D::UI {

inline constexpr std::size_t MAX_PEER_TEXT_LENGTH = 32;

std::string SafePeerText(std::string_view text, std::size_t maxCodePoints = MAX_PEER_TEXT_LENGTH);

}  // namespace Kelvo3D::UI
