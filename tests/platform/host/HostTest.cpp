/*
 * Exercises a Host through whole frames: which hooks run and when, how objects and scenes come and
 * go, and how time, resources and preferences behave. Most tests create a Host, which the static
 * calls of SceneObject, SceneManager and Resources then work on, and drive it with Tick. Recorder
 * components write their hooks into a journal, and the tests compare that journal with the
 * expected order. The last test follows preferences to disk through pausing and quitting.
 */
#include "platform/host/Host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/Log.h"
#include "platform/host/SceneManager.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes every hook it receives into a shared journal.
class Recorder : public Component {
public:
    // Holds the journal by reference, so the journal must outlive the component. The tests declare
    // it before the Host because tearing down the Host can still run hooks that write to it.
    Recorder(std::vector<std::string>& journal, std::string name) : _journal(journal), _name(std::move(name)) {}

protected:
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { Note("quit"); }

private:
    void Note(const char* hook) { _journal.push_back(_name + ":" + hook); }
    std::vector<std::string>& _journal;
    std::string _name;
};

// Create and enable run inside AddComponent, while start waits for the first Tick. The second Tick
// adds only update and late, the Tick while inactive adds nothing, and reactivating enables again
// without a second start. Quit runs the quit hook first, then disable and destroy.
TEST(HostTest, HooksRunInTheirFixedOrderOverALife) {
    std::vector<std::string> journal;
    Host host;
    auto& object = SceneObject::Create("a");
    object.AddComponent<Recorder>(journal, "a");
    host.Tick(0.1);
    host.Tick(0.1);
    object.SetActive(false);
    host.Tick(0.1);
    object.SetActive(true);
    host.SetPaused(true);
    host.Quit();
    EXPECT_THAT(journal, ElementsAre("a:create", "a:enable", "a:start", "a:update", "a:late", "a:update", "a:late",
                                     "a:disable", "a:enable", "a:pause", "a:quit", "a:disable", "a:destroy"));
}

TEST(HostTest, DestructionIsDeferredToTheEndOfTheFrameAndHandlesThenTestFalse) {
    std::vector<std::string> journal;
    Host host;
    auto& parent = SceneObject::Create("parent");
    auto& child = SceneObject::Create("child", &parent);
    Ref<Recorder> recorder = &child.AddComponent<Recorder>(journal, "child");
    Ref<SceneObject> childRef = &child;

    // Only the parent is passed, yet the child's disable and destroy hooks run within this call;
    // just the release of the memory waits for the end of the frame.
    SceneObject::Destroy(parent);
    EXPECT_TRUE(childRef) << "still in memory until the frame ends";
    EXPECT_TRUE(child.IsDestroying());
    EXPECT_THAT(journal, ElementsAre("child:create", "child:enable", "child:disable", "child:destroy"));

    host.Tick(0.1);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorder);
    EXPECT_EQ(recorder.Get(), nullptr);
    // Destroyed before its first frame, the component must get neither a start nor an update.
    EXPECT_THAT(journal, ::testing::Not(::testing::Contains("child:update")));
}

TEST(HostTest, StaleRefStaysFalseWhenItsSlotIsReused) {
    Host host;
    auto& first = SceneObject::Create("first");
    Ref<SceneObject> stale = &first;
    // Frees the object at once, without a Tick, so its slot is available to the next one created.
    SceneObject::DestroyImmediate(first);
    // The freed slot goes to the next object; the generation tells them apart.
    auto& second = SceneObject::Create("second");
    EXPECT_FALSE(stale);
    EXPECT_TRUE(Ref<SceneObject>(&second));
}

TEST(HostTest, ComponentAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> journal;
    struct Spawner : Component {
        std::vector<std::string>* Journal;
        bool Done = false;
        void OnUpdate() override {
            if (Done) return;
            // Set before adding, so that only one Recorder is ever made; otherwise each frame
            // would add another.
            Done = true;
            Object().AddComponent<Recorder>(*Journal, "late-comer");
        }
    };
    Host host;
    auto& object = SceneObject::Create("spawner");
    // The pointer is set after AddComponent has returned, which is early enough because only
    // OnUpdate reads it.
    object.AddComponent<Spawner>().Journal = &journal;
    host.Tick(0.1);
    // The component is created and enabled on the spot, but gets no late update even though that
    // phase of the same frame was still to come.
    EXPECT_THAT(journal, ElementsAre("late-comer:create", "late-comer:enable"));
    host.Tick(0.1);
    EXPECT_THAT(journal, ElementsAre("late-comer:create", "late-comer:enable", "late-comer:start", "late-comer:update",
                                     "late-comer:late"));
}

