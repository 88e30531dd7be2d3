#pragma once

namespace Kelvo3D::Shell {

class ScriptCommandTable;

// The user's account and cloud space: sign up, in and out, save the open scene there, count
// what is stored.
void AddCloudCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
