/*
 * Tests the collaboration client from both ends: what it sends is decoded from the events a peer
 * recorded, and what a peer sends is judged by its effect on the figure storage, the pivots and
 * the log. The two sides share one thread, so packets move only while a helper steps the host and
 * services the peers. The base fixture lets the local player make the room and be its master,
 * while the derived one makes it a joiner that must ask for the scene. Buffered sends hang on a
 * clock that a test moves by hand, so frames alone never release them. In most tests a connection
 * comes first, then the client, then the peers, and a result is read after a wait on a condition
 * rather than after a fixed delay.
 */
#include "collab/sync/CollabClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "collab/packets/PacketConversions.h"
#include "collab/packets/PacketSerializer.h"
#include "collab/packets/RecordArchive.h"
#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "figures/FiguresStorage.h"
#include "figures/MaterialResources.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "services/rooms/RoomServer.h"
#include "tests/figures/FigureTestSupport.h"
#include "tests/collab/sync/SyncTestSupport.h"
#include "tests/services/rooms/RoomTestSupport.h"

namespace Kelvo3D::Collab {
namespace {

using Platform::Vector3;
using Tests::Rooms::RecordingClient;
namespace Rooms = Platform::Rooms;

using Testing::PrimitiveRecord;

// Stands in for the undo history and counts created figures. A count of 0 after a remote creation
// or a received scene shows that nothing was entered for the local player to undo.
class CountingHistory : public Figures::FigureHistory {
public:
    void RecordMeshEdit(const std::vector<Figures::FigureActor*>&) override {}
    // Adds the number of figures rather than the number of calls, so one call with three figures
    // raises the count by 3.
    void RecordCreation(const std::vector<Figures::FigureActor*>& figures) override { Creations += figures.size(); }
    std::size_t Creations = 0;
};

// A real room server on loopback, the local NetClient and CollabClient in a host stepped frame by
// frame, and plain library clients as the other players, sending what peers send.
class CollabClientTest : public ::testing::Test {
protected:
    // Materials are registered and then loaded before any test makes a figure. The loading is
    // stepped by host frames, at most 10 of them, so a load that never finishes cannot hang the
    // set-up.
    void SetUp() override {
        Platform::Log::SetConsoleEnabled(false);
        Figures::MaterialResources::RegisterBuiltIns();
        auto materials = Figures::FigureMaterials::Initialize();
        for (int frame = 0; frame < 10 && !materials.IsDone(); ++frame) _host.Tick(1.0 / 60.0);
        _server = std::make_unique<Testing::LoopbackRoomServer>();
        ASSERT_TRUE(_server->Started());
    }
    // Runs while the server, the host and the local client all still exist, so the peers are gone
    // before any other member is destroyed.
    void TearDown() override { _peers.clear(); }

    // The local player joins "team" (first unless a peer made it already) and its sync client is
    // made, as the Designer scene makes it, once connected.
    void Join() {
        // Joining needs a finished connection, so the two tasks are awaited one after the other. A
        // failed assertion leaves Join early, and then _collab stays null.
        auto connect = NetClient::Instance()->ConnectToMasterServer();
        ASSERT_TRUE(Await(connect));
        auto join = NetClient::Instance()->JoinOrCreateRoom("team", false);
        ASSERT_TRUE(Await(join));
        MakeClient();
    }
    // Also usable without Join, for a client that has no connection. The creator needs the client
    // in its context and the client needs the creator, so the client is made first and gets the
    // storage and creator through Construct afterwards.
    void MakeClient() {
        _collab = &Platform::SceneObject::Create("CollabClient").AddComponent<CollabClient>();
        // The send timer reads this value instead of real time. Until a test raises
        // _clockNanoseconds no tick falls due, however many frames are run.
        _collab->SetTimerClock([this] { return _clockNanoseconds; });
        _creator = std::make_unique<Figures::FigureCreator>(_storage, Figures::FigureContext{nullptr, _collab, &_history});
        _collab->Construct(&_storage, _creator.get());
    }
    // Adds one more player to the room and returns once the local client lists it. The reference
    // stays valid when further peers are added, because the vector holds pointers and growing it
    // does not move the clients themselves.
    RecordingClient& Peer() {
        _peers.push_back(std::make_unique<RecordingClient>(_server->Address()));
        EXPECT_TRUE(Tests::Rooms::ConnectAndJoin(*_peers.back(), "team"));
        auto& peer = *_peers.back();
        // The list must hold every peer made so far plus the local player: with two peers, 3
        // entries. Peers that have left still count in _peers, so new ones have to be added before
        // any of them disconnects. A lost connection ends the wait at once instead of using up the
        // time limit.
        EXPECT_TRUE(FramesUntil([&] { return NetClient::Instance()->GetPlayers().size() >= _peers.size() + 1 ||
                                             !NetClient::Instance()->IsConnected(); }));
        return peer;
    }

