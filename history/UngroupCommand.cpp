/*
 * Replays an ungrouping through two inherited methods, one for each direction.
 */
#include "history/UngroupCommand.h"

namespace Kelvo3D::History {

void UngroupCommand::Do() { ClearGroups(); }

void UngroupCommand::Undo() { SetGroups(); }

}  // namespace Kelvo3D::History
