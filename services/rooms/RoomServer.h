#pragma once
// The room service's core: one ENet host that is both a master server (application check,
// lobbies, room lists) and a game server (rooms, players, events). Several of them share a
// RoomDirectory; a join for a room held elsewhere is answered with that server's address.
//
// Everything a client sends is bounded by RoomServerSettings before it costs memory: peers,
// rooms, players, event size, events and bytes per second, the time a connection may stay
// silent before it says hello. The service keeps no event cache: an event reaches the players
// in the room when it arrives, whatever caching option it carries.
//
// One thread drives a server (Poll in a loop, or RoomServerThread); Snapshot() may be read from
// any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "services/rooms/RoomDirectory.h"

namespace Kelvo3D::Services::Rooms {

struct RoomServerSettings {
    std::string Listen = "127.0.0.1:5055";  // port 0: any free port
    std::string PublicAddress;              // what redirects name; the bound address when empty
    std::string AppId = "kelvo3d";
    std::string AppVersion = "1";

    std::size_t MaxPeers = 1024;
    std::size_t MaxRooms = 1000;
    std::uint32_t MaxPlayersPerRoom = 16;   // a room asking more (or 0) gets this
    std::size_t MaxEventBytes = 64 * 1024 * 1024;  // a scene of a few hundred detailed figures, sent whole to a joiner
    double EventsPerSecond = 100;           // per peer, sustained
    double EventBurst = 200;
    double BytesPerSecond = 64.0 * 1024 * 1024;  // per peer, sustained; a burst of two largest events
    std::uint32_t MaxPlayerTtlMs = 10 * 60 * 1000;
    std::uint32_t MaxEmptyRoomTtlMs = 5 * 60 * 1000;
    std::uint32_t HelloTimeoutMs = 5000;
    std::uint32_t PeerTimeoutMs = 10000;    // ENet's: no acknowledgement for this long drops the peer
    std::uint32_t LobbyUpdateMs = 200;      // room lists are sent at most this often
    std::uint32_t DirectoryHeartbeatMs = 1000;
    // What the server may hold queued for one peer. Past it that peer's unreliable events are
    // dropped; a peer whose reliable backlog stays past it for SlowPeerGraceMs is disconnected
    // (ReceiverTooSlow). 0: twice the largest event.
    std::size_t MaxQueuedBytesPerPeer = 0;
    std::uint32_t SlowPeerGraceMs = 2000;
    // Events for a peer are gathered for up to this long before a send pass, so that one
    // datagram carries several (each datagram, not each byte, is what costs the server). Only
    // under load: while the last pass reached fewer than GatherFromPeers peers, a pass goes
    // out at once and a lone exchange waits for nothing. 0: every pass at once.
    std::uint32_t GatherMs = 2;
    std::uint32_t GatherFromPeers = 8;
    // On shut-down every peer is told; this long at most is spent waiting for them to hear it.
    std::uint32_t ShutdownWaitMs = 500;

    // Milliseconds of a monotonic clock; tests drive their own.
    std::function<std::int64_t()> NowMs;
    // One structured line per event ("event=room_created room=abc ..."); none when empty.
    std::function<void(const std::string&)> Log;
};

struct RoomServerMetrics {
    std::uint64_t Peers = 0, Rooms = 0, Players = 0;
    std::uint64_t EventsIn = 0, EventsOut = 0, BytesIn = 0, BytesOut = 0;
    std::uint64_t RefusedEvents = 0, BadPackets = 0, RefusedConnections = 0;
    std::uint64_t SlowReceiverDrops = 0, SlowReceiversDisconnected = 0;
};
// The Prometheus text form of a snapshot.
std::string FormatMetrics(const RoomServerMetrics& metrics);

class RoomServer {
public:
    explicit RoomServer(RoomServerSettings settings, std::shared_ptr<RoomDirectory> directory = nullptr);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the address; empty on success, else why not.
    std::string Start();
    std::uint16_t Port() const;
    std::string Address() const;  // as redirects name it

    // Services the host for at most timeoutMs and runs what is due.
    void Poll(std::uint32_t timeoutMs);
    // Tells every peer the server is going (DisconnectByServerLogic), waits at most
    // ShutdownWaitMs for them to acknowledge, gives up its rooms and closes the host. The
    // destructor does it too; Poll does nothing afterwards.
    void Shutdown();
    RoomServerMetrics Snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// A server polled on a thread of its own until destroyed; destroying it shuts the server down.
class RoomServerThread {
public:
    explicit RoomServerThread(RoomServerSettings settings, std::shared_ptr<RoomDirectory> directory = nullptr);
    ~RoomServerThread();
    RoomServer& Server() { return *_server; }
    const std::string& StartError() const { return _error; }

private:
    std::unique_ptr<RoomServer> _server;
    std::string _error;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace Kelvo3D::Services::Rooms