    // Steps both sides until the condition holds, for at most 10 seconds of real time, while
    // frameSeconds is the simulated length of each frame. The condition is tested after a step, so
    // one frame runs even if it held already, and a caller that counts frames must allow for that.
    bool FramesUntil(const std::function<bool()>& done, double frameSeconds = 0.02) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            _host.Tick(frameSeconds);
            for (auto& c : _peers) c->Client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A last look after the time limit, so a condition that came true during the final sleep
        // still counts.
        return done();
    }
    // Runs a fixed number of frames, for checks that something does not happen, where there is no
    // condition to wait for. The short sleep gives the loopback connection time to deliver
    // whatever might wrongly arrive.
    void Frames(int count, double frameSeconds = 0.02) {
        for (int i = 0; i < count; ++i) {
            _host.Tick(frameSeconds);
            for (auto& c : _peers) c->Client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The result is read only when the wait succeeded, so a task that never finishes gives false
    // and its Result is not touched.
    bool Await(Platform::Task<bool>& task) { return FramesUntil([&] { return task.IsDone(); }) && task.Result(); }

    // What the peer sends reaches the local client and is dispatched; a marker packet sent after
    // it tells when (reliable packets of one sender keep their order).
    template <typename T>
    void SendFrom(RecordingClient& peer, PacketCode code, const T& record) {
        SendBytes(peer, code, PacketSerializer::AsBytes(record));
    }
    // Returns after the first packet of any kind that the local client reports since the call, so
    // no other packet should be on its way to it at that moment. Without bytes the event has no
    // content at all, which the receiver can tell from empty content. A timeout fails the test but
    // leaves only this helper, so the caller goes on.
    void SendBytes(RecordingClient& peer, PacketCode code, std::optional<Bytes> bytes) {
        std::vector<Packet> seen;
        // Subscribed before the event is raised, so its arrival cannot be missed. The subscription
        // ends with this function, before the vector it writes to goes away.
        auto sub = NetClient::Instance()->OnPacketReceived.SubscribeScoped([&](const Packet& p) { seen.push_back(p); });
        if (bytes) {
            peer.Client.RaiseEvent(static_cast<std::uint8_t>(code), std::span<const std::uint8_t>(*bytes),
                                   Rooms::Receivers::Others, true);
        } else {
            peer.Client.RaiseEvent(static_cast<std::uint8_t>(code), std::nullopt, Rooms::Receivers::Others, true);
        }
        ASSERT_TRUE(FramesUntil([&] { return !seen.empty(); }));
    }
    // Packs the record as a real sender does, so the receiving side has to unpack the inner record
    // as well as the outer packet.
    void CreateFrom(RecordingClient& peer, const Document::KelvoPrimitiveObject& record) {
        SendFrom(peer, PacketCode::CreatePrimitive, CreatePrimitiveTrigger{PackRecord(record)});
    }
    // Events of `code` the peer has received so far.
    static std::vector<Tests::Rooms::ReceivedEvent> Received(const RecordingClient& peer, PacketCode code) {
        // Keeps the order of arrival and covers the whole test, not just the time since the last
        // call. An index into the result therefore counts from the peer's first event of that
        // code.
        std::vector<Tests::Rooms::ReceivedEvent> events;
        for (const auto& e : peer.Events)
            if (e.Code == static_cast<std::uint8_t>(code)) events.push_back(e);
        return events;
    }
    // Counts matching lines over the whole test so far. Callers compare with an earlier count, or
    // expect exactly 1 to show that a refusal was logged once and not repeated.
    std::size_t LinesContaining(const std::string& text) const {
        const auto lines = _log.Lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
    }
    // Gives null for an unknown id, which the tests use to ask whether a figure exists.
    Figures::FigureActor* Figure(const std::string& id) const { return _storage.GetFigure(id); }

    // Members are destroyed in reverse order, so the declaration order matters: the creator goes
    // before the storage and history it was given, the peers before the server, and the log sink
    // last.
    Platform::CapturingLogSink _log;
    Platform::Host _host;
    std::unique_ptr<Testing::LoopbackRoomServer> _server;
    std::vector<std::unique_ptr<RecordingClient>> _peers;
    // Time as the client's send timer sees it, starting at 0 and moved only by the tests.
    std::int64_t _clockNanoseconds = 0;
    CountingHistory _history;
    Figures::FiguresStorage _storage;
    std::unique_ptr<Figures::FigureCreator> _creator;
    // Not owned here: the component belongs to the scene object it was added to. Null until
    // MakeClient has run.
    CollabClient* _collab = nullptr;
};

// ---- outside a Team ----------------------------------------------------------------------

TEST_F(CollabClientTest, WithoutAConnectionItStaysInertAndMakesNoRoomClient) {
    MakeClient();
    EXPECT_FALSE(_collab->IsInitialized());
    EXPECT_FALSE(_collab->IsConnected());
    EXPECT_EQ(_collab->PlayerId(), 0);
    // Each of these calls has to end without effect when there is no connection: a position is not
    // buffered, and a scene request does not start a wait.
    _collab->LocationRootOfFigures({1, 2, 3}, false);
    _collab->SelectFigures({"a"});
    _collab->SyncSceneRequest();
    // Handed over directly, since no network can deliver it here. The packet is well formed, so
    // the missing connection is the only ground for ignoring it.
    _collab->ReceivePacket({2, PacketCode::CreatePrimitive, PacketSerializer::AsBytes(CreatePrimitiveTrigger{
                                                                PackRecord(PrimitiveRecord("x"))})});
    Frames(3);
    EXPECT_EQ(_collab->PendingPackets(), 0u) << "no queue while not connected";
    EXPECT_FALSE(_collab->IsAwaitingScene());
    EXPECT_EQ(_storage.Count(), 0u);
    // Searches the host's own objects rather than asking NetClient::Instance(), so the check does
    // not rest on the accessor that the connected tests use.
    EXPECT_EQ(_host.FindObjectOfType<NetClient>(true), nullptr);
}

// ---- sends -------------------------------------------------------------------------------

TEST_F(CollabClientTest, EverySendReachesThePeersAsTheRecordItNames) {
    // Each call below is followed through the server and read back at the peer. The clock stays at
    // 0 throughout, so everything has to go out without waiting for a timer tick.
    Join();
    auto& peer = Peer();
    const auto rotation = Platform::EulerToQuaternion({0, 90, 0});
    _collab->SelectFigures({"a", "b"});
    _collab->DeselectAllFigures();
    _collab->GroupFigures(std::nullopt);
    _collab->GroupFigures(std::string("g"));
    _collab->SetMaterial("a", Document::KelvoMaterialType::Color3);
    _collab->DeleteFigures({"b"});
    _collab->TransformFigure("a", {1, 2, 3}, rotation, {2, 2, 2});
    _collab->UpdateTorusMesh("t", 0.2f, true);
    _collab->UpdateFigureMesh("a", {{0, 0, 0}, {1, 0, 0}}, true);
    _collab->RotationRootOfFigures(rotation, true);
    _collab->ScaleRootOfFigures({2, 2, 2}, true);
    _collab->CreatePrimitive(PackRecord(PrimitiveRecord("p")));
    _collab->DuplicateFigures({PrimitiveRecord("d")}, {});
    // One event for each call above, 13 in all. The comparison is for equality, so a call that
    // sent two packets would overshoot the number and fail the wait, just as a lost packet would.
    ASSERT_TRUE(FramesUntil([&] { return peer.Events.size() == 13; }));

    // Picks the nth event of one code and checks that it came from the local player. A missing
    // event is recorded as a failure and gives empty bytes, so the lambda does not index past the
    // end of the list.
    auto payload = [&](PacketCode code, std::size_t nth = 0) -> Bytes {
        const auto events = Received(peer, code);
        EXPECT_GT(events.size(), nth) << PacketCodeName(static_cast<std::uint8_t>(code)).value_or("?");
        if (events.size() <= nth || !events[nth].Data) return {};
        EXPECT_EQ(events[nth].Sender, _collab->PlayerId());
        return *events[nth].Data;
    };
    EXPECT_EQ(PacketSerializer::AsPacket<SelectFiguresTrigger>(payload(PacketCode::SelectFigures)).FiguresIds,
              (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(Received(peer, PacketCode::DeselectAllFigures).size(), 1u);
    EXPECT_FALSE(Received(peer, PacketCode::DeselectAllFigures)[0].Data.has_value()) << "no content, not empty content";
    // No group travels as an empty string, which is how the receiver knows that the figures are to
    // be ungrouped.
    EXPECT_EQ(PacketSerializer::AsPacket<GroupStateFiguresTrigger>(payload(PacketCode::GroupStateFigures, 0)).GroupId, "");
    EXPECT_EQ(PacketSerializer::AsPacket<GroupStateFiguresTrigger>(payload(PacketCode::GroupStateFigures, 1)).GroupId, "g");
    EXPECT_EQ(PacketSerializer::AsPacket<SetMaterialTrigger>(payload(PacketCode::SetMaterial)),
              (SetMaterialTrigger{"a", Document::KelvoMaterialType::Color3}));
    EXPECT_EQ(PacketSerializer::AsPacket<DeleteFiguresTrigger>(payload(PacketCode::DeleteFigures)).FiguresIds,
              (std::vector<std::string>{"b"}));
    const auto transform = PacketSerializer::AsPacket<TransformFigureTrigger>(payload(PacketCode::TransformFigure));
    EXPECT_EQ(transform.Id, "a");
    EXPECT_EQ(transform.Location, (Location{1, 2, 3}));
    EXPECT_EQ(transform.Scale, (Scale{2, 2, 2}));
    ASSERT_TRUE(transform.Rotation);
    // The call took a quaternion and the record carries Euler degrees, so 90 comes back through a
    // conversion and is compared with a tolerance.
    EXPECT_NEAR(transform.Rotation->Y, 90.0f, 1e-3f);
    // Torus and free mesh share one packet code and differ in content: the torus fills the number
    // and leaves the vertices empty, the mesh does the reverse with 0. They are told apart here by
    // the order in which they were sent.
    const auto torus = PacketSerializer::AsPacket<FigureMeshTrigger>(payload(PacketCode::FigureMesh, 0));
    EXPECT_EQ(torus.FigureMesh, (FigureMesh{"t", {}, 0.2f}));
    const auto mesh = PacketSerializer::AsPacket<FigureMeshTrigger>(payload(PacketCode::FigureMesh, 1));
    EXPECT_EQ(mesh.FigureMesh, (FigureMesh{"a", {{0, 0, 0}, {1, 0, 0}}, 0.0f}));
    EXPECT_EQ(PacketSerializer::AsPacket<ScaleRootOfFiguresTrigger>(payload(PacketCode::ScaleRootOfFigures)).Scale,
              (Scale{2, 2, 2}));
    const auto created = PacketSerializer::AsPacket<CreatePrimitiveTrigger>(payload(PacketCode::CreatePrimitive));
    EXPECT_EQ(UnpackRecord<Document::KelvoPrimitiveObject>(created.PrimitiveObject)->Id, "p");
    const auto duplicate = PacketSerializer::AsPacket<DuplicateFiguresTrigger>(payload(PacketCode::DuplicateFigures));
    ASSERT_EQ(duplicate.PrimitiveObjects.size(), 1u);
    EXPECT_EQ(UnpackRecord<Document::KelvoPrimitiveObject>(duplicate.PrimitiveObjects[0])->Id, "d");
    EXPECT_TRUE(duplicate.SketchObjects.empty());
    EXPECT_TRUE(duplicate.ModelObjects.empty());
}

// The flag of each call tells a position on the way (false, buffered until the next tick) from the
// final one (true, sent at once). Others need the newest position, not each step in between.
TEST_F(CollabClientTest, ADragSendsTheNewestPositionOncePerTickAndTheFinalOneAlone) {
    Join();
    auto& peer = Peer();
    // Decodes all positions the peer has so far on every call, so the waits below can use its size
    // as a running count.
    auto locations = [&] {
        std::vector<Location> values;
        for (const auto& e : Received(peer, PacketCode::LocationRootOfFigures))
            values.push_back(*PacketSerializer::AsPacket<LocationRootOfFiguresTrigger>(*e.Data).Location);
        return values;
    };
    _collab->LocationRootOfFigures({1, 0, 0}, false);
    _collab->LocationRootOfFigures({2, 0, 0}, false);
    // The second position replaced the first, so one packet is pending and not two.
    EXPECT_EQ(_collab->PendingPackets(), 1u);
    // Five frames of 0.02 s make 0.1 s of host time, a full timer step, yet nothing may go out
    // because the timer follows the test's clock and that has not moved.
    Frames(5);
    EXPECT_TRUE(locations().empty()) << "nothing is sent before the tick";
    _clockNanoseconds += 100'000'002;  // just past one tick
    ASSERT_TRUE(FramesUntil([&] { return locations().size() == 1; }));
    EXPECT_EQ(locations()[0], (Location{2, 0, 0}));

    _collab->LocationRootOfFigures({3, 0, 0}, false);
    _collab->LocationRootOfFigures({4, 0, 0}, true);
    // The final position went out directly and the buffered 3 was discarded with it. Had it
    // stayed, the next tick would have pulled the pivot back from 4 to 3.
    EXPECT_EQ(_collab->PendingPackets(), 0u);
    // Three more steps pass, enough for a leftover position to come out if one were still kept.
    // The full list below then shows that 1 and 3 were never sent.
    _clockNanoseconds += 300'000'000;
    ASSERT_TRUE(FramesUntil([&] { return locations().size() == 2; }));
    Frames(10);
    EXPECT_EQ(locations(), (std::vector<Location>{{2, 0, 0}, {4, 0, 0}}))
        << "the final position is never overtaken by an older buffered one";
}

// A drag that ends over the trash sends no final position: the one still buffered must not reach
// the others after what comes next (a figure made next would hang under the pivot it moves).
TEST_F(CollabClientTest, ABufferedPositionNeverArrivesAfterAPacketSentLater) {
    Join();
    auto& peer = Peer();
    const auto code = [](PacketCode c) { return static_cast<std::uint8_t>(c); };
    // Buffered and not yet due. The delete that follows must push it out first, because once
    // another packet has gone ahead the position would arrive too late.
    _collab->LocationRootOfFigures({1, 0, 0}, false);
    _collab->DeleteFigures({"dropped"});
    _collab->CreatePrimitive(Document::KelvoSceneParser::Serialize("next", PrimitiveRecord("next")));
    // Gives the timer three steps after the last send. A position still in the buffer would now
    // appear behind the creation, or a second time if the flush had failed to clear it.
    _clockNanoseconds += 300'000'000;
    ASSERT_TRUE(FramesUntil([&] { return !Received(peer, PacketCode::CreatePrimitive).empty(); }));
    Frames(10);
    std::vector<std::uint8_t> order;
    for (const auto& e : peer.Events)
        if (e.Code == code(PacketCode::LocationRootOfFigures) || e.Code == code(PacketCode::DeleteFigures) ||
            e.Code == code(PacketCode::CreatePrimitive))
            order.push_back(e.Code);
    // The exact list proves both the order and that each packet was sent once.
    EXPECT_EQ(order, (std::vector<std::uint8_t>{code(PacketCode::LocationRootOfFigures), code(PacketCode::DeleteFigures),
                                                code(PacketCode::CreatePrimitive)}));
    EXPECT_EQ(_collab->PendingPackets(), 0u);
}

// The timer has no thread of its own: Update compares the clock with the last call and runs the
// ticks that are due, 0.1 s apart. It needs neither host nor server, so this is a plain test
// without the fixture.
TEST(LogicTimerTest, ALongFrameRunsOneTickPerWholeStep) {
    std::int64_t now = 0;
    int ticks = 0;
    LogicTimer timer([&] { ++ticks; }, [&] { return now; });
    timer.Update();
    EXPECT_EQ(ticks, 0) << "not started";
    timer.Start();
    // 0.35 s holds three whole steps, so three ticks run in one Update and the remaining 0.05 s is
    // kept for the next.
    now = 350'000'000;
    timer.Update();
    EXPECT_EQ(ticks, 3);
    now += 60'000'000;  // 0.05 s carried over + 0.06 s
    timer.Update();
    EXPECT_EQ(ticks, 4);
    timer.Stop();
    // A full second would be ten steps, but a stopped timer runs none of them.
    now += 1'000'000'000;
    timer.Update();
    EXPECT_EQ(ticks, 4);
}

// ---- receives ----------------------------------------------------------------------------

TEST_F(CollabClientTest, ACreatedPrimitiveArrivesHeldByItsSenderAndADuplicateIdIsRefused) {
    // A figure made by another player arrives selected by that player, as it is on the sender's
    // side, and stays out of the local undo history.
    Join();
    auto& peer = Peer();
    const int sender = peer.Client.LocalActorNumber();
    CreateFrom(peer, PrimitiveRecord("p1", {1, 0, 0}));
    ASSERT_NE(Figure("p1"), nullptr);
    EXPECT_TRUE(Figure("p1")->Selected());
    EXPECT_EQ(Figure("p1")->SelectedByPlayerId, sender);
    EXPECT_EQ(_history.Creations, 0u) << "another player's creation is not ours to undo";

    // Freed first, so that the refused duplicate can be seen to change nothing: had it been
    // accepted, the figure would be held again and stand at 5 instead of 1.
    Figure("p1")->SetSelection(false, Figures::NO_PLAYER);
    CreateFrom(peer, PrimitiveRecord("p1", {5, 0, 0}));
    EXPECT_EQ(_storage.Count(), 1u);
    EXPECT_FALSE(Figure("p1")->Selected());
    EXPECT_NEAR(Figure("p1")->GetTransform().Position().x, 1.0f, 1e-5f);
    EXPECT_EQ(LinesContaining("[CollabClient] dropped packet 1 (CreatePrimitive) from player " +
                              std::to_string(sender) + ": figure p1 already exists"),
              1u);
}

// Each bad packet must cost exactly one log line that names its sender, change nothing in the
// scene, and leave the client able to handle the next packet.
TEST_F(CollabClientTest, HostilePacketsAreDroppedWithOneLineAndTheClientGoesOn) {
    Join();
    auto& peer = Peer();
    const int sender = peer.Client.LocalActorNumber();
    CreateFrom(peer, PrimitiveRecord("p1"));
    SendFrom(peer, PacketCode::DeselectAllFigures, SyncSceneRequestTrigger{});
    // Taken after the set-up packets, so a later difference can come only from the cases below.
    const auto before = Figure("p1")->GetMesh()->Vertices();

    // One bad packet: the name shows up in a failure message, and the line is the start of the log
    // entry that its refusal must produce.
    struct Case {
        const char* name;
        PacketCode code;
        Bytes bytes;
        const char* line;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The cases fail at different depths: bytes that cannot be decoded, records that decode but
    // hold an impossible value or name something unknown, and a sound packet around an inner
    // archive that is not one.
    const Case cases[] = {
        {"garbage", PacketCode::SelectFigures, {0xff, 0xff, 0xff}, "dropped packet 8 (SelectFigures)"},
        {"non-finite location", PacketCode::TransformFigure,
         PacketSerializer::AsBytes(TransformFigureTrigger{"p1", Location{inf, 0, 0}, std::nullopt, std::nullopt}),
         "dropped packet 17 (TransformFigure)"},
        {"wrong vertex count", PacketCode::FigureMesh,
         PacketSerializer::AsBytes(FigureMeshTrigger{FigureMesh{"p1", {{9, 9, 9}}, 0.0f}}),
         "dropped packet 16 (FigureMesh)"},
        {"unknown figure", PacketCode::SetMaterial,
         PacketSerializer::AsBytes(SetMaterialTrigger{"nobody", Document::KelvoMaterialType::Color3}),
         "dropped packet 11 (SetMaterial)"},
        {"unknown material", PacketCode::SetMaterial,
         PacketSerializer::AsBytes(SetMaterialTrigger{"p1", static_cast<Document::KelvoMaterialType>(77)}),
         "dropped packet 11 (SetMaterial)"},
        {"flattening scale", PacketCode::ScaleRootOfFigures,
         PacketSerializer::AsBytes(ScaleRootOfFiguresTrigger{Scale{0, 1, 1}}), "dropped packet 14 (ScaleRootOfFigures)"},
        {"archive that is no archive", PacketCode::CreatePrimitive,
         PacketSerializer::AsBytes(CreatePrimitiveTrigger{Bytes{1, 2, 3}}), "dropped packet 1 (CreatePrimitive)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before each send because two cases share the same SetMaterial text. The second
        // of them starts at 1 and has to end at 2.
        const std::size_t lines = LinesContaining(c.line);
        SendBytes(peer, c.code, c.bytes);
        EXPECT_EQ(LinesContaining(c.line), lines + 1);
        // The longer text has to match as often as the short one, which shows that the new line,
        // like the earlier ones of its kind, names the sender.
        EXPECT_EQ(LinesContaining(std::string(c.line) + " from player " + std::to_string(sender)), lines + 1);
    }
    EXPECT_EQ(_storage.Count(), 1u);
    EXPECT_EQ(Figure("p1")->GetMesh()->Vertices(), before);
    EXPECT_EQ(Figure("p1")->MaterialType, Document::KelvoMaterialType::Color3);
    EXPECT_TRUE(Platform::VectorsEqual(Figure("p1")->GetTransform().Position(), Vector3(0.0f)));
    // The refused scale of 0 on one axis must not have reached the sender's pivot, where it would
    // have flattened everything the sender holds.
    EXPECT_TRUE(Platform::VectorsEqual(_storage.GetContainer(sender).Root()->LocalScale(), Vector3(1.0f)));

    // Still listening: a sound packet after all that applies.
    SendFrom(peer, PacketCode::SetMaterial, SetMaterialTrigger{"p1", Document::KelvoMaterialType::Color5});
    // Color5 differs from the Color3 that the figure had until now, so the change proves that this
    // packet was applied.
    EXPECT_EQ(Figure("p1")->MaterialType, Document::KelvoMaterialType::Color5);
}

// Each device decides by its own view of who holds what. A packet acts on figures that are free or
// held by its sender, and leaves another player's figures alone.
TEST_F(CollabClientTest, SelectionsAndDeletionsActOnlyOnWhatTheSenderMayHold) {
    Join();
    auto& peer2 = Peer();
    auto& peer3 = Peer();
    const int two = peer2.Client.LocalActorNumber();
    const int three = peer3.Client.LocalActorNumber();
    CreateFrom(peer3, PrimitiveRecord("held"));
    // Creation alone would already make player 3 the holder. Freeing the figure and taking it
    // again makes the hold come from the select packet.
    SendBytes(peer3, PacketCode::DeselectAllFigures, std::nullopt);
    SendFrom(peer3, PacketCode::SelectFigures, SelectFiguresTrigger{{"held"}});
    ASSERT_EQ(Figure("held")->SelectedByPlayerId, three);
    _creator->CreatePrimitive(PrimitiveRecord("free", {1, 0, 0}), false);

    // Names one held and one free figure. The packet is not refused as a whole: the free one is
    // taken and the held one is skipped.
    SendFrom(peer2, PacketCode::SelectFigures, SelectFiguresTrigger{{"held", "free"}});
    EXPECT_EQ(Figure("held")->SelectedByPlayerId, three) << "a held figure stays with its holder";
    EXPECT_EQ(Figure("free")->SelectedByPlayerId, two);

    SendFrom(peer2, PacketCode::DeleteFigures, DeleteFiguresTrigger{{"held"}});
    EXPECT_NE(Figure("held"), nullptr) << "player 2 does not hold it here";
    // Unlike the holder's transform further down, this one must neither move the figure nor free
    // it.
    SendFrom(peer2, PacketCode::TransformFigure,
             TransformFigureTrigger{"held", Location{4, 4, 4}, std::nullopt, std::nullopt});
    EXPECT_EQ(Figure("held")->SelectedByPlayerId, three) << "not taken from under its holder";
    EXPECT_NEAR(Figure("held")->GetTransform().Position().x, 0.0f, 1e-5f);

    // The same location as the refused packet, now from the holder: the figure moves to 4, scales
    // to 2 and is released afterwards.
    SendFrom(peer3, PacketCode::TransformFigure,
             TransformFigureTrigger{"held", Location{4, 4, 4}, ToRotation(Platform::IdentityQuaternion()), Scale{2, 2, 2}});
    EXPECT_FALSE(Figure("held")->Selected()) << "its holder's own replay frees it";
    EXPECT_TRUE(Platform::VectorsEqual(Figure("held")->GetTransform().Position(), Vector3(4.0f)));
    EXPECT_TRUE(Platform::VectorsEqual(Figure("held")->GetTransform().LocalScale(), Vector3(2.0f)));

    SendFrom(peer2, PacketCode::DeleteFigures, DeleteFiguresTrigger{{"free"}});
    Frames(1);
    EXPECT_EQ(Figure("free"), nullptr);
    EXPECT_EQ(_storage.Count(), 1u);
}

// A group packet carries only the group id and no list of figures, so the receiver applies it to
// whatever the sender holds at that moment.
TEST_F(CollabClientTest, GroupsFollowTheSendersSelectionAndAPlayerWhoLeavesFreesEverything) {
    Join();
    auto& peer = Peer();
    const int sender = peer.Client.LocalActorNumber();
    CreateFrom(peer, PrimitiveRecord("a"));
    SendFrom(peer, PacketCode::DuplicateFigures,
             DuplicateFiguresTrigger{{PackRecord(PrimitiveRecord("b", {1, 0, 0}))}, {}, {}});
    // The duplicate was added to the sender's selection and did not replace it. The grouping below
    // relies on both figures being in it.
    ASSERT_EQ(_storage.GetSelectedIds(sender), (std::vector<std::string>{"a", "b"}));
    const std::string group = "0d4c3a8e-5a41-4a4e-9a2b-7c7f3e0e1f10";
    SendFrom(peer, PacketCode::GroupStateFigures, GroupStateFiguresTrigger{group});
    EXPECT_EQ(Figure("a")->GroupId, group);
    EXPECT_EQ(Figure("b")->GroupId, group);
    // An empty group id dissolves the group of the selected figures.
    SendFrom(peer, PacketCode::GroupStateFigures, GroupStateFiguresTrigger{});
    EXPECT_FALSE(Figure("a")->Grouped());

    // No deselect is sent. The notice that the player has left must be enough to free both
    // figures, or they would stay locked for everyone.
    peer.Client.Disconnect();
    ASSERT_TRUE(FramesUntil([&] { return !Figure("a")->Selected() && !Figure("b")->Selected(); }));
    EXPECT_TRUE(_storage.GetSelected(sender).empty());
}

// A received position is a target that the pivot approaches frame by frame. Short frames must
// bring it closer, long ones must not carry it past, and a release must not leave the figures
// halfway.
TEST_F(CollabClientTest, RemotePivotsCloseInWithoutOvershootAndSettleWhereTheirHolderLeftThem) {
    Join();
    auto& peer = Peer();
    const int sender = peer.Client.LocalActorNumber();
    CreateFrom(peer, PrimitiveRecord("a"));
    Figures::FiguresContainer& pivot = _storage.GetContainer(sender);
    const Vector3 start = pivot.Position();
    SendFrom(peer, PacketCode::LocationRootOfFigures, LocationRootOfFiguresTrigger{Location{start.x + 1, start.y, start.z}});
    // Read after the send, since delivering the packet already took at least one frame in which
    // the pivot may have moved.
    const float before = pivot.Position().x;
    // By the factor named below, 2.8 for 0.35 s and so 8 per second, a frame of 0.05 s covers 0.4
    // of the remaining distance: closer, but not there.
    Frames(1, 0.05);
    EXPECT_GT(pivot.Position().x, before);
    EXPECT_LT(pivot.Position().x, start.x + 1.0f);
    Frames(1, 0.35);  // a factor of 2.8 unclamped would carry it 1.8 past its target
    EXPECT_LE(pivot.Position().x, start.x + 1.0f + 1e-5f);
    EXPECT_NEAR(pivot.Position().x, start.x + 1.0f, 1e-4f);

    // A final value still in flight when the holder lets go: the figure stands at it at once.
    SendFrom(peer, PacketCode::LocationRootOfFigures, LocationRootOfFiguresTrigger{Location{start.x + 3, start.y, start.z}});
    // Only the frames of the sends have passed since the new target, so the pivot is still on its
    // way. The release has to put it on the target first, or the figure would be left short of 3.
    SendBytes(peer, PacketCode::DeselectAllFigures, std::nullopt);
    // The figure stood at 0 with its pivot at start.x; the pivot's target is 3 further on.
    EXPECT_NEAR(Figure("a")->GetTransform().Position().x, 3.0f, 1e-4f);
    EXPECT_FALSE(Figure("a")->Selected());
    EXPECT_TRUE(Platform::VectorsEqual(pivot.Position(), Vector3(0.0f))) << "the pivot is reset to the origin";

    // A holder of nothing deselecting still resets its pivot.
    pivot.SetPosition({7, 7, 7});
    SendBytes(peer, PacketCode::DeselectAllFigures, std::nullopt);
    EXPECT_TRUE(Platform::VectorsEqual(pivot.Position(), Vector3(0.0f)));
}

// ---- the handshake -----------------------------------------------------------------------

TEST_F(CollabClientTest, TheMasterGivesARequesterAColourNobodyHas) {
    // The local player made the room and is its master, so it is the one that has to pick the
    // colour. Both peers get a known colour first, which makes the choice checkable.
    Join();
    auto& three = Peer();
    auto& asker = Peer();
    three.Client.SetPlayerProperties(three.Client.LocalActorNumber(),
                                     {{std::string(PlayerDefines::ColorKey), Rooms::PropertyValue{std::int32_t{3}}}});
    asker.Client.SetPlayerProperties(asker.Client.LocalActorNumber(),
                                     {{std::string(PlayerDefines::ColorKey), Rooms::PropertyValue{std::int32_t{7}}}});
    // Gives -2 for a player who is not listed, a value that matches none of the colours awaited
    // here.
    auto colorOf = [&](int actor) {
        for (const NetPlayer& p : NetClient::Instance()->GetPlayers())
            if (p.Id == actor) return p.ColorId;
        return -2;
    };
    // The master chooses from the properties it knows, so both colours must have reached it before
    // the request is sent.
    ASSERT_TRUE(FramesUntil([&] { return colorOf(three.Client.LocalActorNumber()) == 3 &&
                                         colorOf(asker.Client.LocalActorNumber()) == 7; }));
    std::vector<NetPlayer> updates;
    auto sub = _collab->OnPlayerUpdated.SubscribeScoped([&](const NetPlayer& p) { updates.push_back(p); });
    // Addressed to the master alone, as a real request is. The answer shows as a changed player
    // property and not as a packet to the asker, so the test waits for the colour to leave 7.
    asker.Client.RaiseEvent(static_cast<std::uint8_t>(PacketCode::SyncPlayerColorRequest), std::vector<std::uint8_t>{},
                            Rooms::Receivers::MasterClient, true);
    ASSERT_TRUE(FramesUntil([&] { return colorOf(asker.Client.LocalActorNumber()) != 7; }));
    const int given = colorOf(asker.Client.LocalActorNumber());
    // The colour must lie in 1 to 10 and be taken by no one. That rules out 3 and also the asker's
    // own 7.
    EXPECT_TRUE(given >= 1 && given <= 10 && given != 3 && given != 7) << given;
    ASSERT_TRUE(FramesUntil([&] { return !updates.empty(); }));
    EXPECT_EQ(updates.back().Id, asker.Client.LocalActorNumber()) << "relayed to the collaboration controller";
}

// The answer carries the id of the player who asked, so that another player who receives it can
// tell it is not meant for them.
TEST_F(CollabClientTest, TheMasterAnswersASceneRequestWithItsFiguresAddressedToTheRequester) {
    Join();
    auto& joiner = Peer();
    _creator->CreatePrimitive(PrimitiveRecord("a"), false);
    _creator->CreatePrimitive(PrimitiveRecord("b", {1, 0, 0}), false);
    joiner.Client.RaiseEvent(static_cast<std::uint8_t>(PacketCode::SyncSceneRequest), std::vector<std::uint8_t>{},
                             Rooms::Receivers::MasterClient, true);
    ASSERT_TRUE(FramesUntil([&] { return !Received(joiner, PacketCode::SyncScene).empty(); }));
    const auto trigger = PacketSerializer::AsPacket<SyncSceneTrigger>(*Received(joiner, PacketCode::SyncScene)[0].Data);
    EXPECT_EQ(trigger.PlayerId, joiner.Client.LocalActorNumber());
    const auto scene = UnpackRecord<Document::KelvoScene>(trigger.Scene);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->KelvoPrimitives.size(), 2u);
}

// A joiner gets the figures Bob holds where his pivot is taking them, and his pivot with them: his
// next value is absolute and must find the pivot where it is on every other device.
TEST_F(CollabClientTest, TheMasterSendsEachHoldersPivotSettledWithTheFiguresOnIt) {
    Join();
    auto& bob = Peer();
    auto& joiner = Peer();
    const int holder = bob.Client.LocalActorNumber();
    CreateFrom(bob, PrimitiveRecord("a", {1, 0, 0}));
    // Where the figure sits relative to its holder's pivot. The distance stays the same as the
    // pivot moves, so it predicts where the captured figure must be.
    const Vector3 offset = Figure("a")->GetTransform().Position() - _storage.GetContainer(holder).Position();
    // Sets a target that the pivot has not reached when the request comes in. The answer has to be
    // taken with the pivot at 5, because that is where it ends up on the other devices.
    SendFrom(bob, PacketCode::LocationRootOfFigures, LocationRootOfFiguresTrigger{Location{5, 0, 0}});
    joiner.Client.RaiseEvent(static_cast<std::uint8_t>(PacketCode::SyncSceneRequest), std::vector<std::uint8_t>{},
                             Rooms::Receivers::MasterClient, true);
    ASSERT_TRUE(FramesUntil([&] { return !Received(joiner, PacketCode::SyncScene).empty(); }));

    const auto trigger = PacketSerializer::AsPacket<SyncSceneTrigger>(*Received(joiner, PacketCode::SyncScene)[0].Data);
    ASSERT_EQ(trigger.Pivots.size(), 1u) << "one holder, one pivot";
    const PlayerPivot& pivot = trigger.Pivots[0];
    EXPECT_EQ(pivot.PlayerId, holder);
    EXPECT_EQ(pivot.Location, (Location{5, 0, 0})) << "not a point on the way there";
    ASSERT_TRUE(pivot.Rotation && pivot.Scale);
    EXPECT_EQ(pivot.Scale, (Scale{1, 1, 1}));
    const auto scene = UnpackRecord<Document::KelvoScene>(trigger.Scene);
    ASSERT_TRUE(scene && scene->KelvoPrimitives.size() == 1);
    // The position is stored as three numbers. The expected point is the pivot's target plus the
    // offset measured before the move, not the place where the figure is currently drawn.
    const auto& at = scene->KelvoPrimitives[0].Transform.LocalPosition;
    EXPECT_LT(glm::length(Vector3(at[0], at[1], at[2]) - (Vector3(5, 0, 0) + offset)), 1e-4f)
        << "the figure is captured on its pivot";
}

class CollabJoinerTest : public CollabClientTest {
protected:
    // A peer made the room, so it is the master client; the local player joins it.
    void SetUp() override {
        // The base set-up has to come first, since it starts the server that the peer connects to.
        CollabClientTest::SetUp();
        // Made without Peer(), whose wait looks at the local player's list of the room. The local
        // player has not joined any room yet.
        _peers.push_back(std::make_unique<RecordingClient>(_server->Address()));
        ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peers.back(), "team"));
        Join();
        ASSERT_FALSE(NetClient::Instance()->IsMasterClient());
    }
    // The peer that made the room. It returns the same client after that peer has left, when
    // another player is the master.
    RecordingClient& Master() { return *_peers.front(); }
    // Builds the bytes of a scene addressed to one player, with free primitives p0, p1 and so on
    // at x = 0, 1 and so on, and sketches s0, s1 and so on. It carries no pivots.
    Bytes SceneFor(int playerId, int primitives, int sketches) {
        Document::KelvoScene scene;
        for (int i = 0; i < primitives; ++i)
            scene.KelvoPrimitives.push_back(PrimitiveRecord("p" + std::to_string(i), {float(i), 0, 0}));
        for (int i = 0; i < sketches; ++i) {
            auto sketch = Figures::Testing::FlatRecord<Document::KelvoSketchObject>("s" + std::to_string(i), true);
            scene.KelvoSketches.push_back(sketch);
        }
        return PacketSerializer::AsBytes(SyncSceneTrigger{playerId, PackRecord(scene)});
    }
};

TEST_F(CollabJoinerTest, TheRequestedSceneFromTheMasterIsBuiltWithoutUndoEntries) {
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    EXPECT_TRUE(_collab->IsAwaitingScene());
    // The addressee is one number too high, so this answer belongs to someone else. It must leave
    // the wait open, as the accepted scene after it shows.
    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId() + 1, 1, 0));
    EXPECT_EQ(_storage.Count(), 0u) << "a scene for another player is ignored";
    // Two primitives and one sketch make the 3 figures counted next.
    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 2, 1));
    EXPECT_EQ(_storage.Count(), 3u);
    EXPECT_EQ(_history.Creations, 0u);
    EXPECT_FALSE(_collab->IsAwaitingScene());

