// One headless frame of the Designer window at 1080×1920 — host update (panel logic, tweens,
// animations), building the UI draw list, rendering it over an empty scene and waiting for it —
// with the window in its edit view (palette, joystick) and with the basic tutorial playing,
// against the same frame with the window hidden as the baseline.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "figures/FigureMaterials.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UiRenderer.h"
#include "ui/designer_window/DesignerPanels.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/joystick/TouchJoystickPart.h"
#include "ui/touch_effects/TouchEffectsPart.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPart.h"
#include "ui/video/VideoPart.h"
#include "ui/webview/WebViewPanel.h"
#include "ui/windows/UiManager.h"

namespace {

using namespace Kelvo3D;

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;

// The host is declared first, so it is constructed before the renderer and destroyed after it. The
// camera and window pointers are plain references that this struct never deletes.
struct Window {
    Platform::Host host{Platform::HostOptions{KELVO_SOURCE_DIR "/data", {}}};
    std::unique_ptr<Platform::Renderer> renderer;
    Platform::Camera* camera = nullptr;
    UI::DesignerWindow* window = nullptr;
    std::size_t quads = 0;

    Window() {
        Platform::Log::SetConsoleEnabled(false);
        renderer = Platform::Renderer::CreateOffscreen(WIDTH, HEIGHT);
        // Without a renderer no benchmark here can run, so the whole process ends with status 1
        // instead of reporting empty timings.
        if (!renderer) {
            std::fprintf(stderr, "WindowBench: no off-screen OpenGL 3.3 context\n");
            std::exit(1);
        }
        Platform::Screen::SetSize(WIDTH, HEIGHT);
        auto catalogue = Figures::FigureMaterials::Initialize();
        // Gives the catalogue at most ten frames, about 167 ms of host time, and stops earlier
        // once it is done. Construction goes on in either case.
        for (int i = 0; i < 10 && !catalogue.IsDone(); ++i) host.Tick(1.0 / 60.0);
        UI::RegisterModalWindowResource();
        UI::AddDesignerPanelsPart();
        UI::AddTouchJoystickPart();
        UI::AddTutorialPart();
        UI::AddVideoPart();
        UI::AddWebViewPart();
        UI::AddTouchEffectsPart();
        UI::DesignerWindow::RegisterResource();
        window = &UI::UiManager::Get<UI::DesignerWindow>();
        camera = &Platform::SceneObject::Create("camera").AddComponent<Platform::Camera>();
        // Must match the size given to the off-screen renderer and to Screen, so that scene and UI
        // cover the same pixels.
        camera->SetTargetSize(std::pair{WIDTH, HEIGHT});
        for (int i = 0; i < 5; ++i) host.Tick(1.0 / 60.0);
    }

    // The tick comes first so that the draw list shows the state of this very frame. The list is a
    // local that the renderer gets by pointer, and it lives until Finish has returned. The quad
    // count is overwritten on each call.
    void Frame() {
        host.Tick(1.0 / 60.0);
        Platform::UiDrawList ui;
        Platform::UiRenderer::Build(ui);
        quads = ui.Quads.size();
        renderer->Render(*camera, &ui);
        renderer->Finish();
    }
};

// Built on the first call and then used by all the benchmarks, so panel state and renderer
// settings carry over from one to the next.
Window& Shared() {
    static Window window;
    return window;
}

enum class View { Hidden, Edit, Tutorial };

void Run(benchmark::State& state, View view) {
    Window& w = Shared();
    w.window->SetActive(view != View::Hidden);
    // Both states are set explicitly because a tutorial opened by an earlier benchmark would
    // otherwise still be playing in this one.
    auto& tutorial = w.window->Panel<UI::DesignerWindowComponent::TutorialPanel>();
    if (view == View::Tutorial)
        tutorial.Open();
    else
        tutorial.SetActive(false);
    // Done for the hidden view as well, so that it differs from the edit view only in the window
    // being inactive.
    w.window->Panel<UI::FigureActorPanel>().SetEditMode();
    w.window->Panel<UI::TouchJoystickPanel>().SetEditView();
    for (int i = 0; i < 3; ++i) w.Frame();  // uploads happen outside the timing
    for (auto _ : state) w.Frame();
    // Read after the loop, so both counters describe the last frame and are not sums over the
    // iterations.
    state.counters["quads"] = static_cast<double>(w.quads);
    state.counters["draw_calls"] = w.renderer->LastFrameStats().DrawCalls;
}

void BM_FrameWindowHidden(benchmark::State& state) { Run(state, View::Hidden); }
void BM_FrameWindowEditView(benchmark::State& state) { Run(state, View::Edit); }
void BM_FrameWindowTutorial(benchmark::State& state) { Run(state, View::Tutorial); }
// The edit view without multisampling (and shadows, which an empty scene does not draw).
void BM_FrameWindowEditViewPlain(benchmark::State& state) {
    // A reference into the shared renderer, so the change reaches Run without being passed along.
    Platform::RenderSettings& settings = Shared().renderer->Settings();
    settings.Samples = 1;
    Run(state, View::Edit);
    // Puts every setting back to its default, not just the sample count. Without this, benchmarks
    // that run later would also draw without multisampling.
    settings = Platform::RenderSettings();
}

}  // namespace

BENCHMARK(BM_FrameWindowHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWindowEditView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWindowTutorial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWindowEditViewPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
