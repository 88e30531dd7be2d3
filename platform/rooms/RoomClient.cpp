/*
 * Runs a room client as a state machine driven by the messages a server sends. Requests are
 * encoded and sent at once, and State then moves to a waiting value such as Joining or Leaving.
 * Pump copies ENet events into Inbox; Service takes them out, and Handle decodes each packet and
 * passes it to the On overload for its type, which updates State and Room before calling the
 * listener. A redirect or a rejoin opens a new host and keeps its request in PendingEnter until
 * that server's Welcome arrives. The public methods at the end mostly check State and forward to
 * Impl.
 */
#include "platform/rooms/RoomClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/rooms/EnetSupport.h"

namespace Kelvo3D::Platform::Rooms {
namespace {

using Clock = std::chrono::steady_clock;

// What arrived from ENet, copied out so that the host's lock is not held while it is handled.
struct Arrival {
    ENetEventType Type = ENET_EVENT_TYPE_NONE;
    // Handle reads this only for a disconnect, where it is the code that HandleDisconnect turns
    // into a cause.
    std::uint32_t Data = 0;
    std::vector<std::uint8_t> Bytes;
};

// Until the server announces its own limit, the client accepts what a default server sends.
constexpr std::size_t DEFAULT_MAX_EVENT_BYTES = 64 * 1024 * 1024;
// Redirects is raised before the comparison, so the first three redirects of a join are followed
// (1, 2 and 3) and the fourth, 4 > 3, is refused.
constexpr int MAX_REDIRECTS = 3;
constexpr auto KEEP_ALIVE_PERIOD = std::chrono::milliseconds(20);
constexpr auto KEEP_ALIVE_AFTER = std::chrono::milliseconds(50);

// Takes every datagram the host receives and drops it.
int DropEveryDatagram(ENetHost*, ENetEvent*) { return 1; }

}  // namespace

// The switch has no default case, so a compiler can warn when a new state lacks a name. A value
// outside the enumeration falls through to "Unknown".
const char* ClientStateName(ClientState state) {
    switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::Disconnecting: return "Disconnecting";
    }
    return "Unknown";
}

// Linear search, null when the key is absent. The pointer leads into CustomProperties and must not
// be kept across a change to that list.
const PropertyValue* RoomPlayer::Find(const std::string& key) const {
    for (const auto& property : CustomProperties)
        if (property.Key == key) return &property.Value;
    return nullptr;
}

// Null when no such actor is in the room. Inactive players are found too, so a caller that needs
// an active one must check Inactive.
const RoomPlayer* CurrentRoom::FindPlayer(std::int32_t actor) const {
    for (const auto& player : Players)
        if (player.Actor == actor) return &player;
    return nullptr;
}

struct RoomClient::Impl {
    // Declared first, so it is constructed before the other members and destroyed after them.
    EnetLibrary Library;
    RoomListener* Listener = nullptr;

    // Guards Host and Peer and Inbox: the keep-alive thread services the host too.
    std::mutex HostMutex;
    ENetHost* Host = nullptr;
    ENetPeer* Peer = nullptr;
    std::vector<Arrival> Inbox;

    // From here to Deferred nothing is locked: the keep-alive thread touches only Host, Inbox,
    // LastService and its own control fields, so these belong to the caller's thread alone.
    AppSettings Settings;
    std::string CurrentAddress;
    ClientState State = ClientState::Disconnected;
    ServerKind LastServer = ServerKind::None;
    DisconnectCause LastCause = DisconnectCause::None;
    // True from ENet's connect event until the disconnect event or the next Open. Send refuses
    // while it is false, and HandleDisconnect uses it to tell a failed connect from a lost
    // connection.
    bool TransportUp = false;

    // What the connection is for, once the server has welcomed us.
    enum class Purpose { Master, Enter } AfterWelcome = Purpose::Master;
    // The last enter request. After a redirect or a rejoin it waits here until Welcome, since the
    // new server must accept our Hello first.
    Msg::EnterRoom PendingEnter;
    int Redirects = 0;

