/*
 * Checks that saving and loading through KelvoSceneManager never damages a stored scene, with an
 * in-memory map standing in for the real storage. The fixture installs that storage, then adds a
 * FiguresManager built on its own figures and creator, and pushes tasks forward by ticking the
 * host. Later tests open a stored scene and save it while its figures are still being built, or
 * after the build has failed, and look at the stored bytes to see whether they were touched. The
 * last test runs with no FiguresManager at all.
 */
#include "designer/KelvoSceneManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "designer/FiguresManager.h"
#include "document/KelvoSceneParser.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Designer {
namespace {

using Document::KelvoSceneApi;
using Document::KelvoSceneData;

// Scene storage in memory: what was saved under which id and name.
class MemoryStorage : public KelvoSceneApi {
public:
    // Keyed by id; the value holds the name and then the serialized bytes.
    std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> Files;
    // While true, each load throws, as a lost connection would. Saves are not affected.
    bool FailLoads = false;

    Platform::Task<std::vector<KelvoSceneData>> GetAllKelvoScenes() override {
        std::vector<KelvoSceneData> all;
        for (const auto& [id, file] : Files) all.push_back({id, file.first});
        co_return all;
    }
    Platform::Task<void> SaveKelvoScene(std::string id, std::string name, std::vector<std::uint8_t> data,
                                        std::optional<std::vector<std::uint8_t>>) override {
        // Replaces both name and bytes of an existing id. A name that survives a second save was
        // therefore kept by the caller, not by this storage.
        Files[id] = {name, std::move(data)};
        co_return;
    }
    Platform::Task<std::vector<std::uint8_t>> LoadKelvoScene(std::string id) override {
        // The body is a coroutine, so the exception ends up in the returned task, where the tests
        // find it with IsFaulted(), and is not thrown at the caller.
        if (FailLoads) throw std::runtime_error("network down");
        // Copies the bytes out, so the stored ones stay as they are. An unknown id throws
        // std::out_of_range.
        co_return Files.at(id).second;
    }
    Platform::Task<void> RenameKelvoScene(std::string id, std::string name) override {
        Files.at(id).first = name;
        co_return;
    }
    Platform::Task<void> DeleteKelvoScene(std::string id) override {
        // Erasing an id that is not there does nothing.
        Files.erase(id);
        co_return;
    }
    Platform::Task<std::optional<Platform::Sprite>> LoadKelvoScenePreview(std::string,
                                                                          Platform::CancellationToken) override {
        co_return std::nullopt;
    }
};

class KelvoSceneManagerTest : public ::testing::Test {
protected:
    KelvoSceneManagerTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The storage is in place before the manager exists, and the destructor takes the two away
        // in the opposite order.
        KelvoSceneApi::Install(_storage);
        auto& manager = Platform::SceneObject::Create("FiguresManager").AddComponent<FiguresManager>();
        // Hands over plain pointers to members of this fixture. Quit() in the destructor body runs
        // before those members are destroyed.
        manager.Construct(&_figures, &_creator, nullptr);
    }
    ~KelvoSceneManagerTest() override {
        // The manager goes before the storage it was handed.
        _host.Quit();
        KelvoSceneApi::Install(nullptr);
    }

    template <typename T>
    T Await(Platform::Task<T> task) {
        // Gives the task at most ten frames; one that is already done costs none. Tests that
        // expect a failure keep the task and ask IsFaulted() instead of calling this.
        for (int i = 0; i < 10 && !task.IsDone(); ++i) _host.Tick(1.0 / 60.0);
        return std::move(task).Result();
    }

    // Declared first, so it exists before the other members are built and is destroyed after them.
    Platform::Host _host;
    std::shared_ptr<MemoryStorage> _storage = std::make_shared<MemoryStorage>();
    Figures::FiguresStorage _figures;
    // Holds a reference to `_figures` and has to be declared after it.
    Figures::FigureCreator _creator{_figures, {}};
};

TEST_F(KelvoSceneManagerTest, FirstSaveNamesTheSceneAndLaterSavesKeepTheName) {
    KelvoSceneManager::CreateEmptyKelvoScene();
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved());
    EXPECT_EQ(KelvoSceneManager::CurrentSceneId().size(), 36u);
    Await(KelvoSceneManager::SaveKelvoScene("A", std::nullopt));
    // The second save asks for another name but has to write to the same id: one file, still
    // called "A".
    Await(KelvoSceneManager::SaveKelvoScene("B", std::nullopt));
    ASSERT_EQ(_storage->Files.size(), 1u);
    EXPECT_EQ(_storage->Files.begin()->second.first, "A");
    EXPECT_TRUE(KelvoSceneManager::IsCurrentSceneSaved());
}

