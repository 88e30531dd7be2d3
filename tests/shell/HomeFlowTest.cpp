// From the first start to the dashboard, on the application as it runs: the embedded cloud core
// on a scratch data home (never the user's), the sign-in window, the dashboard and its tiles.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "appservices/EmailUtility.h"
#include "appservices/PrefStorage.h"
#include "appservices/ReachabilityProbe.h"
#include "appservices/ScenesManager.h"
#include "cloud/EmailProvider.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoSceneApi.h"
#include "cloud/KelvoStorage.h"
#include "designer/FiguresManager.h"
#include "designer/KelvoSceneManager.h"
#include "designer/PreviewRenderer.h"
#include "document/KelvoSceneApi.h"
#include "document/KelvoSceneParser.h"
#include "platform/desktop/NativeFileDialog.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchScreenKeyboardWrapper.h"
#include "platform/ui/UiDriver.h"
#include "shell/Application.h"
#include "shell/DesignerControllers.h"
#include "shell/MainControllers.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/controllers/DesignerMenuController.h"
#include "ui/designer_menu/DesignerMenuView.h"
#include "ui/designer_window/DesignerWindow.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/navigation_drawer/NavigationDrawer.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/webview/WebViewPanel.h"
#include "appservices/FeedbackApi.h"
#include "platform/ui/InputField.h"
#include "tests/platform/desktop/StandInChooser.h"
#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::Shell {
namespace {

using Cloud::AuthViewType;
using Platform::UiDriver;
using UI::UiManager;

// Paths into the one modal window that the whole app shares. Whichever dialog is up shows its text
// here, so a check on these paths tells dialogs apart by their wording and needs the frames that
// let the new text appear.
constexpr const char* DIALOG_HEADER = "ModalWindow/Root/Dialog/Header";
constexpr const char* DIALOG_BODY = "ModalWindow/Root/Dialog/Body";

// The path must name the widget that carries the text itself, since the component is used without
// a null check: for a button that is its "/Label" child, not the button.
std::string TextOf(const char* path) { return UiDriver::Require(path).GetComponent<Platform::Text>()->Content; }

// Fixture that runs the application inside the test process and drives it by hand: nothing moves
// unless the test ticks the host. StartDevice boots it, a sign-in helper brings up the dashboard,
// RunUntil waits for work done on other threads, and Step passes a fixed number of frames for
// animations and input. Each test has its own scratch folder, so saved scenes and sessions do not
// reach the next one, while a restart within a test finds them again.
class HomeFlowTest : public ::testing::Test {
protected:
    // The environment is process-wide and has to be in place before StartDevice creates a host.
    // The base constructor runs ahead of a derived fixture's constructor body and SetUp, so those
    // may already rely on it. The final 1 replaces a value inherited from the shell.
    HomeFlowTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The session, the preferences and the embedded cloud all live in the scratch folder.
        ::setenv("KELVO_DATA_HOME", _folder.Path().c_str(), 1);
        // A desktop's real file dialog never pops up under a test run from a desktop session.
        ::setenv(Platform::NativeFileDialog::SETTING, "none", 1);
    }
    // The host goes first, while the environment still points at the scratch folder; unsetting the
    // variables earlier would let the shutdown see the user's own data home. The members follow
    // after this body, so the folder outlives the host.
    ~HomeFlowTest() override {
        StopDevice();
        ::unsetenv("KELVO_DATA_HOME");
        // Runs for tests that never called UseRelay too, which is harmless because unsetting a
        // name that is not set does nothing.
        for (const char* name : RELAY_SETTINGS) ::unsetenv(name);
        ::unsetenv("PRIVACY_POLICY_LINK");
        ::unsetenv(Platform::NativeFileDialog::SETTING);
    }

    // Holds the same eight names that UseRelay sets. A setting added there has to be added here as
    // well, or it stays in the environment for the tests that run later in the same process.
    static constexpr const char* RELAY_SETTINGS[] = {"EXPORT_SMTP_HOST",     "KELVO_SMTP_PORT",   "SENDER_MAIL_ADDRESS",
                                                     "SENDER_MAIL_PASSWORD", "KELVO_SMTP_CA_FILE", "EXPORT_SENDER_ADDRESS",
                                                     "SUPPORT_MAIL",         "KELVO_SMTP_TIMEOUT"};
    // The app's mail (export and feedback) goes through the test's relay.
    void UseRelay(const Tests::SmtpTestRelay& relay) {
        ::setenv("EXPORT_SMTP_HOST", "127.0.0.1", 1);
        ::setenv("KELVO_SMTP_PORT", std::to_string(relay.Port()).c_str(), 1);
        ::setenv("SENDER_MAIL_ADDRESS", Tests::SmtpTestRelay::USER, 1);
        ::setenv("SENDER_MAIL_PASSWORD", Tests::SmtpTestRelay::PASSWORD, 1);
        ::setenv("KELVO_SMTP_CA_FILE", relay.CaFile().c_str(), 1);
        ::setenv("EXPORT_SENDER_ADDRESS", "no-reply@kelvo.test", 1);
        ::setenv("SUPPORT_MAIL", "support@kelvo.test", 1);
        ::setenv("KELVO_SMTP_TIMEOUT", "15", 1);
    }

    // A start of the app on this device (a restart when one ran before).
    void StartDevice(bool decide = true) {
        // Lets a test call StartDevice twice to act out a restart: the old host is shut down
        // before the new one exists, and the scratch folder with its session and preferences
        // stays.
        StopDevice();
        // The preferences file lies in the scratch folder as well, so a second start in the same
        // test reads what the first one wrote.
        _host = std::make_unique<Platform::Host>(
            Platform::HostOptions{KELVO_SOURCE_DIR "/data", _folder.Path() / "preferences.json"});
        // Portrait, and the size that fixed touch coordinates in these tests count on, such as the
        // drag at y = 1400 that runs to x = 900.
        Platform::Screen::SetSize(1080, 1920);
        InstallApplication(*_host);
        // Set before the scene is loaded, because startup runs from that load. With false the app
        // does not pick a first screen itself, and the test goes on through ContinueAsGuest or a
        // sign-up; with true it chooses between onboarding and the dashboard.
        MainControllers::SetSignInDecisionAtStart(decide);
        _host->LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
        auto* init = _host->FindObjectOfType<MainInit>();
        ASSERT_NE(init, nullptr);
        // A failing ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on with its next line.
        ASSERT_TRUE(RunUntil([&] { return init->State() == MainInit::StartupState::Completed; }));
    }
    void StopDevice() {
        // Makes the call repeatable: StartDevice, a test body and the destructor can all stop the
        // device, and the later calls find no host and return.
        if (!_host) return;
        _host->Quit();
        _host.reset();
    }

