/*
 * Drives the collaboration panel as a user would, clicking and typing at widget paths in a real
 * Designer window, and checks what is shown, saved and reported. The path runs from the start step
 * through the player name to either the new team step or the join step. The fixture records the
 * panel's events in vectors and a counter, which the tests compare afterwards. Steps fade in and
 * out, so a test lets frames pass after changing step before it reads the next one. The last tests
 * cover the player list, the display of peers' names and the viewer's connection field.
 */
#include "ui/collaboration/CollaborationPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appservices/PrefStorage.h"
#include "figures/FigureColors.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/collaboration/CollaborationConnectionPanel.h"
#include "ui/collaboration/CollaborationPart.h"
#include "ui/collaboration/PeerText.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::Testing {
namespace {

using AppServices::PrefStorage;
using Platform::UiDriver;

constexpr const char* PANEL = "MainWindow/CollaborationPanel";
// Seconds per frame. Settle's seven frames make 0.7 s, which is what carries it past a half-second
// fade; a shorter frame would need more of them.
constexpr double FRAME = 0.1;

// The helpers below nest on this one, one for each step's container, so Start("BtnNewTeam")
// becomes "MainWindow/CollaborationPanel/Card/CollaborateContainer/BtnNewTeam".
std::string Card(const std::string& below) { return std::string(PANEL) + "/Card/" + below; }
std::string Start(const std::string& w) { return Card("CollaborateContainer/" + w); }
std::string Name(const std::string& w) { return Card("PlayerNameContainer/" + w); }
std::string NewTeam(const std::string& w) { return Card("NewTeamContainer/" + w); }
std::string Join(const std::string& w) { return Card("JoinCreationContainer/" + w); }
// Rows share the name RoomItem and are told apart by a zero-based position, so RoomPath(1) is the
// second row and matches panel->RoomItems()[1].
std::string RoomPath(int i) { return Join("ScrlrctJoinCreation/Viewport/Content/RoomItem[" + std::to_string(i) + "]"); }

// A Designer window with the collaboration part only, in a host with its own preferences.
class CollaborationPanelTest : public ::testing::Test {
protected:
    CollaborationPanelTest() {
        Platform::Log::SetConsoleEnabled(false);
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{_folder.Path(), _folder.Path() / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        // Parts are registered on the class, not on a window, so the list is emptied before the
        // one part is added. Both steps come before RegisterResource and Get, which produce the
        // window.
        DesignerWindow::ClearParts();
        AddCollaborationPart();
        DesignerWindow::RegisterResource();
        window = &UiManager::Get<DesignerWindow>();
        Tick();
        panel = &window->Panel<CollaborationPanel>();
        // The three handlers only record. A test can therefore check the order and the number of
        // reports as well as their values.
        created = panel->OnCreateAndJoinTeam.SubscribeScoped([this](bool isPrivate) { creates.push_back(isPrivate); });
        joined = panel->OnJoinTeam.SubscribeScoped([this](const std::pair<std::string, bool>& j) { joins.push_back(j); });
        closed = panel->OnCloseClicked.SubscribeScoped([this] { ++closes; });
    }
    // Takes the host down before any member is destroyed. Left to the reverse order of
    // declaration, the subscriptions and the recorded vectors would go first.
    ~CollaborationPanelTest() override { _host.reset(); }

    void Tick(int frames = 1) { StepFrames(*_host, FRAME, frames); }
    // Past every half-second fade.
    void Settle() { Tick(7); }
    void Show() {
        panel->SetActive(true);
        Settle();
    }
    static bool Interactable(const std::string& path) {
        return UiDriver::Require(path).GetComponent<Platform::Button>()->IsInteractable();
    }
    // Replaces the whole text at once, so an empty string clears the field.
    static void Type(const std::string& path, const std::string& text) {
        auto* field = UiDriver::Require(path).GetComponent<Platform::InputField>();
        field->SetText(text);
    }
    // Types a name on the way because the name step's button cannot be pressed while its field is
    // empty. As a side effect "Ada" ends up as the typed player name.
    void WalkToJoinStep() {
        Show();
        UiDriver::Click(Start("BtnJoinTeam"));
        Settle();
        Type(Name("InptfldPlayerName"), "Ada");
        UiDriver::Click(Name("BtnPlayerNameCreate"));
        Settle();
    }
    // Gives the names in the order of RoomItems and passes over null entries, so a row that is
    // gone cannot crash the comparison.
    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        for (const auto& item : panel->RoomItems())
            if (item) names.push_back(item->RoomName());
        return names;
    }

