#pragma once
// The dashboard's Team flows: open the collaboration panel (connecting first), create a Team or
// join one and open the Designer in it, and leave the room service when the panel is closed. Made
// by the main scene's start-up for the whole run; the dashboard's Teams button reaches Open.

#include <string>
#include <utility>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Controller {

class CollaborationController {
public:
    // `onOpenCollabPanel` is the dashboard's Teams button, when there is one.
    CollaborationController(UI::PanelBase* dashboardView, UI::CollaborationPanel& collaborationPanel,
                            Platform::Event<>* onOpenCollabPanel = nullptr);
    ~CollaborationController();
    CollaborationController(const CollaborationController&) = delete;
    CollaborationController& operator=(const CollaborationController&) = delete;

    void Open();

private:
    void HandleCreateAndJoinTeam(bool isPrivateTeam);
    void HandleJoinTeam(const std::pair<std::string, bool>& team);
    void HandleCloseClicked();

    Platform::Ref<UI::PanelBase> _dashboardView;
    Platform::Ref<UI::CollaborationPanel> _collaborationPanel;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