    // Frames of 1/60 s until `done`; the cloud answers on its own threads, so the bound is wall time.
    template <typename Predicate>
    bool RunUntil(Predicate done, double seconds = 30.0) {
        // The limit is in real seconds on a clock that does not jump when the system time is set.
        // App time is separate: each pass adds 1/60 s however long it really took, so many more
        // app seconds than 30 may go by before the limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            _host->Tick(1.0 / 60.0);
            std::this_thread::yield();
        }
        // Asked once more after the loop, so a condition met by the very last tick still counts.
        // It also means the predicate runs again after it succeeded, so it must stay true and may
        // not have effects that hurt when repeated.
        return done();
    }
    // For waits whose length is known in app time, such as a drawer sliding: 40 frames are two
    // thirds of an app second. It gives other threads no time to answer; use RunUntil for those.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) _host->Tick(1.0 / 60.0);
    }
    // Turns an asynchronous call into a plain one by ticking the host until the task is done and
    // then moving the result out. It may be used inside a RunUntil predicate, as CloudList is,
    // because predicates run between ticks and not within one.
    template <typename T>
    T Finish(Platform::Task<T> task) {
        // EXPECT and not ASSERT, since a fatal assertion can only return from a function without a
        // result.
        EXPECT_TRUE(RunUntil([&] { return task.IsDone(); }));
        return std::move(task).Result();
    }

    bool Loading() { return UiManager::LoadingWindow().RootEnabled(); }
    // The window may not have been built yet, in which case the lookup gives null; that counts as
    // no dialog, so the helper can be polled from the first frame on.
    bool DialogShown() {
        auto* root = Platform::FindWidget("ModalWindow/Root");
        return root && root->ActiveSelf();
    }
    // Asked of UiManager on each call instead of being kept in a member, since StartDevice can
    // replace the host in the middle of a test.
    UI::DashboardView& Dashboard() { return UiManager::Get<UI::DashboardView>(); }
    UI::AuthWindowComponent::AuthWindow& Auth() { return UiManager::Get<UI::AuthWindowComponent::AuthWindow>(); }

    void ContinueAsGuest() {
        // Goes straight to the agreement, past the intro that a user would see before it. The
        // frame that follows lets the view come up before its button is clicked.
        Auth().OpenView(AuthViewType::GuestUserAgreement);
        Step(1);
        UiDriver::Click("AuthWindow/GuestUserAgreementView/Card/BtnContinue");
        // Both conditions are needed: the dashboard can be enabled while the overlay still covers
        // it during the loading of its list.
        ASSERT_TRUE(RunUntil([&] { return Dashboard().RootEnabled() && !Loading(); }));
    }

    // A scene saved to the user's cloud space as the Designer saves one, with a picture.
    std::string SaveScene(const std::string& name) {
        Document::KelvoScene scene;
        // Numbered per test: the first saved scene is "scene-1", the second "scene-2". Distinct
        // ids matter because a scene saved under an id already in use would not add to the list.
        scene.Id = "scene-" + std::to_string(++_saved);
        scene.Title = name;
        // The width of 64 is what the dashboard's list test later expects of the loaded preview,
        // so the two have to change together.
        Platform::RgbaImage picture(64, 48);
        // Four bytes make a pixel and the last is its alpha: indexes 3, 7, 11 and so on get 255,
        // the others 90, which gives an opaque dark grey.
        for (std::size_t i = 0; i < picture.Rgba.size(); ++i) picture.Rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 90);
        // Writes through the scene interface and bypasses the dashboard, which therefore shows the
        // new tile only after Reshow. Finish waits for the answer, so scenes saved one after
        // another reach the cloud in that order.
        Finish(Document::KelvoSceneApi::Current().SaveKelvoScene(scene.Id, name, Document::KelvoSceneParser::Serialize(scene),
                                                                 Platform::EncodeJpeg(picture, 75)));
        return scene.Id;
    }
    // Makes a new request each time and runs frames until it is answered, so the state of the app
    // may have moved on when it returns.
    std::vector<Document::KelvoSceneData> CloudList() { return Finish(Designer::KelvoSceneManager::GetAllKelvoScenes()); }
    // Shows the dashboard again (as coming home does) and waits for its list and previews.
    void Reshow() {
        // The dashboard reads its list when it is shown, hence the switch off and on. Waiting for
        // the preview count to reach 0 as well lets a test look at the tiles' pictures right away.
        Dashboard().SetActive(false);
        Dashboard().SetActive(true);
        ASSERT_TRUE(RunUntil([&] { return !Loading() && Dashboard().RunningPreviewLoads() == 0; }));
    }
    // The index counts saved scenes from 0 and matches the order of Dashboard().Elements(). The
    // tile for a new scene has its own name, NewScene, and is not counted.
    std::string TilePath(std::size_t index) {
        return "DashboardView/ScrollRect/Viewport/Content/Tile[" + std::to_string(index) + "]";
    }
    // Turns seconds into frames: 0.6 becomes 36 and 0.3 becomes 18. The tests rely on the limit
    // for a long press lying between the two, so 0.6 enters edit mode and 0.3 counts as a tap. The
    // last frame lets the tile act on the release.
    void Hold(const std::string& path, double seconds) {
        UiDriver::Press(path);
        Step(static_cast<int>(seconds * 60.0));
        UiDriver::Release(path);
        Step(1);
    }

    // Declared first so that it is destroyed last: the host and the log sink are gone before the
    // folder is removed.
    Platform::OwnedTemporaryFolder _folder{"kelvo-home-flow"};
    std::unique_ptr<Platform::Host> _host;
    // Collects the log lines while the console output is off, so that a test can search them for
    // errors.
    Platform::CapturingLogSink _log;
    int _saved = 0;
};

TEST_F(HomeFlowTest, AFirstStartShowsTheOnboardingThenTheSignInWindowsIntro) {
    StartDevice();
    // Asked directly after StartDevice, with no frame in between: startup has completed here, but
    // the choice of the first screen is still open.
    EXPECT_TRUE(Loading()) << "the overlay stays up while the sign-in decision waits";
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding); }));
    EXPECT_FALSE(Dashboard().RootEnabled());
    // The scene counts as loaded before its button can be used, so the wait covers both the
    // button's existence and the end of the overlay that would lie over it.
    ASSERT_TRUE(RunUntil([] { return Platform::FindWidget("OnboardingCanvas/OnBoardingPanel/Info/BtnSkip") != nullptr && !UiManager::LoadingWindow().RootEnabled(); }));
    Step(30);
    UiDriver::Click("OnboardingCanvas/OnBoardingPanel/Info/BtnSkip");
    ASSERT_TRUE(RunUntil([] { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding); }));
    EXPECT_EQ(Auth().OpenedView(), AuthViewType::Intro);
    EXPECT_FALSE(Loading());
}

TEST_F(HomeFlowTest, AGuestLandsOnAnEmptyDashboardAndARestartGoesStraightBackToIt) {
    StartDevice(false);
    ContinueAsGuest();
    EXPECT_EQ(Auth().OpenedView(), AuthViewType::None);
    // ActiveInHierarchy also takes the parents into account and so means visible. ActiveSelf on
    // the next line reads the widget's own switch: the list itself is turned off, not merely
    // hidden along with something above it.
    EXPECT_TRUE(UiDriver::Require("DashboardView/BtnFirstScene").ActiveInHierarchy());
    EXPECT_FALSE(UiDriver::Require("DashboardView/ScrollRect").ActiveSelf());

    // This time with the sign-in decision on, unlike the first start. The guest's session was
    // stored in the scratch folder, and finding it has to be enough to skip onboarding.
    StartDevice();
    ASSERT_TRUE(RunUntil([&] { return Dashboard().RootEnabled() && !Loading(); }));
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding));
}

TEST_F(HomeFlowTest, TheDashboardListsTheCloudsScenesInItsOrderWithTheirPreviews) {
    StartDevice(false);
    ContinueAsGuest();
    SaveScene("Chair");
    SaveScene("Table");
    Reshow();
    // The tiles are compared with the order the cloud reports and not with the order of saving, so
    // the test holds whatever rule the cloud sorts by.
    const auto list = CloudList();
    ASSERT_EQ(list.size(), 2u);
    const auto tiles = Dashboard().Elements();
    ASSERT_EQ(tiles.size(), 2u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->Id(), list[i].Id);
        EXPECT_EQ(tiles[i]->Title(), list[i].Name);
        ASSERT_NE(tiles[i]->_imgPreview->Sprite, nullptr) << "the preview of " << list[i].Name;
        EXPECT_EQ(tiles[i]->_imgPreview->Sprite->Width(), 64);
    }
    EXPECT_FALSE(UiDriver::Require("DashboardView/BtnFirstScene").ActiveSelf());
    // The "new scene" tile leads the grid and opens no saved scene.
    EXPECT_TRUE(Dashboard().MainElement()->IsMainElement());
}

