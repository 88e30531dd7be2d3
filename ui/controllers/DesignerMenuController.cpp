/*
 * Turns clicks in the Designer's menu into flows that save, leave, mail the figures or sign out. A
 * click starts a detached task; where the user has to answer, that task ends once the shared
 * dialog is up, and the chosen button starts the next task. Tasks and dialogs can outlast the
 * controller, so callbacks carry a copy of the shared _alive flag and test it before they use the
 * controller. The save paths meet in SaveKelvoScene and the ways home in ReturnToMainScene. The
 * open controller is also registered with the host, which lets the connection-restored event find
 * it without holding a pointer.
 */
#include "ui/controllers/DesignerMenuController.h"

#include "appservices/ExportMail.h"
#include "appservices/NetworkUtility.h"
#include "appservices/ReachabilityProbe.h"
#include "appservices/ScenesManager.h"
#include "cloud/AuthDataValidator.h"
#include "cloud/KelvoAuth.h"
#include "collab/net/NetClient.h"
#include "designer/FiguresManager.h"
#include "designer/KelvoSceneManager.h"
#include "figures/FiguresStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "ui/auth/AuthWindow.h"
#include "ui/controllers/MailFailureText.h"
#include "ui/controllers/SignedOutScreen.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/navigation_drawer/DrawerEdgeHandle.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

constexpr const char* OFFLINE_HEADER = "You are offline";
constexpr const char* OFFLINE_BODY =
    "We are not able to save your creation. Once you are back online we\u2019ll ask you to save again.";
constexpr const char* NAME_PLACEHOLDER = "Type scene name";

// The controller of the Designer that is open, for the back-online prompt.
struct OpenMenu {
    // Not owned: the constructor sets it and the destructor clears it, so it is null while no
    // Designer is open.
    DesignerMenuController* Controller = nullptr;
};
// The state belongs to the current host, so this may be called only while there is one; the
// destructor checks that first.
OpenMenu& Current() { return Platform::Host::Current().State<OpenMenu>(); }

// Looked up, never made: asking must not start a connection.
bool ConnectedToRooms() {
    auto* client = Platform::Host::Current().FindObjectOfType<Collab::NetClient>();
    // No client at all counts as not connected, which leaves the Collaborate entry enabled in
    // MenuEntries.
    return client && client->IsConnected();
}

ModalWindow& Dialog() { return UiManager::Get<ModalWindow>(); }

// Nobody awaits a task started here, so whatever it has to tell the user it must show itself; the
// name says which flow it was.
void Start(Platform::Task<void> task, const char* name) { Platform::Forget(std::move(task), name); }


}  // namespace

DesignerMenuController::DesignerMenuController(Designer::FiguresManager* figuresManager) : _figuresManager(figuresManager) {
    DesignerMenuView& view = UiManager::Get<DesignerMenuView>();
    // Built once here so that the entries exist before the first OnActive event; the subscription
    // below rebuilds them at each showing.
    view.Build(MenuEntries());
    // Whether a Team is on, or who is signed in, may have changed since the menu was built.
    _subscriptions.push_back(view.OnActive.SubscribeScoped([](bool active) {
        if (active) UiManager::Get<DesignerMenuView>().Build(MenuEntries());
    }));
    // The picture is copied once, at construction, and only if both avatar buttons exist.
    if (auto* userMenu = Platform::Host::Current().FindObjectOfType<UserMenuView>(true); userMenu && userMenu->Avatar() && view.Avatar())
        view.Avatar()->SetAvatar(userMenu->Avatar()->GetAvatar());
    // Capturing this is enough for the subscription, since it is a member and ends with the
    // controller. The task it starts may run longer, so the flows copy _alive for themselves.
    _subscriptions.push_back(view.OnActionClick.SubscribeScoped([this](NavigationDrawerActionType type) {
        Start(DesignerMenuViewOnActionClick(type), "designer menu");
    }));
    // The header's menu button's drawer also comes out of the screen's left edge.
    if (auto* window = Platform::Host::Current().FindObjectOfType<DesignerWindow>(true); window && window->Root())
        if (Platform::SceneObject* strip = window->Root()->Find(DrawerEdgeHandle::OBJECT_NAME))
            if (auto* edge = strip->GetComponent<DrawerEdgeHandle>()) edge->Target = &view;
    // The callback captures nothing: PromptSaving looks up the open controller when the event
    // fires, not when it was subscribed.
    if (auto* network = AppServices::NetworkUtility::Instance())
        _subscriptions.push_back(network->OnConnectionRestored.SubscribeScoped([] { PromptSaving(); }));
    Current().Controller = this;
}

