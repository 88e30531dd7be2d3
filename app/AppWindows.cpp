/*
 * Builds the application's pop-up windows in code and registers a factory for each under its
 * resource name.
 */
#include "app/AppWindows.h"

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Image.h"

namespace Kelvo3D::App {
namespace {

// A window object: a full-screen image that catches touches, and the window component.
template <typename W>
Platform::SceneObject& MakeWindow(bool shown) {
    auto& object = Platform::SceneObject::Create(std::string(UiManager::Info(W::WINDOW_ID).ResourcePath));
    auto& blocker = object.AddComponent<Platform::Image>();
    // Black at 0.6 alpha: what lies behind stays visible but dimmed.
    blocker.Color = {0.0f, 0.0f, 0.0f, 0.6f};
    object.AddComponent<W>();
    object.SetActive(shown);
    return object;
}

}  // namespace

void LoadingWindow::OnCreate() {
    PanelBase::OnCreate();
    // Keeps the window's object alive across scene loads, so it can cover the change from one
    // scene to the next.
    Platform::SceneObject::DontDestroyOnLoad(Object());
}

void RegisterAppWindowResources() {
    // The factories hand out hidden windows; whoever asks for one has to activate it.
    Platform::Resources::Register("LoadingWindow", []() -> Platform::SceneObject& { return MakeWindow<LoadingWindow>(false); });
    Platform::Resources::Register("NoConnectionWindow",
                                  []() -> Platform::SceneObject& { return MakeWindow<NoConnectionWindow>(false); });
    Platform::Resources::Register("FlipPanel", []() -> Platform::SceneObject& { return MakeWindow<FlipPanel>(false); });
}

}  // namespace Kelvo3D::App
