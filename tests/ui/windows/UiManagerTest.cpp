/*
 * Checks how windows are looked up, created and cached by type, and how a panel reports being
 * shown and hidden. Lookups run against a live host with the application's window resources
 * registered. The panel tests use a small counting subclass to tell the event apart from the
 * hooks.
 */
#include "ui/windows/UiManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/host/Host.h"
#include "platform/ui/Image.h"
#include "ui/windows/AppWindows.h"

namespace Kelvo3D::UI {
namespace {

class UiManagerTest : public ::testing::Test {
protected:
    // Registers the builders before a test asks for a window; the host member already exists at
    // this point.
    UiManagerTest() { RegisterAppWindowResources(); }
    Platform::Host _host;
};

TEST_F(UiManagerTest, WindowIsCreatedFromItsResourceOnceAndThenCached) {
    FlipPanel& panel = UiManager::FlipPanel();
    EXPECT_EQ(panel.Object().Name(), "FlipPanel");
    EXPECT_EQ(&UiManager::FlipPanel(), &panel);
    EXPECT_EQ(_host.FindObjectsOfType<FlipPanel>(true).size(), 1u);
}

TEST_F(UiManagerTest, WindowAlreadyInTheSceneIsFound) {
    auto& object = Platform::SceneObject::Create("placed");
    // The object's name has nothing to do with the window, so the lookup must go by component
    // type.
    NoConnectionWindow& placed = object.AddComponent<NoConnectionWindow>();
    EXPECT_EQ(&UiManager::NoConnectionWindow(), &placed);
}

TEST_F(UiManagerTest, WindowDestroyedWithItsSceneIsLookedUpAgain) {
    _host.RegisterScene("designer", [](Platform::Scene&) {});
    Platform::Scene& scene = _host.LoadSceneNow("designer", Platform::LoadSceneMode::Additive);
    // The window is created in the active scene. Making the additive scene active ties the
    // window's life to the unload below.
    ASSERT_TRUE(_host.SetActiveScene(scene));
    // A Ref turns empty when its target is destroyed, so it can be tested after the unload where a
    // plain reference could not.
    Platform::Ref<FlipPanel> first = &UiManager::FlipPanel();
    _host.UnloadSceneNow(scene);
    EXPECT_FALSE(first);
    // The manager still remembers the destroyed window here and has to notice that it is gone
    // before building another.
    FlipPanel& second = UiManager::FlipPanel();
    EXPECT_TRUE(second.IsAlive());
    EXPECT_NE(second.Object().GetScene(), nullptr);
}

// Carries a window id for which the fixture registers no resource, so Get has nothing to build
// from.
struct UnbuiltAuthWindow : PanelBase {
    static constexpr UiWindow WINDOW_ID = UiWindow::AuthWindow;
};

TEST_F(UiManagerTest, WindowWithoutAResourceFails) {
    EXPECT_THROW(UiManager::Get<UnbuiltAuthWindow>(), std::runtime_error);
}

TEST_F(UiManagerTest, DesignerWindowKeepsItsIrregularResourcePath) {
    // The path differs from the id's name here, whereas the modal window's path matches its own.
    // Widget paths of the Designer start with this text.
    EXPECT_EQ(UiManager::Info(UiWindow::DesignerWindow).ResourcePath, "MainWindow");
    EXPECT_EQ(UiManager::Info(UiWindow::ModalWindow).ResourcePath, "ModalWindow");
}

// Counts the hook calls, so that they can be compared with the number of events raised.
class CountingPanel : public PanelBase {
public:
    int Enabled = 0;
    int Disabled = 0;
    void EnableRoot() override { ++Enabled; }
    void DisableRoot() override { ++Disabled; }
};

TEST_F(UiManagerTest, PanelRaisesOnActiveEveryTimeButHooksOnlyOnChange) {
    CountingPanel* panel = nullptr;
    Platform::SceneObject* root = nullptr;
    {
        // As a window resource is built: the root is wired before the panel's creation hook.
        Platform::ConstructionScope building(_host);
        root = &Platform::SceneObject::Create("root");
        // The root is switched off before the panel receives it, so the panel starts out as hidden
        // and the first SetActive(true) is a real change.
        root->SetActive(false);
        panel = &Platform::SceneObject::Create("panel").AddComponent<CountingPanel>();
        panel->SetRoot(root);
    }
    EXPECT_FALSE(panel->RootEnabled());
    std::vector<bool> raised;
    panel->OnActive.Subscribe([&](bool active) { raised.push_back(active); });
    panel->SetActive(true);
    panel->SetActive(true);
    EXPECT_TRUE(root->ActiveSelf());
    panel->SetActive(false);
    panel->SetActive(false);
    // Four calls raise four events, but just two of them change the state, so each hook runs once.
    EXPECT_EQ(raised, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_EQ(panel->Enabled, 1);
    EXPECT_EQ(panel->Disabled, 1);
}

TEST_F(UiManagerTest, SetButtonsEnableReachesOnlyActiveImages) {
    auto& root = Platform::SceneObject::Create("root");
    auto& shown = Platform::SceneObject::Create("shown", &root).AddComponent<Platform::Image>();
    auto& hiddenObject = Platform::SceneObject::Create("hidden", &root);
    auto& hidden = hiddenObject.AddComponent<Platform::Image>();
    // Both images sit below the panel's object; this one is inactive and must keep its raycast
    // flag.
    hiddenObject.SetActive(false);
    auto& panel = root.AddComponent<CountingPanel>();
    panel.SetButtonsEnable(false);
    EXPECT_FALSE(shown.RaycastTarget);
    EXPECT_TRUE(hidden.RaycastTarget);
}

}  // namespace
}  // namespace Kelvo3D::UI
