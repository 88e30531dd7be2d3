// The room service under faults: lost and reordered datagrams, a cut connection and a rejoin,
// a blocked frame thread, packets no client would send, one peer flooding.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <random>

#include "tests/services/rooms/RoomServerFixture.h"
#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Tests::Rooms {
namespace {

using namespace std::chrono_literals;
using Services::Rooms::RoomServerSettings;
using Services::Rooms::RoomServerThread;
using ::testing::Contains;

RoomServerSettings Fast() {
    RoomServerSettings settings;
    settings.Listen = "127.0.0.1:0";
    settings.PeerTimeoutMs = 800;
    settings.HelloTimeoutMs = 300;
    settings.MaxEventBytes = 64 * 1024;
    return settings;
}

class RoomFaultsTest : public RoomServerFixture {
protected:
    void Start(RoomServerSettings settings = Fast()) { StartServer(std::move(settings)); }
    std::unique_ptr<RecordingClient> Client(const std::string& address) {
        auto client = std::make_unique<RecordingClient>(address);
        client->Settings.TimeoutMs = 800;
        return client;
    }
};

TEST_F(RoomFaultsTest, ReliableEventsArriveWholeAndInOrderThroughALossyRelay) {
    auto settings = Fast();
    settings.HelloTimeoutMs = 5000;
    settings.PeerTimeoutMs = 10000;
    Start(settings);
    UdpRelay relay(Port(), {0.1, 15, 7});
    auto a = Client(Address()), b = Client(relay.Address());
    b->Settings.TimeoutMs = 10000;  // losses are not a lost connection here
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));
    std::vector<std::uint8_t> scene(40000);  // many fragments, each of which may be lost
    std::iota(scene.begin(), scene.end(), 0);
    for (std::uint8_t i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> body = {i};
        ASSERT_TRUE(a->Client.RaiseEvent(17, std::span(body), Receivers::Others, true));
    }
    ASSERT_TRUE(a->Client.RaiseEvent(101, std::span(scene), Receivers::Others, true));
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->Events.size() == 21; }, 10s));
    for (std::uint8_t i = 0; i < 20; ++i) EXPECT_EQ(b->Events[i].Data, std::optional(std::vector<std::uint8_t>{i}));
    EXPECT_EQ(b->Events[20].Data, std::optional(scene));
    EXPECT_GT(relay.Dropped(), 0u);
}

struct CutCase {
    const char* Name;
    std::uint32_t PlayerTtlMs;
    bool Rejoins;
};

class RoomCutTest : public RoomFaultsTest, public ::testing::WithParamInterface<CutCase> {};