TEST_F(HomeFlowTest, ATileShowsOnceForAnIdListedTwiceAndHidingCancelsThePreviewsStillLoading) {
    StartDevice(false);
    ContinueAsGuest();
    const std::string id = SaveScene("Chair");
    // The id belongs to a scene that really exists, so a preview load starts. Of two entries with
    // the same id the first wins: one tile titled "first" and one load, not two.
    Dashboard().Initialize(std::vector<Document::KelvoSceneData>{{id, "first"}, {id, "second"}});
    ASSERT_EQ(Dashboard().Elements().size(), 1u);
    EXPECT_EQ(Dashboard().Elements()[0]->Title(), "first");
    // No frame has run since Initialize, so the load cannot have been finished and must still be
    // counted.
    EXPECT_EQ(Dashboard().RunningPreviewLoads(), 1u);
    Dashboard().SetActive(false);
    EXPECT_EQ(Dashboard().RunningPreviewLoads(), 0u);
    EXPECT_TRUE(Dashboard().Elements().empty());
    // Two app seconds in which an answer to the cancelled load could still come in. It must find
    // no tile to write to and leave nothing in the log; the search is for the lower-case word
    // "error".
    Step(120);
    for (const auto& line : _log.Lines()) EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

TEST_F(HomeFlowTest, AShortPressOpensTheSceneAndAHoldEntersEditModeInstead) {
    StartDevice(false);
    ContinueAsGuest();
    SaveScene("Chair");
    SaveScene("Table");
    Reshow();

    // 36 frames, long enough for edit mode. The release that ends the hold must not also be taken
    // as a tap, which would open the scene and hide the dashboard.
    Hold(TilePath(0), 0.6);
    EXPECT_TRUE(Dashboard().Elements()[0]->IsEditMode());
    EXPECT_TRUE(Dashboard().RootEnabled()) << "the hold opened nothing";
    // A hold on the other tile moves edit mode there.
    Hold(TilePath(1), 0.6);
    EXPECT_FALSE(Dashboard().Elements()[0]->IsEditMode());
    EXPECT_TRUE(Dashboard().Elements()[1]->IsEditMode());
    // Its own buttons keep edit mode; a touch anywhere else ends it without opening the tile.
    UiDriver::Press(TilePath(1) + "/BtnDelete");
    Step(1);
    UiDriver::Release(TilePath(1) + "/BtnDelete");
    Step(2);
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    EXPECT_TRUE(Dashboard().Elements()[1]->IsEditMode());
    // A finger, as the screen reports it (the driver's presses reach the widgets only).
    const Platform::Vector2 point = UiDriver::PressPoint(TilePath(1));
    // The touch lands on the very tile that is in edit mode, beside its buttons. That ends edit
    // mode, and the same touch must not go on to open the scene.
    ASSERT_TRUE(Platform::Input::PressTouch(3, point));
    Step(1);
    ASSERT_TRUE(Platform::Input::ReleaseTouch(3));
    Step(2);
    EXPECT_FALSE(Dashboard().Elements()[1]->IsEditMode());
    EXPECT_TRUE(Dashboard().RootEnabled());

    // Read before the tile is opened, because hiding the dashboard empties its list of tiles and
    // the id could not be asked for afterwards.
    const std::string id = Dashboard().Elements()[0]->Id();
    // 18 frames, a short press: with edit mode ended, the tile opens its scene again.
    Hold(TilePath(0), 0.3);
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    EXPECT_FALSE(Dashboard().RootEnabled());
    EXPECT_EQ(Designer::KelvoSceneManager::CurrentSceneId(), id);
    ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
}

TEST_F(HomeFlowTest, RenameThroughTheKeyboardReachesTheCloud) {
    StartDevice(false);
    ContinueAsGuest();
    const std::string id = SaveScene("Chair");
    Reshow();
    Hold(TilePath(0), 0.6);
    UiDriver::Click(TilePath(0) + "/BtnEdit");
    auto* keyboard = Dashboard()._keyboard.Get();
    ASSERT_TRUE(keyboard->IsOpen());
    EXPECT_EQ(keyboard->Text(), "Chair");
    // The keyboard starts with the old title, so one backspace turns "Chair" into "Chai" and the
    // typed word makes it "Chaicushion". A keyboard that began empty or replaced the text would
    // give another result.
    ASSERT_TRUE(Platform::SystemKeyboard::Backspace());
    ASSERT_TRUE(Platform::SystemKeyboard::TypeText("cushion"));
    ASSERT_TRUE(Platform::SystemKeyboard::Submit());
    Step(2);
    EXPECT_EQ(Dashboard().Elements()[0]->Title(), "Chaicushion");
    EXPECT_FALSE(Dashboard().Elements()[0]->IsEditMode());
    // The tile takes the new name within two frames, the cloud only when the request is through,
    // so the list is asked again until it agrees. The size check also rules out a renamed copy
    // beside the old scene.
    ASSERT_TRUE(RunUntil([&] {
        const auto list = CloudList();
        return list.size() == 1 && list[0].Name == "Chaicushion";
    }));
    EXPECT_EQ(CloudList()[0].Id, id);
}

TEST_F(HomeFlowTest, DeleteAsksFirstThenTakesTheTileAndTheCloudsScene) {
    StartDevice(false);
    ContinueAsGuest();
    SaveScene("Chair");
    Reshow();
    Hold(TilePath(0), 0.6);
    UiDriver::Click(TilePath(0) + "/BtnDelete");
    Step(2);
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Delete");
    EXPECT_EQ(TextOf(DIALOG_BODY), "Are you sure you want to delete selected file?");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button1/Label"), "Cancel");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button2/Label"), "Delete");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    Step(2);
    EXPECT_EQ(Dashboard().Elements().size(), 1u) << "Cancel deletes nothing";

    // The hold is repeated so that the tile is in edit mode and shows its buttons, whatever the
    // cancelled dialog left behind.
    Hold(TilePath(0), 0.6);
    UiDriver::Click(TilePath(0) + "/BtnDelete");
    Step(2);
    UiDriver::Click("ModalWindow/Root/Dialog/Button2");
    Step(2);
    // The tile has to go at once, without waiting for the cloud; the cloud's own list is polled
    // separately at the end.
    EXPECT_TRUE(Dashboard().Elements().empty());
    EXPECT_TRUE(UiDriver::Require("DashboardView/BtnFirstScene").ActiveInHierarchy()) << "the last tile went";
    ASSERT_TRUE(RunUntil([&] { return CloudList().empty(); }));
}

TEST_F(HomeFlowTest, TheNewSceneTileOpensAnEmptyUnnamedDesigner) {
    StartDevice(false);
    ContinueAsGuest();
    // With no saved scene the list is switched off and the first-scene button stands in its place.
    // One scene is needed for the NewScene tile to be clickable at all.
    SaveScene("Chair");
    Reshow();
    UiDriver::Click("DashboardView/ScrollRect/Viewport/Content/NewScene");
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    EXPECT_FALSE(Dashboard().RootEnabled());
    EXPECT_FALSE(Designer::KelvoSceneManager::IsCurrentSceneSaved());
    EXPECT_EQ(Designer::KelvoSceneManager::CurrentSceneId().size(), 36u);
}

// What the dashboard does when the cloud fails it: the user is told, never left behind the overlay
// or on a hidden dashboard with no Designer.
TEST_F(HomeFlowTest, AFailedListOrOpenIsToldAndLeavesTheUserOnTheDashboard) {
    StartDevice(false);
    ContinueAsGuest();
    // Puts a tile on the dashboard by hand for an id that was never saved, so the opening fails at
    // the cloud and not at the tap.
    Dashboard().Initialize(std::vector<Document::KelvoSceneData>{{"no-such-scene", "Ghost"}});
    Step(2);
    UiDriver::Click(TilePath(0));
    ASSERT_TRUE(RunUntil([&] { return Dashboard().RootEnabled() && !Loading(); }));
    Step(2);
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    EXPECT_EQ(TextOf(DIALOG_BODY), "This scene could not be opened.");
    UiManager::Get<UI::ModalWindow>().CloseWindow();

    // Takes the scene storage away, so the list read that follows from showing the dashboard
    // fails.
    Document::KelvoSceneApi::Install(nullptr);
    Dashboard().SetActive(false);
    Dashboard().SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
    Step(2);
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Dashboard");
    EXPECT_EQ(TextOf(DIALOG_BODY), "Your scenes could not be loaded.");
    // Retry reads the list again, now from a storage that answers.
    Document::KelvoSceneApi::Install(std::make_shared<Cloud::KelvoSceneApi>());
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    ASSERT_TRUE(RunUntil([&] { return !Loading() && Dashboard().RunningPreviewLoads() == 0; }));
    // No scene was ever saved, so a successful retry gives an empty list. The first-scene button
    // is what tells it apart from a list that failed again.
    EXPECT_TRUE(Dashboard().Elements().empty());
    EXPECT_TRUE(UiDriver::Require("DashboardView/BtnFirstScene").ActiveInHierarchy());
}