    // Once: a second copy of the answer would be laid on top.
    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 2, 1));
    EXPECT_EQ(_storage.Count(), 3u);
    EXPECT_EQ(LinesContaining("dropped packet 101 (SyncScene) from player " +
                              std::to_string(Master().Client.LocalActorNumber()) + ": no scene was asked for"),
              1u);
}

TEST_F(CollabJoinerTest, ASceneFromAPlayerWhoIsNotTheMasterIsRefused) {
    auto& other = Peer();
    _collab->SyncSceneRequest();
    // The scene was asked for and has the right addressee, so the sender is the only ground for
    // refusing it. The refusal does not end the wait, and the master's answer can still come.
    SendBytes(other, PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 2, 0));
    EXPECT_EQ(_storage.Count(), 0u);
    EXPECT_EQ(LinesContaining("from player " + std::to_string(other.Client.LocalActorNumber()) +
                              ": the sender is not the master client"),
              1u);
    EXPECT_TRUE(_collab->IsAwaitingScene());
}

TEST_F(CollabJoinerTest, ARejoinEmptiesTheSceneAndAsksTheMasterForItsOwn) {
    _creator->CreatePrimitive(PrimitiveRecord("stale"), false);
    std::vector<bool> relayed;
    auto sub = _collab->OnRoomReconnect.SubscribeScoped([&](bool ok) { relayed.push_back(ok); });
    // Calls the handler directly instead of breaking the connection. The local scene may be out of
    // date after an absence, so it is emptied and replaced by the master's.
    _collab->RoomReconnect(true);
    Frames(1);
    EXPECT_EQ(relayed, std::vector<bool>{true});
    EXPECT_EQ(_storage.Count(), 0u);
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 1, 0));
    EXPECT_NE(Figure("p0"), nullptr);
}

