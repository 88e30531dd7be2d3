#pragma once
// Undo and redo of a deletion by the trash: the records of the figures with the position each
// had when its drag to the trash began. Undo rebuilds them there under their own ids; redo
// deletes them again.

#include <vector>

#include "history/RecordsCommand.h"

namespace Kelvo3D::History {

class DestroyCommand : public RecordsCommand {
public:
    void Do() override;
    void Undo() override;

protected:
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;
};

}  // namespace Kelvo3D::History