// The designer menu's save and home flows, on a Designer opened from the dashboard.
class DesignerMenuFlowTest : public HomeFlowTest {
protected:
    // Opens the Designer the way a guest does from an empty dashboard, so each test begins with a
    // new scene that has neither a name nor figures.
    void SetUp() override {
        StartDevice(false);
        // A returning user: the tutorial's offer would come up over the Designer.
        AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::TutorialOpened, 1);
        AppServices::PrefStorage::SetShowDefaultTutorial(true);
        ContinueAsGuest();
        UiDriver::Click("DashboardView/BtnFirstScene");
        // The parts of the Designer appear over several frames. The chain stops at the first null,
        // so nothing is dereferenced early, and after this wait the helpers below can be used
        // without checks.
        ASSERT_TRUE(RunUntil([&] { return Controllers() && Controllers()->Menu() && Manager() && Manager()->FiguresStorage(); }));
        ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
    }
    // The check is set on the class and not on the host, so it would outlast the test. The empty
    // function takes the test's answer out again.
    void TearDown() override { AppServices::ReachabilityProbe::SetCheck({}); }

    DesignerControllers* Controllers() { return _host->FindObjectOfType<DesignerControllers>(true); }
    Designer::FiguresManager* Manager() { return _host->FindObjectOfType<Designer::FiguresManager>(true); }
    // Dereferences the controllers unchecked, so it may be used only while a Designer is loaded.
    UI::DesignerMenuController& Menu() { return *Controllers()->Menu(); }
    void Tap(UI::NavigationDrawerActionType type) {
        // Calls the controller's handler and not the menu button. That is why the tests of this
        // class can save as a guest although the entry is dimmed and cannot be clicked.
        Platform::Forget(Menu().DesignerMenuViewOnActionClick(type), "menu");
        // The reachability answer comes from a thread; the dialog in the frame after it.
        RunUntil([&] { return DialogShown() || Loading(); }, 5.0);
        Step(2);
    }
    // Gives the new scene its single figure, which changes what Home asks: with a figure it wants
    // a name, without one it only offers to save.
    void AddCube() {
        Manager()->FigureCreator()->CreateDefaultPrimitive(Manager()->LocalPlayerId(), Document::KelvoPrimitiveType::Cube,
                                                          {0.0f, -0.45f, 1.0f});
        Step(2);
    }
    void SetReachable(bool reachable) {
        // Answers at once on the caller's thread, so a test decides about the connection without
        // any network.
        AppServices::ReachabilityProbe::SetCheck([reachable](std::function<void(bool)> done) { done(reachable); });
    }
    // Leaving has three parts that end at different times: the Designer is unloaded, the dashboard
    // is shown and the overlay has gone. All three must hold before the tiles are looked at.
    bool AtHome() { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && Dashboard().RootEnabled() && !Loading(); }
};

TEST_F(DesignerMenuFlowTest, SaveAsksANameForANewSceneThenSavesAtOnceWithItsPreview) {
    AddCube();
    Tap(UI::NavigationDrawerActionType::Save);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Save");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/InputField/Placeholder"), "Type scene name");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button1/Label"), "Save");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button2/Label"), "Cancel");
    UiDriver::Type("ModalWindow/Root/Dialog/InputField", "Table");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    // CloudList comes first in the condition because it runs frames itself; Loading is then asked
    // about the newest state.
    ASSERT_TRUE(RunUntil([&] { return CloudList().size() == 1 && !Loading(); }));
    EXPECT_EQ(CloudList()[0].Name, "Table");
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer)) << "saving stays in the Designer";
    auto preview = Finish(Document::KelvoSceneApi::Current().LoadKelvoScenePreview(CloudList()[0].Id, {}));
    EXPECT_TRUE(preview.has_value()) << "the figures' picture went with the scene";

    // Named now: the next save asks nothing.
    Tap(UI::NavigationDrawerActionType::Save);
    EXPECT_FALSE(DialogShown());
    ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
    // The second save writes over the same scene. A save under a fresh id would make two.
    EXPECT_EQ(CloudList().size(), 1u);
}

// The picture is a nicety: when it cannot be drawn (a window whose GL context forbids a second
// one, say) the scene is saved without it, and the loading overlay goes.
TEST_F(DesignerMenuFlowTest, AScenesPreviewThatCannotBeDrawnLeavesItSavedWithoutOne) {
    AddCube();
    auto* preview = _host->FindObjectOfType<Designer::PreviewRenderer>(true);
    ASSERT_NE(preview, nullptr);
    // Without its camera the renderer has nothing to draw with. The two frames after it let the
    // removal take effect before the save starts.
    Platform::SceneObject::Destroy(preview->PreviewCamera().Object());
    Step(2);
    Tap(UI::NavigationDrawerActionType::Save);
    ASSERT_TRUE(DialogShown());
    UiDriver::Type("ModalWindow/Root/Dialog/InputField", "Pictureless");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    ASSERT_TRUE(RunUntil([&] { return CloudList().size() == 1 && !Loading(); }));
    EXPECT_EQ(CloudList()[0].Name, "Pictureless");
    // The scene is in the list, and only its preview comes back empty: a missing picture is a
    // normal answer and not a failed request.
    EXPECT_FALSE(Finish(Document::KelvoSceneApi::Current().LoadKelvoScenePreview(CloudList()[0].Id, {})).has_value());
}

TEST_F(DesignerMenuFlowTest, TheMenusCollaborateEntryOpensTheTeamPanel) {
    auto* panel = UiManager::Get<UI::DesignerWindow>().FindPanel<UI::CollaborationPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->RootEnabled());
    // As a tap on the entry reports it: the menu's own controller and the Team's both hear it.
    UiManager::Get<UI::DesignerMenuView>().OnActionClick.Raise(UI::NavigationDrawerActionType::Collaborate);
    EXPECT_TRUE(RunUntil([&] { return panel->RootEnabled() && !Loading(); }, 10.0));
}

TEST_F(DesignerMenuFlowTest, HomeOnAnEmptyNewSceneOffersToSaveAndYesSavesItNameless) {
    Tap(UI::NavigationDrawerActionType::Home);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_BODY), "Would you like to save your changes\nbefore you leave?");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    ASSERT_TRUE(RunUntil([&] { return AtHome(); }));
    // Button1 saves without asking for a name, so the scene is listed with an empty one and still
    // gets its tile.
    ASSERT_EQ(CloudList().size(), 1u);
    EXPECT_EQ(CloudList()[0].Name, "");
    ASSERT_EQ(Dashboard().Elements().size(), 1u);
}

TEST_F(DesignerMenuFlowTest, HomeWithFiguresAsksANameAndDiscardWritesNothing) {
    AddCube();
    Tap(UI::NavigationDrawerActionType::Home);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_BODY), "Would you like to save your project\nbefore you leave?");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button2/Label"), "Discard");
    UiDriver::Click("ModalWindow/Root/Dialog/Button2");
    ASSERT_TRUE(RunUntil([&] { return AtHome(); }));
    EXPECT_TRUE(CloudList().empty());
}

TEST_F(DesignerMenuFlowTest, OfflineSaveIsToldAndTheReturnOfTheConnectionPromptsOnce) {
    AddCube();
    // Set after the Designer is open, so only the save meets the missing connection.
    SetReachable(false);
    Tap(UI::NavigationDrawerActionType::Save);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_HEADER), "You are offline");
    EXPECT_EQ(TextOf(DIALOG_BODY),
              "We are not able to save your creation. Once you are back online we\u2019ll ask you to save again.");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button2/Label"), "Retry");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    Step(2);
    EXPECT_FALSE(DialogShown());
    SetReachable(true);
    // Nothing is tapped between the return of the connection and this dialog: the app has to keep
    // asking the check by itself after a save that failed offline.
    ASSERT_TRUE(RunUntil([&] { return DialogShown(); }, 10.0));
    EXPECT_EQ(TextOf(DIALOG_BODY), "It seems you are back online, would you like to save now?");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    // The question just answered and the name dialog use the same window, so DialogShown alone
    // could be true for the old one. The placeholder makes sure that the new dialog is up.
    ASSERT_TRUE(RunUntil([&] { return DialogShown() && TextOf("ModalWindow/Root/Dialog/InputField/Placeholder") == "Type scene name"; }));
    UiDriver::Click("ModalWindow/Root/Dialog/Button2");
    // 150 frames are 2.5 app seconds, time for a second prompt to come up if the first had not
    // ended the watch for the connection.
    Step(150);
    EXPECT_FALSE(DialogShown()) << "one prompt for one return of the connection";
    EXPECT_TRUE(CloudList().empty());
}

// A save the cloud refused is told, and going home after it does not happen: the figures stay.
TEST_F(DesignerMenuFlowTest, AFailedSaveIsToldAndKeepsTheUserInTheDesigner) {
    AddCube();
    // Only the storage is gone, the connection is not, so the flow gets past the reachability
    // check and fails at the save itself.
    Document::KelvoSceneApi::Install(nullptr);
    Tap(UI::NavigationDrawerActionType::Home);
    UiDriver::Type("ModalWindow/Root/Dialog/InputField", "Table");
    UiDriver::Click("ModalWindow/Root/Dialog/Button1");
    ASSERT_TRUE(RunUntil([&] { return !Loading() && DialogShown(); }));
    Step(2);
    EXPECT_EQ(TextOf(DIALOG_BODY), "Your creation could not be saved. Please try again.");
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    EXPECT_EQ(Manager()->FiguresStorage()->Count(), 1u);
}

