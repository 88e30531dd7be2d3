#pragma once
// The registry of the application's windows. Each window is looked up on first use (and again
// after the cached one was destroyed): a live, active window of its type in the loaded scenes,
// else a new copy of its resource in the active scene. A missing resource is a failure.
//
// Windows name their entry with `static constexpr UiWindow WINDOW_ID`; the windows of this
// folder have their own accessors, the others are reached with `UiManager::Get<T>()`.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/host/Host.h"
#include "platform/host/Resources.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class LoadingWindow;
class NoConnectionWindow;
class FlipPanel;

enum class UiWindow {
    AuthWindow,
    DashboardView,
    DesignerWindow,
    UserMenuView,
    FeedbackView,
    DesignerMenuView,
    ModalWindow,
    LoadingWindow,
    NavigationDrawerView,
    NoConnectionWindow,
    FlipPanel,
};
inline constexpr std::size_t UI_WINDOW_COUNT = 11;

struct UiWindowInfo {
    UiWindow Id;
    std::string_view TypeName;
    std::string_view ResourcePath;
};

class UiManager {
public:
    static const UiWindowInfo& Info(UiWindow window);

    template <typename W>
    static W& Get() {
        Platform::Ref<PanelBase>& cached = Cache(W::WINDOW_ID);
        if (auto* window = dynamic_cast<W*>(cached.Get()); window && !window->Object().IsDestroying()) return *window;
        W* window = Platform::Host::Current().FindObjectOfType<W>();
        if (!window) {
            const UiWindowInfo& info = Info(W::WINDOW_ID);
            Platform::SceneObject& copy = Platform::Resources::Instantiate(info.ResourcePath);
            window = copy.GetComponentInChildren<W>(true);
            if (!window)
                throw std::runtime_error("UiManager: resource '" + std::string(info.ResourcePath) + "' holds no " +
                                         std::string(info.TypeName));
        }
        cached = window;
        return *window;
    }

    static UI::LoadingWindow& LoadingWindow();
    static UI::NoConnectionWindow& NoConnectionWindow();
    static UI::FlipPanel& FlipPanel();

private:
    static Platform::Ref<PanelBase>& Cache(UiWindow window);
};

}  // namespace Kelvo3D::UI
