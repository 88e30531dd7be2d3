#include "designer/FiguresManager.h"

// Turning the selection about the vertical axis, by the two-finger twist or by the rotation
// gizmo (which turns the pivot itself). The end of either is one transform edit on the history.

#include "designer/RotationGizmo.h"

namespace Kelvo3D::Designer {

void FiguresManager::HandleBeginRotate() {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    for (Figures::FigureActor* figure : Selected()) figure->CacheTransform();
}

void FiguresManager::HandleRotateUpdated(float degrees) {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    Figures::FiguresContainer& pivot = _storage->GetContainer(_localPlayerId);
    pivot.SetYaxisRotation(degrees);
    if (Platform::Transform* root = pivot.Root()) Sync().RotationRootOfFigures(root->Rotation(), false);
}

void FiguresManager::HandleEndRotate() {
    if (!CanAcceptGestures() || !HasSelectedFigures()) return;
    if (Platform::Transform* root = _storage->GetContainer(_localPlayerId).Root())
        Sync().RotationRootOfFigures(root->Rotation(), true);
    if (_history) _history->RecordTransform(Selected());
    OnRotate.Raise();
}

void FiguresManager::HandleGizmoBeginRotate() {
    if (!_storage || !HasSelectedFigures()) return;
    for (Figures::FigureActor* figure : Selected()) figure->CacheTransform();
}

void FiguresManager::HandleGizmoRotateUpdated(const Platform::Quaternion& rotation) {
    if (!_storage) return;
    Sync().RotationRootOfFigures(rotation, false);
}

void FiguresManager::HandleGizmoEndRotate(const Platform::Quaternion& rotation) {
    if (!_storage) return;
    Sync().RotationRootOfFigures(rotation, true);
    if (HasSelectedFigures()) {
        if (_history) _history->RecordTransform(Selected());
        OnRotate.Raise();
    }
}

}  // namespace Kelvo3D::Designer
