#pragma once
// What the in-Team controller needs of the room while the Designer runs in a Team: who is there
// and when that changes, the losses and rejoins of the connection, and the room's name. The sync
// client of collab/sync provides it once the Designer runs in a Team; until then (and for a
// Designer that has only the room client) NetClientEvents provides it from the room client alone.

#include <string>
#include <vector>

#include "collab/net/NetRecords.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Collab {
class CollabClient;
}

namespace Kelvo3D::Controller {

class CollabClientEvents {
public:
    virtual ~CollabClientEvents() = default;

    Platform::Event<const std::vector<Collab::NetPlayer>&> OnStartPlayersReceived;
    Platform::Event<const Collab::NetPlayer&> OnPlayerUpdated;
    Platform::Event<const Collab::NetPlayer&> OnPlayerInRoomEntered;
    Platform::Event<const Collab::NetPlayer&> OnPlayerRoomLeft;
    Platform::Event<> OnDisconnectError;
    Platform::Event<bool> OnRoomReconnect;
    Platform::Event<Collab::NetError> OnNetError;

    virtual void GetRoomParams(std::string& roomName, bool& isPrivate) const = 0;
    // The Designer is about to be reloaded in the same room: its going must not leave the room.
    virtual void BlockDisconnection() = 0;
};

// The events straight from the room client, for as long as this object lives. The players in the
// room when the Designer starts are reported by RaiseStartPlayers (the sync client reports them
// after its colour handshake instead).
class NetClientEvents final : public CollabClientEvents {
public:
    NetClientEvents();
    ~NetClientEvents() override;

    void RaiseStartPlayers();
    void GetRoomParams(std::string& roomName, bool& isPrivate) const override;
    // The room client alone never leaves the room when the Designer goes; nothing to block.
    void BlockDisconnection() override {}

private:
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

// The sync client's events, for as long as this object lives: the colours the master client
// hands out reach the player list through it, and blocking the disconnect really keeps the sync
// client from leaving the room when the Designer goes. The client is held weakly; once it is
// gone (its scene unloaded) this reports nothing and blocks nothing.
class SyncClientEvents final : public CollabClientEvents {
public:
    explicit SyncClientEvents(Collab::CollabClient& client);
    ~SyncClientEvents() override;

    // The players in the room now. The sync client reports them itself when it starts, which
    // may be before anyone listened.
    void RaiseStartPlayers();
    void GetRoomParams(std::string& roomName, bool& isPrivate) const override;
    void BlockDisconnection() override;

private:
    Platform::Ref<Collab::CollabClient> _client;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
