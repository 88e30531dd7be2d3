/*
 * Connects the collaboration panel to the Team flows for a user who is already in the Designer.
 * Panel events arrive as scoped subscriptions, each handler copies what it needs into locals and
 * starts a guarded flow without awaiting it, and TeamFlows calls back into ReloadDesignerInTeam to
 * swap the scene. The lambdas capture weak references and values, never the controller, because
 * the reload unloads the Designer while the flow is still running. Room name updates go straight
 * from the room client to the panel.
 */
#include "ui/controllers/CollaborationConnectionController.h"

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "designer/FiguresManager.h"
#include "designer/KelvoSceneManager.h"
#include "figures/FiguresStorage.h"
#include "ui/controllers/TeamFlows.h"

namespace Kelvo3D::Controller {
namespace {

using AppServices::ScenesManager;
using Designer::KelvoSceneManager;
using Platform::Ref;

// -1 is the local player's number while connected to the service outside a room.
constexpr int LOCAL_PLAYER_OUTSIDE_ROOM = -1;

// Runs as the last step of a Team flow. `created` decides whose scene survives: true carries the
// local one through the reload, false starts from an empty one.
Platform::Task<void> ReloadDesignerInTeam(Ref<Designer::FiguresManager> figuresManager, bool created) {
    if (created) {
        // The scene on screen goes into the room: what the reloaded Designer opens, and what its
        // master client hands to later joiners.
        if (auto* manager = figuresManager.Get())
            if (auto* storage = manager->FiguresStorage()) storage->DeselectAll(LOCAL_PLAYER_OUTSIDE_ROOM);
        // Read after the deselection, so the scene is taken without the local user's selection,
        // and before the unload, which takes the Designer away. The local variable keeps it across
        // the await until it is moved into the new Designer.
        Document::KelvoScene scene = KelvoSceneManager::GetKelvoScene();
        co_await ScenesManager::UnloadDesignerScene();
        co_await ScenesManager::LoadDesignerScene(std::move(scene));
    } else {
        // The joiner's scene is dropped; the room's master client sends the room's.
        co_await ScenesManager::UnloadDesignerScene();
        // The empty scene is set between unload and load: earlier it would replace the scene under
        // a Designer still on screen, later the new Designer would already have started.
        KelvoSceneManager::CreateEmptyKelvoScene();
        co_await ScenesManager::LoadEmptyDesignerScene();
    }
}

}  // namespace

CollaborationConnectionController::CollaborationConnectionController(
    UI::CollaborationPanel& collaborationPanel, Designer::FiguresManager* figuresManager,
    Platform::Event<UI::NavigationDrawerActionType>* onActionClick)
    : _collaborationPanel(&collaborationPanel), _figuresManager(figuresManager) {
    // Null means there is no menu to listen to; the panel opens then only if someone calls
    // HandleActionClick with Collaborate.
    if (onActionClick)
        _subscriptions.push_back(
            onActionClick->SubscribeScoped([this](UI::NavigationDrawerActionType type) { HandleActionClick(type); }));
    _subscriptions.push_back(
        collaborationPanel.OnCreateAndJoinTeam.SubscribeScoped([this](bool isPrivate) { HandleCreateAndJoinTeam(isPrivate); }));
    _subscriptions.push_back(collaborationPanel.OnJoinTeam.SubscribeScoped(
        [this](const std::pair<std::string, bool>& team) { HandleJoinTeam(team); }));
    _subscriptions.push_back(collaborationPanel.OnCloseClicked.SubscribeScoped([this] { HandleCloseClicked(); }));
    // Checked once, at construction. If there is no room client at this moment, this controller
    // never passes room names to the panel.
    if (auto* net = Collab::NetClient::Instance())
        _subscriptions.push_back(net->OnRoomsNamesUpdate.SubscribeScoped([this](const std::vector<std::string>& names) {
            if (auto* panel = _collaborationPanel.Get()) panel->UpdateRoomsNames(names);
        }));
}

CollaborationConnectionController::~CollaborationConnectionController() = default;

void CollaborationConnectionController::HandleActionClick(UI::NavigationDrawerActionType actionType) {
    if (actionType == UI::NavigationDrawerActionType::Collaborate) Open();
}

void CollaborationConnectionController::Open() {
    // A weak copy for the lambda, so the flow finds out for itself whether the panel still exists
    // and does not need the controller.
    Ref<UI::CollaborationPanel> panel = _collaborationPanel;
    Platform::Forget(TeamFlows::Guarded("opening the collaboration panel", [panel] { return TeamFlows::OpenPanel(panel); }),
                     "collaboration panel");
}

void CollaborationConnectionController::HandleCreateAndJoinTeam(bool isPrivateTeam) {
    Ref<Designer::FiguresManager> manager = _figuresManager;
    // The name comes from the stored preferences, read at the click; the panel's event carries
    // only the private flag. A later change of the preference does not affect a flow already
    // started.
    const std::string roomName = AppServices::PrefStorage::RoomName();
    Platform::Forget(TeamFlows::Guarded("creating a Team",
                                        [=] {
                                            // The `true` asks for a new room only. The dashboard
                                            // passes false here, as it has no scene on screen that
                                            // joining could replace.
                                            return TeamFlows::CreateAndJoin(roomName, isPrivateTeam, true, [=](bool created) {
                                                return ReloadDesignerInTeam(manager, created);
                                            });
                                        }),
                     "create a Team");
}

void CollaborationConnectionController::HandleJoinTeam(const std::pair<std::string, bool>& team) {
    Ref<Designer::FiguresManager> manager = _figuresManager;
    const std::string roomName = team.first;
    const bool isFromList = team.second;
    Platform::Forget(TeamFlows::Guarded("joining a Team",
                                        [=] {
                                            // The flow's own `created` result is handed on instead
                                            // of a fixed false, so the reload follows what really
                                            // happened in the room.
                                            return TeamFlows::Join(roomName, isFromList, [=](bool created) {
                                                return ReloadDesignerInTeam(manager, created);
                                            });
                                        }),
                     "join a Team");
}

void CollaborationConnectionController::HandleCloseClicked() {
    // Closing the panel ends the connection that opening it made; without a room client there is
    // nothing to end.
    if (auto* net = Collab::NetClient::Instance()) net->DisconnectFromMasterServer();
}

}  // namespace Kelvo3D::Controller