    std::optional<CurrentRoom> Room;
    std::int32_t LocalActor = -1;
    std::string LastRoomName;
    std::string GameServerAddress;
    // Negative until a room has been joined. This and the token, room name and game server address
    // outlive HandleDisconnect, because ReconnectAndRejoin is built from them.
    std::int32_t RejoinActor = -1;
    std::string RejoinToken;
    // The limit as announced, 0 before the first Welcome. RaiseEvent checks outgoing events
    // against it directly, while the receiving side raises it to at least DEFAULT_MAX_EVENT_BYTES.
    std::size_t MaxEventBytes = 0;

    // Listener calls produced outside Service. They wait here so that callbacks still run only
    // inside Service.
    std::vector<std::function<void()>> Deferred;

    std::thread KeepAlive;
    std::mutex KeepAliveMutex;
    std::condition_variable KeepAliveWake;
    bool KeepAliveRunning = false;
    // Clock ticks at the start of the last Service. It is atomic because the keep-alive thread
    // reads it without HostMutex. The initial 0 looks long past, so that thread services the host
    // even before the first Service.
    std::atomic<Clock::rep> LastService{0};

    // The cut switch: while set the host's datagrams go to a socket of ours that nobody reads,
    // and what arrives is dropped before ENet sees it. Guarded by HostMutex.
    bool Cut = false;
    ENetSocket Sink = ENET_SOCKET_NULL;
    ENetAddress SinkAddress{};
    ENetAddress PeerAddress{};  // where the peer really is while its datagrams go to the sink

    ~Impl() {
        // The thread must be gone before the host and the mutexes it uses are destroyed.
        StopKeepAlive();
        DropHost();
        if (Sink != ENET_SOCKET_NULL) enet_socket_destroy(Sink);
    }

    // Called with HostMutex held, once for a new host and once at each change of Cut.
    void ApplyCut() {
        if (!Host) return;
        Host->intercept = Cut ? DropEveryDatagram : nullptr;
        if (!Peer) return;
        if (Cut) {
            // The real address is saved before it is overwritten. A second call with Cut still set
            // would save the sink's address instead and lose the way back, which is why SetCut
            // ignores a call that changes nothing.
            PeerAddress = Peer->address;
            Peer->address = SinkAddress;
        } else {
            Peer->address = PeerAddress;
        }
    }

