#pragma once
// The Designer in a desktop window: an SDL2 window with an OpenGL 3.3 core context that stands
// in for the phone. The mouse and a touch screen become the host's touches, keys and the right
// button move the simulated phone around the room, and F12 saves a screenshot. It runs the same
// application the headless mode runs (the main scene's start-up, then the Designer); it is not
// the scripted mode and owns no product behaviour of its own beyond the stand-in placement keys.
//
// The keys and gestures are listed in DESKTOP_HELP, the flags in DESKTOP_FLAGS_USAGE.

#include "apps/designer/DesktopOptions.h"

namespace Kelvo3D::Desktop {

// Runs the window until it is closed (or QuitAfterSeconds pass). 0 on a normal end; 1 when the
// window or the GL context cannot be made, the environment cannot be read, the screenshot on
// quit cannot be written or an asked-for placement never happened.
int RunDesktop(const DesktopOptions& options);

}  // namespace Kelvo3D::Desktop
