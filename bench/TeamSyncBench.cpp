// What a Team costs beyond the room service itself. Each player has its own host, room client
// and sync client (the other players in forked processes), all on one loopback server.
//
// - An edit (a figure's transform) made by one player until both others have applied it,
//   against a bare event round trip between two library clients of the same server.
// - A late joiner asking for a 300-figure scene until it holds every figure, against reading the
//   same document from a file and building its figures.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/LargeScene.h"
#include "collab/net/NetClient.h"
#include "collab/sync/CollabClient.h"
#include "document/KelvoSceneParser.h"
#include "figures/FigureCreator.h"
#include "figures/FigureHistory.h"
#include "figures/FigureMaterials.h"
#include "figures/FiguresStorage.h"
#include "figures/MaterialResources.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/rooms/RoomClient.h"
#include "services/rooms/RoomServer.h"

namespace Kelvo3D::Bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace Rooms = Platform::Rooms;

class NoHistory : public Figures::FigureHistory {
public:
    void RecordMeshEdit(const std::vector<Figures::FigureActor*>&) override {}
    void RecordCreation(const std::vector<Figures::FigureActor*>&) override {}
};

// A server that takes a whole large scene in one event (the default limit is below it).
Services::Rooms::RoomServerThread& Server() {
    static Services::Rooms::RoomServerThread server = [] {
        Services::Rooms::RoomServerSettings settings;
        settings.Listen = "127.0.0.1:0";
        settings.MaxEventBytes = 64 * 1024 * 1024;
        settings.EventsPerSecond = 100000;
        return Services::Rooms::RoomServerThread(settings);
    }();
    return server;
}

const KelvoScene& Scene() {
    static const KelvoScene scene = MakeLargeScene();
    return scene;
}

// A player: a host with its room client and sync client in the room of the benchmark run (a
// room of its own each run: players who left stay in theirs for a while), its own storage and
// creator. The Team code keeps one frame thread per process, as the application has, so
// the other players are forked processes of their own.
struct Local {
    Platform::Host Host;
    Figures::FiguresStorage Storage;
    NoHistory History;
    Collab::CollabClient* Sync = nullptr;
    std::unique_ptr<Figures::FigureCreator> Creator;

    explicit Local(const std::string& room) {
        Figures::MaterialResources::RegisterBuiltIns();
        auto materials = Figures::FigureMaterials::Initialize();
        FramesUntil([&] { return materials.IsDone(); });
        auto connect = Collab::NetClient::Instance()->ConnectToMasterServer();
        FramesUntil([&] { return connect.IsDone(); });
        auto join = Collab::NetClient::Instance()->JoinOrCreateRoom(room, false);
        FramesUntil([&] { return join.IsDone(); });
        if (!connect.Result() || !join.Result()) std::abort();
        Sync = &Platform::SceneObject::Create("CollabClient").AddComponent<Collab::CollabClient>();
        Creator = std::make_unique<Figures::FigureCreator>(Storage, Figures::FigureContext{nullptr, Sync, &History});
        Sync->Construct(&Storage, Creator.get());
        Host.Tick(1.0 / 60.0);
    }
    template <typename Done>
    void FramesUntil(Done done) {
        while (!done()) {
            Host.Tick(1.0 / 60.0);
            std::this_thread::yield();
        }
    }
    float X(const std::string& id) const {
        auto* figure = Storage.GetFigure(id);
        return figure ? figure->GetTransform().Position().x : NAN;
    }
};

// Another player's process. Its work runs at once after the fork; what it has to tell comes
// back over a pipe, and it ends when the parent closes its end of the other pipe.
class Remote {
public:
    Remote(const std::string& room, std::function<void(Local&, int in, int out)> work) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) std::abort();
        _pid = ::fork();
        if (_pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            ::fcntl(down[0], F_SETFL, O_NONBLOCK);
            {
                Local player(room);
                work(player, down[0], up[1]);
            }
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        _out = down[1];
        _in = up[0];
        ::fcntl(_in, F_SETFL, O_NONBLOCK);
    }
    ~Remote() {
        ::close(_out);
        ::waitpid(_pid, nullptr, 0);
        ::close(_in);
    }
    void Send(char byte) { (void)!::write(_out, &byte, 1); }
    // What arrived so far, without waiting.
    template <typename T>
    std::optional<T> Take() {
        T value;
        const auto got = ::read(_in, &value, sizeof value);
        return got == static_cast<ssize_t>(sizeof value) ? std::optional<T>(value) : std::nullopt;
    }

private:
    pid_t _pid = -1;
    int _out = -1, _in = -1;
};

// Runs frames until the parent closes the pipe; `each` after every byte and every frame.
template <typename Each>
void ServeUntilClosed(Local& player, int in, Each each) {
    for (;;) {
        char byte;
        const auto got = ::read(in, &byte, 1);
        if (got == 0) return;
        if (got == 1) each(&byte);
        player.Host.Tick(1.0 / 60.0);
        each(nullptr);
        std::this_thread::yield();
    }
}

std::string NewRoom() {
    static int runs = 0;
    return "bench-" + std::to_string(++runs);
}

void Setup() {
    static const bool once = [] {
        Platform::Log::SetConsoleEnabled(std::getenv("KELVO_BENCH_LOG") != nullptr);
        ::setenv(Collab::NetClient::ADDRESS_SETTING, Server().Server().Address().c_str(), 1);
        return true;
    }();
    (void)once;
}

