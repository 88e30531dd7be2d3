/*
 * Connects the application's start-up seams to the Designer, the material catalogue and the main
 * scene's services. InstallApplication installs one KelvoStartupServices and registers the scenes
 * and their content, so that the overrides can be called as scenes start. ConstructFigures and
 * CreateDesignerControllers keep nothing in fields: they look up what they need in the current
 * host, and log an error and return when a part is absent.
 */
#include "shell/KelvoStartupServices.h"

#include "app/AppScenes.h"
#include "app/AppWindows.h"
#include "app/InternetReachabilityVerifier.h"
#include "app/UiManager.h"
#include "designer/FiguresManager.h"
#include "designer/KelvoSceneManager.h"
#include "designer/Raycaster.h"
#include "figures/FigureMaterials.h"
#include "platform/host/Log.h"
#include "app/SceneInitializers.h"
#include "shell/DesignerControllers.h"
#include "shell/DesignerScene.h"
#include "ui/onboarding/OnboardingScene.h"

namespace Kelvo3D::Shell {

namespace {

// Null both when there is no host and when the host has no designer state, so a caller needs only
// one check.
DesignerSceneState* CurrentDesignerState() {
    auto* host = Platform::Host::TryCurrent();
    return host ? host->FindObjectOfType<DesignerSceneState>(true) : nullptr;
}

}  // namespace

Platform::Task<void> KelvoStartupServices::InitializeMaterials() {
    co_await Figures::FigureMaterials::Initialize();
    Platform::Log::Info("start-up: material catalogue ready");
}

void KelvoStartupServices::ConstructFigures(Platform::Component* figuresManager, bool useUndo) {
    // The cast gives null for a null argument as well as for a component of another type, so the
    // test below covers both.
    auto* manager = dynamic_cast<Designer::FiguresManager*>(figuresManager);
    DesignerSceneState* state = CurrentDesignerState();
    if (!manager || !state) {
        Platform::Log::Error("designer: the scene has no figures manager to construct");
        return;
    }
    Designer::Raycaster::Initialize();
    state->Construct(*manager, useUndo);
}

// An empty `scene` is passed on as it is and only skips the log line. When the initialiser or the
// figures manager is missing, the call ends before any controller is made.
void KelvoStartupServices::CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) {
    auto& host = Platform::Host::Current();
    auto* init = host.FindObjectOfType<App::DesignerInit>(true);
    if (!init || !host.FindObjectOfType<Designer::FiguresManager>(true)) {
        Platform::Log::Error("designer: the scene has no figures manager to open a document with");
        return;
    }
    auto* controllers = init->Object().GetComponent<DesignerControllers>();
    // Reuses the component if the initialiser's object already has one, so a second call does not
    // add another beside it.
    if (!controllers) controllers = &init->Object().AddComponent<DesignerControllers>();
    controllers->Create(scene);
    if (scene) Platform::Log::Info("designer: opening '" + scene->Id + "'");
}

void KelvoStartupServices::CreateMainControllers() {
    App::PendingStartupServices::CreateMainControllers();
    // Without the sign-in decision nothing would ever take the blocking overlay down; end where
    // that decision ends when it goes to the dashboard.
    App::UiManager::LoadingWindow().SetActive(false);
    // The connectivity watcher shows the no-connection window while the probe fails.
    Platform::SceneObject::Create("InternetReachabilityVerifier").AddComponent<App::InternetReachabilityVerifier>();
}

void KelvoStartupServices::StartViewerDesigner() {
    Platform::Log::Info("viewer designer: waiting for the room's scene (rooms not built yet)");
}

bool KelvoStartupServices::IsCurrentSceneSaved() { return Designer::KelvoSceneManager::IsCurrentSceneSaved(); }

void KelvoStartupServices::SaveCurrentScene() {
    // The save is not awaited: this returns once the task is handed to Forget, possibly before the
    // scene is stored.
    Platform::Forget(Designer::KelvoSceneManager::SaveKelvoScene(std::nullopt, std::nullopt), "save on pause");
}

void InstallApplication(Platform::Host& host) {
    App::StartupServices::Install(std::make_shared<KelvoStartupServices>());
    RegisterDesignerWindow();
    RegisterDesignerSceneContent();
    App::RegisterAppScenes(host);
    Scenes::Intro::Ui::RegisterOnboardingSceneContent();
}

}  // namespace Kelvo3D::Shell
