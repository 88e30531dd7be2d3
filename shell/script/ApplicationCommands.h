#pragma once
// The script commands about the application around the Designer rather than a scene in it:
// the touch markers of the designer menu, whether Designers open in a Team (a stand-in until
// the room client is there), the first-run pages, and the tutorial preferences of a fresh
// install. They set what later lines meet; the screens they lead to are driven by the widget
// and gesture commands.

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddApplicationCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
