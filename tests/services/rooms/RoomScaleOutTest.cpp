// Several kelvo-rooms processes sharing their room directory through a Redis server of the
// test's own (loopback, a free port, a temporary folder, no persistence).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "tests/services/rooms/RoomTestSupport.h"

extern char** environ;

namespace Kelvo3D::Tests::Rooms {
namespace {

using namespace std::chrono_literals;

std::uint16_t FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A child process whose standard output the test reads line by line; killed when destroyed.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        _out = pipeFds[0];
    }
    ~Child() {
        Kill(SIGKILL);
        close(_out);
    }
    void Kill(int signal) {
        if (_pid <= 0) return;
        kill(_pid, signal);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    // The first line matching `pattern` (its first group), read within `limit`.
    std::optional<std::string> WaitLine(const std::regex& pattern, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (auto newline = _buffer.find('\n'); newline != std::string::npos; newline = _buffer.find('\n')) {
                const std::string line = _buffer.substr(0, newline);
                _buffer.erase(0, newline + 1);
                std::smatch match;
                if (std::regex_search(line, match, pattern)) return match.size() > 1 ? match[1].str() : line;
            }
            pollfd fd{_out, POLLIN, 0};
            if (poll(&fd, 1, 20) > 0) {
                char chunk[4096];
                const auto got = read(_out, chunk, sizeof chunk);
                if (got <= 0) return std::nullopt;
                _buffer.append(chunk, static_cast<std::size_t>(got));
            }
        }
        return std::nullopt;
    }
    bool Running() const { return _pid > 0; }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
};

class RoomScaleOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        _folder = std::filesystem::temp_directory_path() / ("kelvo-rooms-redis-" + std::to_string(getpid()));
        std::filesystem::create_directories(_folder);
        const auto port = std::to_string(FreeTcpPort());
        _redisAddress = "127.0.0.1:" + port;
        _redis = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/redis-server", "--port", port, "--bind", "127.0.0.1",
                                                                  "--save", "", "--appendonly", "no", "--dir", _folder.string()});
        ASSERT_TRUE(_redis->WaitLine(std::regex("Ready to accept connections"))) << "redis-server did not start";
    }
    void TearDown() override {
        _servers.clear();
        _redis.reset();
        std::filesystem::remove_all(_folder);
    }
    // A kelvo-rooms on the shared directory; its address as it announced it.
    std::string StartServer() {
        auto child = std::make_unique<Child>(std::vector<std::string>{
            KELVO_ROOMS_BINARY, "--listen", "127.0.0.1:0", "--redis", _redisAddress, "--redis-entry-ttl-ms", "1200",
            "--directory-heartbeat-ms", "200"});
        auto address = child->WaitLine(std::regex("event=listening address=([0-9.:]+)"));
        _servers.push_back(std::move(child));
        return address.value_or("");
    }
    static bool Lists(const RecordingClient& c, std::vector<std::string> names) {
        if (c.Lists.empty()) return false;
        std::vector<std::string> listed;
        for (auto& room : c.Lists.back()) listed.push_back(room.Name);
        return listed == names;
    }

    std::filesystem::path _folder;
    std::string _redisAddress;
    std::unique_ptr<Child> _redis;
    std::vector<std::unique_ptr<Child>> _servers;
};

TEST_F(RoomScaleOutTest, ServersShareTheLobbyAndSendAJoinToTheServerThatHoldsTheRoom) {
    const auto first = StartServer(), second = StartServer();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    RecordingClient one(first), two(second), watcher(first), traveller(first);
    for (auto* c : {&one, &two, &watcher, &traveller}) {
        c->Settings.TimeoutMs = 1000;
        ASSERT_TRUE(c->Client.Connect(c->Settings));
        ASSERT_TRUE(PumpUntil({c}, [&] { return c->ConnectedToMaster == 1; }));
        ASSERT_TRUE(c->Client.JoinLobby("customLobby"));
    }
    ASSERT_TRUE(one.Client.CreateRoom("one", {5, 0, 0, true}, {}));
    ASSERT_TRUE(two.Client.CreateRoom("two", {5, 0, 0, true}, {}));
    ASSERT_TRUE(PumpUntil({&one, &two}, [&] { return one.Joined == 1 && two.Joined == 1; }));
    // The lobby of either server lists the rooms of both.
    ASSERT_TRUE(PumpUntil({&watcher, &traveller}, [&] { return Lists(watcher, {"one", "two"}); }, 5000ms));
    // A name held by the other server cannot be created here.
    ASSERT_TRUE(watcher.Client.CreateRoom("two", {}, {}));
    ASSERT_TRUE(PumpUntil({&watcher}, [&] { return watcher.CreateFailures.size() == 1; }));
    EXPECT_EQ(watcher.CreateFailures[0], static_cast<int>(ErrorCode::GameIdAlreadyExists));

    // Joining the other server's room from this one lands on that server.
    ASSERT_TRUE(traveller.Client.JoinRoom("two", {}, {}));
    ASSERT_TRUE(PumpUntil({&traveller, &two}, [&] { return traveller.Joined == 1 && two.Entered.size() == 1; }));
    EXPECT_EQ(traveller.Client.LocalActorNumber(), 2);
    ASSERT_TRUE(traveller.Client.RaiseEvent(100, std::nullopt, Receivers::MasterClient, true));
    ASSERT_TRUE(PumpUntil({&traveller, &two}, [&] { return two.Events.size() == 1; }));
    EXPECT_EQ(two.Events[0].Sender, 2);

    // The second server dies: its room leaves the lobby, the first server's stays.
    _servers[1]->Kill(SIGKILL);
    ASSERT_TRUE(PumpUntil({&watcher, &one}, [&] { return Lists(watcher, {"one"}); }, 8000ms));
    EXPECT_EQ(one.Client.State(), ClientState::Joined);
    ASSERT_TRUE(PumpUntil({&traveller}, [&] { return !traveller.Disconnects.empty(); }, 5000ms));
    // Its name is free again.
    ASSERT_TRUE(watcher.Client.CreateRoom("two", {}, {}));
    ASSERT_TRUE(PumpUntil({&watcher}, [&] { return watcher.Joined == 1; }));
}

}  // namespace
}  // namespace Kelvo3D::Tests::Rooms
