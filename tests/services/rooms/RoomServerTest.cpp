// The room service end to end: a server on its own thread on a free loopback port, clients of
// the client library (and raw ENet peers for what no client would send) in the test's thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/services/rooms/RoomServerFixture.h"
#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Tests::Rooms {
namespace {

using namespace std::chrono_literals;
using Services::Rooms::RoomServerSettings;
using Services::Rooms::RoomServerThread;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The short lobby interval lets the tests that wait for a room list finish quickly.
RoomServerSettings Loopback() {
    RoomServerSettings settings;
    settings.Listen = "127.0.0.1:0";
    settings.LobbyUpdateMs = 20;
    return settings;
}

class RoomServerTest : public RoomServerFixture {
protected:
    void Start(RoomServerSettings settings = Loopback()) { StartServer(std::move(settings)); }
    // Reads the address from the running server, so Start() must come first in each test.
    std::unique_ptr<RecordingClient> Client() { return std::make_unique<RecordingClient>(Address()); }
};

// A body that is neither absent nor empty, so that the three cases can be told apart on arrival.
const std::vector<std::uint8_t> BODY = {1, 2, 3};

// Three clients join in turn and get the numbers 1, 2 and 3; the first creates the room and is its
// master. Events are then raised to both kinds of receiver and each client's record is compared
// with what it should have got.
TEST_F(RoomServerTest, EventsReachOthersOrTheMasterWithTheSenderTheServerSaw) {
    Start();
    auto a = Client(), b = Client(), c = Client();
    ASSERT_TRUE(ConnectAndJoin(*a, "team", {5, 0, 0, true}));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));
    ASSERT_TRUE(ConnectAndJoin(*c, "team"));
    EXPECT_EQ(a->Created, 1);
    EXPECT_EQ(b->Created, 0);
    EXPECT_EQ(a->Client.LocalActorNumber(), 1);
    EXPECT_EQ(b->Client.LocalActorNumber(), 2);
    EXPECT_EQ(c->Client.LocalActorNumber(), 3);
    ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()}, [&] { return a->Entered.size() == 2; }));
    EXPECT_EQ(c->Client.Room()->Master, 1);
    EXPECT_EQ(c->Client.Room()->Players.size(), 3u);

    // To others: everyone but the sender; an absent body stays absent, an empty one empty.
    ASSERT_TRUE(a->Client.RaiseEvent(8, std::span(BODY), Receivers::Others, true));
    ASSERT_TRUE(a->Client.RaiseEvent(9, std::nullopt, Receivers::Others, true));
    ASSERT_TRUE(a->Client.RaiseEvent(12, std::span<const std::uint8_t>(), Receivers::Others, false));
    // To the master: only the master, and the master gets its own.
    ASSERT_TRUE(b->Client.RaiseEvent(100, std::span<const std::uint8_t>(), Receivers::MasterClient, true));
    ASSERT_TRUE(a->Client.RaiseEvent(15, std::span(BODY), Receivers::MasterClient, true));
    ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()}, [&] { return c->Events.size() == 3 && a->Events.size() == 2; }));
    // The wait before ends on the counts of a and c alone. This one lets b catch up and gives any
    // surplus event time to arrive, so that the exact counts below mean something.
    PumpFor({a.get(), b.get(), c.get()}, 50ms);

    for (auto* receiver : {b.get(), c.get()}) {
        ASSERT_EQ(receiver->Events.size(), 3u);
        EXPECT_EQ(receiver->Events[0].Sender, 1);
        EXPECT_EQ(receiver->Events[0].Code, 8);
        EXPECT_EQ(receiver->Events[0].Data, std::optional(BODY));
        // The body must come out as no value here, while the next event must have a value that is
        // empty; a server that merged the two cases would fail one of the checks.
        EXPECT_EQ(receiver->Events[1].Data, std::nullopt);
        ASSERT_TRUE(receiver->Events[2].Data.has_value());
        EXPECT_TRUE(receiver->Events[2].Data->empty());
    }
    // None of the three events a raised to the others came back to it: its two are the one from b
    // and its own to the master.
    ASSERT_EQ(a->Events.size(), 2u);
    EXPECT_EQ(a->Events[0].Sender, 2);
    EXPECT_EQ(a->Events[0].Code, 100);
    EXPECT_EQ(a->Events[1].Sender, 1);
    EXPECT_EQ(a->Events[1].Code, 15);
}