TEST_F(KelvoSceneManagerTest, SavedSceneLoadsBackWithItsFigures) {
    KelvoSceneManager::CreateEmptyKelvoScene();
    _creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cone, {0, 0, 1});
    _figures.DeselectAll(0);
    Await(KelvoSceneManager::SaveKelvoScene("Cones", std::nullopt));
    const std::string id = KelvoSceneManager::CurrentSceneId();

    // An empty scene is opened in between, so the load does not simply find the saved scene still
    // open.
    KelvoSceneManager::CreateEmptyKelvoScene();
    auto scene = Await(KelvoSceneManager::LoadKelvoScene(id, "Cones", std::nullopt));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->KelvoPrimitives.size(), 1u);
    EXPECT_EQ(scene->Title, "Cones");
    EXPECT_EQ(KelvoSceneManager::CurrentSceneId(), id);
}

TEST_F(KelvoSceneManagerTest, FailedOrEmptyLoadLeavesAFreshUnnamedSceneSoNothingOverwritesTheStoredOne) {
    // A valid document under a known id, so the load can fail for no other reason than FailLoads.
    _storage->Files["stored"] = {"Good", Document::KelvoSceneParser::Serialize(Document::KelvoScene{})};
    _storage->FailLoads = true;
    auto failed = KelvoSceneManager::LoadKelvoScene("stored", "Good", std::nullopt);
    for (int i = 0; i < 5; ++i) _host.Tick(1.0 / 60.0);
    ASSERT_TRUE(failed.IsFaulted());
    EXPECT_NE(KelvoSceneManager::CurrentSceneId(), "stored");
    // If the scene still counted as saved under "stored", the next save without a name would
    // replace good data with an empty scene.
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved()) << "the pause save must not write over 'stored'";

    // Bytes that are no document fail the load the same way.
    auto garbage = KelvoSceneManager::LoadKelvoScene("stored", "Good", std::vector<std::uint8_t>{'n', 'o'});
    // No tick comes before this check: bytes handed in directly have to fail within the call
    // itself.
    ASSERT_TRUE(garbage.IsFaulted());
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved());
    EXPECT_NE(KelvoSceneManager::CurrentSceneId(), "stored");
}

// ---- saving an opened scene while its figures are still being built ----------------------

class OpenedSceneSaveTest : public KelvoSceneManagerTest {
protected:
    // A stored scene of two cones, opened as the Designer opens one; its figures are built
    // SceneFiguresLoader::BUILD_DELAY_FRAMES later.
    Document::KelvoScene StoreAndOpenTwoCones() {
        KelvoSceneManager::CreateEmptyKelvoScene();
        _creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cone, {0, 0, 1});
        _creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cone, {0.3f, 0, 1});
        _figures.DeselectAll(0);
        Await(KelvoSceneManager::SaveKelvoScene("Cones", std::nullopt));
        _storedId = KelvoSceneManager::CurrentSceneId();
        _storedBytes = _storage->Files.at(_storedId).second;
        // Clears the figures but not the storage, so whatever `_figures` holds later came from the
        // build.
        _figures.DeleteAll();
        _host.Tick(1.0 / 60.0);
        auto scene = Await(KelvoSceneManager::LoadKelvoScene(_storedId, "Cones", std::nullopt));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // If the load failed, the caller gets an empty document.
        EXPECT_TRUE(scene && scene->KelvoPrimitives.size() == 2u);
        return scene.value_or(Document::KelvoScene{});
    }
    // Decodes the stored bytes on each call, so it reports what a save really wrote. Bytes that do
    // not decode count as 0.
    std::size_t StoredPrimitives() const {
        const auto scene = Document::KelvoSceneParser::Deserialize(_storage->Files.at(_storedId).second);
        return scene ? scene->KelvoPrimitives.size() : 0u;
    }
    static FiguresManager& Manager() { return *Platform::Host::Current().FindObjectOfType<FiguresManager>(); }

    // Id and exact bytes of the scene as first stored, kept to compare with after later saves.
    std::string _storedId;
    std::vector<std::uint8_t> _storedBytes;
};

