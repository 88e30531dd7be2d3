/*
 * Runs NetClient against a real room server over loopback and checks what the application sees of
 * it: task results, events, log lines and player lists. Nothing moves unless the fixture drives
 * it, so the tests start a request and then run frames, which tick the host and service the other
 * clients, until a condition holds or ten real seconds pass. Server address and time-out reach the
 * client through environment variables, which must be set before it connects. The later fixtures
 * put a relay between client and server, so that a test can cut the line and watch the client
 * rejoin its room.
 */
#include "collab/net/NetClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "appservices/PrefStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "services/rooms/RoomServer.h"
#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Collab {
namespace {

using Tests::Rooms::RecordingClient;
using Tests::Rooms::UdpRelay;
namespace Rooms = Platform::Rooms;

// A real room server on loopback, one NetClient in a host driven frame by frame, and plain
// library clients as the other players.
class NetClientTest : public ::testing::Test {
protected:
    // The empty function means no adjustment. The method is virtual so that the rejoin fixtures
    // can start their own server instead of this one.
    void SetUp() override { StartServer({}); }
    // The other clients go first, while the server they talk to still exists. The variables belong
    // to the process, so one left set would leak into the next test.
    void TearDown() override {
        _clients.clear();
        ::unsetenv(NetClient::ADDRESS_SETTING);
        ::unsetenv(NetClient::TIMEOUT_SETTING);
    }

    // Starts a server and points the client at it; `adjust` runs last and can override any default
    // set here. A failed ASSERT leaves just this helper and not the calling test.
    void StartServer(std::function<void(Services::Rooms::RoomServerSettings&)> adjust) {
        Services::Rooms::RoomServerSettings settings;
        // Port 0 lets the system choose a free port, so tests running at the same time do not
        // collide. The real address has to be asked from the server afterwards.
        settings.Listen = "127.0.0.1:0";
        settings.LobbyUpdateMs = 20;
        if (adjust) adjust(settings);
        _server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        ASSERT_EQ(_server->StartError(), "");
        PointAt(_server->Server().Address());
    }
    // The client has to pick this up when it connects and not once at start:
    // EveryPendingResultCompletes changes the address between two connects of the same client.
    void PointAt(const std::string& address) { ::setenv(NetClient::ADDRESS_SETTING, address.c_str(), 1); }

    NetClient& Net() { return *NetClient::Instance(); }

    // Adding the client to _clients is what gets it serviced in each frame. The reference stays
    // valid when the vector grows, because the vector holds pointers. The client is not connected
    // yet; that is left to the caller.
    RecordingClient& Other() {
        _clients.push_back(std::make_unique<RecordingClient>(_server->Server().Address()));
        return *_clients.back();
    }

    // Frames of `frameSeconds` on the host's clock until `done` holds; false after 10 s of real time.
    bool FramesUntil(const std::function<bool()>& done, double frameSeconds = 0.02) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // Host time and real time are separate. Each pass advances the host by frameSeconds
            // but sleeps for about a millisecond, so 0.1 s frames take a 2 s interval of the
            // host's clock in 20 passes. Time-outs on the network still need real time.
            _host.Tick(frameSeconds);
            for (auto& c : _clients) c->Client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more after the deadline, so a condition that became true during the last sleep
        // still counts.
        return done();
    }
    // Measures real time, not host time. The span must stay below the ten seconds after which
    // FramesUntil gives up.
    void FramesFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        FramesUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }
    // An unfinished task also gives false here, because an empty optional does not equal true.
    // Tests that expect the answer false use Outcome, which tells the two apart.
    bool Await(Platform::Task<bool>& task) { return Outcome(task) == true; }
    // The task's result, or none when it has not finished within the frames' time limit.
    std::optional<bool> Outcome(Platform::Task<bool>& task) {
        // Tasks progress just while frames run, so waiting on one without ticking the host would
        // not end.
        if (!FramesUntil([&] { return task.IsDone(); })) return std::nullopt;
        return task.Result();
    }

    // The join is sent after the connect has finished, since a join without a connection is
    // refused at once.
    bool ConnectAndEnter(const std::string& room, bool isPrivate = false) {
        auto connect = Net().ConnectToMasterServer();
        if (!Await(connect)) return false;
        auto join = Net().JoinOrCreateRoom(room, isPrivate);
        return Await(join);
    }

    // Looks for the exact line, prefix included, among everything captured since the fixture was
    // built.
    bool Logged(const std::string& line) const {
        const auto lines = _log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Members are destroyed in reverse order, so the log sink outlives the host and can take lines
    // written while the host shuts down. Keep it first.
    Platform::CapturingLogSink _log;
    Platform::Host _host;
    std::unique_ptr<Services::Rooms::RoomServerThread> _server;
    std::vector<std::unique_ptr<RecordingClient>> _clients;
};

