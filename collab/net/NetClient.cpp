/*
 * Runs the room connection as requests answered later by callbacks. A connect, create or join puts
 * a shared PendingResult in its slot, calls the room client and returns a task that waits on that
 * result; the Listener completes the slot when the service answers and turns other callbacks into
 * events. OnUpdate drives all of this by servicing the client each frame and also starts the
 * retries after a loss. ConnectToMasterServer has to come first, since it creates the room client;
 * until then room requests give false and sends do nothing.
 */
#include "collab/net/NetClient.h"

#include <utility>

#include "appservices/PrefStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/rooms/RoomClient.h"
#include "platform/tasks/Awaitables.h"
#include "platform/util/DeploymentSettings.h"

namespace Kelvo3D::Collab {

namespace Rooms = Platform::Rooms;

namespace {

// Kept in the host's state rather than in a NetClient, so start-up can install the function before
// any instance exists.
struct EmbeddedServerState {
    NetClient::EmbeddedServer Start;
};

EmbeddedServerState& Embedded() { return Platform::Host::Current().State<EmbeddedServerState>(); }

// Create waits in its own slot, while Join and JoinOrCreate share the join slot.
enum EnterMode : int { Join = 0, JoinOrCreate = 1, Create = 2 };

}  // namespace

// Shared by a slot and the task waiting on it. Completing empties the slot, but the task's own
// reference keeps the answer readable. Done goes from false to true once and Value is fixed at
// that moment.
struct NetClient::PendingResult {
    bool Done = false;
    bool Value = false;
};

// The client library's callbacks, turned into this component's log lines, results and events.
class NetClient::Listener final : public Rooms::RoomListener {
public:
    explicit Listener(NetClient& owner) : _owner(owner) {}

    void OnConnected() override { Log("OnConnected"); }

    // Also reached after a retry to the master server. The connect slot is then normally empty and
    // completing it does nothing, but clearing _lossReported lets the next loss be reported again.
    void OnConnectedToMaster() override {
        Log("OnConnectedToMaster");
        _owner._lossReported = false;
        Complete(_owner._initializationStatus, true);
        if (_owner._roomClient) _owner._roomClient->JoinLobby(CUSTOM_LOBBY);
    }

    // Whatever the cause, the waiting requests fail first, since their answers can no longer
    // arrive. The two deliberate causes then clear _isInitialized, which stops OnUpdate; any other
    // cause leaves it set so that OnUpdate goes on to retry.
    void OnDisconnected(Rooms::DisconnectCause cause) override {
        Log(std::string("OnDisconnected: ") + Rooms::DisconnectCauseName(cause));
        Complete(_owner._initializationStatus, false);
        _owner.FailPendingRoomRequests();
        if (cause == Rooms::DisconnectCause::DisconnectByClientLogic) {
            _owner._isInitialized = false;
            _owner._isReconnecting = false;
            return;
        }
        if (cause == Rooms::DisconnectCause::DisconnectByServerLogic) {
            // The service ended the session on purpose, so retrying would only be refused; but a
            // player in a Team must learn that edits no longer reach anyone.
            _owner._isInitialized = false;
            _owner._isReconnecting = false;
            const bool wasInRoom = _owner._roomClient &&
                                   _owner._roomClient->LastConnectedServer() == Rooms::ServerKind::GameServer;
            // The flag is set only when the player was in a room, because the exchange is not
            // evaluated otherwise.
            if (wasInRoom && !std::exchange(_owner._lossReported, true)) _owner.OnDisconnectError.Raise();
            return;
        }
        // A retry that drops again is part of the same loss: it was reported once already.
        if (!std::exchange(_owner._lossReported, true)) _owner.OnDisconnectError.Raise();
    }

    void OnJoinedLobby(const std::string&) override { Log("OnJoinedLobby"); }

