// The Team controllers against a real room server on loopback, with the application's scenes
// (start-up steps recorded) so that the Designer really loads and unloads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "platform/host/Screen.h"
#include "platform/ui/WidgetBuilder.h"
#include "services/rooms/RoomServer.h"
#include "tests/services/rooms/RoomTestSupport.h"
#include "tests/shell/AppFixture.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/collaboration/CollaborationPart.h"
#include "ui/controllers/CollaborationClientController.h"
#include "ui/controllers/CollaborationConnectionController.h"
#include "ui/controllers/CollaborationController.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using ::testing::Contains;
using Collab::NetClient;
using Controller::CollaborationClientController;

// Holds one running application, one room server on its own thread and the further clients a test
// asks for. The constructor starts the server, puts its address in the environment for NetClient
// and builds the panel. Tests then create the controller they check and run frames through
// FramesUntil, because the application does not advance by itself.
class TeamFlowsTest : public ::testing::Test {
protected:
    TeamFlowsTest() {
        Services::Rooms::RoomServerSettings settings;
        // Port 0 lets the system choose a free port, so runs side by side do not clash; Address()
        // is read afterwards to learn which one it was.
        settings.Listen = "127.0.0.1:0";
        settings.LobbyUpdateMs = 20;
        _server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        ::setenv(NetClient::ADDRESS_SETTING, _server->Server().Address().c_str(), 1);
        Platform::Screen::SetSize(1080, 1920);
        auto& canvas = Platform::SceneObject::Create("Canvas");
        Platform::WidgetBuilder::Stretch(canvas);
        panel = &UI::BuildCollaborationPanel(canvas);
        app.HostInstance.Tick(1.0 / 60.0);
    }
    ~TeamFlowsTest() override {
        ::unsetenv(NetClient::ADDRESS_SETTING);
        ::unsetenv(NetClient::TIMEOUT_SETTING);
    }

