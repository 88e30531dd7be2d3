#include "designer/FiguresManager.h"

// Scaling the selection about its pivot with the pinch. The pivot refuses a step that would
// leave the allowed range; the end of the pinch is one transform edit on the history.

namespace Kelvo3D::Designer {

void FiguresManager::HandleBeginScale() {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    for (Figures::FigureActor* figure : Selected()) figure->CacheTransform();
}

void FiguresManager::HandleScaleUpdated(float factor) {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    Figures::FiguresContainer& pivot = _storage->GetContainer(_localPlayerId);
    pivot.SetScale(factor);
    if (Platform::Transform* root = pivot.Root()) Sync().ScaleRootOfFigures(root->LocalScale(), false);
}

void FiguresManager::HandleEndScale() {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    if (Platform::Transform* root = _storage->GetContainer(_localPlayerId).Root())
        Sync().ScaleRootOfFigures(root->LocalScale(), true);
    if (_history) _history->RecordTransform(Selected());
    OnScale.Raise();
}

}  // namespace Kelvo3D::Designer
