#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "collab/packets/PacketSerializer.h"
#include "collab/sync/CollabClient.h"
#include "designer/FiguresManager.h"
#include "figures/FigureColors.h"
#include "platform/ui/Text.h"
#include "platform/host/Log.h"
#include "services/rooms/RoomServer.h"
#include "shell/Application.h"
#include "shell/scenes/SceneInitializers.h"
#include "tests/services/rooms/RoomTestSupport.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using Collab::PacketCode;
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
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    auto* net = Collab::NetClient::Instance();
    auto connect = net->ConnectToMasterServer();
    ASSERT_TRUE(RunUntil([&] { return connect.IsDone(); }) && connect.Result());
    auto join = net->JoinOrCreateRoom("team", false);
    ASSERT_TRUE(RunUntil([&] { return join.IsDone(); }) && join.Result());
    _peer = std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address());
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(*_peer, "team"));
    ASSERT_TRUE(RunUntil([&] { return net->GetPlayers().size() == 2; }));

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

}  // namespace
}  // namespace Kelvo3D::Shell