// PlayerId tells three states apart: 0 before any connection, -1 when connected but in no room,
// and the room's number after a join. Being connected does not make the client master, as that
// needs a room.
TEST_F(NetClientTest, OutsideAnyRoomItIsNeitherConnectedNorMaster) {
    EXPECT_FALSE(Net().IsConnected());
    EXPECT_FALSE(Net().IsMasterClient());
    EXPECT_EQ(Net().PlayerId(), 0);
    auto connect = Net().ConnectToMasterServer();
    ASSERT_TRUE(Await(connect));
    EXPECT_TRUE(Net().IsConnected());
    EXPECT_EQ(Net().PlayerId(), -1);
    EXPECT_FALSE(Net().IsMasterClient());
    EXPECT_TRUE(Logged("[NetClient] OnConnectedToMaster"));
    // Joining the lobby is reported some time after the connect task has completed, so this line
    // needs further frames.
    EXPECT_TRUE(FramesUntil([&] { return Logged("[NetClient] OnJoinedLobby"); }));
}

TEST_F(NetClientTest, PacketsReachTheOthersWithTheSenderTheServerSaw) {
    // The name is stored before the client connects, so that it is in place when the room is
    // joined.
    AppServices::PrefStorage::SetPlayerNameInRoom("Ada");
    ASSERT_TRUE(ConnectAndEnter("team"));
    EXPECT_TRUE(Net().IsMasterClient());

    auto& other = Other();
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, "team"));
    std::vector<Packet> received;
    auto subscription = Net().OnPacketReceived.SubscribeScoped([&](const Packet& p) { received.push_back(p); });

    // A packet's content has three forms that must stay distinct on the way: bytes, none at all,
    // and present but empty. The first two are checked at the other player and the third on the
    // packet the master sends to itself.
    const std::vector<std::uint8_t> body{1, 2, 3};
    Net().SendPacket(PacketCode::SelectFigures, std::span<const std::uint8_t>(body), true);
    Net().SendPacket(PacketCode::DeselectAllFigures, std::nullopt, true);
    ASSERT_TRUE(FramesUntil([&] { return other.Events.size() == 2; }));
    // The sender is compared with the number the client holds for itself, as the receiver must be
    // able to match a packet to a player in its list.
    EXPECT_EQ(other.Events[0].Sender, Net().PlayerId());
    EXPECT_EQ(other.Events[0].Data, body);
    EXPECT_FALSE(other.Events[1].Data.has_value()) << "an event without content stays without content";

    // To the master, which is the sender itself here: the service hands it back.
    Net().SendPacketToMasterClient(PacketCode::SyncSceneRequest, std::vector<std::uint8_t>{}, true);
    // Sent as a raw code from a plain library client; 17 must arrive as
    // PacketCode::TransformFigure.
    other.Client.RaiseEvent(17, std::vector<std::uint8_t>{9}, Rooms::Receivers::Others, false);
    ASSERT_TRUE(FramesUntil([&] { return received.size() == 2; }));
    // The two packets come from different senders and their order is not fixed, so they are looked
    // up by code and not by position.
    const auto own = std::find_if(received.begin(), received.end(), [](const Packet& p) { return p.Code == PacketCode::SyncSceneRequest; });
    ASSERT_NE(own, received.end());
    EXPECT_EQ(own->Sender, Net().PlayerId());
    ASSERT_TRUE(own->Data.has_value());
    EXPECT_TRUE(own->Data->empty());
    const auto theirs = std::find_if(received.begin(), received.end(), [](const Packet& p) { return p.Code == PacketCode::TransformFigure; });
    ASSERT_NE(theirs, received.end());
    EXPECT_EQ(theirs->Sender, other.Client.LocalActorNumber());

    // The list includes the client itself. A player who set no properties still appears, with an
    // empty name and colour -1 for none.
    const auto players = Net().GetPlayers();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].Name, "Ada");
    EXPECT_EQ(players[1].Name, "") << "a player without the name property";
    EXPECT_EQ(players[1].ColorId, -1);
}

