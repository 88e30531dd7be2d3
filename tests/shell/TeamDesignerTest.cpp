#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "collab/packets/PacketSerializer.h"
#include "collab/packets/RecordArchive.h"
#include "collab/sync/CollabClient.h"
#include "designer/FiguresManager.h"
#include "figures/FigureColors.h"
#include "history/UndoRedoStack.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/host/Log.h"
#include "platform/ui/UiDriver.h"
#include "services/rooms/RoomServer.h"
#include "shell/Application.h"
#include "shell/scenes/SceneInitializers.h"
#include "shell/script/ScriptParser.h"
#include "shell/script/ScriptRunner.h"
#include "shell/DesignerControllers.h"
#include "shell/DesignerScene.h"
#include "tests/figures/FigureTestSupport.h"
#include "tests/services/rooms/RoomTestSupport.h"
#include "ui/controllers/CollaborationClientController.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using Collab::NetClient;
using Collab::PacketCode;
using Controller::CollaborationClientController;
namespace Rooms = Platform::Rooms;

// The whole application in a Team: a real room server on loopback, the local Designer and a
// plain library client as the other player.
class TeamDesignerTest : public ::testing::Test {
protected:
    TeamDesignerTest() : _host(Platform::HostOptions{KELVO_SOURCE_DIR "/data", {}}) {
        Platform::Log::SetConsoleEnabled(false);
        InstallApplication(_host);
        Services::Rooms::RoomServerSettings settings;
        settings.Listen = "127.0.0.1:0";
        _server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        ::setenv(Collab::NetClient::ADDRESS_SETTING, _server->Server().Address().c_str(), 1);
    }
    ~TeamDesignerTest() override {
        _host.Quit();
        ::unsetenv(Collab::NetClient::ADDRESS_SETTING);
    }

    template <typename Predicate>
    bool RunUntil(Predicate done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && !done()) {
            _host.Tick(1.0 / 60.0);
            if (_peer) _peer->Client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The local player makes the room "team" from the dashboard and the peer joins it.
    void MakeTeamWithPeer() {
        _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
        auto* net = Collab::NetClient::Instance();
        auto connect = net->ConnectToMasterServer();
        ASSERT_TRUE(RunUntil([&] { return connect.IsDone(); }) && connect.Result());
        auto join = net->JoinOrCreateRoom("team", false);
        ASSERT_TRUE(RunUntil([&] { return join.IsDone(); }) && join.Result());
        _peer = std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address());
        ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peer, "team"));
        ASSERT_TRUE(RunUntil([&] { return net->GetPlayers().size() == 2; }));
    }
    std::vector<Tests::Rooms::ReceivedEvent> Received(PacketCode code) const {
        std::vector<Tests::Rooms::ReceivedEvent> events;
        for (const auto& e : _peer->Events)
            if (e.Code == static_cast<std::uint8_t>(code)) events.push_back(e);
        return events;
    }

    Platform::CapturingLogSink _log;
    Platform::Host _host;
    std::unique_ptr<Services::Rooms::RoomServerThread> _server;
    std::unique_ptr<Tests::Rooms::RecordingClient> _peer;
};

TEST_F(TeamDesignerTest, TheDesignerInATeamSendsThroughTheSyncClientAndAsksForColourAndScene) {
    ASSERT_NO_FATAL_FAILURE(MakeTeamWithPeer());
    auto* net = Collab::NetClient::Instance();

    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    load.Result();
    auto* manager = _host.FindObjectOfType<Designer::FiguresManager>();
    auto* collab = _host.FindObjectOfType<Collab::CollabClient>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(collab, nullptr);
    EXPECT_TRUE(collab->IsInitialized());
    EXPECT_EQ(&manager->Sync(), collab);
    EXPECT_EQ(manager->LocalPlayerId(), net->PlayerId());

    // The join handshake: the local player is the master, so it gives itself a colour and sends
    // the (empty) scene addressed to itself, which the other player leaves alone.
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& p : net->GetPlayers())
            if (p.Id == net->PlayerId()) return p.ColorId >= 1 && p.ColorId <= 10;
        return false;
    }));
    ASSERT_TRUE(RunUntil([&] { return !Received(PacketCode::SyncScene).empty(); }));
    const auto answer = Collab::PacketSerializer::AsPacket<Collab::SyncSceneTrigger>(*Received(PacketCode::SyncScene)[0].Data);
    EXPECT_EQ(answer.PlayerId, net->PlayerId());

    // A figure made in the Designer and its undo both reach the other player: the creator's
    // figures and the history were handed the sync client, not the offline sink.
    ASSERT_TRUE(RunUntil([&] { return !manager->IsLoadingScene(); }));
    auto& cube = manager->FigureCreator()->CreateDefaultPrimitive(manager->LocalPlayerId(),
                                                                  Document::KelvoPrimitiveType::Cube, {0, -0.45f, 1});
    const std::string id = cube.Id;
    manager->History()->Undo();
    ASSERT_TRUE(RunUntil([&] { return !Received(PacketCode::DeleteFigures).empty(); }));
    const auto deleted =
        Collab::PacketSerializer::AsPacket<Collab::DeleteFiguresTrigger>(*Received(PacketCode::DeleteFigures)[0].Data);
    EXPECT_EQ(deleted.FiguresIds, std::vector<std::string>{id});

    // Leaving the Designer leaves the room.
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    ASSERT_TRUE(RunUntil([&] { return unload.IsDone(); }));
    EXPECT_TRUE(RunUntil([&] { return !net->IsConnected(); }));
}

