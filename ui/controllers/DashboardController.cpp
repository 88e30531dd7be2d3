/*
 * Carries out what the user asks on the dashboard: listing, creating, opening, renaming and
 * deleting scenes. The constructor subscribes to the view's events, and the slow work runs in
 * coroutines that are started and not awaited. Activating the view is what loads the list, so
 * other paths refresh it by calling SetActive(true) rather than by reading scenes themselves.
 * Views are fetched from UiManager at each use, and the list is applied only if the dashboard is
 * still enabled when the read ends.
 */
#include "ui/controllers/DashboardController.h"

#include "appservices/ScenesManager.h"
#include "designer/KelvoSceneManager.h"
#include "document/KelvoSceneApi.h"
#include "platform/host/Log.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/navigation_drawer/DrawerEdgeHandle.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

constexpr const char* LOG_PREFIX = "dashboard: ";

// Close is turned off, so Retry is the dialog's only button; `retry` must lead somewhere useful
// even if the state has changed by the time it is pressed.
void ShowProblem(std::string header, std::string body, std::function<void()> retry) {
    ModalWindowSettings settings{.HeaderText = std::move(header), .BodyText = std::move(body)};
    settings.ApplyBtn = ButtonSettings{.Text = "Retry", .Action = std::move(retry), .Style = ButtonStyleType::Type2};
    settings.UseClose = false;
    UiManager::Get<ModalWindow>().Create(std::move(settings));
}

}  // namespace

DashboardController::DashboardController() {
    DashboardView& view = UiManager::Get<DashboardView>();
    _subscriptions.push_back(view.OnActive.SubscribeScoped(
        [this](bool active) { Platform::Forget(HandleOnActiveDashboardPanel(active), "dashboard"); }));
    _subscriptions.push_back(view.OnCreateNewKelvoScene.SubscribeScoped(
        [this] { Platform::Forget(HandleOnCreateNewKelvoScene(), "new scene"); }));
    // The strings are taken by value and moved into the coroutine, which keeps its own copies
    // across its awaits after the event call has returned.
    _subscriptions.push_back(view.OnSelectKelvoScene.SubscribeScoped([this](std::string id, std::string name) {
        Platform::Forget(HandleOnSelectKelvoScene(std::move(id), std::move(name)), "open scene");
    }));
    _subscriptions.push_back(view.OnRenameKelvoScene.SubscribeScoped(
        [this](std::string id, std::string name) { HandleOnRenameKelvoScene(std::move(id), std::move(name)); }));
    _subscriptions.push_back(view.OnDeleteKelvoScene.SubscribeScoped(
        [this](std::vector<std::string> ids) { HandleOnDeleteKelvoScene(std::move(ids)); }));
    _subscriptions.push_back(view.OnOpenUserPanel.SubscribeScoped([] { UiManager::Get<UserMenuView>().SetActive(true); }));
    // The settings button's menu also comes out of the screen's left edge.
    if (auto* edge = view._drawerEdge.Get()) edge->Target = &UiManager::Get<UserMenuView>();
}

Platform::Task<void> DashboardController::HandleOnActiveDashboardPanel(bool active) {
    // Hiding the dashboard raises the same event with false, as when a scene is opened; nothing is
    // to be loaded then.
    if (!active) co_return;
    UiManager::LoadingWindow().SetActive(true);
    std::vector<Document::KelvoSceneData> list;
    try {
        auto read = Designer::KelvoSceneManager::GetAllKelvoScenes();
        list = co_await read;
    } catch (const Platform::OperationCanceledError&) {
        // Caught ahead of the general handler so that a cancelled read is not reported to the user
        // as a failure with a Retry.
        throw;
    } catch (const std::exception& e) {
        // Left behind the overlay the user could do nothing at all; say so and offer the list again.
        Platform::Log::Error(std::string(LOG_PREFIX) + "the scene list could not be read: " + e.what());
        UiManager::LoadingWindow().SetActive(false);
        // Retry goes through SetActive, whose OnActive event starts this method again. If the
        // dashboard has been hidden since, the button does nothing, so it cannot bring the
        // dashboard back over an open scene.
        ShowProblem("Dashboard", "Your scenes could not be loaded.", [] {
            DashboardView& view = UiManager::Get<DashboardView>();
            if (view.RootEnabled()) view.SetActive(true);
        });
        co_return;
    }
    DashboardView& view = UiManager::Get<DashboardView>();
    // A flow that opened a scene meanwhile hid the dashboard: its tiles must not come back.
    if (view.RootEnabled()) view.Initialize(list);
    UiManager::LoadingWindow().SetActive(false);
}