TEST_F(DesignerMenuFlowTest, AGuestSeesSaveAndExportDimmedAndUntappable) {
    // Sorts the entries for a guest: Save and Export are inactive because they need an account,
    // Import is inactive as well, and every other entry must be active.
    for (const auto& entry : UI::DesignerMenuController::MenuEntries()) {
        const bool forMembers = entry.Type == UI::NavigationDrawerActionType::Save || entry.Type == UI::NavigationDrawerActionType::Export;
        const bool never = entry.Type == UI::NavigationDrawerActionType::Import;
        EXPECT_EQ(entry.Active, !forMembers && !never) << entry.Title;
    }
    UiManager::Get<UI::DesignerMenuView>().SetActive(true);
    Step(2);
    int clicks = 0;
    auto subscription = UiManager::Get<UI::DesignerMenuView>().OnActionClick.SubscribeScoped([&](auto) { ++clicks; });
    // The driver throws when asked to click a widget that cannot take it, so a dimmed entry shows
    // up as an exception and the count stays 0. Home then brings it to 1, which proves that the
    // subscription works.
    EXPECT_ANY_THROW(UiDriver::Click("DesignerMenuView/Drawer/Entries/Save"));
    EXPECT_EQ(clicks, 0);
    UiDriver::Click("DesignerMenuView/Drawer/Entries/Home");
    EXPECT_EQ(clicks, 1);
    Step(32);
    EXPECT_FALSE(UiManager::Get<UI::DesignerMenuView>().RootEnabled()) << "the drawer closes after a tap";
}

TEST_F(DesignerMenuFlowTest, AGuestInTheDesignerGetsLogInAndRegisterInsteadOfSignOut) {
    UiManager::Get<UI::DesignerMenuView>().SetActive(true);
    // About two thirds of an app second, for the drawer to slide in before its buttons are read
    // and clicked.
    Step(40);
    EXPECT_FALSE(UiDriver::Require("DesignerMenuView/Drawer/BtnSignOut").ActiveSelf());
    EXPECT_EQ(TextOf("DesignerMenuView/Drawer/BtnLogIn/Label"), "Log In");
    EXPECT_EQ(TextOf("DesignerMenuView/Drawer/BtnRegister/Label"), "Register");
    UiDriver::Click("DesignerMenuView/Drawer/BtnRegister");
    ASSERT_TRUE(RunUntil([&] { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    Step(2);
    EXPECT_EQ(Auth().OpenedView(), AuthViewType::SignUp);
}

// The menu's mail and account entries, for a user with an account (guests have them dimmed).
class MemberMenuFlowTest : public DesignerMenuFlowTest {
protected:
    // Replaces the guest's SetUp instead of calling it, because the session has to belong to an
    // account from the start. TearDown is still the inherited one.
    void SetUp() override {
        StartDevice(false);
        AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::TutorialOpened, 1);
        AppServices::PrefStorage::SetShowDefaultTutorial(true);
        // Comes before the sign-up, whose own arguments are just the address and the password.
        Cloud::EmailProvider::SetDisplayName("Ada");
        ASSERT_FALSE(Finish(Cloud::KelvoAuth::SignUpByEmailProvider("ada@example.com", "secret-1")).Failed);
        ASSERT_TRUE(Cloud::KelvoAuth::IsPasswordProvider());
        // Enters the Designer directly, without the dashboard, so the empty current scene that a
        // tap on the dashboard would prepare has to be made here first.
        Designer::KelvoSceneManager::CreateEmptyKelvoScene();
        Platform::Forget(AppServices::ScenesManager::LoadEmptyDesignerScene(), "designer");
        ASSERT_TRUE(RunUntil([&] { return Controllers() && Controllers()->Menu() && Manager() && Manager()->FiguresStorage(); }));
        ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
    }
    // Export, the address typed, the Export button; the dialog that follows the relay's answer.
    void ExportTo(const std::string& address) {
        Tap(UI::NavigationDrawerActionType::Export);
        ASSERT_TRUE(DialogShown());
        UiDriver::Type("ModalWindow/Root/Dialog/InputField", address);
        UiDriver::Click("ModalWindow/Root/Dialog/Button1");
        // The address dialog satisfies the next wait too, since it is shown with no overlay. This
        // frame lets the click take effect before the wait begins.
        Step(1);
        // 40 seconds, well above the 15 that UseRelay sets as the mail timeout, so a relay that
        // does not answer ends in the app's failure dialog and not in a failed wait.
        ASSERT_TRUE(RunUntil([&] { return !Loading() && DialogShown(); }, 40.0));
        Step(2);
    }
    bool ObjFilesLeft() {
        // Walks the whole data home and not one known folder, so an export file is found wherever
        // under it the app wrote it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(_folder.Path()))
            if (entry.path().extension() == ".obj") return true;
        return false;
    }
};

TEST_F(MemberMenuFlowTest, ExportAsksTheAddressAndTellsTheRelaysAcceptance) {
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::StartTls);
    // The app is already running at this point, so its mail code has to read the settings when it
    // sends and not once at startup.
    UseRelay(relay);
    AddCube();
    Tap(UI::NavigationDrawerActionType::Export);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Export");
    EXPECT_EQ(TextOf(DIALOG_BODY), "Your creation will be sent to\nyour email address as a .obj file");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/InputField/Placeholder"), "Type your email address");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button1/Label"), "Export");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button2/Label"), "Cancel");
    // The first round only reads the dialog's wording and closes it. The count of exactly one
    // message further down also shows that closing sends nothing.
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    Step(2);

    ExportTo("ada@example.com");
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Success!");
    EXPECT_EQ(TextOf(DIALOG_BODY), "Your creation was successfully sent!");
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("To: ada@example.com"), std::string::npos);
    EXPECT_NE(messages[0].find(".obj"), std::string::npos);
    EXPECT_FALSE(ObjFilesLeft()) << "the export file goes once it is mailed";
}

TEST_F(MemberMenuFlowTest, AnExportTheRelayRefusesIsToldAsAFailureWithItsReason) {
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::RefuseAuth);
    UseRelay(relay);
    AddCube();
    ExportTo("ada@example.com");
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Failed!");
    const std::string body = TextOf(DIALOG_BODY);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this sentence.
    EXPECT_EQ(body.rfind("Your creation could not be sent.\n", 0), 0u) << body;
    EXPECT_GT(body.size(), std::string("Your creation could not be sent.\n").size()) << "the reason follows";
    EXPECT_TRUE(relay.Messages().empty());
    EXPECT_FALSE(ObjFilesLeft());
    // With no relay at all, likewise a failure, never a success.
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    ::unsetenv("EXPORT_SMTP_HOST");
    ExportTo("ada@example.com");
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Failed!");
}

TEST_F(MemberMenuFlowTest, AnExportToAWrongAddressSendsNothing) {
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::StartTls);
    UseRelay(relay);
    // Three ways to be wrong: nothing typed, no @ at all, and nothing after the @. Each must be
    // turned down before the relay is contacted, which is why its message list stays empty.
    for (const char* address : {"", "not an address", "ada@"}) {
        ExportTo(address);
        EXPECT_EQ(TextOf(DIALOG_HEADER), "Failed!") << address;
        EXPECT_EQ(TextOf(DIALOG_BODY), "Wrong email!") << address;
        EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button1/Label"), "Close");
        UiManager::Get<UI::ModalWindow>().CloseWindow();
        Step(2);
    }
    EXPECT_TRUE(relay.Messages().empty());
}