    // Only the first visible name is logged, but the event carries them all, and it is raised even
    // when the list is empty.
    void OnRoomListUpdate(const std::vector<Rooms::RoomInfo>& rooms) override {
        std::vector<std::string> names;
        for (const auto& room : rooms) {
            if (room.Visible) names.push_back(room.Name);
        }
        Log("OnRoomListUpdate: " + (names.empty() ? std::string() : names.front()));
        _owner.OnRoomsNamesUpdate.Raise(names);
    }

    void OnCreatedRoom() override {
        Log("OnCreatedRoom");
        Complete(_owner._createRoomStatus, true);
    }

    void OnCreateRoomFailed(std::int32_t code, const std::string& message) override {
        // The narrowing to 16 bits affects the logged number only; OnJoinRoomFailed compares the
        // full code.
        Log("OnCreateRoomFailed: returnCode: " + std::to_string(static_cast<std::int16_t>(code)) +
            "; message: " + message + ";");
        Complete(_owner._createRoomStatus, false);
    }

    void OnJoinedRoom() override {
        _owner._lossReported = false;
        // A created room is also joined; only a join request waits for this one.
        if (_owner._isReconnecting) {
            Log("OnRoomReconnect");
            Complete(_owner._joinRoomStatus, true);
            // Cleared before the event is raised, so a handler that asks IsReconnecting already
            // gets false.
            _owner._isReconnecting = false;
            _owner.OnRoomReconnect.Raise(true);
            return;
        }
        Log("OnJoinedRoom");
        Complete(_owner._joinRoomStatus, true);
    }

    // The waiting join learns only that it failed; the two causes told apart below are also raised
    // through OnError, after the result is complete.
    void OnJoinRoomFailed(std::int32_t code, const std::string& message) override {
        Log("OnJoinRoomFailed: returnCode: " + std::to_string(static_cast<std::int16_t>(code)) +
            "; message: " + message + ";");
        Complete(_owner._joinRoomStatus, false);
        if (code == static_cast<std::int32_t>(Rooms::ErrorCode::GameDoesNotExist)) {
            _owner.OnError.Raise(NetError::GameDoesntExist);
        } else if (code == static_cast<std::int32_t>(Rooms::ErrorCode::JoinFailedPlayerNotFound)) {
            _owner.OnError.Raise(NetError::UserDoesntExistInThisGame);
        }
    }

    void OnLeftRoom() override { Log("OnLeftRoom"); }

    void OnPlayerEnteredRoom(const Rooms::RoomPlayer& player) override {
        Log("OnPlayerEnteredRoom");
        _owner.OnPlayerInRoomEntered.Raise(ToNetPlayer(player));
    }

    void OnPlayerLeftRoom(const Rooms::RoomPlayer& player) override {
        Log("OnPlayerLeftRoom");
        _owner.OnPlayerRoomLeft.Raise(ToNetPlayer(player));
    }

    void OnPlayerPropertiesUpdate(const Rooms::RoomPlayer& player, const Rooms::Properties& changed) override {
        Log("OnPlayerPropertiesUpdate");
        const auto& room = _owner._roomClient ? _owner._roomClient->Room() : std::nullopt;
        // An update for a player who is not in the current room is dropped. Getting past this line
        // also means the room client exists, which the code below relies on.
        if (!room || !room->FindPlayer(player.Actor)) return;
        _owner.OnPlayerPropertiesUpdated.Raise(ToNetPlayer(player));
        if (player.Actor != _owner._roomClient->LocalActorNumber()) return;
        // Only this player's own changes get here. A scene-ask value that is not a 32-bit integer
        // is ignored, so OnOwnStreamMarked passes back exactly what MarkOwnStream sent.
        for (const Rooms::Property& property : changed)
            if (property.Key == PlayerDefines::SceneAskKey)
                if (const auto* value = std::get_if<std::int32_t>(&property.Value.Value))
                    _owner.OnOwnStreamMarked.Raise(*value);
    }

