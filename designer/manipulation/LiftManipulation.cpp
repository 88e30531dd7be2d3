#include "designer/FiguresManager.h"

// Lifting the selection with the two-finger vertical pan. A lift is part of positioning, not an
// edit of its own: it records nothing. Its end sends the final height reliably, as a drag's drop
// does: the updates go unreliably, and a lost last one would leave the others at another height.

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
    if (_storage && HasSelectedFigures())
        Sync().LocationRootOfFigures(_storage->GetContainer(_localPlayerId).Position(), true);
    OnAction.Raise(FiguresActionType::TransformMode);
}

}  // namespace Kelvo3D::Designer