// Bob turned his pivot to 30° before this player joined and has sent 40° since, before the scene
// came: the figure he holds turns 10° further about his pivot, not 40° about the box around it.
TEST_F(CollabJoinerTest, AHoldersPivotComesWithTheSceneAndHisNewerValuesCarryOnFromIt) {
    // The held figure turns together with its pivot. The receiver therefore needs the pivot's
    // starting rotation with the scene; from a later absolute value alone it could not tell how
    // far to turn.
    auto& bob = Peer();
    const int holder = bob.Client.LocalActorNumber();
    Document::KelvoScene scene;
    auto held = PrimitiveRecord("held", {2, 0, 0});
    held.Transform.LocalRotation = {0, 30, 0};
    held.Selected = true;
    held.SelectedByPlayerId = holder;
    scene.KelvoPrimitives.push_back(held);
    const PlayerPivot pivot{holder, Location{1, 0, 0}, Rotation{0, 30, 0}, Scale{1, 1, 1}};
    _collab->SyncSceneRequest();

    const std::string refused = "dropped packet 101 (SyncScene) from player " +
                                std::to_string(Master().Client.LocalActorNumber()) + ": the pivot of player " +
                                std::to_string(holder) + " is scaled outside the pivot's range";
    // A pivot scaled to 0 makes the whole scene be refused before anything is built, so no figures
    // are left behind and the good copy sent next is still accepted.
    PlayerPivot flattened = pivot;
    flattened.Scale = Scale{0, 0, 0};
    SendFrom(Master(), PacketCode::SyncScene, SyncSceneTrigger{_collab->PlayerId(), PackRecord(scene), {flattened}});
    EXPECT_EQ(LinesContaining(refused), 1u);
    EXPECT_EQ(_storage.Count(), 0u);
    EXPECT_TRUE(_collab->IsAwaitingScene()) << "a refused scene is no answer";

    // Arrives before the scene and is kept until the scene is built. Applied then, it takes the
    // pivot from 30° to 40°.
    SendFrom(bob, PacketCode::RotationRootOfFigures, RotationRootOfFiguresTrigger{Rotation{0, 40, 0}});
    SendFrom(Master(), PacketCode::SyncScene, SyncSceneTrigger{_collab->PlayerId(), PackRecord(scene), {pivot}});
    ASSERT_NE(Figure("held"), nullptr);
    ASSERT_EQ(Figure("held")->SelectedByPlayerId, holder);
    // Releasing the figure settles the pivot on its target at once, so the final pose can be
    // checked without waiting for the movement.
    SendBytes(bob, PacketCode::DeselectAllFigures, std::nullopt);

    const auto& transform = Figure("held")->GetTransform();
    // The figure at x = 2 is 1 away from the pivot at x = 1. Turning that arm by 10° puts it at
    // about x = 1.985, with z about 0.174 away from 0, and its own rotation goes from 30° to 40°.
    const Vector3 expected = Vector3(1, 0, 0) + Platform::EulerToQuaternion({0, 10, 0}) * Vector3(1, 0, 0);
    EXPECT_LT(glm::length(transform.Position() - expected), 1e-4f);
    EXPECT_NEAR(transform.EulerAngles().y, 40.0f, 1e-3f);
    EXPECT_TRUE(Platform::VectorsEqual(transform.LossyScale(), Vector3(1.0f)));
}

