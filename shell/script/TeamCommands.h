#pragma once
// The script commands of Teams: the display name, creating and joining a Team from the
// Designer's collaboration panel (pressed through its widgets, as a user would), going Home, and
// the viewer entering a Team. They talk to the room service the application is pointed at, or
// to the embedded one when none is configured.

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddTeamCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
