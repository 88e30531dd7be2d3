/*
 * Ties scene types to what gets built when they load. RegisterAppScenes registers the window
 * resources and one build callback for each scene type it names, while AddSceneContent collects
 * further builders by type in the current host's state. When a scene loads, its callback creates
 * the initialiser object first and then passes it to the collected builders, in the order they
 * were added.
 */
#include "shell/scenes/AppScenes.h"

#include <map>
#include <vector>

#include "appservices/ScenesManager.h"
#include "platform/host/SceneObject.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/user_menu/AvatarPickerView.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/designer_menu/DesignerMenuView.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/windows/AppWindows.h"

namespace Kelvo3D::Shell {
namespace {

// Content belongs to the host it was registered with: a second host (tests make many) starts
// with none instead of building every earlier registration again.
using ContentsBySceneType = std::map<AppServices::SceneType, std::vector<SceneContent::Builder>>;

ContentsBySceneType& Contents() { return Platform::Host::Current().State<ContentsBySceneType>(); }

// `objectName` is a view that the callback keeps until the scene loads, so it must refer to text
// that lives as long as the registration, such as a string literal.
template <typename Init>
void RegisterScene(Platform::Host& host, AppServices::SceneType sceneType, std::string_view objectName) {
    host.RegisterScene(AppServices::ScenesManager::GetSceneName(sceneType), [sceneType, objectName](Platform::Scene& scene) {
        auto& init = Platform::SceneObject::Create(std::string(objectName)).AddComponent<Init>();
        // The list is looked up at load time, so builders added after the registration still
        // count, and a type without content gets an empty list. A builder must not add content for
        // the same type while it runs: growing the vector could invalidate this loop.
        for (const auto& builder : Contents()[sceneType]) builder(scene, init);
    });
}

}  // namespace

void RegisterAppScenes(Platform::Host& host) {
    UI::RegisterAppWindowResources();
    UI::RegisterModalWindowResource();
    UI::RegisterFeedbackViewResource();
    UI::AuthWindowComponent::RegisterAuthWindowResource();
    UI::RegisterDashboardViewResource();
    UI::RegisterDesignerMenuViewResource();
    UI::RegisterUserMenuViewResource();
    UI::RegisterAvatarPickerViewResource();
    RegisterScene<MainInit>(host, AppServices::SceneType::Main, "MainInit");
    RegisterScene<OnboardingInit>(host, AppServices::SceneType::Onboarding, "OnboardingInit");
    RegisterScene<DesignerInit>(host, AppServices::SceneType::Designer, DesignerInit::OBJECT_NAME);
    RegisterScene<ViewerMenuInit>(host, AppServices::SceneType::ViewerMenu, "ViewerMenuInit");
    RegisterScene<ViewerDesignerInit>(host, AppServices::SceneType::ViewerDesigner, "ViewerDesignerInit");
}

void AddSceneContent(AppServices::SceneType sceneType, SceneContent::Builder builder) {
    Contents()[sceneType].push_back(std::move(builder));
}

}  // namespace Kelvo3D::Shell