    // Creates the sink once and keeps it for the life of Impl, so later cuts reuse it. Port 0 lets
    // the system pick a free port, and enet_socket_get_address then stores the chosen one in
    // SinkAddress for ApplyCut.
    bool OpenSink() {
        if (Sink != ENET_SOCKET_NULL) return true;
        ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL) return false;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        if (enet_socket_bind(socket, &address) != 0 || enet_socket_get_address(socket, &SinkAddress) != 0) {
            enet_socket_destroy(socket);
            return false;
        }
        // What piles up there is never read: the kernel drops it once this small buffer is full.
        enet_socket_set_option(socket, ENET_SOCKOPT_RCVBUF, 4096);
        Sink = socket;
        return true;
    }

    void SetCut(bool cut) {
        std::lock_guard lock(HostMutex);
        // If the sink cannot be opened, Cut stays false, and TrafficCut goes on reporting that
        // traffic flows.
        if (cut == Cut || (cut && !OpenSink())) return;
        Cut = cut;
        ApplyCut();
    }

    // --- the ENet host ---------------------------------------------------------------------

    void DropHost() {
        std::lock_guard lock(HostMutex);
        // Tells the server at once, so that it need not wait for a time-out to free the slot.
        if (Peer) enet_peer_disconnect_now(Peer, DisconnectCode(DisconnectCause::DisconnectByClientLogic));
        // The peer lives in the host's memory, so the pointer must not outlive the host.
        // enet_peer_disconnect_now raises no local event, so the listener hears nothing of a
        // connection dropped here.
        Peer = nullptr;
        if (Host) enet_host_destroy(Host);
        Host = nullptr;
        // Events the keep-alive thread gathered from the old host must not be taken for events of
        // the next one.
        Inbox.clear();
    }

    bool Open(const std::string& addressText) {
        // Parsed before anything is torn down, so a malformed address leaves the present
        // connection as it was.
        const auto address = ParseAddress(addressText);
        if (!address) return false;
        // DropHost locks HostMutex itself and the mutex is not recursive, so this call has to come
        // before the lock below.
        DropHost();
        std::lock_guard lock(HostMutex);
        Host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        if (!Host) return false;
        // The default is a floor: a server that announces 1 MiB still leaves 64 MiB accepted here,
        // while one that announces 128 MiB raises the limit to that.
        SetPacketLimits(Host, std::max(MaxEventBytes, DEFAULT_MAX_EVENT_BYTES));
        Peer = enet_host_connect(Host, &*address, CHANNEL_COUNT, 0);
        if (!Peer) {
            enet_host_destroy(Host);
            Host = nullptr;
            return false;
        }
        // The 0 keeps ENet's own default for the retry limit. With minimum and maximum equal,
        // TimeoutMs alone decides how long a reliable packet may go unacknowledged before the peer
        // is given up.
        enet_peer_timeout(Peer, 0, Settings.TimeoutMs, Settings.TimeoutMs);
        // Called only while cut: the other branch of ApplyCut would overwrite the new peer's
        // address with one saved from an earlier peer.
        if (Cut) ApplyCut();
        CurrentAddress = addressText;
        TransportUp = false;
        State = ClientState::Connecting;
        return true;
    }

    // Called with HostMutex held.
    void Pump() {
        if (!Host) return;
        ENetEvent event;
        // A timeout of 0 means this never blocks. The loop runs until no event is left or ENet
        // reports an error, and besides collecting events it sends acknowledgements and resends.
        while (enet_host_service(Host, &event, 0) > 0) {
            Arrival arrival{event.type, event.data, {}};
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                arrival.Bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                // ENet hands a received packet over to the caller, so it is freed here once its
                // bytes are copied.
                enet_packet_destroy(event.packet);
            }
            Inbox.push_back(std::move(arrival));
        }
    }

    // Takes HostMutex, so it must not be called with that lock held. True means the packet was
    // queued with ENet, not that the server has received it.
    bool Send(const Message& message, bool reliable) {
        const auto bytes = Encode(message);
        std::lock_guard lock(HostMutex);
        if (!Peer || !TransportUp) return false;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return false;
        // ENet owns the packet only when the send succeeds; after a failure it is still ours to
        // destroy.
        if (enet_peer_send(Peer, EVENT_CHANNEL, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        // Puts the packet on the network now instead of at the next Service.
        enet_host_flush(Host);
        return true;
    }

    // --- keep-alive ------------------------------------------------------------------------

    void StartKeepAlive() {
        std::lock_guard lock(KeepAliveMutex);
        if (KeepAliveRunning) return;
        KeepAliveRunning = true;
        // The new thread first locks KeepAliveMutex, so it cannot run its loop before this
        // assignment is done and the lock released.
        KeepAlive = std::thread([this] { KeepAliveLoop(); });
    }

    void StopKeepAlive() {
        {
            // The lock is released before the join. The loop needs the mutex to wake and see the
            // cleared flag, so joining while holding it would never return.
            std::lock_guard lock(KeepAliveMutex);
            if (!KeepAliveRunning) return;
            KeepAliveRunning = false;
        }
        KeepAliveWake.notify_all();
        KeepAlive.join();
    }

    void KeepAliveLoop() {
        std::unique_lock lock(KeepAliveMutex);
        while (KeepAliveRunning) {
            KeepAliveWake.wait_for(lock, KEEP_ALIVE_PERIOD);
            if (!KeepAliveRunning) break;
            // Suppose Service last ran at 0 ms: the wake-ups near 20 and 40 ms find less than 50
            // ms gone and do nothing, the one near 60 ms pumps, and so does each later one until
            // Service runs again. An early wake-up only makes the check sooner.
            const auto since = Clock::now() - Clock::time_point(Clock::duration(LastService.load()));
            if (since < KEEP_ALIVE_AFTER) continue;
            // Lock order is KeepAliveMutex, then HostMutex. Code that holds HostMutex must not
            // start or stop the keep-alive.
            std::lock_guard host(HostMutex);
            Pump();
        }
    }

    // --- dispatch --------------------------------------------------------------------------

    void Service() {
        // Stamped at the start, so a listener callback that runs long lets the keep-alive thread
        // take over while this call is still busy.
        LastService.store(Clock::now().time_since_epoch().count());
        std::vector<Arrival> arrivals;
        {
            std::lock_guard lock(HostMutex);
            Pump();
            // The swap empties Inbox and ends the need for the lock. Handlers run without it, as
            // Send, Open and HandleDisconnect lock HostMutex themselves.
            arrivals.swap(Inbox);
        }
        // Moved out first, so a callback that raises another oversized event adds to a fresh list,
        // not to the one being walked. Its refusal then comes in the next Service.
        auto deferred = std::move(Deferred);
        Deferred.clear();
        for (auto& call : deferred) call();
        for (auto& arrival : arrivals) Handle(arrival);
    }

    void Handle(const Arrival& arrival) {
        switch (arrival.Type) {
        case ENET_EVENT_TYPE_CONNECT:
            // Must be set before the Hello, which Send would otherwise refuse. State stays
            // Connecting until the server answers with Welcome.
            TransportUp = true;
            Send(Msg::Hello{Settings.AppId, Settings.AppVersion, PROTOCOL_VERSION}, true);
            if (Listener) Listener->OnConnected();
            break;
        case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(arrival.Data); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            DecodeLimits limits;
            limits.MaxEventBytes = std::max(MaxEventBytes, DEFAULT_MAX_EVENT_BYTES);
            // The slack leaves room for the fields around the body, so an event of exactly the
            // allowed size still fits in a packet.
            limits.MaxPacketBytes = limits.MaxEventBytes + ENVELOPE_SLACK;
            // The visit below picks an On overload by message type. The catch-all template takes
            // the same kind of reference as the others, so a specific overload wins wherever there
            // is one.
            auto decoded = Decode(arrival.Bytes, limits);
            // A server that speaks nonsense is not ours to repair; its packet is dropped.
            if (decoded.Value) std::visit([this](auto& m) { On(m); }, *decoded.Value);
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
        }
    }

    void HandleDisconnect(std::uint32_t code) {
        DisconnectCause cause;
        // The order matters. A disconnect we asked for is ours whatever code comes with it, and a
        // code other than 0 was sent by the server. Code 0 is a time-out: ConnectFailed if the
        // transport never came up, ClientTimeout if it had.
        if (State == ClientState::Disconnecting) cause = DisconnectCause::DisconnectByClientLogic;
        else if (code != 0) cause = DisconnectCauseFromCode(code);
        else if (!TransportUp) cause = DisconnectCause::ConnectFailed;
        else cause = DisconnectCause::ClientTimeout;
        {
            std::lock_guard lock(HostMutex);
            Peer = nullptr;  // ENet has reset it already
        }
        const bool wasJoining = State == ClientState::Joining && AfterWelcome == Purpose::Enter;
        TransportUp = false;
        // State and Room are settled before the listener is called, so OnDisconnected may start
        // ReconnectAndRejoin or ReconnectToMaster straight away.
        State = ClientState::Disconnected;
        LastCause = cause;
        Room.reset();
        LocalActor = -1;
        if (wasJoining && Listener) {
            // A redirect or rejoin whose game server could not be reached ends the join too.
            Listener->OnJoinRoomFailed(static_cast<std::int32_t>(ErrorCode::GameDoesNotExist),
                                       std::string("game server unreachable: ") + DisconnectCauseName(cause));
        }
        if (Listener) Listener->OnDisconnected(cause);
    }

    void On(const Msg::Welcome& m) {
        MaxEventBytes = m.MaxEventBytes;
        {
            std::lock_guard lock(HostMutex);
            if (Host) SetPacketLimits(Host, std::max(MaxEventBytes, DEFAULT_MAX_EVENT_BYTES));
        }
        // After a redirect or a rejoin the stored request goes out at once. OnConnectedToMaster is
        // not called, and the caller sees the state go from Connecting to Joining.
        if (AfterWelcome == Purpose::Enter) {
            State = ClientState::Joining;
            Send(PendingEnter, true);
            return;
        }
        State = ClientState::ConnectedToMaster;
        LastServer = ServerKind::Master;
        if (Listener) Listener->OnConnectedToMaster();
    }
    void On(const Msg::LobbyJoined& m) {
        if (Listener) Listener->OnJoinedLobby(m.Name);
    }
    void On(const Msg::RoomList& m) {
        if (Listener) Listener->OnRoomListUpdate(m.Rooms);
    }
    void On(const Msg::RoomJoined& m) {
        CurrentRoom room{m.Name, m.Visible, m.MaxPlayers, std::nullopt, {}};
        // Only positive numbers name a master; 0 or less leaves Master absent.
        if (m.Master > 0) room.Master = m.Master;
        for (const auto& p : m.Players) room.Players.push_back({p.Actor, p.Inactive, p.CustomProperties});
        std::sort(room.Players.begin(), room.Players.end(), [](auto& a, auto& b) { return a.Actor < b.Actor; });
        Room = std::move(room);
        LocalActor = m.Actor;
        LastRoomName = m.Name;
        RejoinActor = m.Actor;
        RejoinToken = m.RejoinToken;
        // The address in use now, which after a redirect differs from Settings.Address.
        // ReconnectAndRejoin returns here.
        GameServerAddress = CurrentAddress;
        State = ClientState::Joined;
        LastServer = ServerKind::GameServer;
        // The join is over, so a later connection is again meant for the master unless a redirect
        // or rejoin says otherwise.
        AfterWelcome = Purpose::Master;
        Redirects = 0;
        if (m.Created && Listener) Listener->OnCreatedRoom();
        if (Listener) Listener->OnJoinedRoom();
    }
    void On(const Msg::OperationFailed& m) {
        if (State == ClientState::Joining) State = ClientState::ConnectedToMaster;
        AfterWelcome = Purpose::Master;
        Redirects = 0;
        if (!Listener) return;
        // Only a plain Create reports through OnCreateRoomFailed. Join, JoinOrCreate and Rejoin
        // all report through OnJoinRoomFailed.
        if (m.Operation == EnterMode::Create) Listener->OnCreateRoomFailed(static_cast<std::int32_t>(m.Code), m.Message);
        else Listener->OnJoinRoomFailed(static_cast<std::int32_t>(m.Code), m.Message);
    }
    void On(const Msg::Redirect& m) {
        // Open stands last because it drops the present connection; a redirect refused by the
        // first two tests leaves that connection in place.
        if (State != ClientState::Joining || ++Redirects > MAX_REDIRECTS || !Open(m.Address)) {
            State = TransportUp ? ClientState::ConnectedToMaster : State;
            Redirects = 0;
            if (Listener) Listener->OnJoinRoomFailed(static_cast<std::int32_t>(ErrorCode::GameDoesNotExist),
                                                     "cannot follow the room to " + m.Address);
            return;
        }
        // Setting these after Open is early enough: Open only begins connecting, and the Welcome
        // that reads them is handled in a later Service on this same thread.
        AfterWelcome = Purpose::Enter;
        PendingEnter = m.Request;
    }
    void On(const Msg::LeftRoom&) {
        Room.reset();
        LocalActor = -1;
        State = ClientState::ConnectedToMaster;
        LastServer = ServerKind::Master;
        if (Listener) Listener->OnLeftRoom();
        // Out of the room the client is back on a master: what the caller does then (join the
        // lobby again) is what it does after connecting.
        if (Listener) Listener->OnConnectedToMaster();
    }
    // The pointer leads into Room->Players, so adding, sorting or erasing players makes it
    // invalid.
    RoomPlayer* Find(std::int32_t actor) {
        if (!Room) return nullptr;
        for (auto& p : Room->Players)
            if (p.Actor == actor) return &p;
        return nullptr;
    }
    void On(const Msg::PlayerEntered& m) {
        if (!Room) return;
        RoomPlayer player{m.Player.Actor, false, m.Player.CustomProperties};
        // A known actor, such as an inactive player coming back, is replaced in place and marked
        // active. Its number is unchanged, so only a new player calls for a sort.
        if (auto* known = Find(player.Actor)) *known = player;
        else {
            Room->Players.push_back(player);
            std::sort(Room->Players.begin(), Room->Players.end(), [](auto& a, auto& b) { return a.Actor < b.Actor; });
        }
        if (Listener) Listener->OnPlayerEnteredRoom(player);
    }
    void On(const Msg::PlayerLeft& m) {
        auto* player = Find(m.Actor);
        if (!player) return;
        // Read before the entry is changed or erased. If actor 3 goes inactive and is removed
        // later, the first message reports it and the second only erases it, as it was no longer
        // active.
        const bool wasActive = !player->Inactive;
        RoomPlayer copy = *player;
        copy.Inactive = m.Inactive;
        if (m.Inactive) player->Inactive = true;
        else std::erase_if(Room->Players, [&](auto& p) { return p.Actor == m.Actor; });
        if (wasActive && Listener) Listener->OnPlayerLeftRoom(copy);
    }
    void On(const Msg::PropertiesChanged& m) {
        auto* player = Find(m.Actor);
        if (!player) return;
        for (const auto& change : m.Changed) {
            // Merges by key: known keys get the new value, new ones are appended, and keys not
            // mentioned stay as they are.
            auto it = std::find_if(player->CustomProperties.begin(), player->CustomProperties.end(),
                                   [&](auto& p) { return p.Key == change.Key; });
            if (it != player->CustomProperties.end()) it->Value = change.Value;
            else player->CustomProperties.push_back(change);
        }
        RoomPlayer copy = *player;
        if (Listener) Listener->OnPlayerPropertiesUpdate(copy, m.Changed);
    }
    void On(const Msg::MasterSwitched& m) {
        if (!Room) return;
        if (m.Master > 0) Room->Master = m.Master;
        else Room->Master.reset();
        if (Listener) Listener->OnMasterClientSwitched(m.Master);
    }
    void On(const Msg::Event& m) {
        if (Listener) Listener->OnEvent(m.Sender, m.Code, m.Data);
    }
    void On(const Msg::EventRefused& m) {
        if (Listener) Listener->OnEventRefused(m.Code, m.Reason, m.Message);
    }
    // Messages only a server receives.
    template <class Other>
    void On(const Other&) {}

    bool Enter(EnterMode mode, const std::string& name, const RoomOptions& options, const Properties& initial) {
        // Refused in a room and while another request is under way, so at most one enter request
        // is open at a time.
        if (State != ClientState::ConnectedToMaster) return false;
        // Actor -1 and an empty token, as only a rejoin claims an earlier place in the room.
        PendingEnter = Msg::EnterRoom{mode, name, options, initial, -1, {}};
        if (!Send(PendingEnter, true)) return false;
        LastRoomName = name;
        State = ClientState::Joining;
        return true;
    }
};

RoomClient::RoomClient() : _impl(std::make_unique<Impl>()) {}
RoomClient::~RoomClient() = default;

void RoomClient::SetListener(RoomListener* listener) { _impl->Listener = listener; }

bool RoomClient::Connect(const AppSettings& settings) {
    if (_impl->State != ClientState::Disconnected) return false;
    // Copied because the settings are needed later: the application id and version for each Hello,
    // the time-out for each Open, and the address for ReconnectToMaster.
    _impl->Settings = settings;
    _impl->AfterWelcome = Impl::Purpose::Master;
    return _impl->Open(settings.Address);
}

void RoomClient::Service() { _impl->Service(); }

void RoomClient::Disconnect() {
    auto& s = *_impl;
    if (s.State == ClientState::Disconnected || s.State == ClientState::Disconnecting) return;
    std::lock_guard lock(s.HostMutex);
    if (!s.Peer) return;
    // Makes HandleDisconnect report DisconnectByClientLogic. The peer is kept, and Service must go
    // on being called for ENet to finish the exchange.
    s.State = ClientState::Disconnecting;
    enet_peer_disconnect(s.Peer, DisconnectCode(DisconnectCause::DisconnectByClientLogic));
    enet_host_flush(s.Host);
}

bool RoomClient::JoinLobby(const std::string& name) {
    if (!IsConnectedAndReady()) return false;
    return _impl->Send(Msg::JoinLobby{name}, true);
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options, const Properties& initial) {
    return _impl->Enter(EnterMode::Create, name, options, initial);
}
bool RoomClient::JoinRoom(const std::string& name, const RoomOptions& options, const Properties& initial) {
    return _impl->Enter(EnterMode::Join, name, options, initial);
}
bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options, const Properties& initial) {
    return _impl->Enter(EnterMode::JoinOrCreate, name, options, initial);
}