TEST_F(MemberMenuFlowTest, SignOutLeavesNothingOfTheUserAndTheNextUserSeesNoneOfTheirScenes) {
    const std::string firstUid = Cloud::KelvoAuth::GetUserID();
    SaveScene("Ada's chair");
    ASSERT_EQ(CloudList().size(), 1u);
    // The account was made without the sign-in window, so its address field is empty. It is filled
    // here to give the check after signing out something to find.
    Auth().SignIn().SetEmail("ada@example.com");
    // Makes the scene differ from what is saved, so that leaving it would normally raise a
    // question; signing out must not.
    AddCube();
    // The drawer's own sign-out button, shown to an account user.
    UiManager::Get<UI::DesignerMenuView>().SetActive(true);
    Step(40);
    EXPECT_FALSE(Platform::FindWidget("DesignerMenuView/Drawer/BtnLogIn")->ActiveSelf());
    UiDriver::Click("DesignerMenuView/Drawer/BtnSignOut");
    ASSERT_TRUE(RunUntil([&] { return !Loading() && !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    EXPECT_EQ(Auth().OpenedView(), AuthViewType::Intro);
    EXPECT_FALSE(Cloud::KelvoAuth::User().has_value());
    EXPECT_FALSE(Dashboard().RootEnabled());
    EXPECT_EQ(Auth().SignIn().Email(), "") << "the address is not left for the next person";
    EXPECT_FALSE(DialogShown()) << "unsaved changes go without a prompt";

    ContinueAsGuest();
    // The guest has a user id of their own. Scenes are kept per user, so the first user's chair
    // must not be in this list although the device and its data folder are the same.
    EXPECT_NE(Cloud::KelvoAuth::GetUserID(), firstUid);
    EXPECT_TRUE(Dashboard().Elements().empty());
    EXPECT_TRUE(CloudList().empty());
}

// The dashboard's settings button and the user menu's entries, on the application as it runs.
class UserMenuFlowTest : public HomeFlowTest {
protected:
    UI::UserMenuView& Menu() { return UiManager::Get<UI::UserMenuView>(); }
    void OpenMenu() {
        if (Menu().Drawer()->IsOpen()) return;  // the avatar's picker leaves it open
        UiDriver::Click("DashboardView/Header/BtnSettings");
        ASSERT_TRUE(RunUntil([&] { return Menu().Drawer()->IsOpen(); }, 5.0));
    }
    // A member on the dashboard (as a verified sign-in ends).
    void SignUpAndShowDashboard(const std::string& email) {
        Cloud::EmailProvider::SetDisplayName("Ada Lovelace");
        ASSERT_FALSE(Finish(Cloud::KelvoAuth::SignUpByEmailProvider(email, "secret-1")).Failed);
        // Signing up through the cloud call does not pass through the sign-in window, so the
        // dashboard has to be shown by hand.
        Dashboard().SetActive(true);
        ASSERT_TRUE(RunUntil([&] { return Dashboard().RootEnabled() && !Loading(); }));
    }
    void SendFeedbackThroughTheForm(const std::string& subject, const std::string& text) {
        OpenMenu();
        UiDriver::Click("UserMenuView/Drawer/Entries/Feedback");
        Step(2);
        ASSERT_TRUE(UiManager::Get<UI::FeedbackView>().RootEnabled());
        // A frame after each, as a person types: the form moves above the keyboard.
        UiDriver::Type("FeedbackView/Card/InptfldTitle", subject);
        Step(1);
        UiDriver::Type("FeedbackView/Card/InptfldForm", text);
        Step(1);
        UiDriver::Click("FeedbackView/Card/BtnApply");
        Step(1);
        // One frame after the click the mail must be on its way and no answer known yet. The
        // dialog waited for next comes only when the relay has accepted or refused it.
        EXPECT_EQ(UI::FeedbackStatusElement::SendState(), UI::FeedbackSendState::Sending);
        ASSERT_TRUE(RunUntil([&] { return DialogShown(); }, 40.0));
        Step(2);
    }
    std::string StatusText() { return TextOf("UserMenuView/Drawer/Entries/Feedback/Status"); }
};

TEST_F(UserMenuFlowTest, AGuestSeesExitAndTheDimmedPasswordEntryAndExitLeadsToTheIntro) {
    StartDevice(false);
    ContinueAsGuest();
    OpenMenu();
    EXPECT_EQ(TextOf("UserMenuView/Drawer/TxtName"), "Guest");
    EXPECT_EQ(TextOf("UserMenuView/Drawer/TxtEmail"), "");
    EXPECT_EQ(TextOf("UserMenuView/Drawer/BtnSignOut/Label"), "Exit");
    EXPECT_FALSE(UiDriver::Require("UserMenuView/Drawer/Avatar/KelvoLogo").ActiveSelf()) << "no account badge for a guest";
    // Compares the full list, so an added, missing or reordered entry fails here.
    std::vector<std::string> titles;
    for (const auto& entry : Menu().Entries()) titles.push_back(entry.Title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Change Password", "Message Us", "Feedback", "Privacy Policy"}));
    EXPECT_ANY_THROW(UiDriver::Click("UserMenuView/Drawer/Entries/ChangePassword"));

    UiDriver::Click("UserMenuView/Drawer/BtnSignOut");
    ASSERT_TRUE(RunUntil([&] { return !Loading() && Auth().OpenedView() == AuthViewType::Intro; }));
    EXPECT_FALSE(Cloud::KelvoAuth::User().has_value());
    EXPECT_FALSE(Dashboard().RootEnabled());
    Step(40);
    EXPECT_FALSE(Menu().RootEnabled());
}

TEST_F(UserMenuFlowTest, AMemberSeesTheirNameAddressAndLogOutAndTheHelpPagesOpenInTheApp) {
    StartDevice(false);
    // Stands in for the system's browser and reports success, so that no real one opens during the
    // run.
    UI::WebViewPanel::SetBrowserLauncher([](const std::string&) { return true; });
    SignUpAndShowDashboard("ada@example.com");
    ::setenv("PRIVACY_POLICY_LINK", "https://kelvo.test/privacy", 1);
    OpenMenu();
    EXPECT_EQ(TextOf("UserMenuView/Drawer/TxtName"), "Ada Lovelace");
    EXPECT_EQ(TextOf("UserMenuView/Drawer/TxtEmail"), "ada@example.com");
    EXPECT_EQ(TextOf("UserMenuView/Drawer/BtnSignOut/Label"), "Log Out");
    EXPECT_TRUE(UiDriver::Require("UserMenuView/Drawer/Avatar/KelvoLogo").ActiveSelf());

    // A name longer than the header is cut with an ellipsis, shorter in the narrower landscape column.
    const std::string longName = "Augusta Ada King, Countess of Lovelace";
    Cloud::EmailProvider::SetDisplayName(longName);
    Cloud::EmailProvider::UpdateDisplayName();
    // The new name is sent without waiting, so the user is fetched again and again until the cloud
    // returns it.
    ASSERT_TRUE(RunUntil([&] {
        Finish(Cloud::KelvoAuth::RefreshUser());
        return Cloud::KelvoAuth::User() && Cloud::KelvoAuth::User()->DisplayName == longName;
    }));
    // The header takes its texts when the menu opens, so the menu has to be closed and opened
    // again to show the new name.
    UiDriver::Click("UserMenuView/Drawer/BtnClose");
    Step(40);
    OpenMenu();
    const std::string portraitName = TextOf("UserMenuView/Drawer/TxtName");
    // The ellipsis is one character but three bytes in UTF-8, and the string counts bytes; hence
    // the last three are compared.
    EXPECT_EQ(portraitName.substr(portraitName.size() - 3), "\u2026") << portraitName;
    Platform::Screen::SetSize(1920, 1080);
    Step(2);
    const std::string landscapeName = TextOf("UserMenuView/Drawer/TxtName");
    EXPECT_LT(landscapeName.size(), portraitName.size()) << landscapeName;
    Platform::Screen::SetSize(1080, 1920);
    Step(2);

    const std::string card = std::string(UI::WebViewPanel::OWN_WINDOW_NAME) + "/WebView/Card";
    UiDriver::Click("UserMenuView/Drawer/Entries/PrivacyPolicy");
    Step(2);
    EXPECT_EQ(TextOf((card + "/TxtAddress").c_str()), "https://kelvo.test/privacy");
    UiDriver::Click(card + "/BtnClose");
    Step(40);
    OpenMenu();
    UiDriver::Click("UserMenuView/Drawer/Entries/MessageUs");
    Step(2);
    EXPECT_EQ(TextOf((card + "/TxtTitle").c_str()), "Help");
}

TEST_F(UserMenuFlowTest, FeedbackIsThankedOnceTheRelayTookItAndTheMarkerFollows) {
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::StartTls);
    StartDevice(false);
    UseRelay(relay);
    SignUpAndShowDashboard("ada@example.com");
    // Starts from a fresh data folder, so no feedback has been recorded. The dot checked below
    // marks the entry until a feedback mail has really been sent.
    ASSERT_FALSE(AppServices::FeedbackApi::HasFeedbackSend());
    OpenMenu();
    EXPECT_TRUE(UiDriver::Require("UserMenuView/Drawer/Entries/Feedback/NewDot").ActiveSelf());
    UiDriver::Click("UserMenuView/Drawer/BtnClose");
    Step(40);

    SendFeedbackThroughTheForm("Lovely", "The drawer slides nicely.");
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Thank you!");
    EXPECT_EQ(TextOf(DIALOG_BODY), "You are awesome!");
    EXPECT_EQ(TextOf("ModalWindow/Root/Dialog/Button1/Label"), "Close");
    ASSERT_EQ(relay.Messages().size(), 1u);
    EXPECT_NE(relay.Messages()[0].find("[FEEDBACK from ada@example.com] Lovely"), std::string::npos);
    EXPECT_TRUE(AppServices::FeedbackApi::HasFeedbackSend());
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    OpenMenu();
    EXPECT_FALSE(UiDriver::Require("UserMenuView/Drawer/Entries/Feedback/NewDot").ActiveSelf());
    EXPECT_EQ(StatusText(), "Sent");
}

TEST_F(UserMenuFlowTest, FeedbackTheRelayRefusesIsToldAndWhatWasTypedWaitsInTheForm) {
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::RefuseAuth);
    StartDevice(false);
    UseRelay(relay);
    ContinueAsGuest();
    SendFeedbackThroughTheForm("Bug", "It broke.");
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Feedback");
    EXPECT_EQ(TextOf(DIALOG_BODY).rfind("Your feedback could not be sent.\n", 0), 0u);
    EXPECT_FALSE(AppServices::FeedbackApi::HasFeedbackSend()) << "a mail that did not go is not counted";
    auto& form = UiManager::Get<UI::FeedbackView>();
    // The form is already closed behind the dialog, yet the view keeps both texts, so the user can
    // try again without typing them anew.
    EXPECT_EQ(form._inptfldTitle->GetText(), "Bug");
    EXPECT_EQ(form._inptfldForm->GetText(), "It broke.");
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    OpenMenu();
    EXPECT_EQ(StatusText(), "Not sent");
    EXPECT_TRUE(UiDriver::Require("UserMenuView/Drawer/Entries/Feedback/NewDot").ActiveSelf());
}

TEST_F(UserMenuFlowTest, AnAvatarFromThePictureFolderIsUploadedAndShownAndABadFileIsRefused) {
    const auto pictures = _folder.Path() / "Pictures";
    std::filesystem::create_directories(pictures);
    // Larger than what is stored: the height of 600 is brought down to 400, and the width follows
    // in proportion, 300 * 400 / 600 = 200. Both numbers are checked below.
    Platform::RgbaImage face(300, 600);
    // Alpha bytes are 255 and the others run through 0 to 250, so the picture is opaque and has
    // varying content.
    for (std::size_t i = 0; i < face.Rgba.size(); ++i) face.Rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i % 251);
    // WritePng returns a text that is empty when the file was written.
    ASSERT_TRUE(Platform::WritePng(pictures / "b-face.png", face).empty());
    // The prefixes fix the order in the picker: a-notes.png is Item[0] and b-face.png is Item[1].
    // The .txt file gets no item, or the numbers would not fit.
    std::ofstream(pictures / "a-notes.png") << "a text file with a picture's name";
    std::ofstream(pictures / "readme.txt") << "not listed";
    StartDevice(false);
    SignUpAndShowDashboard("ada@example.com");

    OpenMenu();
    UiDriver::Click("UserMenuView/Drawer/Avatar");
    Step(2);
    EXPECT_EQ(TextOf("AvatarPickerView/Card/TxtTitle"), "Select a PNG image");
    ASSERT_TRUE(UiDriver::Require("AvatarPickerView").ActiveSelf());
    // The refused file first: a message, and nothing of it reaches the cloud.
    UiDriver::Click("AvatarPickerView/Card/List/Viewport/Content/Item[0]");
    ASSERT_TRUE(RunUntil([&] { return DialogShown() && !Loading(); }));
    Step(2);
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Avatar");
    EXPECT_EQ(TextOf(DIALOG_BODY), "This file is not a picture that can be read (PNG or JPEG).");
    // Asks the cloud itself and not the menu's picture, which shows that the refused file was
    // stopped before the upload.
    EXPECT_FALSE(Finish(Cloud::KelvoStorage::DownloadAvatar()).has_value());
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    Step(2);
    EXPECT_TRUE(Menu().Drawer()->IsOpen()) << "the avatar's tap does not close the menu";

    UiDriver::Click("UserMenuView/Drawer/Avatar");
    Step(2);
    UiDriver::Click("AvatarPickerView/Card/List/Viewport/Content/Item[1]");
    ASSERT_TRUE(RunUntil([&] { return Menu().Avatar()->GetAvatar().has_value() && !Loading(); }));
    EXPECT_EQ(Menu().Avatar()->GetAvatar()->Height, 400);
    EXPECT_EQ(Menu().Avatar()->GetAvatar()->Width, 200);
    const auto stored = Finish(Cloud::KelvoStorage::DownloadAvatar());
    ASSERT_TRUE(stored.has_value());
    const auto decoded = Platform::DecodeJpeg(*stored);
    ASSERT_TRUE(decoded.has_value()) << "stored as JPEG";
    EXPECT_EQ(decoded->Height, 400);
    EXPECT_TRUE(UiDriver::Require("UserMenuView/Drawer/Avatar/ImgAvatar").ActiveSelf());
    EXPECT_FALSE(UiDriver::Require("UserMenuView/Drawer/Avatar/DefaultIcon").ActiveSelf());

    // A Designer opened now shows the same picture in its menu.
    UiDriver::Click("UserMenuView/Drawer/BtnClose");
    Step(40);
    UiDriver::Click("DashboardView/BtnFirstScene");
    ASSERT_TRUE(RunUntil([&] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && !Loading(); }));
    Step(2);
    ASSERT_TRUE(UiManager::Get<UI::DesignerMenuView>().Avatar()->GetAvatar().has_value());
    EXPECT_EQ(UiManager::Get<UI::DesignerMenuView>().Avatar()->GetAvatar()->Width, 200);
}