    // Frames until `done`, in real time too: the server answers from its own thread.
    bool FramesUntil(const std::function<bool()>& done) {
        // Ten seconds limits only a wait that fails; one that succeeds leaves as soon as `done`
        // holds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            app.HostInstance.Tick(1.0 / 60.0);
            // The clients from Other() are not part of the application's frame, so they are
            // serviced here, before `done` looks.
            for (auto& c : _others) c->Client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Reached only past the deadline: one last look, so a condition that came true during the
        // final sleep still counts.
        return done();
    }
    static bool Loading() { return UI::UiManager::LoadingWindow().RootEnabled(); }
    bool Logged(const std::string& line) const {
        for (const auto& l : app.Log.Lines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
    // The reference stays valid when more clients are added: the vector may move its pointers, but
    // each client keeps its place on the heap.
    Tests::Rooms::RecordingClient& Other() {
        _others.push_back(std::make_unique<Tests::Rooms::RecordingClient>(_server->Server().Address()));
        return *_others.back();
    }
    // The result is read only once the operation is done; if the wait runs out, && stops before
    // Result() and the answer is false.
    bool Connect() {
        auto connect = NetClient::Instance()->ConnectToMasterServer();
        return FramesUntil([&] { return connect.IsDone(); }) && connect.Result();
    }

    // Members are destroyed from the last to the first: the extra clients go before the server,
    // and the application goes after both.
    Testing::AppFixture app;
    std::unique_ptr<Services::Rooms::RoomServerThread> _server;
    std::vector<std::unique_ptr<Tests::Rooms::RecordingClient>> _others;
    UI::CollaborationPanel* panel = nullptr;
};

TEST_F(TeamFlowsTest, OpeningConnectsBehindTheLoadingWindowAndOnceConnectedShowsAtOnce) {
    Controller::CollaborationController controller(nullptr, *panel);
    controller.Open();
    EXPECT_TRUE(Loading());
    EXPECT_FALSE(panel->RootEnabled());
    ASSERT_TRUE(FramesUntil([&] { return panel->RootEnabled() && !Loading(); }));
    EXPECT_TRUE(NetClient::Instance()->IsConnected());

    panel->SetActive(false);
    // No frame runs between this call and the checks, so the panel has to appear inside Open()
    // itself.
    controller.Open();
    EXPECT_TRUE(panel->RootEnabled());
    EXPECT_FALSE(Loading());
}

TEST_F(TeamFlowsTest, AnUnreachableServiceIsLoggedAndThePanelStaysHidden) {
    _server.reset();  // nothing listens at the address any more
    ::setenv(NetClient::TIMEOUT_SETTING, "300", 1);
    // The timeout set above stays in the environment until the fixture's destructor removes it, so
    // it does not carry over to the next test.
    Controller::CollaborationController controller(nullptr, *panel);
    controller.Open();
    ASSERT_TRUE(FramesUntil([&] { return !Loading(); }));
    EXPECT_TRUE(Logged("Cannot connect to server"));
    EXPECT_FALSE(panel->RootEnabled());
}

TEST_F(TeamFlowsTest, JoiningAListedTeamThatWentIsLoggedAndThePanelStaysOpen) {
    Controller::CollaborationController controller(nullptr, *panel);
    ASSERT_TRUE(Connect());
    panel->SetActive(true);
    panel->OnJoinTeam.Raise({"gone", true});
    // The log line is part of the wait because a lowered overlay by itself does not tell a
    // finished flow from one that never began.
    ASSERT_TRUE(FramesUntil([&] { return !Loading() && Logged("Cannot join in room"); }));
    EXPECT_TRUE(panel->RootEnabled());
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
}

TEST_F(TeamFlowsTest, ATypedPrivateTeamThatDoesNotExistIsCreatedAndTheDesignerOpensInIt) {
    Controller::CollaborationController controller(nullptr, *panel);
    ASSERT_TRUE(Connect());
    panel->SetActive(true);
    panel->OnJoinTeam.Raise({"hideout", false});
    ASSERT_TRUE(FramesUntil([&] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && !Loading(); }));
    EXPECT_FALSE(panel->RootEnabled());
    std::string room;
    // Starts as false, so the true expected below has to come from the client.
    bool isPrivate = false;
    NetClient::Instance()->GetRoomParams(room, isPrivate);
    EXPECT_EQ(room, "hideout");
    EXPECT_TRUE(isPrivate);
}

// Creating from the Designer would otherwise join a room of that name and drop the scene on screen.
TEST_F(TeamFlowsTest, CreatingFromTheDesignerRefusesANameThatIsAlreadyATeam) {
    auto& other = Other();
    ASSERT_TRUE(Tests::Rooms::ConnectAndJoin(other, "taken"));
    Controller::CollaborationConnectionController controller(*panel, nullptr);
    ASSERT_TRUE(Connect());
    panel->SetActive(true);
    // The event below carries only a flag, so the name to create has to be in the stored
    // preferences before it is raised.
    AppServices::PrefStorage::SetRoomName("taken");
    panel->OnCreateAndJoinTeam.Raise(false);
    ASSERT_TRUE(FramesUntil([&] { return !Loading() && Logged("Cannot create and join in room"); }));
    EXPECT_TRUE(panel->RootEnabled());
    EXPECT_EQ(NetClient::Instance()->PlayerId(), -1);  // not in the room
}

// A failing step (here: no Designer to unload) must not leave the user behind the overlay.
TEST_F(TeamFlowsTest, AFailureInsideAFlowTakesTheLoadingWindowDown) {
    Controller::CollaborationConnectionController controller(*panel, nullptr);
    ASSERT_TRUE(Connect());
    panel->SetActive(true);
    panel->OnJoinTeam.Raise({"anywhere", false});
    ASSERT_TRUE(FramesUntil([&] { return Logged("joining a Team failed"); }));
    // Checked with no further frame: the overlay must already be down when the wait that saw the
    // log line returns.
    EXPECT_FALSE(Loading());
}

// The room as the in-Team controller hears it, raised by the test.
class RoomEvents : public Controller::CollabClientEvents {
public:
    void GetRoomParams(std::string& roomName, bool& isPrivate) const override {
        // The name holds a line break and the terminal sequence that clears the screen. None of
        // the dialog texts expected below contains the room's name, and they are compared exactly,
        // so a name that slipped into one would fail the test.
        roomName = "Studio\n\x1b[2J";
        isPrivate = true;
    }
    void BlockDisconnection() override { ++Blocked; }
    int Blocked = 0;
};

TEST_F(TeamFlowsTest, EachLossOfTheConnectionShowsItsDialog) {
    // One loss and the dialog it must bring up. An empty Second means that Cancel has to stay
    // hidden; for "slot expired" Apply reads "Home" and Cancel reads "Reconnect".
    struct Case {
        const char* Name;
        std::function<void(RoomEvents&)> Raise;
        std::string Header, Body, First, Second;
        bool Close;
    };
    const Case cases[] = {
        {"connection lost", [](RoomEvents& e) { e.OnDisconnectError.Raise(); }, "Reconnecting",
         "Please wait.\nYou are trying to reconnect to the Team", "Home", "", false},
        {"room gone", [](RoomEvents& e) { e.OnNetError.Raise(Collab::NetError::GameDoesntExist); }, "Team is empty",
         "The Team appears to be empty.\nReturn to Home to create or join other teams", "Home", "", false},
        {"slot expired", [](RoomEvents& e) { e.OnNetError.Raise(Collab::NetError::UserDoesntExistInThisGame); },
         "Disconnected", "You have been disconnected.\nYou can try to reconnect or get back to Home", "Home", "Reconnect",
         false},
    };
    auto events = std::make_shared<RoomEvents>();
    CollaborationClientController controller(events, nullptr, nullptr);
    auto& modal = UI::UiManager::Get<UI::ModalWindow>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Raise(*events);
        app.HostInstance.Tick(1.0 / 60.0);
        const auto& parts = modal.Parts();
        ASSERT_TRUE(parts.Dialog->ActiveInHierarchy());
        EXPECT_EQ(parts.Header->Content, c.Header);
        EXPECT_EQ(parts.Body->Content, c.Body);
        EXPECT_EQ(parts.Apply->Label()->Content, c.First);
        EXPECT_EQ(parts.Cancel->Object().ActiveInHierarchy(), !c.Second.empty());
        if (!c.Second.empty()) {
            EXPECT_EQ(parts.Cancel->Label()->Content, c.Second);
        }
        EXPECT_EQ(parts.Close->Object().ActiveInHierarchy(), c.Close);
        // A retry that failed leaves it; a rejoin that worked closes it.
        events->OnRoomReconnect.Raise(false);
        app.HostInstance.Tick(1.0 / 60.0);
        EXPECT_TRUE(parts.Dialog->ActiveInHierarchy());
        // Also clears the way for the next case: its dialog has to come up anew and cannot be
        // mistaken for this one.
        events->OnRoomReconnect.Raise(true);
        app.HostInstance.Tick(1.0 / 60.0);
        EXPECT_FALSE(modal.RootEnabled() && parts.Dialog->ActiveInHierarchy());
    }
}