// The master leaves before it answers a joiner: the request goes again to the next master, whose
// scene is taken; when the joiner is the next master itself, it stops waiting.
TEST_F(CollabJoinerTest, ASceneTheMasterLeftUnansweredIsAskedOfTheNextMaster) {
    auto& next = Peer();  // joined after this player: a higher number, so not the next master
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    // The request has arrived but gets no answer. With the first player gone, the local one has
    // the lowest number left and becomes the master itself.
    Master().Client.Disconnect();
    ASSERT_TRUE(FramesUntil([&] { return NetClient::Instance()->IsMasterClient(); }));
    EXPECT_FALSE(_collab->IsAwaitingScene()) << "nobody else holds a scene to give";
    EXPECT_TRUE(Received(next, PacketCode::SyncSceneRequest).empty());
}

// Bob edits while the master's answer to the joiner is on its way: the master took its scene
// before his edit, and the edit reaches the joiner before the scene, where the figure is not yet.
// It is applied once the scene is built; an edit from before the request is not applied twice.
TEST_F(CollabJoinerTest, EditsThatOvertakeTheSceneAreAppliedOnceItIsBuilt) {
    auto& bob = Peer();
    // Sent before the request, so it is dispatched at once and dropped with a log line because p0
    // does not exist. A later scene from the master already contains such an edit.
    SendFrom(bob, PacketCode::SetMaterial, SetMaterialTrigger{"p0", Document::KelvoMaterialType::Color2});
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    Frames(3);
    // From here on the client is waiting for a scene, so packets are held back instead of being
    // dropped for a missing figure. They are applied in order after the scene is built.
    SendFrom(bob, PacketCode::SetMaterial, SetMaterialTrigger{"p0", Document::KelvoMaterialType::Color3});
    SendFrom(bob, PacketCode::TransformFigure, TransformFigureTrigger{"p0", Location{5, 0, 0}, std::nullopt, std::nullopt});
    EXPECT_EQ(_storage.Count(), 0u);

    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 1, 0));
    ASSERT_NE(Figure("p0"), nullptr);
    EXPECT_EQ(Figure("p0")->MaterialType, Document::KelvoMaterialType::Color3);
    EXPECT_NEAR(Figure("p0")->GetTransform().Position().x, 5.0f, 1e-5f);
    // Exactly one line, from the first edit. Had the two later edits been tried before the scene,
    // the material change would have logged a second one.
    EXPECT_EQ(LinesContaining("(SetMaterial) from player " + std::to_string(bob.Client.LocalActorNumber()) + ": no figure p0"),
              1u) << "only the edit from before the request finds no figure";
}

