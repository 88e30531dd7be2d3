#pragma once

namespace Kelvo3D::Shell {

class ScriptCommandTable;

// The mail the user sends: the feedback form and its mail to the support mailbox, and the open
// scene mailed as an OBJ file. Each waits for the relay's answer and fails the line on a refusal.
void AddMailCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
