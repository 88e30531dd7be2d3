#pragma once
// While the Designer runs in a Team: the player list with the players' colours, the room's name
// in the header, and the dialogs of a lost connection (reconnecting, the Team is empty, the
// player was dropped) with their Home and Reconnect actions.
//
// The room reaches it through CollabClientEvents (the sync client's, or NetClientEvents over
// the room client alone). The dashboard it returns Home to is reached through SetShowDashboard.

#include <functional>
#include <memory>
#include <vector>

#include "collab/net/NetRecords.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/controllers/CollabClientEvents.h"
#include "ui/designer_window/HeaderPanel.h"

namespace Kelvo3D::Controller {

class CollaborationClientController {
public:
    static constexpr const char* RECONNECTING_HEADER = "Reconnecting";
    static constexpr const char* RECONNECTING_BODY = "Please wait.\nYou are trying to reconnect to the Team";
    static constexpr const char* EMPTY_HEADER = "Team is empty";
    static constexpr const char* EMPTY_BODY = "The Team appears to be empty.\nReturn to Home to create or join other teams";
    static constexpr const char* DISCONNECTED_HEADER = "Disconnected";
    static constexpr const char* DISCONNECTED_BODY = "You have been disconnected.\nYou can try to reconnect or get back to Home";
    static constexpr const char* RECONNECT_FAILED_HEADER = "Reconnection failed";
    static constexpr const char* HOME = "Home";
    static constexpr const char* RECONNECT = "Reconnect";

    CollaborationClientController(std::shared_ptr<CollabClientEvents> collabClient,
                                  UI::CollabNetPlayersPanel* collabNetPlayersPanel, UI::HeaderPanel* headerPanel);
    ~CollaborationClientController();
    CollaborationClientController(const CollaborationClientController&) = delete;
    CollaborationClientController& operator=(const CollaborationClientController&) = delete;

    // What Home shows once the Designer is gone; the dashboard's owner sets it. Until then Home
    // takes the loading window down itself, since no dashboard will.
    static void SetShowDashboard(std::function<void()> showDashboard);

    // The dialogs' two actions, as their buttons run them.
    static void Home();
    void Reconnect();

private:
    void UpdatePlayer(const Collab::NetPlayer& player);
    void HandleDisconnectError();
    void HandleRoomReconnect(bool succeeded);
    void HandleNetError(Collab::NetError error);

    std::shared_ptr<CollabClientEvents> _collabClient;
    Platform::Ref<UI::CollabNetPlayersPanel> _collabNetPlayersPanel;
    Platform::Ref<UI::HeaderPanel> _headerPanel;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
