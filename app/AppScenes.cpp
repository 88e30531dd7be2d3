/*
 * Registers with a host one builder for each scene type listed below and lets other code add
 * content to those scenes. Loading a scene creates the object that carries its initialiser, then
 * runs the added builders in the order they came. The builders are looked up at load time, so
 * content may still be added after registration.
 */
#include "app/AppScenes.h"

#include <map>
#include <vector>

#include "app/AppWindows.h"
#include "app/ModalWindow.h"
#include "app/SceneInitializers.h"
#include "app/ScenesManager.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::App {
namespace {

// Content belongs to the host it was registered with: a second host (tests make many) starts
// with none instead of building every earlier registration again.
std::map<SceneType, std::vector<SceneContent::Builder>>& Contents() {
    static std::uint64_t runId = 0;
    static std::map<SceneType, std::vector<SceneContent::Builder>> contents;
    const std::uint64_t current = Platform::Host::Current().RunId();
    if (runId != current) {
        runId = current;
        contents.clear();
    }
    return contents;
}

template <typename Init>
void RegisterScene(Platform::Host& host, SceneType sceneType, std::string_view objectName) {
    // The lambda keeps only a view of the name, so the text must outlive the registration, as a
    // literal does.
    host.RegisterScene(ScenesManager::GetSceneName(sceneType), [sceneType, objectName](Platform::Scene& scene) {
        auto& init = Platform::SceneObject::Create(std::string(objectName)).AddComponent<Init>();
        // A scene without added content gets an empty list here, and the loop does nothing.
        for (const auto& builder : Contents()[sceneType]) builder(scene, init);
    });
}

}  // namespace

void RegisterAppScenes(Platform::Host& host) {
    RegisterAppWindowResources();
    RegisterModalWindowResource();
    RegisterScene<MainInit>(host, SceneType::Main, "MainInit");
    RegisterScene<OnboardingInit>(host, SceneType::Onboarding, "OnboardingInit");
    RegisterScene<DesignerInit>(host, SceneType::Designer, DesignerInit::OBJECT_NAME);
    RegisterScene<ViewerMenuInit>(host, SceneType::ViewerMenu, "ViewerMenuInit");
    RegisterScene<ViewerDesignerInit>(host, SceneType::ViewerDesigner, "ViewerDesignerInit");
}

void AddSceneContent(SceneType sceneType, SceneContent::Builder builder) {
    Contents()[sceneType].push_back(std::move(builder));
}

}  // namespace Kelvo3D::App