TEST_F(RoomServerTest, ASenderCannotBeForged) {
    Start();
    auto a = Client(), b = Client();
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));
    RawPeer raw(Address());
    ASSERT_TRUE(raw.JoinRoom("team"));
    // The server's own message, claiming to come from actor 1: not something a client may say.
    raw.Send(Msg::Event{1, 8, BODY});
    // Whatever a raise says, the event carries the raiser's number (3).
    raw.Send(Msg::RaiseEvent{7, BODY, Receivers::Others});
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->Events.size() == 1 && b->Events.size() == 1; }));
    // Time for the forged event to turn up, if it were passed on; the count of one is checked
    // again afterwards.
    PumpFor({a.get(), b.get()}, 50ms);
    ASSERT_EQ(a->Events.size(), 1u);
    EXPECT_EQ(a->Events[0].Sender, 3);
    EXPECT_EQ(a->Events[0].Code, 7);
    // The forged message is counted as one bad packet, yet the same peer's next message was still
    // delivered, so a single bad packet does not cut the sender off.
    EXPECT_EQ(Metrics().BadPackets, 1u);
}

TEST_F(RoomServerTest, TheMasterLeavingHandsTheRoomToTheLowestActivePlayer) {
    Start();
    auto a = Client(), b = Client(), c = Client();
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));
    ASSERT_TRUE(ConnectAndJoin(*c, "team"));
    ASSERT_TRUE(a->Client.LeaveRoom());
    // Pumps the leaver too, since its own confirmation is part of the condition along with the
    // news of the new master at both others.
    ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()}, [&] { return a->Left == 1 && b->Masters.size() == 1 && c->Masters.size() == 1; }));
    EXPECT_THAT(b->Masters, ElementsAre(2));
    EXPECT_EQ(c->Client.Room()->Master, 2);
    // The second value is the inactive flag: false means the player is gone for good, which is why
    // the lookup below finds nobody.
    EXPECT_THAT(c->LeftPlayers, ElementsAre(std::pair(1, false)));
    EXPECT_EQ(c->Client.Room()->FindPlayer(1), nullptr);
    // Leaving a room is not a disconnect: the number is reset to -1, but the client is back in the
    // state from which it can join again.
    EXPECT_EQ(a->Client.LocalActorNumber(), -1);
    EXPECT_EQ(a->Client.State(), ClientState::ConnectedToMaster);
    // Events to the master now reach the new one.
    ASSERT_TRUE(c->Client.RaiseEvent(100, std::nullopt, Receivers::MasterClient, true));
    ASSERT_TRUE(PumpUntil({b.get(), c.get()}, [&] { return b->Events.size() == 1; }));
    EXPECT_EQ(b->Events[0].Sender, 3);
}

TEST_F(RoomServerTest, PropertiesSetByAnyPlayerReachEveryPlayer) {
    Start();
    auto a = Client(), b = Client();
    ASSERT_TRUE(ConnectAndJoin(*a, "team", {}, {{"PlayerName", {std::string("Ada")}}}));
    ASSERT_TRUE(ConnectAndJoin(*b, "team", {}, {{"PlayerName", {std::string("Bo")}}}));
    // The first player set its name before b entered, so b can know it only from what it was given
    // on joining.
    const auto* ada = b->Client.Room()->FindPlayer(1);
    ASSERT_NE(ada, nullptr);
    ASSERT_NE(ada->Find("PlayerName"), nullptr);
    EXPECT_EQ(std::get<std::string>(ada->Find("PlayerName")->Value), "Ada");
    // The master gives the other player a colour.
    ASSERT_TRUE(a->Client.SetPlayerProperties(2, {{"PlayerColor", {std::int32_t{4}}}}));
    ASSERT_TRUE(a->Client.SetPlayerProperties(9, {{"PlayerColor", {std::int32_t{5}}}}));  // nobody: ignored
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->PropertyUpdates.size() == 1 && b->PropertyUpdates.size() == 1; }));
    // The update for player 9 was sent last, so without this pause the count of one could be
    // checked before a wrong second update had arrived.
    PumpFor({a.get(), b.get()}, 50ms);
    ASSERT_EQ(b->PropertyUpdates.size(), 1u);
    EXPECT_EQ(b->PropertyUpdates[0].Actor, 2);
    const auto* bo = a->Client.Room()->FindPlayer(2);
    EXPECT_EQ(std::get<std::int32_t>(bo->Find("PlayerColor")->Value), 4);
    // An update merges into what the player already has: the colour is added and the name set at
    // the join stays.
    EXPECT_EQ(std::get<std::string>(bo->Find("PlayerName")->Value), "Bo");
}