// A cut longer than both time-outs: the client sees its connection lost, the server keeps the
// player inactive for the player time-to-live; a rejoin after it finds no player.
TEST_P(RoomCutTest, ACutPlayerRejoinsUnderItsNumberOnlyWithinTheTimeToLive) {
    Start();
    UdpRelay relay(Port(), {0.0, 0, 3});
    auto a = Client(Address()), b = Client(relay.Address());
    const RoomOptions options{5, GetParam().PlayerTtlMs, 1000, true};
    ASSERT_TRUE(ConnectAndJoin(*a, "team", options));
    ASSERT_TRUE(ConnectAndJoin(*b, "team", options, {{"PlayerName", {std::string("Bo")}}}));
    ASSERT_EQ(b->Client.LocalActorNumber(), 2);

    relay.Cut(true);
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !b->Disconnects.empty() && !a->LeftPlayers.empty(); }, 5s));
    EXPECT_EQ(b->Disconnects[0], DisconnectCause::ClientTimeout);
    EXPECT_EQ(b->Client.LastConnectedServer(), ServerKind::GameServer);
    EXPECT_EQ(a->LeftPlayers[0], std::pair(2, true));
    if (GetParam().Rejoins) {
        ASSERT_NE(a->Client.Room()->FindPlayer(2), nullptr);
        EXPECT_TRUE(a->Client.Room()->FindPlayer(2)->Inactive);
    } else {
        ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->Client.Room()->FindPlayer(2) == nullptr; }, 5s));
    }

    relay.Cut(false);
    ASSERT_TRUE(b->Client.ReconnectAndRejoin());
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->Joined == 2 || !b->JoinFailures.empty(); }, 5s));
    if (GetParam().Rejoins) {
        EXPECT_EQ(b->Client.LocalActorNumber(), 2);
        ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->Entered.size() == 2; }));
        EXPECT_FALSE(a->Client.Room()->FindPlayer(2)->Inactive);
        EXPECT_EQ(std::get<std::string>(a->Client.Room()->FindPlayer(2)->Find("PlayerName")->Value), "Bo");
        ASSERT_TRUE(a->Client.RaiseEvent(8, std::nullopt, Receivers::Others, true));
        ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->Events.size() == 1; }));
    } else {
        EXPECT_EQ(b->JoinFailures, std::vector<std::int32_t>{32748});
        EXPECT_EQ(b->Client.LocalActorNumber(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ttl, RoomCutTest,
                         ::testing::Values(CutCase{"within", 20000, true}, CutCase{"after", 200, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stream of unreliable values, each ended by a reliable final one, sent through a relay that
// delays datagrams so that later ones overtake: no value of a stream may arrive after its final
// value (it would undo it on the receiver), whichever hop reorders.
TEST_F(RoomFaultsTest, NoStreamValueArrivesAfterTheFinalValueThatEndedIt) {
    auto settings = Fast();
    settings.HelloTimeoutMs = 5000;
    settings.PeerTimeoutMs = 10000;
    Start(settings);
    UdpRelay sending(Port(), {0.0, 30, 3});
    UdpRelay receiving(Port(), {0.0, 30, 5});
    auto a = Client(sending.Address()), b = Client(receiving.Address());
    a->Settings.TimeoutMs = b->Settings.TimeoutMs = 10000;
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));
    constexpr std::uint8_t STREAM = 13, FINAL = 14, ROUNDS = 12;
    for (std::uint8_t round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < 8; ++i) {
            std::vector<std::uint8_t> value = {round};
            ASSERT_TRUE(a->Client.RaiseEvent(STREAM, std::span(value), Receivers::Others, false));
            a->Client.Service();
            std::this_thread::sleep_for(2ms);
        }
        std::vector<std::uint8_t> value = {round};
        ASSERT_TRUE(a->Client.RaiseEvent(FINAL, std::span(value), Receivers::Others, true));
        // A pause before the next stream, so that nothing newer makes a late value obsolete.
        PumpUntil({a.get(), b.get()}, [] { return false; }, 60ms);
    }
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] {
        return std::count_if(b->Events.begin(), b->Events.end(), [](auto& e) { return e.Code == FINAL; }) == ROUNDS;
    }, 10s));
    PumpUntil({a.get(), b.get()}, [] { return false; }, 200ms);  // anything still on its way
    int finals = 0;
    for (const auto& event : b->Events) {
        if (event.Code == FINAL) ++finals;
        else EXPECT_GE((*event.Data)[0], finals) << "a value of stream " << int((*event.Data)[0])
                                                 << " after its final value";
    }
}

TEST_F(RoomFaultsTest, ARejoinNeedsTheTokenOfThePlayerItClaims) {
    Start();
    auto a = Client(Address()), b = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*a, "team", {5, 20000, 1000, true}));
    ASSERT_TRUE(ConnectAndJoin(*b, "team", {5, 20000, 1000, true}));
    RawPeer raw(Address());
    ASSERT_TRUE(raw.WaitConnected());
    raw.Send(Msg::Hello{"kelvo3d", "1"});
    ASSERT_TRUE(raw.WaitFor<Msg::Welcome>());
    raw.Send(Msg::EnterRoom{EnterMode::Rejoin, "team", {}, {}, 2, "guessed token!!!"});
    ASSERT_TRUE(raw.WaitFor<Msg::OperationFailed>());
    for (auto& m : raw.Received) {
        if (auto* failed = std::get_if<Msg::OperationFailed>(&m)) {
            EXPECT_EQ(failed->Code, ErrorCode::JoinFailedPlayerNotFound);
        }
    }
    PumpFor({a.get(), b.get()}, 50ms);
    EXPECT_TRUE(a->LeftPlayers.empty());
    EXPECT_EQ(b->Client.State(), ClientState::Joined);
}