// Bob takes a figure and leaves while the scene is on its way: held back with his packets, his
// leaving still comes after them, so the figure ends free here as it does for the others.
TEST_F(CollabJoinerTest, APlayerWhoTookAFigureAndLeftBeforeTheSceneArrivedHoldsNothing) {
    auto& bob = Peer();
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    Frames(3);
    SendFrom(bob, PacketCode::SelectFigures, SelectFiguresTrigger{{"p0"}});
    bob.Client.Disconnect();
    // Two players remain, the master and the local one, so the leaving is known here before the
    // scene arrives.
    ASSERT_TRUE(FramesUntil([&] { return NetClient::Instance()->GetPlayers().size() == 2; }));

    // The scene brings p0 free. The held-back selection then gives it to Bob and his leaving frees
    // it again; in the other order, it would stay held by someone who is gone.
    SendBytes(Master(), PacketCode::SyncScene, SceneFor(_collab->PlayerId(), 1, 0));
    ASSERT_NE(Figure("p0"), nullptr);
    EXPECT_FALSE(Figure("p0")->Selected()) << "held by player " << Figure("p0")->SelectedByPlayerId << ", who left";
}

// A slow answer lands while the joiner is already at work: its own figures and its grip on them
// stay as they are; of the figures that came with the scene, only those held by a present other
// player stay held.
TEST_F(CollabJoinerTest, WhatTheJoinerMadeAndHoldsBeforeTheSceneArrivedStaysItsOwn) {
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SyncSceneRequest).empty(); }));
    const int self = _collab->PlayerId();
    const int master = Master().Client.LocalActorNumber();
    // Made and taken while the answer is still due. Neither the scene nor its list of holders may
    // overwrite this.
    ASSERT_NE(_creator->CreatePrimitive(PrimitiveRecord("mine", {3, 0, 0}), false), nullptr);
    _storage.SetSelectedHard(self, {"mine"});
    ASSERT_EQ(Figure("mine")->SelectedByPlayerId, self);

    Document::KelvoScene scene;
    // Makes a record that already names its holder, as the master would have captured it.
    const auto heldBy = [](std::string id, int holder, float x) {
        auto record = PrimitiveRecord(id, {x, 0, 0});
        record.Selected = true;
        record.SelectedByPlayerId = holder;
        return record;
    };
    // One figure for each kind of holder: this player from an earlier stay, the master who is
    // present, and number 99, who is not in the room. Only the hold of the master may survive.
    scene.KelvoPrimitives = {heldBy("earlier", self, 0), heldBy("masters", master, 1), heldBy("gone", 99, 2)};
    // The master's copy of a figure this player made meanwhile is older than the player's own.
    scene.KelvoPrimitives.push_back(PrimitiveRecord("mine", {7, 0, 0}));
    // The scene also has its own copy of "mine" at x = 7. The local one at x = 3 must win, and
    // there must be no second figure with the same id.
    SendBytes(Master(), PacketCode::SyncScene, PacketSerializer::AsBytes(SyncSceneTrigger{self, PackRecord(scene)}));

    ASSERT_NE(Figure("mine"), nullptr);
    EXPECT_EQ(Figure("mine")->SelectedByPlayerId, self) << "taken from the player in the middle of its edit";
    EXPECT_NEAR(Figure("mine")->GetTransform().Position().x, 3.0f, 1e-5f);
    EXPECT_FALSE(Figure("earlier")->Selected()) << "held by this player's earlier stay";
    EXPECT_FALSE(Figure("gone")->Selected()) << "held by a player who is not here";
    EXPECT_EQ(Figure("masters")->SelectedByPlayerId, master);

    // The master is told what this player holds now, not that it holds nothing.
    ASSERT_TRUE(FramesUntil([&] { return !Received(Master(), PacketCode::SelectFigures).empty(); }));
    const auto told = PacketSerializer::AsPacket<SelectFiguresTrigger>(*Received(Master(), PacketCode::SelectFigures)[0].Data);
    EXPECT_EQ(told.FiguresIds, std::vector<std::string>{"mine"});
    // A deselect would make the master free "mine" while this player is still working on it.
    EXPECT_TRUE(Received(Master(), PacketCode::DeselectAllFigures).empty());
}

