/*
 * Registers the work to be done at each stage of the application's start-up and each time a scene
 * opens, as named callbacks kept by StartupSteps. InstallApplication is the entry point: it
 * empties the table and calls the helpers that fill it, and the callbacks run later, when their
 * place is reached. The steps share no variables here; they find each other's results through the
 * StartupContext or by looking up components in the current host. A step therefore relies on
 * earlier places having run: joining a team room needs the component that the designer controllers
 * step puts on the DesignerInit object.
 */
#include "shell/Application.h"

#include "appservices/StartupSteps.h"
#include "collab/sync/CollabClient.h"
#include "designer/FiguresManager.h"
#include "designer/KelvoSceneManager.h"
#include "designer/Raycaster.h"
#include "figures/FigureMaterials.h"
#include "platform/host/Log.h"
#include "shell/CloudBackend.h"
#include "shell/DesignerControllers.h"
#include "shell/DesignerScene.h"
#include "shell/EmbeddedRoomService.h"
#include "shell/MainControllers.h"
#include "shell/scenes/AppScenes.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/collaboration/CollaborationConnectionPanel.h"
#include "ui/collaboration/CollaborationPart.h"
#include "ui/controllers/CollabClientEvents.h"
#include "ui/controllers/ViewerMenuController.h"
#include "ui/emoji/EmojiController.h"
#include "ui/onboarding/OnboardingScene.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/InternetReachabilityVerifier.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using AppServices::MainPlace;
using AppServices::ScenePlace;
using AppServices::StartupContext;
using AppServices::StartupSteps;

// The log line is reached only once Initialize has completed, so its absence from the log means
// the catalogue is still loading or failed.
Platform::Task<void> InitializeMaterials() {
    co_await Figures::FigureMaterials::Initialize();
    Platform::Log::Info("start-up: material catalogue ready");
}

void AddMaterialSteps() {
    StartupSteps::Add(MainPlace::Materials, "material catalogue", InitializeMaterials);
    // The viewer opens without the main scene's start-up, so it loads the catalogue itself.
    StartupSteps::Add(ScenePlace::ViewerMenu, "material catalogue",
                      [](StartupContext&) { Platform::Forget(InitializeMaterials(), "material catalogue"); });
}

void AddRoomServiceSteps() {
    // Nothing is awaited here; the co_return is what makes the lambda a coroutine and so produces
    // the Task its return type promises.
    StartupSteps::Add(MainPlace::Backend, "room service", []() -> Platform::Task<void> {
        EmbeddedRoomService::Offer();
        co_return;
    });
    // The viewer opens without the main scene's start-up.
    StartupSteps::Add(ScenePlace::ViewerMenu, "room service", [](StartupContext&) { EmbeddedRoomService::Offer(); });
}

void AddMainControllerSteps() {
    StartupSteps::Add(MainPlace::Controllers, "dashboard and authentication controllers", []() -> Platform::Task<void> {
        MainControllers::Create();
        Platform::Log::Info("start-up: dashboard and authentication controllers ready");
        // Without the sign-in decision nothing else would take the blocking overlay down.
        if (!MainControllers::SignInDecisionAtStart()) UI::UiManager::LoadingWindow().SetActive(false);
        // The connectivity watcher shows the no-connection window while the probe fails.
        Platform::SceneObject::Create("InternetReachabilityVerifier").AddComponent<UI::InternetReachabilityVerifier>();
        co_return;
    });
}

// Null means either no host or no state component in it, so callers need a single check.
DesignerSceneState* CurrentDesignerState() {
    auto* host = Platform::Host::TryCurrent();
    return host ? host->FindObjectOfType<DesignerSceneState>(true) : nullptr;
}

void AddDesignerSteps() {
    // With the manager or the state missing, the step logs and returns normally, so its caller
    // gets no sign of failure; the document step has to check the manager again.
    StartupSteps::Add(ScenePlace::DesignerFigures, "figure storage, creator and history", [](StartupContext& context) {
        DesignerSceneState* state = CurrentDesignerState();
        if (!context.FiguresManager || !state) {
            Platform::Log::Error("designer: the scene has no figures manager to construct");
            return;
        }
        Designer::Raycaster::Initialize();
        state->Construct(*context.FiguresManager, context.UseUndo);
    });
    StartupSteps::Add(ScenePlace::DesignerControllers, "designer controllers", [](StartupContext&) {
        auto& host = Platform::Host::Current();
        auto* init = host.FindObjectOfType<DesignerInit>(true);
        if (!init) {
            Platform::Log::Error("designer: the scene has no initialiser to hold its controllers");
            return;
        }
        // Reuses a component already on the object, so running the step again does not add a
        // second one; Create is called either way.
        auto* controllers = init->Object().GetComponent<DesignerControllers>();
        if (!controllers) controllers = &init->Object().AddComponent<DesignerControllers>();
        controllers->Create();
    });
    StartupSteps::Add(ScenePlace::DesignerDocument, "opened document", [](StartupContext& context) {
        // context.Scene must be set, as it is dereferenced before any check. The optional it leads
        // to may be empty: InitKelvoScene is still called, and only the log line is left out.
        const std::optional<Document::KelvoScene>& scene = *context.Scene;
        if (!context.FiguresManager) {
            Platform::Log::Error("designer: the scene has no figures manager to open a document with");
            return;
        }
        context.FiguresManager->InitKelvoScene(scene);
        if (scene) Platform::Log::Info("designer: opening '" + scene->Id + "'");
    });
    // Order matters: the Team's controllers listen before the handshake's answers can arrive.
    StartupSteps::Add(ScenePlace::TeamJoin, "team room", [](StartupContext&) {
        if (!IsInTeamRoom()) return;
        auto* init = Platform::Host::Current().FindObjectOfType<DesignerInit>(true);
        auto* controllers = init ? init->Object().GetComponent<DesignerControllers>() : nullptr;
        if (!controllers) return;
        auto* collab = Platform::Host::Current().FindObjectOfType<Collab::CollabClient>(true);
        if (collab && collab->IsInitialized()) {
            // JoinTeamScene comes before RaiseStartPlayers so that the controllers already have
            // the event source when the players present are announced. The local pointer ends with
            // the step, so the source lives on only if the controllers keep a share of it.
            auto room = std::make_shared<Controller::SyncClientEvents>(*collab);
            controllers->JoinTeamScene(room);
            room->RaiseStartPlayers();
            return;
        }
        // A Designer without a ready sync client still shows the room through the room client.
        auto room = std::make_shared<Controller::NetClientEvents>();
        controllers->JoinTeamScene(room);
        room->RaiseStartPlayers();
    });
    // Added after the team room step of the same place, so that the answers find the controllers
    // listening. Without an initialised sync client neither request is sent, which is also the
    // case when the step above fell back to the room client.
    StartupSteps::Add(ScenePlace::TeamJoin, "player colour and scene from the master client", [](StartupContext&) {
        auto* host = Platform::Host::TryCurrent();
        auto* collab = host ? host->FindObjectOfType<Collab::CollabClient>(true) : nullptr;
        if (!collab || !collab->IsInitialized()) return;
        collab->SyncPlayerColorRequest();
        collab->SyncSceneRequest();
    });
    StartupSteps::Add(ScenePlace::DesignerPause, "save on pause", [](StartupContext&) {
        // A scene that does not count as saved is left alone. The save is started and not awaited,
        // so the step returns before it has necessarily finished.
        if (Designer::KelvoSceneManager::IsCurrentSceneSaved())
            Platform::Forget(Designer::KelvoSceneManager::SaveKelvoScene(std::nullopt, std::nullopt), "save on pause");
    });
}