// The script's stand-in for placing a primitive creates as the primitive buttons do: the earlier
// selection let go and both told to the other player, who would otherwise never see the figure.
TEST_F(TeamDesignerTest, AScriptsAddedPrimitiveReachesTheOtherPlayer) {
    ASSERT_NO_FATAL_FAILURE(MakeTeamWithPeer());
    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    load.Result();
    auto* manager = _host.FindObjectOfType<Designer::FiguresManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !manager->IsLoadingScene(); }));

    ScriptRunner runner(_host);
    runner.Run(ScriptParser::Parse("device 0 0 0 0 -0.45 1.2\nwait 3\nadd-primitive cube 0.5 0.5\n"
                                   "add-primitive sphere 0.45 0.55\n"));
    ASSERT_TRUE(RunUntil([&] { return Received(PacketCode::CreatePrimitive).size() == 2; }));
    std::vector<std::string> sent;
    for (const auto& e : Received(PacketCode::CreatePrimitive)) {
        const auto trigger = Collab::PacketSerializer::AsPacket<Collab::CreatePrimitiveTrigger>(*e.Data);
        const auto record = Collab::UnpackRecord<Document::KelvoPrimitiveObject>(trigger.PrimitiveObject);
        ASSERT_TRUE(record);
        sent.push_back(record->Id);
    }
    std::vector<std::string> made;
    for (auto* figure : manager->FiguresStorage()->GetFigures()) made.push_back(figure->Id);
    EXPECT_EQ(sent, made);
    EXPECT_EQ(Received(PacketCode::DeselectAllFigures).size(), 1u) << "the first cube, before the sphere";
    EXPECT_EQ(manager->FiguresStorage()->GetSelectedIds(manager->LocalPlayerId()), std::vector<std::string>{made.back()});
}

// The other player made the room, so it is the master client and answers the colour request; the
// list shows the local player in the colour it was given, not the default one.
TEST_F(TeamDesignerTest, ThePlayerListShowsTheColourTheMasterClientGave) {
    constexpr std::int32_t GIVEN = 7;
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    _peer = std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address());
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peer, "team"));
    auto* net = Collab::NetClient::Instance();
    auto connect = net->ConnectToMasterServer();
    ASSERT_TRUE(RunUntil([&] { return connect.IsDone(); }) && connect.Result());
    auto join = net->JoinRoom("team");
    ASSERT_TRUE(RunUntil([&] { return join.IsDone(); }) && join.Result());
    ASSERT_FALSE(net->IsMasterClient());

    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    load.Result();
    ASSERT_TRUE(RunUntil([&] { return !Received(PacketCode::SyncPlayerColorRequest).empty(); }));
    EXPECT_EQ(Received(PacketCode::SyncPlayerColorRequest)[0].Sender, net->PlayerId());
    _peer->Client.SetPlayerProperties(
        net->PlayerId(), {{std::string(Collab::PlayerDefines::ColorKey), Rooms::PropertyValue{GIVEN}}});

    auto* panel = UI::UiManager::Get<UI::DesignerWindow>().FindPanel<UI::CollabNetPlayersPanel>();
    ASSERT_NE(panel, nullptr);
    const Platform::Vector4 given = *Figures::FigureColors::ColorOf(GIVEN);
    ASSERT_NE(given, Figures::FigureColors::DEFAULT_SELECTION_COLOR);
    // Both players have a row; the local one turns to the given colour once the property arrives.
    const auto rowsInGivenColour = [&] {
        int count = 0;
        Platform::SceneObject* rows = panel->Object().Find("Players");
        for (std::size_t i = 0; rows && i < rows->ChildCount(); ++i)
            if (auto* text = rows->Child(i).GetComponent<Platform::Text>(); text && text->Color == given) ++count;
        return count;
    };
    EXPECT_TRUE(RunUntil([&] { return panel->ItemCount() == 2 && rowsInGivenColour() == 1; }));
    EXPECT_TRUE(panel->Object().ActiveInHierarchy());
    EXPECT_EQ(Figures::FigureColors::GetSelectionColor(net->PlayerId()), given);
}

