// A server that goes away tells its peers so: they learn at once, never by their own time-out.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "services/rooms/RoomServer.h"
#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Tests::Rooms {
namespace {

using namespace std::chrono_literals;

struct StopCase {
    const char* Name;
    int Signal;  // 0: the in-process server is destroyed; else kelvo-rooms gets this signal
};

// Each row becomes one test named after its first field. The destructor row never starts a
// process, while the signal rows run the real binary and can therefore check its exit status too.
const StopCase STOP_CASES[] = {
    {"ServerDestroyed", 0},
    {"Sigterm", SIGTERM},
    {"Sigint", SIGINT},
};

class RoomShutdownTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(RoomShutdownTest, EveryPeerIsToldTheServerIsGoing) {
    const StopCase& c = GetParam();
    std::mutex logMutex;
    std::vector<std::string> log;
    // Declared after the log and its mutex, so an early return from a failed ASSERT destroys the
    // server before the two objects its callback refers to.
    std::unique_ptr<Services::Rooms::RoomServerThread> server;
    std::unique_ptr<Child> process;
    std::string address;
    if (c.Signal == 0) {
        Services::Rooms::RoomServerSettings settings;
        // Port 0 lets the system pick a free port, so the address in use has to be read back from
        // the server, or from its log line below.
        settings.Listen = "127.0.0.1:0";
        settings.Log = [&](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        ASSERT_EQ(server->StartError(), "");
        address = server->Server().Address();
    } else {
        process = std::make_unique<Child>(std::vector<std::string>{KELVO_ROOMS_BINARY, "--listen", "127.0.0.1:0"});
        address = process->WaitLine(std::regex("event=listening address=([0-9.:]+)")).value_or("");
        ASSERT_FALSE(address.empty());
    }

    // Time-outs far past the wait below: only the server's word can end these connections in time.
    RecordingClient inRoom(address), inLobby(address);
    for (auto* client : {&inRoom, &inLobby}) client->Settings.TimeoutMs = 60000;
    ASSERT_TRUE(ConnectAndJoin(inRoom, "stays"));
    // This client never enters a room, which shows that peers outside any room are told as well.
    ASSERT_TRUE(inLobby.Client.Connect(inLobby.Settings));
    ASSERT_TRUE(PumpUntil({&inLobby}, [&] { return inLobby.ConnectedToMaster == 1; }));

    // The server waits for acknowledgements, so the clients are serviced meanwhile.
    std::thread stopper([&] {
        // Signal returns at once, but reset blocks until the server's destructor has finished.
        if (process) process->Signal(c.Signal);
        else server.reset();
    });
    // The result is only stored here. An ASSERT returning before the join would destroy a joinable
    // std::thread, which terminates the whole test program.
    const bool told = PumpUntil({&inRoom, &inLobby}, [&] { return !inRoom.Disconnects.empty() && !inLobby.Disconnects.empty(); }, 3000ms);
    stopper.join();
    ASSERT_TRUE(told);
    // Comparing the whole vector also proves that the callback came exactly once.
    EXPECT_EQ(inRoom.Disconnects, std::vector<DisconnectCause>{DisconnectCause::DisconnectByServerLogic});
    EXPECT_EQ(inLobby.Disconnects, std::vector<DisconnectCause>{DisconnectCause::DisconnectByServerLogic});
    EXPECT_EQ(inRoom.Client.State(), ClientState::Disconnected);

    std::optional<std::string> shutdownLine;
    if (process) {
        // This pattern has no group, so WaitLine returns the full line. It runs before Wait, which
        // has no time limit of its own.
        shutdownLine = process->WaitLine(std::regex("event=shutdown .*"));
        const int status = process->Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    } else {
        std::lock_guard lock(logMutex);
        for (const auto& line : log)
            if (line.rfind("event=shutdown", 0) == 0) shutdownLine = line;
    }
    ASSERT_TRUE(shutdownLine.has_value());
    EXPECT_NE(shutdownLine->find("event=shutdown peers_told=2 unacknowledged=0"), std::string::npos) << *shutdownLine;
}

INSTANTIATE_TEST_SUITE_P(Stops, RoomShutdownTest, ::testing::ValuesIn(STOP_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Tests::Rooms