// The flag is cleared first. Pending tasks and dialog buttons share it through their own copies,
// so they can still read it after this object is gone and then do nothing.
DesignerMenuController::~DesignerMenuController() {
    *_alive = false;
    // Cleared only if it still points here. If a second Designer's controller registers before the
    // first is destroyed, the first one's destructor must leave the newer entry alone. The host
    // itself may already be gone at shutdown, hence TryCurrent.
    if (Platform::Host::TryCurrent() && Current().Controller == this) Current().Controller = nullptr;
}

std::vector<NavigationDrawerSettings> DesignerMenuController::MenuEntries() {
    // The last value of each entry says whether it is enabled. For a guest outside any room, Home
    // and Collaborate are on while Save, Export and Import are off; signing in with a password
    // turns on Save and Export, and a room connection turns Collaborate off.
    const bool member = Cloud::KelvoAuth::IsPasswordProvider();
    return {{NavigationDrawerActionType::Save, "Save", "Save", member},
            {NavigationDrawerActionType::Home, "Home", "Home", true},
            {NavigationDrawerActionType::Collaborate, "Collaborate", "Collaboration", !ConnectedToRooms()},
            {NavigationDrawerActionType::Export, "Export", "Upload", member},
            {NavigationDrawerActionType::Import, "Import", "Import", false}};
}

void DesignerMenuController::PromptSaving() {
    DesignerMenuController* controller = Current().Controller;
    if (!controller) return;
    ModalWindowSettings settings{.HeaderText = "Save", .BodyText = "It seems you are back online, would you like to save now?"};
    // The dialog can stay open after the Designer has closed. The raw pointer is therefore used
    // only after the copied flag, which does not depend on the controller's lifetime, says that it
    // still exists.
    settings.ApplyBtn = ButtonSettings{.Text = "Yes", .Action = [controller, alive = controller->_alive] {
                                           if (*alive) Start(controller->Save(), "save");
                                       },
                                       .Style = ButtonStyleType::Type2};
    settings.CancelBtn = ButtonSettings{.Text = "No", .Style = ButtonStyleType::Type1};
    Dialog().Create(std::move(settings));
}

// Save, Home and SignOut are awaited, so a caller that awaits this task also waits for them. For
// Save and Home that means until their dialog is up or the save has ended, not until the user has
// answered.
Platform::Task<void> DesignerMenuController::DesignerMenuViewOnActionClick(NavigationDrawerActionType actionType) {
    switch (actionType) {
        case NavigationDrawerActionType::Save: {
            auto save = Save();
            co_await save;
            break;
        }
        case NavigationDrawerActionType::Home: {
            auto home = Home();
            co_await home;
            break;
        }
        case NavigationDrawerActionType::Export:
            // The entry is dimmed for guests; a guest has no address of their own to mail to.
            if (Cloud::KelvoAuth::IsPasswordProvider()) Export();
            break;
        case NavigationDrawerActionType::SignOut: {
            auto signOut = SignOut();
            co_await signOut;
            break;
        }
        default: break;  // the collaboration controller's, or nobody's
    }
}

// Save and Home share this dialog. The first button's action may be empty, as in Save, where Close
// has nothing more to do; retry is expected to start the whole flow again.
void DesignerMenuController::ShowOfflineDialog(std::string firstButton, std::function<void()> first,
                                               std::function<void()> retry) {
    ModalWindowSettings settings{.HeaderText = OFFLINE_HEADER, .BodyText = OFFLINE_BODY};
    settings.ApplyBtn = ButtonSettings{.Text = std::move(firstButton), .Action = std::move(first), .Style = ButtonStyleType::Type2};
    settings.CancelBtn = ButtonSettings{.Text = "Retry", .Action = std::move(retry), .Style = ButtonStyleType::Type1};
    Dialog().Create(std::move(settings));
    // Asks NetworkUtility to check the connection; its OnConnectionRestored event is what leads to
    // PromptSaving.
    AppServices::NetworkUtility::CheckingForConnection(true);
}

