#include "designer/SceneFiguresLoader.h"

#include <string>

#include "designer/Raycaster.h"
#include "figures/FigureCreator.h"
#include "figures/FiguresStorage.h"
#include "platform/host/Log.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Designer {

bool SceneFiguresLoader::ContainsFigures(const std::optional<Document::KelvoScene>& scene) {
    return scene &&
           (!scene->KelvoPrimitives.empty() || !scene->KelvoSketches.empty() || !scene->KelvoModels.empty());
}

void SceneFiguresLoader::Start(const std::optional<Document::KelvoScene>& scene) {
    if (!ContainsFigures(scene) || !_figures.FigureCreator() || IsLoading()) return;
    _phase = Phase::Building;
    _buildTask.emplace(Build(*scene, _cancel.Token()));
}

void SceneFiguresLoader::Cancel() {
    _cancel.Cancel();
    _phase = Phase::Idle;
}

Platform::Task<void> SceneFiguresLoader::Build(Document::KelvoScene scene,
                                               Platform::CancellationToken token) {
    Platform::Ref<Platform::Component> owner(&_owner);
    try {
        // Waits are named rather than written inside the co_await: GCC 12 can destroy such
        // temporaries (here holding the token's shared state) twice.
        for (int i = 0; i < BUILD_DELAY_FRAMES; ++i) {
            auto frame = Platform::NextFrame(token);
            co_await frame;
        }
        if (!owner || token.IsCancellationRequested()) co_return;
        // The opened scene is where the history starts, not an edit in it: an undo right after
        // opening would delete a saved figure, and its redo would put it back where the
        // document had it rather than where the scene was placed.
        const std::size_t skipped = _figures.FigureCreator()->SyncScene(scene, false);
        ReleaseFiguresOfAbsentPlayers();
        Figures::FiguresStorage* storage = _figures.FiguresStorage();
        storage->SetRootForSelected(_figures.LocalPlayerId(), false);
        _phase = Phase::Placing;
        _placementTask.emplace(Place(token));
        storage->RecalculateMesh();
        OnBuilt.Raise();
        if (skipped > 0) {
            // The figures that were made stay to be worked on, but saving them under the
            // document's id would drop the ones that could not be made.
            Platform::Log::Error("designer: " + std::to_string(skipped) + " figure(s) of the opened scene '" +
                                 scene.Id + "' could not be built");
            OnBuildFailed.Raise();
        }
    } catch (const Platform::OperationCanceledError&) {
        throw;
    } catch (const std::exception& e) {
        Platform::Log::Error("designer: building the opened scene '" + scene.Id + "' failed: " + e.what());
        // A placement already under way goes on by itself.
        if (owner) {
            if (_phase == Phase::Building) _phase = Phase::Idle;
            OnBuildFailed.Raise();
        }
    }
}

void SceneFiguresLoader::ReleaseFiguresOfAbsentPlayers() {
    // A document keeps who held which figure when it was saved; a holder who is not in this room
    // would keep those figures unselectable for good.
    const int localPlayerId = _figures.LocalPlayerId();
    for (Figures::FigureActor* figure : _figures.FiguresStorage()->GetFigures()) {
        const int holder = figure->SelectedByPlayerId;
        if (holder == Figures::NO_PLAYER || holder == localPlayerId) continue;
        if (_isPlayerPresent && _isPlayerPresent(holder)) continue;
        figure->SetSelection(false, Figures::NO_PLAYER);
    }
}

Platform::Task<void> SceneFiguresLoader::Place(Platform::CancellationToken token) {
    Platform::Ref<Platform::Component> owner(&_owner);
    try {
        _figures.FiguresStorage()->SetVisible(false);
        Platform::RaycastHit hit;
        while (!Raycaster::RaycastArMeshPlaneFromScreenCenter(hit) || !hit.Collider) {
            auto frame = Platform::NextFrame(token);
            co_await frame;
            if (!owner) co_return;
        }
        OnSurfaceFound.Raise(hit);
        const Platform::Vector3 point = hit.Point;
        auto settle = Platform::Delay(PLACEMENT_DELAY_SECONDS, token);
        co_await settle;
        if (!owner) co_return;
        Figures::FiguresStorage* storage = _figures.FiguresStorage();
        const int localPlayerId = _figures.LocalPlayerId();
        storage->SetRoot(localPlayerId);
        storage->SetVisible(true);
        storage->GetContainer(localPlayerId).SetPosition(point);
        // As after every other placement, the scene lets go of the pivot; figures the document
        // kept selected take it again. An unselected figure left under it would follow the
        // pivot's next reset or pinch.
        storage->ClearRoot(localPlayerId);
        if (storage->HasSelected(localPlayerId)) storage->SetRootForSelected(localPlayerId, false);
        OnPlaced.Raise(point);
        _phase = Phase::Idle;
    } catch (const Platform::OperationCanceledError&) {
        throw;
    } catch (const std::exception& e) {
        if (owner) {
            if (_phase == Phase::Placing) _phase = Phase::Idle;
            if (Figures::FiguresStorage* storage = _figures.FiguresStorage()) storage->SetVisible(true);
        }
        Platform::Log::Error(std::string("designer: placing the opened scene failed: ") + e.what());
    }
}

}  // namespace Kelvo3D::Designer
