/*
 * Exercises how a singleton component is found, created and lost while scenes, hosts and its own
 * object come and go. The fixture gives each test a new host, and with it a new run. The two
 * component types differ in whether they keep the base destruction handler, and that decides if a
 * destroyed instance ends later lookups. The asset type covers the other kind of lookup, which
 * finds what was registered and creates nothing.
 */
#include "platform/host/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;

// Keeps the base's destruction handler: destroying it ends lookups for the run.
class Exporter : public Singleton<Exporter> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Export.ObjectExporter";
};

// Replaces the destruction handler: it may come back after its scene is gone.
class Manager : public Singleton<Manager> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.Manager.FiguresManager";

protected:
    void OnDestroy() override {}
};

class SingletonTest : public ::testing::Test {
protected:
    SingletonTest() { Platform::Log::SetConsoleEnabled(false); }
    // Declared before the host, so it is built first and destroyed last, and is still there for
    // whatever the host logs while it shuts down.
    Platform::CapturingLogSink _log;
    Platform::Host _host;
};

TEST_F(SingletonTest, MissingInstanceIsCreatedNamedAndKeptAcrossScenes) {
    Manager* manager = Manager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Object().Name(), "Kelvo3D.Scenes.Designer.Manager.FiguresManager (Singleton)");
    EXPECT_EQ(manager->Object().GetScene(), &_host.DontDestroyOnLoadScene());
    EXPECT_EQ(Manager::Instance(), manager);
}

TEST_F(SingletonTest, InstanceInALoadedSceneIsFoundAndLivesWithThatScene) {
    _host.RegisterScene("designer", [](Platform::Scene&) { Platform::SceneObject::Create("fm").AddComponent<Manager>(); });
    Platform::Scene& scene = _host.LoadSceneNow("designer", Platform::LoadSceneMode::Additive);
    Manager* found = Manager::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Object().Name(), "fm");

    _host.UnloadSceneNow(scene);
    Manager* fresh = Manager::Instance();
    ASSERT_NE(fresh, nullptr) << "its own destruction handler does not end the lookups";
    EXPECT_EQ(fresh->Object().Name(), "Kelvo3D.Scenes.Designer.Manager.FiguresManager (Singleton)");
}

TEST_F(SingletonTest, DestroyingAnInstanceWithTheBaseHandlerEndsLookups) {
    Exporter* exporter = Exporter::Instance();
    ASSERT_NE(exporter, nullptr);
    Platform::SceneObject::Destroy(exporter->Object());
    // The destruction is given a frame to take effect before the next lookup.
    _host.Tick(0.016);
    EXPECT_EQ(Exporter::Instance(), nullptr);
    EXPECT_THAT(_log.Lines(Platform::LogLevel::Warning),
                ElementsAre("[Singleton] Instance 'Kelvo3D.Export.ObjectExporter' already destroyed. Returning null."));
}

TEST_F(SingletonTest, AfterQuitEveryTypeYieldsNullEvenIfItsObjectStillExists) {
    Manager* manager = Manager::Instance();
    ASSERT_NE(manager, nullptr);
    _host.Quit();
    EXPECT_EQ(Manager::Instance(), nullptr);
    // One line in all: making the instance warns of nothing, the lookup after the quit warns once.
    EXPECT_EQ(_log.Lines(Platform::LogLevel::Warning).size(), 1u);
}

TEST_F(SingletonTest, ANewRunStartsWithFreshState) {
    Exporter::Instance();
    _host.Quit();
    EXPECT_EQ(Exporter::Instance(), nullptr);
    // The fixture's host has quit but still exists here, so making another host is what clears the
    // ended state.
    Platform::Host next;
    EXPECT_NE(Exporter::Instance(), nullptr);
}

struct UiAssets : SingletonAsset<UiAssets> {
    std::string Tag;
};

TEST_F(SingletonTest, AssetIsTheFirstStoredOneOrNull) {
    // Unlike a component, a missing asset is not made on demand: the lookup gives null until one
    // is registered.
    EXPECT_EQ(UiAssets::Instance(), nullptr);
    auto assets = std::make_shared<UiAssets>();
    assets->Tag = "sprites";
    Platform::Resources::RegisterAsset("UiAssetsStorage", assets);
    ASSERT_NE(UiAssets::Instance(), nullptr);
    EXPECT_EQ(UiAssets::Instance()->Tag, "sprites");
}

}  // namespace
}  // namespace Kelvo3D::Platform