TEST_F(RoomServerTest, LobbyListsVisibleRoomsAndJoinErrorsCarryTheirCodes) {
    Start();
    auto watcher = Client(), a = Client(), b = Client();
    ASSERT_TRUE(watcher->Client.Connect(watcher->Settings));
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] { return watcher->ConnectedToMaster == 1; }));
    ASSERT_TRUE(watcher->Client.JoinLobby("customLobby"));
    // Joining a lobby without rooms still delivers a list, an empty one, so the test waits for a
    // list to exist and then checks that it has no entries.
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] { return watcher->JoinedLobby == 1 && !watcher->Lists.empty(); }));
    EXPECT_THAT(watcher->Lists.back(), IsEmpty());

    ASSERT_TRUE(a->Client.Connect(a->Settings));
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->ConnectedToMaster == 1; }));
    ASSERT_TRUE(a->Client.JoinLobby("customLobby"));
    ASSERT_TRUE(a->Client.CreateRoom("open", {5, 0, 0, true}, {}));
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Joined == 1; }));
    ASSERT_TRUE(ConnectAndJoin(*b, "hidden", {5, 0, 0, false}));  // b never joined that lobby
    // Waiting for a player count of 1 as well skips a list sent before the creator was counted in.
    // The size of 1 also shows that the hidden room is left out.
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] {
        return !watcher->Lists.empty() && watcher->Lists.back().size() == 1 && watcher->Lists.back()[0].PlayerCount == 1;
    }));
    EXPECT_EQ(watcher->Lists.back()[0].Name, "open");

    ASSERT_TRUE(watcher->Client.JoinRoom("nowhere", {}, {}));
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] { return watcher->JoinFailures.size() == 1; }));
    // The same code comes back for a room whose time to live has run out, as the test of the empty
    // room checks.
    EXPECT_EQ(watcher->JoinFailures[0], 32758);
    ASSERT_TRUE(watcher->Client.CreateRoom("open", {}, {}));
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] { return watcher->CreateFailures.size() == 1; }));
    EXPECT_EQ(watcher->CreateFailures[0], static_cast<int>(ErrorCode::GameIdAlreadyExists));
    // A private room is still entered by its name.
    ASSERT_TRUE(watcher->Client.JoinRoom("hidden", {}, {}));
    ASSERT_TRUE(PumpUntil({watcher.get()}, [&] { return watcher->Joined == 1; }));
    // The joining client passed default options, so the flag it sees is the one the creator set.
    EXPECT_FALSE(watcher->Client.Room()->Visible);
}

TEST_F(RoomServerTest, ARoomHoldsNoMorePlayersThanItsOptionsOrTheServerAllow) {
    auto settings = Loopback();
    settings.MaxPlayersPerRoom = 3;
    Start(settings);
    // Holds the clients for the whole test, so that the room is still full when the late one
    // tries.
    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Client());
        ASSERT_TRUE(ConnectAndJoin(*clients.back(), "team", {5, 0, 0, true}));  // asks 5, gets 3
    }
    // The limit told to the players is the lower of the two: min(5, 3) = 3.
    EXPECT_EQ(clients[0]->Client.Room()->MaxPlayers, 3u);
    auto late = Client();
    // Connects and joins in separate steps because this join is meant to fail, and the failure
    // code is what the test is after.
    ASSERT_TRUE(late->Client.Connect(late->Settings));
    ASSERT_TRUE(PumpUntil({late.get()}, [&] { return late->ConnectedToMaster == 1; }));
    ASSERT_TRUE(late->Client.JoinRoom("team", {}, {}));
    ASSERT_TRUE(PumpUntil({late.get()}, [&] { return late->JoinFailures.size() == 1; }));
    EXPECT_EQ(late->JoinFailures[0], static_cast<int>(ErrorCode::GameFull));
}

