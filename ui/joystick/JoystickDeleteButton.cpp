#include "ui/joystick/JoystickDeleteButton.h"

#include "designer/TouchJoystick.h"

namespace Kelvo3D::UI {

void JoystickDeleteButton::HandleEnterOrExit(bool isEnter) {
    // The flag, not this button, remembers whether the finger is over the trash: sliding between
    // the button's own pieces must not restart the animation.
    if (Designer::TouchJoystick::TrashButtonEnter() == isEnter) return;
    Designer::TouchJoystick::SetTrashButtonEnter(isEnter);
    if (isEnter)
        StartGrowAnimation();
    else
        StartShrinkAnimation();
}

}  // namespace Kelvo3D::UI
