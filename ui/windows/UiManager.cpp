/*
 * Holds the fixed table of window entries and, in the current host's state, the references to
 * windows already found. Both are indexed by the enum value: Get tries the cache slot first and
 * reads the table only when it must instantiate a resource. The named accessors take the same
 * path.
 */
#include "ui/windows/UiManager.h"

#include "ui/windows/AppWindows.h"

namespace Kelvo3D::UI {
namespace {

// Rows must follow the enum's order, since Info indexes by value and does not compare Id:
// DesignerWindow is 2 and takes the third row.
constexpr std::array<UiWindowInfo, UI_WINDOW_COUNT> WINDOWS{{
    {UiWindow::AuthWindow, "AuthWindow", "AuthWindow"},
    {UiWindow::DashboardView, "DashboardView", "DashboardView"},
    // The designer window's resource has kept its old name.
    {UiWindow::DesignerWindow, "DesignerWindow", "MainWindow"},
    {UiWindow::UserMenuView, "UserMenuView", "UserMenuView"},
    {UiWindow::FeedbackView, "FeedbackView", "FeedbackView"},
    {UiWindow::DesignerMenuView, "DesignerMenuView", "DesignerMenuView"},
    {UiWindow::ModalWindow, "ModalWindow", "ModalWindow"},
    {UiWindow::LoadingWindow, "LoadingWindow", "LoadingWindow"},
    {UiWindow::NavigationDrawerView, "NavigationDrawerView", "NavigationDrawerView"},
    {UiWindow::NoConnectionWindow, "NoConnectionWindow", "NoConnectionWindow"},
    {UiWindow::FlipPanel, "FlipPanel", "FlipPanel"},
}};

struct CacheState {
    std::array<Platform::Ref<PanelBase>, UI_WINDOW_COUNT> Windows;
};

}  // namespace

const UiWindowInfo& UiManager::Info(UiWindow window) { return WINDOWS.at(static_cast<std::size_t>(window)); }

// Returned by reference because Get stores the window it found through it.
Platform::Ref<PanelBase>& UiManager::Cache(UiWindow window) {
    return Platform::Host::Current().State<CacheState>().Windows.at(static_cast<std::size_t>(window));
}

UI::LoadingWindow& UiManager::LoadingWindow() { return Get<UI::LoadingWindow>(); }
UI::NoConnectionWindow& UiManager::NoConnectionWindow() { return Get<UI::NoConnectionWindow>(); }
UI::FlipPanel& UiManager::FlipPanel() { return Get<UI::FlipPanel>(); }

}  // namespace Kelvo3D::UI
