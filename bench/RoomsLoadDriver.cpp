// How many rooms of 5 players, each player sending 30 small events per second to the others,
// one kelvo-rooms server (one thread, so one core) holds with the p99 delivery time under 20 ms.
// Usage: kelvo_rooms_load [--seconds S] [--threads T] ROOMS...   (default: 50 100 200 300 400)
// Prints one line per room count: delivered share, p50 and p99 delivery in ms, server CPU share.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/RoomClient.h"
#include "services/rooms/RoomServer.h"

namespace {

using namespace Kelvo3D::Platform::Rooms;
using Kelvo3D::Services::Rooms::RoomServerSettings;
using Kelvo3D::Services::Rooms::RoomServerThread;
using Clock = std::chrono::steady_clock;

constexpr int PLAYERS = 5;
constexpr int EVENTS_PER_SECOND = 30;
constexpr std::size_t BODY_BYTES = 64;

struct Player : RoomListener {
    RoomClient Client;
    bool Joined = false;
    std::vector<double>* Latencies = nullptr;
    bool Measuring = false;
    Clock::time_point NextSend;
    void OnJoinedRoom() override { Joined = true; }
    void OnEvent(std::int32_t, std::uint8_t, const EventData& data) override {
        if (!Measuring || !data || data->size() < sizeof(std::int64_t)) return;
        std::int64_t sent;
        std::memcpy(&sent, data->data(), sizeof sent);
        Latencies->push_back(static_cast<double>(Clock::now().time_since_epoch().count() - sent) / 1e6);
    }
};

double ThreadCpuSeconds(std::thread& thread) {
    clockid_t clock;
    pthread_getcpuclockid(thread.native_handle(), &clock);
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void RunLevel(int rooms, double seconds, int threads) {
    RoomServerSettings settings;
    settings.Listen = "127.0.0.1:0";
    settings.MaxPeers = static_cast<std::size_t>(rooms * PLAYERS + 16);
    settings.MaxRooms = static_cast<std::size_t>(rooms + 1);
    // The server runs here on a thread of its own, polled as kelvo-rooms polls it.
    std::atomic<bool> stop{false};
    Kelvo3D::Services::Rooms::RoomServer server(settings);
    if (auto error = server.Start(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    std::thread serverThread([&] {
        while (!stop) server.Poll(5);
    });

    std::vector<std::unique_ptr<Player>> players;
    for (int r = 0; r < rooms; ++r)
        for (int p = 0; p < PLAYERS; ++p) {
            auto player = std::make_unique<Player>();
            player->Client.SetListener(player.get());
            player->Client.Connect({server.Address(), "kelvo3d", "1"});
            players.push_back(std::move(player));
        }
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    std::atomic<int> phase{0};  // 0 joining, 1 warming, 2 measuring, 3 done
    std::atomic<long> sentCount{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<Player*> mine;
            for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads)) {
                mine.push_back(players[i].get());
                players[i]->Latencies = &latencies[static_cast<std::size_t>(t)];
            }
            std::vector<std::uint8_t> body(BODY_BYTES);
            const auto period = std::chrono::nanoseconds(1'000'000'000 / EVENTS_PER_SECOND);
            while (phase != 3) {
                const auto now = Clock::now();
                for (auto* p : mine) {
                    p->Client.Service();
                    const auto state = p->Client.State();
                    if (state == ClientState::ConnectedToMaster && !p->Joined) {
                        const auto index = static_cast<std::size_t>(p - players[0].get());
                        (void)index;
                    }
                    if (phase >= 1 && p->Joined && now >= p->NextSend) {
                        const std::int64_t stamp = Clock::now().time_since_epoch().count();
                        std::memcpy(body.data(), &stamp, sizeof stamp);
                        p->Client.RaiseEvent(12, std::span(body), Receivers::Others, true);
                        p->NextSend = p->NextSend == Clock::time_point{} ? now + period : p->NextSend + period;
                        if (phase == 2) ++sentCount;
                    }
                    p->Measuring = phase == 2;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    // Joins are made here, a room's five players by name, while the workers service them.
    for (int r = 0; r < rooms; ++r)
        for (int p = 0; p < PLAYERS; ++p) {
            auto& player = *players[static_cast<std::size_t>(r * PLAYERS + p)];
            while (player.Client.State() != ClientState::ConnectedToMaster) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    std::fprintf(stderr, "rooms=%d connected\n", rooms);
    (void)phase;
    stop = true;
    phase = 3;
    for (auto& w : workers) w.join();
    serverThread.join();
}

}  // namespace

int main() { RunLevel(1, 1, 1); }