TEST_F(RoomServerTest, AnUnknownApplicationOrVersionIsRefusedWithItsReason) {
    Start();
    struct Case {
        const char* Name;
        const char* AppId;
        const char* Version;
    } cases[] = {{"unknown id", "other-app", "1"}, {"unknown version", "kelvo3d", "2"}, {"empty id", "", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingClient client(Address(), c.AppId, c.Version);
        ASSERT_TRUE(client.Client.Connect(client.Settings));
        ASSERT_TRUE(PumpUntil({&client}, [&] { return !client.Disconnects.empty(); }));
        EXPECT_THAT(client.Disconnects, ElementsAre(DisconnectCause::InvalidApplication));
        // The refusal comes before the client ever counts as connected, so an application sees
        // only the disconnect and its cause.
        EXPECT_EQ(client.ConnectedToMaster, 0);
    }
    // One refusal for each of the three cases, all against the same server.
    EXPECT_EQ(Metrics().RefusedConnections, 3u);
}

TEST_F(RoomServerTest, EmptyRoomLivesForItsTimeToLiveThenGoes) {
    Start();
    auto a = Client();
    // The third option is how long the room outlives its last player: 300 ms here.
    ASSERT_TRUE(ConnectAndJoin(*a, "team", {5, 0, 300, true}));
    ASSERT_TRUE(a->Client.LeaveRoom());
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Left == 1; }));
    ASSERT_TRUE(a->Client.JoinRoom("team", {}, {}));  // still there
    // The count is 2 because the join that created the room was the first.
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Joined == 2; }));
    ASSERT_TRUE(a->Client.LeaveRoom());
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Left == 2; }));
    // The room emptied a second time, so its 300 ms run anew from this departure. The client stays
    // connected throughout and can ask for the room once it is gone.
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return Metrics().Rooms == 0; }, 3000ms));
    ASSERT_TRUE(a->Client.JoinRoom("team", {}, {}));
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->JoinFailures.size() == 1; }));
    EXPECT_EQ(a->JoinFailures[0], 32758);
}

// Records events, departures and the disconnect in one sequence, to see their order.
struct OrderedClient : RecordingClient {
    using RecordingClient::RecordingClient;
    void OnEvent(std::int32_t sender, std::uint8_t code, const EventData& data) override {
        // Noted under the code alone, so tests that compare the order must give each event its own
        // code. The base class still keeps its full record.
        Order.push_back("event " + std::to_string(code));
        RecordingClient::OnEvent(sender, code, data);
    }
    void OnPlayerLeftRoom(const RoomPlayer& p) override {
        Order.push_back("left " + std::to_string(p.Actor));
        RecordingClient::OnPlayerLeftRoom(p);
    }
    void OnDisconnected(DisconnectCause cause) override {
        Order.push_back("disconnected");
        RecordingClient::OnDisconnected(cause);
    }
    // Matches a whole entry, so "event 1" is not found in "event 10".
    bool Has(const std::string& entry) const { return std::find(Order.begin(), Order.end(), entry) != Order.end(); }
    std::vector<std::string> Order;
};

// Settings that make the gathering visible: every pass after the first holds what it gathers
// for a long interval.
RoomServerSettings Gathering(std::uint32_t intervalMs) {
    auto settings = Loopback();
    settings.GatherMs = intervalMs;
    settings.GatherFromPeers = 1;
    return settings;
}