Platform::Task<void> DesignerMenuController::Save() {
    // Copied before the first suspension: the Designer may close while the probe runs, and then
    // _alive can no longer be read through this.
    auto alive = _alive;
    const bool reachable = co_await AppServices::ReachabilityProbe::IsReachableAsync();
    if (!*alive) co_return;
    if (!reachable) {
        // Retry starts a new Save from the top, so the connection is probed again and a further
        // failure brings this dialog back.
        ShowOfflineDialog("Close", {}, [this, alive] {
            if (*alive) Start(Save(), "save");
        });
        co_return;
    }
    // A scene that is already saved needs no name, so it goes straight to the cloud with nullopt;
    // a new one gets the name dialog below.
    if (Designer::KelvoSceneManager::IsCurrentSceneSaved()) {
        auto save = SaveKelvoScene(std::nullopt);
        co_await save;
        co_return;
    }
    ModalWindowSettings settings{.HeaderText = "Save"};
    settings.InputField = InputFieldSettings{.PlaceHolderText = NAME_PLACEHOLDER};
    settings.ApplyBtn = ButtonSettings{.Text = "Save", .Action = [this, alive] {
                                           // Read before the dialog closes and empties the field.
                                           std::string name = Dialog().GetInputFieldText();
                                           if (*alive)
                                               Platform::Forget(SaveKelvoScene(std::move(name)), "save");
                                       },
                                       .Style = ButtonStyleType::Type2};
    settings.CancelBtn = ButtonSettings{.Text = "Cancel", .Style = ButtonStyleType::Type1};
    Dialog().Create(std::move(settings));
}

// Only decides which question to ask. Leaving happens in the task that a dialog button starts, so
// closing the dialog without such an action leaves the user in the Designer.
Platform::Task<void> DesignerMenuController::Home() {
    auto alive = _alive;
    const bool reachable = co_await AppServices::ReachabilityProbe::IsReachableAsync();
    if (!*alive) co_return;
    if (!reachable) {
        // Offline, Exit leaves without saving, while Retry runs Home again and reaches the save
        // question only once the probe succeeds.
        ShowOfflineDialog(
            "Exit", [this, alive] { if (*alive) Start(ReturnToMainScene(), "home"); },
            [this, alive] { if (*alive) Start(Home(), "home"); });
        co_return;
    }
    Designer::FiguresManager* manager = _figuresManager.Get();
    // A manager that is gone, a manager without storage and a storage with a count of 0 all count
    // as empty; the order of the tests keeps a null pointer from being followed.
    const bool empty = !manager || !manager->FiguresStorage() || manager->FiguresStorage()->Count() == 0;
    ModalWindowSettings settings{.HeaderText = "Save"};
    if (Designer::KelvoSceneManager::IsCurrentSceneSaved() || empty) {
        settings.BodyText = "Would you like to save your changes\nbefore you leave?";
        settings.ApplyBtn = ButtonSettings{.Text = "Yes", .Action = [this, alive] {
                                               if (*alive) Start(SaveAndReturnToMainScene(), "save and home");
                                           },
                                           .Style = ButtonStyleType::Type2};
        settings.CancelBtn = ButtonSettings{.Text = "No", .Action = [this, alive] {
                                                if (*alive) Start(ReturnToMainScene(), "home");
                                            },
                                            .Style = ButtonStyleType::Type1};
    } else {
        // Reached only for a scene never saved that holds figures. With 3 figures and no earlier
        // save, the user is asked for a name; Save goes through SaveNewKelvoScene, and Discard
        // leaves at once.
        settings.BodyText = "Would you like to save your project\nbefore you leave?";
        settings.InputField = InputFieldSettings{.PlaceHolderText = NAME_PLACEHOLDER};
        settings.ApplyBtn = ButtonSettings{.Text = "Save", .Action = [this, alive] {
                                               std::string name = Dialog().GetInputFieldText();
                                               if (*alive) Start(SaveNewKelvoScene(std::move(name)), "save and home");
                                           },
                                           .Style = ButtonStyleType::Type2};
        settings.CancelBtn = ButtonSettings{.Text = "Discard", .Action = [this, alive] {
                                                if (*alive) Start(ReturnToMainScene(), "home");
                                            },
                                            .Style = ButtonStyleType::Type1};
    }
    Dialog().Create(std::move(settings));
}

