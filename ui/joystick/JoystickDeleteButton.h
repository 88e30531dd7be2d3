#pragma once
// The joystick's trash button. It is never pressed in the usual sense: a finger dragging the
// selection slides over it, and the figures manager deletes the selection when the drag ends
// while Designer::TouchJoystick::TrashButtonEnter is set. Entering grows the button and sets the
// flag; leaving shrinks it and clears the flag (one frame later, like every exit).

#include "ui/joystick/TouchJoystickButton.h"

namespace Kelvo3D::UI {

class JoystickDeleteButton : public TouchJoystickButton {
protected:
    void HandleEnterOrExit(bool isEnter) override;
};

}  // namespace Kelvo3D::UI