    // Declared before _host, which is given its path, and so destroyed after it.
    TemporaryFolder _folder{"kelvo-collab-panel"};
    std::unique_ptr<Platform::Host> _host;
    // Neither pointer owns anything; both are set in the constructor from references that the
    // window manager and the window hand out.
    DesignerWindow* window = nullptr;
    CollaborationPanel* panel = nullptr;
    std::vector<bool> creates;
    std::vector<std::pair<std::string, bool>> joins;
    int closes = 0;
    // The handlers capture this, so the subscriptions are members and end with the fixture.
    Platform::ScopedSubscription created, joined, closed;
};

TEST_F(CollaborationPanelTest, ShownItStartsAtTheStartStepWithTheSavedNames) {
    // The window was built in the constructor, before these names were saved, so the panel has to
    // pick them up later than its own creation.
    PrefStorage::SetPlayerNameInRoom("Ada");
    PrefStorage::SetRoomName("atelier");
    EXPECT_FALSE(IsShown(PANEL));
    Show();
    EXPECT_TRUE(IsShown(Start("BtnNewTeam")));
    EXPECT_FALSE(IsShown(Card("PlayerNameContainer")));
    EXPECT_FALSE(IsShown(Card("NewTeamContainer")));
    EXPECT_FALSE(IsShown(Card("JoinCreationContainer")));
    // Both fields lie in steps that are still hidden. Require finds them all the same, and their
    // text is in place before the step opens.
    EXPECT_EQ(UiDriver::Require(Name("InptfldPlayerName")).GetComponent<Platform::InputField>()->GetText(), "Ada");
    EXPECT_EQ(UiDriver::Require(NewTeam("InptfldNewTeam")).GetComponent<Platform::InputField>()->GetText(), "atelier");
}

TEST_F(CollaborationPanelTest, TheNewTeamPathSavesBothNamesAndReportsThePrivateToggle) {
    Show();
    UiDriver::Click(Start("BtnNewTeam"));
    Settle();
    EXPECT_FALSE(IsShown(Card("CollaborateContainer")));
    ASSERT_TRUE(IsShown(Name("InptfldPlayerName")));
    Type(Name("InptfldPlayerName"), "");
    // Read with no frame in between, so the button has to follow the change of text itself rather
    // than a later update.
    EXPECT_FALSE(Interactable(Name("BtnPlayerNameCreate")));
    Type(Name("InptfldPlayerName"), "Grace");
    EXPECT_TRUE(Interactable(Name("BtnPlayerNameCreate")));
    UiDriver::Click(Name("BtnPlayerNameCreate"));
    Settle();
    EXPECT_EQ(PrefStorage::PlayerNameInRoom(), "Grace");
    ASSERT_TRUE(IsShown(NewTeam("InptfldNewTeam")));
    EXPECT_FALSE(IsShown(Card("PlayerNameContainer")));

    Type(NewTeam("InptfldNewTeam"), "");
    EXPECT_FALSE(Interactable(NewTeam("BtnNewTeamCreate")));
    Type(NewTeam("InptfldNewTeam"), "studio");
    // One click is enough to get true reported below, so the toggle starts switched off.
    UiDriver::Click(NewTeam("TglPrivateTeam"));
    UiDriver::Click(NewTeam("BtnNewTeamCreate"));
    EXPECT_EQ(PrefStorage::RoomName(), "studio");
    // Comparing the whole vector also proves that the button reported exactly once.
    EXPECT_EQ(creates, std::vector<bool>{true});
}

TEST_F(CollaborationPanelTest, ADisabledButtonIsDrawnInTheDisabledColours) {
    Show();
    UiDriver::Click(Start("BtnNewTeam"));
    Settle();
    Type(Name("InptfldPlayerName"), "");
    // The references are kept across the next change of text, so the same button and label are
    // seen going into the disabled colours and coming back out.
    const auto& button = *UiDriver::Require(Name("BtnPlayerNameCreate")).GetComponent<Platform::Button>();
    const auto& label = *UiDriver::Require(Name("BtnPlayerNameCreate/Label")).GetComponent<Platform::Text>();
    EXPECT_EQ(button.TargetGraphic->Color, panel->GetParts().NoInteractableButtonColor);
    EXPECT_EQ(label.Color, panel->GetParts().NoInteractableButtonTextColor);
    Type(Name("InptfldPlayerName"), "x");
    EXPECT_EQ(button.TargetGraphic->Color, Platform::Vector4(1.0f));
    EXPECT_EQ(label.Color, Platform::Vector4(1.0f));
}

TEST_F(CollaborationPanelTest, AListedTeamAndATypedPrivateTeamExcludeEachOther) {
    WalkToJoinStep();
    ASSERT_TRUE(IsShown(Join("BtnJoinCreationPrivateTeam")));
    EXPECT_FALSE(IsShown(Join("PrivateTeam")));
    // Nothing is picked or typed yet, and joining needs one of the two.
    EXPECT_FALSE(Interactable(Join("BtnJoinCreationJoin")));
    panel->UpdateRoomsNames({"red", "blue"});
    Tick();

    UiDriver::Click(RoomPath(1));
    EXPECT_TRUE(panel->RoomItems()[1]->IsSelected());
    EXPECT_TRUE(Interactable(Join("BtnJoinCreationJoin")));

    // Opening the typed field must drop the pick of "blue"; otherwise two different teams would be
    // chosen at once.
    UiDriver::Click(Join("BtnJoinCreationPrivateTeam"));
    EXPECT_TRUE(IsShown(Join("PrivateTeam/InptfldJoinCreationPrivateTeam")));
    EXPECT_FALSE(IsShown(Join("BtnJoinCreationPrivateTeam")));
    EXPECT_FALSE(panel->RoomItems()[1]->IsSelected());
    Type(Join("PrivateTeam/InptfldJoinCreationPrivateTeam"), "secret");
    Tick();
    EXPECT_TRUE(Interactable(Join("BtnJoinCreationJoin")));
    // Joining leaves the panel open, which lets the test change its mind and join a second time.
    UiDriver::Click(Join("BtnJoinCreationJoin"));

    // Picking a listed Team hides the typed name again, and the pick wins over what was typed.
    UiDriver::Click(RoomPath(0));
    EXPECT_FALSE(IsShown(Join("PrivateTeam")));
    EXPECT_TRUE(IsShown(Join("BtnJoinCreationPrivateTeam")));
    UiDriver::Click(Join("BtnJoinCreationJoin"));
    // The flag is true for a team picked from the list and false for a typed one, so the receiver
    // can tell the two apart.
    EXPECT_EQ(joins, (std::vector<std::pair<std::string, bool>>{{"secret", false}, {"red", true}}));
}

TEST_F(CollaborationPanelTest, RoomListUpdatesDropWhatWentAndKeepTheSelection) {
    struct Case {
        const char* Name;
        std::vector<std::string> First, Then, Expected;
    };
    // In the first case "b" and "c" are neighbours and both go, which catches a loop that steps
    // over the entry after a removed one. In the second, "a" keeps its place although the new list
    // puts "c" before it, and "c" and "b" follow in their given order.
    const Case cases[] = {
        {"two adjacent go", {"a", "b", "c", "d"}, {"a", "d"}, {"a", "d"}},
        {"new ones appended in order", {"a"}, {"c", "a", "b"}, {"a", "c", "b"}},
        {"all go", {"a", "b"}, {}, {}},
    };
    WalkToJoinStep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Empties the list first so that no row or selection of the previous case carries over.
        panel->UpdateRoomsNames({});
        Tick();
        panel->UpdateRoomsNames(c.First);
        Tick();
        UiDriver::Click(RoomPath(0));
        panel->UpdateRoomsNames(c.Then);
        Tick();
        EXPECT_EQ(ListedNames(), c.Expected);
        // Counts the widgets too, since a row dropped from RoomItems could still be left behind in
        // the scroll content.
        EXPECT_EQ(Platform::FindWidget(Join("ScrlrctJoinCreation/Viewport/Content"))->ChildCount(), c.Expected.size());
        // Row 0 was clicked, so its selection is checked only if that row survived. The test for
        // empty comes first because the last case has no row to index.
        if (!c.Expected.empty() && c.Expected[0] == c.First[0]) {
            EXPECT_TRUE(panel->RoomItems()[0]->IsSelected());
        }
    }
}