bool RoomClient::LeaveRoom(bool becomeInactive) {
    if (_impl->State != ClientState::Joined) return false;
    // State changes only once the request is queued. Room stays filled until the server's LeftRoom
    // arrives.
    if (!_impl->Send(Msg::LeaveRoom{becomeInactive}, true)) return false;
    _impl->State = ClientState::Leaving;
    return true;
}

bool RoomClient::ReconnectAndRejoin() {
    auto& s = *_impl;
    if (s.State != ClientState::Disconnected || s.RejoinActor < 0 || s.GameServerAddress.empty()) return false;
    if (!s.Open(s.GameServerAddress)) return false;
    s.AfterWelcome = Impl::Purpose::Enter;
    s.PendingEnter = Msg::EnterRoom{EnterMode::Rejoin, s.LastRoomName, {}, {}, s.RejoinActor, s.RejoinToken};
    return true;
}

bool RoomClient::ReconnectToMaster() {
    auto& s = *_impl;
    if (s.State != ClientState::Disconnected || s.Settings.Address.empty()) return false;
    s.AfterWelcome = Impl::Purpose::Master;
    return s.Open(s.Settings.Address);
}

bool RoomClient::RaiseEvent(std::uint8_t code, std::optional<std::span<const std::uint8_t>> data, Receivers receivers,
                            bool reliable, EventCaching caching) {
    auto& s = *_impl;
    if (s.State != ClientState::Joined) return false;
    // An event of exactly MaxEventBytes passes. With a limit of 1000, one of 1001 bytes is refused
    // without being sent.
    if (data && data->size() > s.MaxEventBytes) {
        const std::string message = "event of " + std::to_string(data->size()) + " bytes over the server's limit of " +
                                    std::to_string(s.MaxEventBytes);
        s.Deferred.push_back([&s, code, message] {
            if (s.Listener) s.Listener->OnEventRefused(code, ErrorCode::EventTooLarge, message);
        });
        return false;
    }
    Msg::RaiseEvent event{code, std::nullopt, receivers, caching};
    // Absent data stays absent and an empty span becomes an empty body; the receiver can tell the
    // two apart.
    if (data) event.Data.emplace(data->begin(), data->end());
    return s.Send(std::move(event), reliable);
}

