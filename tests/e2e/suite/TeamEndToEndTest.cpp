// A Team as users run it: one kelvo-rooms on a free loopback port and headless kelvo3d
// processes driven by scripts (tests/e2e/scripts) that meet at phases by waiting on each other's
// state. After each phase every player has written the document it holds; compare_documents
// must find them alike.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "document/KelvoSceneParser.h"
#include "tests/e2e/compare/DocumentComparison.h"
#include "tests/services/rooms/RoomTestSupport.h"

extern char** environ;

namespace Kelvo3D::Tests {
namespace {

namespace fs = std::filesystem;
namespace Rooms = Kelvo3D::Tests::Rooms;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A program with its output in a file, killed when it outlives its deadline or the test.
class Process {
public:
    Process(std::vector<std::string> args, const fs::path& log, const std::map<std::string, std::string>& env = {})
        : _log(log) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
        }
        for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    // The exit status, or -1 when killed at the deadline.
    int Wait(Clock::time_point deadline) {
        while (_pid > 0) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() > deadline) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, nullptr, 0);
                _pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    std::string Output() const { return ReadText(_log); }

private:
    pid_t _pid = -1;
    fs::path _log;
};

std::string Address(Process& rooms) {
    const std::regex listening("event=listening address=([0-9.:]+)");
    for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        std::smatch match;
        const std::string output = rooms.Output();
        if (std::regex_search(output, match, listening)) return match[1];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

class TeamEndToEndTest : public ::testing::Test {
protected:
    TeamEndToEndTest() {
        // One folder per test: a failed test's folder stays for reading while the next one runs.
        _folder = fs::temp_directory_path() /
                  ("kelvo-e2e-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    ~TeamEndToEndTest() override {
        if (!HasFailure()) fs::remove_all(_folder);
    }

    struct Player {
        std::string Name;
        std::string StartsOnceWritten = {};  // a file of another player's output: starts after it exists
        std::string TimeoutMs = "1000";      // how long it may hear nothing before its connection counts as lost
        bool ThroughRelay = false;           // its datagrams pass the relay's faults
    };

    // Each player's script against one room service; every one must pass.
    // `peerTimeoutMs`: how long the service waits on a silent player before dropping it.
    void RunPlayers(const std::vector<Player>& players, Rooms::UdpRelay::Faults faults = {},
                    const std::string& peerTimeoutMs = "1000") {
        Process rooms({KELVO_ROOMS_BINARY, "--listen", "127.0.0.1:0", "--peer-timeout-ms", peerTimeoutMs}, _folder / "rooms.log");
        const std::string address = Address(rooms);
        ASSERT_FALSE(address.empty()) << rooms.Output();
        const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
        _relay = std::make_unique<Rooms::UdpRelay>(port, faults);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        std::vector<std::unique_ptr<Process>> running(players.size());
        auto start = [&](std::size_t i) {
            const fs::path script = fs::path(KELVO_SOURCE_DIR) / "tests" / "e2e" / "scripts" / (players[i].Name + ".kelvo");
            running[i] = std::make_unique<Process>(
                std::vector<std::string>{KELVO3D_BINARY, "--headless", "--script", script.string(), "--size", "540x960",
                                         "--out", (_folder / players[i].Name).string()},
                _folder / (players[i].Name + ".log"),
                std::map<std::string, std::string>{{"KELVO_ROOMS_ADDRESS", players[i].ThroughRelay ? _relay->Address() : address},
                                                   {"KELVO_ROOMS_TIMEOUT_MS", players[i].TimeoutMs}});
        };
        for (std::size_t i = 0; i < players.size(); ++i)
            if (players[i].StartsOnceWritten.empty()) start(i);
        for (bool waiting = true; waiting && Clock::now() < deadline;) {
            waiting = false;
            for (std::size_t i = 0; i < players.size(); ++i) {
                if (running[i]) continue;
                if (fs::exists(_folder / players[i].StartsOnceWritten)) start(i);
                else waiting = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (std::size_t i = 0; i < players.size(); ++i) {
            ASSERT_TRUE(running[i]) << players[i].Name << " never started: " << players[i].StartsOnceWritten
                                    << " was not written";
            const int status = running[i]->Wait(deadline);
            EXPECT_EQ(status, 0) << players[i].Name << (status < 0 ? " was killed at the deadline" : " failed") << ":\n"
                                 << running[i]->Output();
        }
    }

    // compare_documents on the phase's document of each player.
    void ExpectAlike(const std::string& phase, const std::vector<std::string>& players) {
        std::vector<std::string> args{COMPARE_DOCUMENTS_BINARY};
        for (const auto& player : players) args.push_back((_folder / player / (phase + ".kscene")).string());
        Process compare(args, _folder / ("compare-" + phase + ".log"));
        const int status = compare.Wait(Clock::now() + std::chrono::seconds(20));
        EXPECT_EQ(status, 0) << phase << ": " << compare.Output();
    }

    fs::path _folder;
    std::unique_ptr<Rooms::UdpRelay> _relay;
};

// Ada creates the Team and edits, Bob follows from the start, Cy joins late, is cut off and
// rejoins, Ada leaves in the middle of a drag, and Cy watches the rest as a viewer.
TEST_F(TeamEndToEndTest, EveryPlayerHoldsTheSameFiguresAfterEachPhase) {
    // Cy hears nothing for longer than the service waits before dropping a player, so once cut
    // it is out of the room for the others before it starts to rejoin.
    RunPlayers({{"ada"}, {"bob"}, {"cy", "bob/3-groups.kscene", "3000"}});
    if (HasFailure()) return;
    for (const char* phase : {"1-creates", "2-transforms", "3-groups"}) ExpectAlike(phase, {"ada", "bob"});
    for (const char* phase : {"4-late-joiner", "5-cut-off"}) ExpectAlike(phase, {"ada", "bob", "cy"});
    for (const char* phase : {"6-master-left", "7-viewer"}) ExpectAlike(phase, {"bob", "cy"});
}

// Bob's datagrams, both ways, pass a relay that loses a fifth of them and delays each by up to
// 40 ms, so later ones overtake: his drags, turns, scales and face pulls still leave Ada with
// exactly his figures once the final values are in. Bob often starts editing before Ada's scene
// has reached him through the relay, so the scene lands in the middle of his edits.
TEST_F(TeamEndToEndTest, LossAndReorderingLeaveNoPlayerDivergedOnceTheFinalValuesArrive) {
    // A fifth lost both ways on a busy machine can leave a second of silence; a drop and rejoin
    // would take Ada's scene in place of Bob's edits of the moment, which is not what this asks.
    RunPlayers({{"lossy-ada"}, {"lossy-bob", "", "5000", true}}, {.DropRate = 0.2, .MaxDelayMs = 40, .Seed = 7}, "5000");
    if (HasFailure()) return;
    EXPECT_GT(_relay->Dropped(), 0u) << "Bob's traffic did not pass the relay";
    ExpectAlike("lossy", {"lossy-ada", "lossy-bob"});
}

// The comparison itself: it must see each kind of difference and let float noise pass.
Document::KelvoScene Scene() {
    Document::KelvoScene scene;
    Document::KelvoPrimitiveObject cube;
    cube.Id = "a";
    cube.Transform.LocalPosition = {0.1f, -0.4f, 1.2f};
    cube.Transform.LocalRotation = {0, 359.99f, 0};
    cube.Transform.LocalScale = {1, 1, 1};
    cube.Renderer.Mesh.Vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    cube.Renderer.Mesh.Triangles = {{{0, 1, 2}}};
    scene.KelvoPrimitives.push_back(cube);
    Document::KelvoSketchObject sketch;
    sketch.Id = "b";
    scene.KelvoSketches.push_back(sketch);
    return scene;
}

struct DifferenceCase {
    const char* Name;
    void (*Change)(Document::KelvoScene&);
    const char* Difference;  // empty: alike
};

class DocumentComparisonTest : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(DocumentComparisonTest, FindsTheFirstDifference) {
    Document::KelvoScene other = Scene();
    GetParam().Change(other);
    const auto difference = FirstDifference(Scene(), other);
    if (std::string(GetParam().Difference).empty()) {
        EXPECT_FALSE(difference) << *difference;
    } else {
        ASSERT_TRUE(difference);
        EXPECT_THAT(*difference, ::testing::HasSubstr(GetParam().Difference));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentComparisonTest,
    ::testing::Values(
        DifferenceCase{"FloatNoise", [](auto& s) { s.KelvoPrimitives[0].Transform.LocalPosition[0] += 2e-4f; }, ""},
        DifferenceCase{"AnAngleAcrossTheFullTurn", [](auto& s) { s.KelvoPrimitives[0].Transform.LocalRotation[1] = -0.01f; }, ""},
        DifferenceCase{"OtherPlayerAndSceneId",
                       [](auto& s) {
                           s.Id = "other";
                           s.KelvoPrimitives[0].SelectedByPlayerId = 3;
                       },
                       ""},
        DifferenceCase{"Moved", [](auto& s) { s.KelvoPrimitives[0].Transform.LocalPosition[2] = 1.25f; },
                       "figure a: position[2] 1.2 vs 1.25"},
        DifferenceCase{"Turned", [](auto& s) { s.KelvoPrimitives[0].Transform.LocalRotation[1] = 10; }, "rotation[1]"},
        DifferenceCase{"Scaled", [](auto& s) { s.KelvoPrimitives[0].Transform.LocalScale[0] = 1.5f; }, "scale[0]"},
        DifferenceCase{"Missing", [](auto& s) { s.KelvoSketches.clear(); }, "figure b (sketch) is missing"},
        DifferenceCase{"Extra", [](auto& s) { s.KelvoSketches.push_back({}); s.KelvoSketches.back().Id = "c"; }, "figure c (sketch) is extra"},
        DifferenceCase{"Material", [](auto& s) { s.KelvoPrimitives[0].MaterialType = Document::KelvoMaterialType::Wood; }, "material"},
        DifferenceCase{"Group", [](auto& s) { s.KelvoSketches[0].GroupId = "g"; }, "figure b: group '' vs 'g'"},
        DifferenceCase{"PrimitiveType", [](auto& s) { s.KelvoPrimitives[0].KelvoPrimitiveType = Document::KelvoPrimitiveType::Torus; }, "type 0 vs 4"},
        DifferenceCase{"AVertex", [](auto& s) { s.KelvoPrimitives[0].Renderer.Mesh.Vertices[4] = 0.1f; }, "vertices[4] 0 vs 0.1"},
        DifferenceCase{"VertexCount", [](auto& s) { s.KelvoPrimitives[0].Renderer.Mesh.Vertices.resize(6); }, "vertices holds 9 numbers vs 6"},
        DifferenceCase{"ATriangleStartingAtAnotherCorner", [](auto& s) { s.KelvoPrimitives[0].Renderer.Mesh.Triangles[0].Triangles = {1, 2, 0}; }, ""},
        DifferenceCase{"AFlippedTriangle", [](auto& s) { s.KelvoPrimitives[0].Renderer.Mesh.Triangles[0].Triangles = {0, 2, 1}; },
                       "sub-mesh 0 has other triangles"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Tests