TEST_F(CollaborationPanelTest, ClosingHidesThePanelForgetsTheListAndReports) {
    struct Case {
        const char* Name;
        std::string Button;
        bool ToJoinStep;
    };
    const Case cases[] = {{"corner", Card("BtnClose"), false},
                          {"name cancel", Name("BtnPlayerNameCancel"), false},
                          {"join back", Join("BtnJoinCreationBack"), true}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.ToJoinStep) {
            // The back button belongs to the join step, so this case has to walk there. It is also
            // the one that fills the list, and so the one that shows the list being forgotten.
            WalkToJoinStep();
            panel->UpdateRoomsNames({"kept?"});
        } else {
            Show();
            UiDriver::Click(Start("BtnNewTeam"));
            Settle();
        }
        UiDriver::Click(c.Button);
        // No frames pass after the click, so the panel must be gone at once and not fade out.
        EXPECT_FALSE(IsShown(PANEL));
        // Counts across the cases, giving 1, 2 and 3. The SetActive(false) that ends a case must
        // therefore not report a close of its own.
        EXPECT_EQ(closes, ++expected);
        EXPECT_TRUE(panel->RoomItems().empty());
        // Shown again, it is back at the start.
        Show();
        EXPECT_TRUE(IsShown(Card("CollaborateContainer")));
        EXPECT_FALSE(IsShown(Card("PlayerNameContainer")));
        panel->SetActive(false);
        Tick();
    }
}

