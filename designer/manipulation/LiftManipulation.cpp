#include "designer/FiguresManager.h"

// Lifting the selection with the two-finger vertical pan. A lift is part of positioning, not an
// edit of its own: it records nothing and sends no final position (the drop of a drag does).

namespace Kelvo3D::Designer {

void FiguresManager::HandleLift(float deltaY) {
    if (!CanAcceptGestures() || !IsGizmoHidden() || _mode != FigureBehaviourMode::Transform) return;
    if (!HasSelectedFigures()) return;
    Figures::FiguresContainer& pivot = _storage->GetContainer(_localPlayerId);
    pivot.SetYaxisPosition(deltaY);
    Sync().LocationRootOfFigures(pivot.Position(), false);
    if (!_isLiftingSelection) {
        _isLiftingSelection = true;
        OnAction.Raise(FiguresActionType::Lifting);
    }
}

void FiguresManager::HandleEndLift() {
    if (!_isLiftingSelection) return;
    _isLiftingSelection = false;
    OnAction.Raise(FiguresActionType::TransformMode);
}

}  // namespace Kelvo3D::Designer
