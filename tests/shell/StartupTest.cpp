/*
 * Drives application start-up and scene changes through AppFixture and checks what happened mainly
 * by the strings collected in Services->Calls, whose order matters in several tests. A load or
 * unload returns a handle; the tests wait with RunUntil for it to be done and then call Result,
 * which throws if the operation failed. DesignerSceneTest extends StartupTest by supplying a
 * figures manager and loading the main scene first, because the Designer is loaded beside it. The
 * ScenesManagerTest cases create their own fixture, since they need a different scene set-up.
 */
#include <gmock/gmock.h>
#include <algorithm>
#include <gtest/gtest.h>

#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "platform/crypto/Md5.h"
#include "platform/host/SceneManager.h"
#include "platform/host/Screen.h"
#include "shell/scenes/SceneInitializers.h"
#include "tests/shell/AppFixture.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Platform::LoadSceneMode;

// GoogleTest constructs a new fixture object for each test, so settings made on Services in one
// test do not carry over through this class.
class StartupTest : public ::testing::Test, protected Testing::AppFixture {
protected:
    // Returns before the first frame has run, so the caller can still see the sequence in
    // NotStarted. The check is an EXPECT because GoogleTest's fatal ASSERT macros work only in
    // functions returning void.
    MainInit& LoadMain() {
        HostInstance.LoadSceneNow("0_main", LoadSceneMode::Single);
        MainInit* init = HostInstance.FindObjectOfType<MainInit>();
        EXPECT_NE(init, nullptr);
        return *init;
    }
};

TEST_F(StartupTest, MainSceneRunsItsSequenceInOrderToTheEnd) {
    // Set before the scene is loaded, so the delay is in place when the sequence reaches its
    // materials step.
    Services->MaterialsSeconds = 0.5;
    MainInit& init = LoadMain();
    EXPECT_TRUE(UI::UiManager::LoadingWindow().RootEnabled()) << "shown as soon as the scene exists";
    EXPECT_EQ(Platform::Screen::Orientation(), Platform::ScreenOrientation::Portrait);
    EXPECT_EQ(init.State(), MainInit::StartupState::NotStarted) << "the sequence starts on the first frame";

    ASSERT_TRUE(RunUntil([&] { return init.State() == MainInit::StartupState::Completed; }));
    EXPECT_THAT(Services->Calls, ElementsAre("backend", "materials", "analytics", "controllers"));
    EXPECT_EQ(AppServices::RichDevice::UniqueId(), Platform::Md5Hex("aa:bb:cc:dd:ee:ff"));
    // Materials took half a second of frame time at 60 frames a second.
    EXPECT_GE(HostInstance.FrameCount(), 30u);
}

TEST_F(StartupTest, FailingStepEndsTheSequenceLogsAndKeepsTheLoadingWindow) {
    Services->FailBackend = true;
    MainInit& init = LoadMain();
    ASSERT_TRUE(RunUntil([&] { return init.State() == MainInit::StartupState::Failed; }));
    // The failing step is still recorded, and the exact match proves that none of the later ones
    // was started.
    EXPECT_THAT(Services->Calls, ElementsAre("backend"));
    EXPECT_THAT(Log.Lines(Platform::LogLevel::Error), ElementsAre("start-up failed: backend unreachable"));
    EXPECT_TRUE(UI::UiManager::LoadingWindow().RootEnabled());
}

TEST_F(StartupTest, DestroyingTheMainSceneRemovesTheAuthListeners) {
    LoadMain();
    // An empty scene is enough: loading it in Single mode replaces the main scene. No frame is run
    // in between, so removing the listeners must not depend on a finished start-up sequence.
    HostInstance.RegisterScene("elsewhere", [](Platform::Scene&) {});
    HostInstance.LoadSceneNow("elsewhere", LoadSceneMode::Single);
    EXPECT_THAT(Services->Calls, Contains("remove-auth-listeners"));
}

TEST_F(StartupTest, LoadingWindowSurvivesSceneChanges) {
    LoadMain();
    // A Ref turns false once its object is destroyed, so it shows whether the window lived on.
    // Comparing the addresses afterwards shows that the second load did not put another window in
    // its place.
    Platform::Ref<UI::LoadingWindow> window = &UI::UiManager::LoadingWindow();
    HostInstance.LoadSceneNow("0_main", LoadSceneMode::Single);
    EXPECT_TRUE(window);
    EXPECT_EQ(&UI::UiManager::LoadingWindow(), window.Get());
}

class DesignerSceneTest : public StartupTest {
protected:
    void SetUp() override {
        // Registered before any Designer load, so that the manager exists and is handed to the
        // initialiser while the scene is being built. The static_cast is unchecked and relies on
        // Designer content being called with a DesignerInit.
        Shell::AddSceneContent(AppServices::SceneType::Designer, [](Platform::Scene&, Platform::Component& init) {
            auto& manager = Platform::SceneObject::Create("FiguresManager").AddComponent<Designer::FiguresManager>();
            static_cast<DesignerInit&>(init).SetFiguresManager(&manager);
        });
        LoadMain();
    }

    static Document::KelvoScene SceneWithId(std::string id) {
        Document::KelvoScene scene;
        scene.Id = std::move(id);
        return scene;
    }
};

