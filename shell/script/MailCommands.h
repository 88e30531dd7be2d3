#pragma once

namespace Kelvo3D::Shell {

class ScriptCommandTable;

// The mail the user sends and the help pages: the feedback form and its mail to the support
// mailbox, the open scene mailed as an OBJ file (each waits for the relay's answer and fails the
// line on a refusal), and the product's web pages in the in-app web view.
void AddMailCommands(ScriptCommandTable& table);

}  // namespace Kelvo3D::Shell
