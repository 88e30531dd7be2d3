#pragma once
// The Designer's Team flows, from the designer menu's Collaborate entry: the same panel steps as
// on the dashboard, but entering a Team reloads the Designer. A new Team takes the scene on
// screen into the room; joining a Team drops it for the room's scene.
//
// Creating from the Designer asks for a new room only: a name that is already a room is refused
// (logged, the panel stays open) instead of joined, because joining would replace the scene on
// screen with the room's and the user's figures would never reach the others.

#include <string>
#include <utility>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/designer_menu/NavigationDrawerActionType.h"

namespace Kelvo3D::Designer {
class FiguresManager;
}

namespace Kelvo3D::Controller {

class CollaborationConnectionController {
public:
    // `onActionClick` is the designer menu's, when there is one.
    CollaborationConnectionController(UI::CollaborationPanel& collaborationPanel, Designer::FiguresManager* figuresManager,
                                      Platform::Event<UI::NavigationDrawerActionType>* onActionClick = nullptr);
    ~CollaborationConnectionController();
    CollaborationConnectionController(const CollaborationConnectionController&) = delete;
    CollaborationConnectionController& operator=(const CollaborationConnectionController&) = delete;

    // What the menu's Collaborate entry does; other entries are not this controller's.
    void HandleActionClick(UI::NavigationDrawerActionType actionType);

private:
    void Open();
    void HandleCreateAndJoinTeam(bool isPrivateTeam);
    void HandleJoinTeam(const std::pair<std::string, bool>& team);
    void HandleCloseClicked();

    Platform::Ref<UI::CollaborationPanel> _collaborationPanel;
    Platform::Ref<Designer::FiguresManager> _figuresManager;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
