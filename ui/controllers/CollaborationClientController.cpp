/*
 * Turns room events into player list entries, player colours, a header title and modal dialogs,
 * and runs the two ways out of a lost connection. The constructor subscribes first and then fills
 * the header, so a player list raised afterwards reaches the panel. Home and Reconnect are
 * coroutines started without being awaited, and they hold no pointer to the controller, since both
 * unload the Designer. Two pieces of state live in the current host rather than in the controller:
 * the function that shows the dashboard, and the flag that silences net errors during a manual
 * rejoin.
 */
#include "ui/controllers/CollaborationClientController.h"

#include <string>

#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "designer/KelvoSceneManager.h"
#include "figures/FigureColors.h"
#include "platform/host/Host.h"
#include "ui/collaboration/PeerText.h"
#include "ui/controllers/TeamFlows.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Controller {
namespace {

using AppServices::ScenesManager;
using Collab::NetClient;
using UI::ButtonStyleType;
using UI::ModalWindowSettings;

// Kept as host state because Home is static and its dialog buttons carry no controller. An empty
// Show means that no dashboard has been registered.
struct DashboardSeam {
    std::function<void()> Show;
};
DashboardSeam& Dashboard() { return Platform::Host::Current().State<DashboardSeam>(); }

void ShowDialog(ModalWindowSettings settings) { UI::UiManager::Get<UI::ModalWindow>().Create(std::move(settings)); }

UI::ButtonSettings HomeButton(ButtonStyleType style) {
    return {.Text = CollaborationClientController::HOME, .Action = [] { CollaborationClientController::Home(); }, .Style = style};
}

// The Designer is unloaded before the disconnect, and the dashboard is shown only after both, so
// it never appears over a Designer that is still loaded.
Platform::Task<void> GoHome() {
    TeamFlows::ShowLoading(true);
    co_await ScenesManager::UnloadDesignerScene();
    // The Designer's going leaves the room only when its sync client was connected and ready;
    // while an automatic rejoin runs it is not, and the rejoin would bring a ghost back into the
    // room. An orderly disconnect also ends the retries.
    if (NetClient* net = NetClient::Instance()) net->DisconnectFromMasterServer();
    if (const auto& show = Dashboard().Show) {
        show();
        // The dashboard takes it down when its scene list has reloaded.
        TeamFlows::ShowLoading(true);
    } else {
        TeamFlows::ShowLoading(false);
    }
}

// Reconnect answers for its own join: a room that has gone is "Reconnection failed", not the
// "Team is empty" that the room client's error would otherwise bring up over it.
struct ReconnectFlow {
    // True from the start of RejoinAndReload until its coroutine frame ends; HandleNetError drops
    // errors while it is set.
    bool Running = false;
};
ReconnectFlow& Reconnecting() { return Platform::Host::Current().State<ReconnectFlow>(); }

Platform::Task<void> RejoinAndReload(std::weak_ptr<CollabClientEvents> collabClient) {
    // Clears the flag on every way out: a normal return, the throw below, or an exception from an
    // await. Without that, one failed rejoin would silence HandleNetError from then on. The
    // destructor uses TryCurrent because the frame can be destroyed when there is no current host
    // left.
    struct Running {
        Running() { Reconnecting().Running = true; }
        ~Running() {
            if (auto* host = Platform::Host::TryCurrent()) host->State<ReconnectFlow>().Running = false;
        }
    } running;
    TeamFlows::ShowLoading(true);
    NetClient* net = NetClient::Instance();
    if (!net) throw std::runtime_error("the room client is gone (the host is shutting down)");
    net->ResetReconnecting();
    const bool rejoined = co_await net->ReJoinLastRoom();
    if (rejoined) {
        // Has to come before the unload: otherwise the sync client, going away with the Designer,
        // would leave the room that was just rejoined. The pointer is weak, so a waiting rejoin
        // does not keep the event source alive.
        if (auto client = collabClient.lock()) client->BlockDisconnection();
        co_await ScenesManager::UnloadDesignerScene();
        // The local scene is replaced by an empty one before the Designer is loaded again, so the
        // figures from before the disconnect are not carried into the rejoined room.
        Designer::KelvoSceneManager::CreateEmptyKelvoScene();
        co_await ScenesManager::LoadEmptyDesignerScene();
    } else {
        // The Designer has not been unloaded on this path, so the user can close the dialog and
        // stay with the scene on screen, or go Home.
        ShowDialog({.HeaderText = CollaborationClientController::RECONNECT_FAILED_HEADER,
                    .ApplyBtn = HomeButton(ButtonStyleType::Type3),
                    .UseClose = true});
    }
    TeamFlows::ShowLoading(false);
}

}  // namespace