// Here the local player is third in line, so after the first leaves there is someone else to ask.
// Both open requests, for the scene and for a colour, must be sent again.
TEST_F(CollabClientTest, ASceneAndColourTheMasterLeftUnansweredGoToTheNewMaster) {
    // Two players before this one: when the first leaves, the second is the master.
    _peers.push_back(std::make_unique<RecordingClient>(_server->Address()));
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peers.back(), "team"));
    _peers.push_back(std::make_unique<RecordingClient>(_server->Address()));
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peers.back(), "team"));
    Join();
    auto& first = *_peers[0];
    auto& second = *_peers[1];
    _collab->SyncPlayerColorRequest();
    _collab->SyncSceneRequest();
    ASSERT_TRUE(FramesUntil([&] { return !Received(first, PacketCode::SyncSceneRequest).empty(); }));
    // Checked without a wait of its own: the colour was asked for first and packets of one sender
    // keep their order, so it must be there once the scene request is.
    ASSERT_FALSE(Received(first, PacketCode::SyncPlayerColorRequest).empty());
    first.Client.Disconnect();
    ASSERT_TRUE(FramesUntil([&] { return !Received(second, PacketCode::SyncSceneRequest).empty(); }))
        << "the new master was never asked: the joiner would wait for ever with an empty scene";
    EXPECT_FALSE(Received(second, PacketCode::SyncPlayerColorRequest).empty())
        << "nor for its colour: it would show in no colour of its own";
    Document::KelvoScene scene;
    scene.KelvoPrimitives.push_back(PrimitiveRecord("p0"));
    // The scene is taken from the second player, which shows that the client checks the sender
    // against the present master and not the one it first asked.
    SendBytes(second, PacketCode::SyncScene, PacketSerializer::AsBytes(SyncSceneTrigger{_collab->PlayerId(), PackRecord(scene)}));
    EXPECT_NE(Figure("p0"), nullptr);
    EXPECT_FALSE(_collab->IsAwaitingScene());
}

