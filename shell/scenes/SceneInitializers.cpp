/*
 * Starts the scenes by running the start-up steps of their places, with a context that carries the
 * objects those steps work on. MainInit runs an asynchronous sequence and records its progress in
 * its state; the designer and viewer initialisers run their steps directly. The designer's steps
 * wait for a call to InitKelvoScene with the document, while the main and viewer scenes begin in
 * OnStart.
 */
#include "shell/scenes/SceneInitializers.h"

#include "appservices/RichDevice.h"
#include "appservices/StartupSteps.h"
#include "designer/FiguresManager.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {

using AppServices::ScenePlace;
using AppServices::StartupContext;
using AppServices::StartupSteps;
using Platform::ScreenOrientation;

void MainInit::OnCreate() {
    UI::UiManager::LoadingWindow().SetActive(true);
    Platform::Screen::SetOrientation(ScreenOrientation::Portrait);
}

void MainInit::OnStart() {
    // Nothing awaits the sequence; it reports its end through State() and the log.
    _state = StartupState::Running;
    Platform::Forget(RunStartup(this), "start-up");
}

// The closing steps run whatever state the start-up reached, a failed or unfinished one included.
void MainInit::OnDestroy() { StartupSteps::Run(ScenePlace::MainClosing); }

// Static and given a Ref because the component can be destroyed while the coroutine is suspended.
// That is why `self` is tested before each write to _state; the sequence itself goes on without
// the component.
Platform::Task<void> MainInit::RunStartup(Platform::Ref<MainInit> self) {
    try {
        co_await AppServices::RichDevice::Initialize();
        Platform::Log::Info("start-up: device identifier ready");
        co_await StartupSteps::RunMain();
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

void DesignerInit::SetFiguresManager(Designer::FiguresManager* figuresManager) { _figuresManager = figuresManager; }

void DesignerInit::OnCreate() { Platform::Screen::SetOrientation(ScreenOrientation::AutoRotation); }

void DesignerInit::InitKelvoScene(const std::optional<Document::KelvoScene>& kelvoScene) {
    // The context points at the caller's `kelvoScene`, which is only sure to exist during this
    // call, so a step has to copy whatever it wants to keep. All the places below share this one
    // context.
    StartupContext context{.FiguresManager = _figuresManager.Get(), .Scene = &kelvoScene, .UseUndo = true};
    for (ScenePlace place : {ScenePlace::DesignerFigures, ScenePlace::DesignerControllers, ScenePlace::DesignerDocument,
                             ScenePlace::TeamJoin})
        StartupSteps::Run(place, context);
}

void DesignerInit::OnApplicationPause(bool paused) {
    // Only going into a pause runs steps; coming back from it runs none.
    if (!paused) return;
    StartupContext context{.FiguresManager = _figuresManager.Get()};
    StartupSteps::Run(ScenePlace::DesignerPause, context);
}

void ViewerMenuInit::OnStart() {
    StartupContext context{.CollaborationConnectionPanel = _collaborationConnectionPanel.Get()};
    StartupSteps::Run(ScenePlace::ViewerMenu, context);
}

void ViewerDesignerInit::OnStart() {
    StartupContext context{.FiguresManager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>(),
                           .UseUndo = false};
    StartupSteps::Run(ScenePlace::ViewerDesigner, context);
}

}  // namespace Kelvo3D::Shell
