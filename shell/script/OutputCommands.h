#pragma once
// The script commands that take something out of a run or check it: a screenshot of the camera
// and the UI, the scene's preview picture, the state JSON written or one of its values checked.
// Outputs land under the run's out folder, written whole or not at all. Documents and OBJ files
// are the scene's own outputs and go with its commands (SceneCommands.h).

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddOutputCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