    void OnMasterClientSwitched(std::int32_t master) override {
        Log("OnMasterClientSwitched");
        _owner.OnMasterClientSwitched.Raise(master);
    }

    // Handlers get a reference to a local packet, so one that needs it after the event must copy
    // it. The code is not checked against the named PacketCode values; telling unknown ones apart
    // is left to the receivers.
    void OnEvent(std::int32_t sender, std::uint8_t code, const Rooms::EventData& data) override {
        Packet packet;
        packet.Sender = sender;
        packet.Code = static_cast<PacketCode>(code);
        packet.Data = data;
        _owner.OnPacketReceived.Raise(packet);
    }

    // A refused event is only logged: no result or event tells the sender about it.
    void OnEventRefused(std::uint8_t code, Rooms::ErrorCode reason, const std::string& message) override {
        Platform::Log::Warning("[NetClient] Event " + std::to_string(code) + " was not delivered (" +
                               std::to_string(static_cast<std::int32_t>(reason)) + "): " + message);
    }

private:
    // The NetClient owns its listener, so this reference stays valid for the listener's whole
    // life.
    NetClient& _owner;
};

void NetClient::SetEmbeddedServer(EmbeddedServer start) { Embedded().Start = std::move(start); }

NetClient::NetClient() : _listener(std::make_unique<Listener>(*this)) {}

// The pending slots are declared after _roomClient and so are destroyed before it. Detaching the
// listener first keeps a callback during the client's teardown from touching them.
NetClient::~NetClient() {
    if (_roomClient) _roomClient->SetListener(nullptr);
}

void NetClient::Log(std::string_view message) { Platform::Log::Info("[NetClient] " + std::string(message)); }

// A property that is missing or has another type leaves that field at NetPlayer's default instead
// of failing.
NetPlayer NetClient::ToNetPlayer(const Rooms::RoomPlayer& player) {
    NetPlayer result;
    result.Id = player.Actor;
    if (const auto* name = player.Find(std::string(PlayerDefines::NameKey))) {
        if (const auto* text = std::get_if<std::string>(&name->Value)) result.Name = *text;
    }
    if (const auto* color = player.Find(std::string(PlayerDefines::ColorKey))) {
        if (const auto* number = std::get_if<std::int32_t>(&color->Value)) result.ColorId = *number;
    }
    return result;
}

bool NetClient::IsConnected() const { return _roomClient && _roomClient->IsConnectedAndReady(); }

std::int32_t NetClient::PlayerId() const { return _roomClient ? _roomClient->LocalActorNumber() : 0; }

bool NetClient::IsMasterClient() const {
    if (!_roomClient) return false;
    const auto& room = _roomClient->Room();
    // A master number of -1 counts as no master, just like an absent one; MasterClientId applies
    // the same rule.
    if (!room || !room->Master || *room->Master == -1) return false;
    return *room->Master == _roomClient->LocalActorNumber();
}

std::optional<std::int32_t> NetClient::MasterClientId() const {
    if (!_roomClient) return std::nullopt;
    const auto& room = _roomClient->Room();
    if (!room || !room->Master || *room->Master == -1) return std::nullopt;
    return *room->Master;
}

// Fails the older waiter before installing a new result. EnterRoom does not use this, because
// there the older request may have to be put back.
NetClient::Pending NetClient::Replace(Pending& slot) {
    Complete(slot, false);
    slot = std::make_shared<PendingResult>();
    return slot;
}

// The first answer wins. Emptying the slot turns later callbacks for the same request into no-ops,
// so callers may complete a slot without checking whether anything waits in it.
void NetClient::Complete(Pending& slot, bool value) {
    if (!slot) return;
    if (!slot->Done) {
        slot->Done = true;
        slot->Value = value;
    }
    slot.reset();
}

// Takes the pointer by value, so the result outlives the emptied slot, and being static it does
// not depend on the NetClient still existing. A result that is already done is returned without
// waiting.
Platform::Task<bool> NetClient::Await(Pending result) {
    if (!result->Done) {
        auto done = Platform::WaitUntil([result] { return result->Done; });
        co_await done;
    }
    co_return result->Value;
}

// Not a coroutine itself: the connect starts during the call, and only the wait for its outcome is
// in the returned task.
Platform::Task<bool> NetClient::ConnectToMasterServer() {
    auto result = Replace(_initializationStatus);
    Rooms::AppSettings settings;
    settings.AppId = Platform::DeploymentSettings::Get(APP_ID_SETTING, DEFAULT_APP_ID);
    settings.AppVersion = Platform::DeploymentSettings::Get(APP_VERSION_SETTING, DEFAULT_APP_VERSION);
    settings.TimeoutMs = static_cast<std::uint32_t>(
        Platform::DeploymentSettings::GetInt(TIMEOUT_SETTING, static_cast<int>(settings.TimeoutMs), 200, 600000));
    std::optional<std::string> address = Platform::DeploymentSettings::Get(ADDRESS_SETTING);
    // A configured address takes precedence; the embedded server is started only without one.
    if (!address && Embedded().Start) address = Embedded().Start();

    // The old client must be detached before it is replaced. Otherwise a disconnect callback from
    // it would fail the new result, which is already in the slot.
    if (_roomClient) _roomClient->SetListener(nullptr);
    _roomClient = std::make_unique<Rooms::RoomClient>();
    // The cut belongs to this object, so a fresh client has to be told about it again.
    if (_trafficCut) _roomClient->SetTrafficCut(true);
    _roomClient->SetListener(_listener.get());
    _isReconnecting = false;
    _lossReported = false;
    if (address) settings.Address = *address;
    // True here means only that connecting has begun; OnConnectedToMaster or OnDisconnected gives
    // the outcome.
    if (address && _roomClient->Connect(settings)) {
        _roomClient->StartKeepAlive();
        _isInitialized = true;
    } else {
        // The local result shares this state, so the returned task finds it done and gives false.
        Complete(_initializationStatus, false);
        Log("Error while connecting");
    }
    return Await(std::move(result));
}

void NetClient::DisconnectFromMasterServer() {
    if (!_isInitialized || !_roomClient) return;
    if (_roomClient->IsConnectedAndReady()) {
        // _isInitialized stays set here on purpose: OnUpdate has to keep servicing the client
        // until OnDisconnected arrives, and that callback clears the flags and fails the waiting
        // requests.
        _roomClient->Disconnect();
        return;
    }
    // Not ready means connecting or waiting for the next retry: leaving must also stop the
    // automatic rejoin, or a ghost of this player would come back into the room later.
    _isInitialized = false;
    _isReconnecting = false;
    Complete(_initializationStatus, false);
    FailPendingRoomRequests();
    _roomClient->Disconnect();
}

// Shared path of the three room requests. The new result goes into the slot before the client is
// called, and the older one is kept aside until it is known whether the request was accepted. Say
// a join of A is waiting and B is requested: if B is accepted, A's waiter gets false; if B is
// refused, B gives false and A returns to the slot.
Platform::Task<bool> NetClient::EnterRoom(int mode, std::string roomName, std::optional<bool> visible) {
    Pending& slot = mode == Create ? _createRoomStatus : _joinRoomStatus;
    Pending previous = slot;
    auto result = std::make_shared<PendingResult>();
    slot = result;
    // Remembered even when the request is refused, so ReJoinLastRoom goes to the room last asked
    // for, not the one last entered.
    lastRoomName = roomName;
    Rooms::RoomOptions options;
    options.MaxPlayers = MAX_PLAYERS;
    options.PlayerTtlMs = PLAYER_TTL;
    options.EmptyRoomTtlMs = EMPTY_ROOM_TTL;
    options.Visible = visible.value_or(true);
    // The name travels with the request, so UpdateLocalPlayerNameProperty is needed only for a
    // change made once inside.
    const Rooms::Properties initial{
        {std::string(PlayerDefines::NameKey), Rooms::PropertyValue{AppServices::PrefStorage::PlayerNameInRoom()}}};
    bool accepted = false;
    // An empty name is never sent to the service and takes the refused path below.
    if (_roomClient && !roomName.empty()) {
        switch (mode) {
            case Create: accepted = _roomClient->CreateRoom(roomName, options, initial); break;
            case JoinOrCreate: accepted = _roomClient->JoinOrCreateRoom(roomName, options, initial); break;
            default: accepted = _roomClient->JoinRoom(roomName, options, initial); break;
        }
    }
    if (accepted) {
        // The service answers only the newest request, so the one it replaced never hears back.
        Complete(previous, false);
    } else {
        // Refused at once (another request still under way, or no connection): that one keeps
        // waiting for its own answer.
        Complete(slot, false);
        slot = std::move(previous);
    }
    return Await(std::move(result));
}

// Private means not visible: OnRoomListUpdate leaves such rooms out of its names, and
// GetRoomParams turns the flag back.
Platform::Task<bool> NetClient::CreateRoom(std::string roomName, bool isPrivateRoom) {
    return EnterRoom(Create, std::move(roomName), !isPrivateRoom);
}

Platform::Task<bool> NetClient::JoinRoom(std::string roomName) { return EnterRoom(Join, std::move(roomName), {}); }

Platform::Task<bool> NetClient::JoinOrCreateRoom(std::string roomName, bool isPrivateRoom) {
    return EnterRoom(JoinOrCreate, std::move(roomName), !isPrivateRoom);
}

// An ordinary join by name, unlike the ReconnectAndRejoin that OnUpdate uses after a loss. Before
// any room was requested the name is empty and the result is false.
Platform::Task<bool> NetClient::ReJoinLastRoom() { return JoinRoom(lastRoomName); }

// While the flag is set, OnJoinedRoom reports the next join as a reconnection. A failed join does
// not clear it, so a flow that gives up on rejoining calls this.
void NetClient::ResetReconnecting() { _isReconnecting = false; }

void NetClient::FailPendingRoomRequests() {
    Complete(_createRoomStatus, false);
    Complete(_joinRoomStatus, false);
}

// Both outputs are reset first, so outside a room the caller gets an empty name and false rather
// than old values.
void NetClient::GetRoomParams(std::string& roomName, bool& isPrivate) const {
    roomName.clear();
    isPrivate = false;
    if (!_roomClient || !_roomClient->Room()) return;
    roomName = _roomClient->Room()->Name;
    isPrivate = !_roomClient->Room()->Visible;
}

std::vector<NetPlayer> NetClient::GetPlayers() const {
    std::vector<NetPlayer> players;
    if (!_roomClient || !_roomClient->Room()) return players;
    for (const auto& player : _roomClient->Room()->Players) {
        // Players marked inactive can still be in the room's list, but are not reported as
        // present.
        if (!player.Inactive) players.push_back(ToNetPlayer(player));
    }
    return players;
}

void NetClient::UpdateLocalPlayerNameProperty(const std::string& playerName) {
    if (!_roomClient || !_roomClient->Room()) return;
    const std::int32_t actor = _roomClient->LocalActorNumber();
    if (!_roomClient->Room()->FindPlayer(actor)) return;
    _roomClient->SetPlayerProperties(actor, {{std::string(PlayerDefines::NameKey), Rooms::PropertyValue{playerName}}});
}

// Accepts any player in the room, not just the local one; an unknown id does nothing.
void NetClient::UpdatePlayerColorProperty(std::int32_t playerId, std::int32_t colorId) {
    if (!_roomClient || !_roomClient->Room()) return;
    if (!_roomClient->Room()->FindPlayer(playerId)) return;
    _roomClient->SetPlayerProperties(playerId, {{std::string(PlayerDefines::ColorKey), Rooms::PropertyValue{colorId}}});
}

// The answer comes back through OnPlayerPropertiesUpdate. Outside a room nothing is sent and no
// mark will follow, so a caller must not count on one.
void NetClient::MarkOwnStream(std::int32_t value) {
    if (!_roomClient || !_roomClient->Room()) return;
    _roomClient->SetPlayerProperties(_roomClient->LocalActorNumber(),
                                     {{std::string(PlayerDefines::SceneAskKey), Rooms::PropertyValue{value}}});
}

// A packet sent while not connected is dropped without notice; nothing is queued for after a
// reconnect.
void NetClient::Send(PacketCode code, std::optional<std::span<const std::uint8_t>> packet, bool isReliable,
                     bool toMaster) {
    if (!IsConnected()) return;
    _roomClient->RaiseEvent(static_cast<std::uint8_t>(code), packet,
                            toMaster ? Rooms::Receivers::MasterClient : Rooms::Receivers::Others, isReliable,
                            static_cast<Rooms::EventCaching>(_eventCaching));
}

void NetClient::SendPacket(PacketCode packetCode, std::optional<std::span<const std::uint8_t>> packet,
                           bool isReliable) {
    Send(packetCode, packet, isReliable, false);
}

void NetClient::SendPacketToMasterClient(PacketCode packetCode, std::optional<std::span<const std::uint8_t>> packet,
                                         bool isReliable) {
    Send(packetCode, packet, isReliable, true);
}

// Servicing comes first because it delivers the callbacks, including the one that reports a loss.
// The rest acts only on a client that is disconnected for a reason other than its own request.
void NetClient::OnUpdate() {
    if (!_isInitialized || !_roomClient) return;
    _roomClient->Service();
    // Checked again because a callback or an event handler run by Service may have ended the
    // session.
    if (!_isInitialized || !_roomClient) return;
    if (_roomClient->LastDisconnectCause() == Rooms::DisconnectCause::DisconnectByClientLogic ||
        _roomClient->State() != Rooms::ClientState::Disconnected) {
        return;
    }
    const double now = Platform::Host::Current().Time();
    // Spaces out the attempts: after one at 10.0 s, a frame at 12.0 s still returns and one at
    // 12.1 s tries again. If the last attempt is longer ago than that, a new loss is retried at
    // once.
    if (now - _reconnectTimeout <= RECONNECT_INTERVAL) return;
    switch (_roomClient->LastConnectedServer()) {
        case Rooms::ServerKind::GameServer:
            if (_roomClient->ReconnectAndRejoin()) {
                // The attempt has only started; OnJoinedRoom raises OnRoomReconnect(true) when it
                // succeeds. False is raised below when it could not even start.
                _isReconnecting = true;
            } else {
                OnRoomReconnect.Raise(false);
            }
            break;
        case Rooms::ServerKind::Master: _roomClient->ReconnectToMaster(); break;
        // No server was ever reached, so there is nothing to go back to.
        case Rooms::ServerKind::None: break;
    }
    _reconnectTimeout = now;
}

// The wish is stored as well as passed on, so it can be set before a client exists and carries
// over to the next one.
void NetClient::SetTrafficCut(bool cut) {
    Log(cut ? "traffic cut" : "traffic restored");
    _trafficCut = cut;
    if (_roomClient) _roomClient->SetTrafficCut(cut);
}

bool NetClient::TrafficCut() const { return _trafficCut; }

std::string NetClient::ConnectionState() const {
    return _roomClient ? Rooms::ClientStateName(_roomClient->State()) : "None";
}

// Only the callbacks are cut off: the connection is not closed here and _isInitialized keeps its
// value.
void NetClient::OnDestroy() {
    // Replaces the base's handler: a Designer reloaded in the same Team finds the instance again.
    if (_isInitialized && _roomClient) _roomClient->SetListener(nullptr);
}

}  // namespace Kelvo3D::Collab
