#pragma once
// What the Designer scene holds besides its initialiser: the simulated AR world (session,
// device camera, plane detection, raycasts, the room), the figures manager, and the per-load
// state (storage, creator, history) that goes with the scene when it unloads.

#include <memory>
#include <string>

#include "designer/FiguresManager.h"
#include "designer/Raycaster.h"
#include "figures/FigureCreator.h"
#include "figures/FiguresStorage.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::History {
class UndoRedoStack;
}
namespace Kelvo3D::Collab {
class CollabClient;
}

namespace Kelvo3D::Shell {

// Lives on the designer scene's initialiser object: destroyed with the scene, and with it the
// figures' storage, creator and history of that load.
class DesignerSceneState : public Platform::Component {
public:
    DesignerSceneState();
    ~DesignerSceneState() override;

    Figures::FiguresStorage& Storage() { return *_storage; }
    Figures::FigureCreator& Creator() { return *_creator; }
    History::UndoRedoStack& Undo() { return *_undo; }
    Designer::DesignerFigureRaycaster& Raycaster() { return _raycaster; }

    // Makes a fresh storage, creator and history and hands them to `manager`.
    void Construct(Designer::FiguresManager& manager, bool useUndo);

protected:
    // Whichever of the two objects goes first, the manager never reaches a storage that is gone.
    void OnDestroy() override;

private:
    Platform::Ref<Designer::FiguresManager> _manager;
    Platform::Ref<Collab::CollabClient> _collab;
    Platform::ScopedSubscription _reconnect;
    Designer::DesignerFigureRaycaster _raycaster;
    std::unique_ptr<Figures::FiguresStorage> _storage;
    std::unique_ptr<History::UndoRedoStack> _undo;
    std::unique_ptr<Figures::FigureCreator> _creator;
};

// The environment the Designer's simulated AR shows; "room" unless set (scripts pick others).
void SetDesignerEnvironment(std::string name);
const std::string& DesignerEnvironment();

// Adds the AR world and the figures manager to every designer scene load.
void RegisterDesignerSceneContent();

}  // namespace Kelvo3D::Shell
