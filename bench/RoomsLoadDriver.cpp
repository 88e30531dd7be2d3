// How many rooms of 5 players, each player sending 30 small events per second to the others,
// one kelvo-rooms server (one thread, so one core) holds with the p99 delivery time under 20 ms.
// Usage: kelvo_rooms_load [--seconds S] [--threads T] [--in-process] [--gather-ms N]
//                         [--server PATH] ROOMS...
//        (default: 50 100 200 300 400; --gather-ms: the server's gathering interval, 0 off;
//        --server: another kelvo-rooms binary, to set one build against another)
// The server is a kelvo-rooms process of its own unless --in-process, where it is a thread
// beside the players. Prints one line per room count: delivered share, p50 and p99 delivery in
// ms, server CPU share, and how late the players sent (p99): a late player thread would be the
// driver falling behind, not the server.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/RoomClient.h"
#include "services/rooms/RoomServer.h"

// Measures one server at a time under a rising number of rooms. main turns its arguments into room
// counts and hands them to RunLevel in order, which starts a fresh ServerUnderTest, fills it with
// Seat clients from several worker threads and steps them through the phases by one atomic number.
// A sender writes its clock reading into the event body, and a receiver in the same process
// subtracts it from its own, so no clocks need matching. Samples go into vectors owned by one
// worker and are merged after the workers are joined, which is why they need no lock.
extern char** environ;

