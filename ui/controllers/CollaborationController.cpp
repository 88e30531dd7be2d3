/*
 * Runs the Team flows that start from the dashboard. Opening, creating and joining each start a
 * guarded flow that nobody awaits, and a successful create or join ends in OpenDesignerInTeam,
 * which hides both views and loads the Designer. The flows carry weak references to the views and
 * copies of the room data instead of the controller, and each view is checked again when it is
 * used. Closing the panel disconnects from the room service.
 */
#include "ui/controllers/CollaborationController.h"

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "designer/KelvoSceneManager.h"
#include "ui/controllers/TeamFlows.h"

namespace Kelvo3D::Controller {
namespace {

using Platform::Ref;

// From the dashboard the user enters the room with an empty scene; a new room makes them its
// master client, who hands that scene to later joiners.
Platform::Task<void> OpenDesignerInTeam(Ref<UI::PanelBase> dashboard, Ref<UI::CollaborationPanel> panel) {
    // Runs only after the room has been entered, so a refused or failed attempt leaves the panel
    // and the dashboard on screen. Either view may have gone during the wait, and the other is
    // still hidden.
    if (auto* p = panel.Get()) p->SetActive(false);
    if (auto* d = dashboard.Get()) d->SetActive(false);
    // Must precede the load, so that the Designer does not start with a scene left from earlier
    // work.
    Designer::KelvoSceneManager::CreateEmptyKelvoScene();
    co_await AppServices::ScenesManager::LoadEmptyDesignerScene();
}

}  // namespace

CollaborationController::CollaborationController(UI::PanelBase* dashboardView, UI::CollaborationPanel& collaborationPanel,
                                                 Platform::Event<>* onOpenCollabPanel)
    : _dashboardView(dashboardView), _collaborationPanel(&collaborationPanel) {
    // The button's event is optional; without it the panel is opened by calling Open directly.
    if (onOpenCollabPanel) _subscriptions.push_back(onOpenCollabPanel->SubscribeScoped([this] { Open(); }));
    _subscriptions.push_back(
        collaborationPanel.OnCreateAndJoinTeam.SubscribeScoped([this](bool isPrivate) { HandleCreateAndJoinTeam(isPrivate); }));
    _subscriptions.push_back(collaborationPanel.OnJoinTeam.SubscribeScoped(
        [this](const std::pair<std::string, bool>& team) { HandleJoinTeam(team); }));
    _subscriptions.push_back(collaborationPanel.OnCloseClicked.SubscribeScoped([this] { HandleCloseClicked(); }));
    // Room names are followed only if the room client exists now; it is not looked for again
    // later.
    if (auto* net = Collab::NetClient::Instance())
        _subscriptions.push_back(net->OnRoomsNamesUpdate.SubscribeScoped([this](const std::vector<std::string>& names) {
            if (auto* panel = _collaborationPanel.Get()) panel->UpdateRoomsNames(names);
        }));
}

CollaborationController::~CollaborationController() = default;

void CollaborationController::Open() {
    // Captured in place of `this`, so the flow does not depend on the controller while it
    // connects.
    Ref<UI::CollaborationPanel> panel = _collaborationPanel;
    Platform::Forget(TeamFlows::Guarded("opening the collaboration panel", [panel] { return TeamFlows::OpenPanel(panel); }),
                     "collaboration panel");
}

void CollaborationController::HandleCreateAndJoinTeam(bool isPrivateTeam) {
    // The members are copied to locals because `[=]` would otherwise capture `this` to reach them,
    // and the callback runs long after this handler has returned.
    Ref<UI::PanelBase> dashboard = _dashboardView;
    Ref<UI::CollaborationPanel> panel = _collaborationPanel;
    const std::string roomName = AppServices::PrefStorage::RoomName();
    Platform::Forget(TeamFlows::Guarded("creating a Team",
                                        [=] {
                                            // The `false` drops the demand for a new room that the
                                            // Designer's flow makes. The callback ignores whether
                                            // the room was created, since either way the user
                                            // enters with an empty scene.
                                            return TeamFlows::CreateAndJoin(roomName, isPrivateTeam, false, [=](bool) {
                                                return OpenDesignerInTeam(dashboard, panel);
                                            });
                                        }),
                     "create a Team");
}

void CollaborationController::HandleJoinTeam(const std::pair<std::string, bool>& team) {
    Ref<UI::PanelBase> dashboard = _dashboardView;
    Ref<UI::CollaborationPanel> panel = _collaborationPanel;
    const std::string roomName = team.first;
    // Tells the join flow whether the name was picked from the room list; it is passed on
    // unchanged.
    const bool isFromList = team.second;
    Platform::Forget(TeamFlows::Guarded("joining a Team",
                                        [=] {
                                            // The result flag is ignored here too: there is no
                                            // local scene to keep, so created and joined rooms
                                            // open the same way.
                                            return TeamFlows::Join(roomName, isFromList, [=](bool) {
                                                return OpenDesignerInTeam(dashboard, panel);
                                            });
                                        }),
                     "join a Team");
}

void CollaborationController::HandleCloseClicked() {
    if (auto* net = Collab::NetClient::Instance()) net->DisconnectFromMasterServer();
}

}  // namespace Kelvo3D::Controller