TEST_F(UserMenuFlowTest, PickingNothingShowsTheDefaultFigureAndUploadsNothing) {
    StartDevice(false);
    SignUpAndShowDashboard("ada@example.com");
    // Puts a picture on the avatar locally, without an upload, so that its disappearance after
    // Cancel can be seen.
    Menu().Avatar()->SetAvatar(Platform::RgbaImage(8, 8));
    OpenMenu();
    UiDriver::Click("UserMenuView/Drawer/Avatar");
    Step(2);
    EXPECT_TRUE(UiDriver::Require("AvatarPickerView/Card/TxtEmpty").ActiveSelf()) << "no picture folder yet";
    UiDriver::Click("AvatarPickerView/Card/BtnCancel");
    Step(2);
    EXPECT_FALSE(UiDriver::Require("AvatarPickerView").ActiveSelf());
    EXPECT_FALSE(Menu().Avatar()->GetAvatar().has_value());
    EXPECT_FALSE(Finish(Cloud::KelvoStorage::DownloadAvatar()).has_value());
    // A guest's avatar cannot be changed.
    Step(40);
    Finish(Cloud::KelvoAuth::SignOut());
    ContinueAsGuest();
    OpenMenu();
    UiDriver::Click("UserMenuView/Drawer/Avatar");
    Step(2);
    auto* picker = Platform::FindWidget("AvatarPickerView");
    // Passes whether the picker does not exist or is merely inactive, as both mean that the
    // guest's tap opened nothing.
    EXPECT_TRUE(!picker || !picker->ActiveSelf());
}

TEST_F(UserMenuFlowTest, APullFromTheLeftEdgeOpensTheUserMenuHomeAndTheDesignerMenuInTheDesigner) {
    StartDevice(false);
    ContinueAsGuest();
    // Acts out a finger: pressed, moved in 20 equal steps of one frame each, held still for 8
    // frames and lifted. From 4 to 700 a step is 34.8 wide, so the first move goes to 38.8. The
    // last 40 frames let a drawer finish its slide.
    auto pull = [&](float fromX, float toX) {
        const float y = 1400.0f;  // above the first-scene button
        ASSERT_TRUE(Platform::Input::PressTouch(1, {fromX, y}));
        Step(2);
        for (int k = 1; k <= 20; ++k) {
            ASSERT_TRUE(Platform::Input::MoveTouch(1, {fromX + (toX - fromX) * k / 20.0f, y}));
            Step(1);
        }
        Step(8);
        ASSERT_TRUE(Platform::Input::ReleaseTouch(1));
        Step(40);
    };
    pull(4.0f, 700.0f);
    ASSERT_TRUE(Menu().Drawer()->IsOpen());
    EXPECT_EQ(TextOf("UserMenuView/Drawer/TxtName"), "Guest") << "its header read as the button opens it";
    EXPECT_EQ(TextOf("UserMenuView/Drawer/BtnSignOut/Label"), "Exit");
    UiDriver::Click("UserMenuView/Drawer/BtnClose");
    Step(40);
    // As long a drag as the one before, nearly, but begun at 200. The menu must go by where the
    // finger went down and not by how far it travelled.
    pull(200.0f, 900.0f);
    EXPECT_FALSE(Menu().RootEnabled()) << "a drag away from the edge is not the menu's";

    UiDriver::Click("DashboardView/BtnFirstScene");
    ASSERT_TRUE(RunUntil([&] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && !Loading(); }));
    Step(2);
    auto& designerMenu = UiManager::Get<UI::DesignerMenuView>();
    // The first visit's tutorial prompt covers the screen, edge and all, until it is answered.
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Basic tutorial");
    pull(4.0f, 700.0f);
    EXPECT_FALSE(designerMenu.RootEnabled()) << "not from under a dialog";
    UiManager::Get<UI::ModalWindow>().CloseWindow();
    Step(2);
    pull(300.0f, 900.0f);
    EXPECT_FALSE(designerMenu.RootEnabled()) << "a drag on the scene is the scene's";
    pull(4.0f, 700.0f);
    EXPECT_TRUE(designerMenu.Drawer()->IsOpen());
    EXPECT_FALSE(Menu().RootEnabled()) << "not the dashboard's menu";
    EXPECT_TRUE(UiDriver::Require("DesignerMenuView/Drawer/BtnLogIn").ActiveSelf()) << "a guest's designer header";
}

