#include "designer/FiguresManager.h"

// Relocating the whole scene with the joystick: every figure hangs under the local pivot, which
// follows the tracker's estimated surface under the screen centre until a button is let go.
// Only where this device shows the scene changes: nothing is recorded and nothing is sent.

#include <utility>

#include "designer/ARPlaneManagerWrapper.h"
#include "designer/Raycaster.h"

namespace Kelvo3D::Designer {

using Platform::Vector3;

void FiguresManager::ContinueRelocation() {
    if (_relocation == Relocation::Off) {
        if (!HasAnyFigure()) return;
        // Reported when the relocation ends: the panels answer a deselection by hiding the
        // joystick, which would let go of the very buttons that hold the relocation.
        const bool deselecting = HasSelectedFigures();
        DeselectAllFigures(false);
        _storage->SetRoot(_localPlayerId);
        _isProcessARPlaneRaycasting = true;
        if (_arPlaneManagerWrapper) _arPlaneManagerWrapper->ResetPlaneDetection();
        _relocation = deselecting ? Relocation::MovingAfterDeselecting : Relocation::Moving;
    }
    Vector3 normal, point;
    if (Raycaster::RaycastArEstimatedPlaneFromScreenCenter(normal, point))
        _storage->GetContainer(_localPlayerId).SetPosition(point);
}

void FiguresManager::StopRelocation() {
    _basisPlanePoint = _storage->GetContainer(_localPlayerId).Position();
    Platform::RaycastHit hit;
    if (Raycaster::RaycastArMeshPlaneFromScreenCenter(hit) && hit.Collider) {
        if (_arPlaneManagerWrapper) _arPlaneManagerWrapper->TryCreateWorkingPlane(hit.Collider->Object().InstanceId());
        StopArSurfaceHighlight();
    }
    _storage->ClearRoot(_localPlayerId);
    SetTransformMode();
    if (std::exchange(_relocation, Relocation::Off) == Relocation::MovingAfterDeselecting)
        OnAction.Raise(FiguresActionType::Deselection);
    OnRelocate.Raise();
}

}  // namespace Kelvo3D::Designer
