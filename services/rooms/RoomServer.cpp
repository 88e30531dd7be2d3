/*
 * Runs the game rooms of one server over ENet. Poll takes events from the host and passes them
 * through Handle to OnReceive, which applies the rate limits, decodes the message and dispatches
 * it. Room changes go out as reliable messages at once, while players' events may be gathered for
 * a shared send pass. Tick, run from Poll, handles time-outs, expired players, empty rooms,
 * directory heartbeats and lobby lists. Peers and Rooms own records that point at each other with
 * raw pointers and no locks, so polling and shutdown must not overlap. Start comes before Poll.
 */
#include "services/rooms/RoomServer.h"

#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "platform/rooms/EnetSupport.h"

// Sections: log lines and metrics · the server's records · connections · lobbies · rooms and
// players · events · timers.

namespace Kelvo3D::Services::Rooms {
namespace {

using namespace Platform::Rooms;

// Room names and application ids are other people's text: quoted, control bytes escaped.
std::string Quote(const std::string& text) {
    // Only the first 160 bytes are kept, counted before escaping, so a long name can't fill the
    // log. A newline comes out as \x0a, which keeps one event on one line; bytes from 0x80 up pass
    // unchanged, so UTF-8 text stays readable.
    std::string out = "\"";
    for (unsigned char c : text.substr(0, 160)) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string RandomToken() {
    std::string token(16, '\0');
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it; the loop
    // goes on from what is filled until all 16 are there. The token is raw bytes, not text.
    while (filled < token.size()) {
        const auto got = getrandom(token.data() + filled, token.size() - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    return token;
}

// Token bucket driven by the caller's clock. With Rate 50 and Burst 100, an empty bucket holds 10
// tokens after 200 ms and is full after 2 s. A refused Take spends nothing, but LastMs still moves
// on, because the refill up to now has already been added. An amount above Burst can't pass.
struct Bucket {
    double Tokens = 0, Rate = 0, Burst = 0;
    std::int64_t LastMs = 0;
    bool Take(double amount, std::int64_t nowMs) {
        Tokens = std::min(Burst, Tokens + Rate * static_cast<double>(nowMs - LastMs) / 1000.0);
        LastMs = nowMs;
        if (Tokens < amount) return false;
        Tokens -= amount;
        return true;
    }
};

struct Room;

// One accepted connection, owned by Impl::Peers. A room's Player and the Gathering list hold raw
// pointers to it, so OnDisconnect has to clear both before the record is erased.
struct Peer {
    ENetPeer* Enet = nullptr;
    std::int64_t ConnectedAt = 0;
    bool Welcomed = false;
    std::optional<std::string> Lobby;
    Room* InRoom = nullptr;
    std::int32_t Actor = -1;
    Bucket Messages, Bytes;
    // Far in the past, so the first refusal is reported even when the clock starts at 0.
    std::int64_t LastRefusalNotice = -1'000'000;
    int BadPackets = 0;
    std::optional<std::int64_t> OverCapSince;  // reliable backlog past the cap since then
    // Events waiting for the next send pass, in the order they were raised; each holds a
    // reference on its packet.
    std::vector<ENetPacket*> Gathered;
    std::size_t GatheredBytes = 0;
};

// A place in a room, kept under its actor number. It can outlive its connection: with Connection
// null it waits for a Rejoin that shows the same Token, until Tick removes it after the room's
// PlayerTtlMs.
struct Player {
    Peer* Connection = nullptr;  // null while inactive
    std::string Token;
    Properties CustomProperties;
    std::int64_t InactiveSince = 0;
};

// Inactive players stay in Players and keep their place, so a room counts as empty only when the
// last of them is gone. Rooms stay in Impl::Rooms until Tick or Shutdown removes them, which lets
// the other methods hold a Room& across a leave.
struct Room {
    std::string Name, Lobby;
    bool Visible = true;
    std::uint32_t MaxPlayers = 0, PlayerTtlMs = 0, EmptyRoomTtlMs = 0;
    std::map<std::int32_t, Player> Players;
    // Only goes up, so a number that belonged to someone who left isn't given to another player of
    // this room.
    std::int32_t NextActor = 1;
    std::int32_t Master = -1;
    std::optional<std::int64_t> EmptySince;

    std::size_t ActiveCount() const {
        return static_cast<std::size_t>(std::count_if(Players.begin(), Players.end(), [](auto& p) { return p.second.Connection; }));
    }
};

constexpr int MAX_BAD_PACKETS = 8;
constexpr int EVENTS_PER_POLL = 4096;
constexpr std::size_t EXTRA_SLOTS = 8;  // peers past the limit are told so instead of ignored
// The timers run hundreds of ms apart or more, and each run walks every peer and every room.
constexpr std::int64_t TICK_MS = 20;
constexpr std::size_t RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

}  // namespace

std::string FormatMetrics(const RoomServerMetrics& m) {
    std::ostringstream out;
    const auto gauge = [&](const char* name, const char* help, std::uint64_t value, const char* type) {
        out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n' << name << ' ' << value << '\n';
    };
    gauge("kelvo_rooms_peers", "Connected peers.", m.Peers, "gauge");
    gauge("kelvo_rooms_rooms", "Rooms held by this server.", m.Rooms, "gauge");
    gauge("kelvo_rooms_players", "Players in rooms, inactive ones included.", m.Players, "gauge");
    gauge("kelvo_rooms_events_in_total", "Events received from players.", m.EventsIn, "counter");
    gauge("kelvo_rooms_events_out_total", "Events delivered to players.", m.EventsOut, "counter");
    gauge("kelvo_rooms_bytes_in_total", "Bytes received.", m.BytesIn, "counter");
    gauge("kelvo_rooms_bytes_out_total", "Bytes sent.", m.BytesOut, "counter");
    gauge("kelvo_rooms_refused_events_total", "Events refused for size or rate.", m.RefusedEvents, "counter");
    gauge("kelvo_rooms_bad_packets_total", "Packets that were not a valid message.", m.BadPackets, "counter");
    gauge("kelvo_rooms_slow_receiver_drops_total", "Unreliable events not sent to a peer whose queue was full.",
          m.SlowReceiverDrops, "counter");
    gauge("kelvo_rooms_slow_receivers_disconnected_total", "Peers disconnected for a backlog that stayed over the cap.",
          m.SlowReceiversDisconnected, "counter");
    gauge("kelvo_rooms_refused_connections_total", "Connections refused (application, capacity, silence).",
          m.RefusedConnections, "counter");
    return out.str();
}

struct RoomServer::Impl {
    RoomServerSettings Settings;
    std::shared_ptr<RoomDirectory> Directory;
    EnetLibrary Library;
    ENetHost* Host = nullptr;
    std::string PublicAddress;

    // Keyed by ENet's peer slot, which ENet uses again for later connections; an entry must be
    // gone before its slot is reused, or emplace in OnConnect would keep the old record.
    std::unordered_map<ENetPeer*, std::unique_ptr<Peer>> Peers;
    std::map<std::string, std::unique_ptr<Room>> Rooms;
    std::set<std::string> DirtyLobbies;
    std::map<std::string, std::vector<RoomInfo>> LastLists;
    std::int64_t LastLobbyUpdate = 0, LastHeartbeat = 0, LastTick = 0;
    // Peers with events gathered; the gathering runs on real time, as a test's clock may stand still.
    std::vector<Peer*> Gathering;
    std::chrono::steady_clock::time_point LastPass{};
    std::size_t LastPassPeers = 0;

    // Atomic because Snapshot may read them while another thread polls; the containers above have
    // no such protection.
    struct Counters {
        std::atomic<std::uint64_t> Peers{0}, Rooms{0}, Players{0}, EventsIn{0}, EventsOut{0}, BytesIn{0}, BytesOut{0},
            RefusedEvents{0}, BadPackets{0}, RefusedConnections{0}, SlowReceiverDrops{0}, SlowReceiversDisconnected{0};
    } Count;

    explicit Impl(RoomServerSettings settings, std::shared_ptr<RoomDirectory> directory)
        : Settings(std::move(settings)), Directory(directory ? std::move(directory) : MakeInProcessRoomDirectory()) {
        // Steady rather than wall-clock time, so a change of the system date can't expire players
        // or rooms.
        if (!Settings.NowMs) {
            Settings.NowMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            };
        }
    }

    ~Impl() { Shutdown(); }

    // A client told that the server is going learns it at once; one left to notice the silence
    // would wait out its whole time-out, and then retry a server that is not there.
    void Shutdown() {
        if (!Host) return;
        // What is queued goes out first, and is heard: the goodbye discards whatever is still
        // queued behind it, and a peer's ENet that reads the goodbye in the same batch as the
        // last events drops those too. Half the wait at most goes to it.
        // Real time, not the settings' clock: a test's driven clock may stand still.
        SendGathered();
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(Settings.ShutdownWaitMs);
        // With ShutdownWaitMs at 400, the wait for queued data ends after about 200 ms at the
        // latest and the wait for acknowledged goodbyes at about 400 ms, counted from the same
        // start.
        const auto heard = start + std::chrono::milliseconds(Settings.ShutdownWaitMs / 2);
        ENetEvent event;
        const auto unheard = [this] {
            for (std::size_t i = 0; i < Host->peerCount; ++i)
                if (Host->peers[i].state == ENET_PEER_STATE_CONNECTED && Queued(Host->peers[i]) > 0) return true;
            return false;
        };
        while (unheard() && std::chrono::steady_clock::now() < heard) {
            // Servicing the host is what sends data and takes in acknowledgements. Events that
            // arrive now aren't handled any more, but a received packet still belongs to this code
            // and has to be destroyed.
            if (enet_host_service(Host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        std::size_t told = 0;
        // Walks ENet's own slots instead of Peers, so a connection without a Peer record, such as
        // one refused at connect, is covered too.
        for (std::size_t i = 0; i < Host->peerCount; ++i) {
            ENetPeer* enet = &Host->peers[i];
            if (enet->state == ENET_PEER_STATE_DISCONNECTED || enet->state == ENET_PEER_STATE_ZOMBIE) continue;
            enet_peer_disconnect(enet, DisconnectCode(DisconnectCause::DisconnectByServerLogic));
            ++told;
        }
        enet_host_flush(Host);
        const auto remaining = [this] {
            std::size_t count = 0;
            for (std::size_t i = 0; i < Host->peerCount; ++i) {
                const auto state = Host->peers[i].state;
                if (state != ENET_PEER_STATE_DISCONNECTED && state != ENET_PEER_STATE_ZOMBIE) ++count;
            }
            return count;
        };
        while (remaining() > 0 && std::chrono::steady_clock::now() < deadline) {
            if (enet_host_service(Host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        Log("event=shutdown peers_told=" + std::to_string(told) + " unacknowledged=" + std::to_string(remaining()));
        // Gives the names back, so that other servers can claim them without waiting for an
        // expiry.
        for (auto& [name, room] : Rooms) Directory->Release(name, PublicAddress);
        Rooms.clear();
        Peers.clear();
        enet_host_destroy(Host);
        Host = nullptr;
        UpdateGauges();
    }

    std::int64_t Now() const { return Settings.NowMs(); }

    // --- log lines and metrics -------------------------------------------------------------

    void Log(const std::string& line) {
        if (Settings.Log) Settings.Log(line);
    }

    void UpdateGauges() {
        Count.Rooms = Rooms.size();
        std::uint64_t players = 0;
        for (auto& [name, room] : Rooms) players += room->Players.size();
        Count.Players = players;
        Count.Peers = Peers.size();
    }

    // --- sending ---------------------------------------------------------------------------

    ENetPacket* Packet(const Message& message, bool reliable) {
        // ENet copies the bytes, so the local buffer may go. The packet starts with a reference
        // count of 0; queueing it raises the count, and a caller that still finds 0 after handing
        // it round must destroy it, since ENet won't.
        const auto bytes = Encode(message);
        return enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    }

    std::size_t QueueCap() const {
        return Settings.MaxQueuedBytesPerPeer ? Settings.MaxQueuedBytesPerPeer : 2 * (Settings.MaxEventBytes + ENVELOPE_SLACK);
    }

    // Bytes handed to ENet for this peer and not yet acknowledged: in flight and still queued.
    static std::size_t Queued(const ENetPeer& enet) {
        // outgoingCommands holds what hasn't been sent yet, one node per fragment; the cast works
        // because the list node is the first member of ENetOutgoingCommand. The walk takes longer
        // the more is queued.
        std::size_t bytes = enet.reliableDataInTransit;
        for (auto* node = enet_list_begin(&enet.outgoingCommands); node != enet_list_end(&enet.outgoingCommands);
             node = enet_list_next(node))
            bytes += reinterpret_cast<const ENetOutgoingCommand*>(node)->fragmentLength;
        return bytes;
    }

    // A receiver that cannot keep up loses its unreliable events first; its reliable ones are
    // kept, and Tick disconnects it if the backlog does not come down.
    bool Admit(Peer& to, std::size_t bytes, bool reliable) {
        // With a cap of 2000, 1500 bytes queued and 300 gathered, an event of 300 makes 2100:
        // unreliable, it's dropped and counted; reliable, it goes through and starts the clock in
        // OverCapSince. A clock already running isn't restarted, so the grace period counts from
        // the first time over.
        if (Queued(*to.Enet) + to.GatheredBytes + bytes > QueueCap()) {
            if (!reliable) {
                ++Count.SlowReceiverDrops;
                return false;
            }
            if (!to.OverCapSince) to.OverCapSince = Now();
        }
        return true;
    }

    // The packet's own flag says whether it is reliable: one channel keeps a stream value from
    // arriving after the reliable value that ended it.
    void Hand(Peer& to, ENetPacket* packet) {
        // enet_peer_send refuses a peer that isn't connected and then takes no reference, so the
        // owner's check for a count of 0 still frees the packet.
        if (enet_peer_send(to.Enet, EVENT_CHANNEL, packet) == 0)
            Count.BytesOut += packet->dataLength;
    }

    // At once (with the next flush), behind what was gathered for the same peer: a peer hears
    // everything in the order the server sent it.
    void SendPacket(Peer& to, ENetPacket* packet, bool reliable) {
        // Release comes before Admit, so the older events are in ENet's queue, and counted there,
        // whatever happens to this packet.
        Release(to, true);
        if (Admit(to, packet->dataLength, reliable)) Hand(to, packet);
    }

    // Held for the next send pass.
    void Gather(Peer& to, ENetPacket* packet, bool reliable) {
        if (Settings.GatherMs == 0) return SendPacket(to, packet, reliable);
        if (!Admit(to, packet->dataLength, reliable)) return;
        // SendPacket can empty Gathered between passes without touching Gathering, so a peer may
        // get listed twice; SendGathered skips it the second time because its list is empty by
        // then.
        if (to.Gathered.empty()) Gathering.push_back(&to);
        // Holds the packet past the caller's own check for a count of 0. One packet gathered for
        // three receivers ends up with a count of 3.
        ++packet->referenceCount;
        to.Gathered.push_back(packet);
        to.GatheredBytes += packet->dataLength;
    }

    // Hands a peer's gathered events to ENet, or lets them go when the peer is gone.
    void Release(Peer& peer, bool send) {
        for (ENetPacket* packet : peer.Gathered) {
            if (send) Hand(peer, packet);
            // ENet takes its reference inside Hand, before this one is given up, so the count
            // can't reach 0 while the packet is still to be sent. It does reach 0 when sending
            // failed or send is false, and no other peer holds the packet.
            if (--packet->referenceCount == 0) enet_packet_destroy(packet);
        }
        peer.Gathered.clear();
        peer.GatheredBytes = 0;
    }

    void SendGathered() {
        std::size_t reached = 0;
        for (Peer* peer : Gathering)
            if (!peer->Gathered.empty()) {
                Release(*peer, true);
                ++reached;
            }
        Gathering.clear();
        LastPassPeers = reached;
        LastPass = std::chrono::steady_clock::now();
        enet_host_flush(Host);
    }

    // Milliseconds until the gathered events are due; 0: now. A pass that reached few peers
    // says the load is light, and the next one goes at once.
    std::uint32_t UntilPassDue() const {
        if (Gathering.empty()) return UINT32_MAX;
        if (Settings.GatherMs == 0 || LastPassPeers < Settings.GatherFromPeers) return 0;
        const auto due = LastPass + std::chrono::milliseconds(Settings.GatherMs);
        const auto now = std::chrono::steady_clock::now();
        if (now >= due) return 0;
        // Rounded up: with 6.8 ms left, a sleep of 6 ms would end before the pass is due, while 7
        // ms reaches it.
        return static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }

    void Send(Peer& to, const Message& message) {
        ENetPacket* packet = Packet(message, true);
        SendPacket(to, packet, true);
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Broadcast(Room& room, const Message& message, std::int32_t except = -1) {
        ENetPacket* packet = Packet(message, true);
        for (auto& [actor, player] : room.Players)
            if (player.Connection && actor != except) SendPacket(*player.Connection, packet, true);
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Drop(Peer& peer, DisconnectCause cause, const std::string& why) {
        Log("event=peer_dropped peer=" + FormatAddress(peer.Enet->address) + " cause=" + DisconnectCauseName(cause) +
            " reason=" + Quote(why));
        // Only starts the disconnect. The Peer record stays until ENet reports the disconnect and
        // OnDisconnect erases it, so loops over Peers may call Drop.
        enet_peer_disconnect(peer.Enet, DisconnectCode(cause));
    }

    // --- connections -----------------------------------------------------------------------

    void OnConnect(ENetPeer* enet) {
        // Before the capacity check, so a client that reconnects to a full server isn't refused
        // because of its own old record.
        ForgetStalePeer(*enet);
        if (Peers.size() >= Settings.MaxPeers) {
            ++Count.RefusedConnections;
            Log("event=connection_refused peer=" + FormatAddress(enet->address) + " cause=ServerFull");
            enet_peer_disconnect(enet, DisconnectCode(DisconnectCause::ServerFull));
            return;
        }
        auto peer = std::make_unique<Peer>();
        peer->Enet = enet;
        peer->ConnectedAt = Now();
        peer->Messages = {Settings.EventBurst, Settings.EventsPerSecond, Settings.EventBurst, peer->ConnectedAt};
        // Room for two packets of the largest size the decoder admits; with a burst smaller than
        // one such packet, it could never get through.
        const double byteBurst = 2.0 * static_cast<double>(Settings.MaxEventBytes + ENVELOPE_SLACK);
        peer->Bytes = {byteBurst, Settings.BytesPerSecond, byteBurst, peer->ConnectedAt};
        // Minimum and maximum are the same, so unacknowledged data ends the connection after about
        // PeerTimeoutMs whatever the measured round-trip time; 0 keeps ENet's default for the
        // retry limit.
        enet_peer_timeout(enet, 0, Settings.PeerTimeoutMs, Settings.PeerTimeoutMs);
        enet->data = peer.get();
        Peers.emplace(enet, std::move(peer));
        UpdateGauges();
    }

    // One address is one socket: a new connection from the address of a peer we still hold means
    // that peer's socket is gone (a client that timed out and came back, behind the same NAT
    // mapping). Its player goes inactive as after a time-out, so the rejoin that follows finds
    // it. It is reset without a word: a disconnect sent to that address would reach the new
    // connection, whose ENet session looks the same as the old one's, and end it.
    void ForgetStalePeer(const ENetPeer& fresh) {
        for (auto& [enet, peer] : Peers) {
            if (enet == &fresh || enet->address.host != fresh.address.host || enet->address.port != fresh.address.port)
                continue;
            // A copy, because enet refers to the key inside the map node that OnDisconnect erases.
            // The return below is needed for the same reason: the loop can't go on from an erased
            // entry.
            ENetPeer* stale = enet;
            Log("event=peer_replaced peer=" + FormatAddress(stale->address) + " reason=\"a new connection from its address\"");
            OnDisconnect(stale);
            enet_peer_reset(stale);
            return;
        }
    }

    void OnDisconnect(ENetPeer* enet) {
        auto it = Peers.find(enet);
        if (it == Peers.end()) return;  // one refused at connect
        Peer& peer = *it->second;
        // LeaveRoom comes first, while the peer still knows its room. Then the gathered packets
        // and the pointers in Gathering go, because erasing the map entry frees the Peer they
        // refer to.
        if (peer.InRoom) LeaveRoom(peer, peer.InRoom->PlayerTtlMs > 0, "disconnected");
        Release(peer, false);
        std::erase(Gathering, &peer);
        Log("event=peer_disconnected peer=" + FormatAddress(enet->address));
        Peers.erase(it);
        UpdateGauges();
    }

    void OnReceive(ENetPeer* enet, const ENetPacket& packet) {
        auto it = Peers.find(enet);
        if (it == Peers.end()) return;
        Peer& peer = *it->second;
        Count.BytesIn += packet.dataLength;
        const auto now = Now();
        // Limits come before decoding, so a flood costs little work. The byte bucket is asked
        // first: if it refuses, the message bucket keeps its token, while bytes already taken stay
        // spent when the message bucket refuses.
        if (!peer.Bytes.Take(static_cast<double>(packet.dataLength), now) || !peer.Messages.Take(1, now)) {
            ++Count.RefusedEvents;
            // At most one notice a second for each peer, so refusals don't produce as many answers
            // as there were packets.
            if (now - peer.LastRefusalNotice >= 1000) {
                peer.LastRefusalNotice = now;
                Send(peer, Msg::EventRefused{0, ErrorCode::EventRateExceeded, "over the rate limit; dropped"});
            }
            return;
        }
        DecodeLimits limits;
        limits.MaxEventBytes = Settings.MaxEventBytes + ENVELOPE_SLACK;  // refused below with its own answer
        limits.MaxPacketBytes = Settings.MaxEventBytes + ENVELOPE_SLACK;
        limits.MaxPlayers = Settings.MaxPlayersPerRoom;
        auto decoded = Decode({packet.data, packet.dataLength}, limits);
        if (!decoded.Value) return BadPacket(peer, decoded.Error);
        auto& message = *decoded.Value;
        // Until a matching hello arrives, any other message counts as a bad packet. A second hello
        // after the welcome ends in the last branch of the visit and counts as one too.
        if (!peer.Welcomed) {
            if (auto* hello = std::get_if<Msg::Hello>(&message)) return OnHello(peer, *hello);
            return BadPacket(peer, std::string(MessageName(message)) + " before hello");
        }
        const bool reliable = (packet.flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        std::visit(
            [&](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, Msg::JoinLobby>) OnJoinLobby(peer, m);
                else if constexpr (std::is_same_v<T, Msg::EnterRoom>) OnEnterRoom(peer, m);
                else if constexpr (std::is_same_v<T, Msg::LeaveRoom>) OnLeaveRoom(peer, m);
                else if constexpr (std::is_same_v<T, Msg::SetProperties>) OnSetProperties(peer, m);
                else if constexpr (std::is_same_v<T, Msg::RaiseEvent>) OnRaiseEvent(peer, m, reliable);
                else BadPacket(peer, std::string(MessageName(message)) + " is not a client's message");
            },
            message);
    }

    void BadPacket(Peer& peer, const std::string& why) {
        ++Count.BadPackets;
        Log("event=bad_packet peer=" + FormatAddress(peer.Enet->address) + " reason=" + Quote(why));
        // The count isn't reset by valid packets; the eighth bad one in a connection's life drops
        // it.
        if (++peer.BadPackets >= MAX_BAD_PACKETS) Drop(peer, DisconnectCause::ProtocolViolation, "too many bad packets");
    }

    void OnHello(Peer& peer, const Msg::Hello& hello) {
        if (hello.AppId != Settings.AppId || hello.AppVersion != Settings.AppVersion || hello.Protocol != PROTOCOL_VERSION) {
            ++Count.RefusedConnections;
            return Drop(peer, DisconnectCause::InvalidApplication,
                        "application " + hello.AppId + " " + hello.AppVersion + " not served");
        }
        peer.Welcomed = true;
        Send(peer, Msg::Welcome{PublicAddress, static_cast<std::uint32_t>(Settings.MaxEventBytes), Settings.MaxPlayersPerRoom});
    }

    // --- lobbies ---------------------------------------------------------------------------

    void OnJoinLobby(Peer& peer, const Msg::JoinLobby& m) {
        // A peer is in a lobby or in a room, not both; Enter clears Lobby for the same rule.
        if (peer.InRoom) return Send(peer, Msg::OperationFailed{EnterMode::Join, ErrorCode::OperationNotAllowed, "in a room"});
        peer.Lobby = m.Name;
        Send(peer, Msg::LobbyJoined{m.Name});
        // Sent directly, since UpdateLobbies skips a list that hasn't changed and a newcomer would
        // wait for the next change.
        Send(peer, Msg::RoomList{Directory->VisibleRooms(m.Name)});
    }

    void PublishRoom(Room& room) {
        // The player count includes inactive ones, the same number JoinRoom compares with
        // MaxPlayers, so a room published as full is one that refuses joins.
        Directory->Publish({room.Lobby, {room.Name, room.Visible, static_cast<std::uint32_t>(room.Players.size()), room.MaxPlayers},
                            PublicAddress});
        DirtyLobbies.insert(room.Lobby);
    }

    // Sends each lobby's list to its members when it changed since they last got it.
    void UpdateLobbies(bool all) {
        std::map<std::string, std::vector<Peer*>> members;
        // With all set, lobbies without a local change are looked at too: rooms on other servers
        // change only in the directory and don't mark DirtyLobbies here.
        for (auto& [enet, peer] : Peers)
            if (peer->Lobby && (all || DirtyLobbies.count(*peer->Lobby))) members[*peer->Lobby].push_back(peer.get());
        DirtyLobbies.clear();
        for (auto& [lobby, peers] : members) {
            auto rooms = Directory->VisibleRooms(lobby);
            auto& last = LastLists[lobby];
            // Compares order as well as content, so a directory that returned its rooms in varying
            // order would cause needless sends.
            if (rooms == last) continue;
            last = rooms;
            ENetPacket* packet = Packet(Msg::RoomList{std::move(rooms)}, true);
            for (auto* peer : peers) SendPacket(*peer, packet, true);
            if (packet->referenceCount == 0) enet_packet_destroy(packet);
        }
    }

    // --- rooms and players -----------------------------------------------------------------

    void Fail(Peer& peer, const Msg::EnterRoom& m, ErrorCode code, const std::string& message) {
        Log("event=enter_failed room=" + Quote(m.Name) + " code=" + std::to_string(static_cast<int>(code)));
        Send(peer, Msg::OperationFailed{m.Mode, code, message});
    }

    void OnEnterRoom(Peer& peer, const Msg::EnterRoom& m) {
        if (peer.InRoom) return Fail(peer, m, ErrorCode::OperationNotAllowed, "already in a room");
        auto local = Rooms.find(m.Name);
        // Rooms held here are answered without asking the directory. If the directory names this
        // very server for a room that isn't in Rooms, the request is handled here as well, because
        // a redirect would only lead back.
        if (local == Rooms.end()) {
            if (auto owner = Directory->Owner(m.Name); owner && *owner != PublicAddress) {
                if (m.Mode == EnterMode::Create) return Fail(peer, m, ErrorCode::GameIdAlreadyExists, "room exists");
                Log("event=redirect room=" + Quote(m.Name) + " to=" + *owner);
                return Send(peer, Msg::Redirect{*owner, m});
            }
        }
        switch (m.Mode) {
        case EnterMode::Create:
            if (local != Rooms.end()) return Fail(peer, m, ErrorCode::GameIdAlreadyExists, "room exists");
            return CreateRoom(peer, m);
        case EnterMode::JoinOrCreate:
            if (local == Rooms.end()) return CreateRoom(peer, m);
            return JoinRoom(peer, *local->second, m, false);
        case EnterMode::Join:
            if (local == Rooms.end()) return Fail(peer, m, ErrorCode::GameDoesNotExist, "Game does not exist");
            return JoinRoom(peer, *local->second, m, false);
        case EnterMode::Rejoin:
            if (local == Rooms.end()) return Fail(peer, m, ErrorCode::GameDoesNotExist, "Game does not exist");
            return Rejoin(peer, *local->second, m);
        }
    }

    void CreateRoom(Peer& peer, const Msg::EnterRoom& m) {
        // Before Claim, so a full server doesn't take a name it can't serve.
        if (Rooms.size() >= Settings.MaxRooms) return Fail(peer, m, ErrorCode::ServerFull, "no room for another room");
        // An empty optional means claimed, an empty string that the directory couldn't tell, and
        // anything else is the owner. The last case is possible even after OnEnterRoom found no
        // owner, when another server claims the name between the two calls.
        if (auto owner = Directory->Claim(m.Name, PublicAddress)) {
            if (owner->empty()) return Fail(peer, m, ErrorCode::ServerFull, "the room directory is unavailable");
            if (m.Mode == EnterMode::JoinOrCreate) return Send(peer, Msg::Redirect{*owner, m});
            return Fail(peer, m, ErrorCode::GameIdAlreadyExists, "room exists");
        }
        auto room = std::make_unique<Room>();
        room->Name = m.Name;
        room->Lobby = peer.Lobby.value_or("");
        room->Visible = m.Options.Visible;
        // With a server limit of 20, a request of 0 gives 20, 4 gives 4 and 50 gives 20.
        room->MaxPlayers = m.Options.MaxPlayers == 0 ? Settings.MaxPlayersPerRoom
                                                     : std::min(m.Options.MaxPlayers, Settings.MaxPlayersPerRoom);
        room->PlayerTtlMs = std::min(m.Options.PlayerTtlMs, Settings.MaxPlayerTtlMs);
        room->EmptyRoomTtlMs = std::min(m.Options.EmptyRoomTtlMs, Settings.MaxEmptyRoomTtlMs);
        Room& created = *room;
        Rooms.emplace(m.Name, std::move(room));
        Log("event=room_created room=" + Quote(m.Name) + " visible=" + (created.Visible ? "1" : "0") +
            " max_players=" + std::to_string(created.MaxPlayers) + " player_ttl_ms=" + std::to_string(created.PlayerTtlMs));
        JoinRoom(peer, created, m, true);
    }

    Msg::RoomJoined Joined(const Room& room, std::int32_t actor, const std::string& token, bool created) {
        Msg::RoomJoined joined{room.Name, room.Visible, actor, room.Master, {}, created, token, room.MaxPlayers};
        for (auto& [number, player] : room.Players)
            joined.Players.push_back({number, player.Connection == nullptr, player.CustomProperties});
        return joined;
    }

    void JoinRoom(Peer& peer, Room& room, const Msg::EnterRoom& m, bool created) {
        // Inactive players count: with MaxPlayers 4, three connected and one waiting to rejoin
        // make the room full.
        if (room.Players.size() >= room.MaxPlayers) return Fail(peer, m, ErrorCode::GameFull, "Game full");
        const std::int32_t actor = room.NextActor++;
        Player& player = room.Players[actor];
        player.Connection = &peer;
        player.Token = RandomToken();
        player.CustomProperties = m.InitialProperties;
        Enter(peer, room, actor, created);
    }

    void Rejoin(Peer& peer, Room& room, const Msg::EnterRoom& m) {
        auto it = room.Players.find(m.Actor);
        // The token proves the rejoiner is the one who held the number; without it anyone could
        // step into another player's place.
        if (it == room.Players.end() || m.RejoinToken.empty() || it->second.Token != m.RejoinToken)
            return Fail(peer, m, ErrorCode::JoinFailedPlayerNotFound, "rejoining player not found");
        Player& player = it->second;
        if (player.Connection) {
            // The old connection has not timed out here yet; the rejoiner is the same player.
            Peer* old = player.Connection;
            // Unlinked before the drop, so the old connection's later OnDisconnect finds no room
            // and doesn't mark the rejoined player inactive.
            old->InRoom = nullptr;
            old->Actor = -1;
            Drop(*old, DisconnectCause::DisconnectByServerLogic, "replaced by a rejoin");
        }
        player.Connection = &peer;
        Enter(peer, room, m.Actor, false);
    }

    void Enter(Peer& peer, Room& room, std::int32_t actor, bool created) {
        peer.InRoom = &room;
        peer.Actor = actor;
        peer.Lobby.reset();
        room.EmptySince.reset();
        // A master that's missing or inactive is replaced by whoever enters. For a new room Master
        // is -1, which matches no player, so the creator gets it. This happens before Joined is
        // built, so the reply already names the new master and only the others need
        // MasterSwitched.
        const auto master = room.Players.find(room.Master);
        const bool newMaster = master == room.Players.end() || !master->second.Connection;
        if (newMaster) room.Master = actor;
        Player& player = room.Players[actor];
        Send(peer, Joined(room, actor, player.Token, created));
        Broadcast(room, Msg::PlayerEntered{{actor, false, player.CustomProperties}}, actor);
        if (newMaster) Broadcast(room, Msg::MasterSwitched{actor}, actor);
        Log("event=player_joined room=" + Quote(room.Name) + " actor=" + std::to_string(actor) +
            " players=" + std::to_string(room.ActiveCount()));
        PublishRoom(room);
        UpdateGauges();
    }

    void OnLeaveRoom(Peer& peer, const Msg::LeaveRoom& m) {
        if (!peer.InRoom) return;
        // A place is kept only when the room has a player TTL; with 0 the player is removed
        // whatever the client asked.
        LeaveRoom(peer, m.BecomeInactive && peer.InRoom->PlayerTtlMs > 0, "left");
        Send(peer, Msg::LeftRoom{});
    }

    void LeaveRoom(Peer& peer, bool becomeInactive, const char* why) {
        Room& room = *peer.InRoom;
        const std::int32_t actor = peer.Actor;
        // The peer is unlinked first and the player removed or marked inactive before the
        // broadcast, so PlayerLeft goes to the others only.
        peer.InRoom = nullptr;
        peer.Actor = -1;
        auto it = room.Players.find(actor);
        if (it == room.Players.end()) return;
        if (becomeInactive) {
            it->second.Connection = nullptr;
            it->second.InactiveSince = Now();
        } else {
            room.Players.erase(it);
        }
        Log("event=player_left room=" + Quote(room.Name) + " actor=" + std::to_string(actor) + " inactive=" +
            (becomeInactive ? "1" : "0") + " why=" + why);
        Broadcast(room, Msg::PlayerLeft{actor, becomeInactive});
        if (room.Master == actor) SwitchMaster(room);
        // Only true when no inactive player is left either; otherwise Tick sets EmptySince after
        // the last one expires.
        if (room.Players.empty()) room.EmptySince = Now();
        PublishRoom(room);
        UpdateGauges();
    }

    // The lowest-numbered active player takes over; none left: no master until one returns.
    void SwitchMaster(Room& room) {
        std::int32_t next = -1;
        // The map is ordered by number, so the first active player is the lowest: with 2 inactive
        // and 3 and 5 connected, 3 takes over.
        for (auto& [actor, player] : room.Players)
            if (player.Connection) {
                next = actor;
                break;
            }
        room.Master = next;
        if (next > 0) {
            Log("event=master_switched room=" + Quote(room.Name) + " master=" + std::to_string(next));
            Broadcast(room, Msg::MasterSwitched{next});
        }
    }

    void OnSetProperties(Peer& peer, const Msg::SetProperties& m) {
        if (!peer.InRoom) return;
        Room& room = *peer.InRoom;
        auto it = room.Players.find(m.Actor);
        if (it == room.Players.end()) return;  // a player who is not in the room: nothing to change
        auto& properties = it->second.CustomProperties;
        DecodeLimits limits;
        for (const auto& change : m.Changed) {
            auto known = std::find_if(properties.begin(), properties.end(), [&](auto& p) { return p.Key == change.Key; });
            if (known != properties.end()) known->Value = change.Value;
            else if (properties.size() < limits.MaxProperties) properties.push_back(change);
        }
        Broadcast(room, Msg::PropertiesChanged{m.Actor, m.Changed});
    }

    // --- events ----------------------------------------------------------------------------

    void OnRaiseEvent(Peer& peer, Msg::RaiseEvent& m, bool reliable) {
        if (!peer.InRoom) return;
        ++Count.EventsIn;
        // Checked on the payload alone. OnReceive let the packet through with the envelope's
        // slack, so an event slightly too large gets this answer instead of counting as a bad
        // packet.
        if (m.Data && m.Data->size() > Settings.MaxEventBytes) {
            ++Count.RefusedEvents;
            Log("event=event_refused room=" + Quote(peer.InRoom->Name) + " actor=" + std::to_string(peer.Actor) +
                " code=" + std::to_string(m.Code) + " bytes=" + std::to_string(m.Data->size()));
            return Send(peer, Msg::EventRefused{m.Code, ErrorCode::EventTooLarge,
                                                "event of " + std::to_string(m.Data->size()) + " bytes over the limit of " +
                                                    std::to_string(Settings.MaxEventBytes)});
        }
        Room& room = *peer.InRoom;
        // The sender is who the connection is, never what the packet claims.
        ENetPacket* packet = Packet(Msg::Event{peer.Actor, m.Code, std::move(m.Data)}, reliable);
        // Sent to the master even when the master raised it; the other branch leaves the sender
        // out.
        if (m.To == Receivers::MasterClient) {
            auto master = room.Players.find(room.Master);
            if (master != room.Players.end() && master->second.Connection) {
                Gather(*master->second.Connection, packet, reliable);
                ++Count.EventsOut;
            }
        } else {
            for (auto& [actor, player] : room.Players)
                if (player.Connection && actor != peer.Actor) {
                    Gather(*player.Connection, packet, reliable);
                    ++Count.EventsOut;
                }
        }
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    // --- timers ----------------------------------------------------------------------------

    void Tick() {
        const auto now = Now();
        if (now - LastTick < TICK_MS) return;
        LastTick = now;
        // The state check keeps a peer that's already being disconnected from being dropped and
        // counted again on later ticks.
        for (auto& [enet, peer] : Peers)
            if (!peer->Welcomed && now - peer->ConnectedAt > Settings.HelloTimeoutMs &&
                enet->state == ENET_PEER_STATE_CONNECTED) {
                ++Count.RefusedConnections;
                Drop(*peer, DisconnectCause::HelloTimeout, "no hello");
            }
        for (auto& [enet, peer] : Peers) {
            if (!peer->OverCapSince || enet->state != ENET_PEER_STATE_CONNECTED) continue;
            const auto queued = Queued(*enet);
            if (queued <= QueueCap()) peer->OverCapSince.reset();
            else if (now - *peer->OverCapSince >= Settings.SlowPeerGraceMs) {
                ++Count.SlowReceiversDisconnected;
                Drop(*peer, DisconnectCause::ReceiverTooSlow,
                     std::to_string(queued) + " bytes queued, over " + std::to_string(QueueCap()) + " for " +
                         std::to_string(now - *peer->OverCapSince) + " ms");
                peer->OverCapSince.reset();
            }
        }
        for (auto it = Rooms.begin(); it != Rooms.end();) {
            Room& room = *it->second;
            bool changed = false;
            for (auto p = room.Players.begin(); p != room.Players.end();) {
                // With PlayerTtlMs at 10000 and InactiveSince at 5000, the place goes on the first
                // tick at or after 15000.
                if (!p->second.Connection && now - p->second.InactiveSince >= room.PlayerTtlMs) {
                    Log("event=player_expired room=" + Quote(room.Name) + " actor=" + std::to_string(p->first));
                    // Copied before the erase, which invalidates p. The others get a second
                    // PlayerLeft, this time with false: the place is gone for good.
                    const auto actor = p->first;
                    p = room.Players.erase(p);
                    Broadcast(room, Msg::PlayerLeft{actor, false});
                    changed = true;
                } else ++p;
            }
            // Set here when the last player expired just now; with EmptyRoomTtlMs at 0 the room
            // then goes in the same tick.
            if (room.Players.empty() && !room.EmptySince) room.EmptySince = now;
            if (room.Players.empty() && now - *room.EmptySince >= room.EmptyRoomTtlMs) {
                Log("event=room_removed room=" + Quote(room.Name));
                Directory->Release(room.Name, PublicAddress);
                DirtyLobbies.insert(room.Lobby);
                it = Rooms.erase(it);
                UpdateGauges();
                continue;
            }
            if (changed) {
                PublishRoom(room);
                UpdateGauges();
            }
            ++it;
        }
        if (now - LastHeartbeat >= Settings.DirectoryHeartbeatMs) {
            LastHeartbeat = now;
            Directory->Heartbeat(PublicAddress);
            // Publishing again is what renews the expiry of rooms in the Redis directory, so
            // DirectoryHeartbeatMs has to be shorter than the entries' lifetime there. All lobbies
            // with members are then checked for changes made by other servers.
            for (auto& [name, room] : Rooms) PublishRoom(*room);
            UpdateLobbies(true);
            LastLobbyUpdate = now;
        } else if (!DirtyLobbies.empty() && now - LastLobbyUpdate >= Settings.LobbyUpdateMs) {
            UpdateLobbies(false);
            LastLobbyUpdate = now;
        }
    }

    void Poll(std::uint32_t timeoutMs) {
        // enet_host_service walks every peer to send and reads a batch from the socket;
        // enet_host_check_events only hands out what that batch brought. Draining the batch
        // before the next walk keeps the cost per event independent of the number of peers.
        std::uint32_t wait = timeoutMs;
        if (!Gathering.empty()) {
            // Under load the socket is left alone until the pass is due: every service call
            // sends, and walks every peer to do so. The kernel holds what arrives meanwhile.
            const auto until = UntilPassDue();
            if (until > 0) {
                // The sleep takes the place of the wait in enet_host_service. With 7 ms to go and
                // a timeout of 2, the poll sleeps 2 ms, runs the timers and returns; the poll
                // whose sleep reaches the due time goes on to read the socket.
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(until, timeoutMs)));
                if (until > timeoutMs) return Tick();
            }
            wait = 0;
        }
        ENetEvent event;
        int handled = 0;
        int result = enet_host_service(Host, &event, wait);
        while (result > 0 && handled < EVENTS_PER_POLL) {
            do {
                ++handled;
                Handle(event);
            } while (enet_host_check_events(Host, &event) > 0);
            result = enet_host_service(Host, &event, 0);
        }
        // When the loop stopped at EVENTS_PER_POLL, the last service call had already taken an
        // event from ENet; left unhandled, it would be lost, and a received packet with it.
        if (result > 0) Handle(event);
        Tick();
        // Either way, what this poll handed to ENet leaves now, instead of waiting for the next
        // service call.
        if (!Gathering.empty() && UntilPassDue() == 0) SendGathered();
        else enet_host_flush(Host);
    }

    void Handle(ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer); break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(event.peer, *event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
};

RoomServer::RoomServer(RoomServerSettings settings, std::shared_ptr<RoomDirectory> directory)
    : _impl(std::make_unique<Impl>(std::move(settings), std::move(directory))) {}

RoomServer::~RoomServer() = default;

std::string RoomServer::Start() {
    auto& s = *_impl;
    if (s.Host) return "already started";
    const auto address = ParseAddress(s.Settings.Listen);
    if (!address) return "cannot read the listen address " + s.Settings.Listen;
    // OnConnect enforces MaxPeers; with 100 allowed, the 101st connection still gets a slot and
    // hears ServerFull.
    s.Host = enet_host_create(&*address, s.Settings.MaxPeers + EXTRA_SLOTS, CHANNEL_COUNT, 0, 0);
    if (!s.Host) return "cannot listen on " + s.Settings.Listen;
    SetPacketLimits(s.Host, s.Settings.MaxEventBytes);
    // ENet asks 256 KiB, which a full server overruns in a few ms, and every datagram the
    // kernel drops is a reliable command that waits out ENet's retransmission: the backlog then
    // runs away. The kernel caps the request at net.core.rmem_max; the listening line says what
    // was granted.
    enet_socket_set_option(s.Host->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(RECEIVE_BUFFER_BYTES));
    int granted = 0;
    socklen_t grantedSize = sizeof granted;
    getsockopt(s.Host->socket, SOL_SOCKET, SO_RCVBUF, &granted, &grantedSize);
    ENetAddress bound = s.Host->address;
    if (bound.port == 0) {
        // ENet leaves a port-0 bind's port unset; the socket knows it.
        ENetAddress actual{};
        if (enet_socket_get_address(s.Host->socket, &actual) == 0) bound.port = actual.port;
    }
    s.Host->address = bound;
    // Waits until the port is known, because this address is what the directory stores as owner
    // and clients are redirected to.
    s.PublicAddress = s.Settings.PublicAddress.empty() ? FormatAddress(bound) : s.Settings.PublicAddress;
    s.Log("event=listening address=" + FormatAddress(bound) + " public=" + s.PublicAddress +
          " app_id=" + Quote(s.Settings.AppId) + " app_version=" + Quote(s.Settings.AppVersion) +
          " receive_buffer=" + std::to_string(granted));
    // Linux grants twice what it was asked, for its own bookkeeping; less means the cap bit.
    if (static_cast<std::size_t>(granted) < RECEIVE_BUFFER_BYTES)
        s.Log("event=receive_buffer_capped granted=" + std::to_string(granted) + " wanted=" +
              std::to_string(RECEIVE_BUFFER_BYTES) + " hint=\"raise net.core.rmem_max: a full server drops datagrams\"");
    return {};
}

std::uint16_t RoomServer::Port() const { return _impl->Host ? _impl->Host->address.port : 0; }
std::string RoomServer::Address() const { return _impl->PublicAddress; }
void RoomServer::Poll(std::uint32_t timeoutMs) {
    if (_impl->Host) _impl->Poll(timeoutMs);
}
void RoomServer::Shutdown() { _impl->Shutdown(); }

RoomServerMetrics RoomServer::Snapshot() const {
    const auto& c = _impl->Count;
    // Filled by position, so the order must match the fields of RoomServerMetrics. Each counter is
    // read on its own; while another thread polls, the values may come from slightly different
    // moments.
    return {c.Peers, c.Rooms, c.Players, c.EventsIn, c.EventsOut, c.BytesIn, c.BytesOut, c.RefusedEvents, c.BadPackets,
            c.RefusedConnections, c.SlowReceiverDrops, c.SlowReceiversDisconnected};
}

RoomServerThread::RoomServerThread(RoomServerSettings settings, std::shared_ptr<RoomDirectory> directory)
    : _server(std::make_unique<RoomServer>(std::move(settings), std::move(directory))) {
    // Runs on the constructing thread, so a failure is known when the constructor returns, and no
    // thread is started then.
    _error = _server->Start();
    if (_error.empty()) _thread = std::thread([this] {
        while (!_stop) _server->Poll(2);
    });
}

RoomServerThread::~RoomServerThread() {
    _stop = true;
    // The server is destroyed after this body and shuts down then, so the polling thread must have
    // ended first; Poll(2) keeps that wait short.
    if (_thread.joinable()) _thread.join();
}

}  // namespace Kelvo3D::Services::Rooms
