#pragma once
// The script commands that edit the open Designer scene through its own controls: primitives
// created from the figure panel (or placed directly, a stand-in), palette materials, the
// joystick's apply and cancel, the group button, undo and redo. Each checks that the Designer
// is in the state its control needs, so a script fails on the line that assumed wrongly. They
// press the Designer window's widgets; what a press does is the Designer's. `cancel ID`, the
// system cancelling a touch, shares the name of the joystick's cancel and is here too.

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddDesignerEditCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
