#pragma once
// The viewer menu's one action: connect to the room service, enter the Team named in the menu
// (a private room, made when missing) and open the viewer designer, which asks the room's master
// client for the scene. The viewer shows no dialogs: a failure goes to the log and the menu stays.

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/collaboration/CollaborationConnectionPanel.h"

namespace Kelvo3D::Controller {

class ViewerMenuController {
public:
    static constexpr const char* CANNOT_CONNECT = "Cannot connect to master";
    static constexpr const char* CANNOT_JOIN = "Cannot create and join in room";
    static constexpr double JOIN_DELAY = 0.5;

    explicit ViewerMenuController(UI::CollaborationConnectionPanel& collaborationConnectionPanel);
    ~ViewerMenuController();
    ViewerMenuController(const ViewerMenuController&) = delete;
    ViewerMenuController& operator=(const ViewerMenuController&) = delete;

private:
    void HandleClick();

    Platform::Ref<UI::CollaborationConnectionPanel> _collaborationConnectionPanel;
    Platform::ScopedSubscription _click;
};

}  // namespace Kelvo3D::Controller