// Home while the automatic rejoin runs: the Designer's going alone would leave the retries on, and
// a ghost of this player would come back into the room.
TEST_F(TeamFlowsTest, HomeEndsTheAutomaticRejoin) {
    // Connection, room and Designer are set up one after the other, each finished before the next
    // begins, so that Home() has all three to take down.
    ASSERT_TRUE(Connect());
    auto join = NetClient::Instance()->JoinOrCreateRoom("team", false);
    ASSERT_TRUE(FramesUntil([&] { return join.IsDone(); }) && join.Result());
    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(FramesUntil([&] { return load.IsDone(); }));
    CollaborationClientController::Home();
    ASSERT_TRUE(FramesUntil([&] { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    EXPECT_FALSE(NetClient::Instance()->IsConnected());
    EXPECT_FALSE(NetClient::Instance()->IsReconnecting());
    // With no dashboard installed, nothing else would take the overlay down.
    EXPECT_FALSE(Loading());
    // Three retry intervals later it is still out of the room.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The condition is only the clock, so the result is ignored; the call keeps real time and
    // frames running together.
    FramesUntil([&] { return std::chrono::steady_clock::now() > until; });
    // Adds 400/60, about 6.7 seconds of frame time, without waiting for it. Together with the 300
    // ms of real time above, a retry timed by either clock gets its chance to show.
    for (int i = 0; i < 400; ++i) app.HostInstance.Tick(1.0 / 60.0);
    EXPECT_FALSE(NetClient::Instance()->IsConnected());
}

}  // namespace
}  // namespace Kelvo3D::Shell
