/*
 * Gives each joystick role its name as text, for one role at a time.
 */
#include "ui/joystick/TouchJoystickType.h"

namespace Kelvo3D::UI {

std::string_view ToString(TouchJoystickType type) {
    switch (type) {
        case TouchJoystickType::Default: return "Default";
        case TouchJoystickType::Apply: return "Apply";
        case TouchJoystickType::Cancel: return "Cancel";
        case TouchJoystickType::Duplicate: return "Duplicate";
        case TouchJoystickType::Rotate: return "Rotate";
        case TouchJoystickType::Delete: return "Delete";
    }
    // Combined flags land here too: Apply with Cancel is 6, which matches no case.
    return "Unknown";
}

}  // namespace Kelvo3D::UI