TEST_F(NetClientTest, TheMasterGivesAnotherPlayerItsColourAndEveryoneHearsIt) {
    ASSERT_TRUE(ConnectAndEnter("colours"));
    auto& other = Other();
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, "colours"));
    std::vector<NetPlayer> updates;
    auto subscription = Net().OnPlayerPropertiesUpdated.SubscribeScoped([&](const NetPlayer& p) { updates.push_back(p); });
    const std::int32_t otherId = other.Client.LocalActorNumber();
    // The other player must be in the client's own list before a property can be set on it.
    ASSERT_TRUE(FramesUntil([&] { return Net().GetPlayers().size() == 2; }));

    Net().UpdatePlayerColorProperty(otherId, 7);
    // Waits for both sides: the master is told of the change it made itself, and the other player
    // hears of it from the server.
    ASSERT_TRUE(FramesUntil([&] { return !updates.empty() && !other.PropertyUpdates.empty(); }));
    EXPECT_EQ(updates.back(), (NetPlayer{otherId, "", 7}));
    // ToNetPlayer reads the raw properties the library client received, which shows that the
    // colour was written under the key the client itself reads.
    EXPECT_EQ(NetClient::ToNetPlayer(other.PropertyUpdates.back()).ColorId, 7);
}

// The hidden room is made and joined before the open one. Once "open" appears in a list, a hidden
// room that was going to be listed would have had its turn.
TEST_F(NetClientTest, TheLobbyListsOnlyVisibleRooms) {
    std::vector<std::vector<std::string>> lists;
    auto subscription = Net().OnRoomsNamesUpdate.SubscribeScoped([&](const std::vector<std::string>& names) { lists.push_back(names); });
    auto connect = Net().ConnectToMasterServer();
    ASSERT_TRUE(Await(connect));

    // Rooms are listed in the lobby they were made from: every app client makes them from ours.
    auto& secret = Other();
    ASSERT_TRUE(secret.Client.Connect(secret.Settings));
    ASSERT_TRUE(FramesUntil([&] { return secret.Client.State() == Rooms::ClientState::ConnectedToMaster; }));
    // This has to come before the room is made, or the room would belong to another lobby and its
    // absence from the list would prove nothing.
    secret.Client.JoinLobby(NetClient::CUSTOM_LOBBY);
    Rooms::RoomOptions hidden;
    hidden.Visible = false;
    secret.Client.JoinOrCreateRoom("hidden", hidden, {});
    ASSERT_TRUE(FramesUntil([&] { return secret.Joined == 1; }));
    auto& open = Other();
    ASSERT_TRUE(open.Client.Connect(open.Settings));
    ASSERT_TRUE(FramesUntil([&] { return open.Client.State() == Rooms::ClientState::ConnectedToMaster; }));
    open.Client.JoinLobby(NetClient::CUSTOM_LOBBY);
    open.Client.JoinOrCreateRoom("open", {}, {});
    ASSERT_TRUE(FramesUntil([&] { return open.Joined == 1; }));

    // Lists can arrive before the open room exists, so the wait is for a list that names it and
    // not for the first one.
    ASSERT_TRUE(FramesUntil([&] {
        return !lists.empty() && std::find(lists.back().begin(), lists.back().end(), "open") != lists.back().end();
    }));
    EXPECT_EQ(lists.back(), std::vector<std::string>{"open"});
    EXPECT_TRUE(Logged("[NetClient] OnRoomListUpdate: open"));
}

