#include "ui/windows/AppWindows.h"

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"

namespace Kelvo3D::UI {
namespace {

// A window object: a canvas of its own above the others, a full-screen dim backdrop that catches
// touches, a line of text in the middle, and the window component.
template <typename W>
Platform::SceneObject& MakeWindow(bool shown, int sortOrder, std::string text) {
    using Platform::WidgetBuilder;
    auto& object = Platform::SceneObject::Create(std::string(UiManager::Info(W::WINDOW_ID).ResourcePath));
    WidgetBuilder::Stretch(object);
    object.AddComponent<Platform::Canvas>().SortOrder = sortOrder;
    object.AddComponent<Platform::CanvasScaler>();
    WidgetBuilder::AddImage(object, nullptr, {0.0f, 0.0f, 0.0f, 0.6f}, true);
    if (!text.empty()) {
        auto& label = WidgetBuilder::Create("Label", object);
        WidgetBuilder::Stretch(label);
        WidgetBuilder::AddText(label, 48.0f, {1.0f, 1.0f, 1.0f, 1.0f}, Platform::HorizontalAlignment::Center).Content =
            std::move(text);
    }
    object.AddComponent<W>();
    object.SetActive(shown);
    return object;
}

// Above the dialog (1000): a long flow blocks the dialog too, and a lost connection says so over it.
constexpr int LOADING_SORT_ORDER = 1200;
constexpr int NO_CONNECTION_SORT_ORDER = 1100;
constexpr int FLIP_SORT_ORDER = 900;

}  // namespace

void LoadingWindow::OnCreate() {
    PanelBase::OnCreate();
    Platform::SceneObject::DontDestroyOnLoad(Object());
}

void RegisterAppWindowResources() {
    Platform::Resources::Register("LoadingWindow", []() -> Platform::SceneObject& {
        return MakeWindow<LoadingWindow>(false, LOADING_SORT_ORDER, "Loading…");
    });
    Platform::Resources::Register("NoConnectionWindow", []() -> Platform::SceneObject& {
        return MakeWindow<NoConnectionWindow>(false, NO_CONNECTION_SORT_ORDER, "No internet connection");
    });
    Platform::Resources::Register("FlipPanel", []() -> Platform::SceneObject& {
        return MakeWindow<FlipPanel>(false, FLIP_SORT_ORDER, "");
    });
}

}  // namespace Kelvo3D::UI