TEST(HostTest, FailingHookIsLoggedAndTheFrameGoesOn) {
    // Throws on every update. The host has to catch it per hook and log the hook's name, the
    // object's name and the exception's text.
    struct Faulty : Component {
        void OnUpdate() override { throw std::runtime_error("boom"); }
    };
    Log::SetConsoleEnabled(false);
    CapturingLogSink log;
    std::vector<std::string> journal;
    Host host;
    SceneObject::Create("faulty").AddComponent<Faulty>();
    SceneObject::Create("fine").AddComponent<Recorder>(journal, "fine");
    host.Tick(0.1);
    EXPECT_THAT(log.Lines(LogLevel::Error), ElementsAre("OnUpdate of a component on 'faulty' failed: boom"));
    EXPECT_THAT(journal, ::testing::Contains("fine:update"));
}

TEST(HostTest, ScenesLoadSingleOrAdditiveAndKeptObjectsSurvive) {
    Host host;
    host.RegisterScene("main", [](Scene&) { SceneObject::Create("main-root"); });
    host.RegisterScene("extra", [](Scene&) { SceneObject::Create("extra-root"); });
    auto& kept = SceneObject::Create("kept");
    // Moves the object into a scene of its own, which LoadedScenes() does not count: after both
    // loads the count is 2, not 3.
    SceneObject::DontDestroyOnLoad(kept);
    Ref<SceneObject> keptRef = &kept;

    host.LoadSceneNow("main", LoadSceneMode::Single);
    Scene& extra = host.LoadSceneNow("extra", LoadSceneMode::Additive);
    EXPECT_EQ(host.ActiveScene()->Name(), "main") << "an additive load leaves the active scene alone";
    ASSERT_EQ(host.LoadedScenes().size(), 2u);
    EXPECT_EQ(extra.RootObjects().at(0)->Name(), "extra-root");

    EXPECT_TRUE(host.SetActiveScene(extra));
    // New objects go to the active scene, so this one lands in the additive scene once that has
    // been made active.
    EXPECT_EQ(SceneObject::Create("new").GetScene(), &extra);

    // Replaces both loaded scenes, so `extra` must not be used after this line.
    host.LoadSceneNow("main", LoadSceneMode::Single);
    ASSERT_EQ(host.LoadedScenes().size(), 1u);
    EXPECT_TRUE(keptRef);
    EXPECT_EQ(kept.GetScene(), &host.DontDestroyOnLoadScene());
}

// Outside a builder OnCreate runs inside AddComponent, before the caller could set Target. While a
// scene is being built the hooks are held back until the builder returns, so objects may refer to
// ones created later.
TEST(HostTest, SceneBuilderWiresReferencesBeforeAnyHookRuns) {
    struct Pointing : Component {
        SceneObject* Target = nullptr;
        bool SawTarget = false;
        void OnCreate() override { SawTarget = Target != nullptr; }
    };
    Host host;
    Pointing* pointing = nullptr;
    host.RegisterScene("scene", [&](Scene&) {
        pointing = &SceneObject::Create("a").AddComponent<Pointing>();
        pointing->Target = &SceneObject::Create("b");
    });
    host.LoadSceneNow("scene", LoadSceneMode::Single);
    ASSERT_NE(pointing, nullptr);
    EXPECT_TRUE(pointing->SawTarget);
}

TEST(HostTest, AsyncLoadCompletesOnALaterFrameAndUnknownNamesFailInTheTask) {
    Host host;
    host.RegisterScene("designer", [](Scene&) { SceneObject::Create("DesignerInit"); });
    auto load = SceneManager::LoadSceneAsync("designer", LoadSceneMode::Additive);
    EXPECT_FALSE(load.IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("designer"), nullptr);
    // The load is carried out by a frame; until then the scene cannot be found by name.
    host.Tick(0.016);
    ASSERT_TRUE(load.IsDone());
    EXPECT_NE(SceneManager::GetSceneByName("designer"), nullptr);

    // An unknown name does not throw from the call. The task is already faulted without a Tick,
    // and the exception comes out of Result().
    auto bogus = SceneManager::LoadSceneAsync("bogus", LoadSceneMode::Additive);
    ASSERT_TRUE(bogus.IsFaulted());
    EXPECT_THROW(bogus.Result(), std::runtime_error);

    auto unload = SceneManager::UnloadSceneAsync("designer");
    host.Tick(0.016);
    ASSERT_TRUE(unload.IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("designer"), nullptr);
}