// Walks through the ways a request can end without success. Each must complete its task, because a
// caller waiting on a task that stays pending would hang.
TEST_F(NetClientTest, EveryPendingResultCompletes) {
    // Refused at once: no service at that address form.
    PointAt("not an address");
    auto refused = Net().ConnectToMasterServer();
    // Checked without running a frame: the refusal is already in the task when the call returns.
    ASSERT_TRUE(refused.IsDone());
    EXPECT_FALSE(refused.Result());
    EXPECT_TRUE(Logged("[NetClient] Error while connecting"));

    // A join before any connection, and one with no name (the last room before any room).
    auto early = Net().JoinRoom("anything");
    ASSERT_TRUE(early.IsDone());
    EXPECT_FALSE(early.Result());

    PointAt(_server->Server().Address());
    auto connect = Net().ConnectToMasterServer();
    ASSERT_TRUE(Await(connect));
    // No room has been joined yet, so there is no name to go back to. Outcome separates the
    // expected false from a task that did not finish.
    auto nameless = Net().ReJoinLastRoom();
    EXPECT_EQ(Outcome(nameless), false);

    // A second request while the first is under way is refused at once; the first still gets
    // its own answer.
    auto first = Net().JoinOrCreateRoom("a", false);
    auto second = Net().JoinOrCreateRoom("b", false);
    EXPECT_EQ(Outcome(second), false);
    EXPECT_EQ(Outcome(first), true);
    std::string room;
    // Starts as true, the opposite of the expected value, so the check fails if GetRoomParams
    // leaves it untouched.
    bool isPrivate = true;
    Net().GetRoomParams(room, isPrivate);
    EXPECT_EQ(room, "a");
    EXPECT_FALSE(isPrivate);

}

// The task says that the join failed and OnError says why. Comparing the whole vector also checks
// that the error is raised exactly once.
TEST_F(NetClientTest, JoiningARoomThatDoesNotExistFailsAndSaysWhy) {
    std::vector<NetError> errors;
    auto subscription = Net().OnError.SubscribeScoped([&](NetError e) { errors.push_back(e); });
    auto connect = Net().ConnectToMasterServer();
    ASSERT_TRUE(Await(connect));
    auto join = Net().JoinRoom("nowhere");
    EXPECT_EQ(Outcome(join), false);
    EXPECT_EQ(errors, std::vector<NetError>{NetError::GameDoesntExist});
}

TEST_F(NetClientTest, AServerThatShutsDownIsToldOnceAndNotRetried) {
    // A time-out far past the frames below: only the server's word can end the connection.
    ::setenv(NetClient::TIMEOUT_SETTING, "60000", 1);
    ASSERT_TRUE(ConnectAndEnter("closing"));
    int lost = 0;
    std::vector<bool> reconnects;
    auto s1 = Net().OnDisconnectError.SubscribeScoped([&] { ++lost; });
    auto s2 = Net().OnRoomReconnect.SubscribeScoped([&](bool ok) { reconnects.push_back(ok); });
    // The server was started on port 0, so its real port must be read now, before the server is
    // destroyed, for the second server to take the same place.
    const std::string listen = "127.0.0.1:" + std::to_string(_server->Server().Port());

    // Destroying the server waits for an answer that the client sends while frames run on this
    // thread. Doing it here directly would block the frames it is waiting for.
    std::thread stopper([&] { _server.reset(); });  // waits for the client's acknowledgement
    // The result is kept and checked after the join. An ASSERT that returned earlier would destroy
    // a running thread object, which ends the whole process.
    const bool told = FramesUntil([&] { return lost > 0; });
    stopper.join();
    ASSERT_TRUE(told);
    EXPECT_TRUE(Logged("[NetClient] OnDisconnected: DisconnectByServerLogic"));
    EXPECT_FALSE(Net().IsConnected());

    // A server back on the same port would see any retry; frames of 0.1 s pass the 2 s interval.
    StartServer([&](Services::Rooms::RoomServerSettings& s) { s.Listen = listen; });
    std::uint64_t peersSeen = 0;
    // Real time as well as frame time, so that a retry's handshake would have had time to land.
    const double until = _host.Time() + 6.0;
    // Six host seconds in frames of 0.1 s are 60 passes and can go by in well under half a real
    // second, so both clocks must have run out before the absence of a retry means anything.
    const auto realUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    FramesUntil(
        [&] {
            // Keeps the highest count over all frames, as a peer that came and went would be
            // missed by one look at the end.
            peersSeen = std::max(peersSeen, _server->Server().Snapshot().Peers);
            return _host.Time() > until && std::chrono::steady_clock::now() > realUntil;
        },
        0.1);
    // Makes sure the loop ended because the time had passed and not because FramesUntil reached
    // its own limit.
    EXPECT_GT(_host.Time(), until);
    EXPECT_EQ(peersSeen, 0u) << "the client came back after the server had sent it away";
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(reconnects.empty());
    const auto lines = _log.Lines();
    // Counts lines by their start, whatever cause follows, so a second disconnect with a different
    // reason would be noticed too.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[NetClient] OnDisconnected", 0) == 0; }), 1);
    EXPECT_FALSE(Net().IsConnected());
}