TEST_F(CollaborationPanelTest, APlayerReportedTwiceIsOneRowUpdatedInPlace) {
    auto& players = window->Panel<CollabNetPlayersPanel>();
    Figures::FigureColors::AddPlayerColor(2, 1);
    players.AddCollabPlayerItem({.Id = 2, .Name = "Ada", .ColorId = 1});
    players.AddCollabPlayerItem({.Id = 3, .Name = "Lin", .ColorId = -1});
    Tick();
    const std::string row0 = "MainWindow/CollabNetPlayersPanel/Players/Player[0]";
    EXPECT_EQ(TextAt(row0), "Ada");
    EXPECT_EQ(Platform::FindWidget(row0)->GetComponent<Platform::Text>()->Color, Figures::FigureColors::GetSelectionColor(2));

    Figures::FigureColors::AddPlayerColor(2, 4);
    // Same Id with a new name and colour: the row is matched by Id, so the count stays at 2 and
    // the player remains at position 0.
    players.AddCollabPlayerItem({.Id = 2, .Name = "Ada L.", .ColorId = 4});
    Tick();
    EXPECT_EQ(players.ItemCount(), 2u);
    EXPECT_EQ(TextAt(row0), "Ada L.");
    EXPECT_EQ(Platform::FindWidget(row0)->GetComponent<Platform::Text>()->Color, Figures::FigureColors::GetSelectionColor(2));
    EXPECT_NE(Figures::FigureColors::GetSelectionColor(2), Figures::FigureColors::GetSelectionColor(3));

    // Removal goes by Id alone, as neither the empty name nor the colour matches what is listed
    // for player 2.
    players.RemoveCollabPlayerItem({.Id = 2, .Name = "", .ColorId = -1});
    players.RemoveCollabPlayerItem({.Id = 9, .Name = "", .ColorId = -1});  // never listed: nothing happens
    Tick(2);
    EXPECT_EQ(players.ItemCount(), 1u);
    // Lin was the second row and moves up to position 0 once Ada's row is gone.
    EXPECT_EQ(TextAt(row0), "Lin");
}

