/*
 * Passes the room's events on under one interface, CollabClientEvents, from two sources: the room
 * client singleton, or a sync client held weakly. Both constructors subscribe to the source's
 * events with scoped subscriptions that raise the matching event here, so forwarding ends when the
 * object is destroyed. The other methods look their client up on each call and do nothing when it
 * is gone. Listeners must subscribe before RaiseStartPlayers is called, or they miss the initial
 * player list.
 */
#include "ui/controllers/CollabClientEvents.h"

#include "collab/net/NetClient.h"
#include "collab/sync/CollabClient.h"

namespace Kelvo3D::Controller {

using Collab::NetClient;
using Collab::NetPlayer;

NetClientEvents::NetClientEvents() {
    NetClient* net = NetClient::Instance();
    // The room client is looked up for subscribing only here: an object built while there is none
    // forwards nothing for its whole life, even if a client appears later.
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
    // Without a client both arguments keep the values the caller gave them, so callers must
    // initialise them first.
    if (NetClient* net = NetClient::Instance()) net->GetRoomParams(roomName, isPrivate);
}

SyncClientEvents::SyncClientEvents(Collab::CollabClient& client) : _client(&client) {
    _subscriptions.push_back(client.OnStartPlayersReceived.SubscribeScoped(
        [this](const std::vector<NetPlayer>& players) { OnStartPlayersReceived.Raise(players); }));
    _subscriptions.push_back(client.OnPlayerUpdated.SubscribeScoped([this](const NetPlayer& p) { OnPlayerUpdated.Raise(p); }));
    _subscriptions.push_back(client.OnPlayerInRoomEntered.SubscribeScoped([this](const NetPlayer& p) { OnPlayerInRoomEntered.Raise(p); }));
    _subscriptions.push_back(client.OnPlayerRoomLeft.SubscribeScoped([this](const NetPlayer& p) { OnPlayerRoomLeft.Raise(p); }));
    _subscriptions.push_back(client.OnDisconnectError.SubscribeScoped([this] { OnDisconnectError.Raise(); }));
    _subscriptions.push_back(client.OnRoomReconnect.SubscribeScoped([this](bool ok) { OnRoomReconnect.Raise(ok); }));
    _subscriptions.push_back(client.OnNetError.SubscribeScoped([this](Collab::NetError e) { OnNetError.Raise(e); }));
}

SyncClientEvents::~SyncClientEvents() = default;

void SyncClientEvents::RaiseStartPlayers() {
    // Raises nothing directly, unlike the version above: the client is asked to initialise its
    // players, and what it reports arrives through the forwarded OnStartPlayersReceived.
    if (auto* client = _client.Get()) client->InitializePlayers();
}

void SyncClientEvents::GetRoomParams(std::string& roomName, bool& isPrivate) const {
    if (auto* client = _client.Get()) client->GetRoomParams(roomName, isPrivate);
}

void SyncClientEvents::BlockDisconnection() {
    if (auto* client = _client.Get()) client->BlockDisconnection();
}

}  // namespace Kelvo3D::Controller