namespace {

using namespace Kelvo3D::Platform::Rooms;
using Kelvo3D::Services::Rooms::RoomServerSettings;
using Kelvo3D::Services::Rooms::RoomServerThread;
using Clock = std::chrono::steady_clock;

// A room takes in 5 × 30 = 150 events a second and, as an event goes to the 4 others, gives out
// 600. At 100 rooms that is 15,000 in and 60,000 out.
constexpr int PLAYERS = 5;
constexpr int EVENTS_PER_SECOND = 30;
// Must stay at least 8, the size of the time stamp copied to the front of the body.
constexpr std::size_t BODY_BYTES = 64;

struct Player : RoomListener {
    RoomClient Client;
    bool Joined = false;
    // Points at the vector of the worker that owns this player, and must be set before Measuring
    // turns true.
    std::vector<double>* Latencies = nullptr;
    bool Measuring = false;
    // The zero time point means that no send is scheduled yet; RunLevel uses that to count a
    // joined player once.
    Clock::time_point NextSend;
    void OnJoinedRoom() override { Joined = true; }
    void OnEvent(std::int32_t, std::uint8_t, const EventData& data) override {
        // Events outside the measured phase, without data or too short for a stamp are dropped
        // before anything is read from them.
        if (!Measuring || !data || data->size() < sizeof(std::int64_t)) return;
        std::int64_t sent;
        // Copied rather than cast, since the bytes of a packet need not be aligned for a 64-bit
        // read.
        std::memcpy(&sent, data->data(), sizeof sent);
        // The raw clock counts are taken as nanoseconds, so 2,500,000 ticks make 2.5 ms. The time
        // includes the wait until the receiver's worker next services its client.
        Latencies->push_back(static_cast<double>(Clock::now().time_since_epoch().count() - sent) / 1e6);
    }
};

// User and system time of all threads of this process together, so with an in-process server it
// contains the server's share too.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Reads the CPU clock of another running thread. The thread must not have been joined yet, as its
// handle is needed to find the clock.
double ThreadCpuSeconds(std::thread& thread) {
    clockid_t clock;
    pthread_getcpuclockid(thread.native_handle(), &clock);
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A player with the room it is meant for. Asked stays false until a join request is accepted for
// sending, so that the request is made again on a later pass.
struct Seat : Player {
    std::string Room;
    bool Asked = false;
};

// The server under load: a thread of this process, or a kelvo-rooms process whose CPU time the
// kernel counts apart from the players'.
class ServerUnderTest {
public:
    // Returns with an empty Address() when the server could not be started; the caller has to
    // check that before connecting.
    ServerUnderTest(int rooms, bool inProcess, int gatherMs, const std::string& binary) {
        // Sixteen peers more than the players need: 100 rooms give 516.
        const auto peers = static_cast<std::size_t>(rooms * PLAYERS + 16);
        if (inProcess) {
            RoomServerSettings settings;
            settings.Listen = "127.0.0.1:0";
            settings.MaxPeers = peers;
            settings.MaxRooms = static_cast<std::size_t>(rooms + 1);
            // A negative interval keeps the server's own default, while 0 is passed on as a real
            // setting.
            if (gatherMs >= 0) settings.GatherMs = static_cast<std::uint32_t>(gatherMs);
            _server = std::make_unique<Kelvo3D::Services::Rooms::RoomServer>(settings);
            if (auto error = _server->Start(); !error.empty()) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return;
            }
            // The address is stored before _ready is set, and the poll thread starts last, when
            // the server is fully set up.
            _address = _server->Address();
            _ready = true;
            _thread = std::thread([this] {
                while (!_stop) _server->Poll(5);
            });
            return;
        }
        std::vector<std::string> args{binary, "--listen", "127.0.0.1:0", "--max-peers", std::to_string(peers),
                                      "--max-rooms", std::to_string(rooms + 1)};
        if (gatherMs >= 0) {
            args.emplace_back("--gather-ms");
            args.push_back(std::to_string(gatherMs));
        }
        // The child's standard output becomes the write end of this pipe, as the port is picked by
        // the system and can be learnt only from the child's log.
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The pointers lead into the strings of args, which must stay unchanged until the spawn
        // call returns. The list ends in a null pointer, as the call requires.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its own write end, or the reader would never see the end of
        // the stream after the child exits.
        close(fds[1]);
        // Its log lines are read to the end, so that a full pipe never stalls it.
        _reader = std::thread([this, fd = fds[0]] {
            std::string buffer;
            char chunk[4096];
            const std::regex listening("event=listening address=([0-9.:]+)");
            for (;;) {
                const auto got = read(fd, chunk, sizeof chunk);
                if (got <= 0) break;
                // Once the address is known the bytes are still read but thrown away; changing
                // _address now would race with the threads reading it.
                if (_ready) continue;
                buffer.append(chunk, static_cast<std::size_t>(got));
                std::smatch match;
                if (std::regex_search(buffer, match, listening)) {
                    _address = match[1].str();  // read only once _ready is seen
                    _ready = true;
                }
            }
            close(fd);
            // Also set when the stream ends with no address found, as after a failed spawn. The
            // wait below then ends at once, and Address() gives an empty string.
            _ready = true;
        });
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!_ready && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The order matters: the poll thread ends before the server it uses is destroyed, and the
    // child is ended before the reader is joined, because the reader stops only when the pipe
    // closes.
    ~ServerUnderTest() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        if (_reader.joinable()) _reader.join();
    }
    std::string Address() const { return _ready ? _address : std::string(); }
    // Seconds of CPU the server has used so far.
    double CpuSeconds() {
        // A joinable poll thread means the server runs in this process; otherwise the figures come
        // from the kernel's record of the child.
        if (_thread.joinable()) return ThreadCpuSeconds(_thread);
        std::ifstream stat("/proc/" + std::to_string(_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program name in parentheses may itself hold spaces or parentheses, so counting
        // starts after the last one. Skipping two characters lands on field 3.
        const auto close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {  // field 3 is the state; 14 and 15 the CPU times
            if (i == 14) utime = std::stod(field);
            if (i == 15) {
                stime = std::stod(field);
                break;
            }
        }
        // The kernel counts in clock ticks: at 100 a second, 150 user and 50 system ticks make 2.0
        // seconds.
        return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    std::unique_ptr<Kelvo3D::Services::Rooms::RoomServer> _server;
    std::thread _thread, _reader;
    std::atomic<bool> _stop{false}, _ready{false};
    pid_t _pid = -1;
    std::string _address;
};

// Runs one room count from start to printed line. The server is declared first and so outlives the
// workers, which are joined before the results are read.
void RunLevel(int rooms, double seconds, int threads, bool inProcess, int gatherMs, const std::string& binary) {
    ServerUnderTest server(rooms, inProcess, gatherMs, binary);
    if (server.Address().empty()) {
        std::fprintf(stderr, "the server did not start\n");
        return;
    }

    // Sized before the workers start and never resized, so the pointers the seats keep into it
    // stay valid.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    std::vector<std::vector<double>> lags(static_cast<std::size_t>(threads));
    std::atomic<int> phase{0};  // 0 joining, 1 warming, 2 measuring, 3 done
    std::atomic<int> joined{0};
    std::atomic<long> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker owns whole rooms: every call on a client stays on its thread.
            std::vector<std::unique_ptr<Seat>> seats;
            // Rooms are dealt out in turn: with 10 rooms and 6 threads, worker 0 gets rooms 0 and
            // 6, worker 4 only room 4.
            for (int r = t; r < rooms; r += threads)
                for (int p = 0; p < PLAYERS; ++p) {
                    // Held by pointer because the client keeps the seat's address as its listener,
                    // which must not move when the vector grows.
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
                        // Multiplied before dividing, as these are whole numbers: the period is
                        // 33,333,333 ns, so turn 1 starts about 0.34 ms later and turn 96 about 33
                        // ms.
                        ++joined;
                        // Spread the senders over the period, as players' frames are.
                        seat->NextSend = Clock::now() + period * static_cast<long>(turn++ % 97) / 97;
                    }
                    const auto now = Clock::now();
                    // At most one event per seat and pass, so a seat that is behind catches up
                    // over several passes instead of in one burst.
                    if (phase >= 1 && seat->Joined && now >= seat->NextSend) {
                        const std::int64_t stamp = now.time_since_epoch().count();
                        std::memcpy(body.data(), &stamp, sizeof stamp);
                        seat->Client.RaiseEvent(12, std::span(body), Receivers::Others, true);
                        if (phase == 2)
                            lags[static_cast<std::size_t>(t)].push_back(
                                std::chrono::duration<double, std::milli>(now - seat->NextSend).count());
                        // Advanced from the planned time, not from now, so a late send does not
                        // lower the rate and its lateness shows in the lag.
                        seat->NextSend += period;
                        if (phase == 2) ++sent;
                    }
                    // Follows the phase after the client was serviced, so a delivery counts from
                    // the pass after the change.
                    seat->Measuring = phase == 2;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    // After a minute the run goes on with whoever has joined; the printed joined count shows the
    // shortfall.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (joined < rooms * PLAYERS && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    phase = 1;
    // One second of traffic before the CPU readings, so that the start of sending stays out of
    // them.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = server.CpuSeconds();
    const double ownBefore = ProcessCpuSeconds();
    phase = 2;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = (server.CpuSeconds() - cpuBefore) / seconds;
    // The players' share of a core per thread: near 1, the driver is what falls behind.
    double players = (ProcessCpuSeconds() - ownBefore) / seconds;
    // The process total includes the server thread here, so its share is taken out before dividing
    // among the workers.
    if (inProcess) players -= cpu;
    players /= threads;
    phase = 3;
    for (auto& w : workers) w.join();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    std::vector<double> lag;
    for (auto& l : lags) lag.insert(lag.end(), l.begin(), l.end());
    std::sort(lag.begin(), lag.end());
    // Takes the sample at the rounded-down rank of a sorted list: with 1000 samples, 0.99 gives
    // index 989. An empty list gives 0.
    const auto at = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    // An event is due at the 4 other players: 45,000 sends should give 180,000 deliveries.
    const double expected = static_cast<double>(sent.load()) * (PLAYERS - 1);
    std::printf("server=%s gather_ms=%s rooms=%d joined=%d delivered=%.3f p50_ms=%.2f p99_ms=%.2f server_cpu=%.2f "
                "send_lag_p99_ms=%.2f player_thread_cpu=%.2f\n",
                inProcess ? "thread" : "process", gatherMs < 0 ? "default" : std::to_string(gatherMs).c_str(), rooms,
                joined.load(), expected > 0 ? static_cast<double>(all.size()) / expected : 0.0, at(all, 0.5), at(all, 0.99),
                cpu, at(lag, 0.99), players);
    // Flushed so that a finished level can be read while the next one runs, even through a pipe.
    std::fflush(stdout);
}

}  // namespace

// Whatever matches no option is read as a room count, so options and counts may be mixed. The
// levels run in the order given.
int main(int argc, char** argv) {
    double seconds = 3;
    int threads = 6;
    bool inProcess = false;
    int gatherMs = -1;
    std::string binary = KELVO_ROOMS_BINARY;
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) seconds = std::stod(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) threads = std::stoi(argv[++i]);
        else if (arg == "--in-process") inProcess = true;
        else if (arg == "--gather-ms" && i + 1 < argc) gatherMs = std::stoi(argv[++i]);
        else if (arg == "--server" && i + 1 < argc) binary = argv[++i];
        else levels.push_back(std::stoi(arg));
    }
    if (levels.empty()) levels = {50, 100, 200, 300, 400};
    for (int rooms : levels) RunLevel(rooms, seconds, threads, inProcess, gatherMs, binary);
}
