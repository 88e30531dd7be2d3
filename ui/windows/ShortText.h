#pragma once
// A text cut to at most `characters` code points for a label of fixed width, with an ellipsis
// where it was cut: at the end (names keep their start) or at the start (paths keep their end).

#include <cstddef>
#include <string>

namespace Kelvo3D::UI {

std::string KeepStart(const std::string& text, std::size_t characters);
std::string KeepEnd(const std::string& text, std::size_t characters);

}  // namespace Kelvo3D::UI