CollaborationClientController::CollaborationClientController(std::shared_ptr<CollabClientEvents> collabClient,
                                                             UI::CollabNetPlayersPanel* collabNetPlayersPanel,
                                                             UI::HeaderPanel* headerPanel)
    : _collabClient(std::move(collabClient)), _collabNetPlayersPanel(collabNetPlayersPanel), _headerPanel(headerPanel) {
    // Bound to the member, because the constructor's parameter has already been moved from and is
    // null here.
    CollabClientEvents& client = *_collabClient;
    _subscriptions.push_back(client.OnStartPlayersReceived.SubscribeScoped([this](const std::vector<Collab::NetPlayer>& players) {
        for (const auto& player : players) UpdatePlayer(player);
    }));
    _subscriptions.push_back(client.OnPlayerUpdated.SubscribeScoped([this](const Collab::NetPlayer& p) { UpdatePlayer(p); }));
    _subscriptions.push_back(client.OnPlayerInRoomEntered.SubscribeScoped([this](const Collab::NetPlayer& p) { UpdatePlayer(p); }));
    _subscriptions.push_back(client.OnPlayerRoomLeft.SubscribeScoped([this](const Collab::NetPlayer& p) {
        if (auto* panel = _collabNetPlayersPanel.Get()) panel->RemoveCollabPlayerItem(p);
    }));
    _subscriptions.push_back(client.OnDisconnectError.SubscribeScoped([this] { HandleDisconnectError(); }));
    _subscriptions.push_back(client.OnRoomReconnect.SubscribeScoped([this](bool ok) { HandleRoomReconnect(ok); }));
    _subscriptions.push_back(client.OnNetError.SubscribeScoped([this](Collab::NetError e) { HandleNetError(e); }));

    // These defaults stand when the source has no client: the header then gets an empty name and a
    // Team that is not private. The name goes through SafePeerText because it comes from the room,
    // not from this program's own text.
    std::string roomName;
    bool isPrivate = false;
    client.GetRoomParams(roomName, isPrivate);
    if (auto* header = _headerPanel.Get()) header->SetCollaborationRooms(UI::SafePeerText(roomName), isPrivate);
}

CollaborationClientController::~CollaborationClientController() = default;

void CollaborationClientController::SetShowDashboard(std::function<void()> showDashboard) {
    Dashboard().Show = std::move(showDashboard);
}

void CollaborationClientController::Home() {
    Platform::Forget(TeamFlows::Guarded("returning Home", [] { return GoHome(); }), "Home");
}

void CollaborationClientController::Reconnect() {
    // Copied to a local so that the lambda captures the weak pointer and not `this`; the flow
    // unloads the Designer and may outlast the controller.
    std::weak_ptr<CollabClientEvents> client = _collabClient;
    Platform::Forget(TeamFlows::Guarded("reconnecting", [client] { return RejoinAndReload(client); }), "Reconnect");
}

// Serves the initial list, arrivals and property changes alike, so the same player can come
// through many times. The colour is recorded before the panel is touched, and it is recorded even
// when the panel is gone.
void CollaborationClientController::UpdatePlayer(const Collab::NetPlayer& player) {
    Figures::FigureColors::AddPlayerColor(player.Id, player.ColorId);
    if (auto* panel = _collabNetPlayersPanel.Get()) panel->AddCollabPlayerItem(player);
}

// With UseClose off, the dialog offers only Home; otherwise it stays until
// HandleRoomReconnect(true) closes it.
void CollaborationClientController::HandleDisconnectError() {
    ShowDialog({.HeaderText = RECONNECTING_HEADER,
                .BodyText = RECONNECTING_BODY,
                .ApplyBtn = HomeButton(ButtonStyleType::Type2),
                .UseClose = false});
}

void CollaborationClientController::HandleRoomReconnect(bool succeeded) {
    // A failed retry keeps "Reconnecting" up while the retries go on.
    if (succeeded) UI::UiManager::Get<UI::ModalWindow>().CloseWindow();
}

void CollaborationClientController::HandleNetError(Collab::NetError error) {
    if (Reconnecting().Running) return;
    switch (error) {
        case Collab::NetError::GameDoesntExist:
            ShowDialog({.HeaderText = EMPTY_HEADER,
                        .BodyText = EMPTY_BODY,
                        .ApplyBtn = HomeButton(ButtonStyleType::Type3),
                        .UseClose = false});
            break;
        case Collab::NetError::UserDoesntExistInThisGame: {
            // The button runs after this handler has returned, perhaps when the controller is
            // gone. It therefore captures the weak pointer and starts the flow itself instead of
            // calling the member Reconnect.
            std::weak_ptr<CollabClientEvents> client = _collabClient;
            ShowDialog({.HeaderText = DISCONNECTED_HEADER,
                        .BodyText = DISCONNECTED_BODY,
                        .ApplyBtn = HomeButton(ButtonStyleType::Type3),
                        .CancelBtn = UI::ButtonSettings{.Text = RECONNECT,
                                                        .Action =
                                                            [client] {
                                                                Platform::Forget(TeamFlows::Guarded("reconnecting", [client] {
                                                                                     return RejoinAndReload(client);
                                                                                 }),
                                                                                 "Reconnect");
                                                            },
                                                        .Style = ButtonStyleType::Type7},
                        .UseClose = false});
            break;
        }
    }
}

}  // namespace Kelvo3D::Controller
