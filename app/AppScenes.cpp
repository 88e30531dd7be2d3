#include "app/AppScenes.h"

#include <map>
#include <vector>

#include "app/AppWindows.h"
#include "app/SceneInitializers.h"
#include "app/ScenesManager.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::App {
namespace {

std::map<SceneType, std::vector<SceneContent::Builder>>& Contents() {
    static std::map<SceneType, std::vector<SceneContent::Builder>> contents;
    return contents;
}

template <typename Init>
void RegisterScene(Platform::Host& host, SceneType sceneType, std::string_view objectName) {
    host.RegisterScene(ScenesManager::GetSceneName(sceneType), [sceneType, objectName](Platform::Scene& scene) {
        auto& init = Platform::SceneObject::Create(std::string(objectName)).AddComponent<Init>();
        for (const auto& builder : Contents()[sceneType]) builder(scene, init);
    });
}

}  // namespace

void RegisterAppScenes(Platform::Host& host) {
    RegisterAppWindowResources();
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
