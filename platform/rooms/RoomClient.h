#pragma once
// The room service's client library: one connection over ENet to a kelvo-rooms master server,
// its lobby, and at most one room at a time. It is what the app's room client wraps; it knows
// nothing of figures or packets' meaning.
//
// Threading: every operation and Service() are called from one thread (the caller's frame
// thread), and every listener callback runs inside Service() on that thread. The only other
// thread is the optional keep-alive (StartKeepAlive), which services the ENet host under the
// same lock so the server keeps hearing acknowledgements while the caller is blocked; what it
// receives waits for the next Service().
//
// Not a reconnection policy: a dropped connection stays dropped until the caller asks for
// ReconnectAndRejoin or ReconnectToMaster; State(), LastDisconnectCause() and
// LastConnectedServer() give what such a policy needs.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rooms/RoomMessages.h"

namespace Kelvo3D::Platform::Rooms {

struct AppSettings {
    std::string Address = "127.0.0.1:5055";  // the master server, HOST:PORT
    std::string AppId;
    std::string AppVersion;
    // How long the server may stay silent before the connection counts as lost (ENet's time-out).
    std::uint32_t TimeoutMs = 10000;
};

enum class ClientState : std::uint8_t {
    Disconnected,
    Connecting,          // ENet handshake or our hello under way
    ConnectedToMaster,   // ready for lobby and room operations
    Joining,             // an enter-room request (or a redirect to its game server) under way
    Joined,              // in a room
    Leaving,
    Disconnecting,
};
const char* ClientStateName(ClientState state);

// Which server the client last had a working connection to: a rejoin goes to the game server,
// anything else back to the master.
enum class ServerKind : std::uint8_t { None, Master, GameServer };

struct RoomPlayer {
    std::int32_t Actor = -1;
    bool Inactive = false;
    Properties CustomProperties;
    const PropertyValue* Find(const std::string& key) const;
};

struct CurrentRoom {
    std::string Name;
    bool Visible = true;
    std::uint32_t MaxPlayers = 0;
    std::optional<std::int32_t> Master;  // absent while no active player holds it
    std::vector<RoomPlayer> Players;     // in actor-number order, inactive ones included
    const RoomPlayer* FindPlayer(std::int32_t actor) const;
};

using EventData = std::optional<std::vector<std::uint8_t>>;  // absent differs from empty

// Callbacks of the client; each has an empty default. Codes are ErrorCode values as numbers.
class RoomListener {
public:
    virtual ~RoomListener() = default;
    virtual void OnConnected() {}
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause) {}
    virtual void OnJoinedLobby(const std::string& /*name*/) {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(std::int32_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(std::int32_t /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const RoomPlayer&) {}
    // Once per player that stops being active: Inactive tells whether it may still rejoin.
    virtual void OnPlayerLeftRoom(const RoomPlayer&) {}
    virtual void OnPlayerPropertiesUpdate(const RoomPlayer&, const Properties& /*changed*/) {}
    virtual void OnMasterClientSwitched(std::int32_t /*newMaster*/) {}
    virtual void OnEvent(std::int32_t /*sender*/, std::uint8_t /*code*/, const EventData&) {}
    // An event of ours the server (or this library, for one over the server's size) did not pass on.
    virtual void OnEventRefused(std::uint8_t /*code*/, ErrorCode, const std::string& /*message*/) {}
};

class RoomClient {
public:
    RoomClient();
    ~RoomClient();  // stops the keep-alive and drops the connection without waiting
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    void SetListener(RoomListener* listener);  // not owned; null for none

    // Starts connecting to the master server. False when refused at once (a malformed address,
    // no ENet host, already connected); the outcome arrives as OnConnectedToMaster or
    // OnDisconnected.
    bool Connect(const AppSettings& settings);
    // Sends what is queued, takes what arrived and dispatches it to the listener.
    void Service();
    // Orderly disconnect; OnDisconnected(DisconnectByClientLogic) follows in a later Service().
    void Disconnect();

    bool JoinLobby(const std::string& name);
    bool CreateRoom(const std::string& name, const RoomOptions& options, const Properties& initial);
    bool JoinRoom(const std::string& name, const RoomOptions& options, const Properties& initial);
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options, const Properties& initial);
    bool LeaveRoom(bool becomeInactive = false);

    // After a lost connection: back to the last game server and into the last room under the
    // same actor number. False when there is no such room or the client is not disconnected.
    bool ReconnectAndRejoin();
    // After a lost connection: back to the master server (OnConnectedToMaster again).
    bool ReconnectToMaster();

    // False, and nothing sent, when not in a room; an event over the server's size limit is
    // refused here through OnEventRefused in the next Service().
    bool RaiseEvent(std::uint8_t code, std::optional<std::span<const std::uint8_t>> data, Receivers receivers,
                    bool reliable, EventCaching caching = EventCaching::DoNotCache);
    // Any player of the room, the local one or another; the server tells every player.
    bool SetPlayerProperties(std::int32_t actor, const Properties& changed);

    const std::optional<CurrentRoom>& Room() const;
    std::int32_t LocalActorNumber() const;  // -1 outside a room
    ClientState State() const;
    bool IsConnectedAndReady() const;  // ConnectedToMaster or Joined
    ServerKind LastConnectedServer() const;
    DisconnectCause LastDisconnectCause() const;
    const std::string& LastRoomName() const;
    std::size_t MaxEventBytes() const;  // as the server announced it; 0 before

    // The background keep-alive: while running, a thread services the ENet host whenever the
    // caller has not done so for a few milliseconds. Safe to start before or after Connect.
    void StartKeepAlive();
    void StopKeepAlive();

    // While cut, every datagram this client sends or receives is dropped, as by a pulled cable:
    // nothing reaches the server, which times the connection out, and nothing of it arrives
    // here, so this side times out too and the caller's reconnection runs (and fails) as it
    // would. Hosts opened while cut are cut from the start. Cleared, traffic flows again.
    void SetTrafficCut(bool cut);
    bool TrafficCut() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Kelvo3D::Platform::Rooms