// Every save ends up here. The result tells callers whether they may leave the Designer; a failure
// has already been logged and shown when false comes back, so they need not report it again.
Platform::Task<bool> DesignerMenuController::SaveKelvoScene(std::optional<std::string> sceneName) {
    UiManager::LoadingWindow().SetActive(true);
    Designer::FiguresManager* manager = _figuresManager.Get();
    // A scene saved without its picture is better than one not saved: the tile shows none.
    std::optional<std::vector<std::uint8_t>> preview;
    // Rendered before the first suspension, so the manager pointer is not held across an await. A
    // missing manager or a failed render both leave the preview empty and the save goes on.
    try {
        if (manager) preview = manager->RenderPreviewImage();
    } catch (const std::exception& e) {
        Platform::Log::Warning(std::string("designer menu: the scene is saved without a preview: ") + e.what());
    }
    std::string failure;
    try {
        auto save = Designer::KelvoSceneManager::SaveKelvoScene(std::move(sceneName), std::move(preview));
        co_await save;
    } catch (const Platform::OperationCanceledError&) {
        // This handler stands first so that a cancelled task ends as cancelled and is not told to
        // the user as a failed save.
        throw;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // From the await on, only statics and locals are used, which is why there is no _alive test
    // here.
    UiManager::LoadingWindow().SetActive(false);
    if (failure.empty()) co_return true;
    // Behind the overlay the user could neither retry nor go on; and a save that did not happen
    // must not look like one that did.
    Platform::Log::Error("designer menu: the scene could not be saved: " + failure);
    ModalWindowSettings settings{.HeaderText = "Save", .BodyText = "Your creation could not be saved. Please try again."};
    settings.ApplyBtn = ButtonSettings{.Text = "Close", .Style = ButtonStyleType::Type2};
    Dialog().Create(std::move(settings));
    co_return false;
}

Platform::Task<void> DesignerMenuController::SaveNewKelvoScene(std::string sceneName) {
    // A failed save keeps the user in the Designer, with the figures still there to save.
    // (Tasks are named before they are awaited: GCC 12 may destroy a temporary twice.)
    auto save = SaveKelvoScene(std::move(sceneName));
    const bool saved = co_await save;
    // Leaving unloads the figures, so it must wait for a confirmed save.
    if (!saved) co_return;
    auto home = ReturnToMainScene();
    co_await home;
}

// For a scene that needs no name typed; apart from passing nullopt it follows the same steps as
// SaveNewKelvoScene.
Platform::Task<void> DesignerMenuController::SaveAndReturnToMainScene() {
    auto save = SaveKelvoScene(std::nullopt);
    const bool saved = co_await save;
    if (!saved) co_return;
    auto home = ReturnToMainScene();
    co_await home;
}

Platform::Task<void> DesignerMenuController::ReturnToMainScene() {
    // Raised again because SaveKelvoScene lowers the overlay when it ends, and the Discard, No and
    // Exit buttons come here without having raised it.
    UiManager::LoadingWindow().SetActive(true);
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
    // This controller goes with the Designer: nothing of it is touched after the unload.
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    co_await unload;
    // Shown only after the unload has finished. Showing the dashboard refills its list, so a scene
    // saved just before leaving is already in the cloud when the list is read.
    UiManager::Get<DashboardView>().SetActive(true);
}

// Unlike Save and Home, this does not probe the connection first; a mail that cannot be sent is
// reported by SendObjToEmail.
void DesignerMenuController::Export() {
    auto alive = _alive;
    ModalWindowSettings settings{.HeaderText = "Export", .BodyText = "Your creation will be sent to\nyour email address as a .obj file"};
    settings.InputField = InputFieldSettings{.PlaceHolderText = "Type your email address"};
    settings.ApplyBtn = ButtonSettings{.Text = "Export", .Action = [this, alive] {
                                           std::string email = Dialog().GetInputFieldText();
                                           if (*alive) Start(SendObjToEmail(std::move(email)), "export");
                                       },
                                       .Style = ButtonStyleType::Type2};
    settings.CancelBtn = ButtonSettings{.Text = "Cancel", .Style = ButtonStyleType::Type1};
    Dialog().Create(std::move(settings));
}

Platform::Task<void> DesignerMenuController::SendObjToEmail(std::string email) {
    // Captures nothing of the controller; it only builds a dialog with a single Close button, used
    // for each outcome below.
    auto closeOnly = [](std::string header, std::string body) {
        ModalWindowSettings settings{.HeaderText = std::move(header), .BodyText = std::move(body)};
        settings.ApplyBtn = ButtonSettings{.Text = "Close", .Style = ButtonStyleType::Type2};
        Dialog().Create(std::move(settings));
    };
    // Checked before the overlay goes up, so a wrong address returns with nothing to lower and no
    // mail attempted.
    if (!Cloud::AuthDataValidator::Validate(email).Valid) {
        closeOnly("Failed!", "Wrong email!");
        co_return;
    }
    auto alive = _alive;
    UiManager::LoadingWindow().SetActive(true);
    // Collected before the await. Figures without a mesh container are skipped: of 4 figures, one
    // of them without a mesh, 3 are sent.
    std::vector<Platform::MeshFilter*> meshes;
    if (Designer::FiguresManager* manager = _figuresManager.Get(); manager && manager->FiguresStorage())
        for (auto* figure : manager->FiguresStorage()->GetFigures())
            if (auto* mesh = figure->MeshContainer()) meshes.push_back(mesh);
    AppServices::MailOutcome outcome;
    try {
        auto sending = AppServices::ExportMail::SendObjToEmail(std::move(email), std::move(meshes));
        outcome = co_await sending;
    } catch (const Platform::OperationCanceledError&) {
        throw;
    } catch (const std::exception& e) {
        // Only the error is filled in; Sent keeps its default, so this relies on a
        // default-constructed MailOutcome meaning that nothing was sent.
        outcome.Error = e.what();
    }
    // Lowered before the _alive test, or the overlay would stay up when the Designer closed during
    // sending. The test then keeps the result dialog from appearing over another screen.
    UiManager::LoadingWindow().SetActive(false);
    if (!*alive) co_return;
    // The relay's answer decides: a mail that did not leave is never told as sent.
    if (outcome.Sent) {
        closeOnly("Success!", "Your creation was successfully sent!");
    } else {
        // The raw error goes to the log, while the user gets the sentence MailFailureSentence
        // makes of it.
        Platform::Log::Warning("designer menu: the export was not sent: " + outcome.Error);
        closeOnly("Failed!", "Your creation could not be sent.\n" + MailFailureSentence(outcome.Error));
    }
}

// The sign-in window opens before the Designer is unloaded, and the overlay covers the change
// until the end. Nothing here offers to save.
Platform::Task<void> DesignerMenuController::SignOut() {
    UiManager::LoadingWindow().SetActive(true);
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
    UiManager::Get<AuthWindowComponent::AuthWindow>().OpenView(Cloud::AuthViewType::Intro);
    // This controller goes with the Designer: only statics from here on.
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    co_await unload;
    // Signing out waits for the unload, so the Designer is taken down while the user is still
    // signed in; what the screens show of the user is cleared after that.
    auto signOut = Cloud::KelvoAuth::SignOut();
    co_await signOut;
    ForgetUserOnScreen();
    UiManager::LoadingWindow().SetActive(false);
}

}  // namespace Kelvo3D::UI