TEST_F(RoomFaultsTest, TheKeepAliveHoldsTheConnectionWhileTheCallerIsBlocked) {
    Start();
    auto a = Client(Address()), kept = Client(Address()), blocked = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*kept, "team"));
    ASSERT_TRUE(ConnectAndJoin(*blocked, "team"));
    kept->Client.StartKeepAlive();
    // Three times the server's time-out without a single Service() of the two clients.
    ASSERT_TRUE(a->Client.RaiseEvent(8, std::nullopt, Receivers::Others, true));
    PumpFor({a.get()}, 2400ms);
    ASSERT_TRUE(PumpUntil({a.get(), kept.get(), blocked.get()}, [&] { return !blocked->Disconnects.empty(); }));
    EXPECT_EQ(kept->Client.State(), ClientState::Joined);
    EXPECT_TRUE(kept->Disconnects.empty());
    ASSERT_EQ(kept->Events.size(), 1u);  // what came in while blocked waited for the dispatch
    EXPECT_THAT(a->LeftPlayers, Contains(std::pair(3, false)));
    EXPECT_EQ(a->Client.Room()->FindPlayer(2)->Inactive, false);
    kept->Client.StopKeepAlive();
}

TEST_F(RoomFaultsTest, MalformedTruncatedAndOversizedPacketsLeaveTheOthersServed) {
    Start();
    auto a = Client(Address()), b = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*a, "team"));
    ASSERT_TRUE(ConnectAndJoin(*b, "team"));

    RawPeer raw(Address());
    ASSERT_TRUE(raw.JoinRoom("team"));

    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(300);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    auto valid = Encode(Msg::RaiseEvent{8, std::vector<std::uint8_t>(100, 7), Receivers::Others});
    const std::vector<std::vector<std::uint8_t>> bad = {
        noise,
        std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20),           // truncated
        {0x8A, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},                              // a length past the end
        Encode(Msg::EnterRoom{EnterMode::Join, std::string(500, 'r'), {}, {}, -1, {}}),  // name too long
    };
    for (const auto& packet : bad) raw.Send(packet);
    // Over the event limit but under ENet's: refused to the sender by name.
    raw.Send(Msg::RaiseEvent{101, std::vector<std::uint8_t>(64 * 1024 + 1, 1), Receivers::Others});
    ASSERT_TRUE(raw.WaitFor<Msg::EventRefused>());
    // Over ENet's packet limit: ENet drops its fragments, nothing is buffered whole.
    raw.Send(std::vector<std::uint8_t>(400 * 1024, 0x42));
    // The library refuses an event over the announced limit itself.
    std::vector<std::uint8_t> big(64 * 1024 + 1);
    EXPECT_FALSE(a->Client.RaiseEvent(101, std::span(big), Receivers::Others, true));

    ASSERT_TRUE(a->Client.RaiseEvent(8, std::nullopt, Receivers::Others, true));
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->Events.size() == 1 && a->Refused.size() == 1; }));
    EXPECT_EQ(b->Events[0].Sender, 1);
    EXPECT_EQ(a->Refused[0], std::pair(std::uint8_t{101}, ErrorCode::EventTooLarge));
    const auto metrics = Metrics();
    EXPECT_EQ(metrics.BadPackets, bad.size());
    EXPECT_EQ(metrics.RefusedEvents, 1u);
    // The server still takes new players.
    auto c = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*c, "team"));
}

TEST_F(RoomFaultsTest, APeerThatNeverSaysHelloIsDropped) {
    Start();
    RawPeer raw(Address());
    ASSERT_TRUE(raw.WaitConnected());
    ASSERT_TRUE(raw.Service([](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; }, 3s));
    EXPECT_EQ(Metrics().RefusedConnections, 1u);
}

