#include "ui/controllers/CollabClientEvents.h"

#include "collab/net/NetClient.h"

namespace Kelvo3D::Controller {

using Collab::NetClient;
using Collab::NetPlayer;

NetClientEvents::NetClientEvents() {
    NetClient* net = NetClient::Instance();
    if (!net) return;
    _subscriptions.push_back(net->OnPlayerPropertiesUpdated.SubscribeScoped([this](const NetPlayer& p) { OnPlayerUpdated.Raise(p); }));
    _subscriptions.push_back(net->OnPlayerInRoomEntered.SubscribeScoped([this](const NetPlayer& p) { OnPlayerInRoomEntered.Raise(p); }));
    _subscriptions.push_back(net->OnPlayerRoomLeft.SubscribeScoped([this](const NetPlayer& p) { OnPlayerRoomLeft.Raise(p); }));
    _subscriptions.push_back(net->OnDisconnectError.SubscribeScoped([this] { OnDisconnectError.Raise(); }));
    _subscriptions.push_back(net->OnRoomReconnect.SubscribeScoped([this](bool ok) { OnRoomReconnect.Raise(ok); }));
    _subscriptions.push_back(net->OnError.SubscribeScoped([this](Collab::NetError e) { OnNetError.Raise(e); }));
}

NetClientEvents::~NetClientEvents() = default;

void NetClientEvents::RaiseStartPlayers() {
    if (NetClient* net = NetClient::Instance()) OnStartPlayersReceived.Raise(net->GetPlayers());
}

void NetClientEvents::GetRoomParams(std::string& roomName, bool& isPrivate) const {
    if (NetClient* net = NetClient::Instance()) net->GetRoomParams(roomName, isPrivate);
}

}  // namespace Kelvo3D::Controller