void BM_EditAppliedOnTwoOthers(benchmark::State& state) {
    Setup();
    const auto record = Scene().KelvoPrimitives.front();
    // Each watcher holds the same figure and reports every new x it applies.
    auto watch = [record](Local& player, int in, int out) {
        player.Creator->CreatePrimitive(record, false);
        float last = NAN;
        ServeUntilClosed(player, in, [&](const char*) {
            const float x = player.X(record.Id);
            if (x != last) {
                last = x;
                (void)!::write(out, &x, sizeof x);
            }
        });
    };
    const std::string room = NewRoom();
    Remote b(room, watch), c(room, watch);
    Local editor(room);
    editor.Creator->CreatePrimitive(record, false);
    // Each reports its first value once it is in the room with the figure.
    bool readyB = false, readyC = false;
    editor.FramesUntil([&] {
        readyB = readyB || b.Take<float>().has_value();
        readyC = readyC || c.Take<float>().has_value();
        return readyB && readyC;
    });
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.01f;
        const auto start = Clock::now();
        editor.Sync->TransformFigure(record.Id, {x, 0.0f, 1.0f}, Platform::Quaternion(1, 0, 0, 0), {1, 1, 1});
        bool atB = false, atC = false;
        editor.FramesUntil([&] {
            while (auto v = b.Take<float>()) atB = *v == x;
            while (auto v = c.Take<float>()) atC = *v == x;
            return atB && atC;
        });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// Two library clients in one room; the second sends every event back.
class Echo : public Rooms::RoomListener {
public:
    explicit Echo(bool echoes) : _echoes(echoes) {
        Client.SetListener(this);
        Rooms::AppSettings settings;
        settings.Address = Server().Server().Address();
        settings.AppId = Collab::NetClient::DEFAULT_APP_ID;
        settings.AppVersion = Collab::NetClient::DEFAULT_APP_VERSION;
        Client.Connect(settings);
    }
    void OnConnectedToMaster() override { Client.JoinOrCreateRoom("echo", {}, {}); }
    void OnEvent(std::int32_t, std::uint8_t code, const Rooms::EventData& data) override {
        ++Received;
        if (_echoes && data) Client.RaiseEvent(code, std::span(*data), Rooms::Receivers::Others, true);
    }
    Rooms::RoomClient Client;
    int Received = 0;

private:
    bool _echoes;
};

void BM_BareEventRoundTrip(benchmark::State& state) {
    Setup();
    Echo a(false), b(true);
    const auto pump = [&] {
        a.Client.Service();
        b.Client.Service();
    };
    while (!(a.Client.Room() && b.Client.Room() && a.Client.Room()->Players.size() == 2)) pump();
    const std::vector<std::uint8_t> body(64, 0x5A);  // about a transform packet's size
    for (auto _ : state) {
        const int before = a.Received;
        a.Client.RaiseEvent(16, std::span(body), Rooms::Receivers::Others, true);
        while (a.Received == before) pump();
    }
}

void BM_LateJoinerGetsThe300FigureScene(benchmark::State& state) {
    Setup();
    const std::string room = NewRoom();
    Local master(room);
    master.Creator->SyncScene(Scene(), false);
    const std::size_t figures = master.Storage.Count();
    for (auto _ : state) {
        // In the room first; the time is from its request until it holds every figure.
        Remote joiner(room, [figures](Local& player, int in, int out) {
            const char ready = 'R';
            (void)!::write(out, &ready, 1);
            bool asked = false, told = false;
            ServeUntilClosed(player, in, [&](const char* byte) {
                if (byte && *byte == 'G' && !asked) {
                    asked = true;
                    player.Sync->SyncSceneRequest();
                }
                if (asked && !told && player.Storage.Count() == figures) {
                    told = true;
                    const char done = 'D';
                    (void)!::write(out, &done, 1);
                }
            });
        });
        master.FramesUntil([&] { return joiner.Take<char>() == 'R'; });
        const auto start = Clock::now();
        joiner.Send('G');
        master.FramesUntil([&] { return joiner.Take<char>() == 'D'; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["figures"] = static_cast<double>(figures);
}

void BM_OpenThe300FigureSceneFromAFile(benchmark::State& state) {
    Setup();
    const auto path = std::filesystem::temp_directory_path() / ("kelvo-team-bench-" + std::to_string(::getpid()) + ".kscene");
    {
        const auto bytes = Document::KelvoSceneParser::Serialize(Scene());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    Platform::Host host;
    Figures::MaterialResources::RegisterBuiltIns();
    auto materials = Figures::FigureMaterials::Initialize();
    while (!materials.IsDone()) host.Tick(1.0 / 60.0);
    NoHistory history;
    for (auto _ : state) {
        Figures::FiguresStorage storage;
        Figures::FigureCreator creator(storage, Figures::FigureContext{nullptr, nullptr, &history});
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        creator.SyncScene(Document::KelvoSceneParser::Deserialize(bytes), false);
        benchmark::DoNotOptimize(storage.Count());
        state.PauseTiming();
        for (auto* figure : storage.GetFigures()) Platform::SceneObject::Destroy(figure->Object());
        host.Tick(1.0 / 60.0);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_BareEventRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditAppliedOnTwoOthers)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenThe300FigureSceneFromAFile)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LateJoinerGetsThe300FigureScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace Kelvo3D::Bench

BENCHMARK_MAIN();
