#pragma once
// The script commands that work the UI by widget path, as a finger on a widget would: click,
// press, release, typing into a field, and a question asked in the application's dialog (its
// answer kept for the state). Not the panel buttons with meanings of the Designer's own
// (DesignerEditCommands.h), which check the edit they belong to first.

namespace Kelvo3D::Shell {

class ScriptCommandTable;

void AddWidgetCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
