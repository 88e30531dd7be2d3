/*
 * Redo restores the captured groups, undo clears them; figures others hold are skipped.
 */
#include "history/GroupCommand.h"

namespace Kelvo3D::History {

void GroupCommand::Do() { SetGroups(); }

void GroupCommand::Undo() { ClearGroups(); }

}  // namespace Kelvo3D::History