// Adds a relay that can be cut to the base fixture. Clients from Other still connect straight to
// the server, so a cut affects the tested client alone.
class NetClientRejoinTest : public NetClientTest {
protected:
    // With 1000 ms the server notices a cut line soon after the client does, and the player is
    // inactive by the time a rejoin arrives.
    void SetUp() override { StartRelayed(1000); }
    // The client reaches the server through a relay and gives up on it after 0.5 s of silence;
    // the server gives up on the client after `serverTimeoutMs`.
    void StartRelayed(std::uint32_t serverTimeoutMs) {
        StartServer([&](Services::Rooms::RoomServerSettings& s) {
            s.MaxPlayerTtlMs = 3000;
            s.PeerTimeoutMs = serverTimeoutMs;
        });
        // The order matters: the relay needs the port of the running server, and StartServer has
        // just set the direct address, which PointAt must replace with the relay's.
        _relay = std::make_unique<UdpRelay>(_server->Server().Port(), UdpRelay::Faults{});
        PointAt(_relay->Address());
        ::setenv(NetClient::TIMEOUT_SETTING, "500", 1);
    }
    std::unique_ptr<UdpRelay> _relay;
};

// The server still holds the old connection as active when the rejoin arrives.
class NetClientEarlyRejoinTest : public NetClientRejoinTest {
protected:
    // Twenty seconds is longer than any wait in the test, so the server does not drop the old
    // connection by itself.
    void SetUp() override { StartRelayed(20000); }
};

// The number identifies the player to everyone else in the room, so a rejoin must bring back the
// same one and not enter as a new player.
TEST_F(NetClientRejoinTest, ALostConnectionIsToldOnceAndTheRoomRejoinedUnderTheSameNumber) {
    ASSERT_TRUE(ConnectAndEnter("rejoin"));
    const std::int32_t id = Net().PlayerId();
    int lost = 0;
    std::vector<bool> reconnects;
    auto s1 = Net().OnDisconnectError.SubscribeScoped([&] { ++lost; });
    auto s2 = Net().OnRoomReconnect.SubscribeScoped([&](bool ok) { reconnects.push_back(ok); });

    _relay->Cut(true);
    ASSERT_TRUE(FramesUntil([&] { return lost == 1; }));
    // At 0.02 s a frame the host's clock runs well ahead of real time, so several retry intervals
    // can pass in this span. The span also outlasts the server's 1 s time-out.
    FramesFor(std::chrono::milliseconds(1500));  // retries fail meanwhile, each quietly
    EXPECT_EQ(lost, 1);
    _relay->Cut(false);
    // Longer frames bring the next retry forward; at 0.1 s, 20 of them cover the 2 s interval.
    ASSERT_TRUE(FramesUntil([&] { return !reconnects.empty(); }, 0.1));
    EXPECT_EQ(reconnects, std::vector<bool>{true});
    EXPECT_EQ(Net().PlayerId(), id);
    EXPECT_TRUE(Logged("[NetClient] OnRoomReconnect"));
}

// The line is cut before the join is sent, so no answer can come and the task must be ended by the
// client's own 0.5 s time-out. If it stayed pending, Outcome would give no value and the check
// would fail.
TEST_F(NetClientRejoinTest, AJoinCutOffByALostConnectionAnswersFalse) {
    auto connect = Net().ConnectToMasterServer();
    ASSERT_TRUE(Await(connect));
    _relay->Cut(true);
    auto join = Net().JoinOrCreateRoom("never", false);
    EXPECT_EQ(Outcome(join), false);
}