TEST_F(DesignerSceneTest, LoadCompletesOnlyAfterTheInitialiserRanAndUnloadTakesItsObjects) {
    auto load = AppServices::ScenesManager::LoadDesignerScene(SceneWithId("scene-1"));
    EXPECT_FALSE(load.IsDone());
    EXPECT_THAT(Services->Calls, Not(Contains("document:scene-1")));
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    // IsDone is also true for a failed load; Result throws the stored error here, before the
    // checks below could fail for less obvious reasons.
    load.Result();

    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    EXPECT_EQ(Platform::SceneManager::GetActiveScene()->Name(), "2_designer");
    EXPECT_EQ(Platform::Screen::Orientation(), Platform::ScreenOrientation::AutoRotation);
    EXPECT_THAT(Services->Calls, Contains("construct-figures:manager:undo"));
    EXPECT_THAT(Services->Calls, Contains("document:scene-1"));
    EXPECT_THAT(Services->Calls, Not(Contains("join-team-scene")));
    // The controllers are over their panels before the document reaches the figures manager.
    auto controllers = std::find(Services->Calls.begin(), Services->Calls.end(), "designer-controllers");
    auto document = std::find(Services->Calls.begin(), Services->Calls.end(), "document:scene-1");
    // If the controllers call were missing, find would give end(), which is not before the
    // document, so the check fails in that case too.
    EXPECT_LT(controllers, document);

    // Taken before the unload so that it can report the manager's destruction afterwards.
    Platform::Ref<Designer::FiguresManager> manager = HostInstance.FindObjectOfType<Designer::FiguresManager>();
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    ASSERT_TRUE(RunUntil([&] { return unload.IsDone(); }));
    unload.Result();
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    EXPECT_FALSE(manager);
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Main));
}

TEST_F(DesignerSceneTest, EmptyLoadCompletesBeforeTheSceneIsThere) {
    auto load = AppServices::ScenesManager::LoadEmptyDesignerScene();
    // The handle is already complete while the scene is still absent, so the wait below has to
    // watch IsLoaded instead of the handle.
    EXPECT_TRUE(load.IsCompletedSuccessfully());
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    EXPECT_THAT(Services->Calls, Contains("document:none"));
}

TEST_F(DesignerSceneTest, InATeamTheSceneIsAlsoAskedOfTheMasterClient) {
    Services->InTeam = true;
    auto load = AppServices::ScenesManager::LoadDesignerScene(SceneWithId("team-scene"));
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    const auto& calls = Services->Calls;
    // This iterator points at the document call. The two assertions after it ensure that both it
    // and its successor exist before the successor is read.
    auto controllers = std::find(calls.begin(), calls.end(), "document:team-scene");  // the last step before
    ASSERT_NE(controllers, calls.end());
    ASSERT_NE(controllers + 1, calls.end());
    EXPECT_EQ(*(controllers + 1), "join-team-scene");
}

TEST_F(DesignerSceneTest, PauseSavesOnlyASceneThatHasAName) {
    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    HostInstance.SetPaused(true);
    EXPECT_THAT(Services->Calls, Not(Contains("save")));
    // Changed while still paused, so the resume is tested with saving already permitted; only the
    // next pause may then record a save.
    Services->Saved = true;
    HostInstance.SetPaused(false);
    EXPECT_THAT(Services->Calls, Not(Contains("save"))) << "nothing happens on resume";
    HostInstance.SetPaused(true);
    EXPECT_THAT(Services->Calls, Contains("save"));
}

TEST(ScenesManagerTest, DesignerSceneWithoutItsInitialiserFailsTheLoad) {
    Testing::AppFixture app;
    // The root object has the expected name but lacks the component, so finding the name alone
    // must not satisfy the load.
    app.HostInstance.RegisterScene("2_designer", [](Platform::Scene&) { Platform::SceneObject::Create("DesignerInit"); });
    auto load = AppServices::ScenesManager::LoadDesignerScene(std::nullopt);
    ASSERT_TRUE(app.RunUntil([&] { return load.IsDone(); }));
    // The load has to finish with an error instead of staying pending, which would make the wait
    // above fail.
    ASSERT_TRUE(load.IsFaulted());
    try {
        load.Result();
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("no root object named 'DesignerInit' with a DesignerInit component"));
    }
}

TEST(ScenesManagerTest, ViewerScenesReplaceEverything) {
    Testing::AppFixture app;
    // Gives the viewer menu an already loaded scene to displace; the Designer step then does the
    // same to the menu.
    app.HostInstance.LoadSceneNow("1_onboarding", LoadSceneMode::Single);
    auto menu = AppServices::ScenesManager::LoadViewerMenu();
    ASSERT_TRUE(app.RunUntil([&] { return menu.IsDone(); }));
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding));
    auto designer = AppServices::ScenesManager::LoadViewerDesigner();
    ASSERT_TRUE(app.RunUntil([&] { return designer.IsDone(); }));
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::ViewerMenu));
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::ViewerDesigner));
    // The viewer's initialisers run their steps on their first frame, after the scene's content.
    app.HostInstance.Tick(1.0 / 60.0);
    // The match is exact: materials appear once, ahead of the menu, although two viewer scenes
    // were loaded.
    EXPECT_THAT(app.Services->Calls, ElementsAre("materials", "viewer-menu", "viewer-designer"));
}

}  // namespace
}  // namespace Kelvo3D::Shell
