#pragma once
// The table of every script command the product knows, made once from its groups, one per
// domain. `kelvo3d --headless --script`, its --help and ScriptParser's defaults use it. A layer
// with commands of its own writes a group beside its code (a function that adds its entries
// to a ScriptCommandTable, as GestureCommands.h does) and adds that group to the list here;
// nothing else of the runner or parser changes for it.

namespace Kelvo3D::Shell {

class ScriptCommandTable;

const ScriptCommandTable& StandardScriptCommands();

}  // namespace Kelvo3D::Shell
