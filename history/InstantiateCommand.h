#pragma once
// Undo and redo of the creation of figures (a new primitive or sketch, a loaded or synchronised
// scene, duplicates): the records of the figures as they were made. Undo deletes them and brings
// the Designer back to Transform; redo rebuilds them under their own ids.

#include <vector>

#include "history/RecordsCommand.h"

namespace Kelvo3D::History {

class InstantiateCommand : public RecordsCommand {
public:
    void Do() override;
    void Undo() override;

protected:
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;
};

}  // namespace Kelvo3D::History