bool RoomClient::SetPlayerProperties(std::int32_t actor, const Properties& changed) {
    if (_impl->State != ClientState::Joined) return false;
    // Room is not touched here. The new values appear once the server's PropertiesChanged comes
    // back, for the local player too.
    return _impl->Send(Msg::SetProperties{actor, changed}, true);
}

// This is the live object, not a snapshot: Service may change or reset it, so pointers into it
// should not be kept across that call.
const std::optional<CurrentRoom>& RoomClient::Room() const { return _impl->Room; }
std::int32_t RoomClient::LocalActorNumber() const { return _impl->LocalActor; }
ClientState RoomClient::State() const { return _impl->State; }
bool RoomClient::IsConnectedAndReady() const {
    return _impl->State == ClientState::ConnectedToMaster || _impl->State == ClientState::Joined;
}
ServerKind RoomClient::LastConnectedServer() const { return _impl->LastServer; }
DisconnectCause RoomClient::LastDisconnectCause() const { return _impl->LastCause; }
const std::string& RoomClient::LastRoomName() const { return _impl->LastRoomName; }
std::size_t RoomClient::MaxEventBytes() const { return _impl->MaxEventBytes; }
void RoomClient::StartKeepAlive() { _impl->StartKeepAlive(); }
void RoomClient::StopKeepAlive() { _impl->StopKeepAlive(); }
void RoomClient::SetTrafficCut(bool cut) { _impl->SetCut(cut); }
bool RoomClient::TrafficCut() const {
    // Locked because HostMutex guards Cut.
    std::lock_guard lock(_impl->HostMutex);
    return _impl->Cut;
}

}  // namespace Kelvo3D::Platform::Rooms
