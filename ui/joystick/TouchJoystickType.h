#pragma once
// The role a joystick button currently plays. The values are bit flags so that a set of roles
// fits one integer, as the state dumps write them.

#include <cstdint>
#include <string_view>

namespace Kelvo3D::UI {

enum class TouchJoystickType : std::int32_t {
    Default = 1,
    Apply = 2,
    Cancel = 4,
    Duplicate = 8,
    Rotate = 16,
    Delete = 32,
};

// "Default", "Apply", ...; "Unknown" for a value that is no role.
std::string_view ToString(TouchJoystickType type);

}  // namespace Kelvo3D::UI