// The viewer enters from its own menu, asks the master client for the room's scene and nothing
// else, and shows what comes back, with no history to undo it.
TEST_F(TeamDesignerTest, TheViewerAsksTheMasterClientForTheSceneOnlyAndShowsIt) {
    _peer = std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address());
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peer, "watched"));
    _host.LoadSceneNow("1_viewer_menu", Platform::LoadSceneMode::Single);
    _host.Tick(1.0 / 60.0);
    Platform::UiDriver::Require("ViewerMenu/Card/InputField").GetComponent<Platform::InputField>()->SetText("watched");
    Platform::UiDriver::Click("ViewerMenu/Card/Button");
    ASSERT_TRUE(RunUntil([&] { return !Received(PacketCode::SyncSceneRequest).empty(); }));
    ASSERT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::ViewerDesigner));
    auto* net = NetClient::Instance();
    EXPECT_EQ(Received(PacketCode::SyncSceneRequest)[0].Sender, net->PlayerId());
    EXPECT_FALSE(net->IsMasterClient());
    auto* state = _host.FindObjectOfType<DesignerSceneState>();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->Undo().IsEnabled());

    Document::KelvoScene scene;
    auto cube = Figures::Testing::FlatRecord<Document::KelvoPrimitiveObject>("watched-cube", true);
    cube.KelvoPrimitiveType = Document::KelvoPrimitiveType::Cube;
    cube.Transform.LocalPosition = {0.25f, 0.0f, 1.0f};
    scene.KelvoPrimitives.push_back(cube);
    const auto answer = Collab::PacketSerializer::AsBytes(Collab::SyncSceneTrigger{net->PlayerId(), Collab::PackRecord(scene)});
    _peer->Client.RaiseEvent(static_cast<std::uint8_t>(PacketCode::SyncScene), std::span<const std::uint8_t>(answer),
                             Rooms::Receivers::Others, true);
    ASSERT_TRUE(RunUntil([&] { return state->Storage().GetFigure("watched-cube") != nullptr; }));
    EXPECT_EQ(state->Storage().Count(), 1u);
    EXPECT_EQ(state->Undo().UndoCount(), 0);
    // The colour request would have come before the scene request on the same reliable channel.
    EXPECT_TRUE(Received(PacketCode::SyncPlayerColorRequest).empty());
}

// The Designer reaches the server through a relay that can cut it off. Times are short, yet long
// enough that a busy machine does not drop the other player by mistake: the client gives up on a
// silent server after 1.5 s, the server on the client after 1 s, a player's slot outlives its
// connection by 1.5 s and an empty room goes at once.
class TeamReconnectTest : public TeamDesignerTest {
protected:
    TeamReconnectTest() {
        Services::Rooms::RoomServerSettings settings;
        settings.Listen = "127.0.0.1:0";
        settings.LobbyUpdateMs = 20;
        settings.PeerTimeoutMs = 1000;
        settings.MaxPlayerTtlMs = 1500;
        settings.MaxEmptyRoomTtlMs = 50;
        _server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        _relay = std::make_unique<Tests::Rooms::UdpRelay>(_server->Server().Port(), Tests::Rooms::UdpRelay::Faults{});
        ::setenv(NetClient::ADDRESS_SETTING, _relay->Address().c_str(), 1);
        ::setenv(NetClient::TIMEOUT_SETTING, "1500", 1);
    }
    ~TeamReconnectTest() override { ::unsetenv(NetClient::TIMEOUT_SETTING); }

    static DesignerInit* Designer() { return Platform::Host::Current().FindObjectOfType<DesignerInit>(true); }
    static CollaborationClientController* TeamClient() {
        auto* init = Designer();
        auto* controllers = init ? init->Object().GetComponent<DesignerControllers>() : nullptr;
        return controllers ? controllers->TeamClient() : nullptr;
    }
    static bool Loading() { return UI::UiManager::LoadingWindow().RootEnabled(); }
    static std::string DialogHeader() {
        auto& modal = UI::UiManager::Get<UI::ModalWindow>();
        const auto& parts = modal.Parts();
        if (!modal.RootEnabled() || !parts.Dialog->ActiveInHierarchy()) return "";
        return parts.Header->Content;
    }

