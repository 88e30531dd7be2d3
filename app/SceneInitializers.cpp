#include "app/SceneInitializers.h"

#include "app/AppWindows.h"
#include "app/RichDevice.h"
#include "app/StartupServices.h"
#include "app/UiManager.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"

namespace Kelvo3D::App {

using Platform::ScreenOrientation;

void MainInit::OnCreate() {
    UiManager::LoadingWindow().SetActive(true);
    Platform::Screen::SetOrientation(ScreenOrientation::Portrait);
}

void MainInit::OnStart() {
    // Nothing awaits the sequence; it reports its end through State() and the log.
    _state = StartupState::Running;
    Platform::Forget(RunStartup(this), "start-up");
}

void MainInit::OnDestroy() { StartupServices::Current().RemoveAuthListeners(); }

Platform::Task<void> MainInit::RunStartup(Platform::Ref<MainInit> self) {
    StartupServices& services = StartupServices::Current();
    try {
        co_await RichDevice::Initialize();
        Platform::Log::Info("start-up: device identifier ready");
        co_await services.InitializeBackend();
        co_await services.InitializeMaterials();
        services.InitializeAnalytics();
        services.CreateMainControllers();
    } catch (const Platform::OperationCanceledError&) {
        throw;  // the host is shutting down: not a start-up failure
    } catch (const std::exception& e) {
        // The later steps do not run and the loading window stays up: without these parts
        // the application cannot go on, and the log says why.
        Platform::Log::Error(std::string("start-up failed: ") + e.what());
        if (self) self->_state = StartupState::Failed;
        co_return;
    }
    Platform::Log::Info("start-up: complete");
    if (self) self->_state = StartupState::Completed;
}

void DesignerInit::OnCreate() { Platform::Screen::SetOrientation(ScreenOrientation::AutoRotation); }

void DesignerInit::InitKelvoScene(const std::optional<Document::KelvoScene>& kelvoScene) {
    StartupServices& services = StartupServices::Current();
    services.ConstructFigures(_figuresManager.Get(), true);
    services.CreateDesignerControllers(kelvoScene);
    if (services.IsInTeamRoom()) services.JoinTeamScene();
}

void DesignerInit::OnApplicationPause(bool paused) {
    if (!paused) return;
    StartupServices& services = StartupServices::Current();
    if (services.IsCurrentSceneSaved()) services.SaveCurrentScene();
}

void ViewerMenuInit::OnCreate() {
    StartupServices& services = StartupServices::Current();
    Platform::Forget(services.InitializeMaterials(), "material catalogue");
    services.StartViewerMenu(_collaborationConnectionPanel.Get());
}

void ViewerDesignerInit::OnCreate() { StartupServices::Current().StartViewerDesigner(); }

}  // namespace Kelvo3D::App
