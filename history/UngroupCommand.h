#pragma once
// Undo and redo of an ungrouping, recorded right before the groups are dissolved: the figures
// and the group each belonged to. Undo puts every figure back in its own group; redo dissolves
// them again.

#include "history/GroupStateCommand.h"

namespace Kelvo3D::History {

class UngroupCommand : public GroupStateCommand {
public:
    void Do() override;
    void Undo() override;
};

}  // namespace Kelvo3D::History