    std::unique_ptr<Tests::Rooms::UdpRelay> _relay;
};

// Cut off until its slot in the room expired, the player is offered Reconnect. While the room
// lasts, Reconnect brings the Designer back in that room without leaving it in between; once the
// room has gone, it says so.
TEST_F(TeamReconnectTest, ReconnectReloadsTheDesignerInTheSameRoomOrSaysItFailed) {
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    struct Case {
        const char* Name;
        bool RoomStays;
    };
    const Case cases[] = {{"the room is still there", true}, {"the room has gone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string room = c.RoomStays ? "stays" : "goes";
        // The other player keeps the room alive and watches who comes and goes.
        _peer = std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address());
        auto& other = *_peer;
        ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, room));
        auto connect = NetClient::Instance()->ConnectToMasterServer();
        ASSERT_TRUE(RunUntil([&] { return connect.IsDone(); }) && connect.Result());
        auto join = NetClient::Instance()->JoinRoom(room);
        ASSERT_TRUE(RunUntil([&] { return join.IsDone(); }) && join.Result());
        auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
        ASSERT_TRUE(RunUntil([&] { return load.IsDone() && TeamClient(); }));
        const Platform::Ref<DesignerInit> first(Designer());
        const std::int32_t before = NetClient::Instance()->PlayerId();

        _relay->Cut(true);
        ASSERT_TRUE(RunUntil([&] { return DialogHeader() == CollaborationClientController::RECONNECTING_HEADER; }));
        ASSERT_TRUE(RunUntil([&] {
            for (const auto& [actor, inactive] : other.LeftPlayers)
                if (actor == before && !inactive) return true;
            return false;
        }));
        _relay->Cut(false);
        ASSERT_TRUE(RunUntil([&] { return DialogHeader() == CollaborationClientController::DISCONNECTED_HEADER; }));
        if (!c.RoomStays) {
            other.Client.Disconnect();
            ASSERT_TRUE(RunUntil([&] { return _server->Server().Snapshot().Rooms == 0; }));
        }
        const std::size_t entered = other.Entered.size();
        Platform::UiDriver::Click("ModalWindow/Root/Dialog/Button2");  // "Reconnect"

        if (c.RoomStays) {
            ASSERT_TRUE(RunUntil([&] { return !first && Designer() && TeamClient() && !Loading(); }));
            const std::int32_t after = NetClient::Instance()->PlayerId();
            EXPECT_TRUE(IsInTeamRoom());
            std::string name;
            bool isPrivate = true;
            NetClient::Instance()->GetRoomParams(name, isPrivate);
            EXPECT_EQ(name, room);
            // The reload did not leave the room: the other player saw this one come back, once,
            // and never go again.
            ASSERT_TRUE(RunUntil([&] { return other.Entered.size() == entered + 1; }));
            EXPECT_EQ(other.Entered.back(), after);
            for (const auto& [actor, inactive] : other.LeftPlayers) EXPECT_NE(actor, after);
            EXPECT_EQ(DialogHeader(), "");
        } else {
            ASSERT_TRUE(RunUntil(
                [&] { return DialogHeader() == CollaborationClientController::RECONNECT_FAILED_HEADER && !Loading(); }))
                << "shown: '" << DialogHeader() << "'";
            const auto& parts = UI::UiManager::Get<UI::ModalWindow>().Parts();
            EXPECT_EQ(parts.Header->Content, "Reconnection failed");
            EXPECT_FALSE(parts.Body->Object().ActiveInHierarchy());
            EXPECT_EQ(parts.Apply->Label()->Content, "Home");
            EXPECT_FALSE(parts.Cancel->Object().ActiveInHierarchy());
            EXPECT_TRUE(parts.Close->Object().ActiveInHierarchy());
            EXPECT_TRUE(first && Designer() == first.Get());  // nothing was reloaded
        }

        // Home ends the case: the Designer goes and the service is left.
        CollaborationClientController::Home();
        ASSERT_TRUE(RunUntil([&] { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && !Loading(); }));
        UI::UiManager::Get<UI::ModalWindow>().CloseWindow();
        ASSERT_TRUE(RunUntil([&] { return !NetClient::Instance()->IsConnected(); }));
    }
}

}  // namespace
}  // namespace Kelvo3D::Shell