TEST_F(CollabClientTest, TheCreatorOfTheRoomAnswersItsOwnSceneRequestAndWaitsForNothing) {
    Join();
    ASSERT_TRUE(NetClient::Instance()->IsMasterClient());
    // The request goes to the master, and that is the player itself. It already has the room's
    // scene, so the wait must end without any scene arriving.
    _collab->SyncSceneRequest();
    EXPECT_TRUE(FramesUntil([&] { return !_collab->IsAwaitingScene(); }))
        << "its answer goes to the others only: it would wait for ever";
}

TEST_F(CollabClientTest, ARejoinThatFindsItselfMasterKeepsTheScene) {
    Join();
    _creator->CreatePrimitive(PrimitiveRecord("mine"), false);
    ASSERT_TRUE(NetClient::Instance()->IsMasterClient());
    // The same call empties the scene of a joiner. A master has no one to fetch a scene from, and
    // its copy may be the only one left, so it is kept.
    _collab->RoomReconnect(true);
    Frames(1);
    EXPECT_NE(Figure("mine"), nullptr) << "answering itself would have emptied the room's scene";
    EXPECT_FALSE(_collab->IsAwaitingScene());
}

TEST_F(CollabClientTest, StartPlayersAndRoomEventsAreRelayed) {
    Join();
    std::vector<NetPlayer> started;
    std::vector<int> entered, left;
    // The three subscriptions last as long as these variables, to the end of the test, so the
    // vectors they fill are declared before them.
    auto s1 = _collab->OnStartPlayersReceived.SubscribeScoped([&](const std::vector<NetPlayer>& p) { started = p; });
    auto s2 = _collab->OnPlayerInRoomEntered.SubscribeScoped([&](const NetPlayer& p) { entered.push_back(p.Id); });
    auto s3 = _collab->OnPlayerRoomLeft.SubscribeScoped([&](const NetPlayer& p) { left.push_back(p.Id); });
    _collab->InitializePlayers();
    // Checked with no frame in between, so the list of players has to be handed out during the
    // call itself. Alone in the room, the local player is the whole list.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Id, _collab->PlayerId());
    auto& peer = Peer();
    const int id = peer.Client.LocalActorNumber();
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    // The whole list is compared, so a player announced twice would fail here as well.
    EXPECT_EQ(entered, std::vector<int>{id});
    peer.Client.Disconnect();
    ASSERT_TRUE(FramesUntil([&] { return !left.empty(); }));
    EXPECT_EQ(left, std::vector<int>{id});
}

}  // namespace
}  // namespace Kelvo3D::Collab
