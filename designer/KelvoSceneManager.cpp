#include "designer/KelvoSceneManager.h"

#include <stdexcept>

#include "designer/FiguresManager.h"
#include "document/Guid.h"
#include "document/KelvoSceneParser.h"
#include "platform/host/Host.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Designer {

namespace {

struct CurrentScene {
    std::string Id;
    std::string Name;
};

CurrentScene& State() { return Platform::Host::Current().State<CurrentScene>(); }

using Document::KelvoSceneApi;

}  // namespace

void KelvoSceneManager::CreateEmptyKelvoScene() {
    State().Id = Document::NewGuid();
    State().Name.clear();
}

Platform::Task<std::vector<Document::KelvoSceneData>> KelvoSceneManager::GetAllKelvoScenes() {
    co_return co_await KelvoSceneApi::Current().GetAllKelvoScenes();
}

Platform::Task<std::optional<Document::KelvoScene>> KelvoSceneManager::LoadKelvoScene(
    std::string sceneId, std::string sceneName, std::optional<std::vector<std::uint8_t>> data) {
    State().Id = sceneId;
    State().Name = sceneName;
    // No co_await inside a conditional expression or a try block: GCC 12 mishandles the
    // temporaries of both in coroutines. Failures are caught as tasks instead.
    std::vector<std::uint8_t> bytes;
    if (data) {
        bytes = std::move(*data);
    } else {
        Platform::Task<std::vector<std::uint8_t>> download = KelvoSceneApi::Current().LoadKelvoScene(sceneId);
        auto downloaded = Platform::WaitUntil([&download] { return download.IsDone(); });
        co_await downloaded;
        if (download.IsFaulted()) {
            CreateEmptyKelvoScene();
            std::move(download).Result();  // rethrows the storage's failure to the caller
        }
        bytes = std::move(download).Result();
    }
    std::optional<Document::KelvoScene> scene;
    try {
        scene = Document::KelvoSceneParser::Deserialize(bytes);
    } catch (...) {
        CreateEmptyKelvoScene();
        throw;
    }
    if (!scene) CreateEmptyKelvoScene();
    co_return scene;
}

Platform::Task<void> KelvoSceneManager::RenameKelvoScene(std::string sceneId, std::string sceneName) {
    co_await KelvoSceneApi::Current().RenameKelvoScene(std::move(sceneId), std::move(sceneName));
}

Platform::Task<void> KelvoSceneManager::SaveKelvoScene(std::optional<std::string> sceneName,
                                                       std::optional<std::vector<std::uint8_t>> previewImageData) {
    // Until an opened scene's figures are all built the Designer holds an empty or partial
    // scene; a failed build leaves a new scene current instead of the stored one.
    const std::string sceneId = State().Id;
    auto built = Platform::WaitUntil([] {
        const FiguresManager* manager = FiguresManager::Instance();
        return !manager || !manager->IsBuildingScene();
    });
    co_await built;
    auto& state = State();
    if (state.Id != sceneId)
        throw std::runtime_error("KelvoSceneManager::SaveKelvoScene(): scene '" + sceneId +
                                 "' is no longer the open one (its figures could not all be built, or another "
                                 "scene was opened); it is not saved over");
    if (state.Name.empty()) state.Name = sceneName.value_or(std::string());
    // A Designer opened straight into an empty scene (no dashboard made one) gets its id at
    // its first save: an empty id would name no stored scene.
    if (state.Id.empty()) state.Id = Document::NewGuid();
    std::vector<std::uint8_t> bytes = Document::KelvoSceneParser::Serialize(GetKelvoScene());
    co_await KelvoSceneApi::Current().SaveKelvoScene(state.Id, state.Name, std::move(bytes),
                                                     std::move(previewImageData));
}

bool KelvoSceneManager::IsCurrentSceneSaved() { return !State().Name.empty(); }

Document::KelvoScene KelvoSceneManager::GetKelvoScene() {
    FiguresManager* manager = FiguresManager::Instance();
    if (!manager || !manager->FiguresStorage())
        throw std::runtime_error("KelvoSceneManager::GetKelvoScene(): no Designer scene is open to capture scene '" +
                                 State().Id + "' from");
    return manager->FiguresStorage()->GetKelvoScene(State().Id, State().Name);
}

const std::string& KelvoSceneManager::CurrentSceneId() { return State().Id; }
const std::string& KelvoSceneManager::CurrentSceneName() { return State().Name; }

}  // namespace Kelvo3D::Designer