TEST_F(RoomFaultsTest, AFloodFromOnePeerLeavesOtherRoomsServed) {
    auto settings = Fast();
    settings.EventsPerSecond = 200;
    settings.EventBurst = 200;
    Start(settings);
    auto a = Client(Address()), b = Client(Address()), victim = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*a, "quiet"));
    ASSERT_TRUE(ConnectAndJoin(*b, "quiet"));
    ASSERT_TRUE(ConnectAndJoin(*victim, "loud"));
    RawPeer flooder(Address());
    ASSERT_TRUE(flooder.JoinRoom("loud"));
    const auto flood = Encode(Msg::RaiseEvent{12, std::vector<std::uint8_t>(200, 3), Receivers::Others});
    const auto started = std::chrono::steady_clock::now();
    constexpr int FLOOD = 3000;
    for (int i = 0; i < FLOOD; ++i) flooder.Send(flood);

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(a->Client.RaiseEvent(8, std::nullopt, Receivers::Others, true));
    ASSERT_TRUE(PumpUntil({a.get(), b.get(), victim.get()}, [&] { return b->Events.size() == 1; }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 500ms);
    // Let the whole flood reach the server: every packet of it is either passed on or refused.
    const auto settled = [&] {
        const auto m = Metrics();
        return m.RefusedEvents + m.EventsIn >= FLOOD + 1;
    };
    while (!settled() && std::chrono::steady_clock::now() - started < 8s)
        flooder.Service([&](const ENetEvent&) { return settled(); }, 50ms);
    ASSERT_TRUE(settled());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    PumpFor({a.get(), b.get(), victim.get()}, 100ms);
    // The flooder's room got no more than its allowance: the burst and the rate since.
    EXPECT_LE(static_cast<double>(victim->Events.size()), 200 + 200 * seconds + 10);
    EXPECT_GE(Metrics().RefusedEvents, FLOOD - (200 + 200 * seconds + 10));
}

TEST_F(RoomFaultsTest, AReceiverThatStopsListeningLosesUnreliableEventsThenItsPlace) {
    auto settings = Fast();
    settings.PeerTimeoutMs = 30000;  // ENet's own time-out is not what ends it here
    settings.MaxQueuedBytesPerPeer = 64 * 1024;
    settings.SlowPeerGraceMs = 300;
    Start(settings);
    auto sender = Client(Address()), listener = Client(Address());
    ASSERT_TRUE(ConnectAndJoin(*sender, "slow"));
    ASSERT_TRUE(ConnectAndJoin(*listener, "slow"));
    RawPeer stalled(Address());
    ASSERT_TRUE(stalled.JoinRoom("slow"));
    ASSERT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] { return listener->Entered.size() == 1; }));
    const std::int32_t stalledActor = listener->Entered[0];

    // From here the raw peer neither reads nor acknowledges: its reliable backlog passes the cap.
    constexpr int RELIABLE = 12, UNRELIABLE = 10;  // 12 × 8 KiB > 64 KiB
    for (int i = 0; i < RELIABLE; ++i) {
        ASSERT_TRUE(sender->Client.RaiseEvent(1, std::vector<std::uint8_t>(8 * 1024, static_cast<std::uint8_t>(i)),
                                              Receivers::Others, true));
        PumpFor({sender.get(), listener.get()}, 5ms);
    }
    ASSERT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] { return listener->Events.size() == RELIABLE; }));
    for (int i = 0; i < UNRELIABLE; ++i) {
        ASSERT_TRUE(sender->Client.RaiseEvent(2, std::vector<std::uint8_t>(512, 1), Receivers::Others, false));
        PumpFor({sender.get(), listener.get()}, 5ms);
    }
    // Every unreliable event to the stalled peer was dropped; the listener's queue was short.
    ASSERT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] { return Metrics().SlowReceiverDrops == UNRELIABLE; }));

    ASSERT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] { return Metrics().SlowReceiversDisconnected == 1; }, 3s));
    std::uint32_t reason = 0;
    ASSERT_TRUE(stalled.Service([&](const ENetEvent& e) {
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) reason = e.data;
        return e.type == ENET_EVENT_TYPE_DISCONNECT;
    }));
    EXPECT_EQ(DisconnectCauseFromCode(reason), DisconnectCause::ReceiverTooSlow);
    ASSERT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] { return !listener->LeftPlayers.empty(); }));
    EXPECT_EQ(listener->LeftPlayers[0].first, stalledActor);
    // The room goes on for the others.
    ASSERT_TRUE(sender->Client.RaiseEvent(3, std::nullopt, Receivers::Others, true));
    EXPECT_TRUE(PumpUntil({sender.get(), listener.get()}, [&] {
        return !listener->Events.empty() && listener->Events.back().Code == 3;
    }));
}

}  // namespace
}  // namespace Kelvo3D::Tests::Rooms
