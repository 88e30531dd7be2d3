/*
 * Keeps the button flags in one struct held by the current host; getters and setters all go
 * through Current(), so a write shows up in the next read on that host.
 */
#include "designer/TouchJoystick.h"

#include "platform/host/Host.h"

namespace Kelvo3D::Designer {
namespace {

struct Buttons {
    bool LeftButtonDown = false;
    bool RightButtonDown = false;
    bool LeftButtonLongHold = false;
    bool TrashButtonEnter = false;
};

// A reference, so the setters change the host's own state and not a copy.
Buttons& Current() { return Platform::Host::Current().State<Buttons>(); }

}  // namespace

bool TouchJoystick::LeftButtonDown() { return Current().LeftButtonDown; }
void TouchJoystick::SetLeftButtonDown(bool down) { Current().LeftButtonDown = down; }
bool TouchJoystick::RightButtonDown() { return Current().RightButtonDown; }
void TouchJoystick::SetRightButtonDown(bool down) { Current().RightButtonDown = down; }
bool TouchJoystick::LeftButtonLongHold() { return Current().LeftButtonLongHold; }
void TouchJoystick::SetLeftButtonLongHold(bool held) { Current().LeftButtonLongHold = held; }
bool TouchJoystick::TrashButtonEnter() { return Current().TrashButtonEnter; }
void TouchJoystick::SetTrashButtonEnter(bool entered) { Current().TrashButtonEnter = entered; }

// Assigning a fresh Buttons applies its default initialisers, so a flag added there is cleared
// too.
void TouchJoystick::Reset() { Current() = Buttons{}; }

}  // namespace Kelvo3D::Designer
