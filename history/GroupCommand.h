#pragma once
// Undo and redo of a grouping, recorded right after it: the grouped figures and the group each
// was given. Undo takes exactly those figures out of their group, whatever is selected by then;
// redo puts them back in.

#include "history/GroupStateCommand.h"

namespace Kelvo3D::History {

class GroupCommand : public GroupStateCommand {
public:
    void Do() override;
    void Undo() override;
};

}  // namespace Kelvo3D::History
