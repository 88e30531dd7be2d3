/*
 * Turns a click on the connection panel into a detached coroutine that connects, pauses, enters
 * the room and opens the designer, in that order. A failed connect or join disconnects from the
 * master server, logs a warning and ends the sequence.
 */
#include "ui/controllers/ViewerMenuController.h"

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "ui/controllers/TeamFlows.h"

namespace Kelvo3D::Controller {
namespace {

using Collab::NetClient;

Platform::Task<void> WatchTeam() {
    NetClient* net = NetClient::Instance();
    if (!net) co_return;
    if (!co_await net->ConnectToMasterServer()) {
        net->DisconnectFromMasterServer();
        Platform::Log::Warning(ViewerMenuController::CANNOT_CONNECT);
        co_return;
    }
    co_await Platform::Delay(ViewerMenuController::JOIN_DELAY);
    // The room name is read here, after the connect and the pause, so a name stored in the
    // meantime is the one used.
    if (!co_await net->JoinOrCreateRoom(AppServices::PrefStorage::RoomName(), true)) {
        net->DisconnectFromMasterServer();
        Platform::Log::Warning(ViewerMenuController::CANNOT_JOIN);
        co_return;
    }
    co_await AppServices::ScenesManager::LoadViewerDesigner();
}

}  // namespace

ViewerMenuController::ViewerMenuController(UI::CollaborationConnectionPanel& collaborationConnectionPanel)
    : _collaborationConnectionPanel(&collaborationConnectionPanel),
      _click(collaborationConnectionPanel.OnClick.SubscribeScoped([this] { HandleClick(); })) {}

ViewerMenuController::~ViewerMenuController() = default;

// The coroutine captures nothing from this controller, so it can go on after the controller is
// destroyed.
void ViewerMenuController::HandleClick() {
    Platform::Forget(TeamFlows::Guarded("watching a Team", [] { return WatchTeam(); }), "viewer join");
}

}  // namespace Kelvo3D::Controller