TEST(HostTest, ResourcesInstantiateIntoTheActiveSceneAndMissingPathsFail) {
    Host host;
    Resources::Register("LoadingWindow", []() -> SceneObject& { return SceneObject::Create("LoadingWindow"); });
    auto& window = Resources::Instantiate("LoadingWindow");
    EXPECT_EQ(window.GetScene(), host.ActiveScene());
    try {
        Resources::Instantiate("Nowhere");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Resources::Instantiate(): no resource is registered under 'Nowhere'");
    }
}

TEST(HostTest, FindObjectsOfTypeSkipsInactiveUnlessAsked) {
    // A type local to this test, so no other component can add to the counts.
    struct Marker : Component {};
    Host host;
    SceneObject::Create("on").AddComponent<Marker>();
    auto& off = SceneObject::Create("off");
    off.AddComponent<Marker>();
    off.SetActive(false);
    EXPECT_EQ(host.FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(host.FindObjectsOfType<Marker>(true).size(), 2u);
}

TEST(HostTest, FrameTimeScalesWhileRealTimeDoesNot) {
    Host host;
    host.SetTimeScale(0.5);
    host.Tick(0.2);
    host.Tick(0.2);
    // Two ticks of 0.2 s at half speed give 0.1 + 0.1 = 0.2 s of frame time, against 0.4 s of real
    // time.
    EXPECT_DOUBLE_EQ(host.Time(), 0.2);
    EXPECT_DOUBLE_EQ(host.RealtimeSinceStartup(), 0.4);
    EXPECT_EQ(host.FrameCount(), 2u);
}

TEST(HostTest, ReparentingKeepsTheWorldPose) {
    Host host;
    auto& parent = SceneObject::Create("parent");
    parent.GetTransform().SetPosition({1, 2, 3});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    auto& child = SceneObject::Create("child");
    child.GetTransform().SetPosition({1, 2, 5});
    // The parent's pose is set beforehand, so the child's local pose has to be recalculated for
    // its world position to stay put.
    child.SetParent(&parent);
    // 2 units in front of the parent's origin is its local (-1, 0, 0) scaled by 2... worked out:
    // inverse of (rotate +90° about y, scale 2) applied to (0, 0, 2) gives (-1, 0, 0).
    EXPECT_TRUE(VectorsEqual(child.GetTransform().LocalPosition(), {-1, 0, 0}));
    EXPECT_TRUE(VectorsEqual(child.GetTransform().Position(), {1, 2, 5}));
    EXPECT_EQ(parent.Find("child"), &child);
    // The child is already below the parent, so this would close a cycle; it is refused with an
    // exception.
    EXPECT_THROW(parent.SetParent(&child), std::logic_error);
}

}  // namespace
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Platform {
namespace {

TEST(HostPreferencesTest, PreferencesAreSavedWhenTheApplicationPausesAndQuits) {
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an earlier process with the same id left.
    const auto folder = std::filesystem::temp_directory_path() / ("kelvo-host-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto path = folder / "preferences.json";
    {
        Host host(HostOptions{{}, path});
        host.GetPreferences().SetInt("kelvo_paused", 1);
        host.SetPaused(true);
        // A second store reads the file itself, so this sees what reached the disk and not what
        // the host holds in memory. It is checked while the host lives, so a save at its
        // destruction cannot be what wrote it.
        EXPECT_EQ(Preferences(path).GetInt("kelvo_paused"), 1);
        host.GetPreferences().SetString("kelvo_quit", "yes");
        host.Quit();
        EXPECT_EQ(Preferences(path).GetString("kelvo_quit"), "yes");
    }
    // Only after the host is gone, since a store may still write when it is destroyed.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Kelvo3D::Platform
