#include "designer/FiguresManager.h"

// Deleting the selection by dropping it on the trash button. Only what the storage really
// removes is recorded, sent and reported: a figure that cannot be deleted (the last model of
// its kind) goes back to where its drag began and stays selected.

#include <algorithm>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Designer {

void FiguresManager::DeleteSelectionOnTrash() {
    const std::vector<Figures::FigureActor*> doomed = _storage->GetDeleteSelected(_localPlayerId);
    std::vector<std::string> ids;
    for (Figures::FigureActor* figure : doomed) ids.push_back(figure->Id);
    if (_history && !doomed.empty()) _history->RecordDestroy(doomed);
    ClearHistoryIfConnected();
    const std::vector<Figures::FigureActor*> kept = [&] {
        std::vector<Figures::FigureActor*> rest;
        for (Figures::FigureActor* figure : Selected())
            if (std::find(doomed.begin(), doomed.end(), figure) == doomed.end()) rest.push_back(figure);
        return rest;
    }();
    _storage->DeleteSelected(_localPlayerId);
    if (!ids.empty()) Sync().DeleteFigures(ids);

    if (kept.empty()) {
        _currentFigure = nullptr;
        if (!ids.empty()) OnDelete.Raise();
        OnAction.Raise(FiguresActionType::Deselection);
        return;
    }
    // The drop did not take these: undo the drag for them, nothing was edited.
    _storage->ClearRoot(_localPlayerId);
    for (Figures::FigureActor* figure : kept) {
        figure->SetTransform(figure->PreviousPosition, figure->PreviousRotation, figure->PreviousScale);
        Sync().TransformFigure(figure->Id, figure->PreviousPosition, figure->PreviousRotation, figure->PreviousScale);
    }
    _storage->SetRootForSelected(_localPlayerId, false);
    _storage->SetOpaqueAndOutlineSelected(_localPlayerId);
    _isHoverOnTrashButton = false;
    _currentFigure = FirstLocallyHeld();
    SendSelection();
    if (!ids.empty()) OnDelete.Raise();
    ReportSelection();
}

}  // namespace Kelvo3D::Designer
