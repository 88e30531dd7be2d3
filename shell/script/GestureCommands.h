#pragma once
// The script commands that pass time and touch the screen: frames and waits, single fingers
// put down, moved and lifted, and the gestures a person makes of them (taps, holds, drags,
// pinches, twists, strokes), plus a pen drawing on the simulated room. They become touches of
// the host's touch input over frames; what the application makes of the touches is not theirs.
// The system cancelling a touch is `cancel ID`, which shares its name with an edit command and
// so lives with those (DesignerEditCommands.h).

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddGestureCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
