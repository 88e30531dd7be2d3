/*
 * Redo rebuilds the captured figures, undo deletes them by id.
 */
#include "history/InstantiateCommand.h"

namespace Kelvo3D::History {

void InstantiateCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    _records = FigureRecords::Capture(FiguresOrSelection(inputFigures), false);
}

void InstantiateCommand::Do() { CreateAgain(); }

// True also calls ReportBackToTransform, after the local deletes and before Sync sends them.
void InstantiateCommand::Undo() { DeleteAgain(true); }

}  // namespace Kelvo3D::History