Platform::Task<void> DashboardController::HandleOnCreateNewKelvoScene() {
    // The dashboard is hidden before the load, so a list read still under way finds it disabled
    // and leaves its tiles alone.
    UiManager::Get<DashboardView>().SetActive(false);
    Designer::KelvoSceneManager::CreateEmptyKelvoScene();
    auto load = AppServices::ScenesManager::LoadEmptyDesignerScene();
    co_await load;
}

Platform::Task<void> DashboardController::HandleOnSelectKelvoScene(std::string sceneId, std::string sceneName) {
    UiManager::Get<DashboardView>().SetActive(false);
    UiManager::LoadingWindow().SetActive(true);
    std::optional<Document::KelvoScene> scene;
    // Gathers both kinds of failure, an exception and an empty result, into one path. A load that
    // returns no scene gives "no document"; one that throws gives the exception's text. Empty
    // means that `scene` holds a value.
    std::string failure;
    try {
        auto load = Designer::KelvoSceneManager::LoadKelvoScene(sceneId, sceneName, std::nullopt);
        scene = co_await load;
        if (!scene) failure = "no document";
    } catch (const Platform::OperationCanceledError&) {
        throw;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        // A hidden dashboard with no Designer would leave the user nowhere: back home, and say so.
        Platform::Log::Error(std::string(LOG_PREFIX) + "scene '" + sceneId + "' could not be opened: " + failure);
        // The loading window is not taken down here: showing the dashboard starts a new list read,
        // and that read takes it down when it ends.
        UiManager::Get<DashboardView>().SetActive(true);
        ModalWindowSettings settings{.HeaderText = "Open", .BodyText = "This scene could not be opened."};
        settings.ApplyBtn = ButtonSettings{.Text = "Close", .Style = ButtonStyleType::Type2};
        UiManager::Get<ModalWindow>().Create(std::move(settings));
        co_return;
    }
    // Reached only with a loaded scene. The loading window stays up until the Designer has opened,
    // so the user sees no gap between the two views.
    auto open = AppServices::ScenesManager::LoadDesignerScene(std::move(scene));
    co_await open;
    UiManager::LoadingWindow().SetActive(false);
}

void DashboardController::HandleOnRenameKelvoScene(std::string sceneId, std::string sceneName) {
    // Both strings are moved into the request, which runs on after this returns. The list is not
    // read again here.
    Platform::Forget(Designer::KelvoSceneManager::RenameKelvoScene(std::move(sceneId), std::move(sceneName)),
                     "rename scene");
}

// Nothing is deleted until the dialog's Delete button is pressed. The button roles are swapped:
// Cancel sits in the apply slot and has no action, while the deletion sits in the cancel slot.
void DashboardController::HandleOnDeleteKelvoScene(std::vector<std::string> sceneIds) {
    ModalWindowSettings settings{.HeaderText = "Delete", .BodyText = "Are you sure you want to delete selected file?"};
    settings.ApplyBtn = ButtonSettings{.Text = "Cancel", .Style = ButtonStyleType::Type1};
    settings.CancelBtn = ButtonSettings{.Text = "Delete",
                                        .Action =
                                            [sceneIds] {
                                                // The ids were copied into the action, because it
                                                // runs after this method has returned. Each id gets
                                                // its own request and none is awaited: three ids
                                                // start three deletions, and then a single
                                                // DeleteScenes call takes all three tiles away
                                                // without waiting for the results.
                                                for (const std::string& id : sceneIds)
                                                    Platform::Forget(Document::KelvoSceneApi::Current().DeleteKelvoScene(id),
                                                                     "delete scene");
                                                UiManager::Get<DashboardView>().DeleteScenes(sceneIds);
                                            },
                                        .Style = ButtonStyleType::Type3};
    settings.UseClose = false;
    UiManager::Get<ModalWindow>().Create(std::move(settings));
}

}  // namespace Kelvo3D::UI