// The viewer menu's controller lives as long as the menu's scene: on the panel's object.
class ViewerMenuControllerHolder : public Platform::Component {
public:
    // On a repeated call the new controller is built before the old one is destroyed, so for a
    // moment both exist on the same panel.
    void Make(UI::CollaborationConnectionPanel& panel) { _controller = std::make_unique<Controller::ViewerMenuController>(panel); }

protected:
    // Releases the controller when the component is destroyed in the scene, without waiting for
    // the holder's own destructor; harmless if Make was never called.
    void OnDestroy() override { _controller.reset(); }

private:
    std::unique_ptr<Controller::ViewerMenuController> _controller;
};

void AddViewerSteps() {
    // The cast is unchecked: the initialiser registered for the ViewerMenu scene must be a
    // ViewerMenuInit.
    Shell::AddSceneContent(AppServices::SceneType::ViewerMenu, [](Platform::Scene&, Platform::Component& initialiser) {
        static_cast<ViewerMenuInit&>(initialiser).SetCollaborationConnectionPanel(&UI::BuildViewerMenuCanvas());
    });
    StartupSteps::Add(ScenePlace::ViewerMenu, "viewer menu", [](StartupContext& context) {
        // The cast gives null both for an absent panel and for one of another type, so one check
        // covers the two.
        auto* panel = dynamic_cast<UI::CollaborationConnectionPanel*>(context.CollaborationConnectionPanel);
        if (!panel) {
            Platform::Log::Error("viewer menu: the scene has no connection panel");
            return;
        }
        panel->Object().AddComponent<ViewerMenuControllerHolder>().Make(*panel);
    });
    // Whether a history is built is settled by context.UseUndo, which this step passes on and does
    // not set. Construct precedes the scene request, so the figures side is ready before an answer
    // can come.
    StartupSteps::Add(ScenePlace::ViewerDesigner, "viewer designer", [](StartupContext& context) {
        DesignerSceneState* state = CurrentDesignerState();
        if (!context.FiguresManager || !state) {
            Platform::Log::Error("viewer designer: the scene has no figures manager to construct");
            return;
        }
        Designer::Raycaster::Initialize();
        // The viewer only watches: no history.
        state->Construct(*context.FiguresManager, context.UseUndo);
        auto* collab = Platform::Host::Current().FindObjectOfType<Collab::CollabClient>(true);
        if (!collab || !collab->IsInitialized()) {
            Platform::Log::Warning("viewer designer: not in a room; there is no scene to watch");
            return;
        }
        // Only the scene: a viewer holds no colour, since it never selects.
        collab->SyncSceneRequest();
        Platform::Log::Info("viewer designer: waiting for the room's scene");
    });
}

}  // namespace

// Clear must come first: steps added before this call are lost, and without it a second call would
// register them twice. Steps sharing a place are added in the order of these calls, so for the
// viewer menu the catalogue and room service precede the menu's controller.
void InstallApplication(Platform::Host& host) {
    StartupSteps::Clear();
    AddCloudSteps();
    // Passes the function itself, not its result, so the answer can follow the user into and out
    // of a room.
    Controller::EmojiController::SetIsConnected(IsInTeamRoom);
    AddMaterialSteps();
    AddRoomServiceSteps();
    AddMainControllerSteps();
    AddDesignerSteps();
    AddViewerSteps();
    RegisterDesignerWindow();
    RegisterDesignerSceneContent();
    RegisterAppScenes(host);
    Shell::AddSceneContent(AppServices::SceneType::Onboarding,
                    [](Platform::Scene&, Platform::Component&) { Scenes::Intro::Ui::BuildOnboardingCanvas(); });
}

}  // namespace Kelvo3D::Shell
