#pragma once
// What a touch marker shows: a finger held down and followed (Long), a double tap, a single tap
// or pressed button. The values are fixed: they name the marker kinds wherever they are stored.

#include <cstdint>

namespace Kelvo3D::UI {

enum class EffectType : std::int32_t { Long = 0, DoubleTap = 1, OneTap = 2 };

}  // namespace Kelvo3D::UI
