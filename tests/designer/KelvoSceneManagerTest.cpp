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
    std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> Files;
    bool FailLoads = false;

    Platform::Task<std::vector<KelvoSceneData>> GetAllKelvoScenes() override {
        std::vector<KelvoSceneData> all;
        for (const auto& [id, file] : Files) all.push_back({id, file.first});
        co_return all;
    }
    Platform::Task<void> SaveKelvoScene(std::string id, std::string name, std::vector<std::uint8_t> data,
                                        std::optional<std::vector<std::uint8_t>>) override {
        Files[id] = {name, std::move(data)};
        co_return;
    }
    Platform::Task<std::vector<std::uint8_t>> LoadKelvoScene(std::string id) override {
        if (FailLoads) throw std::runtime_error("network down");
        co_return Files.at(id).second;
    }
    Platform::Task<void> RenameKelvoScene(std::string id, std::string name) override {
        Files.at(id).first = name;
        co_return;
    }
};

class KelvoSceneManagerTest : public ::testing::Test {
protected:
    KelvoSceneManagerTest() {
        Platform::Log::SetConsoleEnabled(false);
        KelvoSceneApi::Install(_storage);
        auto& manager = Platform::SceneObject::Create("FiguresManager").AddComponent<FiguresManager>();
        manager.Construct(&_figures, &_creator, nullptr);
    }
    ~KelvoSceneManagerTest() override {
        // The manager goes before the storage it was handed.
        _host.Quit();
        KelvoSceneApi::Install(nullptr);
    }

    template <typename T>
    T Await(Platform::Task<T> task) {
        for (int i = 0; i < 10 && !task.IsDone(); ++i) _host.Tick(1.0 / 60.0);
        return std::move(task).Result();
    }

    Platform::Host _host;
    std::shared_ptr<MemoryStorage> _storage = std::make_shared<MemoryStorage>();
    Figures::FiguresStorage _figures;
    Figures::FigureCreator _creator{_figures, {}};
};

TEST_F(KelvoSceneManagerTest, FirstSaveNamesTheSceneAndLaterSavesKeepTheName) {
    KelvoSceneManager::CreateEmptyKelvoScene();
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved());
    EXPECT_EQ(KelvoSceneManager::CurrentSceneId().size(), 36u);
    Await(KelvoSceneManager::SaveKelvoScene("A", std::nullopt));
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

    KelvoSceneManager::CreateEmptyKelvoScene();
    auto scene = Await(KelvoSceneManager::LoadKelvoScene(id, "Cones", std::nullopt));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->KelvoPrimitives.size(), 1u);
    EXPECT_EQ(scene->Title, "Cones");
    EXPECT_EQ(KelvoSceneManager::CurrentSceneId(), id);
}

TEST_F(KelvoSceneManagerTest, FailedOrEmptyLoadLeavesAFreshUnnamedSceneSoNothingOverwritesTheStoredOne) {
    _storage->Files["stored"] = {"Good", Document::KelvoSceneParser::Serialize(Document::KelvoScene{})};
    _storage->FailLoads = true;
    auto failed = KelvoSceneManager::LoadKelvoScene("stored", "Good", std::nullopt);
    for (int i = 0; i < 5; ++i) _host.Tick(1.0 / 60.0);
    ASSERT_TRUE(failed.IsFaulted());
    EXPECT_NE(KelvoSceneManager::CurrentSceneId(), "stored");
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved()) << "the pause save must not write over 'stored'";

    // Bytes that are no document fail the load the same way.
    auto garbage = KelvoSceneManager::LoadKelvoScene("stored", "Good", std::vector<std::uint8_t>{'n', 'o'});
    ASSERT_TRUE(garbage.IsFaulted());
    EXPECT_FALSE(KelvoSceneManager::IsCurrentSceneSaved());
    EXPECT_NE(KelvoSceneManager::CurrentSceneId(), "stored");
}

}  // namespace
}  // namespace Kelvo3D::Designer
