#pragma once
// The steps the collaboration controllers share: opening the collaboration panel (connecting to
// the room service first), entering a room from it, and the loading window around each flow.
//
// Each flow is a free coroutine that holds only handles: entering a Team reloads the Designer,
// which destroys the controller that started the flow while the flow goes on. A failure inside a
// flow is written to the error log and takes the loading window down, so the user is never left
// behind the overlay.

#include <functional>
#include <string>

#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::UI {
class CollaborationPanel;
}

namespace Kelvo3D::Controller::TeamFlows {

inline constexpr const char* CANNOT_CONNECT = "Cannot connect to server";
inline constexpr const char* CANNOT_CREATE_AND_JOIN = "Cannot create and join in room";
inline constexpr const char* CANNOT_JOIN = "Cannot join in room";

void ShowLoading(bool shown);

// Shows the panel, connecting first when the room client is not connected.
Platform::Task<void> OpenPanel(Platform::Ref<UI::CollaborationPanel> panel);

// What follows a room entered from the panel: `created` tells a new Team (create) from a joined one.
using EnterTeam = std::function<Platform::Task<void>(bool created)>;

// The create path: `createOnly` refuses a name that is already a room instead of joining it.
Platform::Task<void> CreateAndJoin(std::string roomName, bool isPrivateTeam, bool createOnly, EnterTeam enter);
Platform::Task<void> Join(std::string roomName, bool isFromList, EnterTeam enter);

// Runs `flow` so that a failure ends it with a log line and the loading window hidden.
Platform::Task<void> Guarded(std::string name, std::function<Platform::Task<void>()> flow);

}  // namespace Kelvo3D::Controller::TeamFlows
