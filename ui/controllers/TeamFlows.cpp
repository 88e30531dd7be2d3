/*
 * Runs the collaboration flows as free coroutines over the shared room client, with the loading
 * window up while they wait. Results the client reports as false are logged here; exceptions are
 * left to Guarded, so a flow that can throw should be started through it.
 */
#include "ui/controllers/TeamFlows.h"

#include <exception>

#include "collab/net/NetClient.h"
#include "platform/host/Log.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Controller::TeamFlows {

using Collab::NetClient;

namespace {

// Throws instead of returning null, so a flow resumed after the client has gone ends in Guarded's
// handler.
NetClient& Net() {
    NetClient* net = NetClient::Instance();
    if (!net) throw std::runtime_error("the room client is gone (the host is shutting down)");
    return *net;
}

}  // namespace

void ShowLoading(bool shown) { UI::UiManager::LoadingWindow().SetActive(shown); }

Platform::Task<void> OpenPanel(Platform::Ref<UI::CollaborationPanel> panel) {
    if (Net().IsConnected()) {
        if (auto* p = panel.Get()) p->SetActive(true);
        co_return;
    }
    ShowLoading(true);
    const bool connected = co_await Net().ConnectToMasterServer();
    if (connected) {
        // Read from the handle again because the panel may have been destroyed while the
        // connection was being made.
        if (auto* p = panel.Get()) p->SetActive(true);
    } else {
        Platform::Log::Info(CANNOT_CONNECT);
    }
    ShowLoading(false);
}

Platform::Task<void> CreateAndJoin(std::string roomName, bool isPrivateTeam, bool createOnly, EnterTeam enter) {
    ShowLoading(true);
    const bool entered = createOnly ? co_await Net().CreateRoom(roomName, isPrivateTeam)
                                    : co_await Net().JoinOrCreateRoom(roomName, isPrivateTeam);
    if (!entered) {
        Platform::Log::Info(CANNOT_CREATE_AND_JOIN);
        ShowLoading(false);
        co_return;
    }
    // The loading window stays up until enter has finished, not just until the room is entered.
    co_await enter(true);
    ShowLoading(false);
}

Platform::Task<void> Join(std::string roomName, bool isFromList, EnterTeam enter) {
    ShowLoading(true);
    // A typed private name that is not a room yet becomes one.
    const bool entered = isFromList ? co_await Net().JoinRoom(roomName) : co_await Net().JoinOrCreateRoom(roomName, true);
    if (entered)
        co_await enter(false);
    else
        Platform::Log::Info(isFromList ? CANNOT_JOIN : CANNOT_CREATE_AND_JOIN);
    ShowLoading(false);
}

// flow is taken by value so that it lives in this coroutine's frame: a lambda coroutine reads its
// captures from the closure, which must outlast the awaited task.
Platform::Task<void> Guarded(std::string name, std::function<Platform::Task<void>()> flow) {
    try {
        co_await flow();
    } catch (const Platform::OperationCanceledError&) {
        throw;  // the host is going: nothing to tell
    } catch (const std::exception& e) {
        Platform::Log::Error(name + " failed: " + e.what());
        ShowLoading(false);
    }
}

}  // namespace Kelvo3D::Controller::TeamFlows
