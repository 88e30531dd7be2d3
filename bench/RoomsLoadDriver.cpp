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

struct Seat : Player {
    std::string Room;
    bool Asked = false;
};

void RunLevel(int rooms, double seconds, int threads) {
    RoomServerSettings settings;
    settings.Listen = "127.0.0.1:0";
    settings.MaxPeers = static_cast<std::size_t>(rooms * PLAYERS + 16);
    settings.MaxRooms = static_cast<std::size_t>(rooms + 1);
    Kelvo3D::Services::Rooms::RoomServer server(settings);
    if (auto error = server.Start(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    // The server is polled on a thread of its own, as kelvo-rooms polls it: one core.
    std::atomic<bool> stop{false};
    std::thread serverThread([&] {
        while (!stop) server.Poll(5);
    });

    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    std::atomic<int> phase{0};  // 0 joining, 1 warming, 2 measuring, 3 done
    std::atomic<int> joined{0};
    std::atomic<long> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker owns whole rooms: every call on a client stays on its thread.
            std::vector<std::unique_ptr<Seat>> seats;
            for (int r = t; r < rooms; r += threads)
                for (int p = 0; p < PLAYERS; ++p) {
                    auto seat = std::make_unique<Seat>();
                    seat->Room = "room-" + std::to_string(r);
                    seat->Latencies = &latencies[static_cast<std::size_t>(t)];
                    seat->Client.SetListener(seat.get());
                    seat->Client.Connect({server.Address(), "kelvo3d", "1"});
                    seats.push_back(std::move(seat));
                }
            std::vector<std::uint8_t> body(BODY_BYTES);
            const auto period = std::chrono::nanoseconds(1'000'000'000 / EVENTS_PER_SECOND);
            std::size_t turn = 0;
            while (phase != 3) {
                for (auto& seat : seats) {
                    seat->Client.Service();
                    if (!seat->Asked && seat->Client.State() == ClientState::ConnectedToMaster) {
                        seat->Asked = seat->Client.JoinOrCreateRoom(seat->Room, {PLAYERS, 0, 0, true}, {});
                    }
                    if (seat->Joined && seat->NextSend == Clock::time_point{}) {
                        ++joined;
                        // Spread the senders over the period, as players' frames are.
                        seat->NextSend = Clock::now() + period * static_cast<long>(turn++ % 97) / 97;
                    }
                    const auto now = Clock::now();
                    if (phase >= 1 && seat->Joined && now >= seat->NextSend) {
                        const std::int64_t stamp = now.time_since_epoch().count();
                        std::memcpy(body.data(), &stamp, sizeof stamp);
                        seat->Client.RaiseEvent(12, std::span(body), Receivers::Others, true);
                        seat->NextSend += period;
                        if (phase == 2) ++sent;
                    }
                    seat->Measuring = phase == 2;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (joined < rooms * PLAYERS && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    phase = 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = ThreadCpuSeconds(serverThread);
    phase = 2;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = (ThreadCpuSeconds(serverThread) - cpuBefore) / seconds;
    phase = 3;
    for (auto& w : workers) w.join();
    stop = true;
    serverThread.join();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]; };
    const double expected = static_cast<double>(sent.load()) * (PLAYERS - 1);
    std::printf("rooms=%d joined=%d delivered=%.3f p50_ms=%.2f p99_ms=%.2f server_cpu=%.2f\n", rooms, joined.load(),
                expected > 0 ? static_cast<double>(all.size()) / expected : 0.0, at(0.5), at(0.99), cpu);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    int threads = 6;
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) seconds = std::stod(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) threads = std::stoi(argv[++i]);
        else levels.push_back(std::stoi(arg));
    }
    if (levels.empty()) levels = {50, 100, 200, 300, 400};
    for (int rooms : levels) RunLevel(rooms, seconds, threads);
}
