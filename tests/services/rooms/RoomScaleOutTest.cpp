// Several kelvo-rooms processes sharing their room directory through a Redis server of the
// test's own (loopback, a free port, a temporary folder, no persistence).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Tests::Rooms {
namespace {

using namespace std::chrono_literals;

// Binds a socket to port 0 so that the kernel picks an unused loopback port, reads the number back
// and closes the socket, which leaves the port for the Redis server to bind itself.
std::uint16_t FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // The bind leaves the local struct with port 0; getsockname writes the port actually assigned
    // into it, in network byte order, hence the ntohs on return.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class RoomScaleOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        _folder = std::filesystem::temp_directory_path() / ("kelvo-rooms-redis-" + std::to_string(getpid()));
        std::filesystem::create_directories(_folder);
        const auto port = std::to_string(FreeTcpPort());
        _redisAddress = "127.0.0.1:" + port;
        _redis = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/redis-server", "--port", port, "--bind", "127.0.0.1",
                                                                  "--save", "", "--appendonly", "no", "--dir", _folder.string()});
        // No room server may start before Redis accepts connections. A failed assertion here makes
        // GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(_redis->WaitLine(std::regex("Ready to accept connections"))) << "redis-server did not start";
    }
    // The room servers go before the Redis they are connected to, and the folder goes last because
    // Redis was started with it as its directory.
    void TearDown() override {
        _servers.clear();
        _redis.reset();
        std::filesystem::remove_all(_folder);
    }
    // A kelvo-rooms on the shared directory; its address as it announced it.
    std::string StartServer() {
        // A heartbeat every 200 ms against an entry lifetime of 1200 ms: six intervals fit into
        // one lifetime, so a late heartbeat does not drop a live server's rooms, while those of a
        // dead one go soon.
        auto child = std::make_unique<Child>(std::vector<std::string>{
            KELVO_ROOMS_BINARY, "--listen", "127.0.0.1:0", "--redis", _redisAddress, "--redis-entry-ttl-ms", "1200",
            "--directory-heartbeat-ms", "200"});
        // The server listens on port 0, so its real port is known only from this line. If the line
        // does not come, the result is an empty string, which the test checks for.
        auto address = child->WaitLine(std::regex("event=listening address=([0-9.:]+)"));
        _servers.push_back(std::move(child));
        return address.value_or("");
    }
    // Compares the latest list only, by exact names in exact order: a list of "two", "one" does
    // not match {"one", "two"}. Before the first list has come the answer is false.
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
    // The two calls run left to right, so _servers[0] is the first server and _servers[1] the
    // second; the kill further down relies on this.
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
    // Both conditions matter: the traveller connected to the first server, and only the room's own
    // member on the second can see it enter.
    ASSERT_TRUE(PumpUntil({&traveller, &two}, [&] { return traveller.Joined == 1 && two.Entered.size() == 1; }));
    EXPECT_EQ(traveller.Client.LocalActorNumber(), 2);
    ASSERT_TRUE(traveller.Client.RaiseEvent(100, std::nullopt, Receivers::MasterClient, true));
    ASSERT_TRUE(PumpUntil({&traveller, &two}, [&] { return two.Events.size() == 1; }));
    EXPECT_EQ(two.Events[0].Sender, 2);

    // The second server dies: its room leaves the lobby, the first server's stays.
    _servers[1]->Kill(SIGKILL);
    // SIGKILL gives the process no chance to take its room out of the directory, so the name goes
    // only once its entry runs out after 1200 ms; the wait leaves ample time for that.
    ASSERT_TRUE(PumpUntil({&watcher, &one}, [&] { return Lists(watcher, {"one"}); }, 8000ms));
    EXPECT_EQ(one.Client.State(), ClientState::Joined);
    ASSERT_TRUE(PumpUntil({&traveller}, [&] { return !traveller.Disconnects.empty(); }, 5000ms));
    // Its name is free again.
    ASSERT_TRUE(watcher.Client.CreateRoom("two", {}, {}));
    // The watcher's earlier attempt at this name failed, so this is its first join.
    ASSERT_TRUE(PumpUntil({&watcher}, [&] { return watcher.Joined == 1; }));
}

}  // namespace
}  // namespace Kelvo3D::Tests::Rooms