TEST_F(NetClientRejoinTest, LeavingWhileTheRejoinIsPendingStopsIt) {
    ASSERT_TRUE(ConnectAndEnter("ghost"));
    int lost = 0;
    auto s1 = Net().OnDisconnectError.SubscribeScoped([&] { ++lost; });
    _relay->Cut(true);
    ASSERT_TRUE(FramesUntil([&] { return lost == 1; }));
    FramesFor(std::chrono::milliseconds(1200));  // the server has let the player go inactive

    // The line is still down here, so the call cannot rely on an answer from the server. It has to
    // cancel the pending rejoin on the client's side before the relay opens again.
    Net().DisconnectFromMasterServer();  // Home while the connection is down
    _relay->Cut(false);
    FramesFor(std::chrono::milliseconds(1500));
    EXPECT_FALSE(Net().IsConnected());
    // Nobody came back into the room: a new player finds it empty but for itself.
    auto& other = Other();
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, "ghost"));
    ASSERT_TRUE(other.Client.Room().has_value());
    const auto& players = other.Client.Room()->Players;
    // The player who left may still be listed as inactive for a while, so just active players are
    // counted. The one expected is the new player itself; two would mean the cancelled rejoin went
    // through.
    EXPECT_EQ(std::count_if(players.begin(), players.end(), [](const Rooms::RoomPlayer& p) { return !p.Inactive; }), 1);
}

// Here the server sees a second connection ask for a player it still holds as active. The rejoin
// must take over that place and neither be refused as a duplicate nor be given a new number.
TEST_F(NetClientEarlyRejoinTest, ARejoinBeforeTheServerNoticedTheDropKeepsTheNumber) {
    ASSERT_TRUE(ConnectAndEnter("early"));
    const std::int32_t id = Net().PlayerId();
    auto& other = Other();
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, "early"));
    int lost = 0;
    std::vector<bool> reconnects;
    std::vector<NetError> errors;
    auto s1 = Net().OnDisconnectError.SubscribeScoped([&] { ++lost; });
    auto s2 = Net().OnRoomReconnect.SubscribeScoped([&](bool ok) { reconnects.push_back(ok); });
    auto s3 = Net().OnError.SubscribeScoped([&](NetError e) { errors.push_back(e); });

    _relay->Cut(true);
    ASSERT_TRUE(FramesUntil([&] { return lost == 1; }));
    _relay->Cut(false);  // at once: the server's 20 s time-out is far off
    // Waiting for an error as well ends the test at once when the rejoin is refused, instead of
    // after ten seconds, and leaves the error to be shown by the checks below.
    ASSERT_TRUE(FramesUntil([&] { return !reconnects.empty() || !errors.empty(); }, 0.1));
    EXPECT_EQ(reconnects, std::vector<bool>{true});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Net().PlayerId(), id);
    EXPECT_EQ(lost, 1);

    // The rejoined connection carries the room: both ways, under the same number.
    const std::vector<std::uint8_t> body{4, 2};
    // An event with the right number could still hide a connection that is not tied to the room,
    // so a packet is sent each way and its sender checked.
    Net().SendPacket(PacketCode::SelectFigures, std::span<const std::uint8_t>(body), true);
    ASSERT_TRUE(FramesUntil([&] { return !other.Events.empty(); }));
    EXPECT_EQ(other.Events.back().Sender, id);
    std::vector<Packet> received;
    auto s4 = Net().OnPacketReceived.SubscribeScoped([&](const Packet& p) { received.push_back(p); });
    other.Client.RaiseEvent(17, std::vector<std::uint8_t>{9}, Rooms::Receivers::Others, true);
    ASSERT_TRUE(FramesUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.back().Sender, other.Client.LocalActorNumber());
    // The view from the other player: the same number is found in its room and is active, so the
    // takeover did not leave it marked as gone.
    const auto* seen = other.Client.Room()->FindPlayer(id);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(seen->Inactive);
    // The connection stays: nothing of the old one ends it later.
    FramesFor(std::chrono::milliseconds(700));
    // The 700 ms just run are longer than the client's 500 ms time-out, so a connection that had
    // gone silent after the rejoin would have been reported as lost by now.
    EXPECT_TRUE(Net().IsConnected());
    EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace Kelvo3D::Collab
