#pragma once
// What the room tests share: a client that records its callbacks, a pump that services clients
// until a condition holds (bounded), a raw ENet peer that sends whatever bytes a test makes, and
// a UDP relay that drops, delays, reorders or cuts datagrams with a seed, and a child process
// (kelvo-rooms, redis-server) whose output a test reads.

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/EnetSupport.h"
#include "platform/rooms/RoomClient.h"

namespace Kelvo3D::Tests::Rooms {

using namespace Platform::Rooms;

struct ReceivedEvent {
    std::int32_t Sender;
    std::uint8_t Code;
    EventData Data;
};

class RecordingClient : public RoomListener {
public:
    explicit RecordingClient(std::string address, std::string appId = "kelvo3d", std::string version = "1") {
        Settings.Address = std::move(address);
        Settings.AppId = std::move(appId);
        Settings.AppVersion = std::move(version);
        Client.SetListener(this);
    }
    void OnConnectedToMaster() override { ++ConnectedToMaster; }
    void OnDisconnected(DisconnectCause cause) override { Disconnects.push_back(cause); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override { Lists.push_back(rooms); }
    void OnJoinedLobby(const std::string&) override { ++JoinedLobby; }
    void OnCreatedRoom() override { ++Created; }
    void OnJoinedRoom() override { ++Joined; }
    void OnJoinRoomFailed(std::int32_t code, const std::string&) override { JoinFailures.push_back(code); }
    void OnCreateRoomFailed(std::int32_t code, const std::string&) override { CreateFailures.push_back(code); }
    void OnLeftRoom() override { ++Left; }
    void OnPlayerEnteredRoom(const RoomPlayer& p) override { Entered.push_back(p.Actor); }
    void OnPlayerLeftRoom(const RoomPlayer& p) override { LeftPlayers.push_back({p.Actor, p.Inactive}); }
    void OnPlayerPropertiesUpdate(const RoomPlayer& p, const Properties&) override { PropertyUpdates.push_back(p); }
    void OnMasterClientSwitched(std::int32_t master) override { Masters.push_back(master); }
    void OnEvent(std::int32_t sender, std::uint8_t code, const EventData& data) override {
        Events.push_back({sender, code, data});
    }
    void OnEventRefused(std::uint8_t code, ErrorCode reason, const std::string&) override {
        Refused.push_back({code, reason});
    }

    AppSettings Settings;
    RoomClient Client;
    int ConnectedToMaster = 0, JoinedLobby = 0, Created = 0, Joined = 0, Left = 0;
    std::vector<DisconnectCause> Disconnects;
    std::vector<std::vector<RoomInfo>> Lists;
    std::vector<std::int32_t> JoinFailures, CreateFailures, Entered, Masters;
    std::vector<std::pair<std::int32_t, bool>> LeftPlayers;
    std::vector<RoomPlayer> PropertyUpdates;
    std::vector<ReceivedEvent> Events;
    std::vector<std::pair<std::uint8_t, ErrorCode>> Refused;
};

// Services every client until `done` holds; false after `limit`.
inline bool PumpUntil(const std::vector<RecordingClient*>& clients, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (auto* c : clients) c->Client.Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto* c : clients) c->Client.Service();
    return done();
}

// Services for a while, for tests that show that something does not arrive.
inline void PumpFor(const std::vector<RecordingClient*>& clients, std::chrono::milliseconds span) {
    PumpUntil(clients, [] { return false; }, span);
}

inline bool ConnectAndJoin(RecordingClient& c, const std::string& room, const RoomOptions& options = {},
                           const Properties& initial = {}) {
    if (!c.Client.Connect(c.Settings)) return false;
    if (!PumpUntil({&c}, [&] { return c.Client.State() == ClientState::ConnectedToMaster; })) return false;
    const int joined = c.Joined;
    if (!c.Client.JoinOrCreateRoom(room, options, initial)) return false;
    return PumpUntil({&c}, [&] { return c.Joined > joined; });
}

// A bare ENet peer: for packets no well-behaved client would send, and for the bare baseline.
class RawPeer {
public:
    explicit RawPeer(const std::string& address) {
        _host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        SetPacketLimits(_host, 64 * 1024 * 1024);
        auto target = ParseAddress(address);
        _peer = enet_host_connect(_host, &*target, CHANNEL_COUNT, 0);
    }
    ~RawPeer() {
        if (_peer) enet_peer_reset(_peer);
        enet_host_destroy(_host);
    }
    bool WaitConnected() {
        return Service([&](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_CONNECT; });
    }
    void Send(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(_peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet);
        enet_host_flush(_host);
    }
    void Send(const Message& message, bool reliable = true) { Send(Encode(message), reliable); }
    // Services until `match` accepts an event (received messages are decoded into Received).
    bool Service(const std::function<bool(const ENetEvent&)>& match, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(_host, &event, 1) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                auto decoded = Decode({event.packet->data, event.packet->dataLength});
                if (decoded.Value) Received.push_back(*decoded.Value);
            }
            const bool matched = match(event);
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                Disconnected = true;
                _peer = nullptr;
            }
            if (matched) return true;
        }
        return false;
    }
    template <class T>
    bool WaitFor(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto has = [&] {
            for (auto& m : Received)
                if (std::holds_alternative<T>(m)) return true;
            return false;
        };
        if (has()) return true;
        Service([&](const ENetEvent&) { return has(); }, limit);
        return has();
    }
    // Connects, says hello as a well-behaved client would and enters `room`.
    bool JoinRoom(const std::string& room) {
        if (!WaitConnected()) return false;
        Send(Msg::Hello{"kelvo3d", "1"});
        if (!WaitFor<Msg::Welcome>()) return false;
        Send(Msg::EnterRoom{EnterMode::Join, room, {}, {}, -1, {}});
        return WaitFor<Msg::RoomJoined>();
    }
    std::vector<Message> Received;
    bool Disconnected = false;

private:
    EnetLibrary _library;
    ENetHost* _host = nullptr;
    ENetPeer* _peer = nullptr;
};

// Forwards UDP between one client and a server, with seeded faults.
class UdpRelay {
public:
    struct Faults {
        double DropRate = 0;
        int MaxDelayMs = 0;  // each datagram waits a random time up to this: later ones overtake
        unsigned Seed = 1;
    };
    UdpRelay(std::uint16_t serverPort, Faults faults);
    ~UdpRelay();
    std::string Address() const { return "127.0.0.1:" + std::to_string(_port); }
    void Cut(bool cut) { _cut = cut; }
    std::uint64_t Dropped() const { return _dropped; }

private:
    void Run();
    int _clientSide = -1, _serverSide = -1;
    std::uint16_t _port = 0, _serverPort = 0;
    Faults _faults;
    std::atomic<bool> _cut{false}, _stop{false};
    std::atomic<std::uint64_t> _dropped{0};
    std::thread _thread;
};

// A child process whose standard output the test reads line by line; killed when destroyed.
class Child {
public:
    explicit Child(std::vector<std::string> args);
    ~Child();
    // Sends `signal` and waits for the process to end; its wait status, or -1 when not running.
    int Kill(int signal);
    void Signal(int signal);  // without waiting
    int Wait();               // its wait status, or -1 when not running
    // The first line matching `pattern` (its first group), read within `limit`.
    std::optional<std::string> WaitLine(const std::regex& pattern,
                                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    bool Running() const { return _pid > 0; }

private:
    int _pid = -1;
    int _out = -1;
    std::string _buffer;
};

}  // namespace Kelvo3D::Tests::Rooms