// The desktop's own chooser (a stand-in program first on PATH) instead of the picture list.
class DesktopDialogAvatarTest : public UserMenuFlowTest {
protected:
    // The body runs after the base constructor has turned the desktop dialog off for the ordinary
    // tests, so the choice made here is the later one. The picture has to exist before a test
    // opens the dialog or the list.
    DesktopDialogAvatarTest() {
        std::filesystem::create_directories(Pictures());
        Platform::RgbaImage face(300, 600);
        for (std::size_t i = 0; i < face.Rgba.size(); ++i) face.Rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i % 251);
        // EXPECT, because fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(Platform::WritePng(Pictures() / "face.png", face).empty());
        Tests::StandInChooser::Force("zenity");
    }
    std::filesystem::path Pictures() { return _folder.Path() / "Pictures"; }
    bool PictureListShown() {
        auto* picker = Platform::FindWidget("AvatarPickerView");
        return picker && picker->ActiveSelf();
    }
    // A tap on the avatar and the frames until the dialog has come and gone.
    void TapAvatar() {
        OpenMenu();
        UiDriver::Click("UserMenuView/Drawer/Avatar");
        // The chooser is a separate process, so its end is waited for in real time. The overlay
        // comes after it, while a chosen picture is uploaded, which is why the two waits are in
        // this order.
        ASSERT_TRUE(RunUntil([] { return !Platform::NativeFileDialog::IsOpen(); }, 10.0));
        ASSERT_TRUE(RunUntil([&] { return !Loading(); }));
        Step(2);
    }

    Tests::StandInChooser chooser;
};

TEST_F(DesktopDialogAvatarTest, TheChosenFileIsUploadedAndACancelUploadsNothingAndShowsTheDefaultFigure) {
    StartDevice(false);
    SignUpAndShowDashboard("ada@example.com");
    // Two ways to choose nothing: the exit status of a cancelled dialog, and a normal end that
    // prints no path. Both must clear the avatar, which is why each round first puts a picture on
    // it.
    for (const char* cancel : {"exit 1", "exit 0"}) {
        Menu().Avatar()->SetAvatar(Platform::RgbaImage(8, 8));
        chooser.Install("zenity", cancel);
        TapAvatar();
        EXPECT_FALSE(PictureListShown()) << cancel;
        EXPECT_FALSE(Menu().Avatar()->GetAvatar().has_value()) << cancel << ": nothing chosen is the default figure";
        EXPECT_FALSE(DialogShown()) << cancel;
        EXPECT_FALSE(Finish(Cloud::KelvoStorage::DownloadAvatar()).has_value()) << cancel << ": nothing uploaded";
    }
    // The dialog opens in the picture folder, titled and filtered as the picture list is.
    const std::vector<std::string> arguments = chooser.Arguments();
    // Checked with ASSERT because the lines below index up to 3 and would read past the end of a
    // shorter list.
    ASSERT_GE(arguments.size(), 4u);
    EXPECT_EQ(arguments[1], "--title=Select a PNG image");
    EXPECT_EQ(arguments[2], "--filename=" + Pictures().string() + "/");
    EXPECT_EQ(arguments[3].rfind("--file-filter=Pictures | *.png *.jpg *.jpeg", 0), 0u) << arguments[3];

    chooser.Install("zenity", "echo '" + (Pictures() / "face.png").string() + "'");
    TapAvatar();
    EXPECT_FALSE(PictureListShown());
    ASSERT_TRUE(Menu().Avatar()->GetAvatar().has_value());
    EXPECT_EQ(Menu().Avatar()->GetAvatar()->Height, 400);
    const auto stored = Finish(Cloud::KelvoStorage::DownloadAvatar());
    ASSERT_TRUE(stored.has_value());
    const auto decoded = Platform::DecodeJpeg(*stored);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Width, 200);

    // A chosen file that is not a picture is refused as from the list: told, nothing stored.
    std::ofstream(Pictures() / "notes.png") << "text";
    chooser.Install("zenity", "echo '" + (Pictures() / "notes.png").string() + "'");
    TapAvatar();
    EXPECT_EQ(TextOf(DIALOG_HEADER), "Avatar");
    // Compares the stored bytes with those downloaded before, so a refused file may neither
    // replace nor remove the avatar.
    EXPECT_EQ(Finish(Cloud::KelvoStorage::DownloadAvatar()), stored) << "the earlier avatar stays";
}

TEST_F(DesktopDialogAvatarTest, WithoutAProgramOrWhenItFailsThePictureListIsShown) {
    StartDevice(false);
    SignUpAndShowDashboard("ada@example.com");
    struct Case {
        const char* What;
        const char* Program;  // null: none on PATH
    } cases[] = {{"no chooser on PATH", nullptr}, {"the chooser ends in error", "exit 255"}};
    for (const Case& c : cases) {
        std::filesystem::remove(chooser.Bin() / "zenity");
        if (c.Program) chooser.Install("zenity", c.Program);
        TapAvatar();
        ASSERT_TRUE(PictureListShown()) << c.What;
        EXPECT_FALSE(DialogShown()) << c.What;
        // The folder holds a single picture, face.png, so it is the first item.
        UiDriver::Click("AvatarPickerView/Card/List/Viewport/Content/Item[0]");
        ASSERT_TRUE(RunUntil([&] { return Menu().Avatar()->GetAvatar().has_value() && !Loading(); })) << c.What;
        EXPECT_TRUE(Finish(Cloud::KelvoStorage::DownloadAvatar()).has_value()) << c.What;
        // Empties the avatar again; otherwise the next round's wait would be met at once by the
        // picture of this one.
        Menu().Avatar()->SetAvatar(std::optional<Platform::RgbaImage>{});
    }
}

TEST_F(DesktopDialogAvatarTest, ASecondTapWhileTheDialogIsUpIsIgnoredAndQuittingClosesIt) {
    StartDevice(false);
    SignUpAndShowDashboard("ada@example.com");
    // With exec the sleep takes the place of the shell under the same process id, so the recorded
    // id is that of the program which has to end.
    chooser.Install("zenity", "exec sleep 30");
    OpenMenu();
    UiDriver::Click("UserMenuView/Drawer/Avatar");
    ASSERT_TRUE(RunUntil([&] { return chooser.Pid() > 0; }, 10.0));
    const int pid = chooser.Pid();
    // If the app waited for the chooser inside a frame, these 20 steps would hang for as long as
    // it sleeps. The count shows that each of them ran.
    const std::uint64_t frames = _host->FrameCount();
    Step(20);
    EXPECT_EQ(_host->FrameCount(), frames + 20) << "the app keeps drawing";
    // A second chooser would write this file anew. With it removed, an id of 0 after the second
    // tap means that none was started.
    std::filesystem::remove(chooser.PidFile());
    UiDriver::Click("UserMenuView/Drawer/Avatar");
    Step(20);
    EXPECT_EQ(chooser.Pid(), 0) << "no second dialog";
    EXPECT_FALSE(PictureListShown());
    EXPECT_TRUE(Platform::NativeFileDialog::IsOpen());
    StopDevice();
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that was
    // not yet waited for still counts as existing, so quitting has to end the chooser and collect
    // it too.
    EXPECT_NE(::kill(pid, 0), 0) << "the dialog goes with the app";
}

}  // namespace
}  // namespace Kelvo3D::Shell