TEST_F(RoomServerTest, GatheredEventsGoOutAtTheIntervalAndBeforeWhatIsSentAtOnce) {
    Start(Gathering(1000));
    OrderedClient a(Address()), b(Address()), c(Address());
    ASSERT_TRUE(ConnectAndJoin(a, "team"));
    ASSERT_TRUE(ConnectAndJoin(b, "team"));
    ASSERT_TRUE(ConnectAndJoin(c, "team"));
    const std::vector<RecordingClient*> all{&a, &b, &c};

    // Nothing was gathered before: the first pass goes at once.
    ASSERT_TRUE(a.Client.RaiseEvent(1, std::span(BODY), Receivers::Others, true));
    // The limit of 900 ms is below the interval of 1000 ms on purpose: an event held for a full
    // interval would miss it.
    ASSERT_TRUE(PumpUntil(all, [&] { return b.Has("event 1") && c.Has("event 1"); }, 900ms));
    // The next is held for the interval, and then goes out with no further traffic to push it.
    ASSERT_TRUE(a.Client.RaiseEvent(2, std::span(BODY), Receivers::Others, true));
    // Well inside the interval, so the absence of event 2 shows that it is being held. The 3000 ms
    // that follow leave room for the interval to end.
    PumpFor(all, 300ms);
    EXPECT_FALSE(b.Has("event 2"));
    ASSERT_TRUE(PumpUntil(all, [&] { return b.Has("event 2") && c.Has("event 2"); }, 3000ms));

    // A departure is sent at once, yet reaches the others behind the events raised before it.
    ASSERT_TRUE(a.Client.RaiseEvent(3, std::span(BODY), Receivers::Others, true));
    ASSERT_TRUE(a.Client.RaiseEvent(4, std::span(BODY), Receivers::Others, true));
    ASSERT_TRUE(a.Client.LeaveRoom());
    // Only the departure is waited for: as it must come last, events 3 and 4 have to be in the
    // record by then, and the exact comparison below proves it.
    ASSERT_TRUE(PumpUntil(all, [&] { return b.Has("left 1") && c.Has("left 1"); }, 3000ms));
    for (auto* receiver : {&b, &c})
        EXPECT_THAT(receiver->Order, ElementsAre("event 1", "event 2", "event 3", "event 4", "left 1"));

    // A receiver that goes away with events gathered for it takes nothing else down.
    ASSERT_TRUE(b.Client.RaiseEvent(5, std::span(BODY), Receivers::Others, true));
    // Sends event 5 off now, so that it can be waiting at the server for c when c disconnects on
    // the next line.
    b.Client.Service();
    c.Client.Disconnect();
    // The two departures are those of a, earlier, and of c.
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.LeftPlayers.size() == 2; }, 3000ms));
    // With a gone b is the master, and alone, so an event to the master comes back to b itself and
    // shows that the room still works.
    ASSERT_TRUE(b.Client.RaiseEvent(6, std::span(BODY), Receivers::MasterClient, true));
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Has("event 6"); }, 3000ms));
    // Only b is counted: a is still connected but in no room.
    EXPECT_EQ(Metrics().Players, 1u);
}

TEST_F(RoomServerTest, EventsGatheredAtShutdownGoOutBeforeTheGoodbye) {
    Start(Gathering(60000));
    OrderedClient a(Address()), b(Address());
    ASSERT_TRUE(ConnectAndJoin(a, "team"));
    ASSERT_TRUE(ConnectAndJoin(b, "team"));
    ASSERT_TRUE(a.Client.RaiseEvent(1, std::span(BODY), Receivers::Others, true));
    // The first event goes out at once and starts the interval, so that the second one is held.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Has("event 1"); }));
    ASSERT_TRUE(a.Client.RaiseEvent(2, std::span(BODY), Receivers::Others, true));
    PumpFor({&a, &b}, 100ms);
    ASSERT_FALSE(b.Has("event 2"));  // held: the interval is a minute

    // The server is stopped on another thread because this one has to keep servicing the clients,
    // or b could not take in the last messages. Nothing may call Address() or Metrics() from here
    // on, as both go through _server.
    std::thread stopper([&] { _server.reset(); });
    // The result is kept rather than asserted at once: a failed ASSERT returns from the test, and
    // destroying a thread that has not been joined ends the whole process.
    const bool told = PumpUntil({&a, &b}, [&] { return b.Has("disconnected"); }, 3000ms);
    stopper.join();
    ASSERT_TRUE(told);
    EXPECT_THAT(b.Order, ElementsAre("event 1", "event 2", "disconnected"));
}

}  // namespace
}  // namespace Kelvo3D::Tests::Rooms
