#pragma once
// The script commands that choose what the Designer shows: the simulated room and the AR
// camera's pose, an empty scene, a saved document opened, the live figures saved as a document
// or exported as OBJ. Not the formats themselves (document/ and export/ own those), and not the
// other outputs of a run (OutputCommands.h).

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddSceneCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