TEST_F(OpenedSceneSaveTest, PauseSaveDuringTheBuildWaitsAndThenSavesTheWholeScene) {
    const Document::KelvoScene scene = StoreAndOpenTwoCones();
    Manager().InitKelvoScene(scene);
    _host.Tick(1.0 / 60.0);
    // Without a name or preview, and one frame into the build, when a capture of the scene would
    // miss its cones.
    auto save = KelvoSceneManager::SaveKelvoScene(std::nullopt, std::nullopt);
    for (int i = 0; i < SceneFiguresLoader::BUILD_DELAY_FRAMES + 5; ++i) {
        // Checked before each tick, so the message names the frame in which an early save went
        // through.
        EXPECT_EQ(StoredPrimitives(), 2u) << "frame " << i << ": the stored scene was saved over before it was built";
        _host.Tick(1.0 / 60.0);
    }
    ASSERT_TRUE(save.IsDone());
    EXPECT_FALSE(save.IsFaulted());
    EXPECT_EQ(_figures.Count(), 2u);
    EXPECT_EQ(StoredPrimitives(), 2u);
    EXPECT_EQ(_storage->Files.at(_storedId).first, "Cones");
}

struct FailedBuildCase {
    const char* Name;
    // Spoils the opened document or the room it is built in.
    void (*Spoil)(Document::KelvoScene&, FiguresManager&);
};

class FailedBuildTest : public OpenedSceneSaveTest, public ::testing::WithParamInterface<FailedBuildCase> {};

TEST_P(FailedBuildTest, NoSaveWritesOverTheStoredScene) {
    Document::KelvoScene scene = StoreAndOpenTwoCones();
    // Spoils the input after the good scene has been stored, so the stored copy stays intact and
    // only the build can fail.
    GetParam().Spoil(scene, Manager());
    Manager().InitKelvoScene(scene);
    _host.Tick(1.0 / 60.0);
    auto pendingSave = KelvoSceneManager::SaveKelvoScene(std::nullopt, std::nullopt);
    for (int i = 0; i < SceneFiguresLoader::BUILD_DELAY_FRAMES + 5; ++i) _host.Tick(1.0 / 60.0);
    ASSERT_TRUE(pendingSave.IsDone());
    EXPECT_TRUE(pendingSave.IsFaulted()) << "a save waiting for the build went ahead after it failed";
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved()) << "the pause save would write over the stored scene";
    EXPECT_NE(KelvoSceneManager::CurrentSceneId(), _storedId);

    // Saving what was built afterwards makes a scene of its own.
    Await(KelvoSceneManager::SaveKelvoScene("Rescued", std::nullopt));
    EXPECT_EQ(_storage->Files.size(), 2u);
    EXPECT_EQ(_storage->Files.at(_storedId).first, "Cones");
    // Compares bytes, not counts: rewriting the old scene with the same two cones in another form
    // would fail here too.
    EXPECT_EQ(_storage->Files.at(_storedId).second, _storedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, FailedBuildTest,
    ::testing::Values(FailedBuildCase{"PresenceQueryFails",
                                      [](Document::KelvoScene& scene, FiguresManager& manager) {
                                          // Marks the first cone as held by player 7, which gives
                                          // the build a reason to ask whether that player is
                                          // present. The document itself stays valid.
                                          scene.KelvoPrimitives.front().Selected = true;
                                          scene.KelvoPrimitives.front().SelectedByPlayerId = 7;
                                          manager.SetPlayerPresence(
                                              [](int) -> bool { throw std::runtime_error("room client gone"); });
                                      }},
                      FailedBuildCase{"ARecordCannotBeBuilt",
                                      [](Document::KelvoScene& scene, FiguresManager&) {
                                          // Spoils the last of the two records, so a buildable
                                          // cone comes before the one that fails.
                                          scene.KelvoPrimitives.back().KelvoPrimitiveType =
                                              static_cast<Document::KelvoPrimitiveType>(99);
                                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- outside the Designer ------------------------------------------------------------------

TEST(KelvoSceneManagerOutsideTheDesignerTest, CaptureFailsWithoutMakingAFiguresManager) {
    Platform::Host host;
    Platform::Log::SetConsoleEnabled(false);
    KelvoSceneManager::CreateEmptyKelvoScene();
    // A try block and not EXPECT_THROW, because the message is checked as well. It is a plain TEST
    // because the fixture would have made the very manager that has to be absent.
    try {
        KelvoSceneManager::GetKelvoScene();
        ADD_FAILURE() << "a capture without a Designer scene succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("GetKelvoScene"));
    }
    host.Tick(1.0 / 60.0);
    EXPECT_EQ(host.FindObjectOfType<FiguresManager>(true), nullptr) << "the capture made a figures manager";
    host.Quit();
}

}  // namespace
}  // namespace Kelvo3D::Designer