TEST_F(CollaborationPanelTest, PeersTextIsShownWithoutControlsAndBounded) {
    struct Case {
        const char* Name;
        std::string Given, Shown;
    };
    const std::string longName(100, 'w');
    // Control characters are dropped but the printable rest of an escape sequence stays, hence
    // "[31m". The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD. A name of 100 letters is cut
    // to 31 plus an ellipsis, 32 characters together.
    const Case cases[] = {
        {"plain", "Ada", "Ada"},
        {"line breaks and escapes", "Ada\n\r\x1b[31mX\t", "Ada[31mX"},
        {"bidi override", "Ada\xE2\x80\xAEnimda", "Adanimda"},
        {"malformed UTF-8", "A\xff", "A\xEF\xBF\xBD"},
        {"too long", longName, std::string(31, 'w') + "\xE2\x80\xA6"},
    };
    auto& players = window->Panel<CollabNetPlayersPanel>();
    WalkToJoinStep();
    std::vector<std::string> roomNames;
    for (const Case& c : cases) roomNames.push_back(c.Given);
    panel->UpdateRoomsNames(roomNames);
    // Each player needs an Id of its own, because a repeated one would update a row instead of
    // adding one.
    int id = 10;
    for (const Case& c : cases) players.AddCollabPlayerItem({.Id = id++, .Name = c.Given, .ColorId = -1});
    Tick();
    // Rows were added in the order of the cases, so one index serves the function itself, the
    // player list and the room list.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(SafePeerText(cases[i].Given), cases[i].Shown);
        EXPECT_EQ(TextAt("MainWindow/CollabNetPlayersPanel/Players/Player[" + std::to_string(i) + "]"), cases[i].Shown);
        EXPECT_EQ(TextAt(RoomPath(static_cast<int>(i)) + "/Label"), cases[i].Shown);
        // The join still asks for the room the lobby named.
        EXPECT_EQ(panel->RoomItems()[i]->RoomName(), cases[i].Given);
    }
}

TEST_F(CollaborationPanelTest, TheViewerFieldSavesOnlyANonEmptyName) {
    PrefStorage::SetRoomName("saved");
    auto& connection = BuildViewerMenuCanvas();
    Tick();
    int clicks = 0;
    // Declared after clicks, so the subscription ends before the counter it refers to.
    auto click = connection.OnClick.SubscribeScoped([&] { ++clicks; });
    EXPECT_EQ(UiDriver::Require("ViewerMenu/Card/InputField").GetComponent<Platform::InputField>()->GetText(), "saved");
    Type("ViewerMenu/Card/InputField", "");
    UiDriver::Click("ViewerMenu/Card/Button");
    EXPECT_EQ(PrefStorage::RoomName(), "saved");
    Type("ViewerMenu/Card/InputField", "gallery");
    UiDriver::Click("ViewerMenu/Card/Button");
    EXPECT_EQ(PrefStorage::RoomName(), "gallery");
    // Both clicks are reported, the one with the empty field included; an empty name stops only
    // the saving.
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
