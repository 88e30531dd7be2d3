#pragma once
// The Designer scene's single figures manager: the interaction mode, the local player's
// selection, and the collaborators of the open scene (storage, creator, history, sync).
//
// This is the manager's core state; the gesture-driven state machine builds on it.

#include <string_view>

#include "app/Singleton.h"
#include "designer/EditHistory.h"
#include "designer/FiguresActionType.h"
#include "figures/FigureCreator.h"
#include "figures/FigureSync.h"
#include "figures/FiguresStorage.h"
#include "platform/events/Event.h"

namespace Kelvo3D::Designer {

class FiguresManager : public App::Singleton<FiguresManager> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.Manager.FiguresManager";

    Platform::Event<FiguresActionType> OnAction;

    void Construct(Figures::FiguresStorage* storage, Figures::FigureCreator* creator, EditHistory* history);

    Figures::FiguresStorage* FiguresStorage() const { return _storage; }
    Figures::FigureCreator* FigureCreator() const { return _creator; }
    EditHistory* History() const { return _history; }
    // The collaboration sink of the open scene; offline until a room client sets one.
    Figures::FigureSync& Sync() const { return _sync ? *_sync : Figures::FigureSync::Offline(); }
    void SetSync(Figures::FigureSync* sync) { _sync = sync; }

    FigureBehaviourMode Mode() const { return _mode; }
    void SetMode(FigureBehaviourMode mode) { _mode = mode; }

    // The local actor number in a Team; -1 outside a room once a room client exists, 0 before.
    int LocalPlayerId() const { return _localPlayerId; }
    void SetLocalPlayerId(int playerId) { _localPlayerId = playerId; }

    Figures::FigureActor* CurrentFigure() const { return _currentFigure.Get(); }
    void SetCurrentFigure(Figures::FigureActor* figure) { _currentFigure = figure; }

    void RaiseAction(FiguresActionType action) { OnAction.Raise(action); }

protected:
    // Lives with its scene: a later scene gets a manager of its own.
    void OnDestroy() override;

private:
    Figures::FiguresStorage* _storage = nullptr;
    Figures::FigureCreator* _creator = nullptr;
    EditHistory* _history = nullptr;
    Figures::FigureSync* _sync = nullptr;
    FigureBehaviourMode _mode = FigureBehaviourMode::Transform;
    int _localPlayerId = 0;
    Platform::Ref<Figures::FigureActor> _currentFigure;
};

}  // namespace Kelvo3D::Designer
