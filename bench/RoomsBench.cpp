// The room service's cost over bare ENet: an edit event's round trip and a whole scene's
// transfer, each against the same bytes over a bare ENet echo in the same run. Servers run on
// their own threads on loopback; the clients poll without sleeping, as a frame loop at full
// speed would.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/rooms/EnetSupport.h"
#include "platform/rooms/RoomClient.h"
#include "services/rooms/RoomServer.h"

namespace {

using namespace Kelvo3D::Platform::Rooms;
using Kelvo3D::Services::Rooms::RoomServerSettings;
using Kelvo3D::Services::Rooms::RoomServerThread;

constexpr std::size_t EDIT_BYTES = 64;            // a TransformFigure packet
constexpr std::size_t SCENE_BYTES = 10'000'000;  // a scene of a few hundred figures

// The master of a room raising an event to the master client gets it back from the server: the
// service's ping-pong, two hops as the bare one.
struct Peer : RoomListener {
    RoomClient Client;
    int Received = 0;
    bool Joined = false;
    void OnJoinedRoom() override { Joined = true; }
    void OnEvent(std::int32_t, std::uint8_t, const EventData&) override { ++Received; }
};

struct ServiceRig {
    std::unique_ptr<RoomServerThread> Server;
    Peer A;
    ServiceRig() {
        RoomServerSettings settings;
        settings.Listen = "127.0.0.1:0";
        settings.EventsPerSecond = 1e9;
        settings.EventBurst = 1e9;
        settings.BytesPerSecond = 1e12;
        Server = std::make_unique<RoomServerThread>(settings);
        for (Peer* p : {&A}) {
            p->Client.SetListener(p);
            p->Client.Connect({Server->Server().Address(), "kelvo3d", "1"});
            while (p->Client.State() != ClientState::ConnectedToMaster) p->Client.Service();
            p->Client.JoinOrCreateRoom("bench", {}, {});
            while (!p->Joined) p->Client.Service();
        }
    }
    void Pump() { A.Client.Service(); }
};

// A bare ENet host on its own thread that sends every packet back, copied, reliably.
struct BareEcho {
    EnetLibrary Library;
    ENetHost* Host;
    std::atomic<bool> Stop{false};
    std::thread Thread;
    BareEcho() {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        Host = enet_host_create(&address, 4, CHANNEL_COUNT, 0, 0);
        SetPacketLimits(Host, 16 * 1024 * 1024);
        ENetAddress bound{};
        enet_socket_get_address(Host->socket, &bound);
        Host->address.port = bound.port;
        Thread = std::thread([this] {
            ENetEvent e;
            while (!Stop) {
                if (enet_host_service(Host, &e, 2) <= 0) continue;
                do {
                    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                        enet_peer_send(e.peer, RELIABLE_CHANNEL,
                                       enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                        enet_packet_destroy(e.packet);
                    }
                } while (enet_host_service(Host, &e, 0) > 0);
                enet_host_flush(Host);
            }
        });
    }
    ~BareEcho() {
        Stop = true;
        Thread.join();
        enet_host_destroy(Host);
    }
};

struct BareClient {
    EnetLibrary Library;
    ENetHost* Host;
    ENetPeer* Peer;
    explicit BareClient(std::uint16_t port) {
        Host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        SetPacketLimits(Host, 16 * 1024 * 1024);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        Peer = enet_host_connect(Host, &address, CHANNEL_COUNT, 0);
        ENetEvent e;
        while (!(enet_host_service(Host, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_CONNECT)) {}
    }
    ~BareClient() {
        enet_peer_reset(Peer);
        enet_host_destroy(Host);
    }
    void RoundTrip(const std::vector<std::uint8_t>& bytes) {
        enet_peer_send(Peer, RELIABLE_CHANNEL, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(Host);
        ENetEvent e;
        for (;;) {
            if (enet_host_service(Host, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(e.packet);
                return;
            }
        }
    }
};

void RoundTrip(benchmark::State& state, std::size_t bytes) {
    ServiceRig rig;
    const std::vector<std::uint8_t> body(bytes, 0x5A);
    for (auto _ : state) {
        const int before = rig.A.Received;
        rig.A.Client.RaiseEvent(17, std::span(body), Receivers::MasterClient, true);
        while (rig.A.Received == before) rig.Pump();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BareRoundTrip(benchmark::State& state, std::size_t bytes) {
    BareEcho echo;
    BareClient client(echo.Host->address.port);
    const std::vector<std::uint8_t> body(bytes, 0x5A);
    for (auto _ : state) client.RoundTrip(body);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_EditEventThroughService(benchmark::State& state) { RoundTrip(state, EDIT_BYTES); }
void BM_EditEventBareEnet(benchmark::State& state) { BareRoundTrip(state, EDIT_BYTES); }
void BM_SceneEventThroughService(benchmark::State& state) { RoundTrip(state, SCENE_BYTES); }
void BM_SceneEventBareEnet(benchmark::State& state) { BareRoundTrip(state, SCENE_BYTES); }

BENCHMARK(BM_EditEventBareEnet)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditEventThroughService)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneEventBareEnet)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SceneEventThroughService)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
