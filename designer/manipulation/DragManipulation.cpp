#include "designer/FiguresManager.h"

// Dragging the local selection across the horizontal working plane: the grab point keeps its
// offset to the pivot, the pivot stays within reach of the camera, and the drop is one
// transform edit on the history (or, over the trash button, a deletion).

#include <algorithm>

#include "designer/TouchJoystick.h"
#include "designer/Raycaster.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;
using Platform::Vector3;

void FiguresManager::BeginDragOnPlane(const Vector2& screenPoint) {
    bool hitOther = false;
    Vector3 grab(0.0f);
    const auto hit = RaycastFigure(screenPoint, hitOther, &grab);
    if (!hit) {
        BeginBoxSelection(screenPoint);
        return;
    }
    Figures::FigureActor& f = **hit;
    if (f.Selected() && f.SelectedByPlayerId != _localPlayerId) return;
    if (!f.Selected()) {
        DeselectAllFigures(true);
        f.SetSelection(true, _localPlayerId);
    }
    _storage->SetRootForSelected(_localPlayerId, false);
    SendSelection();
    for (Figures::FigureActor* figure : Selected()) figure->CacheTransform();
    const Vector3 pivot = _storage->GetContainer(_localPlayerId).Position();
    _draggingDelta = pivot - grab;
    // A first update that falls at the clamp keeps the selection where it is now, not at
    // wherever an earlier drag last stopped (or the origin).
    _previousHorizontalPosition = pivot;
    _drag = Drag::MovingSelection;
    Raycaster::SetRaycastArSurface();
    Raycaster::SetPlane(Platform::VECTOR_UP, grab);
    OnAction.Raise(FiguresActionType::Dragging);
}

void FiguresManager::UpdateSelectionDrag(const Vector2& screenPoint) {
    Vector3 intersection;
    if (!Raycaster::RaycastPlane(screenPoint, intersection)) return;
    const Vector3 target = intersection + _draggingDelta;
    Vector3 camera(0.0f);
    if (Platform::Camera* c = Raycaster::GetCamera()) camera = c->Object().GetTransform().Position();
    const float minX = camera.x - DRAG_CLAMP_HALF_WIDTH, maxX = camera.x + DRAG_CLAMP_HALF_WIDTH;
    const float minZ = camera.z - DRAG_CLAMP_HALF_WIDTH, maxZ = camera.z + DRAG_CLAMP_HALF_WIDTH;
    const float x = std::clamp(target.x, minX, maxX);
    const float z = std::clamp(target.z, minZ, maxZ);
    Vector3 position;
    if (Platform::Approximately(x, minX) || Platform::Approximately(x, maxX) || Platform::Approximately(z, minZ) ||
        Platform::Approximately(z, maxZ)) {
        position = _previousHorizontalPosition;
    } else {
        position = Vector3(x, target.y, z);
        _previousHorizontalPosition = position;
    }
    _storage->GetContainer(_localPlayerId).SetPosition(position);
    Sync().LocationRootOfFigures(position, false);

    if (TouchJoystick::TrashButtonEnter() && !_isHoverOnTrashButton) {
        _storage->SetTransparentSelected(_localPlayerId);
        _isHoverOnTrashButton = true;
    } else if (!TouchJoystick::TrashButtonEnter() && _isHoverOnTrashButton) {
        _storage->SetOpaqueAndOutlineSelected(_localPlayerId);
        _isHoverOnTrashButton = false;
    }
}

void FiguresManager::EndSelectionDrag() {
    if (TouchJoystick::TrashButtonEnter()) {
        DeleteSelectionOnTrash();
    } else {
        const auto selected = Selected();
        // The dragged figures may have gone under the finger (an undo, another player); an
        // empty drop is no edit.
        if (_history && !selected.empty()) _history->RecordTransform(selected);
        Sync().LocationRootOfFigures(_storage->GetContainer(_localPlayerId).Position(), true);
        if (selected.size() > 1)
            OnAction.Raise(_storage->HasAnyUngroupedInSelected(_localPlayerId) ? FiguresActionType::MultipleSelection
                                                                              : FiguresActionType::GroupSelection);
    }
    OnAction.Raise(FiguresActionType::TransformMode);
    Raycaster::SetRaycastFigure();
    _drag = Drag::None;
}

}  // namespace Kelvo3D::Designer
