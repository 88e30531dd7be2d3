#pragma once
// Brings the figures of an opened scene document into the Designer: a few frames after it is
// started it builds them all (none recorded on the history: the opened scene is where its
// history starts), releases what players absent from the room held, and then places the whole
// scene on the first detected surface under the screen centre, hidden until it stands there.
//
// It is not the scene switching of the host, nor the document's reading: it gets a parsed
// document. Surface highlighting and the working plane stay with its owner, which listens to
// its events.

#include <functional>
#include <optional>
#include <utility>

#include "document/KelvoScene.h"
#include "figures/FigureEditContext.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/physics/RaycastHit.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {

class SceneFiguresLoader {
public:
    // The figures are built this many frames after Start, so that the scene's other
    // components have run their first frame.
    static constexpr int BUILD_DELAY_FRAMES = 10;
    // Once a surface is found, the scene is shown this long after (frame time).
    static constexpr double PLACEMENT_DELAY_SECONDS = 1.0;

    // Every figure of the document has been made (the placement has begun).
    Platform::Event<> OnBuilt;
    // The figures could not all be made: what stands in the Designer is not the document.
    Platform::Event<> OnBuildFailed;
    // The placement found its surface, under the screen centre.
    Platform::Event<Platform::RaycastHit> OnSurfaceFound;
    // The scene is shown, its pivot at this point of the surface.
    Platform::Event<Platform::Vector3> OnPlaced;

    // `figures` gives the storage, creator and local player at the time each step runs;
    // nothing runs on once `owner` is gone.
    SceneFiguresLoader(Figures::FigureEditContext& figures, Platform::Component& owner)
        : _figures(figures), _owner(owner) {}

    // Who is in the room besides the local player, asked when the figures are built: figures
    // the document records as held by anyone else are released. Unset: nobody else.
    void SetPlayerPresence(std::function<bool(int)> isPresent) { _isPlayerPresent = std::move(isPresent); }

    // Returns at once. Nothing happens for no document or one without figures, without a
    // figure creator, or while another document loads.
    void Start(const std::optional<Document::KelvoScene>& scene);
    // From Start until the figures stand on a surface.
    bool IsLoading() const { return _phase != Phase::Idle; }
    // From Start until every figure is made or the build has failed; what the Designer holds
    // meanwhile is not yet the document.
    bool IsBuilding() const { return _phase == Phase::Building; }
    // Stops a build or placement still waiting; figures already made stay.
    void Cancel();

    static bool ContainsFigures(const std::optional<Document::KelvoScene>& scene);

private:
    enum class Phase { Idle, Building, Placing };

    Platform::Task<void> Build(Document::KelvoScene scene, Platform::CancellationToken token);
    Platform::Task<void> Place(Platform::CancellationToken token);
    void ReleaseFiguresOfAbsentPlayers();

    Figures::FigureEditContext& _figures;
    Platform::Component& _owner;
    std::function<bool(int)> _isPlayerPresent;
    Phase _phase = Phase::Idle;
    Platform::CancellationSource _cancel;
    std::optional<Platform::Task<void>> _buildTask;
    std::optional<Platform::Task<void>> _placementTask;
};

}  // namespace Kelvo3D::Designer
