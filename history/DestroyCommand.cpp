/*
 * Maps redo to deleting and undo to rebuilding, both from records captured once.
 */
#include "history/DestroyCommand.h"

namespace Kelvo3D::History {

void DestroyCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    _records = FigureRecords::Capture(FiguresOrSelection(inputFigures), true);
}

// False skips the ReportBackToTransform call.
void DestroyCommand::Do() { DeleteAgain(false); }

void DestroyCommand::Undo() { CreateAgain(); }

}  // namespace Kelvo3D::History
