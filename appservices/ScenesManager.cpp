/*
 * Maps each SceneType to a scene name and drives the platform's scene manager by that name. Most
 * public operations are thin coroutines over LoadScene and UnloadScene. Opening the designer takes
 * more: the scene is loaded, made active, and then its DesignerInit root is handed the document.
 * Which scenes are loaded is not tracked here but asked of the scene manager.
 */
#include "appservices/ScenesManager.h"

#include <stdexcept>

#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::AppServices {

using Platform::LoadSceneMode;
using Platform::Task;

const std::map<SceneType, std::string>& ScenesManager::ScenesData() {
    // Built once and never changed, so the references GetSceneName returns stay valid. A SceneType
    // without an entry here makes its at() throw std::out_of_range.
    static const std::map<SceneType, std::string> scenes{
        {SceneType::Main, "0_main"},
        {SceneType::Onboarding, "1_onboarding"},
        {SceneType::Designer, "2_designer"},
        {SceneType::ViewerMenu, "1_viewer_menu"},
        {SceneType::ViewerDesigner, "2_viewer_designer"},
    };
    return scenes;
}

const std::string& ScenesManager::GetSceneName(SceneType sceneType) { return ScenesData().at(sceneType); }

Task<void> ScenesManager::LoadOnboardingScene() { co_await LoadScene(SceneType::Onboarding, LoadSceneMode::Additive); }

Task<void> ScenesManager::UnloadOnboardingScene() { co_await UnloadScene(SceneType::Onboarding); }

// The document is taken by value so that the coroutine owns it while suspended in the load. The
// order matters: SetActiveScene throws unless the scene is loaded, and the initialiser can only be
// found among the loaded scene's root objects.
Task<void> ScenesManager::LoadDesignerScene(std::optional<Document::KelvoScene> kelvoScene) {
    co_await LoadScene(SceneType::Designer, LoadSceneMode::Additive);
    SetActiveScene(SceneType::Designer);
    InitDesignerScene(kelvoScene);
}

Task<void> ScenesManager::LoadEmptyDesignerScene() {
    Platform::Forget(LoadDesignerScene(std::nullopt), "empty designer scene load");
    co_return;
}

Task<void> ScenesManager::LoadViewerMenu() { co_await LoadScene(SceneType::ViewerMenu, LoadSceneMode::Single); }

Task<void> ScenesManager::LoadViewerDesigner() { co_await LoadScene(SceneType::ViewerDesigner, LoadSceneMode::Single); }

Task<void> ScenesManager::UnloadDesignerScene() { co_await UnloadScene(SceneType::Designer); }

bool ScenesManager::IsLoaded(SceneType sceneType) {
    const Platform::Scene* scene = Platform::SceneManager::GetSceneByName(GetSceneName(sceneType));
    return scene && scene->IsLoaded();
}

Task<void> ScenesManager::LoadScene(SceneType sceneType, LoadSceneMode mode) {
    co_await Platform::SceneManager::LoadSceneAsync(GetSceneName(sceneType), mode);
}

Task<void> ScenesManager::UnloadScene(SceneType sceneType) {
    co_await Platform::SceneManager::UnloadSceneAsync(GetSceneName(sceneType));
}

void ScenesManager::SetActiveScene(SceneType sceneType) {
    if (!Platform::SceneManager::SetActiveScene(GetSceneName(sceneType)))
        throw std::runtime_error("ScenesManager: scene '" + GetSceneName(sceneType) + "' is not loaded");
}

void ScenesManager::InitDesignerScene(const std::optional<Document::KelvoScene>& kelvoScene) {
    Platform::Scene* scene = Platform::SceneManager::GetSceneByName(GetSceneName(SceneType::Designer));
    DesignerSceneInitializer* init = nullptr;
    if (scene)
        for (Platform::SceneObject* root : scene->RootObjects())
            if (root->Name() == DesignerSceneInitializer::OBJECT_NAME) {
                // The first root with this name decides: the search stops even if it lacks the
                // component, and init stays null. That case, a missing scene and a missing root
                // all end in the throw below.
                init = root->GetComponent<DesignerSceneInitializer>();
                break;
            }
    if (!init)
        throw std::runtime_error("ScenesManager: the designer scene has no root object named 'DesignerInit' "
                                 "with a DesignerInit component");
    init->InitKelvoScene(kelvoScene);
}

}  // namespace Kelvo3D::AppServices
